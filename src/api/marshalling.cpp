#include "api/marshalling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

#include "core/globals.h"
#include "platform/encodings.h"
#include "platform/format_settings.h"
#include "platform/text.h"

namespace velmar {

// A unit above the space is a character that trimming keeps, or a part of one.
bool IsBlankText(const char16_t* text) {
  if (!text) return true;
  for (; *text != 0; ++text) {
    if (*text > u' ') return false;
  }
  return true;
}

TAssetIdentifier TextsToAssetIdentifier(const char16_t* ticker, const char16_t* exchange) {
  return {UpperCase(Utf16ToUtf8(ticker)), StrToBolsa(UpperCase(Utf16ToUtf8(exchange)))};
}

TAssetIdentifier ConnectorAssetIdentifierToAssetIdentifier(const TConnectorAssetIdentifier& asset) {
  return {UpperCase(Trim(Utf16ToUtf8(asset.Ticker))), StrToBolsa(Utf16ToUtf8(asset.Exchange))};
}

TAssetIdentifierIn AssetIdentifierToAssetIdentifierIn(const TAssetIdentifier& asset) {
  TAssetIdentifierIn result{.Exchange = asset.nBolsa, .FeedType = static_cast<std::uint8_t>(asset.ftFeed)};
  const auto copied = Utf8ToUtf16(asset.strTicker).copy(result.Ticker, std::size(result.Ticker) - 1);
  result.TickerLength = static_cast<TTickerLength>(copied);
  return result;
}

namespace {

// At least `width` digits, as a date mask writes its numbers: written backwards from `end`, whose new start it returns.
// The parts of a date are never negative.
template <class Char>
Char* PutNumber(Char* end, int number, int width) {
  auto value = static_cast<unsigned>(std::max(number, 0));
  do {
    *--end = static_cast<Char>('0' + value % 10);
    value /= 10;
    --width;
  } while (value != 0 || width > 0);
  return end;
}

// The mask "dd/mm/yyyy hh:nn:ss.zzz", written backwards in place. Its "/" and ":" are the separators of the format
// settings; a NUL separator stands for none.
template <class Char>
class TConnectorDateTimeWriter {
 public:
  TConnectorDateTimeWriter(TDateTime value, char dateSeparator, char timeSeparator) {
    const auto [year, month, day] = DecodeDate(value);
    const auto [hour, minute, second, millisecond] = DecodeTime(value);
    Number(millisecond, 3);
    Put('.');
    Number(second, 2);
    Put(timeSeparator);
    Number(minute, 2);
    Put(timeSeparator);
    Number(hour, 2);
    Put(' ');
    Number(year, 4);
    Put(dateSeparator);
    Number(month, 2);
    Put(dateSeparator);
    Number(day, 2);
  }

  std::basic_string_view<Char> Text() const { return {m_pStart, End()}; }

 private:
  const Char* End() const { return m_Buffer.data() + m_Buffer.size(); }
  void Number(int number, int width) { m_pStart = PutNumber(m_pStart, number, width); }
  void Put(char separator) {
    if (separator) *--m_pStart = static_cast<Char>(separator);
  }

  std::array<Char, 48> m_Buffer;
  Char* m_pStart = m_Buffer.data() + m_Buffer.size();
};

constexpr bool IsAscii(char character) { return static_cast<unsigned char>(character) < 0x80; }

}  // namespace

// Every order, offer and signal callback takes a few of these.
std::string FormatConnectorDateTime(TDateTime value) {
  const TFormatSettings& settings = FormatSettings();
  return std::string(TConnectorDateTimeWriter<char>(value, settings.DateSeparator, settings.TimeSeparator).Text());
}

std::u16string FormatConnectorDateTimeUtf16(TDateTime value) {
  const TFormatSettings& settings = FormatSettings();
  if (!IsAscii(settings.DateSeparator) || !IsAscii(settings.TimeSeparator)) {
    return Utf8ToUtf16(FormatConnectorDateTime(value));
  }
  return std::u16string(
      TConnectorDateTimeWriter<char16_t>(value, settings.DateSeparator, settings.TimeSeparator).Text());
}

namespace {

// The texts that a thread made last, and what each was made of.
struct TCachedDateText {
  std::uint64_t nValueBits = 0;
  char DateSeparator = 0;
  char TimeSeparator = 0;
  bool bFilled = false;
  TConnectorDateText Text;
};

struct TDateTextCache {
  std::array<TCachedDateText, 8> Entries;
  std::size_t nNext = 0;  // the entry that the next new text takes
};

thread_local TDateTextCache t_DateTexts;

}  // namespace

TConnectorDateText ConnectorDateText(TDateTime value) {
  const TFormatSettings& settings = FormatSettings();
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (const TCachedDateText& entry : t_DateTexts.Entries) {
    if (entry.bFilled && entry.nValueBits == bits && entry.DateSeparator == settings.DateSeparator &&
        entry.TimeSeparator == settings.TimeSeparator)
      return entry.Text;
  }

  TConnectorDateText text;
  const auto keep = [&text](std::u16string_view made) {
    // Only a year beyond the calendar's could make it longer.
    if (made.size() >= text.m_Text.size()) throw std::length_error("A date's text is too long: " + Utf16ToUtf8(made));
    std::copy(made.begin(), made.end(), text.m_Text.begin());
    text.m_nLength = static_cast<std::uint8_t>(made.size());
  };
  if (IsAscii(settings.DateSeparator) && IsAscii(settings.TimeSeparator)) {
    keep(TConnectorDateTimeWriter<char16_t>(value, settings.DateSeparator, settings.TimeSeparator).Text());
  } else {
    keep(FormatConnectorDateTimeUtf16(value));
  }
  TCachedDateText& entry = t_DateTexts.Entries[t_DateTexts.nNext];
  t_DateTexts.nNext = (t_DateTexts.nNext + 1) % t_DateTexts.Entries.size();
  entry = {.nValueBits = bits,
           .DateSeparator = settings.DateSeparator,
           .TimeSeparator = settings.TimeSeparator,
           .bFilled = true,
           .Text = text};
  return text;
}

TSystemTime DateTimeToSystemTime(TDateTime value) {
  const auto word = [](int part) { return static_cast<std::uint16_t>(part); };
  const auto [year, month, day] = DecodeDate(value);
  const auto [hour, minute, second, millisecond] = DecodeTime(value);
  return {word(year),   word(month),  word(DayOfWeek(value) - 1), word(day), word(hour),
          word(minute), word(second), word(millisecond)};
}

std::optional<TDateTime> SystemTimeToDateTime(const TSystemTime& value) {
  const auto& [year, month, dayOfWeek, day, hour, minute, second, millisecond] = value;
  if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 && millisecond == 0) return 0.0;
  return TryEncodeDateTime(year, month, day, hour, minute, second, millisecond);
}

void StrToWideArray(std::string_view text, char16_t* buffer, std::int32_t capacity) {
  if (buffer && capacity >= 0) Utf8ToUtf16(text).copy(buffer, static_cast<std::size_t>(capacity) + 1);
}

// A host that names the order by its client order id may pass that text where it stands, as the record's type lets
// it, even from read-only memory: a character that is already there is not written again.
void CopyOverPresetText(std::string_view text, char16_t* buffer) {
  if (!buffer) return;
  for (const char16_t unit : Utf8ToUtf16(text)) {
    if (*buffer == 0) return;
    if (*buffer != unit) *buffer = unit;
    ++buffer;
  }
}

void FillTradingAccountOut(TConnectorTradingAccountOut& element, std::int32_t nBrokerID, std::string_view accountID,
                           std::string_view subAccountID) {
  TConnectorTradingAccountOut out = element;
  constexpr std::int32_t c_nInlineCapacity = std::size(out.AccountID) - 1;
  out.Version = 0;
  out.BrokerID = nBrokerID;
  StrToWideArray(accountID, out.AccountID, c_nInlineCapacity);
  out.AccountIDLength = static_cast<std::int32_t>(Utf8ToUtf16(accountID).size());
  StrToWideArray(subAccountID, out.SubAccountID, c_nInlineCapacity);
  out.SubAccountIDLength = static_cast<std::int32_t>(Utf8ToUtf16(subAccountID).size());
  element = out;
}

bool IsWithinHistoryLimit(TDateTime start) {
  constexpr int c_nHistoryHours = 720;
  return start >= DateOf(IncHour(GetServerDateTime(), -c_nHistoryHours));
}

}  // namespace velmar

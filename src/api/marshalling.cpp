#include "api/marshalling.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Sixteen bytes at a time where the processor can; a last block that overlaps the one before writes some units twice,
// with the same values. A shorter text of four bytes or more is two such blocks of half or a quarter of that, the
// second one ending where the text ends.
bool WidenAscii(std::string_view text, char16_t* units) {
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  if (size >= 8 && size < 16) {
    const auto widen = [&](std::size_t at) {
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text.data() + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(units + at), _mm_unpacklo_epi8(bytes, zero));
      return bytes;
    };
    return _mm_movemask_epi8(_mm_or_si128(widen(0), widen(size - 8))) == 0;
  }
  if (size >= 4 && size < 8) {
    const auto widen = [&](std::size_t at) {
      std::int32_t word = 0;
      std::memcpy(&word, text.data() + at, sizeof word);
      const __m128i bytes = _mm_cvtsi32_si128(word);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(units + at), _mm_unpacklo_epi8(bytes, zero));
      return bytes;
    };
    return _mm_movemask_epi8(_mm_or_si128(widen(0), widen(size - 4))) == 0;
  }
  if (size >= 16) {
    const auto widen = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(units + at), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(units + at + 8), _mm_unpackhi_epi8(bytes, zero));
      return _mm_movemask_epi8(bytes) == 0;
    };
    bool bAscii = true;
    for (std::size_t at = 0; at + 16 <= size; at += 16) bAscii &= widen(at);
    return widen(size - 16) && bAscii;
  }
#endif
  unsigned bits = 0;
  for (std::size_t at = 0; at < size; ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    bits |= byte;
    units[at] = byte;
  }
  return bits < 0x80;
}

namespace {

// An ASCII ticker and an exchange of one printable ASCII character, as nearly every order names its asset, read in one
// pass with no text in between: what the general way gives them. False for anything else, which that way reads.
bool ReadAsciiAsset(const TConnectorAssetIdentifier& asset, TAssetIdentifier& result) {
  const char16_t* exchange = asset.Exchange;
  if (!exchange || exchange[0] < u' ' || exchange[0] > u'~' || exchange[1] != 0 || !asset.Ticker) return false;
  const std::u16string_view ticker(asset.Ticker);
  if (!std::ranges::all_of(ticker, [](char16_t unit) { return unit < 0x80; })) return false;
  const auto isKept = [](char16_t unit) { return unit > u' '; };
  const auto first = std::ranges::find_if(ticker, isKept);
  const auto last = std::ranges::find_if(ticker.rbegin(), ticker.rend(), isKept).base();
  result.strTicker.resize(first < last ? static_cast<std::size_t>(last - first) : 0);
  std::transform(first, first + static_cast<std::ptrdiff_t>(result.strTicker.size()), result.strTicker.begin(),
                 [](char16_t unit) { return UpCase(static_cast<char>(unit)); });
  result.nBolsa = static_cast<std::uint8_t>(exchange[0]);
  return true;
}

}  // namespace

TAssetIdentifier ConnectorAssetIdentifierToAssetIdentifier(const TConnectorAssetIdentifier& asset) {
  if (TAssetIdentifier ascii; ReadAsciiAsset(asset, ascii)) return ascii;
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

// The mask "dd/mm/yyyy hh:nn:ss.zzz", or its date's part "dd/mm/yyyy", written backwards in place. Its "/" and ":"
// are the separators of the format settings; a NUL separator stands for none.
template <class Char>
class TConnectorDateTimeWriter {
 public:
  struct TDatePart {};

  TConnectorDateTimeWriter(TDateTime value, char dateSeparator, char timeSeparator) {
    PutTime(value, timeSeparator);
    PutDate(value, dateSeparator);
  }
  TConnectorDateTimeWriter(TDateTime value, TDatePart, char dateSeparator) { PutDate(value, dateSeparator); }

  std::basic_string_view<Char> Text() const { return {m_pStart, End()}; }

 private:
  void PutTime(TDateTime value, char separator) {
    const auto [hour, minute, second, millisecond] = DecodeTime(value);
    Number(millisecond, 3);
    Put('.');
    Number(second, 2);
    Put(separator);
    Number(minute, 2);
    Put(separator);
    Number(hour, 2);
    Put(' ');
  }
  void PutDate(TDateTime value, char separator) {
    const auto [year, month, day] = DecodeDate(value);
    Number(year, 4);
    Put(separator);
    Number(month, 2);
    Put(separator);
    Number(day, 2);
  }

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

using TWideDateWriter = TConnectorDateTimeWriter<char16_t>;

// The day's part of the text that the thread wrote last, and what it was made of: the dates of an order, and of the
// orders of a session, mostly fall on one day.
struct TDayText {
  std::int64_t nDay = 0;
  char DateSeparator = 0;
  bool bFilled = false;
  // With the time behind it, the text keeps the place of its NUL.
  std::array<char16_t, 18> Text{};
  std::uint8_t nLength = 0;
};

thread_local TDayText t_DayText;

// The two digits of each number below a hundred, as units of a text.
constexpr auto c_DigitPairs = [] {
  std::array<std::array<char16_t, 2>, 100> pairs{};
  for (int number = 0; number < 100; ++number) {
    pairs[number] = {static_cast<char16_t>(u'0' + number / 10), static_cast<char16_t>(u'0' + number % 10)};
  }
  return pairs;
}();

// The day's part of the text of a moment of the day `day`, which depends on that day alone.
const TDayText& DayTextOf(std::int64_t day, char separator) {
  TDayText& kept = t_DayText;
  if (kept.bFilled && kept.nDay == day && kept.DateSeparator == separator) return kept;
  const TWideDateWriter writer(static_cast<TDateTime>(day), TWideDateWriter::TDatePart{}, separator);
  const std::u16string_view made = writer.Text();
  // Only a year beyond the calendar's could make it longer.
  if (made.size() > kept.Text.size()) throw std::length_error("A date's text is too long: " + Utf16ToUtf8(made));
  std::copy(made.begin(), made.end(), kept.Text.begin());
  kept.nLength = static_cast<std::uint8_t>(made.size());
  kept.nDay = day;
  kept.DateSeparator = separator;
  kept.bFilled = true;
  return kept;
}

}  // namespace

TConnectorDateText ConnectorDateText(TDateTime value) {
  const TFormatSettings& settings = FormatSettings();
  TConnectorDateText text;
  if (!IsAscii(settings.DateSeparator) || !IsAscii(settings.TimeSeparator)) {
    const std::u16string made = FormatConnectorDateTimeUtf16(value);
    if (made.size() >= text.m_Text.size()) throw std::length_error("A date's text is too long: " + Utf16ToUtf8(made));
    std::copy(made.begin(), made.end(), text.m_Text.begin());
    text.m_nLength = static_cast<std::uint8_t>(made.size());
    return text;
  }
  // " hh:nn:ss.zzz" behind the day's part: each number of the time has a width that it never exceeds. The day and the
  // time come from one rounding to the millisecond, so the last moment of a day may be written as the next midnight.
  const std::int64_t stamp = DateTimeToMilliseconds(value);
  std::int64_t dayNumber = stamp / MSecsPerDay;
  int time = static_cast<int>(stamp % MSecsPerDay);
  if (time < 0) {
    time += MSecsPerDay;
    --dayNumber;
  }
  const int hour = time / 3'600'000, minute = time / 60'000 % 60, second = time / 1'000 % 60,
            millisecond = time % 1'000;
  const TDayText& day = DayTextOf(dayNumber, settings.DateSeparator);
  // The whole of the day's room, in one copy of a known size: the time, which is longer than what lies behind the
  // day's own units, overwrites that.
  static_assert(sizeof day.Text <= sizeof text.m_Text);
  std::memcpy(text.m_Text.data(), day.Text.data(), sizeof day.Text);
  char16_t* at = text.m_Text.begin() + day.nLength;
  const auto digit = [&at](int number) { *at++ = static_cast<char16_t>(u'0' + number); };
  const auto twoDigits = [&at](int number) {
    std::memcpy(at, c_DigitPairs[number].data(), sizeof c_DigitPairs[number]);
    at += c_DigitPairs[number].size();
  };
  const auto separator = [&at](char character) {
    if (character) *at++ = static_cast<char16_t>(character);
  };
  *at++ = u' ';
  twoDigits(hour);
  separator(settings.TimeSeparator);
  twoDigits(minute);
  separator(settings.TimeSeparator);
  twoDigits(second);
  *at++ = u'.';
  digit(millisecond / 100);
  twoDigits(millisecond % 100);
  text.m_nLength = static_cast<std::uint8_t>(at - text.m_Text.begin());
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

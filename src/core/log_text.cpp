#include "core/log_text.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/constant_texts.h"
#include "core/translator.h"
#include "platform/number_text.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr const char* c_ZeroDateText = "30/12/1899";

const char* OutOfRangeText(TDateTime value) { return value == c_dtInvalidDate ? "01/01/1001" : "01/01/1002"; }

enum class TLogDateMask : std::uint8_t { ldmDate, ldmDateTime, ldmDateTimeMs };

// Looked up once per thread and language: a lookup builds its key and searches the dictionary, and the log lines of
// one order show a dozen dates. A translated text stays valid for the life of the process.
const std::string& LogDateMask(TLogDateMask mask) {
  struct TLookedUp {
    std::optional<TVelmarLanguage> Language;
    const std::string* Mask = nullptr;
  };
  constexpr std::array<std::string_view, 3> c_Keys = {"DateFormat", "DateTimeFormat", "DateTimeFormat2"};
  thread_local std::array<TLookedUp, c_Keys.size()> t_LookedUp{};
  TLookedUp& entry = t_LookedUp[static_cast<std::size_t>(mask)];
  if (const TVelmarLanguage language = CurrentLanguage(); entry.Language != language) {
    entry.Mask = &DataFormatText(c_Keys[static_cast<std::size_t>(mask)]);
    entry.Language = language;
  }
  return *entry.Mask;
}

}  // namespace

TLogDate TLogDate::Of(TDateTime value) {
  using enum TLogDateMask;
  if (!IsDateInRange(value)) return {value, nullptr};
  return {value, &LogDateMask(Frac(value) != 0 ? ldmDateTime : ldmDate)};
}

TLogDate TLogDate::WithMs(TDateTime value) {
  TLogDate date(value, IsDateInRange(value) ? &LogDateMask(TLogDateMask::ldmDateTimeMs) : nullptr);
  date.m_bMs = true;
  return date;
}

// The texts of this thread's last few dates: an order's lines show the same few again and again (its creation, its
// last change, the server's time of its report), and a date's text is most of the cost of such a line.
const std::string& RememberedDateText(TDateTime value, const void* way, const TFormatSettings& settings,
                                      TMakeDateText make) {
  struct TKnownText {
    std::uint64_t nValueBits = 0;
    const void* pWay = nullptr;  // none yet
    const TFormatSettings* pSettings = nullptr;
    std::string strText;
  };
  thread_local std::array<TKnownText, 8> t_Known;
  thread_local std::size_t t_nNextKnown = 0;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (const TKnownText& known : t_Known) {
    if (known.pWay == way && known.nValueBits == bits && known.pSettings == &settings) return known.strText;
  }
  TKnownText& known = t_Known[t_nNextKnown];
  known.pWay = nullptr;  // until its text is made
  known.strText = make(value, way, settings);
  known.nValueBits = bits;
  known.pSettings = &settings;
  known.pWay = way;
  t_nNextKnown = (t_nNextKnown + 1) % t_Known.size();
  return known.strText;
}

namespace {

// What stands for DateTimeToStr's way among the masks.
constexpr char c_DateTimeToStrWay = 0;

// A log date's mask cut before its clock: a part whose text depends on the day alone, which is written once a day,
// and a clock of hours, minutes, seconds and perhaps milliseconds behind a space, which is written by hand. A mask of
// any other shape is written by FormatDateTime for each date.
class TSplitLogMask {
 public:
  TSplitLogMask(const std::string* mask, const TFormatSettings* settings) : m_pMask(mask), m_pSettings(settings) {
    const std::string_view text = *mask;
    for (const auto& [clock, ms] : c_arClocks) {
      if (!text.ends_with(clock)) continue;
      m_strDatePart = text.substr(0, text.size() - clock.size());
      m_Clock = ms ? TClock::Milliseconds : TClock::Seconds;
      break;
    }
    if (m_Clock == TClock::None) m_strDatePart = text;
    m_bSplit = IsDateAlone(m_strDatePart);
  }

  bool Is(const std::string* mask, const TFormatSettings* settings) const {
    return m_pMask == mask && m_pSettings == settings;
  }

  // Valid until the next text of this mask.
  const std::string& Text(TDateTime value) {
    if (!m_bSplit) {
      return RememberedDateText(value, m_pMask, *m_pSettings,
                                [](TDateTime date, const void* way, const TFormatSettings& settings) {
                                  return FormatDateTime(*static_cast<const std::string*>(way), date, settings);
                                });
    }
    // A log date lies after 1899, so that its milliseconds are whole days and the time of the day, as the mask's
    // fields take them, rounded to the millisecond and at midnight on the next day.
    const std::int64_t milliseconds = DateTimeToMilliseconds(value);
    const std::int64_t day = milliseconds / MSecsPerDay;
    if (day != m_nDay) StartDay(day);
    if (m_Clock == TClock::None) return m_strText;
    // The clock's separators and length stay from the day's start: only its digits change.
    const auto time = static_cast<std::uint32_t>(milliseconds % MSecsPerDay);
    char* const clock = m_strText.data() + m_nClockStart;
    const std::size_t step = m_pSettings->TimeSeparator != 0 ? 3 : 2;
    TwoDigits(clock + 1, time / 3'600'000);
    TwoDigits(clock + 1 + step, time / 60'000 % 60);
    TwoDigits(clock + 1 + 2 * step, time / 1'000 % 60);
    if (m_Clock == TClock::Milliseconds) {
      const std::uint32_t ms = time % 1'000;
      clock[4 + 2 * step] = static_cast<char>('0' + ms / 100);
      TwoDigits(clock + 5 + 2 * step, ms % 100);
    }
    return m_strText;
  }

 private:
  enum class TClock : std::uint8_t { None, Seconds, Milliseconds };

  // The clocks that the log's masks end with, in every language: "m" after an hour stands for its minutes.
  static constexpr std::array<std::pair<std::string_view, bool>, 4> c_arClocks = {
      {{" hh:mm:ss.zzz", true}, {" hh:nn:ss.zzz", true}, {" hh:mm:ss", false}, {" hh:nn:ss", false}}};

  // Whether a mask's text depends on the day alone: its fields are days, months and years, none of them a mask of the
  // settings ("ddddd" and longer), and it quotes nothing.
  static bool IsDateAlone(std::string_view mask) {
    std::size_t days = 0;
    for (const char c : mask) {
      const char low = static_cast<char>(c | 0x20);
      const bool letter = low >= 'a' && low <= 'z';
      if (c == '"' || c == '\'' || (letter && low != 'd' && low != 'm' && low != 'y')) return false;
      days = low == 'd' ? days + 1 : 0;
      if (days >= 5) return false;
    }
    return true;
  }

  static void TwoDigits(char* out, std::uint32_t value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
  }

  // The day's text, then the clock's space and separators with room for its digits.
  void StartDay(std::int64_t day) {
    m_strText = m_strDatePart.empty() ? std::string()
                                      : FormatDateTime(m_strDatePart, static_cast<TDateTime>(day), *m_pSettings);
    m_nDay = day;
    m_nClockStart = m_strText.size();
    if (m_Clock == TClock::None) return;
    const char separator = m_pSettings->TimeSeparator;
    m_strText += " 00";
    for (int field = 0; field < 2; ++field) {
      if (separator != 0) m_strText += separator;
      m_strText += "00";
    }
    if (m_Clock == TClock::Milliseconds) m_strText += ".000";
  }

  const std::string* m_pMask;
  const TFormatSettings* m_pSettings;
  std::string_view m_strDatePart;
  TClock m_Clock = TClock::None;
  bool m_bSplit = false;
  std::int64_t m_nDay = -1;  // none yet
  std::string m_strText;
  std::size_t m_nClockStart = 0;
};

}  // namespace

// A thread's masks in use: a language's three, or a few more while the language or the settings change.
const std::string& TLogDate::MaskedText() const {
  struct TThreadMasks {
    std::array<std::optional<TSplitLogMask>, 6> lstMasks;
    std::size_t nNext = 0;
  };
  thread_local TThreadMasks t_Masks;
  for (std::optional<TSplitLogMask>& mask : t_Masks.lstMasks) {
    if (mask && mask->Is(m_pMask, m_pSettings)) return mask->Text(m_dtValue);
  }
  std::optional<TSplitLogMask>& mask = t_Masks.lstMasks[t_Masks.nNext];
  t_Masks.nNext = (t_Masks.nNext + 1) % t_Masks.lstMasks.size();
  return mask.emplace(m_pMask, m_pSettings).Text(m_dtValue);
}

std::string TLogDate::Text() const { return m_pMask ? MaskedText() : OtherText(); }

const char* TLogDate::OtherText() const {
  if (m_bMs) return std::isnan(m_dtValue) || IsZero(m_dtValue) ? c_ZeroDateText : OutOfRangeText(m_dtValue);
  if (std::isnan(m_dtValue)) return "NAN";
  return m_dtValue == 0 ? c_ZeroDateText : OutOfRangeText(m_dtValue);
}

TLogDateTime::TLogDateTime(TDateTime value) : m_dtValue(value) {
  constexpr TDateTime c_dtLastCalendarDay = 2'958'465;  // 31 December 9999
  if (!(std::fabs(value) <= c_dtLastCalendarDay)) m_strText = DateTimeToStr(value, *m_pSettings);
}

std::string_view TLogDateTime::View() const {
  if (!m_strText.empty()) return m_strText;
  return RememberedDateText(
      m_dtValue, &c_DateTimeToStrWay, *m_pSettings,
      [](TDateTime value, const void*, const TFormatSettings& settings) { return DateTimeToStr(value, settings); });
}

std::string TLogDateTime::Text() const { return std::string(View()); }

std::string TLogNumber::Text() const {
  switch (m_Kind) {
    case TKind::Amount: return CurrToStr(m_Amount, *m_pSettings);
    case TKind::Formed: return FloatToStrF(m_Value, m_Format, m_nPrecision, m_nDigits, *m_pSettings);
    case TKind::General: break;
  }
  return FloatToStr(m_Value, *m_pSettings);
}

std::string DateTimeToLogStr(TDateTime value) { return TLogDate::Of(value).Text(); }

std::string DateTimeMsToLogStr(TDateTime value) { return TLogDate::WithMs(value).Text(); }

}  // namespace velmar

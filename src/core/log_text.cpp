#include "core/log_text.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/constant_texts.h"
#include "core/translator.h"
#include "platform/date_time_text.h"
#include "platform/number_text.h"
#include "platform/number_text_buffer.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr const char* c_ZeroDateText = "30/12/1899";

const char* OutOfRangeText(TDateTime value) { return value == c_dtInvalidDate ? "01/01/1001" : "01/01/1002"; }

enum class TLogDateMask : std::uint8_t { ldmDate, ldmDateTime, ldmDateTimeMs };

// Looked up once per language: a lookup builds its key and searches the dictionary, and the log lines of one order
// show a dozen dates. A translated text stays valid for the life of the process, so what one thread looked up serves
// them all.
const std::string& LogDateMask(TLogDateMask mask) {
  constexpr std::array<std::string_view, 3> c_Keys = {"DateFormat", "DateTimeFormat", "DateTimeFormat2"};
  constexpr std::size_t c_nLanguages = Ord(TVelmarLanguage::ES_ES) + 1;
  static constinit std::array<std::array<std::atomic<const std::string*>, c_Keys.size()>, c_nLanguages> s_Masks{};
  const auto index = static_cast<std::size_t>(mask);
  const auto language = static_cast<std::size_t>(Ord(CurrentLanguage()));
  if (language >= c_nLanguages) [[unlikely]]
    return DataFormatText(c_Keys[index]);
  std::atomic<const std::string*>& kept = s_Masks[language][index];
  const std::string* text = kept.load(std::memory_order_acquire);
  if (!text) [[unlikely]] {
    // The look-up reads the language in use again: a mask is kept for its language only if that did not change
    // meanwhile, or every thread would show the other language's dates for the life of the process.
    text = &DataFormatText(c_Keys[index]);
    if (static_cast<std::size_t>(Ord(CurrentLanguage())) == language) kept.store(text, std::memory_order_release);
  }
  return *text;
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
  // One of the thread's storage, which each variable of its own was looked up in apart.
  struct TKnownTexts {
    std::array<TKnownText, 8> arTexts;
    std::size_t nNext = 0;
    std::size_t nLastFound = 0;  // where a line's next date is most often found again
  };
  thread_local TKnownTexts t_Known;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto isOf = [&](const TKnownText& known) {
    return known.pWay == way && known.nValueBits == bits && known.pSettings == &settings;
  };
  if (const TKnownText& last = t_Known.arTexts[t_Known.nLastFound]; isOf(last)) return last.strText;
  for (std::size_t i = 0; i < t_Known.arTexts.size(); ++i) {
    if (isOf(t_Known.arTexts[i])) {
      t_Known.nLastFound = i;
      return t_Known.arTexts[i].strText;
    }
  }
  const std::size_t place = t_Known.nNext;
  TKnownText& known = t_Known.arTexts[place];
  known.pWay = nullptr;  // until its text is made
  known.strText = make(value, way, settings);
  known.nValueBits = bits;
  known.pSettings = &settings;
  known.pWay = way;
  t_Known.nLastFound = place;
  t_Known.nNext = (place + 1) % t_Known.arTexts.size();
  return known.strText;
}

namespace {

// What stands for DateTimeToStr's way among the remembered texts.
constexpr char c_DateTimeToStrWay = 0;

}  // namespace

// The masks of every language name only numbers, which the thread's compiled masks write from their day's kept text;
// a translated mask of another kind goes through FormatDateTime and the thread's remembered texts.
std::string_view TLogDate::MaskedText() const {
  // The masks are translated texts, which last as long as the process.
  if (const auto text = KeptLastingMaskText(*m_pMask, m_dtValue, *m_pSettings)) return *text;
  return RememberedDateText(m_dtValue, m_pMask, *m_pSettings,
                            [](TDateTime date, const void* way, const TFormatSettings& settings) {
                              return FormatDateTime(*static_cast<const std::string*>(way), date, settings);
                            });
}

std::string TLogDate::Text() const { return std::string(View()); }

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

void TLogNumber::AppendTo(fmt::memory_buffer& line) const {
  switch (m_Kind) {
    case TKind::Amount: return AppendCurrToStr(line, m_Amount, *m_pSettings);
    case TKind::Formed: return AppendFloatToStrF(line, m_Value, m_Format, m_nPrecision, m_nDigits, *m_pSettings);
    case TKind::General: break;
  }
  AppendFloatToStr(line, m_Value, *m_pSettings);
}

std::string DateTimeToLogStr(TDateTime value) { return TLogDate::Of(value).Text(); }

std::string DateTimeMsToLogStr(TDateTime value) { return TLogDate::WithMs(value).Text(); }

}  // namespace velmar

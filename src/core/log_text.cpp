#include "core/log_text.h"

#include <array>
#include <optional>

#include "core/constant_texts.h"
#include "core/translator.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr const char* c_ZeroDateText = "30/12/1899";

std::string OutOfRangeText(TDateTime value) { return value == c_dtInvalidDate ? "01/01/1001" : "01/01/1002"; }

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

std::string DateTimeToLogStr(TDateTime value) {
  using enum TLogDateMask;
  if (std::isnan(value)) return "NAN";
  if (!IsDateInRange(value)) return value == 0 ? c_ZeroDateText : OutOfRangeText(value);
  return FormatDateTime(LogDateMask(Frac(value) != 0 ? ldmDateTime : ldmDate), value);
}

std::string DateTimeMsToLogStr(TDateTime value) {
  if (IsDateInRange(value)) return FormatDateTime(LogDateMask(TLogDateMask::ldmDateTimeMs), value);
  return std::isnan(value) || IsZero(value) ? c_ZeroDateText : OutOfRangeText(value);
}

}  // namespace velmar

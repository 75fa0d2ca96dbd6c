#include "core/log_text.h"

#include "core/constant_texts.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr const char* c_ZeroDateText = "30/12/1899";

std::string OutOfRangeText(TDateTime value) { return value == c_dtInvalidDate ? "01/01/1001" : "01/01/1002"; }

}  // namespace

std::string DateTimeToLogStr(TDateTime value) {
  if (std::isnan(value)) return "NAN";
  if (!IsDateInRange(value)) return value == 0 ? c_ZeroDateText : OutOfRangeText(value);
  return FormatDateTime(DataFormatText(Frac(value) != 0 ? "DateTimeFormat" : "DateFormat"), value);
}

std::string DateTimeMsToLogStr(TDateTime value) {
  if (IsDateInRange(value)) return FormatDateTime(DataFormatText("DateTimeFormat2"), value);
  return std::isnan(value) || IsZero(value) ? c_ZeroDateText : OutOfRangeText(value);
}

}  // namespace velmar

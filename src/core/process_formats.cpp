#include "core/process_formats.h"

#include "core/translator.h"
#include "platform/format_settings.h"

namespace velmar {
namespace {

TFormatSettings FixedSettings() {
  return {.DecimalSeparator = ',',
          .ThousandSeparator = '.',
          .DateSeparator = '/',
          .TimeSeparator = ':',
          .CurrencyString = "R$",
          .CurrencyDecimals = 2,
          .ShortDateFormat = "dd/mm/yyyy",
          .LongDateFormat = "dddd, d de MMMM de yyyy",
          .ShortTimeFormat = "hh:mm",
          .LongTimeFormat = "hh:mm:ss",
          .TimeAMString = "",
          .TimePMString = ""};
}

const std::string& FormatText(std::string_view key) { return Translate("InitializationManagerU", key); }

}  // namespace

const TFormatSettings& PtBRFormatSettings() {
  static const TFormatSettings settings = FixedSettings();
  return settings;
}

void SetFixedFormatSettings() { SetFormatSettings(FixedSettings()); }

void SetLanguageFormatSettings() {
  auto settings = FixedSettings();
  settings.ThousandSeparator = FormatText("ThousandSeparator")[0];
  settings.DecimalSeparator = FormatText("DecimalSeparator")[0];
  settings.ShortDateFormat = FormatText("DateYear");
  settings.LongDateFormat = FormatText("FullDate");
  settings.ShortTimeFormat = FormatText("ShortTime");
  settings.LongTimeFormat = FormatText("FullTime");
  SetFormatSettings(settings);
}

}  // namespace velmar

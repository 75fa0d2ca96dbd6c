/*
 * Keeps currency rates by exchange, currency pair and date, and carries them from one run to the
 * next in a text file. Loading fills the map with entries marked as unused; setting a rate or
 * asking for it marks it as used, and saving writes the used ones alone. Loading does not
 * overwrite an entry, so a rate that was set before it stays.
 */
#include "loaders/remembered_rates.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "model/market/asset_identifier.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace velmar {
namespace {

using enum TCurrencyConvertResult;

std::string RateFilePath() { return GetUserDirPath() + "database/ConvertionCurrency.dat"; }

// The file's numbers are Brazilian, whatever the user's language.
TFormatSettings RateFileFormat() { return {.DecimalSeparator = ',', .ThousandSeparator = '.'}; }

// Dots go first, as thousands separators: "1.234,56" becomes "1234,56" and reads as 1234.56, while
// "5.25" reads as 525.
double ReadNumber(std::string_view text, double fallback) {
  return StrToFloatDef(ReplaceStr(text, ".", ""), fallback, RateFileFormat());
}

}  // namespace

void TRememberedRates::SetConversionRate(const TRateDate& key, TCurrencyConvertResult ccrOrigin, double dRate) {
  const auto [place, added] = m_dctRates.try_emplace(key);
  TRateValue& stored = place->second;
  // A fallback that finds a ccrOK rate leaves its value alone but still marks it as used. The
  // assignment resets bIsUsed, so the flag has to be set after it.
  if (added || ccrOrigin == ccrOK || stored.ccrOrigin != ccrOK) stored = {dRate, ccrOrigin};
  stored.bIsUsed = true;
}

double TRememberedRates::GetConversionRateFromFile(const TRateDate& key) {
  const auto found = m_dctRates.find(key);
  if (found == m_dctRates.end()) return 0;
  TRateValue& stored = found->second;
  stored.bIsUsed = true;
  AppendLogVelmar("TCurrencyConverter.GetConversionRateFromFile: {}/{} Bolsa={} Origem={} Rate={}", key.strSource,
                  key.strDest, BolsaToStr(key.nExchange), EnumName(stored.ccrOrigin), FloatToStr(stored.dValue));
  return stored.dValue;
}

void TRememberedRates::LoadConversionRateFromFile() {
  constexpr std::string_view failure = "TCurrencyConverter.LoadConversionRateFromFile : Error=";
  // The outer guard covers the file and the inner one a single line, so that a line that throws
  // does not cost those after it.
  GuardedLog(failure, [&] {
    if (!FileExists(RateFilePath())) return;
    for (const std::string& line : ReadTextLines(RateFilePath()))
      GuardedLog(failure, [&] { ReadLine(TrimView(line)); });
  });
}

// source:destination:exchange:date:rate[:origin]
void TRememberedRates::ReadLine(std::string_view line) {
  const std::vector<std::string> fields = Split(line, ':');
  if (line.starts_with('/') || fields.size() < 5) return;
  const bool ofMoment = fields.size() > 5 && fields[5] == EnumName(ccrFallBackMoment);
  // A repeated key keeps its first line. An unreadable date becomes the present time, an
  // unreadable rate 0.
  m_dctRates.try_emplace({fields[0], fields[1], StrToBolsa(fields[2]), ReadNumber(fields[3], Now())},
                         TRateValue{ReadNumber(fields[4], 0), ofMoment ? ccrFallBackMoment : ccrOK});
}

void TRememberedRates::SaveConversionRateFromFile() const {
  const TFormatSettings format = RateFileFormat();
  std::string text;
  for (const auto& [key, rate] : m_dctRates) {
    if (!rate.bIsUsed) continue;
    text += fmt::format("{}:{}:{}:{}:{}:{}\r\n", key.strSource, key.strDest, BolsaToStr(key.nExchange),
                        FloatToStr(key.dtDate, format), FloatToStr(rate.dValue, format), EnumName(rate.ccrOrigin));
  }
  ReplaceFile(RateFilePath(), Utf8ToAnsi(text), TReplaceMode::rmCache);
}

}  // namespace velmar

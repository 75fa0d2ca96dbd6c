#include "model/market/currency_converter_base.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace velmar {
namespace {

using enum TCurrencyConvertResult;

constexpr std::array<std::string_view, 20> c_arBuiltInCurrencies{"AUD", "BRL", "CAD", "CHF", "CNH", "CZK", "DKK",
                                                                 "EUR", "GBP", "HKD", "HUF", "JPY", "MXN", "NOK",
                                                                 "NZD", "RUB", "SAR", "SGD", "TRY", "USD"};
constexpr const char* c_strPivotCurrency = "BRL";

std::string PairKey(std::string_view source, std::string_view dest) { return fmt::format("{}/{}", source, dest); }

}  // namespace

std::string CurrencyConvertResultToString(TCurrencyConvertResult result) { return EnumName(result); }

TCurrencyConverterBase::TCurrencyConverterBase() {
  for (const std::string_view source : c_arBuiltInCurrencies) {
    for (const std::string_view dest : c_arBuiltInCurrencies) {
      if (source != dest) AddConversion(PairKey(source, dest), c_nRatesExchange, "0");
    }
  }
}

void TCurrencyConverterBase::AddConversion(const std::string& strPair, std::uint8_t nExchange,
                                           const std::string& strFeed) {
  m_dictConversions[strPair][nExchange] = fmt::format("{}_{}_{}", strPair, nExchange, strFeed);
}

TCurrencyConvertResult TCurrencyConverterBase::GetConvertRate(const std::string& strSource, const std::string& strDest,
                                                              std::uint8_t nExchange, double& dOut,
                                                              std::string& strPath, std::uint8_t bosSide,
                                                              TDateTime dtDate) {
  if (strSource == strDest) {
    dOut = 1;
    return ccrOK;
  }

  TConversion conversion = FindConversion(strSource, strDest, nExchange);
  if (conversion.strAssetKey.empty()) conversion = {FirstAssetKey(FindPair(strSource, strDest))};
  if (conversion.strAssetKey.empty()) return GetRateThroughReal(strSource, strDest, dOut, strPath, bosSide, dtDate);

  const TCurrencyConvertResult result = GetAssetRate(conversion, dOut, strPath, bosSide, dtDate);
  if (result != ccrFail) return result;
  return GetAssetRate(FindConversion(strSource, strDest, c_nRatesExchange), dOut, strPath, bosSide, dtDate);
}

const TCurrencyConverterBase::TPairTable* TCurrencyConverterBase::FindPair(const std::string& strSource,
                                                                           const std::string& strDest) const {
  const auto found = m_dictConversions.find(PairKey(strSource, strDest));
  return found == m_dictConversions.end() ? nullptr : &found->second;
}

TCurrencyConverterBase::TConversion TCurrencyConverterBase::FindConversion(const std::string& strSource,
                                                                           const std::string& strDest,
                                                                           std::uint8_t nExchange) const {
  for (const bool inverse : {false, true}) {
    const TPairTable* table = inverse ? FindPair(strDest, strSource) : FindPair(strSource, strDest);
    if (table && table->contains(nExchange)) return {table->at(nExchange), inverse};
  }
  return {};
}

// The built-in rate asset when the pair has one, else that of the lowest exchange.
std::string TCurrencyConverterBase::FirstAssetKey(const TPairTable* table) {
  if (!table) return {};
  const auto builtIn = table->find(c_nRatesExchange);
  return (builtIn != table->end() ? builtIn : table->begin())->second;
}

TCurrencyConvertResult TCurrencyConverterBase::GetAssetRate(const TConversion& conversion, double& dOut,
                                                            std::string& strPath, std::uint8_t bosSide,
                                                            TDateTime dtDate) {
  if (conversion.strAssetKey.empty()) return ccrFail;
  double quote = 0;
  const TCurrencyConvertResult result = GetQuote(conversion.strAssetKey, quote, strPath, bosSide, dtDate);
  if (IsOneOf(result, ccrOK, ccrFallBackMoment)) dOut = conversion.bInverse ? 1 / quote : quote;
  return result;
}

TCurrencyConvertResult TCurrencyConverterBase::GetRateThroughReal(const std::string& strSource,
                                                                  const std::string& strDest, double& dOut,
                                                                  std::string& strPath, std::uint8_t bosSide,
                                                                  TDateTime dtDate) {
  const TConversion toReal{FirstAssetKey(FindPair(strSource, c_strPivotCurrency))};
  const TConversion fromReal{FirstAssetKey(FindPair(c_strPivotCurrency, strDest))};
  if (toReal.strAssetKey.empty() || fromReal.strAssetKey.empty()) return ccrFail;

  double secondRate = 0;
  std::string firstPath;
  std::string secondPath;
  if (GetAssetRate(toReal, dOut, firstPath, bosSide, dtDate) != ccrOK) return ccrFail;
  if (GetAssetRate(fromReal, secondRate, secondPath, bosSide, dtDate) != ccrOK) return ccrFail;
  dOut *= secondRate;
  strPath = firstPath + secondPath;
  return ccrOK;
}

}  // namespace velmar

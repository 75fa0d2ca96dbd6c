// A position asset's conversions of values from the currency that prices it into a view or conversion currency, with
// the last rate used and the last converted average of each destination. Connector thread only; the position asset
// owns it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "model/market/currency_converter_base.h"
#include "platform/date_time.h"

namespace velmar {

class ICurrencyConverterNotifiable;
class TAsset;
class TRoteamentoBasicAsset;
struct TConversionRate;

class TAssetConversions {
 public:
  explicit TAssetConversions(TRoteamentoBasicAsset& Asset) : m_Asset(Asset) {}
  TAssetConversions(const TAssetConversions&) = delete;
  TAssetConversions& operator=(const TAssetConversions&) = delete;

  // The rate of the converter, of any side; a failure without a converter. Listener is told when a pending
  // conversion completes.
  static TConversionRate Rate(const std::string& strSource, const std::string& strDest, std::uint8_t nExchange,
                              TDateTime dtDate, ICurrencyConverterNotifiable* Listener);

  // From the asset's price currency into strDest; an empty strDest or the same currency leaves the price alone.
  double GetRateToVisual(const std::string& strDest, double dPrice, TDateTime dtDate);
  double GetRateToVisual(ICurrencyConverterNotifiable* a_iNotifiable, const std::string& strDest, double dPrice,
                         TDateTime dtDate);
  double GetRateToVisual(ICurrencyConverterNotifiable* a_iNotifiable, TCurrencyConvertResult& ccrRes,
                         const std::string& strDest, double dPrice, TDateTime dtDate);
  double GetRateOriginToDest(const std::string& strCurrencyOrigin, const std::string& strDest, double dPrice,
                             TDateTime dtDate);
  double GetConversionRate(TCurrencyConvertResult& ccrRes, TAsset* AssetRef, const std::string& strConversionCoin,
                           TAsset* AssetAux, double dValue);
  std::string NormalizeConversionCoin(const std::string& strConversionCoin) const;
  // An average price into strDest; a coin's spot position logs each new answer for a destination.
  double ConvertAvgPrice(ICurrencyConverterNotifiable* Sender, const std::string& strDest, TDateTime dtDate,
                         double dPrice);

  // The last conversion rate used.
  double ConversionRate() const { return m_dRate; }
  // A new open position logs its converted averages again.
  void ClearAvgConversions() { m_dctAvgConversions.clear(); }

 private:
  TRoteamentoBasicAsset& m_Asset;  // the owner

  double m_dRate = 1;                                           // the last conversion rate used
  std::unordered_map<std::string, double> m_dctAvgConversions;  // last converted average, by destination currency
};

}  // namespace velmar

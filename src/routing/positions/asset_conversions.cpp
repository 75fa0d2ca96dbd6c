// A position asset's conversions of values from the currency that prices it into a view or conversion currency.
#include "routing/positions/asset_conversions.h"

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/currency.h"
#include "platform/number_text.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// Turns values into another currency by multiplying them by a rate that the global converter gives
// for any side. Average prices take one path, which remembers the last answer for each destination
// so that crypto spot conversions are logged when they change and not on each call. Values for
// display and results take the others, where the forms that report a status also leave the rate
// used in m_dRate. The listener goes along with the request to the converter.
constexpr std::uint8_t c_nCurrencyUSD = 2;

bool IsCurrencyViewCripto(const TRotConfigManager* settings) {
  return TRotConfigManager::IsCurrencyViewCripto(settings);
}

}  // namespace

TConversionRate TAssetConversions::Rate(const std::string& strSource, const std::string& strDest,
                                        std::uint8_t nExchange, TDateTime dtDate,
                                        ICurrencyConverterNotifiable* Listener) {
  // Without a converter only the status is set, to ccrFail; the other members keep their defaults.
  if (!g_CurrencyConverter) return {.ccrOrigin = TCurrencyConvertResult::ccrFail};
  return g_CurrencyConverter->GetConversionRate({.strSource = strSource,
                                                 .strDest = strDest,
                                                 .nExchange = nExchange,
                                                 .dtDate = dtDate,
                                                 .bosSide = TConversionRequest::c_nAnySide,
                                                 .Listener = Listener});
}

double TAssetConversions::ConvertAvgPrice(ICurrencyConverterNotifiable* Sender, const std::string& strDest,
                                          TDateTime dtDate, double dPrice) {
  // Under a virtual broker the average price counts as dollars, whatever currency the asset itself
  // reports.
  const std::string origin = m_Asset.GetBrokerIsVirtual() ? CurrencyToStr(c_nCurrencyUSD) : m_Asset.GetCurrencyOrigin();
  // Nothing to convert: this returns before a rate is requested, so the remembered answers stay as
  // they are and nothing is logged.
  if (strDest.empty() || strDest == origin) return dPrice;
  const TConversionRate rate = Rate(origin, strDest, m_Asset.AssetID().nBolsa, dtDate, Sender);
  const double dAnswer = dPrice * rate.dRate;
  const AccOpenPositionRec* open = m_Asset.ServerPosition().Record();
  // The rest only decides on logging, for crypto spot with a server record; the log line reads the
  // broker and account from that record.
  if (!m_Asset.Kind().GetIsCriptoSpot() || !open) return dAnswer;
  // A first answer is news if it differs from the price or its rate is still pending; later ones
  // only if they differ from the remembered one. With price 100 and rate 5, the first 500 is
  // logged, a second 500 is not, and 510 at rate 5.1 is. A change of status alone is not news once
  // an answer is remembered.
  const auto remembered = m_dctAvgConversions.find(strDest);
  const bool bNews = remembered == m_dctAvgConversions.end()
                         ? dAnswer != dPrice || rate.ccrOrigin == TCurrencyConvertResult::ccrWait
                         : remembered->second != dAnswer;
  if (!bNews) return dAnswer;
  m_dctAvgConversions[strDest] = dAnswer;
  const std::string status = ConversionStatusToStr(rate.ccrOrigin);
  AppendLogRoteamento(
      "TRoteamentoBasicAsset.GetAvgPriceOpenPosition : BrokerID={} Conta={} AssetPosition={} "
      "CurrencyOri={} CurrencyDest={} Price={} Rate={} PriceVis={} Date={} Path={} Status={}",
      open->nCorretora, open->strAccount, m_Asset.AssetID().ToString(), origin, strDest, FloatToStr(dPrice),
      FloatToStr(rate.dRate), FloatToStr(dAnswer), DateTimeToStr(m_Asset.AvgPrices().GetAvgDate()), rate.strPath,
      status);
  // Each change sends two statistics, one keyed by the currency pair and one by the path of the
  // rate.
  SendStatistic(TVelmarStatisticType::stConversionRate, origin + "->" + strDest, FloatToStr(rate.dRate), status);
  SendStatistic(TVelmarStatisticType::stConversionRatePath, rate.strPath, FloatToStr(rate.dRate), status);
  return dAnswer;
}

double TAssetConversions::GetRateToVisual(const std::string& strDest, double dPrice, TDateTime dtDate) {
  // The status is dropped here; callers that need to know whether the rate is pending or failed
  // use the form with ccrRes.
  TCurrencyConvertResult ccrRes = TCurrencyConvertResult::ccrOK;
  return GetRateToVisual(nullptr, ccrRes, strDest, dPrice, dtDate);
}

double TAssetConversions::GetRateToVisual(ICurrencyConverterNotifiable* a_iNotifiable, const std::string& strDest,
                                          double dPrice, TDateTime dtDate) {
  TCurrencyConvertResult ccrRes = TCurrencyConvertResult::ccrOK;
  return GetRateToVisual(a_iNotifiable, ccrRes, strDest, dPrice, dtDate);
}

double TAssetConversions::GetRateToVisual(ICurrencyConverterNotifiable* a_iNotifiable, TCurrencyConvertResult& ccrRes,
                                          const std::string& strDest, double dPrice, TDateTime dtDate) {
  const std::string origin = m_Asset.GetCurrencyOrigin();
  // This return leaves ccrRes and m_dRate untouched, which is why the shorter forms start the
  // status at ccrOK.
  if (strDest.empty() || origin == strDest) return dPrice;
  const TConversionRate rate = Rate(origin, strDest, m_Asset.AssetID().nBolsa, dtDate, a_iNotifiable);
  ccrRes = rate.ccrOrigin;
  m_dRate = rate.dRate;
  return dPrice * rate.dRate;
}

double TAssetConversions::GetRateOriginToDest(const std::string& strCurrencyOrigin, const std::string& strDest,
                                              double dPrice, TDateTime dtDate) {
  // Here the caller names the source currency, and m_dRate keeps the rate of an earlier
  // conversion.
  if (strDest.empty() || strCurrencyOrigin == strDest) return dPrice;
  return dPrice * Rate(strCurrencyOrigin, strDest, m_Asset.AssetID().nBolsa, dtDate, nullptr).dRate;
}

std::string TAssetConversions::NormalizeConversionCoin(const std::string& strConversionCoin) const {
  // Only an international asset keeps the coin asked; for others it is replaced by the view
  // currency, or by currency 1 without settings.
  std::string coin = m_Asset.AssetID().IsInternational() ? strConversionCoin : std::string();
  if (coin.empty()) coin = m_Asset.Settings() ? GetCurrencyViewText(m_Asset.Settings()) : CurrencyToStr(1);
  return coin;
}

double TAssetConversions::GetConversionRate(TCurrencyConvertResult& ccrRes, TAsset* AssetRef,
                                            const std::string& strConversionCoin, TAsset* AssetAux, double dValue) {
  const std::string coin = NormalizeConversionCoin(strConversionCoin);
  if (!AssetRef) return 1;
  // The auxiliary asset decides only the exchange of the rate; the currencies still come from
  // AssetRef.
  const std::uint8_t bolsa = AssetAux ? AssetAux->Bolsa() : AssetRef->Bolsa();
  if (AssetRef->IsCriptoFuture()) {
    // Crypto futures are rounded to 6 decimals when the view is crypto and the coin is not USDT,
    // otherwise to 4.
    const int digits = IsCurrencyViewCripto(m_Asset.Settings()) && coin != "USDT" ? 6 : 4;
    const bool bInverse = AssetRef->IsInverseContract();
    // An inverse contract converts from its base asset, where amounts can be tiny, so it is
    // rounded only after the multiplication: 0.00123456 at rate 50000 gives 61.728, while rounding
    // to 4 decimals first would give 60. Other contracts are rounded before and after: 1.23456
    // becomes 1.2346, and at rate 5 gives 6.173.
    const double dAmount = bInverse ? dValue : RoundTo(dValue, -digits);
    const TConversionRate rate = Rate(bInverse ? AssetRef->BaseAsset() : AssetRef->CurrencyAsset(), coin, bolsa,
                                      m_Asset.GetDateLastTrade(), &m_Asset.Listener());
    ccrRes = rate.ccrOrigin;
    m_dRate = rate.dRate;
    return RoundTo(static_cast<Extended>(dAmount) * m_dRate, -digits);
  }
  // Other assets are not rounded, and the last trade's date is first adjusted to the exchange of
  // the position asset, not of AssetRef; the crypto futures above use that date as it stands.
  const TConversionRate rate =
      Rate(AssetRef->CurrencyAsset(), coin, bolsa, AdjustDateToExchange(m_Asset.AssetID(), m_Asset.GetDateLastTrade()),
           &m_Asset.Listener());
  ccrRes = rate.ccrOrigin;
  m_dRate = rate.dRate;
  return dValue * m_dRate;
}

}  // namespace velmar

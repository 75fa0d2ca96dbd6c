// The rate between two currencies, now or at a date, from the quotes of the assets that price them. The rates that it
// delivered are kept between runs as a fallback. The start-up sequencer owns it; it is used under the engine lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/subscriber_list.h"
#include "core/timer.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/remembered_rates.h"
#include "model/market/asset_keys.h"
#include "model/market/asset_listeners.h"

namespace velmar {

struct TConversionRequest {
  static constexpr std::uint8_t c_nAnySide = 200;

  std::string strSource;
  std::string strDest;
  std::uint8_t nExchange = 0;  // of the asset whose value is converted
  TDateTime dtDate = 0;        // 0 for real time
  std::uint8_t bosSide = c_nAnySide;
  // Is told from now on when the rate may have changed, until RemoveNotifiable.
  ICurrencyConverterNotifiable* Listener = nullptr;
  TSourceConvType SourceType = TSourceConvType::sctNone;
};

// The rate is 1 also when none was found: only the origin tells.
struct TConversionRate {
  double dRate = 1;
  TCurrencyConvertResult ccrOrigin = TCurrencyConvertResult::ccrFail;
  std::string strPath;  // the currencies and assets on the way, for logs
};

struct TConversionPrice {
  double dPrice = 0;
  TCurrencyConvertResult Status = TCurrencyConvertResult::ccrFail;
};

// "OK", "Waiting", "Error", "FallBackMoment" or "FromFile".
std::string ConversionStatusToStr(TCurrencyConvertResult status);

class TCurrencyConverter final : public TCurrencyConverterBase, private IAssetCotationNotifiable {
 public:
  TCurrencyConverter();
  // Saves the rates. The data loader should still exist.
  ~TCurrencyConverter() override;

  // The factor that turns an amount of the source currency into the destination's.
  TConversionRate GetConversionRate(const TConversionRequest& request);
  // By the known pairs alone, whatever their exchange. nExchange is where a missing pair is looked for.
  TConversionRate SimpleConversionRate(const std::string& strSource, const std::string& strDest, TDateTime dtDate,
                                       std::uint8_t nExchange);
  // To reais, by the currency's reference asset. 1 while that has no price.
  double NormalConversion(ICurrencyConverterNotifiable* Listener, const std::string& strSource);
  // Of one conversion asset.
  TConversionPrice GetClose(const TAssetIdentifier& AssetID, std::uint8_t bosSide, TDateTime dtDate);

  // Listeners are not owned, and are dropped when they throw. Either pointer may be null.
  void AddNotify(ICurrencyConverterNotifiable* Listener, TAsset* Asset, TSourceConvType SourceType, TDateTime dtDate);
  void RemoveNotifiable(const ICurrencyConverterNotifiable* Listener);

 private:
  struct TInfoInterface {
    TListSubscriber<ICurrencyConverterNotifiable> lstInterfaces;
    std::vector<TSourceConvType> lstSourceType;
    bool bFollowsQuote = false;
  };

  TCurrencyConvertResult GetQuote(const std::string& strAssetKey, double& dQuote, std::string& strPath,
                                  std::uint8_t bosSide, TDateTime dtDate) override;

  // From here on the request's exchange is the one whose pairs give the rate.
  TConversionRate RateFromPairs(const TConversionRequest& request);
  TConversionRate GetNewConvertRate(const std::string& strSource, const std::string& strDest,
                                    const TConversionRequest& request);
  void RegisterPair(const std::string& strSource, const std::string& strDest, std::uint8_t nExchange);
  std::optional<TConversionRate> RateFromReferenceAssets(const TConversionRequest& request);
  double ReferenceClose(TAsset* Asset, const TConversionRequest& request);
  void ListenToPair(const TConversionRequest& request);
  void RememberOrRecall(const TConversionRequest& request, TConversionRate& rate);

  void LoadValidAssets(std::uint8_t nExchange);
  TCurrencyConvertResult RequestAssetMomentPrice(const TAssetIdentifier& AssetID, TDateTime dtDate,
                                                 std::uint8_t bosSide);
  // The close of the asset's own series at the date, with the cursor put at dtCursor; none before the series has
  // loaded or when it ends before the date.
  std::optional<TConversionPrice> CloseOfSerie(TAsset& asset, TSerieLevel level, TDateTime dtCursor, TDateTime dtDate);
  // Null while the asset has no data.
  TPriceSGDB* ConversionSerie(TAsset& asset, TSerieLevel level);

  void AssetTinyBookChange(TAssetQuote&) override {}
  void AssetTheoreticalChange(TAssetQuote&) override {}
  void AssetCotationChange(TAssetQuote& Sender) override;
  void OnTimerNotify();
  void NotifyConversion(const TAssetDate& key, std::unordered_set<const ICurrencyConverterNotifiable*>& told);
  void StopListening(const TAssetDate& key);

  TRememberedRates m_dctRateFromFile;
  std::unordered_set<std::uint8_t> m_lstLoadedExchanges;
  std::unordered_set<std::string> m_dctPendingAssetMomentPrice;
  std::unordered_map<TDataSerieIdentifier, std::unique_ptr<TPriceSGDB>> m_dctSGDBs;  // by asset, level and offset
  std::unordered_map<TAssetDate, TInfoInterface> m_dctNotifiable;
  std::unordered_map<TAssetIdentifier, int> m_dctQuoteUsers;  // how many of those entries follow the asset's quote
  std::vector<TAssetDate> m_lstPendingNotify;
  TVelmarTimer m_NotifyTimer =
      TVelmarTimer::Disabled("TCurrencyConverter.m_NotifyTimer", 300, [this] { OnTimerNotify(); });
};

// Null outside the converter's life. Guarded by the engine lock.
inline TCurrencyConverter* g_CurrencyConverter = nullptr;

// A failure is reported, not thrown.
void CreateCurrencyConverter();
void DestroyCurrencyConverter();

}  // namespace velmar

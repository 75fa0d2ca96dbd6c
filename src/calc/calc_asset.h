// The calculation thread's view of one asset, with its subscriptions at the server, and the two helpers that answer
// from such assets. The calculation loader owns the assets; only that thread uses any of this.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/custom_asset.h"
#include "calc/calc_asset_quote.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/currency_converter_base.h"

namespace velmar {

class IDailyHistory;
class TCalcDaemon;
class TCalcData;
class TCalcIndicatorManager;

class TCalcAsset final : public TCustomAsset {
 public:
  // Subscribes the daily values, and the best offers unless somebody will ask for those later.
  TCalcAsset(TCalcDaemon& a_Daemon, const TAssetIdentifier& a_AssetID, TCustomAfterDateManager& a_AfterDateManager,
             bool a_bManualTinyBookSubs);
  ~TCalcAsset() override;

  // How many exist in the process.
  static std::int64_t LiveCount();

  TCalcDaemon& Daemon() const { return m_Daemon; }
  // Lives as long as the asset.
  TCalcAssetQuote& Quote() const { return *m_Quote; }
  TCustomAssetQuote* GetAssetQuote() const override { return m_Quote.get(); }
  // Null while the asset has no calculation data. It is not owned.
  IDailyHistory* Data() const { return m_Data; }
  void SetData(IDailyHistory* a_Data) { m_Data = a_Data; }
  // The calculation data that the asset owns, or null.
  TCalcData* CalcData() const { return m_OwnedData.get(); }
  void AdoptData(std::unique_ptr<TCalcData> a_Data);
  // The asset's calculators; null once DestroyIndicators has begun.
  TCalcIndicatorManager* IndicatorManager() const { return m_Indicator.get(); }
  // Frees the calculators, which read the data and the quote, before those go.
  void DestroyIndicators();

  void AddDescription(TNewTickerInfo& Info) override;
  bool IsIndex() const;
  // How many sessions of trades to ask for: fewer for an asset that trades a lot.
  std::int64_t GetDaysForTrades();

  // The daily values together with the best offers.
  void SubscribeDailySerie();
  void UnsubscribeDailySerie();
  bool UnsubscribedFromDaily() const { return m_bUnsubscribedFromDaily; }
  // Subscribes the best offers if they were left to be asked for, and says whether they were.
  bool EndManualTinyBookSubs();
  void RequestIVRankSubscription(const TIVRankRequest& IVReq) const;
  void RequestTunnelSubscription(bool bSubscribe) const;
  // An asset that is updated in real time stays so.
  void UpdateMainFrequency(TFrequencySerieUpdate fsuFrequency);

 private:
  TDataSerieIdentifier DailySerie() const { return TDataSerieIdentifier::CreateDailySerie(AssetID()); }
  void SubscribeAtStart() const;
  void UnsubscribeAtEnd() const;
  void UpdateAverageTrades();

  TCalcDaemon& m_Daemon;
  IDailyHistory* m_Data = nullptr;
  std::unique_ptr<TCalcAssetQuote> m_Quote;
  std::unique_ptr<TCalcData> m_OwnedData;  // goes before the quote, which its series read
  std::unique_ptr<TCalcIndicatorManager> m_Indicator;
  std::int64_t m_nAverageTradesInMonth = -1;  // per day; -1 until known
  bool m_bUnsubscribedFromDaily = false;
};

class TCalcAfterDateManager final : public TCustomAfterDateManager {
 public:
  explicit TCalcAfterDateManager(TCalcDaemon& a_Daemon);

  TDateTime GetStartDateForTrades(const TAssetIdentifier& a_AssetID, TDateTime a_dtDate, double a_nMultiplier) override;

 private:
  TCalcDaemon& m_Daemon;
};

// Converts at the latest price, whatever date and side are asked for.
class TCalcCurrencyConverter final : public TCurrencyConverterBase {
 public:
  explicit TCalcCurrencyConverter(TCalcDaemon& a_Daemon) : m_Daemon(a_Daemon) {}

 private:
  TCurrencyConvertResult GetQuote(const std::string& strAssetKey, double& dQuote, std::string& strPath,
                                  std::uint8_t bosSide, TDateTime dtDate) override;

  TCalcDaemon& m_Daemon;
};

}  // namespace velmar

// The calculation side's data of one asset: every price series that the calculation thread keeps for it, found or
// created per request, handed the asset's connection changes and hours settings, and released when nobody uses them.
// It also answers the daily-bar questions of the asset's quote and of its adjustment record. The asset owns it; only
// the calculation thread touches it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/timer.h"
#include "model/market/asset_listeners.h"
#include "model/market/market_signals.h"
#include "series/custom_adjust_asset.h"
#include "series/custom_data_serie.h"
#include "series/daily_history.h"
#include "series/serie_listeners.h"

namespace velmar {

class TCalcAsset;
class TCalcDataLoader;
class TDailyDataSerie;
class TTradeDataSerie;

// The shipped library refuses to create calculation data. Tests alone lift the refusal, so that the series engine
// runs for real under them.
bool CalcDataRefused();
class TCalcDataRefusalLifted {
 public:
  TCalcDataRefusalLifted();
  ~TCalcDataRefusalLifted();
  TCalcDataRefusalLifted(const TCalcDataRefusalLifted&) = delete;
  TCalcDataRefusalLifted& operator=(const TCalcDataRefusalLifted&) = delete;
};

class TCalcData final : public IPriceSerieData,
                        public IDailyHistory,
                        public IAssetReleasable,
                        public IAdjustListNotifiable {
 public:
  // Raises "AssetData is not supposed to be created" unless the refusal is lifted. The owner then runs
  // CreateDataSeries.
  TCalcData(const std::string& strPathToFile, TCalcAsset& a_ParentAsset, TCalcDataLoader& DataLoader,
            TDateTime a_dtReplay);
  ~TCalcData();
  TCalcData(const TCalcData&) = delete;
  TCalcData& operator=(const TCalcData&) = delete;

  // Creates the base daily series and prepares the asset's folder.
  void CreateDataSeries();

  // The first series with the identifier's level, offset and factor; a volume profile must also have these dates.
  TCustomDataSerie* FindDataSerie(const TDataSerieIdentifier& a_DataSerieID, TDateTime a_dtStart = 0,
                                  TDateTime a_dtEnd = 0) const;
  // A calculation-side view takes a series, created when missing.
  TCustomDataSerie* Registrate(TSerieLevel Level, std::int32_t Offset, std::int32_t nFactor, IPriceSerieView* PriceSGDB,
                               TDateTime a_dtStart, TDateTime a_dtEnd, TFrequencySerieUpdate fsuMainFrequency,
                               bool bSendToMain);
  void Unreg(TCustomDataSerie* DataSerie, const IPriceSerieView* PriceSGDB);
  void ReleaseDataSerie(TCustomDataSerie* DataSerie);
  bool ReleaseObjects() override;

  // The connector thread asks for a series, and later lets it go; a newer request outlives an older let-go.
  TCustomDataSerie* RequestQuoteSerie(const TDataSerieIdentifier& a_DataSerieID, const TQuoteIdentifier& a_qidStart,
                                      const TQuoteIdentifier& a_qidEnd, std::int64_t a_nTimeStamp,
                                      std::uint32_t a_nPriority, TFrequencySerieUpdate a_fsuFrequency);
  void UnRequestQuoteSerie(const TDataSerieIdentifier& a_DataSerieID, std::int64_t a_nTimeStamp);
  void RefreshQuoteSerie(const TDataSerieIdentifier& a_DataSerieID);
  void RequestDataSeries(const TQuoteIdentifier& a_qidStart, const TQuoteIdentifier& a_qidEnd);
  void StartDataRequest(std::int32_t ServiceType, bool bOnlyDailyUpdate);
  void ReSendAllSeries();

  // Listeners of the 5-second clock, told in ascending priority; the same listener is kept once.
  void AddNotifiable(ICalcSGDBIntervalNotifiable* a_Notifiable, std::int32_t Priority);
  void RemoveNotifiable(const ICalcSGDBIntervalNotifiable* a_Notifiable);
  // The clock's handler.
  void NotificaIntervalChange();
  bool IntervalClockEnabled() const { return m_tmrIntervalChange.Enabled(); }

  // Real-time items of one series, in arrival order. More than three are added quietly and reported once.
  void AddQuotes(std::span<const QuoteAssetSignal> lstQuotes);
  // A history answer: a volume profile is found by the request's dates. The series takes the page series.
  void AddDataSerieHistory(const TDataSerieIdentifier& DataSerieID, std::shared_ptr<TPageDataSerie> lstQuotes,
                           const DataSerieRequest& a_Request);
  void AddSerieChecksum(const TDataSerieIdentifier& DataSerieID, std::vector<std::shared_ptr<TPageDataSerie>> lstQuotes,
                        std::vector<TQuoteIdentifier> lstDates);
  void AddQuoteSerieProgress(const TDataSerieIdentifier& DataSerieID, std::int32_t nProgress);
  // The server refused one series, or all of them.
  void SubscribeFail(const TDataSerieIdentifier& a_DataSerieID);
  void SubscribeFail();
  void RequestChecksum(const TDataSerieIdentifier& a_DataSerieID);
  // Hands every series to the series checker, from its checksum date.
  void ComputeChecksum();
  // Rebuilds every derived series both ways, logs where they differ and keeps the chosen way.
  void RecreateAllQuotes(bool a_bUseRT);
  void RecomputeIndicators(bool a_bUseRT);
  // Only marks the request: nothing is removed.
  void RemoveIntraday(TDateTime a_dtLastCons);
  bool RemoveIntra() const { return m_bRemoveIntra; }
  // Builds a series here from its base; an intraday series without trades gets the trade series first.
  void CreateSerieLocally(const TDataSerieIdentifier& a_DataSerieID);
  // A new memory-only copy of the requested window of the series, or null.
  std::unique_ptr<TPageDataSerie> GetLocalDataSerie(const DataSerieRequest& SerieRequest);

  void UpdateDataSeries();
  void UpdateAssetInfo();
  void SaveSerie(const TDataSerieIdentifier& DataSerieID);
  TFrequencySerieUpdate GetCurrentFrequency(const TDataSerieIdentifier& a_DataSerieID) const;
  bool UpdateAssetFrequency(TFrequencySerieUpdate a_fsuFrequency);
  bool GetIsTradeSeries() const;
  bool IsBaseDailyOnly() const;

  void RefreshExtendedHours();
  void RefreshExtendedDailyHours();
  void RefreshElectronicHours();
  void RefreshMarketTime(TDateTime dtDate);
  // Service type 13 is the replay market data, any other the live one.
  void ClientConnection(std::int32_t ServiceType);
  void ClientDisconnection(std::int32_t ServiceType);
  void PrepareReplayAction(const ReplayActionRec& a_repActionRec);
  void AdjustListChange(TCustomAdjustAsset& a_Sender) override;

  // An identifier with its offset and factor clamped into the ranges of its level.
  static TDataSerieIdentifier Normalize(TDataSerieIdentifier DataSerieID);
  static bool CheckDataSerieID(const TDataSerieIdentifier& DataSerieID);

  TDailyDataSerie* DailyDataSerie() const { return m_DailyDataSerie; }
  TTradeDataSerie* TradeDataSerie() const { return m_TradeDataSerie; }
  const std::vector<std::unique_ptr<TCustomDataSerie>>& DataSeries() const { return m_lstDataSeries; }
  const std::string& PathToFile() const { return m_strPathToFile; }
  bool IsRemoving() const { return m_bIsRemoving; }
  bool ReSubscribe() const { return m_bReSubscribe; }

  // IPriceSerieData
  const TAssetIdentifier& AssetID() const override { return m_AssetID; }
  TCustomAsset& ParentAsset() const override;
  TCalcAssetQuote* ParentQuote() const override;
  bool IsIndexAsset() const override;
  TCalcAdjustAsset* AdjustAsset() const override { return m_AdjustAsset; }
  bool IsReplay() const override { return m_bIsReplay; }
  TMarketSession GetMarketSession(TDateTime dtDate) override;
  // The session kept for the asset, as it is.
  const TMarketSession& MarketSession() const { return m_MarketSession; }
  TCustomAfterDateManager& SessionManager() const override;
  bool GetIsIPO() const override { return m_bIsIPO; }
  void SetIsIPO(bool bValue) override { m_bIsIPO = bValue; }
  // Whether the asset's series are kept on disk; set by the owner, true from creation.
  bool SaveDataSerie() const { return m_bSaveDataSerie; }
  void SetSaveDataSerie(bool bValue) { m_bSaveDataSerie = bValue; }
  void SetHistoryReceived() override {}

  // Daily and trade readers: 0, null or negative infinity outside the items. Index -2 of GetDailyAjuste is the
  // second-to-last bar.
  double GetDailyAjuste(std::int32_t nIndex);
  double GetDailyClose(std::int32_t nIndex, bool bAdjusted);
  double GetDailyOpen(std::int32_t nIndex, bool bAdjusted);
  double GetDailyAfterClose(std::int32_t nIndex, bool bAdjusted);
  TDateTime GetDailyDate(std::int32_t nIndex);
  std::int32_t GetAbsoluteIntraCount();
  const IntraSignal* GetTrade(std::int32_t nIndex);
  std::int32_t TradeCount() { return GetAbsoluteIntraCount(); }
  bool HasIntraday() const { return m_TradeDataSerie != nullptr; }
  double AjustaDado(double dValue, TDateTime dtData, bool bAllowedNegativeValues, bool bForce);
  // Valid until the daily series changes; null without such a bar.
  const DailyQuoteRec* GetLastDailyQuote();
  const DailyQuoteRec* GetSecondToLastDailyQuote();
  bool FindDailyCote(TDateTime dtDate, std::int32_t& nPos);
  double GetPriceIncrement() const;

  // IDailyHistory
  std::int32_t GetAbsoluteDailyCount() override;
  DailyQuoteRec GetDailyBar(std::int32_t nIndex, TBarPrices prices) override;
  std::optional<IntraSignal> GetLastTrade() override;
  std::int32_t AddQuoteDaily(const DailyQuoteRec& Quote, TDateTime dtMarket) override;

 private:
  // Null for an identifier that no class is built for; the caller appends the result.
  std::unique_ptr<TCustomDataSerie> CreateSerieByLevel(const TDataSerieIdentifier& DataSerieID,
                                                       TFrequencySerieUpdate fsuMainFrequency);
  TCustomDataSerie& Append(std::unique_ptr<TCustomDataSerie> serie);
  TCustomDataSerie& BaseTradeSerie();
  // Only the base volume series and book maps build their values at once; the others wait for requests.
  static void ApplyCreationRule(TCustomDataSerie& serie);
  const DailyQuoteRec* DailyAt(std::int32_t nIndex);
  void SendToMain(TCustomDataSerie& serie, std::string_view strSource) const;
  // Runs the refresh of the global hours setting that the series' kind follows, when the series' own differs; false
  // when they are equal.
  bool RefreshHoursOf(TCustomDataSerie& serie);
  bool IsCMEGroup() const;

  TCalcAsset& m_ParentAsset;
  TCalcDataLoader& m_DataLoader;
  TAssetIdentifier m_AssetID;
  std::string m_strPathToFile;
  TDailyDataSerie* m_DailyDataSerie = nullptr;
  TTradeDataSerie* m_TradeDataSerie = nullptr;
  std::vector<std::unique_ptr<TCustomDataSerie>> m_lstDataSeries;  // in creation order
  TMarketSession m_MarketSession;
  bool m_bIsRemoving = false;
  TCalcAdjustAsset* m_AdjustAsset = nullptr;  // null for crypto assets
  bool m_bIsReplay = false;
  TDateTime m_dtReplay = 0;
  bool m_bIsIPO = false;
  bool m_bSaveDataSerie = true;
  bool m_bReSubscribe = true;
  bool m_bInvalidDailyQuoteLog = false;
  bool m_bRemoveIntra = false;
  struct NotifiableInterval {
    ICalcSGDBIntervalNotifiable* Notif = nullptr;
    std::int32_t Priority = 0;
  };
  std::vector<NotifiableInterval> m_lstNotifiable;  // ascending by priority, in arrival order among equals
  TVelmarTimer m_tmrIntervalChange =
      TVelmarTimer::Disabled("TCalcData.m_tmrIntervalChange", 5'000, [this] { NotificaIntervalChange(); });
};

}  // namespace velmar

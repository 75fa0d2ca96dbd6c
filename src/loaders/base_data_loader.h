// The connector thread's side of the engine: it owns the live assets, and takes in what the calculation thread
// produces. The start-up sequencer owns it. The members under "Hand-over" are for any thread and never wait for the
// engine; all others need the engine lock.
//
// Its window takes the stores' wake-ups, which have no payload, and
//   WM_ASSET_ADJUST              AdjustMessageResultRec, std::vector<TAdjustMultiplier>
//   WM_NOTIFY_RECVD_HISTORY      TAssetIdentifier, bool (the asset is an IPO)
//   WM_MARKET_TOTALS_UPDATE      TMarketTotals
//   WM_ASSET_STATE_LIST_UPDATE   TAssetStateListResponse
//   WM_SETTINGCHANGE             std::uint32_t (flag), std::string (section)
//   WM_POWER, WM_POWERBROADCAST  std::uint32_t (event)
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/globals.h"
#include "core/pending_store.h"
#include "loaders/asset.h"
#include "loaders/fps_control.h"
#include "loaders/indicator_result_store.h"
#include "loaders/main_after_date_manager.h"
#include "loaders/serie_result.h"
#include "model/market/adjustments.h"
#include "model/market/indicator_results.h"
#include "model/market/indicator_type.h"
#include "model/market/serie_requests.h"
#include "model/market/smc_types.h"
#include "model/ports/data_loader.h"

namespace velmar {

class TData;
class TTickerInfoManager;

struct TGetAssetParams {
  bool bCreateAsset = false;
  bool bCreateData = false;
  std::string_view strFromClass;  // names the caller in logs
  bool bCreateStudies = false;
  bool bManualTinyBookSubs = false;
};

struct TChartOptions {
  bool bShowEvents = false;
  bool bShowNews = false;
  bool bShowFeeling = false;
  bool bHighlightCursor = false;
};

class IMarketTotalsNotifiable {
 public:
  virtual void UpdateMarketTotals(const TMarketTotals& a_MarketTotals) = 0;

 protected:
  ~IMarketTotalsNotifiable() = default;
};

class TBaseDataLoader final : public IDataLoader, private ITickerInfoNotifiable {
 public:
  using TAssetList = std::unordered_map<TAssetIdentifier, std::unique_ptr<TAsset>>;

  // Needs the exchange table and the holidays, which must outlive it. Without a list it reads the ticker-information
  // cache file. Its window and its timers belong to the calling thread.
  explicit TBaseDataLoader(std::optional<std::vector<TNewTickerInfo>> InfoList);
  ~TBaseDataLoader();

  TWindowHandle Handle() const { return m_Window.Handle(); }
  // These live as long as the loader.
  TTickerInfoManager& TickerInfoManager() const { return *m_TickerInfoManager; }
  ITickerInfoManager* GetTickerInfoManager() override;
  TAfterDateManager& AfterManager() { return m_AfterDateManager; }

  // The assets. One is valid until it is removed.

  // Never throws: null for a malformed identifier, an asset that is neither held nor created, and any failure.
  TAsset* GetAsset(const TAssetIdentifier& AssetID, const TGetAssetParams& params = {});
  // Also asks the calculation thread for the asset, even for one that is held already. Null for a replay asset without
  // a replay; throws when data is asked for.
  TAsset* AddNewAsset(const TAssetIdentifier& a_AssetID, const TGetAssetParams& params = {});
  void RemoveAsset(const TAssetIdentifier& RemovedAssetID, const TAssetIdentifier& a_SurvivorAssetID,
                   bool a_bFromReplay);
  const TAssetList& AssetList() const { return m_dctAssets; }
  // The asset's data; with bCreateData the asset and its data are created when missing, which the shipped library
  // refuses. Null when there is none.
  TData* GetData(const TAssetIdentifier& AssetID, bool bCreateData);
  // The asset is held with data that is not being removed.
  bool ExistPaper(const TAssetIdentifier& AssetID) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(m_dctAssets.size()); }
  // Any thread.
  std::vector<TAssetIdentifier> GetAssetIDsOfTicker(const std::string& strTicker) override;
  // The assets that the user has put together. The servers know nothing of them; the list is kept between runs.
  std::unordered_set<TAssetIdentifier>& SyntheticAssetsList() { return m_lstSyntheticAsset; }

  void UpdateInfo(TNewTickerInfo& Info) override;
  void SubscribeTinyBook(const TAssetIdentifier& a_AssetID) override;
  void RequestIVRankSubscription(const TAssetIdentifier& AssetID, bool bSubscribe, TIVRankSubscribeType stType,
                                 TDateTime dtMaturity) override;
  void RefreshCotations();
  // Frees at once the indicator results and the series of the assets' data that wait for their release delay.
  void ReleasePending();
  // Every asset with data reads its studies file again.
  void RefreshStudyList();
  bool ShouldResetExchange(std::uint8_t nBolsa) const;

  // Applies an exchange's market hours and stores them. Version 0 is the legacy form.
  void ReloadAfterFile(std::uint8_t nExchange, const std::string& strData, std::uint16_t nVersion);

  // Display options, for the whole process.

  // A change of the hours shown sends every indicator back to loading.
  void SetExtendedHours(TExtendedHoursType Value);
  void SetExtendedDailyHours(TExtendedDailyHoursType Value);
  void SetElectronicHours(TElectronicHoursType Value);
  void ResetIndicatorsProgressAllAssets();
  void SetShowEvents(bool Value) { m_ChartOptions.bShowEvents = Value; }
  void SetShowNews(bool Value) { m_ChartOptions.bShowNews = Value; }
  void SetShowFeeling(bool Value) { m_ChartOptions.bShowFeeling = Value; }
  void SetHighlightCursor(bool Value) { m_ChartOptions.bHighlightCursor = Value; }
  const TChartOptions& ChartOptions() const { return m_ChartOptions; }

  // Hand-over: market data.

  void AddQuoteSignal(FullQuoteAssetSignal Quote);
  void AddTinyBookMessageSafe(TinyBookAggregatedData TinyBookAgg);
  // A batch is of one asset.
  void AddBookMessage(std::vector<BookOfferUpdateSignal> lstUpdate);
  void AddPriceBookMessage(std::vector<BookPriceDepthUpdateSignal> lstUpdate);
  void AddIcebergMessage(TIcebergOrder a_Signal);
  void AddIVRankMessageSafe(TIVRankSignal Signal);
  void AddTheoreticalPrice(TheoreticalPrice a_Theoretical);
  void AddAssetCloseSignalSafe(FullLastCloseAssetSignal AssetClose);
  void SetAssetInvalid(const TAssetIdentifier& AssetId);
  void AddAssetSSRInfo(const std::string& a_strAssetID, TRegSHOAction a_rsaSSR) override;
  void AddAdjustFullSafe(const TAssetIdentifier& AssetID, std::vector<TAdjustmentRec> lstResult,
                         std::vector<TAdjustMultiplier> lstAdjustMultipliers);
  void UpdateMarketTotals(const TMarketTotals& a_MarketTotals) override;
  void UpdateAssetStateList(TAssetStateListResponse a_Response) override;

  // Hand-over: series and indicators.

  // The caller must not touch the series again.
  void AddQuoteSerieSafe(const TDataSerieIdentifier& a_DataSerieID, std::shared_ptr<TPageDataSerie> a_Serie);
  // The items replace all from a_nItemIndex on.
  void AddQuoteSerieItemSafe(const TDataSerieIdentifier& a_DataSerieID, std::vector<TSerieItem> a_lstQuotes,
                             bool a_bDuringChecksum, std::int32_t a_nItemIndex);
  // Drops what waits for the series.
  void UnloadSerieQuotes(const TDataSerieIdentifier& a_DataSerieID);
  // The views of the series changed what they want: the asset's data works out the series' frequency again.
  void RefreshDataSerieFrequency(const TDataSerieIdentifier& a_DataSerieID);
  // The same at the next frequency round. No round is kept here, since no asset asks for one: nothing is done.
  void RefreshDataSerieFrequencyDelayed(const TDataSerieIdentifier&) {}
  void AddQuoteSerieProgressSafe(const TDataSerieIdentifier& a_DataSerieID, std::int32_t nProgress) override;
  void AddQuoteSerieConsistentSafe(const TDataSerieIdentifier& a_DataSerieID, bool bConsistent);
  void AddQuoteSerieMaxCandleSafe(const TDataSerieIdentifier& a_DataSerieID, bool bMaxCandle);
  void NotifyNoMoreHistory(const TDataSerieIdentifier& a_DataSerieID);
  void AddNewAlarm(AlarmResultRec Alarm);

  // Hand-over: indicator results. None throws, except AddIndicatorSerieItemSafe as it says.

  // A whole result of the indicator nMainID: copies of all its lines, or of their last values with bLastOnly. A line
  // with fewer values than the nSGDBSize bars of the series lacks that many leading ones.
  void AddIndicatorSerieSafe(const TDataSerieIdentifier& DataSerieID, std::int32_t nMainID, std::int32_t nSGDBSize,
                             bool bLastOnly, IndicatorType itIndType, const TDoubleListArray& Serie);
  // The values of the bar nItemIndex of line 0; the lines are aligned at their ends. Merging into a waiting whole
  // result throws EArgumentOutOfRangeException for a bar that a line lacks, after the lock is released.
  void AddIndicatorSerieItemSafe(const TAssetIdentifier& AssetID, std::int32_t nID, bool bRobotIndicator,
                                 bool bLastOnly, std::int32_t nItemIndex, const TDoubleListArray& Serie);
  void AddIndicatorProgressSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int32_t nProgress);
  void AddMarketThermometer(const TAssetIdentifier& AssetID, std::int32_t nID, std::int32_t nMin, std::int32_t nMax,
                            std::int32_t nLast);
  // The settlement price of an asset, or its preview.
  void AddAdjustmentDataSafe(const TAssetIdentifier& AssetID, bool bPreview, double dPrice);

  // Hand-over: trade-flow results. A whole result supersedes whatever waits for its indicator; a partial one is folded
  // into what waits for the same candle, price or index. Partial producers copy what they are given.

  void AddCandleAgressorFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                 std::vector<CandleAgressorRec> lstCandles);
  void AddCandleAgressorPartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int32_t nCandleIndex,
                                    const CandlePriceRecArray& arPrice, const CandleAgressorRec& Candle);
  void AddTradeDetectorFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                std::vector<CandleDetectorRec> lstCandles);
  void AddTradeDetectorPartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int32_t nCandleIndex,
                                   const PriceDetectorRecArray& arPrice, const CandleDetectorRec& Candle);
  void AddAgentAssetFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int64_t nQtdTotal,
                             std::vector<AgentAssetRec> lstAgent);
  void AddAgentAssetTimelineFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::vector<TimeRec> lstTimeRec,
                                     std::vector<AgentAssetTimelineRec> lstAgent);
  void AddAgentAssetTimelinePartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int32_t nUpdateIndex,
                                        std::vector<TimeRec> lstTimeRec, std::vector<AgentAssetTimelineRec> lstAgent);
  void AddPowerMeterFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int64_t nAgressorBuyQtd,
                             std::int64_t nAgressorSellQtd, std::int64_t nAgressorBuyNeg, std::int64_t nAgressorSellNeg,
                             double curAgressorBuyVol, double curAgressorSellVol);
  void AddBoletadaFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::vector<BoletadaRec> lstBoletada);
  void AddBoletadaPartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int32_t Index,
                              const BoletadaRec& Item);
  void AddMarketProfileFullSafe(const TAssetIdentifier& a_AssetID, std::int32_t a_nID,
                                std::vector<MarketProfileRec> a_lstProfiles);
  void AddMarketProfilePartialSafe(const TAssetIdentifier& a_AssetID, std::int32_t a_nID, std::int32_t a_nIBUpperIndex,
                                   std::int32_t a_nIBLowerIndex, std::int32_t a_nVAHIndex, std::int32_t a_nPOCIndex,
                                   std::int32_t a_nVALIndex, double a_curClose, double a_curOpen, double a_curMaxValue,
                                   std::vector<MarketPriceRec> a_arMarket);
  void AddVolumeProfileFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                std::vector<VolumeProfileRec> lstVolume);
  void AddVolumeProfilePartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID, double dAgentAvgPrice,
                                   double dAgentBalance, double dAgentVolume, double a_QtdMaxPrice,
                                   std::int64_t nQtdMax, TDateTime dtLastTrade, std::vector<VolumePriceRec> arVolume);
  // Copies the result.
  void AddSMCFullSafe(const TSMCResult& a_Result);

  // Listeners. They are not owned, and are dropped when they throw.

  // Has the quote tell its listeners a little later, once for all the changes until then.
  void AddQuoteChangeToNotify(TAssetQuote& Quote, bool bTiny);
  // The subscriber is asked to release objects every ten seconds, until it says that it is done.
  void AddReleaseSubscriber(IAssetReleasable* a_Subscriber, const TAssetIdentifier& a_AssetID);
  void RemoveReleaseSubscriber(const IAssetReleasable* a_Subscriber);
  void AddMarketTotalsSubscriber(std::uint8_t a_nExchange, IMarketTotalsNotifiable* a_Subscriber);
  void RemoveMarketTotalsSubscriber(std::uint8_t a_nExchange, const IMarketTotalsNotifiable* a_Subscriber);
  void AddAssetStateListSubscriber(TTickerState a_State, IAssetStateListNotifiable* a_Subscriber);
  void RemoveAssetStateListSubscriber(TTickerState a_State, const IAssetStateListNotifiable* a_Subscriber);

  // Icons. A replay asset or exchange has the icon of the one that it replays; a_bDelay says that its data is delayed.

  bool TryGetAssetIconIdentifier(const TAssetIdentifier& a_AssetID, TIconIdentifier& a_ID, bool* a_bDelay = nullptr);
  bool TryGetExchangeIconIdentifier(std::uint8_t a_nExchange, TIconIdentifier& a_ID, bool* a_bDelay = nullptr);

  // Pacing.

  TFPSControl& FPSControl() { return m_FPSControl; }
  // Time of the current message that was spent outside the loader, in nanoseconds.
  std::int64_t DelayRTD() const { return m_nDelayRTD; }
  void SetDelayRTD(std::int64_t Value) { m_nDelayRTD = Value; }

 private:
  friend struct TBaseDataLoaderProbe;

  struct TCreateNewCalcAssetRequest {
    TAssetIdentifier AssetID;
    bool bCreateData = false;
  };

  struct TAssetSSRInfo {
    TAssetIdentifier AssetID;
    TRegSHOAction rsaSSR{};
  };

  // An asset with the two numbers that tell its items of one kind apart.
  struct TAssetItemKey {
    TAssetIdentifier AssetID;
    std::int64_t nFirst = 0;
    std::int64_t nSecond = 0;

    bool operator==(const TAssetItemKey&) const = default;

    struct Hash {
      std::size_t operator()(const TAssetItemKey& key) const {
        return HashCombine(HashCombine(std::hash<TAssetIdentifier>{}(key.AssetID), key.nFirst), key.nSecond);
      }
    };
  };

  struct TNotifyRec {
    TAssetQuote* Quote = nullptr;
    bool bPrice = false;
    bool bTiny = false;
  };

  struct FPSControlItem {
    TMessageID Msg = 0;
    std::int64_t nLastRead = GetNanoTickCount();
    bool bProcess = false;  // a run was put off
  };

  struct TReleaseSubscriber {
    IAssetReleasable* pValue = nullptr;
    std::string strName;
  };

  // What the traced quotes spent in each stage, in milliseconds.
  struct TQuoteTrace {
    std::int64_t nCount = 0;
    std::int64_t nZephelArrive = 0;
    std::int64_t nZephelSent = 0;
    std::int64_t nCalcArrive = 0;
    std::int64_t nCalcSent = 0;
    std::int64_t nMainArrive = 0;
  };

  template <class Item>
  using TAssetStore = TPendingStore<TAssetIdentifier, Item>;
  template <class Item>
  using TAssetItemStore = TPendingStore<TAssetItemKey, Item, TAssetItemKey::Hash>;
  template <class Item>
  using TSerieStore = TPendingStore<TDataSerieIdentifier, Item>;

  // base_data_loader.cpp
  TAsset* FindHeldAsset(const TAssetIdentifier& AssetID) const;
  bool IsSyntheticAsset(const TAssetIdentifier& AssetID) const { return m_lstSyntheticAsset.contains(AssetID); }
  TAsset* RekeyBlankAsset(const TAssetIdentifier& AssetID);
  TAsset& CreateAsset(const TAssetIdentifier& AssetID, const TGetAssetParams& params,
                      std::unique_ptr<TData> Data = nullptr);
  // Raises, as the data does, in the shipped library.
  std::unique_ptr<TData> CreateData(const TAssetIdentifier& AssetID, bool bCreateStudies);
  TAsset& AddAssetToDictionary(std::unique_ptr<TAsset> Asset);
  std::unique_ptr<TAsset> TakeAssetFromDictionary(const TAssetIdentifier& AssetID);
  // Whether a PTAX indicator of some asset still reads this one.
  bool IsReadByPTAX(const TAssetIdentifier& AssetID) const;
  void DoRemoveAsset(const TAssetIdentifier& AssetID);
  void LoadDescriptionFile();
  void UpdateTickerInfoChange(const TNewTickerInfo&) override {}

  // base_data_loader_files.cpp
  void LoadMarketHours();
  void LoadPaperList();
  void LoadSyntheticAssetsFromFile();
  void SaveSyntheticAssetsToFile() const;

  // base_data_loader_dispatch.cpp
  void ProcessMessage(TMessage& Message);
  void Dispatch(TMessage& Message);
  // False when the handler of that message has to wait; the message then comes again.
  bool PassFPSControl(TMessageID id);
  void ControlTimerFPS(std::int64_t nLastRead);
  void OnTimerFPSControl();
  void AbandonFPSControl(std::string_view where, const std::string& error);

  // base_data_loader_market_data.cpp
  void HandleQuoteSignal();
  void ApplyQuote(const FullQuoteAssetSignal& quote);
  void TraceQuote(const QuoteTimeStampTrack& stamps);
  void ProcessTinyBook();
  void HandleBookUpdateMessage();
  void HandlePriceBookUpdateMessage();
  void ProcessIcebergUpdate();
  void ProcessAssetLastClose();
  void ProcessTheoreticalPrice();
  void ProcessIVRankUpdate();
  void ProcessAssetInvalid();
  void ProcessAssetSSRInfo();
  void ProcessCreateAsset();
  void ProcessAssetAdjust(TMessage& Message);

  // base_data_loader_series.cpp
  void ProcessQuoteSerie();
  void DeliverSerieResult(SerieResultRec result, bool bLog);
  // Null when the series' asset is not held or has no data.
  TData* DataOfSerie(const TDataSerieIdentifier& a_DataSerieID) const;
  void ProcessQuoteSerieProgress();
  void ProcessSerieConsistent();
  void ProcessSerieMaxCandle();
  void ProcessNoMoreHistory();
  void ProcessRecvdHistory(TMessage& Message);

  // base_data_loader_indicators.cpp
  void ProcessIndicatorSerie();
  void DeliverIndicatorGroup(std::vector<IndicatorResultRec> group, std::int64_t nPendingNs);
  void ProcessIndicatorProgress();
  void ProcessIndicatorMktThermometer();
  void ProcessAdjustmentData();

  // base_data_loader_flow.cpp
  void ProcessCandleAgressor();
  void ProcessTradeDetector();
  void ProcessAgentAsset();
  void ProcessAgentAssetTimeline();
  void ProcessPowerMeter();
  void ProcessBoletada();
  void ProcessMarketProfile();
  void ProcessVolumeProfile();
  void ProcessNewAlarm();
  void ProcessSMC();

  // base_data_loader_subscribers.cpp
  void OnTimerNotifyQuotes();
  bool IsReleaseSubscriber(const IAssetReleasable* a_Subscriber) const;
  void OnReleaseTimer();
  void AskToRelease(const TReleaseSubscriber& entry);
  void ProcessMarketTotals(const TMarketTotals& a_MarketTotals);
  void ProcessUpdateAssetStateList(const TAssetStateListResponse& a_Response);
  void NotifyAssetStateListUpdate(TTickerState a_State, const TAssetStateAssetIDList& a_List, bool a_bRemove);

  TExchangeManager& m_ExchangeManager;
  TMessageWindow m_Window{[this](TMessage& message) { ProcessMessage(message); }};

  TAssetStore<FullQuoteAssetSignal> m_lstPendingQuotes{Handle(), WM_QUOTE_SIGNAL};
  TAssetStore<TinyBookAggregatedData> m_dctPendingTinyBook{Handle(), WM_TINY_BOOK};
  TAssetStore<std::vector<BookOfferUpdateSignal>> m_lstPendingBookSignal{Handle(), WM_BOOK_UPDATE};
  TAssetStore<std::vector<BookPriceDepthUpdateSignal>> m_lstPendingPriceBookSignal{Handle(), WM_PRICE_BOOK_UPDATE};
  TAssetStore<TheoreticalPrice> m_dicPendingTheoreticalPrice{Handle(), WM_THEORETICAL_PRICE};
  TAssetItemStore<TIVRankSignal> m_lstPendingIVRankSignal{Handle(), WM_IVRANK_UPDATE};
  TAssetItemStore<std::unique_ptr<AlarmResultRec>> m_lstPendingAlarm;
  TSerieStore<SerieResultRec> m_lstPendingQuoteSeries{Handle(), WM_QUOTE_SERIE};
  TSerieStore<QuoteSerieProgressRec> m_lstPendingQuoteSerieProgress{Handle(), WM_QUOTE_SERIE_PROGRESS};
  TSerieStore<TDataSerieRefreshConsistent> m_lstPendingSerieConsistent{Handle(), WM_QUOTE_SERIE_CONSISTENT};
  TSerieStore<TDataSerieRefreshMaxCandle> m_lstPendingSerieMaxCandle{Handle(), WM_QUOTE_SERIE_MAXCANDLE};
  TIndicatorResultStore<IndicatorResultRec> m_lstPendingIndicatorSeries{Handle(), WM_INDICATOR_SERIE};
  TIndicatorResultStore<IndicatorProgressRec> m_lstPendingIndicatorProgress{Handle(), WM_INDICATOR_PROGRESS};
  TIndicatorResultStore<IndicatorMarketThermometerRec> m_lstPendingMarketThermometer{Handle(),
                                                                                     WM_INDICATOR_MKTHERMOMETER};
  TIndicatorResultStore<AdjustmentDataResultRec> m_lstPendingAdjustmentData{Handle(), WM_ADJUSTMENT_DATA};
  TIndicatorResultStore<CandleAgressorResultRec> m_lstPendingCandleAgressor{Handle(), WM_CANDLE_AGRESSOR};
  TIndicatorResultStore<CandleDetectorResultRec> m_lstPendingTradeDetector{Handle(), WM_TRADE_DETECTOR};
  TIndicatorResultStore<AgentAssetResultRec> m_lstPendingAgentAsset{Handle(), WM_AGENT_ASSET};
  TIndicatorResultStore<AgentAssetTimelineResultRec> m_lstPendingAgentAssetTimeline{Handle(), WM_AGENT_ASSET_TIMELINE};
  TIndicatorResultStore<PowerMeterResultRec> m_lstPendingPowerMeter{Handle(), WM_POWER_METER};
  TIndicatorResultStore<BoletadaResultRec> m_lstPendingBoletada{Handle(), WM_BOLETADA};
  TIndicatorResultStore<MarketProfileResultRec> m_lstPendingMarketProfile{Handle(), WM_TPO_PROFILE};
  TIndicatorResultStore<VolumeProfileResultRec> m_lstPendingVolumeProfile{Handle(), WM_VOLUME_PROFILE};
  TMessageQueueHandler<TSMCResult> m_mhSMC{Handle(), WM_SMC};
  TMessageQueueHandler<TIcebergOrder> m_lstPendingIcebergSignal{Handle(), WM_PRICE_BOOK_ICEBERG};
  TMessageQueueHandler<FullLastCloseAssetSignal> m_mhAssetLastClose{Handle(), WM_ASSET_LASTCLOSE};
  TMessageQueueHandler<TDataSerieIdentifier> m_mhNoMoreHistory{Handle(), WM_NO_MORE_HISTORY};
  TMessageQueueHandler<TAssetIdentifier> m_mhAssetInvalid{Handle(), WM_INVALIDATE_ASSET};
  TMessageQueueHandler<TCreateNewCalcAssetRequest> m_mhCreateAsset{Handle(), WM_CREATE_ASSET};
  TMessageQueueHandler<TAssetSSRInfo> m_mhAssetSSRInfo{Handle(), WM_ASSET_SSR_INFO};

  std::unique_ptr<TTickerInfoManager> m_TickerInfoManager;
  TAfterDateManager m_AfterDateManager;
  TAssetList m_dctAssets;
  std::mutex m_csTickerToAsset;
  std::unordered_map<std::string, std::vector<TAssetIdentifier>> m_dctTickerToAsset;
  std::unordered_set<TAssetIdentifier> m_lstNilAssets;  // imported in an earlier run, and not asked for in this one
  std::unordered_set<TAssetIdentifier> m_lstSyntheticAsset;
  std::unordered_map<TAssetIdentifier, TIconIdentifier> m_dctIconIDByAssetID;  // an exchange has the empty ticker
  TChartOptions m_ChartOptions;

  std::map<std::uint8_t, TMarketTotals> m_dctMarketTotals;
  TSubscriberDictionary<std::uint8_t, IMarketTotalsNotifiable> m_dctMarketTotalsSubscribers;
  std::map<TTickerState, TAssetStateAssetIDList> m_dctAssetStateList;
  TSubscriberDictionary<TTickerState, IAssetStateListNotifiable> m_dctAssetStateListSubscribers;
  std::unordered_map<TAssetIdentifier, TNotifyRec> m_dctQuotesToNotify;
  TVelmarTimer m_tmrOnChange =
      TVelmarTimer::Disabled("TBaseDataLoader.m_tmrOnChange", 200, [this] { OnTimerNotifyQuotes(); });
  std::vector<TReleaseSubscriber> m_lstReleaseSubscribers;
  TVelmarTimer m_tmrRelease =
      TVelmarTimer::Disabled("TBaseDataLoader.m_tmrRelease", 10'000, [this] { OnReleaseTimer(); });

  TFPSControl m_FPSControl;
  std::array<FPSControlItem, 13> m_lstFPSControl{{{WM_QUOTE_SIGNAL},
                                                  {WM_QUOTE_SERIE},
                                                  {WM_PRICE_BOOK_UPDATE},
                                                  {WM_BOOK_UPDATE},
                                                  {WM_INDICATOR_SERIE},
                                                  {WM_VOLUME_PROFILE},
                                                  {WM_POWER_METER},
                                                  {WM_TINY_BOOK},
                                                  {WM_ADJUSTMENT_DATA},
                                                  {WM_AGENT_ASSET},
                                                  {WM_AGENT_ASSET_TIMELINE},
                                                  {WM_TPO_PROFILE},
                                                  {WM_BOLETADA}}};
  TVelmarTimer m_tmrFPSControl =
      TVelmarTimer::Disabled("TBaseDataLoader.m_tmrFPSControl", 1'000, [this] { OnTimerFPSControl(); });
  std::int64_t m_nDelayRTD = 0;
  std::atomic<std::int64_t> m_nProcessedSignal = 0;  // runs of the handlers that count, for statistics
  std::int64_t m_nDelayedSignal = 0;                 // runs put off by the paint-rate control

  TQuoteTrace m_TimeStampQuote;
  TStopwatch m_SinceTraceLog;
  TStopwatch m_SinceTraceStatistic;
};

// Null outside CreateDataLoader and DestroyDataLoader, and when the creation failed.
inline constinit std::atomic<TBaseDataLoader*> g_DataLoader{nullptr};

// Publishes g_DataLoader and g_DataLoaderDS. A failure is reported, not thrown.
void CreateDataLoader(std::optional<std::vector<TNewTickerInfo>> InfoList);
// Once no other thread hands anything over.
void DestroyDataLoader();

}  // namespace velmar

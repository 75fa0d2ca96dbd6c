// The facade through which every other thread reaches the calculation thread, which it owns. It has no state of its
// own, so any thread may call it. The start-up sequencer owns it.
#pragma once

#include "calc/calc_daemon.h"
#include "model/ports/data_manager.h"

namespace velmar {

// Implements the IDataManager interface by passing calls to its one member, the daemon. Code that
// holds only the interface can't start or stop the thread: Start, Release, WaitFor, CalcDaemon and
// the two indicator serie requests are members of this class alone, reached through DataManager().
class TDataManager final : public IDataManager {
 public:
  // The thread does not run until Start.
  TDataManager();

  // CreateDataManager calls this after it has set g_DataManager; the order matters to code on the
  // new thread that reads that pointer.
  void Start() { m_DataClient.Start(); }
  // Asks the thread to end. WaitFor must follow before the manager may be deleted.
  void Release() { m_DataClient.Release(); }
  void WaitFor() { m_DataClient.WaitFor(); }
  // The same object as GetCalcDaemon gives, but with its full type. Either one is valid for as
  // long as the manager lives.
  TCalcDaemon& CalcDaemon() { return m_DataClient; }
  ICalcDaemon* GetCalcDaemon() override { return &m_DataClient; }

  // Does nothing once the calculation thread is released.
  void RequestIndicatorDataSerie(std::int32_t nID, const TDataSerieIdentifier& DataSerieID, IndicatorType itpIndicator,
                                 ParamArray lstParam, std::optional<TAssetIndexer> AssetIndexer,
                                 std::uint32_t nPriority);
  // Also dropped after the release. It passes on the ID, the series and the indicator type,
  // without the parameters, indexer and priority of the request.
  void UnrequestIndicatorDataSerie(std::int32_t nID, const TDataSerieIdentifier& DataSerieID,
                                   IndicatorType itpIndicator);

  // Runs on the caller's thread, inside the serie requests.
  void RequestDataSerie(const TDataSerieIdentifier& a_DataSerieID, TQuoteIdentifier a_qidStart,
                        TQuoteIdentifier a_qidEnd, std::uint32_t a_nPriority,
                        TFrequencySerieUpdate a_fsuFrequency) override;
  // Posted, so a return does not mean that the refresh has been done.
  void RefreshDataSerie(const TDataSerieIdentifier& a_DataSerieID) override;
  void UnrequestDataSerie(const TDataSerieIdentifier& a_DataSerieID) override;
  // Returns what the serie requests answer, so it works on the caller's thread.
  bool ClearRequestsDataSerie(const TDataSerieIdentifier& a_DataSerieID) override;
  void RefreshDataSerieFrequency(const TDataSerieIdentifier& a_DataSerieID,
                                 TFrequencySerieUpdate a_fsuFrequency) override;
  void RefreshExtendedHours() override;
  void RefreshExtendedDailyHours() override;
  void RefreshElectronicHours() override;
  void NotifyTimeZoneChange() override;
  void NotifyResetCandleCloseTimer(std::vector<TDataSerieIdentifier> a_lstDataSerieID) override;
  // Takes the asset and the ID alone, and returns the answer of the serie requests at once.
  bool TryUnrequestIndicatorDataSerie(const TAssetIdentifier& AssetID, std::int32_t nID) override;
  void RefreshIndicator(const TAssetIdentifier& a_AssetID, std::int32_t a_nID) override;
  void AddAsset(const TAssetIdentifier& AssetID, TFrequencySerieUpdate a_fsuFrequency, bool bCreateData,
                bool a_bManualTinyBookSubs) override;
  void RemoveAsset(const TAssetIdentifier& AssetID) override;
  void SetAssetInvalid(const TAssetIdentifier& a_AssetID) override;
  void RefreshAssetFrequency(const TAssetIdentifier& a_AssetID, TFrequencySerieUpdate a_fsufrequency) override;
  void SubscribeOfferBook(const TAssetIdentifier& a_AssetID) override;
  void UnsubscribeOfferBook(const TAssetIdentifier& a_AssetID) override;
  void SubscribePriceBook(const TAssetIdentifier& a_AssetID) override;
  void UnsubscribePriceBook(const TAssetIdentifier& a_AssetID) override;
  void SubscribeTinyBook(const TAssetIdentifier& a_AssetID) override;
  void RequestIVRankSubscription(const TAssetIdentifier& AssetID, bool bSubscribe, TIVRankSubscribeType a_stType,
                                 TDateTime dtMaturity) override;
  void RequestAdjustmentData(const TAssetIdentifier& AssetID) override;
  void UnrequestAdjustmentData(const TAssetIdentifier& AssetID) override;
  void RequestAdjusts(const TAssetIdentifier& AssetID) override;
  // Sends both flags together: bAdjusts for dividends and bSplits for splits. A caller that
  // changes one must pass the current value of the other as well.
  void ChangeAdjustState(bool bAdjusts, bool bSplits) override;
  void AddReplayAsset(const TAssetIdentifier& AssetID, const TAssetIdentifier& RefAssetID, TDateTime dtReplay) override;
  // Has no parameter for a single series; the range applies to the asset as a whole.
  void RequestAllDataSeries(const TAssetIdentifier& a_AssetID, TDateTime a_dtStart, TDateTime a_dtEnd) override;
  void PrepareReplayAction(const TAssetIdentifier& a_AssetID, const ReplayActionRec& a_repActionRec) override;
  void UpdateAllDataSeries(const TAssetIdentifier& a_AssetID) override;
  // The caller supplies nArrival, which is passed on as it is. AddBookMessageSafe differs: it
  // takes its own tick reading.
  void AddTradeSignalSafe(const TAssetIdentifier& AssetID, const IntraSignal& Trade, std::int64_t nArrival) override;
  void AddQuoteSignalSafe(const TDataSerieIdentifier& a_DataSerieID, TByteSpan a_Quote, TDataSerieDataType a_DataType,
                          std::int64_t nArrival, std::int64_t nNow) override;
  // Taken by value, so a caller that no longer needs its record can move it in; the body moves it
  // on again.
  void AddTradeCancelSafe(TradeCancel Cancel) override;
  void AddQuoteCancelSafe(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier pQuoteID) override;
  void AddTinyBookMessageSafe(NewTinyBookSignal TinyBook) override;
  // Replaces nDelay in the signal with the tick count at the time of the call, so a value set by
  // the caller is lost.
  void AddBookMessageSafe(BookOfferUpdateSignal BookUpdate) override;
  void AddIcebergBookMessageSafe(TIcebergOrder BookIceberg) override;
  void AddPriceBookMessageSafe(BookPriceDepthUpdateSignal PriceBookUpdate) override;
  void AddAssetCloseSignalSafe(AssetCloseRec AssetClose) override;
  void AddNewAssetStateSafe(TickState State) override;
  void AddNewTheoreticalPriceSafe(TheoreticalPrice Theoretical) override;
  void AddIVRankMessageSafe(TIVRankSignal Signal) override;
  void AddTunnelSignalSafe(TTunnelSignal a_Signal) override;
  void AddQuoteSerieProgressSafe(const TDataSerieIdentifier& DataSerieID, std::int32_t nProgress) override;
  // bPartial overrides the flag of the same name inside Request.
  void AddDataSerieHistorySafe(DataSerieRequest Request, std::shared_ptr<TPageDataSerie> lstData,
                               bool bPartial) override;
  // Reaches the thread as a message, unlike the serie history above, which goes straight to the
  // asset manager.
  void AddAdjustSafe(std::vector<TAdjustmentRec> lstAdjusts, const TAssetIdentifier& AssetID,
                     std::uint32_t nChecksum) override;
  void AddTickerInfoListSafe(std::vector<TInfoHistoryItem> lstNewInfo) override;
  void AddConnectionStateSafe(const ConnectionStateRec& a_State) override;
  void AddExchangeInfo(ExchangeInfoRec Info) override;
  void ClearExchangeManager(std::uint8_t nExchange) override;
  void ClearCalcPendingQuotes(const TExchangeManager& a_ExchangeManager, BrivantoServiceType nstService) override;
  void ClearChecksum(TServerExchanges a_arZephelExchanges) override;
  // DataSerieID is ignored; CheckResult alone is passed on.
  void ChecksumDataSerieFixSafe(const TDataSerieIdentifier& DataSerieID, ChecksumResult CheckResult) override;
  void SaveDataSerieQuotesBeforeChecksumCheck(DataSerieChecksumRequest Request,
                                              DataSerieChecksumAssetRec Result) override;
  // Writes a log line on each call, also when the thread has been released and no check is made.
  void DoOutdatedChecksum(const TDataSerieIdentifier& a_DataSerieID) override;
  void FakeAssetAction(std::uint8_t nAction) override;
  void DeleteRandomQuote(const TDataSerieIdentifier& a_DataSerieID) override;
  void CreateFakeDay(const TDataSerieIdentifier& a_DataSerieID) override;

 private:
  // Held by value, so the daemon dies with the manager. That is why DestroyDataManager waits for
  // the thread before it deletes the manager.
  TCalcDaemon m_DataClient;
};

// Null outside CreateDataManager and DestroyDataManager, and when the creation failed. For the sequencer's thread.
TDataManager* DataManager();

// Publishes g_DataManager, once the manager is whole, and starts the thread. A failure is reported, not thrown.
void CreateDataManager();
// Ends the thread and waits for it. The manager still takes calls, and drops them.
void ReleaseDataManager();
// Once no other thread calls it.
void DestroyDataManager();

}  // namespace velmar

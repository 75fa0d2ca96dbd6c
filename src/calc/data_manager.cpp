/*
 * Creates and ends the process's one calculation thread and passes calls from other threads on to
 * it. A call takes one of two main routes: it is posted as a message with its arguments as
 * payload, or it goes on the caller's own thread straight into the daemon's serie requests or
 * asset manager. The life cycle has a fixed order: the object is built, published in g_DataManager
 * and started, and later released, waited for, unpublished and destroyed. Several calls check
 * Terminated first, so that they do nothing once the thread has been released.
 */
#include "calc/data_manager.h"

#include "core/guarded.h"
#include "core/process_wide.h"
#include "loaders/calc_data_loader.h"

namespace velmar {
namespace {

// Holds the ownership. DataManager and g_DataManager give out bare pointers to the same object, so
// resetting this one ends the life of what both point to.
std::unique_ptr<TDataManager>& OwnedManager() { return ProcessWide<std::unique_ptr<TDataManager>>(); }

}  // namespace

TDataManager* DataManager() { return OwnedManager().get(); }

void CreateDataManager() {
  // A second call leaves the existing manager alone, so its thread is not started twice.
  if (DataManager()) return;
  // The assignment runs after the constructor has returned. If the constructor throws, the owner
  // therefore stays empty, DataManager still gives null and a later call can try again.
  if (!GuardedSilent("CreateDataManager Failed | ", [] { OwnedManager() = std::make_unique<TDataManager>(); })) return;
  // Published ahead of Start, so that code on the new thread already finds the manager through
  // g_DataManager.
  g_DataManager = DataManager();
  DataManager()->Start();
}

// Leaves the object and g_DataManager in place, because other threads may still hold the pointer.
// DestroyDataManager calls this too, so the pair below can run a second time on a daemon that has
// already ended.
void ReleaseDataManager() {
  if (!DataManager()) return;
  // The thread has to be told to end before it is waited for; in the opposite order WaitFor would
  // block on a thread that is still working.
  DataManager()->Release();
  DataManager()->WaitFor();
}

// The thread ends first, because its books call the manager as they go.
void DestroyDataManager() {
  // When this returns the thread has ended. The global pointer is cleared before the object is
  // deleted, so that it does not point to a dead manager in between.
  ReleaseDataManager();
  g_DataManager = nullptr;
  OwnedManager().reset();
}

TDataManager::TDataManager() { AppendLogMessages("TDataManager           Creation Completed"); }

void TDataManager::RequestIndicatorDataSerie(std::int32_t nID, const TDataSerieIdentifier& DataSerieID,
                                             IndicatorType itpIndicator, ParamArray lstParam,
                                             std::optional<TAssetIndexer> AssetIndexer, std::uint32_t nPriority) {
  // After the release the request is dropped here, together with the parameters and the indexer it
  // was given.
  if (m_DataClient.Terminated()) return;
  m_DataClient.SerieRequests().RequestIndicatorDataSerie(nID, DataSerieID, itpIndicator, std::move(lstParam),
                                                         std::move(AssetIndexer), nPriority);
}

void TDataManager::UnrequestIndicatorDataSerie(std::int32_t nID, const TDataSerieIdentifier& DataSerieID,
                                               IndicatorType itpIndicator) {
  // The same test as in the request: once the thread is released, the serie requests are not
  // touched.
  if (!m_DataClient.Terminated())
    m_DataClient.SerieRequests().UnrequestIndicatorDataSerie(nID, DataSerieID, itpIndicator);
}

void TDataManager::RequestDataSerie(const TDataSerieIdentifier& a_DataSerieID, TQuoteIdentifier a_qidStart,
                                    TQuoteIdentifier a_qidEnd, std::uint32_t a_nPriority,
                                    TFrequencySerieUpdate a_fsuFrequency) {
  // Goes into the serie requests on the caller's thread, not through a message.
  m_DataClient.SerieRequests().RequestDataSerie(a_DataSerieID, a_qidStart, a_qidEnd, a_nPriority, a_fsuFrequency);
}

void TDataManager::RefreshDataSerie(const TDataSerieIdentifier& a_DataSerieID) {
  m_DataClient.Post(WM_REFRESH_SERIE, a_DataSerieID);
}

void TDataManager::UnrequestDataSerie(const TDataSerieIdentifier& a_DataSerieID) {
  // An unrequest that comes after the release is dropped without a report.
  if (!m_DataClient.Terminated()) m_DataClient.SerieRequests().UnrequestDataSerie(a_DataSerieID);
}

bool TDataManager::ClearRequestsDataSerie(const TDataSerieIdentifier& a_DataSerieID) {
  // The caller gets a result back, so this is a direct call; a posted message would return before
  // there was an answer.
  return m_DataClient.SerieRequests().ClearRequestsDataSerie(a_DataSerieID);
}

void TDataManager::RefreshDataSerieFrequency(const TDataSerieIdentifier& a_DataSerieID,
                                             TFrequencySerieUpdate a_fsuFrequency) {
  m_DataClient.AssetManager().RefreshDataSerieFrequency(a_DataSerieID, a_fsuFrequency);
}

// This message and the three after it carry no payload; the message number alone says what has to
// be refreshed.
void TDataManager::RefreshExtendedHours() { m_DataClient.Post(WM_REFRESH_EXTENDED_HOURS); }

void TDataManager::RefreshExtendedDailyHours() { m_DataClient.Post(WM_REFRESH_EXTENDED_DAILY_HOURS); }

void TDataManager::RefreshElectronicHours() { m_DataClient.Post(WM_REFRESH_ELECTRONIC_HOURS); }

void TDataManager::NotifyTimeZoneChange() { m_DataClient.Post(WM_TIMEZONE_CHANGED); }

void TDataManager::NotifyResetCandleCloseTimer(std::vector<TDataSerieIdentifier> a_lstDataSerieID) {
  // The list is moved into the message, so it does not depend on the caller's copy once this
  // returns.
  m_DataClient.Post(WM_RESET_DATASERIE_CANDLE_CLOSE_TIMER, std::move(a_lstDataSerieID));
}

bool TDataManager::TryUnrequestIndicatorDataSerie(const TAssetIdentifier& AssetID, std::int32_t nID) {
  // Direct for the same reason as ClearRequestsDataSerie: the outcome is returned to the caller.
  return m_DataClient.SerieRequests().TryUnrequestIndicatorDataSerie(AssetID, nID);
}

void TDataManager::RefreshIndicator(const TAssetIdentifier& a_AssetID, std::int32_t a_nID) {
  m_DataClient.Post(WM_REFRESH_INDICATOR, TRefreshIndRec{a_AssetID, a_nID});
}

void TDataManager::AddAsset(const TAssetIdentifier& AssetID, TFrequencySerieUpdate a_fsuFrequency, bool bCreateData,
                            bool a_bManualTinyBookSubs) {
  // The record is filled by position and takes bCreateData ahead of the frequency, unlike the
  // parameter list. Keep that order when a field is added.
  m_DataClient.AddAsset({AssetID, bCreateData, a_fsuFrequency, a_bManualTinyBookSubs});
}

void TDataManager::RemoveAsset(const TAssetIdentifier& AssetID) { m_DataClient.Post(WM_REMOVE_ASSET, AssetID); }

void TDataManager::SetAssetInvalid(const TAssetIdentifier& a_AssetID) {
  m_DataClient.AssetManager().SetAssetInvalid(a_AssetID);
}

void TDataManager::RefreshAssetFrequency(const TAssetIdentifier& a_AssetID, TFrequencySerieUpdate a_fsufrequency) {
  m_DataClient.AssetManager().RefreshAssetFrequency(a_AssetID, a_fsufrequency);
}

void TDataManager::SubscribeOfferBook(const TAssetIdentifier& a_AssetID) {
  m_DataClient.Post(WM_SUBSCRIBE_BOOK, a_AssetID);
}

void TDataManager::UnsubscribeOfferBook(const TAssetIdentifier& a_AssetID) {
  m_DataClient.Post(WM_UNSUBSCRIBE_BOOK, a_AssetID);
}

void TDataManager::SubscribePriceBook(const TAssetIdentifier& a_AssetID) {
  // The messages say mini book where this interface says price book; the unsubscribe below does
  // the same.
  m_DataClient.Post(WM_SUBSCRIBE_MINI_BOOK, a_AssetID);
}

void TDataManager::UnsubscribePriceBook(const TAssetIdentifier& a_AssetID) {
  m_DataClient.Post(WM_UNSUBSCRIBE_MINI_BOOK, a_AssetID);
}

// Handed to a method of the daemon itself, where the other book subscriptions are posted from
// here.
void TDataManager::SubscribeTinyBook(const TAssetIdentifier& a_AssetID) { m_DataClient.SubscribeTinyBook(a_AssetID); }

void TDataManager::RequestIVRankSubscription(const TAssetIdentifier& AssetID, bool bSubscribe,
                                             TIVRankSubscribeType a_stType, TDateTime dtMaturity) {
  // One message serves both directions: bSubscribe inside the record tells a subscription from its
  // removal.
  m_DataClient.Post(WM_REQUEST_IVRANK_SUBSCRIBE, TIVRankRequest{AssetID, bSubscribe, a_stType, dtMaturity});
}

void TDataManager::RequestAdjustmentData(const TAssetIdentifier& AssetID) {
  m_DataClient.SerieRequests().RequestAdjustmentData(AssetID);
}

void TDataManager::UnrequestAdjustmentData(const TAssetIdentifier& AssetID) {
  if (!m_DataClient.Terminated()) m_DataClient.SerieRequests().UnrequestAdjustmentData(AssetID);
}

void TDataManager::RequestAdjusts(const TAssetIdentifier& AssetID) { m_DataClient.Post(WM_REQUEST_ADJUSTS, AssetID); }

void TDataManager::ChangeAdjustState(bool bAdjusts, bool bSplits) {
  // The parameters come as adjusts, splits, but the record lists splits first, so the fields are
  // named. ChangeAdjustState(true, false) posts bShowDividends true and bShowSplits false.
  m_DataClient.Post(WM_CHANGE_ADJUST_STATE, TShownAdjustments{.bShowSplits = bSplits, .bShowDividends = bAdjusts});
}

void TDataManager::AddReplayAsset(const TAssetIdentifier& AssetID, const TAssetIdentifier& RefAssetID,
                                  TDateTime dtReplay) {
  m_DataClient.Post(WM_ADD_ASSET_REPLAY, AssetReplayRec{AssetID, RefAssetID, dtReplay});
}

void TDataManager::RequestAllDataSeries(const TAssetIdentifier& a_AssetID, TDateTime a_dtStart, TDateTime a_dtEnd) {
  // The message concerns all series of the asset, so the identifier is given the asset alone. The
  // two dates fill the first field of each quote identifier, and the rest keeps its defaults.
  m_DataClient.Post(WM_REQUEST_ALL_SERIES,
                    RequestSerieRec{.DataSerieID = {a_AssetID}, .qidStart = {a_dtStart}, .qidEnd = {a_dtEnd}});
}

void TDataManager::PrepareReplayAction(const TAssetIdentifier& a_AssetID, const ReplayActionRec& a_repActionRec) {
  // The asset and the action travel as two separate payload values, not joined in one record as
  // for the replay asset above.
  m_DataClient.Post(WM_PREPARE_REPLAY_ACTION, a_AssetID, a_repActionRec);
}

void TDataManager::UpdateAllDataSeries(const TAssetIdentifier& a_AssetID) {
  m_DataClient.Post(WM_UPDATE_ALL_SERIES, a_AssetID);
}

void TDataManager::AddTradeSignalSafe(const TAssetIdentifier& AssetID, const IntraSignal& Trade,
                                      std::int64_t nArrival) {
  m_DataClient.AssetManager().AddTradeSignalSafe(AssetID, Trade, nArrival);
}

void TDataManager::AddQuoteSignalSafe(const TDataSerieIdentifier& a_DataSerieID, TByteSpan a_Quote,
                                      TDataSerieDataType a_DataType, std::int64_t nArrival, std::int64_t nNow) {
  m_DataClient.AssetManager().AddQuoteSignalSafe(a_DataSerieID, a_Quote, a_DataType, nArrival, nNow);
}

void TDataManager::AddTradeCancelSafe(TradeCancel Cancel) {
  m_DataClient.AssetManager().AddTradeCancelSafe(std::move(Cancel));
}

void TDataManager::AddQuoteCancelSafe(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier pQuoteID) {
  m_DataClient.AssetManager().AddQuoteCancelSafe(DataSerieID, pQuoteID);
}

void TDataManager::AddTinyBookMessageSafe(NewTinyBookSignal TinyBook) {
  m_DataClient.AssetManager().AddTinyBookMessageSafe(TinyBook);
}

void TDataManager::AddBookMessageSafe(BookOfferUpdateSignal BookUpdate) {
  // Overwrites whatever the caller had in nDelay. From here on the field holds a tick reading
  // taken on the caller's thread, not a duration. The signal came by value, so the caller's own
  // copy is unchanged.
  BookUpdate.nDelay = GetNanoTickCount();
  m_DataClient.AssetManager().AddBookMessageSafe(std::move(BookUpdate));
}

void TDataManager::AddIcebergBookMessageSafe(TIcebergOrder BookIceberg) {
  // Iceberg orders go to the price book's entry point, not to the one for offer book updates.
  m_DataClient.AssetManager().AddPriceBookIcebergMessageSafe(std::move(BookIceberg));
}

void TDataManager::AddPriceBookMessageSafe(BookPriceDepthUpdateSignal PriceBookUpdate) {
  m_DataClient.AssetManager().AddPriceBookMessageSafe(std::move(PriceBookUpdate));
}

void TDataManager::AddAssetCloseSignalSafe(AssetCloseRec AssetClose) {
  m_DataClient.AssetManager().AddAssetCloseSignalSafe(std::move(AssetClose));
}

void TDataManager::AddNewAssetStateSafe(TickState State) {
  m_DataClient.AssetManager().AddNewAssetStateSafe(std::move(State));
}

void TDataManager::AddNewTheoreticalPriceSafe(TheoreticalPrice Theoretical) {
  m_DataClient.AssetManager().AddNewTheoreticalPriceSafe(std::move(Theoretical));
}

void TDataManager::AddIVRankMessageSafe(TIVRankSignal Signal) {
  m_DataClient.AssetManager().AddIVRankMessageSafe(std::move(Signal));
}

void TDataManager::AddTunnelSignalSafe(TTunnelSignal a_Signal) {
  m_DataClient.AssetManager().AddTunnelSignalSafe(std::move(a_Signal));
}

void TDataManager::AddQuoteSerieProgressSafe(const TDataSerieIdentifier& DataSerieID, std::int32_t nProgress) {
  m_DataClient.AssetManager().AddQuoteSerieProgressSafe(DataSerieID, nProgress);
}

void TDataManager::AddDataSerieHistorySafe(DataSerieRequest Request, std::shared_ptr<TPageDataSerie> lstData,
                                           bool bPartial) {
  // The flag travels inside the request from here on, so the argument wins over any value the
  // request already had.
  Request.bPartial = bPartial;
  m_DataClient.AssetManager().AddDataSerieHistorySafe(std::move(Request), std::move(lstData));
}

void TDataManager::AddAdjustSafe(std::vector<TAdjustmentRec> lstAdjusts, const TAssetIdentifier& AssetID,
                                 std::uint32_t nChecksum) {
  // The checksum is sent in the same record as the adjustments, so the receiver gets both or
  // neither.
  m_DataClient.Post(WM_REQUEST_ADJUSTS_TICKER, AdjustMessageResultRec{std::move(lstAdjusts), AssetID, nChecksum});
}

void TDataManager::AddTickerInfoListSafe(std::vector<TInfoHistoryItem> lstNewInfo) {
  m_DataClient.AssetManager().AddTickerInfoListSafe(std::move(lstNewInfo));
}

void TDataManager::AddConnectionStateSafe(const ConnectionStateRec& a_State) {
  m_DataClient.Post(WM_CONNECTION_STATE, a_State);
}

void TDataManager::AddExchangeInfo(ExchangeInfoRec Info) { m_DataClient.Post(WM_EXCHANGE_INFO, std::move(Info)); }

void TDataManager::ClearExchangeManager(std::uint8_t nExchange) {
  m_DataClient.Post(WM_CLEAR_EXCHANGE_MANAGER, nExchange);
}

void TDataManager::ClearCalcPendingQuotes(const TExchangeManager& a_ExchangeManager, BrivantoServiceType nstService) {
  m_DataClient.AssetManager().ClearCalcPendingQuotes(a_ExchangeManager, nstService);
}

void TDataManager::ClearChecksum(TServerExchanges a_arZephelExchanges) {
  m_DataClient.ClearChecksum(std::move(a_arZephelExchanges));
}

// The identifier is not used; the result is passed on alone.
void TDataManager::ChecksumDataSerieFixSafe(const TDataSerieIdentifier&, ChecksumResult CheckResult) {
  m_DataClient.AssetManager().AddChecksumDataSerieFixSafe(std::move(CheckResult));
}

void TDataManager::SaveDataSerieQuotesBeforeChecksumCheck(DataSerieChecksumRequest Request,
                                                          DataSerieChecksumAssetRec Result) {
  // Both records are moved into the message, so they outlive this call.
  m_DataClient.Post(WM_DATA_SERIE_SAVE, std::move(Request), std::move(Result));
}

void TDataManager::DoOutdatedChecksum(const TDataSerieIdentifier& a_DataSerieID) {
  // Read once, so that the log line tells what this call really did, even if the thread is
  // released in between. The line is written when the check is skipped as well, with
  // HasAssetManager showing this flag.
  const bool running = !m_DataClient.Terminated();
  if (running) m_DataClient.AssetManager().DoOutdatedChecksum(a_DataSerieID);
  AppendLogVelmar("TDataManager.DoOutdatedChecksum: {} | HasAssetManager={}", a_DataSerieID.ToString(),
                  BoolToLogText(running));
}

// The action number is passed on unchecked; what it selects is decided by the handler of the
// message.
void TDataManager::FakeAssetAction(std::uint8_t nAction) { m_DataClient.Post(WM_FAKE_ASSET_ACTION, nAction); }

void TDataManager::DeleteRandomQuote(const TDataSerieIdentifier& a_DataSerieID) {
  m_DataClient.Post(WM_DELETE_RANDOM_QUOTE, a_DataSerieID);
}

void TDataManager::CreateFakeDay(const TDataSerieIdentifier& a_DataSerieID) {
  m_DataClient.Post(WM_CREATE_FAKE_DAY, a_DataSerieID);
}

}  // namespace velmar

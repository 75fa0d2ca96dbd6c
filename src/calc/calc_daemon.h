// The calculation thread, on which all state of the calculation side lives. TDataManager owns it. The members under
// "Any thread" only queue work or take a short lock; all others are for the thread itself.
//
// Besides its queues' wake-ups, which have no payload, it takes
//   WM_CLOCK                        TServerTimeMarker
//   WM_REPLAY_SYNC_CLOCK            ReplayClockRec
//   WM_TIMEZONE_SERVER              std::int32_t (minutes)
//   WM_NEW_TIMEZONE_FILE            std::string
//   WM_NEW_HOLIDAY_FILE             std::string
//   WM_RELOAD_AFTER_FILE            TMarketHoursData
//   WM_LOGIN_RESULT                 LoginInfoType
//   WM_CONNECTION_STATE             ConnectionStateRec
//   WM_START_DATA_REQUEST           TDataRequest
//   WM_EXCHANGE_INFO                ExchangeInfoRec
//   WM_CLEAR_EXCHANGE_MANAGER       std::uint8_t (0 for all)
//   WM_ADD_ASSET_REPLAY             AssetReplayRec
//   WM_PRICE_BOOK_SIGNAL_UPDATE     BookPriceDepthUpdateSignal
//   WM_REQUEST_IVRANK_SUBSCRIBE     TIVRankRequest
//   WM_REQUEST_TUNNEL_SUBSCRIBE     TAssetIdentifier, bool
//   WM_REQUEST_ADJUSTS_TICKER       AdjustMessageResultRec
//   WM_CHANGE_ADJUST_STATE          TShownAdjustments
//   WM_CLEAR_DICT_STRATEGIES        bool
//   WM_LANGUAGE_ADD_FULL_ORDER_BATCH           std::vector<KrovanOrderRec>
//   WM_RESET_DATASERIE_CANDLE_CLOSE_TIMER      std::vector<TDataSerieIdentifier>
//   WM_REFRESH_INDICATOR                       TRefreshIndRec
//   WM_TESTCALC_INDICATORS                     TTestParams
//   WM_EXPORT_CSV                              TConfigExportCSV
//   WM_REMOVE_ASSET, WM_CHECK_CHECKSUM_ASSET, WM_REQUEST_ADJUSTS, WM_ADJUST_READY_RECALC and the four book
//   subscriptions: TAssetIdentifier
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "calc/serie_request_list.h"
#include "core/globals.h"
#include "core/safe_post.h"
#include "core/subscriber_collection.h"
#include "core/subscriber_list.h"
#include "loaders/blank_exchange.h"
#include "loaders/data_checker_daemon.h"
#include "model/calendar/holiday_manager.h"
#include "model/market/calc_requests.h"
#include "model/market/exchange_manager.h"
#include "model/market/serie_requests.h"
#include "model/ports/calc_daemon.h"
#include "model/session/connection_types.h"
#include "platform/thread.h"

namespace velmar {

class TBaseQvlDataManager;
class TCalcAdjustAsset;
class TCalcAdjustManager;
class TCalcCurrencyConverter;
class TCalcDataLoader;
class TCalcIndicatorManager;
class TExportCSV;
class TPlayerTradeManager;
struct TConfigExportCSV;
class TRuvTimeZoneManager;
struct LoginInfoType;

struct TDataRequest {
  BrivantoServiceType nstService{};
  TServerExchanges arExchanges;  // none stands for all
  bool bFromDaily = false;
};

struct AssetReplayRec {
  TAssetIdentifier AssetID;
  TAssetIdentifier RefAssetID;
  TDateTime dtReplay = 0;
};

// A series that follows the replay clock.
class IReplaySyncNotifiable {
 public:
  virtual const TDataSerieIdentifier& DataSerieID() const = 0;
  virtual void OnReplaySync(TDateTime dtReplay, bool bPlaying, double dSpeed) = 0;

 protected:
  ~IReplaySyncNotifiable() = default;
};

class IReloadableSerie {
 public:
  virtual void ReloadSerie() = 0;

 protected:
  ~IReloadableSerie() = default;
};

class TPlayerTradeManager;

class TCalcDaemon final : public ICalcDaemon {
 public:
  // Publishes the thread, which keeps what is posted to it until Start.
  TCalcDaemon();
  // Ends the thread and waits for it.
  ~TCalcDaemon();

  void Start() { m_Thread.Start(); }
  // Asks the thread to end. What still waits for it is dropped.
  void Release() { m_Thread.Terminate(); }
  void WaitFor() { m_Thread.WaitFor(); }
  bool Terminated() const { return m_Thread.Terminated(); }
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }

  // Any thread.

  // Does nothing once the thread has been released.
  template <class... Values>
  void Post(TMessageID id, Values&&... payload) {
    if (!Terminated()) SafePostThreadMessage(ThreadID(), id, std::forward<Values>(payload)...);
  }

  // These three live as long as this object. Other threads use only the loader's producers.
  TCalcDataLoader& AssetManager() const { return *m_AssetManager; }
  TSerieRequestList& SerieRequests() { return m_SerieRequests; }
  TExchangeManager& ExchangeManager() { return m_ExchangeManager; }

  IPlayerTradeManager* GetPlayerTradeManager() override { return m_PlayerTradeManager; }
  void StartDataRequest(BrivantoServiceType nstService, TServerExchanges arExchanges, bool bFromDaily) override;
  void CreateSerieLocally(const TDataSerieIdentifier& a_DataSerieID) override;
  void AddAsset(AddAssetRec Asset) { m_mhAddAsset.Send(std::move(Asset)); }
  void SubscribeTinyBook(const TAssetIdentifier& AssetID) { m_mhSubscribeTinyBook.Send(AssetID); }
  // Resumes a calculator after nTimer milliseconds. With bOptimiz it gets only every fourth turn.
  void AddContinueSerie(std::int32_t nID, const TAssetIdentifier& AssetID, std::int64_t nTimer, bool bOptimiz);
  void ClearChecksum(TServerExchanges arExchanges) const;
  // Hands a check of the series to the series checker, when there is one.
  void RequestDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, std::int32_t nRebuildCount,
                                TDateTime dtFirstTrade, TDateTime dtFirstDaily, TDateTime dtStart) const;
  // The series set last is reloaded before the next message. It is not owned.
  void SetSerieToReload(IReloadableSerie* Series) { m_SerieToReload = Series; }
  IReloadableSerie* GetSerieToReload() const { return m_SerieToReload; }

  void UpdateOfferBookDeletion(const TAssetIdentifier& AssetID, bool bAllowed) override;
  bool IsOfferBookAllowedToUnsubscribe(const TAssetIdentifier& AssetID) override;
  void RemoveFromOfferBookDeletionList(const TAssetIdentifier& AssetID) override;
  void UpdatePriceBookDeletion(const TAssetIdentifier& AssetID, bool bAllowed) override;
  bool IsPriceBookAllowedToUnsubscribe(const TAssetIdentifier& AssetID) override;
  void RemoveFromPriceBookDeletionList(const TAssetIdentifier& AssetID) override;

  void AddToUnsubscribeCandidates(const TAssetIdentifier& AssetID, bool bCalc) override;
  void RemoveFromUnsubscribeCandidates(const TAssetIdentifier& AssetID) override;
  void ProcessCalcUnsubcandidates() override;

  TMessageID GetMsgProcessing() const override { return m_nProcessingMsg; }
  std::int64_t GetStartProcessing() const override { return m_nStartProcessing; }
  void SetStartProcessing(std::int64_t nTime) override { m_nStartProcessing = nTime; }

  // The thread's own.

  THolidayManager& HolidayManager() { return m_HolidayManager; }
  TCalcCurrencyConverter& CurrencyConverter() const { return *m_CurrencyConverter; }
  // Null outside the thread's run, and when their creation failed.
  TCalcAdjustManager* AdjustManager() const { return m_AdjustManager.get(); }
  TRuvTimeZoneManager* TimeZoneManager() const { return m_TimeZoneManager.get(); }
  // The Qvl fundamentals answers of this thread; null outside the thread's run.
  TBaseQvlDataManager* QvlDataManager() const { return m_QvlDataManager.get(); }
  bool Destroying() const { return m_bDestroying; }
  // Time that a window of this thread spent on a message, for the load report.
  void AddMsgLoad(std::int64_t nNanos) { m_nMsgsLoad += nNanos; }

  // The server's time now (the machine's until a server reports), or the replay's.
  TDateTime ServerClock(bool bReplay) const;
  const ReplayClockRec& ReplayClock() const { return m_ReplayClock; }
  // Listeners are not owned, and are dropped when they throw.
  void AddReplaySyncNotifiable(IReplaySyncNotifiable* Series) { m_lstReplaySync.Add(Series); }
  void RemoveReplaySyncNotifiable(const IReplaySyncNotifiable* Series) { m_lstReplaySync.Remove(Series); }

  TConnectionState ConnectionState(BrivantoServiceType nstService) const;
  // Whether the list, in which none stands for all, holds the feed that the login grants for the exchange.
  bool IsServedBy(TServerExchangeSpan arExchanges, std::uint8_t nBolsa) const;
  // Whether the exchange's data requests have started.
  bool GetInitialized(const TServerExchangeRec& Exchange) const;
  void SetInitialized(bool bValue, const TServerExchangeRec& Exchange);
  // The user has logged in again with the same licence, and the subscriptions have not been renewed since.
  bool SameLicenseReLogin() const { return m_bSameLicenseReLogin; }
  void SetSameLicenseReLogin(bool Value) { m_bSameLicenseReLogin = Value; }

  // False when the request has to wait for its exchange.
  bool RequestQuoteSerieFromServer(const DataSerieRequest& Request);
  // A replay series served from the series of the asset that the replay plays back: true with `DataSerie` set when
  // that asset's data holds a window of the series.
  bool RequestLocalReplay(const DataSerieRequest& SerieRequest, std::unique_ptr<TPageDataSerie>& DataSerie);
  // Asks for a series anew, after a checksum mismatch.
  void SendRebuildRequest(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier qidEnd);
  // Brings the assets to the adjustment manager's view, one per message.
  void ChangeAdjustAssets(const TAssetRegister<TCalcAdjustAsset>& lstAssets);

 private:
  // The subscriptions of one kind of book.
  struct TBookRegister {
    void SetAllowed(const TAssetIdentifier& AssetID, bool bAllowed);
    bool IsAllowed(const TAssetIdentifier& AssetID);

    const bool bOfferBook;
    std::unordered_map<TAssetIdentifier, std::int32_t> dicSubscribers;  // books of either side; never 0
    std::mutex csUnsubscribe;
    std::unordered_set<TAssetIdentifier> setClaimed;  // by a book of the connector thread
  };

  using TCandidates = std::unordered_map<TAssetIdentifier, TDateTime>;  // idle since, in local time

  // calc_daemon.cpp
  void Execute();
  void ExecuteCreate();
  void ExecuteDestroy();
  void ProcessMessage(TMessage& Message);
  // False for a message that has no handler here.
  bool HandleMessage(TMessage& Message);
  bool HandleStrategyMessage(TMessage& Message);
  void HandleLoginResult(LoginInfoType Info);
  void HandleRefreshIndicator(const TRefreshIndRec& Rec);
  // Saves the series before the checker compares the server's checksums with its files.
  void HandleDataSerieSave(DataSerieChecksumRequest Request, DataSerieChecksumAssetRec Result);
  void HandleConnectionState(const ConnectionStateRec& State);
  void HandleResetDataSerieCandleCloseTimer(const std::vector<TDataSerieIdentifier>& lstDataSerieID);
  // Starts an exporter for each asset of the request; the exporters live until WM_EXPORT_CSV_FINISHED.
  void HandleExportCSV(TConfigExportCSV Request);
  void OnPerformanceProc();

  // calc_daemon_requests.cpp
  void HandleRequestSerie();
  void ServeRequest(RequestSerieRec& Rec);
  std::string ServeIndicatorRequest(TCalcIndicatorManager& Indicators, RequestSerieRec& Rec);
  std::string StrategyCalculatorName(const RequestSerieRec& Rec) const;
  void HandleStartDataRequest(const TDataRequest& Request);
  void HandleContinueSerie();
  void HandleAddAsset();
  void HandleAddReplayAsset(const AssetReplayRec& Replay);
  void HandleSubscribeTinyBook();
  void HandleRequestAdjusts(const TAssetIdentifier& AssetID);
  void HandleAdjustReadyRecalc(const TAssetIdentifier& AssetID);
  void HandleChangeAdjustAssets();
  void ChangeAdjustViewOf(const TAssetIdentifier& AssetID);

  // calc_daemon_services.cpp
  void HandleClock(const TServerTimeMarker& Marker);
  void NotifyReplaySync();
  void HandleSubscribeBook(TBookRegister& Books, const TAssetIdentifier& AssetID);
  void HandleUnSubscribeBook(TBookRegister& Books, const TAssetIdentifier& AssetID);
  void CloneBookToMain(const TAssetIdentifier& AssetID, bool bOfferBook);
  void SubscribeAgainIfReleased(const TAssetIdentifier& AssetID);
  void OnCleanupSubscribersProc();
  void ReleaseIdleAssets();

  // First, because the queues are addressed to it. The destructor ends it before any member goes.
  TThread m_Thread{"Velmar.TCalcDaemon", [this] { Execute(); }};

  TSubscriberCollectionLogger m_sclLogger{"TCalcDaemon.m_sclLogger", PerformanceLogType::pltCalc};
  TExchangeManager m_ExchangeManager{m_sclLogger};
  THolidayManager m_HolidayManager;
  std::unique_ptr<TCalcCurrencyConverter> m_CurrencyConverter;
  std::unique_ptr<TCalcDataLoader> m_AssetManager;
  std::unique_ptr<TCalcAdjustManager> m_AdjustManager;
  std::unique_ptr<TRuvTimeZoneManager> m_TimeZoneManager;
  std::unique_ptr<TBaseQvlDataManager> m_QvlDataManager;
  std::unique_ptr<TPlayerTradeManager> m_OwnedPlayerTradeManager;
  std::atomic<IPlayerTradeManager*> m_PlayerTradeManager = nullptr;  // the one above, for other threads
  // Made and ended on this thread; freed with this object, since other threads may still hand it requests.
  std::unique_ptr<TDataCheckerDaemon> m_DataChecker;
  std::atomic<TDataCheckerDaemon*> m_pDataChecker = nullptr;  // the one above, for other threads
  std::atomic<TThreadID> m_ChecksumThreadID = 0;

  TSerieRequestList m_SerieRequests{ThreadID()};
  TMessageQueueHandler<AddAssetRec> m_mhAddAsset{ThreadID(), WM_ADD_ASSET};
  TMessageQueueHandler<ContinueCalcRec> m_mhContinueCalc{ThreadID(), WM_CONTINUE_SERIE};
  TMessageQueueHandler<ContinueCalcRec> m_mhContinueCalcOptimiz{ThreadID(), WM_CONTINUE_SERIE};
  TMessageQueueHandler<TAssetIdentifier> m_mhSubscribeTinyBook{ThreadID(), WM_SUBSCRIBE_TINY_BOOK};
  std::atomic<IReloadableSerie*> m_SerieToReload = nullptr;
  std::deque<TAssetIdentifier> m_lstPendingChangeAdjust;
  std::optional<TStopwatch> m_SinceAdjustChange;  // while a change of the view runs

  TServerExchanges m_arExchanges;  // of the login
  bool m_bSameLicenseReLogin = false;
  std::map<BrivantoServiceType, TConnectionState> m_dctConnectionStates;
  std::unordered_map<TServerExchangeRec, bool> m_dctInitialized;
  std::vector<DataSerieRequest> m_lstPendingRequests;

  TServerTimeMarker m_stmLastServerTime = TServerTimeMarker::Default();
  ReplayClockRec m_ReplayClock{.dSpeed = 0};
  TListSubscriber<IReplaySyncNotifiable> m_lstReplaySync;

  std::vector<std::unique_ptr<TExportCSV>> m_lstCSVExport;  // running CSV exports

  TBookRegister m_OfferBooks{.bOfferBook = true};
  TBookRegister m_PriceBooks{.bOfferBook = false};

  std::mutex m_csClearSubCandidates;
  TCandidates m_dicClearSubCandidates;      // nobody listens on the connector thread
  TCandidates m_dicCalcClearSubCandidates;  // nobody listens here
  std::size_t m_nCountUnsubscribes = 0;
  std::size_t m_nCountUnsubCandidates = 0;
  int m_nUnsubTimerCallCount = 0;
  TVelmarTimer m_tmCleanupSubscribes =
      TVelmarTimer::Disabled("TCalcDaemon.m_tmCleanupSubscribes", 120'000, [this] { OnCleanupSubscribersProc(); });

  std::atomic<TMessageID> m_nProcessingMsg = 0;
  std::atomic<std::int64_t> m_nStartProcessing = 0;
  std::int64_t m_nMsgsProcessed = 0;
  std::int64_t m_nMsgsLoad = 0;  // nanoseconds
  bool m_bDestroying = false;
  // Its tick also keeps the heartbeat going while the thread is idle.
  TVelmarTimer m_AliveTimer =
      TVelmarTimer::Disabled("TCalcDaemon.m_AliveTimer", 30'000, [this] { OnPerformanceProc(); });
};

// For the code that runs on the thread. Null outside the object's life.
inline constinit std::atomic<TCalcDaemon*> g_CalcDaemon{nullptr};

}  // namespace velmar

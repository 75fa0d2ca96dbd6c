// The one object through which events reach the host. It is built with the connector thread and released by the
// start-up sequencer. It lives on the connector thread, under the engine lock, except where a member says otherwise.
#pragma once

#include <memory>
#include <shared_mutex>

#include "api/base_callback_manager.h"
#include "core/message_queue.h"
#include "model/ports/connector_sender.h"
#include "net/login/login_listeners.h"

namespace velmar {

class TConnectorFeedWatchdog;
class TEngineHealthWatchdog;

class TConnectorCallbackManager final : public TBaseCallbackManager,
                                        public ILoginNotifiable,
                                        public IServerConnectionNotifiable,
                                        public IConnectorSender {
 public:
  TConnectorCallbackManager();
  ~TConnectorCallbackManager() override;

  void ExecuteCreate() override;
  // Releases whatever ExecuteCreate came to make.
  void ExecuteDestroy() override;

  void LoginResult(const TLoginRec& login, const LoginInfoType& info) override;
  void ServerConnectionChange(TConnectionState state, std::int32_t clientIndex, BrivantoServiceType service) override;

  // From any thread, without the engine lock.
  void InvokeStateCallback(TConnectorStateType a_nStateType, std::int32_t a_nValue) override;
  TSystemHealthState GetHealthState() const;
  bool HasAssetListCallback() const;
  bool HasAdjustHistoryCallback() const;

  // Likewise. Before ExecuteCreate and after ExecuteDestroy, the item is dropped.
  void AddQuoteRTSafe(TDataSerieQuote a_dsQuote) override;
  void AddQuoteHistorySafe(TDataSerieQuote a_dsQuote) override;
  void AddProgressSafe(const TDataSerieProgress& a_dpProgress) override;
  void AddOfferBookSafe(BookOfferUpdateSignal a_OfferBook) override;
  void AddAdjustment(const TAdjustmentRec& a_arAdjust) override;
  void AddInvalidTicker(const TAssetIdentifier& a_AssetID) override;

 private:
  struct TQueues {
    TWindowHandle m_Window;
    TMessageQueueHandler<TDataSerieQuote> m_mhQuoteSignal{m_Window, WM_CONNECTOR_QUOTE};
    TMessageQueueHandler<TDataSerieQuote> m_mhQuoteHistory{m_Window, WM_CONNECTOR_QUOTE_HISTORY};
    TMessageQueueHandler<TDataSerieProgress> m_mhSerieProgress{m_Window, WM_CONNECTOR_PROGRESS};
    TMessageQueueHandler<BookOfferUpdateSignal> m_mhOfferBook{m_Window, WM_CONNECTOR_OFFER_BOOK};
    TMessageQueueHandler<TAdjustmentRec> m_mhAdjustHistory{m_Window, WM_CONNECTOR_ADJUST_HIST};
    TMessageQueueHandler<TAssetIdentifier> m_mhInvalidTicker{m_Window, WM_CONNECTOR_INVALID_TICKER};

    explicit TQueues(TWindowHandle window) : m_Window(window) {}
  };

  // Live data is what the feed watchdog expects to see delivered.
  enum class TFeedKind : bool { Requested, Live };

  // connector_callback_manager_queues.cpp
  template <class T>
  void Enqueue(TMessageQueueHandler<T> TQueues::*queue, T item, TFeedKind kind = TFeedKind::Requested);
  void ProcessMessage(TMessage& message) override;
  void Dispatch(TMessageID id);
  void ProcessQuoteQueue();
  void ProcessQuoteHistoryQueue();
  void ProcessProgressQueue();
  void ProcessOfferBookQueue();
  void ProcessAdjustQueue();
  void ProcessInvalidTickerQueue();

  // On a watchdog's thread, which a host callback may hold up for longer than the manager lives.
  static void OnFeedWatchdogStateChange(bool a_bStalled);
  static void OnEngineHealthStateChange(bool a_bFrozen);

  // The connector thread alone sets the three pointers below, under this lock. Other threads share it to use them.
  mutable std::shared_mutex m_csRunning;
  std::unique_ptr<TQueues> m_Queues;
  std::unique_ptr<TConnectorFeedWatchdog> m_FeedWatchdog;
  std::unique_ptr<TEngineHealthWatchdog> m_EngineWatchdog;
};

// Also publishes it as g_ConnectorSender and g_ConnectorCallbacks. A failure is reported and leaves none.
void CreateConnectorCallbackManager();
void DestroyConnectorCallbackManager();
// Null except between those two. From any thread: the result keeps the manager alive.
std::shared_ptr<TConnectorCallbackManager> GetConnectorCallback();

}  // namespace velmar

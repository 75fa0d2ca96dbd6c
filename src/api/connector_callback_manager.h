// The one object through which events reach the host. It is built with the connector thread and released by the
// start-up sequencer. It lives on the connector thread, under the engine lock, except where a member says otherwise.
#pragma once

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "api/base_callback_manager.h"
#include "core/message_queue.h"
#include "model/market/asset_listeners.h"
#include "model/ports/connector_sender.h"
#include "net/login/login_listeners.h"
#include "platform/cache_line.h"
#include "platform/locks.h"
#include "routing/common/routing_listeners.h"

namespace velmar {

class TConnectorFeedWatchdog;
class TRoteamentoAccountAsset;
struct KrovanOrderRec;
class TEngineHealthWatchdog;

class TConnectorCallbackManager final : public TBaseCallbackManager,
                                        public IAssetBookNotifiable,
                                        public IRotAuthNotifiable,
                                        public IBackOfficeNotifiable,
                                        public ISubAccountNotifiable,
                                        public IBrokerManagerNotifiable,
                                        public IRoteamentoNotifiable,
                                        public IAssetStateNotifiable,
                                        public IAssetCotationNotifiable,
                                        public ITickerInfoNotifiable,
                                        public ILoginNotifiable,
                                        public IServerConnectionNotifiable,
                                        public IConnectorSender,
                                        public IPriceBookCallbacks {
 public:
  TConnectorCallbackManager();
  ~TConnectorCallbackManager() override;

  void ExecuteCreate() override;
  // After each successful login; it listens to what exists by then, once.
  void InitializeAfterLogin();
  // Releases whatever ExecuteCreate and InitializeAfterLogin came to make.
  void ExecuteDestroy() override;

  // Subscriptions, from the exports, under the engine lock. False when the asset could not be had.

  // The trades, the daily values and the tiny book of an asset.
  bool AddLegacyTicker(const TAssetIdentifier& a_AssetID);
  bool RemoveLegacyTicker(const TAssetIdentifier& a_AssetID);
  bool AddDataSerie(const TDataSerieIdentifier& a_DataSerieID);
  bool RemoveDataSerie(const TDataSerieIdentifier& a_DataSerieID);
  bool AddTinyBook(const TAssetIdentifier& a_AssetID);
  bool RemoveTinyBook(const TAssetIdentifier& a_AssetID);
  // Also false for an asset that the market-data side knows to be invalid.
  bool AddPriceBook(const TAssetIdentifier& a_AssetID);
  void RemovePriceBook(const TAssetIdentifier& a_AssetID);
  bool AddOfferBook(const TAssetIdentifier& a_AssetID);
  void RemoveOfferBook(const TAssetIdentifier& a_AssetID);
  void AddAdjust(const TAssetIdentifier& a_AssetID);
  void RemoveAdjust(const TAssetIdentifier& a_AssetID);
  // The next ticker information of the asset goes to the host, once.
  void AddWaitingInfoTicker(const TAssetIdentifier& a_AssetID);

  // Notifications, on the connector thread.

  void PriceBookChange(IPriceBook& Sender, TBookSide Side, std::int32_t nLevel, TBookChangeKind Kind) override;
  // Offer books come through AddOfferBookSafe.
  void OfferBookChange(IOfferBook&, TBookSide, TBookChangeRange, TBookChangeKind) override {}
  void AssetStateChange(TCustomAssetQuote& Sender, TTickerState a_tsPrevious) override;
  void AssetTinyBookChange(TAssetQuote& Sender) override;
  void AssetCotationChange(TAssetQuote& Sender) override;
  void AssetTheoreticalChange(TAssetQuote& Sender) override;
  void UpdateTickerInfoChange(const TNewTickerInfo& a_Info) override;
  void DoPriceBookLegacy(const BookPriceDepthUpdateSignal& a_PriceBook) override;

  // From the routing manager. What the host has no callback for is left alone.
  void AuthResult(std::uint8_t Result, const std::string& Password) override;
  void SubAccountList(TCorretora* Corretora, TRoteamentoAccount* Account) override;
  void SubAccountPlan(TCorretora*, TRoteamentoAccount*) override {}
  void SubAccountGroup(TCorretora*, TRoteamentoAccount*) override {}
  void SubAccountBrokerage(TCorretora*, TRoteamentoAccount*) override {}
  void OnBrokerDeleted(TCorretora*) override {}
  void OnBrokerAccountListChanged(TCorretora* Corretora, bool bChanged) override;
  void OnBrokerChanged(TCorretora*) override {}
  // The host hears of service states from the routing manager itself.
  void OnConnectionStateChange(TCorretora*, TBrokerConnectionState, TBrokerConnectionService) override {}
  void OnAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account) override;
  void OnOrderChange(TCorretora* Corretora, TRoteamentoAccount* Account, TOrderUpdateType outType,
                     TRoteamentoOrder* Order) override;
  void OnOrderListChange(TCorretora*, TRoteamentoAccount*) override {}
  void OnOrderEventListChange(TCorretora*, TRoteamentoAccount*, const std::vector<KrovanOrderEventRec>&,
                              TRoteamentoOrder*) override {}
  void OnPasswordChange(TAuthResult, bool, const std::string&) override {}
  void OnGHPInfoChange(TCorretora*) override {}
  void BackOfficeMsgResult(TCorretora*, TRoteamentoAccount*, const KrovanBackOfficeMsgResultRec&) override {}
  void AccountInfoChange(TCorretora*, TRoteamentoBasicAccount*) override {}
  void PositionChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account, const TAssetIdentifier* Asset) override;
  void NotaCorretagem(TCorretora*, TRoteamentoAccount*, const KrovanNotasReturnRec&) override {}
  void NotasList(TCorretora*, TRoteamentoAccount*, const KrovanNotasListReturnRec&) override {}
  void ExtratoCC(TCorretora*, TRoteamentoAccount*, const TKrovanExtratoCCReturnRec&) override {}
  void FinancialBalance(TCorretora*, TRoteamentoAccount*, const KrovanBalanceReturnRec&) override {}
  void PrevisaoProventos(TCorretora*, TRoteamentoAccount*, const KrovanProventosReturnRec&) override {}
  void RelatorioCorretagem(TCorretora*, const KrovanCorretagemReturnRec&) override {}

  void LoginResult(const TLoginRec& login, const LoginInfoType& info) override;
  void ServerConnectionChange(TConnectionState state, std::int32_t clientIndex, BrivantoServiceType service) override;

  // Orders and their history, for the routing manager and for the query exports, which call them on the host's thread.
  void InvokeTradingMessageResultCallback(const KrovanMessageResultRec& a_Result) override;
  void DoOrderHistory(const KrovanOrderHistoryListRec& a_OrderHistory) override;
  void DoOrderChangedByHistory(const TRoteamentoOrder& a_Order) override;
  // Both generations of an order's change, or of a history order, first then second, from one set of arguments.
  void InvokeOrderChangeCallbacks(const TRoteamentoOrder& a_Order);
  void InvokeHistoryCallbacks(const KrovanOrderRec& a_Order);
  void InvokeOrderCallback(const TRoteamentoOrder& a_Order);
  void InvokeOrderCallback(const KrovanOrderRec& a_Order);
  void InvokeOrderHistoryCallback(const KrovanOrderHistoryListRec& a_OrderHistory);
  void InvokeAccountCallback(const TCorretora& a_Corretora, const TRoteamentoBasicAccount& a_Account);
  // One set of arguments, built from an order or a report under the engine lock, serves every first-generation
  // order callback; it may be delivered after the lock is let go.
  struct TOrderCallbackArgs;
  void DeliverHistory(const TOrderCallbackArgs& a_Args);
  void DeliverHistoryV2(const TOrderCallbackArgs& a_Args);
  void DeliverOrderChange(const TOrderCallbackArgs& a_Args);
  void DeliverOrderChangeV2(const TOrderCallbackArgs& a_Args);

  // From any thread, without the engine lock.
  void InvokeStateCallback(TConnectorStateType a_nStateType, std::int32_t a_nValue) override;
  TSystemHealthState GetHealthState() const;
  bool HasAssetListCallback() const;
  bool HasAdjustHistoryCallback() const;

  // Likewise. Before ExecuteCreate and after ExecuteDestroy, the item is dropped.
  void AddQuoteRTSafe(TDataSerieQuote a_dsQuote) override;
  // Under one turn of the queue's lock.
  void AddQuotesRTSafe(std::span<TDataSerieQuote> a_lstQuotes) override;
  void AddQuoteHistorySafe(TDataSerieQuote a_dsQuote) override;
  void AddProgressSafe(const TDataSerieProgress& a_dpProgress) override;
  void AddOfferBookSafe(BookOfferUpdateSignal a_OfferBook) override;
  void AddAdjustment(const TAdjustmentRec& a_arAdjust) override;
  void AddInvalidTicker(const TAssetIdentifier& a_AssetID) override;

 private:
  // The live items' queue, which also takes several items under one turn of its lock.
  class TQuoteQueue final : public TMessageQueueHandler<TDataSerieQuote> {
   public:
    using TMessageQueueHandler<TDataSerieQuote>::TMessageQueueHandler;
    void SendAll(std::span<TDataSerieQuote> quotes);
  };

  struct TQueues {
    TWindowHandle m_Window;
    TQuoteQueue m_mhQuoteSignal{m_Window, WM_CONNECTOR_QUOTE};
    TMessageQueueHandler<TDataSerieQuote> m_mhQuoteHistory{m_Window, WM_CONNECTOR_QUOTE_HISTORY};
    TMessageQueueHandler<TDataSerieProgress> m_mhSerieProgress{m_Window, WM_CONNECTOR_PROGRESS};
    TMessageQueueHandler<BookOfferUpdateSignal> m_mhOfferBook{m_Window, WM_CONNECTOR_OFFER_BOOK};
    TMessageQueueHandler<TAdjustmentRec> m_mhAdjustHistory{m_Window, WM_CONNECTOR_ADJUST_HIST};
    TMessageQueueHandler<TAssetIdentifier> m_mhInvalidTicker{m_Window, WM_CONNECTOR_INVALID_TICKER};

    explicit TQueues(TWindowHandle window) : m_Window(window) {}
  };

  // The registers that the last live item found, kept from one item and batch to the next while neither the assets
  // nor that asset's series have been added, replaced or removed since: a flood of one series looks them up once.
  // They also keep the registers alive across the host's calls, which may end the subscription. Connector thread.
  struct TLiveTarget {
    TDataSerieIdentifier SerieID;
    std::shared_ptr<TDLLAssetRegister> Asset;
    std::shared_ptr<TDLLSerieRegister> Serie;
    std::uint64_t nAssetChanges = 0;  // of m_dctAssets, when they were found
    std::uint64_t nSerieChanges = 0;  // of the asset's series
  };

  // Live data is what the feed watchdog expects to see delivered.
  enum class TFeedKind : bool { Requested, Live };

  // The arrays of one side, one for each generation whose callback is set. The host frees them.
  struct TBookArrays {
    void* pV1 = nullptr;
    void* pV2 = nullptr;
  };
  struct TBookSides {
    TBookArrays Buy;
    TBookArrays Sell;
  };

  // connector_callback_manager_subscriptions.cpp
  TDLLAssetRegister& FindOrCreateAsset(const TAssetIdentifier& a_AssetID);
  std::shared_ptr<TDLLAssetRegister> FindAsset(const TAssetIdentifier& a_AssetID) const;
  TAsset* SubscribeAssetQuote(const TAssetIdentifier& a_AssetID, std::string_view a_strName);
  void UnsubscribeAssetQuote(TDLLAssetRegister& a_Register);
  bool ReleaseAssetIfInactive(const TDLLAssetRegister& a_Register);

  // connector_callback_manager_market_data.cpp: the host's market-data callbacks, each skipped while it is not set.
  // Those of a live item are called with the callback that the queue's drain loaded and found set, so that one that
  // is not set costs a live item no call.
  void InvokeTradeCallback(TTradeCallback a_Callback, const TDataSerieQuote& a_dsQuote,
                           const TDLLAssetRegister& a_Asset, const TDLLSerieRegister& a_Serie);
  void InvokeTradeCallbackV2(TConnectorTradeCallback a_Callback, const TDataSerieQuote& a_dsQuote,
                             const TDLLAssetRegister& a_Asset, const TDLLSerieRegister& a_Serie);
  void InvokeChangeCotation(TChangeCotation a_Callback, const TDataSerieQuote& a_dsQuote,
                            const TDLLAssetRegister& a_Asset, const TDLLSerieRegister& a_Serie);
  void InvokeQuoteCallback(TConnectorQuoteCallback a_Callback, const TDataSerieQuote& a_dsQuote,
                           const TDLLAssetRegister& a_Asset, const TDLLSerieRegister& a_Serie);
  void InvokeHistoryTradeCallback(const TDataSerieQuote& a_dsQuote, const THostAsset& a_Asset);
  void InvokeHistoryTradeCallbackV2(const TDataSerieQuote& a_dsQuote, const THostAsset& a_Asset);
  void InvokeQuoteHistoryCallback(const TDataSerieQuote& a_dsQuote, const THostAsset& a_Asset);
  void InvokeSerieProgress(const TDataSerieProgress& a_dpProgress, const THostAsset& a_Asset);
  void InvokeQuoteHistoryProgressCallback(const TDataSerieProgress& a_dpProgress, const THostAsset& a_Asset);
  void DeliverProgress(const TDataSerieProgress& a_dpProgress);
  void InvokeDailyCallback(const TDLLAssetRegister& a_Asset, TAssetQuote& a_Quote);
  void InvokeChangeStateTicker(const TDLLAssetRegister& a_Asset, const TAssetQuote& a_Quote);
  void InvokeTheoreticalPriceCallback(const TDLLAssetRegister& a_Asset, const TAssetQuote& a_Quote);
  void InvokeTinyBookCallback(const TDLLAssetRegister& a_Asset, const TAssetQuote& a_Quote, TBookSide a_Side);
  void InvokeInvalidTickerCallback(const TAssetIdentifier& a_AssetID);
  void InvokeAssetListCallback(const TNewTickerInfo& a_Info, const THostAsset& a_Asset);
  void InvokeAssetListInfoCallback(const TNewTickerInfo& a_Info, const THostAsset& a_Asset);
  void InvokeAssetListInfoCallbackV2(const TNewTickerInfo& a_Info, const THostAsset& a_Asset);
  void InvokeAdjustHistoryCallback(const TAdjustmentRec& a_arAdjust, const THostAsset& a_Asset);
  void InvokeAdjustHistoryCallbackV2(const TAdjustmentRec& a_arAdjust, const THostAsset& a_Asset);

  // connector_callback_manager_routing.cpp: the host's routing callbacks, each skipped while it is not set.
  void AddRoutingSubscribers();
  void RemoveRoutingSubscribers();
  void InvokeBrokerAccountListChangeCallback(std::int32_t a_nBrokerID, bool a_bChanged);
  void InvokeBrokerSubAccountListCallback(std::int32_t a_nBrokerID, const TRoteamentoBasicAccount& a_Account);
  // Without an asset, the host hears of the account with empty asset texts and event id -1.
  void InvokeAssetPositionListCallback(const TCorretora* a_Corretora, const TRoteamentoBasicAccount& a_Account,
                                       const TRoteamentoAccountAsset* a_Asset);

  // connector_callback_manager_books.cpp
  void DeliverOfferBook(BookOfferUpdateSignal& a_OfferBook, const THostAsset& a_Asset);
  TBookArrays BuildOfferBookArrays(const std::optional<std::vector<BookOffer>>& a_List, std::size_t a_nStart,
                                   std::size_t a_nCount, bool a_bLast) const;
  TBookArrays BuildPriceBookArrays(const std::optional<std::vector<BookPriceGroup>>& a_List) const;
  void InvokeOfferBookCallback(const BookOfferUpdateSignal& a_OfferBook, const THostAsset& a_Asset,
                               const TBookSides& a_Arrays);
  void InvokeOfferBookCallbackV2(const BookOfferUpdateSignal& a_OfferBook, const THostAsset& a_Asset,
                                 const TBookSides& a_Arrays);
  void InvokePriceBookCallback(const BookPriceDepthUpdateSignal& a_PriceBook, const THostAsset& a_Asset,
                               const TBookSides& a_Arrays);
  void InvokePriceBookCallbackV2(const BookPriceDepthUpdateSignal& a_PriceBook, const THostAsset& a_Asset,
                                 const TBookSides& a_Arrays);
  void InvokePriceDepthCallback(const THostAsset& a_Asset, TBookSide a_Side, std::int32_t a_nPosition,
                                std::uint8_t a_UpdateType);

  // connector_callback_manager_queues.cpp
  template <class Queue, class Item>
  void Enqueue(Queue TQueues::*queue, Item&& item, TFeedKind kind = TFeedKind::Requested);
  void ProcessMessage(TMessage& message) override;
  void Dispatch(TMessageID id);
  void ProcessQuoteQueue();
  // The registers of a live series that the host wants now; null when it does not.
  const TLiveTarget* FindLiveTarget(const TDataSerieIdentifier& a_DataSerieID);
  // Looks the series' registers up into m_LastLive; false when the host has none.
  bool FindLiveTargetAnew(const TDataSerieIdentifier& a_DataSerieID);
  void ProcessQuoteHistoryQueue();
  void ProcessProgressQueue();
  void ProcessOfferBookQueue();
  void ProcessAdjustQueue();
  void ProcessInvalidTickerQueue();

  // On a watchdog's thread, which a host callback may hold up for longer than the manager lives.
  static void OnFeedWatchdogStateChange(bool a_bStalled);
  static void OnEngineHealthStateChange(bool a_bFrozen);

  TLiveTarget m_LastLive;  // connector thread

  // The connector thread alone sets the three pointers below, under this lock. Other threads share it to use them,
  // but for the producers of the queues, which pass the gate instead: it is open while the queues and the feed's
  // watchdog exist.
  mutable std::shared_mutex m_csRunning;
  // Every item that a client thread queues passes the gate, with an atomic add and subtract on it; alone on its cache
  // line, that costs no transfer of the line from the connector thread, which reads the fields around it for every
  // item it delivers.
  alignas(c_nCacheLineSize) TUseGate m_gQueues;
  alignas(c_nCacheLineSize) std::vector<TAssetIdentifier> m_lstWaitingInfoTicker;  // sorted
  bool m_bListensToTickerInfo = false;
  bool m_bListensToRouting = false;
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

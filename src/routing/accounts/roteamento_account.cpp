/*
 * Runs one brokerage account through its life: building it, passing order changes to the
 * positions, starting a new trading day, dropping a removed asset and freeing its orders. The
 * order lists own the orders, while the waiting cancels and the per-asset index hold plain
 * pointers to them, so neither may be used for an order that has been freed. Lists freed whole go
 * to ReleaseLater. Today's list, its checksum and the positions have to agree, so the day change
 * resets them and then puts the unanswered orders back into all three.
 */
#include "routing/accounts/roteamento_account.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "routing/accounts/algoritmos_account_manager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/deferred_release.h"
#include "core/text_utils.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/agent_records.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/ports/routing_feed.h"
#include "model/routing/live_counts.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/common/routing_texts.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_wallets.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// False when either side is something other than buy or sell, so such a trade never counts as the
// opposite of another.
bool IsOppositeSide(TOrderSide a, TOrderSide b) {
  using enum TOrderSide;
  return (a == bosBuy && b == bosSell) || (a == bosSell && b == bosBuy);
}

// Without an exchange manager the answer is false, and AssetRemoved then leaves the replay orders
// alone.
bool IsReplayExchange(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(nBolsa);
}

bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  return a.nBolsa == b.nBolsa && a.strTicker == b.strTicker && a.ftFeed == b.ftFeed;
}

}  // namespace

// The stopwatch is created before the delegated constructor starts, so the time logged there
// includes the base class and all member initialisers.
TRoteamentoAccount::TRoteamentoAccount(IAccountServices& Services, const std::string& Origin, AccountDesc Definition,
                                       IAccountBroker& Broker)
    : TRoteamentoAccount(TStopwatch(), Services, Origin, std::move(Definition), Broker) {}

TRoteamentoAccount::TRoteamentoAccount(const TStopwatch& Creation, IAccountServices& Services,
                                       const std::string& Origin, AccountDesc Definition, IAccountBroker& Broker)
    : TRoteamentoBasicAccount(Services, Broker, std::move(Definition)) {
  // An account made once the manager's wallets have gone, at the manager's end, hears without them.
  IAccountWallets* wallets = m_Services.FindWallets();
  // The order of this list is the order in which UpdatePositions reaches the followers. The
  // wallets' place stays null when there are none.
  m_OrderListeners = {Position(), wallets ? &wallets->OrderListener() : nullptr, &m_SubAccounts};
  m_History.Invalidate();
  m_BrokerageRules.LoadFromReg();
  // Brokers with large files build their accounts on several threads at once.
  if (++g_nBrokerAccountCount > c_nMaxDetailedLogAccounts) g_bDetailedAccountLog = false;
  AppendLogRoteamento(
      "TRoteamentoAccount.Create : CorretoraID={} AccountID={} Titular={} Feed={} UserType={} Currency={} Visible={} "
      "Allowed={} Origin={}",
      m_nCorretoraID, m_strAccountID, MaskText(m_strTitular), m_ftFeedID,
      UserTypeToString(static_cast<std::uint8_t>(m_utUserType)), CurrencyToStr(m_pcCurrency),
      BoolToLogText(Display().Visible()), ByteListToStr(m_lstAllowExchanges), Origin);
  // Only a creation of more than one second is logged: 1.2 s is, exactly 1 s is not.
  if (const auto ns = Creation.ElapsedNanos(); ns > NanosPerSecond) {
    AppendLogPerformance("TRoteamentoAccount.Create : ", PerformanceLogType::pltVelmar, ns);
  }
  // Real-time money that came before the account.
  m_Services.CheckPendingExposure(*this);
}

// The logging comes first because it reads lists that the following lines empty. The orders are
// freed in the body, while the cancel list and the other members that FreeOrderList uses still
// exist; member destructors run only afterwards.
TRoteamentoAccount::~TRoteamentoAccount() {
  AppendLogRoteamento(
      "TRoteamentoAccount.Destroy : CorretoraID={} AccountID={} Feed={} UserType={} CanSave={} SubAccountCount={} "
      "PendingListPosition={}",
      m_nCorretoraID, m_strAccountID, m_ftFeedID, UserTypeToString(static_cast<std::uint8_t>(m_utUserType)),
      BoolToLogText(m_Files.CanSave()), m_SubAccounts.SubAccountItems() ? m_SubAccounts.SubAccountItems()->Count() : 0,
      m_Positions.PendingList() ? std::to_string(m_Positions.PendingList()->size()) : "nil");
  m_Positions.ClearPendingList();
  FreeOrderList(m_lstOrdersHistory);
  FreeOrderList(m_lstOrdersReplay);
  FreeOrderList(m_lstOrdersToday);
  ReleaseLater(std::move(m_lstTrades));
  m_SubAccounts.FreeSubAccounts();
  // Orders still pending here are reported with their number before the list is cleared; after the
  // clear the number would be gone.
  if (!m_History.PendingOrderFull().empty()) {
    AppendLogError("TRoteamentoAccount.Destroy : lstPendingOrderFull não vazia - Ordens pendentes={}",
                   m_History.PendingOrderFull().size());
  }
  m_History.PendingOrderFull().clear();
  --g_nBrokerAccountCount;
  if (!m_SubAccounts.WaitingPerformance().empty()) {
    AppendLogRoteamento("RoteamentoAccountU.Destroy : Clear dctSubAccOpPerformance Count={}",
                        m_SubAccounts.WaitingPerformance().size());
  }
  m_SubAccounts.WaitingPerformance().clear();
  // An exception that leaves a destructor ends the process, so a failure while clearing the
  // snapshots is caught and logged here.
  GuardedSilent(this, "TRoteamentoAccount.Destroy: Exception=", [this] { m_History.RestoreSnapshots().Clear(); });
}

std::int64_t TRoteamentoAccount::LiveCount() { return g_nBrokerAccountCount; }

bool TRoteamentoAccount::DetailedOrderLogging() { return g_bDetailedAccountLog; }

// At DLLFinalize a day's orders are freed after it returns. Their ends would reach the asset that each watches and the
// count of unanswered requests, which may be gone by then: those ties end here. The list knows only its orders.
void TRoteamentoAccount::FreeOrderList(TOrderList& List) {
  TOrderWatchesEnd watches;
  // Each order loses its place among the waiting cancels, its asset watch and its share of the
  // request count while it is still alive. The watches are finished for the whole batch before the
  // orders are handed on for release.
  auto freed = List.HandOver([&](TRoteamentoOrder& order) {
    m_CancelThenZero.ForgetWaitingToCancel(&order);
    watches.Add(order);
    order.m_Events.EndCount();
  });
  watches.Finish();
  ReleaseLater(std::move(freed));
}

void TRoteamentoAccount::FreeTodayOrders() { FreeOrderList(m_lstOrdersToday); }

// An id for which no sub-account is found selects the account itself, so a caller passing an
// unknown id clears the account's own orders. The waiting cancels are kept by this account for its
// sub-accounts too, hence they are removed here and not in the cleared object.
void TRoteamentoAccount::ClearAccountReset(const std::string& strSubAccountID) {
  TRoteamentoBasicAccount* cleared = m_SubAccounts.GetSubAccountByID(strSubAccountID);
  if (!cleared) cleared = this;
  // The cancels still waiting must not outlive the orders that the reset frees.
  for (const auto* list : {&cleared->OrdersToday(), &cleared->OrdersHistory(), &cleared->OrdersReplay()}) {
    for (const auto& order : *list) m_CancelThenZero.ForgetWaitingToCancel(order.get());
  }
  cleared->ClearAllOrders();
}

void TRoteamentoAccount::SetAlgoritmosAccountManager(std::unique_ptr<IAlgoritmosAccountManager> Manager) {
  m_AlgoritmosAccountManager = std::move(Manager);
}

// The id is registered with the broker before the caller gets it, so no request can go out under
// an id that the broker does not know. Take a new one for each request.
std::int64_t TRoteamentoAccount::NewMessageID() {
  const auto messageID = GetNextUniqueID();
  // The broker finds the account of an answer by its message id.
  m_Broker.RememberMessageAccount(messageID, m_strAccountID);
  return messageID;
}

TDateTime TRoteamentoAccount::AccountServerClock() const { return m_Services.PositionServices().ServerClock(false); }

// The positions that follow the account's orders, and its trades.

void TRoteamentoAccount::UpdatePositions(TRoteamentoOrder& Order, Currency curOldBrokerage) {
  m_OrderListeners.OrderChanged({.Order = Order, .OldBrokerage = curOldBrokerage});
}

void TRoteamentoAccount::ForEachSubAccountPosition(
    const std::function<void(TRoteamentoAccountPosition&)>& visit) const {
  // No map means that there are no sub-accounts to visit; a sub-account without a position is
  // skipped as well.
  if (!m_SubAccounts.SubAccountItems()) return;
  for (const auto& sub : m_SubAccounts.SubAccountItems()->Values()) {
    if (TRoteamentoAccountPosition* position = sub->Position()) visit(*position);
  }
}

void TRoteamentoAccount::ReloadTradeHistory(const std::string& strFromClass) {
  if (!m_Position) return;
  // The history is cleared before it is added again; otherwise each reload would add the same
  // trades once more.
  m_Position->ClearHistoryTrades(strFromClass);
  m_Position->AddTradesHistory(m_lstTrades, strFromClass);
}

// Small requests.

void TRoteamentoAccount::RequestSubAccounts() {
  if (m_utUserType != TUserType::utPropOffice && m_utUserType != TUserType::utPropManager) return;
  if (IRoutingFeed* feed = g_RoutingFeed)
    feed->RoteamentoRequestSubAccounts(m_nCorretoraID, m_strAccountID, NewMessageID());
}

void TRoteamentoAccount::RequestActiveOCOStrategies() {
  if (!m_Broker.HasOCOSupport() || !RequestState().CanRequestData()) return;
  AppendLogRoteamento("TRoteamentoAccount.RequestActiveOCOStrategies : Corretora={} BrokerID={} Conta={}",
                      BrokerFacts().GetCorretoraName(), m_nCorretoraID, m_strAccountID);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoRequestActiveOCOStrategies(m_nCorretoraID, m_strAccountID, NewMessageID());
  }
}

void TRoteamentoAccount::ClearRequests() {
  // Also called by DateChanged, not only when the connection changes, so whatever is added here
  // runs on each new day too.
  TRoteamentoBasicAccount::ClearRequests();
  // The requests are cleared when the routing connection goes and when it comes back: a cancel or change still out
  // went with the old connection, and the next day's history tells whether the server had it.
  for (const auto& order : m_lstOrdersToday) order->m_Events.MarkRequestOfLostConnection();
  m_HistoryRequests.ClearRequests();
  m_CancelThenZero.FreeWaitingToCancelOrders();
  m_Leverages.ClearWaitingModeConfig();
  m_RiskState.ClearRequests();
  if (m_AlgoritmosAccountManager) m_AlgoritmosAccountManager->ClearRequests();
  m_Statements.ClearWaitingExtrato();
}

void TRoteamentoAccount::FillRequestStatistics(TAccountRec& Account) const {
  TRoteamentoBasicAccount::FillRequestStatistics(Account);
  // Days still queued and days already asked for are added up: 3 pending and 2 requested give 5.
  Account.OrderRequestCount =
      static_cast<std::int32_t>(m_HistoryRequests.DatesPending().size() + m_HistoryRequests.DatesRequested().size());
  Account.CommissionCount =
      static_cast<std::int32_t>(m_BrokerageRules.BrokerageBovespa().Count() + m_BrokerageRules.BrokerageBMF().Count() +
                                m_BrokerageRules.BrokerageMarlow().Count());
  Account.CriptoCommissionCount = static_cast<std::int32_t>(m_BrokerageRules.BrokerageCripto().Count());
}

// The last trade that closed or turned a position, for the brokerage saving.

void TRoteamentoAccount::UpdateLastClosing() {
  if (!m_Position) return;
  const int month = MonthOf(AccountServerClock());
  // An account position holds account assets only.
  for (const auto& basic : m_Position->AssetValues()) {
    const auto& asset = static_cast<const TRoteamentoAccountAsset&>(*basic);
    // History trades come first and today's after them, so back() is the newest as long as both
    // lists are in date order. The pointers are borrowed from the asset and serve only within this
    // pass.
    std::vector<const PositionTradeRec*> trades(asset.OrderLists().HistoryTrades().begin(),
                                                asset.OrderLists().HistoryTrades().end());
    for (const auto& trade : asset.Trades().TodayTrades()) trades.push_back(trade.get());
    // With three trades the loop below has exactly one to look at, index 1. Fewer would leave
    // nothing to compare, and with a single trade the unsigned size() - 2 would wrap round.
    if (trades.size() < 3) continue;
    const PositionTradeRec& last = *trades.back();
    // From the second-last down to the second; the first is never looked at.
    for (std::size_t index = trades.size() - 2; index >= 1 && MonthOf(trades[index]->dtDate) == month; --index) {
      // Example: buy, buy, sell, all in the current month. The last is a sell and index 1 is a
      // buy, so the sell's date becomes the last closing if it is later than the one kept. The
      // date never moves back.
      if (IsOppositeSide(trades[index]->Side, last.Side) && CompareDateTime(last.dtDate, m_dtLastClosing) > 0) {
        m_dtLastClosing = last.dtDate;
        break;
      }
    }
  }
}

// The per-asset index around a brokerage recalculation.

std::unique_ptr<TRoteamentoAccount::TOrdersByAsset> TRoteamentoAccount::OrdersByAsset() {
  // Rebuilds the crypto list as a side effect, even when the caller wants only the returned index.
  // Both hold plain pointers into today's and the replay list, so they go stale once an order
  // there is freed. History orders are not included.
  if (!m_lstCriptoUpdate) {
    m_lstCriptoUpdate = std::make_unique<std::vector<TRoteamentoOrder*>>();
  } else {
    m_lstCriptoUpdate->clear();
  }
  auto index = std::make_unique<TOrdersByAsset>();
  for (const TOrderList* list : {&m_lstOrdersToday, &m_lstOrdersReplay}) {
    for (const auto& order : *list) {
      // Crypto orders go only to the separate list; looking one up in the index by its asset finds
      // nothing.
      if (order->AssetID().IsCripto()) {
        m_lstCriptoUpdate->push_back(order.get());
      } else {
        (*index)[order->AssetID()].push_back(order.get());
      }
    }
  }
  return index;
}

// True tells the caller that this call built the index; false that one was already there and was
// left as it is, not refreshed with orders added since.
bool TRoteamentoAccount::CreateOrderByAsset() {
  if (m_dctAuxOrderByAsset) return false;
  m_dctAuxOrderByAsset = OrdersByAsset();
  return true;
}

// Drops the index and the crypto list together. The orders themselves stay, since both only point
// to them.
void TRoteamentoAccount::FreeOrdersByAsset() {
  m_dctAuxOrderByAsset.reset();
  m_lstCriptoUpdate.reset();
}

// A new trading day.

void TRoteamentoAccount::DateChanged() {
  // Its own answer decides what became of an order still on its way, or, once its connection was lost, the new day's
  // checksum.
  TOrderList awaiting = TakeOrdersAwaitingFirstAnswer();
  // The unanswered orders have left the list by now, so this frees only the others.
  FreeTodayOrders();
  m_History.DayOrdersFreed();
  // The whole part of a TDateTime is the day and the fraction the time: 45000.75 becomes 45000.
  const TDateTime today = std::floor(m_Services.PositionServices().ServerClock(false));
  // Yesterday and today are asked again; older days stay known.
  m_HistoryRequests.DateChanged(today);
  // Today's list is empty at this point, with the unanswered orders held aside, so ClearRequests
  // does not mark them as lost with a connection.
  ClearRequests();
  // Must come before ReinstateOrders, which adds to the sum. With a sum of 900 and one waiting
  // order of 120, the new day starts at 120.
  m_nChecksum = 0;
  if (m_Position) m_Position->DateChanged();
  ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.DateChanged(); });
  // The positions have already changed day, so the orders put back count in the new day's figures.
  ReinstateOrders(awaiting);
  ReloadTradeHistory("TRoteamentoAccount.DateChanged");
  m_Positions.SetFullUpdatedPosition(false);
  // While the broker is still connecting or below that state, nothing is requested here.
  if (m_Broker.ConnectionState() > TBrokerConnectionState::hcsConnecting) {
    m_HistoryRequests.RequestOrderHistory(false);
    if (m_Broker.GraphicTrades()) m_History.RequestTradeHistory();
  }
  TRoteamentoBasicAccount::DateChanged();
}

TRoteamentoAccount::TOrderList TRoteamentoAccount::TakeOrdersAwaitingFirstAnswer() {
  return m_lstOrdersToday.TakeIf([](const TRoteamentoOrder& order) { return order.m_Events.AwaitsFirstAnswer(); });
}

// The orders leave their list from the back, which moves none of those before them, and return in their order.
void TRoteamentoAccount::ReinstateOrders(TOrderList& Orders) {
  std::vector<TOrderList::TItem> taken;
  taken.reserve(Orders.size());
  while (!Orders.empty()) taken.push_back(Orders.Take(Orders.size() - 1));
  // Taken from the back, A, B, C were stored as C, B, A; walking that in reverse restores A, B, C.
  for (auto order = taken.rbegin(); order != taken.rend(); ++order) {
    // The old brokerage is empty because the positions do not hold this order yet, so its whole
    // brokerage counts as the difference. This and the checksum come before the push, since the
    // move leaves the pointer null.
    UpdatePositions(**order, {});
    m_nChecksum += (*order)->m_Checksum.Checksum();
    m_lstOrdersToday.push_back(std::move(*order));
  }
}

// Asset removal.

bool TRoteamentoAccount::AssetRemoved(const TAssetIdentifier& RemovedAssetID) {
  // Declared outside the guarded block, so that an exception part-way still returns what was
  // removed until then.
  bool removed = false;
  GuardedSilent(this, "TRoteamentoAccount.AssetRemoved : Exception=", [&] {
    if (m_Position) removed = m_Position->AssetRemoved(RemovedAssetID, false);
    // The call stands left of the ||. The other way round, a true result from the step before
    // would skip it and leave the asset in place.
    removed = m_Performance.AssetRemoved(RemovedAssetID) || removed;
    ForEachSubAccountPosition([&](TRoteamentoAccountPosition& position) {
      removed = position.AssetRemoved(RemovedAssetID, false) || removed;
    });
    // Leaves the lambda only. For exchanges that are not replay, positions and performance drop
    // the asset but the orders stay.
    if (!IsReplayExchange(RemovedAssetID.nBolsa)) return;
    // The waiting cancels point to the orders erased below, so they are forgotten first.
    m_CancelThenZero.ForgetWaitingToCancelIf(
        [&](const TRoteamentoOrder& order) { return SameAsset(order.AssetID(), RemovedAssetID); });
    // Going from the back, an erase moves only entries already visited. The index is signed so
    // that an empty list starts at -1 and the loop ends.
    for (auto index = static_cast<std::ptrdiff_t>(m_lstOrdersReplay.size()) - 1; index >= 0; --index) {
      TRoteamentoOrder& order = *m_lstOrdersReplay[index];
      if (!SameAsset(order.AssetID(), RemovedAssetID)) continue;
      // Needs the order's own data, so the strategy goes before the erase that frees the order.
      if (order.m_OCO.IsOCO()) m_OcoStrategies.RemoveStrategyOf(order, RemovedAssetID);
      m_lstOrdersReplay.erase(static_cast<std::size_t>(index));
      removed = true;
    }
  });
  return removed;
}

// The performance report.

void TRoteamentoAccount::HistoryResultReportPerformance(KrovanReportPerformance& History) {
  // The account and its sub-accounts hear of the report even when it brings no operations; the
  // flag tells the two kinds of call apart.
  m_Performance.SubscribeResultReportPerformance(History, false);
  if (m_SubAccounts.SubAccountItems()) {
    for (const auto& sub : m_SubAccounts.SubAccountItems()->Values())
      sub->Performance().SubscribeResultReportPerformance(History, true);
  }
  if (History.lstOperation.empty()) {
    AppendLogRoteamento(
        "TRoteamentoAccount.HistoryResultReportPerformance : BrokerID={} AccountID={} SubAccountID={} MessageID={} "
        "lstOperation=NIL",
        History.nBrokerID, History.strAccountID, History.strSubAccountID, History.nMessageID);
    return;
  }
  const bool bGraphicTrades = m_Broker.GraphicTrades();
  // An operation that cannot be taken is reported and dropped; the others of the answer are still taken.
  const auto take = [this](TRoteamentoBasicAccount& owner, OperationPerformance& operation) {
    // Copied out because the operation is moved into the call, and the error text still needs the
    // id afterwards.
    const std::uint64_t nOperationID = operation.nOperationID;
    return Guarded([&] { owner.Performance().UpdateReportPerformance(std::move(operation)); },
                   [&](const std::string& error) {
                     TExceptionObject::SilentException(
                         this, fmt::format("TRoteamentoAccount.HistoryResultReportPerformance : AccountID={} "
                                           "OperationID={} Error={}",
                                           AccountID(), nOperationID, error));
                   });
  };
  for (OperationPerformance& operation : History.lstOperation) {
    // Read before the operation is moved away by any of the branches below.
    const TDateTime dtCloseVis = operation.dtCloseVis;
    if (operation.strSubAccID.empty()) {
      if (!take(*this, operation)) continue;
    } else if (TRoteamentoSubAccount* sub = m_SubAccounts.GetSubAccountByID(operation.strSubAccID)) {
      if (!take(*sub, operation)) continue;
    } else {
      // Indexing creates the entry for the first operation of an unknown sub-account; later ones
      // join it in the order of the answer.
      std::vector<OperationPerformance>& waiting = m_SubAccounts.WaitingPerformance()[operation.strSubAccID];
      waiting.push_back(std::move(operation));
      AppendLogRotOptional(
          "TRoteamentoAccount.HistoryResultReportPerformance : Não atualizou o Report - BasicAcc=NIL "
          "OperationSubAccountID={} OperationsCount={}",
          waiting.back().strSubAccID, waiting.size());
    }
    // Dropped operations have skipped this line through continue, while those parked for an
    // unknown sub-account still count. With graphic trades the date is left alone here.
    if (!bGraphicTrades) m_dtLastClosing = dtCloseVis;
  }
  History.lstOperation.clear();
}

// Leverage.

TLeverageInfo TRoteamentoAccount::GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const {
  TLeverageInfo result = TRoteamentoBasicAccount::GetLeverage(AssetID, nHedgeID);
  // For any other exchange, or with no position, the answer of the base class stands.
  if (AssetID.nBolsa != '$' || !m_Position) return result;
  TBaseDataLoader* loader = m_Services.DataLoader();
  const TAsset* descriptor =
      loader ? loader->GetAsset(AssetID, {.strFromClass = "TRoteamentoAccount.GetLeverage"}) : nullptr;
  const TRoteamentoAccountAsset* position = m_Position->GetPositionAsset(AssetID, nHedgeID);
  const std::int64_t open = position ? position->GetQtdOpenPosition(TPositionType::ptUndefined) : 0;
  // With nothing open there is no leverage in use, so the asset's maximum is given; if the asset
  // is not found, the base's value remains.
  if (open == 0) {
    if (descriptor) result.dLeverage = descriptor->MaxLeverage();
    return result;
  }
  if (!descriptor) return result;
  // The leverage in use is how many times the position exceeds what is held of its base asset.
  const TAssetIdentifier baseID{descriptor->BaseAsset(), AssetID.nBolsa, AssetID.ftFeed};
  const TRoteamentoAccountAsset* base = m_Position->GetPositionAsset(baseID, nHedgeID);
  const std::int64_t held = base ? base->GetQtdOpenPosition(TPositionType::ptUndefined) : 0;
  // Holding none of the base asset keeps the base's value and avoids a division by zero.
  if (held != 0) {
    // The cast to double keeps the fraction until rounding. An open 1000 against 300 held is 3.33
    // and gives 3; 100 against 400 is 0.25, rounds to 0 and is raised to 1, the lowest result.
    result.dLeverage = static_cast<double>(std::max<std::int64_t>(1, Round(static_cast<double>(open) / held)));
  }
  return result;
}

// Statements.

void TRoteamentoAccount::UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato) {
  TRoteamentoBasicAccount::UpdateTarnisExtrato(lstTarnisExtrato);
  // The wait for the statement that has just come ends before the pending ones are requested.
  m_Statements.ClearWaitingExtrato();
  m_Statements.RequestPendingExtrato();
}

}  // namespace velmar

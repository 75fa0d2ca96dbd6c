// The server's answers to an account's order requests: message results and order reports, matched to the account's
// orders newest first.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/globals.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_texts.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_manager.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

constexpr auto c_stOrderResult = TVelmarStatisticType::stStatusOrders;
// One report this slow or slower goes to the performance log.
constexpr std::int64_t c_nSlowReportNs = 500'000;
// A rejection is told with its text only while it is fresh, or once the routing connection has settled.
constexpr std::int64_t c_nFreshRejectionMinutes = 2;
// The limit is in nanoseconds because it is compared with a difference of GetNanoTickCount values.
constexpr std::int64_t c_nSettledConnectionNs = 60 * NanosPerSecond;
// The broker refused the order for the asset's position mode, which is then asked again.
constexpr std::uint8_t c_nRejectReasonPositionMode = 105;
// An execution type listed here marks a report as rejected even when its status is not
// bstRejected.
constexpr std::uint8_t c_arRejectedExecTypes[] = {8, 32, 203};
constexpr std::uint8_t c_nExecRequestRejected = 203;
constexpr std::int64_t c_nNoTask = -1;
// The origin of the cancels that a cancel-then-zero sends once its orders are confirmed.
constexpr auto c_ostCancelThenZero = TOrderOrigin{22};

// Without an exchange manager no asset counts as replay, so its orders go to the day's list.
bool IsReplayAsset(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(AssetID);
}

// Client order ids decide when both carry one; -1 never matches.
bool SameOrder(const TRoteamentoOrder& a, const TRoteamentoOrder& b) {
  // With both ids present this line settles it: ids "A1" and "B2" are different orders even if
  // their message ids are equal.
  if (!a.ClOrdID().empty() && !b.ClOrdID().empty()) return a.ClOrdID() == b.ClOrdID();
  // Reached when at least one client order id is empty. Two orders that both still carry -1 would
  // compare equal, hence the check of each id before its comparison.
  return (a.MessageID() != -1 && a.MessageID() == b.MessageID()) ||
         (a.VelmarID() != -1 && a.VelmarID() == b.VelmarID());
}

// The asset of the report's wallet, when the wallet is one of this account's; null otherwise.
TRoteamentoWalletAsset* WalletAssetOfReport(const TRoteamentoAccount& Account, const KrovanOrderRec& KrovanOrder) {
  // Wallet ids -1 and 0 name no single wallet, so such reports end here with null, as does an
  // account without a routing manager.
  TRoteamentoManager* manager = Account.Roteamento();
  if (KrovanOrder.nWalletID == -1 || KrovanOrder.nWalletID == 0 || !manager) return nullptr;
  TAccountDescription AccDesc = Account.GetAccountDescription();
  // The description is a local copy, so putting the report's wallet into it leaves the account's
  // own description alone.
  AccDesc.nWalletID = KrovanOrder.nWalletID;
  TWalletPosition* wallet = manager->GetWalletManager()->GetWalletByDescription(AccDesc);
  if (!wallet || wallet->GetAccDesc().strAccountID != KrovanOrder.strAccountID) return nullptr;
  return wallet->GetAsset(KrovanOrder.AssetID);
}

std::string OriginAndType(const TRoteamentoOrder& order) {
  return OrderOriginToString(order.Details().m_ostLastUserOrigin) + " - " + ToString(order.Entry().m_TipoOrdem);
}

}  // namespace

// Looks for the order in the day's list, then in the replay list, and lets the order apply the
// result itself. Returns true only when an order was found. Order is set only in that case;
// otherwise it keeps what the caller passed in.
bool TRoteamentoAccount::NewMessageResult(const KrovanMessageResultRec& MessageResult, TRoteamentoOrder*& Order) {
  // An invalid wallet transfer names no order: only the host hears of it.
  if (MessageResult.ResultCode == TMessageResultCode::mrcInvalidWalletTransfer) {
    NotifyKrovanResult(MessageResult.strMessage);
    return false;
  }
  // List and checksum are switched together through pointers, so the change made below is booked
  // to the list that really holds the order.
  TOrderList* list = &m_lstOrdersToday;
  std::uint32_t* checksum = &m_nChecksum;
  auto index = OrderQueries().IndexOfOrder(*list, MessageResult.strClOrdID, -1, MessageResult.nMessageID);
  if (index < 0) {
    list = &m_lstOrdersReplay;
    checksum = &m_nChecksumReplay;
    index = OrderQueries().IndexOfOrder(*list, MessageResult.strClOrdID, -1, MessageResult.nMessageID);
  }
  if (index < 0) {
    // Order has not been assigned here, so the crypto error handling gets the caller's own
    // pointer.
    if (IsCripto()) ApplyCriptoErrorMessage(Order);
    return false;
  }
  // The lists own their orders through unique pointers, so this raw pointer stays good when
  // RepositionOrder moves the entry. The index does not, and is not used after that call.
  TRoteamentoOrder* order = (*list)[index].get();
  Order = order;
  // Checksum and brokerage are read before the event changes the order. The list's checksum then
  // moves by the difference in unsigned arithmetic, which wraps correctly: from 10 to 4 adds 2^32
  // - 6, which lowers the sum by 6.
  const std::uint32_t before = order->Checksums().Checksum();
  const Currency oldBrokerage = order->Details().m_curBrokerage;
  order->Events().NewMessageResult(MessageResult);
  OrderQueries().RepositionOrder(*list, index);
  // A rejected request leaves the cancel bookkeeping too: the order is dropped from the waiting
  // list first, then the asset's cancel-then-zero is told of it.
  if (TOrderEvents::IsRejectingResult(MessageResult.ResultCode)) {
    SendStatistic(c_stOrderResult, MessageResult.strMessage, GetCorretoraName(), OriginAndType(*order));
    UpdatePositions(*order, oldBrokerage);
    RemovePendingCancelOrder(order);
    UpdateAssetCancelOrders(order);
    ShowBlockedByRiskPopup(order, MessageResult.strMessage);
    AppendLogRoteamento("TRoteamentoAccount.NewMessageResult Rejected : Message={} VelmarID={}",
                        MessageResult.strMessage, order->VelmarID());
  } else if (MessageResult.ResultCode == TMessageResultCode::mrcSentToKrovanProxy) {
    AppendLogRoteamento("TRoteamentoAccount.NewMessageResult Proxy: Message={} VelmarID={}", MessageResult.strMessage,
                        order->VelmarID());
  }
  *checksum += order->Checksums().Checksum() - before;
  if (IsCripto()) ApplyCriptoErrorMessage(order);
  return true;
}

// Finds or creates the order for a report, brings list order, positions and checksum up to date,
// then handles notices and waiting cancels. Returns null when the report is postponed or dropped,
// and then UpdateType and bChanged are left as they came in.
TRoteamentoOrder* TRoteamentoAccount::NewOrderFull(KrovanOrderRec& KrovanOrder, TOrderUpdateType& UpdateType,
                                                   bool& bChanged) {
  const TStopwatch watch;
  const bool replay = IsReplayAsset(KrovanOrder.AssetID);
  if (m_bRestoreOrders) {
    // Applied once the day's orders have been rebuilt from the history.
    m_History.PendingOrderFull().push_back(KrovanOrder);
    AppendLogRotOptional("TRoteamentoAccount.NewOrderFull : RestoreOrders - Execução postergada : ClOrdID={}",
                         KrovanOrder.strClOrdID);
    return nullptr;
  }
  // A replay report is dropped unless a replay of its asset is active.
  if (replay) {
    IReplayManager* replays = g_ReplayManager;
    if (!replays || !replays->HasActiveReplay(KrovanOrder.AssetID, false)) return nullptr;
  }
  TOrderList& list = replay ? m_lstOrdersReplay : m_lstOrdersToday;
  std::uint32_t& checksum = replay ? m_nChecksumReplay : m_nChecksum;
  const auto index = OrderQueries().FindOrder(list, KrovanOrder.strClOrdID, KrovanOrder.dtCreationDate,
                                              KrovanOrder.nVelmarID, KrovanOrder.nMessageID);
  TRoteamentoOrder* order = nullptr;
  Currency oldBrokerage{};
  // Stays 0 for a new order, so its whole checksum is added to the list's; an existing order adds
  // only its difference.
  std::uint32_t before = 0;
  std::string_view word;
  if (index < 0) {
    // The new order is appended at the end and then moved to its place, which is why the last
    // index is passed on.
    order = list.emplace_back(std::make_unique<TRoteamentoOrder>(this, &KrovanOrder)).get();
    OrderQueries().RepositionOrder(list, static_cast<std::int32_t>(list.size()) - 1);
    UpdateType = TOrderUpdateType::outNew;
    bChanged = true;
    word = "New";
  } else {
    order = list[index].get();
    before = order->Checksums().Checksum();
    // The thread's two texts of the terms keep their room from one report to the next. They are taken out while in
    // use, so that a report handled within this one would make texts of its own.
    thread_local std::string t_strTermsBefore, t_strTermsAfter;
    // Exchanging with an empty string takes the buffer out of the thread's variable; the moves
    // further down put it back with its capacity.
    std::string termsBefore = std::exchange(t_strTermsBefore, {}), termsAfter = std::exchange(t_strTermsAfter, {});
    order->Checksums().ChecksumTermsTo(termsBefore);
    oldBrokerage = order->Details().m_curBrokerage;
    order->Events().UpdateOrder(KrovanOrder);
    OrderQueries().RepositionOrder(list, index);
    UpdateType = TOrderUpdateType::outUpdate;
    order->Checksums().ChecksumTermsTo(termsAfter);
    // The terms are compared as text and not by their checksum, so two different sets of terms
    // that share a checksum still count as a change.
    bChanged = termsAfter != termsBefore;
    t_strTermsBefore = std::move(termsBefore);
    t_strTermsAfter = std::move(termsAfter);
    word = "Update";
  }
  // The check keeps the many text conversions below from running when the optional log is off.
  if (AppendLogRotOptional.Enabled()) {
    AppendLogRotOptional(
        "TRoteamentoAccount.NewOrderFull : {} : BrokerID={} Conta={} Wallet={} Subconta={} ClOrdID={} MessageID={} "
        "VelmarID={} Validade={} DataValidade={} ExecType={} Status={} curOldBrokerage={} dtSchedule={} "
        "dtLastQueue={} LeavesQtd={} Origin={} HedgeID={} cstDumbarSource={}",
        word, m_nCorretoraID, m_strAccountID, order->WalletID(), order->SubConta(), order->ClOrdID(),
        order->MessageID(), order->VelmarID(), ValidityToString(order->Entry().m_Validade),
        DateTimeToStr(order->ValidityDate()), ExecTypeToString(order->Details().m_ExecType), ToString(order->Status()),
        oldBrokerage.nUnits, DateTimeToStr(KrovanOrder.dtSchedule), DateTimeToStr(order->LastQueueEvent()),
        order->LeavesQtd(), OrderOriginToString(order->Details().m_ostOrigin), order->HedgeID(),
        ToString(order->DumbarSource()));
  }
  // The positions need the order as it now stands together with the brokerage it had before. For a
  // new order the old brokerage is zero.
  UpdatePositions(*order, oldBrokerage);
  checksum += order->Checksums().Checksum() - before;
  if (KrovanOrder.brrRejectReason == c_nRejectReasonPositionMode)
    m_Leverages.AccountPositionConfig(KrovanOrder.AssetID, true);
  NoticeOrderReport(KrovanOrder, *order, word);
  // Comes after the order is in its list, because this step looks the order up again by its ids.
  VerifyWaitingToCancel(KrovanOrder);
  if (const auto ns = watch.ElapsedNanos(); ns >= c_nSlowReportNs) {
    AppendLogPerformance("TRoteamentoAccount.NewOrderFull", PerformanceLogType::pltRoteamento, ns);
  }
  return order;
}

// Sorts a report into one of three outcomes: a failed task, which is only logged; a rejection,
// which is counted, logged and passed to the risk popup; or a first fill, which is counted as a
// success. Other reports pass without notice.
void TRoteamentoAccount::NoticeOrderReport(const KrovanOrderRec& KrovanOrder, TRoteamentoOrder& Order,
                                           std::string_view strWord) {
  const bool finalStatus = TOrderEvents::IsFinalStatus(KrovanOrder.Status);
  // Must come before the rejection test, since execution type 203 is in that list as well. With
  // task 7 and a final status the report ends here; with task -1 it goes on and is treated as a
  // rejection.
  if (KrovanOrder.nTaskID != c_nNoTask && finalStatus && KrovanOrder.ExecType == c_nExecRequestRejected) {
    AppendLogError("TRoteamentoAccount.NewOrderFull: DumbarTaskError : TaskID={} strMessage={} Origin={} UserOrigin={}",
                   KrovanOrder.nTaskID, strWord, OrderOriginToString(Order.Details().m_ostOrigin),
                   OrderOriginToString(Order.Details().m_ostLastUserOrigin));
    return;
  }
  const bool rejected =
      KrovanOrder.Status == TOrderStatus::bstRejected ||
      std::ranges::find(c_arRejectedExecTypes, KrovanOrder.ExecType) != std::end(c_arRejectedExecTypes);
  if (rejected) {
    // The statistic and the log's OriginalMessage get this text whatever the age of the rejection;
    // only the notice below can be left empty.
    const std::string text = Order.TextMessage();
    SendStatistic(c_stOrderResult, text, GetCorretoraName(), OriginAndType(Order));
    if (IsCripto()) ApplyCriptoErrorMessage(&Order);
    const bool fresh = MinutesBetween(KrovanOrder.dtLastUpdate, GetServerDateTime()) < c_nFreshRejectionMinutes;
    // A missing broker counts as a connection that is down. That also guards the next statement,
    // where the broker is read only if this is false.
    const bool connectionDown =
        !m_Corretora || m_Corretora->ServiceState().ConnectionState() != TBrokerConnectionState::hcsBrokerConnected;
    const bool settled = connectionDown || GetNanoTickCount() - m_Corretora->ServiceState().LastConnectionStateTime() >=
                                               c_nSettledConnectionNs;
    // A rejection 5 minutes old, arriving 20 seconds after the connection state changed, gives an
    // empty notice. The same one arriving after 60 seconds, or while the connection is down, keeps
    // its text.
    const std::string notice = fresh || settled ? Order.TextMessage() : std::string();
    AppendLogError(
        "TRoteamentoAccount.NewOrderFull: AbortCancelThenZero : BrokerID={} Conta={} Wallet={} Subconta={} Message={} "
        "OriginalMessage={} Origin={} Tipo={}",
        m_nCorretoraID, m_strAccountID, Order.WalletID(), Order.SubConta(), notice, text,
        OrderOriginToString(Order.Details().m_ostLastUserOrigin), ToString(Order.Entry().m_TipoOrdem));
    ShowBlockedByRiskPopup(&Order, notice);
    return;
  }
  // The flag lives on the order, so a partial fill followed by the complete fill sends one success
  // and not two.
  if (!Order.HasSendStatistic() &&
      (KrovanOrder.Status == TOrderStatus::bstPartiallyFilled || KrovanOrder.Status == TOrderStatus::bstFilled)) {
    Order.SetHasSendStatistic(true);
    SendStatistic(c_stOrderResult, "Success", GetCorretoraName(), OriginAndType(Order));
  }
}

// Runs for every report while a cancel-then-zero has orders waiting. When the report confirms or
// closes a waiting order, that order's cancel is sent if it is still open, and the order leaves
// the list.
void TRoteamentoAccount::VerifyWaitingToCancel(const KrovanOrderRec& KrovanOrder) {
  if (!m_lstWaitingToCancelOrders) return;
  // The digest stored with the request, else the routing manager's when it can give one.
  std::string digest = m_strPasswordToCancel;
  // A stored digest skips the request to the manager, so the state stays ready; only the manager's
  // answer can change it.
  std::uint8_t passwordState = c_nPasswordReady;
  if (digest.empty() && m_Roteamento) {
    digest = m_Roteamento->RoutingPassword().Password();
    passwordState =
        m_Roteamento->RoutingPassword().GetSenhaMD5(nullptr, GetAccountDescription(), true, digest, m_ftFeedID);
  }
  using enum TOrderStatus;
  // Until the report shows one of these statuses or a closing date, no match is looked for and the
  // order goes on waiting.
  const bool settled = KrovanOrder.Status == bstNew || KrovanOrder.Status == bstPartiallyFilled ||
                       KrovanOrder.Status == bstPendingNew || KrovanOrder.dtCloseDate != 0;
  auto& waiting = *m_lstWaitingToCancelOrders;
  // The waiting order decides which id counts: its client order id if it has one, otherwise its
  // VelmarID.
  const auto match = settled ? std::ranges::find_if(waiting,
                                                    [&](const TRoteamentoOrder* order) {
                                                      return !order->ClOrdID().empty()
                                                                 ? order->ClOrdID() == KrovanOrder.strClOrdID
                                                                 : order->VelmarID() == KrovanOrder.nVelmarID;
                                                    })
                             : waiting.end();
  TRoteamentoAccountAsset* refused = nullptr;
  if (match != waiting.end()) {
    // Only an order that is still open gets its cancel; a closed one just leaves the list.
    if (std::floor(KrovanOrder.dtCloseDate) == 0 && passwordState == c_nPasswordReady && m_Corretora) {
      std::string message;
      // The special origin marks the cancel only when a source was stored with the request;
      // otherwise the empty origin is sent.
      const TOrderOrigin origin = m_ostOrderSourceToCancel != TOrderOrigin{} ? c_ostCancelThenZero : TOrderOrigin{};
      const std::int64_t nMessageID =
          m_Corretora->OrderRequests().SendCancel(m_strAccountID, KrovanOrder.strClOrdID, digest, origin,
                                                  KrovanOrder.strOperatorID, KrovanOrder.nWalletID, message);
      AppendLogRoteamento(
          "TRoteamentoAccount.VerifyWaitingToCancel SendCancel : CorretoraID={} AccountID={} ClOrdID={} VelmarID={} "
          "Status={}",
          m_nCorretoraID, m_strAccountID, KrovanOrder.strClOrdID, KrovanOrder.nVelmarID, ToString(KrovanOrder.Status));
      // Only a cancel that went out is answered; the zero waits for nothing else.
      if (TRoteamentoAccountAsset* asset = CancelThenZeroAsset(KrovanOrder.AssetID)) {
        // A message id of -1 means that no cancel went out. No answer can come then, so
        // registering one would keep the zero waiting forever.
        if (nMessageID != -1) {
          asset->ZeroRequest().AddToPendingCancelResponse(KrovanOrder.strClOrdID);
        } else {
          refused = asset;
        }
      }
      // The order's wallet waits for the answer too.
      if (TRoteamentoWalletAsset* asset = nMessageID != -1 ? WalletAssetOfReport(*this, KrovanOrder) : nullptr) {
        asset->ZeroRequest().AddToPendingCancelResponse(KrovanOrder.strClOrdID);
      }
    }
    // The entry goes after a failed send as well, so each order is tried once from this list; the
    // failure is carried on in refused.
    waiting.erase(match);
  }
  // A zero that nothing is awaited for any more would go with the next report of the asset, while the order whose
  // cancel did not go is live: it waits no more.
  if (refused && !refused->ZeroRequest().PendingCancelResponse() && !HasPendingCancelOrders(KrovanOrder.AssetID, 0)) {
    AppendLogRoteamento(
        "TRoteamentoAccount.VerifyWaitingToCancel CancelNotSent : CorretoraID={} AccountID={} ClOrdID={}",
        m_nCorretoraID, m_strAccountID, KrovanOrder.strClOrdID);
    // Reached only when the send failed, the asset awaits no other answer and the account has no
    // pending cancels for it. If another cancel is still awaited, the request is kept.
    refused->ZeroRequest().ResetPendingRequest();
  }
  // Also true when the list was already empty before this report. This is the last use of waiting,
  // which refers to the member's own list.
  if (waiting.empty()) {
    ClearCancelThenZero();
    AppendLogRoteamento("TRoteamentoAccount.VerifyWaitingToCancel ClearCancelThenZero : CorretoraID={} AccountID={}",
                        m_nCorretoraID, m_strAccountID);
  }
  // Done for each report that gets this far, matched or not. The lookup may find nothing, which
  // the called method accepts as null.
  UpdateAssetCancelOrders(OrderQueries().GetOrder(KrovanOrder.strClOrdID, KrovanOrder.nVelmarID, -1));
}

// Passes the order to its asset's cancel-then-zero, and does nothing when the order is null or the
// asset has none.
void TRoteamentoAccount::UpdateAssetCancelOrders(TRoteamentoOrder* Order) {
  if (!Order) return;
  if (TRoteamentoAccountAsset* asset = CancelThenZeroAsset(Order->AssetID())) asset->UpdateCancelOrders(*Order);
}

// Takes one order off the waiting list without sending a cancel, for orders whose request was
// rejected.
void TRoteamentoAccount::RemovePendingCancelOrder(const TRoteamentoOrder* Order) {
  if (!m_lstWaitingToCancelOrders || !Order) return;
  auto& waiting = *m_lstWaitingToCancelOrders;
  for (auto item = waiting.begin(); item != waiting.end(); ++item) {
    try {
      if (!*item) throw EListError("The list of orders waiting to be cancelled holds no order");
      // The continue skips the break at the end of the body, so the search goes on past orders
      // that do not match and stops at the one that does.
      if (!SameOrder(**item, *Order)) continue;
      // The list holds plain pointers, so erasing the entry does not destroy the order and its ids
      // can still be logged.
      const TRoteamentoOrder& found = **item;
      waiting.erase(item);
      AppendLogRoteamento(
          "TRoteamentoAccount.RemovePendingCancelOrder  BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} "
          "RemainCount={}",
          m_nCorretoraID, m_strAccountID, found.ClOrdID(), found.MessageID(), found.VelmarID(), waiting.size());
    } catch (const std::exception& error) {
      waiting.erase(item);
      TExceptionObject::SilentException(
          this, fmt::format("TRoteamentoAccount.RemovePendingCancelOrder: Exception={}", error.what()));
    }
    break;
  }
  // Dropping the empty list makes VerifyWaitingToCancel return at once on later reports.
  if (waiting.empty()) m_lstWaitingToCancelOrders.reset();
}

}  // namespace velmar

// The OCO strategies that the routing server keeps working, kept in step with what it reports: the answer to a
// strategy request, an account's whole list of active strategies, a leg that was sent or changed, a strategy placed
// on a position and a changed strategy.
#include "routing/manager/routing_oco_strategies.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/message_queue.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

constexpr auto c_stAccountNotFound = TVelmarStatisticType::stRotAccountNotFound;
// The result types of an active-strategies answer that the Krovan client hands over.
constexpr std::uint8_t c_arActiveResultTypes[] = {1, 4};

// Exactly these four statuses count as ended. With any other status, an order that carries a
// strategy is put under control instead of being removed, both after a request's result and after
// a change.
bool IsFinalOrder(const TRoteamentoOrder& Order) {
  using enum TOrderStatus;
  return IsOneOf(Order.Status(), bstCanceled, bstRejected, bstExpired, bstOrderNotCreated);
}

}  // namespace

// Looks the message id up in a fixed table of member functions, so a new OCO message needs its
// handler declared in the class and a row here; without the row the lookup does not find it.
TRoutingOcoStrategies::TMessageHandler TRoutingOcoStrategies::FindOcoStrategyHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_OCO_STRATEGY_RESULT, &TRoutingOcoStrategies::ProcessOCOStrategyResult},
      {WM_OCO_STRATEGY_PROCESS_ACTIVE, &TRoutingOcoStrategies::ProcessOCOStrategyActive},
      {WM_OCO_STRATEGY_ORDER_UPDATE, &TRoutingOcoStrategies::ProcessOCOStrategyUpdate},
      {WM_OCO_STRATEGY_POSITION_RETURN, &TRoutingOcoStrategies::ProcessOCOStrategyPosition},
      {WM_OCO_STRATEGY_CHANGE_RETURN, &TRoutingOcoStrategies::ProcessOCOStrategyModification},
  };
  return FindHandler(c_arHandlers, id);
}

// Takes the strategy out of the broker's control, then remembers its id so that PutUnderControl
// refuses it later. The id is remembered even if the broker held no such strategy, and removing
// the same id twice only overwrites the stored client order id. The key is the strategy id alone,
// without broker or account.
void TRoutingOcoStrategies::RemoveFromControl(TCorretora& Corretora, const std::string& strAccountID,
                                              const std::string& strSubAccountID, const std::string& strClOrdID,
                                              std::int64_t nStrategyID, std::int64_t nMessageID) {
  Corretora.OcoStrategies().RemoveStrategy(strAccountID, strSubAccountID, strClOrdID, nStrategyID, nMessageID);
  m_dctRemovedOCOs[nStrategyID] = strClOrdID;
}

// Adds a strategy to the broker's control unless its id was removed before. Reports can arrive
// after the removal, for instance a change for a strategy already closed; such a report ends in
// the caller's log text and leaves the broker's control as it is.
void TRoutingOcoStrategies::PutUnderControl(TCorretora& Corretora, const std::string& strAccountID,
                                            const std::string& strSubAccountID, const std::string& strClOrdID,
                                            std::int64_t nStrategyID, const TRoteamentoOrder& Order,
                                            std::string_view strError) {
  if (m_dctRemovedOCOs.contains(nStrategyID)) {
    // The text goes in as an argument, not as the format itself, so braces in it would be printed
    // and not parsed.
    AppendLogRoteamento("{}", strError);
    return;
  }
  Corretora.OcoStrategies().AddStrategy(strAccountID, strSubAccountID, strClOrdID, nStrategyID, Order);
}

// Applies the server's answer to a strategy request. With a known order, the order takes the
// result and its state afterwards decides between control and removal. Without one, the
// subscribers are told and the request status decides what the broker does with the strategy. Both
// ways then drop the pending request and write one log line.
void TRoutingOcoStrategies::ProcessOCOStrategyResult(TMessage& Message) {
  const auto result = Message.Take<StrategyResultRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(result.nBrokerID);
  if (!broker) return;
  TRoteamentoAccount* account = broker->Accounts().GetAccountByID(result.strAccountID, TAccountLookup::alFind, {});
  // The answer ends the broker's record of the request also when its account is gone.
  const std::int32_t nWalletID = broker->Accounts().GetWalletByMessageID(result);
  if (!account) return;
  std::string text;
  if (TRoteamentoOrder* order = account->OrderQueries().GetOrder(result.strClOrdID, -1, -1)) {
    // The text is taken before the result is applied, so the log line shows the order as it was
    // when the answer came.
    text = order->ToString();
    order->m_OCO.NewOCOStrategyResult(result);
    // This must follow NewOCOStrategyResult, because it reads the strategy that the result left on
    // the order. No strategy, or an order that has ended, means that nothing is left to control.
    if (!order->m_OCO.OCOStrategy() || IsFinalOrder(*order)) {
      RemoveFromControl(*broker, result.strAccountID, result.strSubAccountID, result.strClOrdID, result.nStrategyID,
                        result.nMessageID);
    } else {
      PutUnderControl(*broker, result.strAccountID, result.strSubAccountID, result.strClOrdID, result.nStrategyID,
                      *order,
                      "TRoteamentoManager.ProcessOCOStrategyResult : ERRO=Attempt to add removed OCO to control");
    }
  } else {
    // No order carries this client order id, so the log text is put together from the answer's own
    // fields.
    text = fmt::format(" BrokerID={} Conta={} WalletID={} SubConta={} ClOrdID={} StrategyID={} MessageID={} Order=nil",
                       result.nBrokerID, result.strAccountID, nWalletID, result.strSubAccountID, result.strClOrdID,
                       result.nStrategyID, result.nMessageID);
    m_Manager.Subscribers().NotifyOCOStrategyResult(result);
    // Only a rejection puts the id among the removed ones. An executed or a warned strategy stays
    // open to later reports, and any other status changes nothing at the broker.
    switch (result.srStatus) {
      case StrategyRequestStatus::srExecuted:
        broker->OcoStrategies().UpdatePositionStrategy(result.strAccountID, result.strSubAccountID, result.strClOrdID,
                                                       result.nStrategyID, result.nMessageID);
        break;
      case StrategyRequestStatus::srRejected:
        RemoveFromControl(*broker, result.strAccountID, result.strSubAccountID, result.strClOrdID, result.nStrategyID,
                          result.nMessageID);
        break;
      case StrategyRequestStatus::srWarning:
        broker->OcoStrategies().DeactivateStrategyHour(result.strAccountID, result.strSubAccountID, result.strClOrdID,
                                                       result.nStrategyID, result.nMessageID);
        break;
      default: break;
    }
  }
  // Runs whether or not the order was found: once the account is known, the answer settles the
  // request, which is filed under its client order id.
  m_Manager.PendingOrderSignals().WithPendingRequests(
      [&](TPendingRequests& pending) { pending.m_dctPendingOCOStrategy.erase(result.strClOrdID); });
  AppendLogRotOptional("TRoteamentoManager.ProcessOCOStrategyResult : {} Status={} Message={}", text,
                       ToString(result.srStatus), result.strMsg);
}

// The message is only a signal; the lists wait in the hand-over queue. The loop empties the queue,
// so one message may serve several lists and a later message may find none.
void TRoutingOcoStrategies::ProcessOCOStrategyActive(TMessage&) {
  std::string errors;
  std::string missing;
  while (auto cell = m_Manager.HandOver().m_lstAddActiveStrat.Get()) {
    // Each list is guarded on its own, so a failure in one is added to the error text and the next
    // list is still handled.
    Guarded([&] { ActiveStrategiesOfAccount(*cell, missing); },
            [&](const std::string& error) { errors += " " + error; });
  }
  // One report covers the whole batch, and a batch without errors or missing accounts makes none.
  if (!errors.empty() || !missing.empty()) {
    TExceptionObject::SilentException(
        &m_Manager, fmt::format("TRoteamentoManager.ProcessOCOStrategyActive: Error={} Missing={}", errors, missing));
  }
}

// Brings one account in line with the server's full list: strategies that the list no longer names
// are removed, and each listed one is attached to its order or kept waiting until the order
// arrives. Entries that wait are moved out of the cell, so the cell must not be read for them
// afterwards.
void TRoutingOcoStrategies::ActiveStrategiesOfAccount(TActiveStrategiesCell& Cell, std::string& strMissing) {
  ActiveStrategiesRec& active = Cell.Strategies;
  TCorretora* broker = m_Manager.Brokers().FindBroker(active.nBrokerID);
  if (!broker) strMissing += fmt::format(" BrokerID={}", active.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(active.strAccountID, TAccountLookup::alFind, {}) : nullptr;
  // An unknown broker also ends here, since it leaves the account null, and is then reported with
  // both its BrokerID and its AccountID. Past this block both pointers can be dereferenced.
  if (!account) {
    SendStatistic(c_stAccountNotFound, "ProcessOCOStrategyActive",
                  std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                  std::to_string(m_Manager.BrokerStates().AccountListTotal()));
    strMissing += fmt::format(" AccountID={}", active.strAccountID);
    AppendLogError("TRoteamentoManager.ProcessOCOStrategyActive : AccountNotFound : BrokerID={} Conta={} MessageID={}",
                   active.nBrokerID, active.strAccountID, active.nMessageID);
    return;
  }
  // The type is checked before anything is removed. An answer of another type must not be read as
  // a full list, since each strategy it does not name would be taken for ended.
  if (std::ranges::find(c_arActiveResultTypes, static_cast<std::uint8_t>(Cell.ResultType)) ==
      std::end(c_arActiveResultTypes)) {
    return;
  }
  // The strategies that ended are collected first: removing them changes the account's list.
  struct TEnded {
    // The fields are copies, so they stay valid when the removal below changes the records they
    // came from.
    std::string strAccountID, strSubAccountID, strClOrdID;
    std::int64_t nStrategyID, nMessageID;
  };
  std::vector<TEnded> ended;
  // Example: the account holds strategies 7 and 8, and the server lists 8 and 9. Only 7 is
  // collected as ended; 8 and 9 are handled by the loop over the listed ones. An empty list ends
  // every strategy of the account.
  for (const OrderStrategyRecord& strategy : account->OcoStrategies().OCOStrategies()) {
    const bool listed = std::ranges::any_of(active.lstActiveStrategies, [&](const ActiveStrategyRec& item) {
      return item.nStrategyID == strategy.nStrategyID;
    });
    if (!listed) {
      ended.push_back({strategy.strAccountID, strategy.strSubAccountID, strategy.StartOrder.strClOrdID,
                       strategy.nStrategyID, strategy.StartOrder.nMessageID});
    }
  }
  // The message id passed on is the one of the strategy's start order, not the one of the list.
  for (const TEnded& strategy : ended) {
    RemoveFromControl(*broker, strategy.strAccountID, strategy.strSubAccountID, strategy.strClOrdID,
                      strategy.nStrategyID, strategy.nMessageID);
  }
  std::string text;
  for (ActiveStrategyRec& item : active.lstActiveStrategies) {
    if (TRoteamentoOrder* order = account->OrderQueries().GetOrder(item.strClOrdID, -1, -1)) {
      order->m_OCO.SetOCOStrategy(&item.StrategyRec);
      broker->OcoStrategies().AddStrategy(order->Conta(), order->SubConta(), order->ClOrdID(), item.nStrategyID,
                                          *order);
      text += order->ToString();
    } else {
      text += fmt::format(
          " AddingToPendingList BrokerID={} Conta={} MessageID={} ActiveCount={} Order=nil ClOrdID={} StrategyID={}",
          active.nBrokerID, active.strAccountID, active.nMessageID, active.lstActiveStrategies.size(), item.strClOrdID,
          item.nStrategyID);
      // The key is copied first because the next line moves the whole item, its client order id
      // included. The log text above reads the item too and so must also stay before the move. A
      // newer list replaces an entry that already waits under the same client order id.
      const std::string key = item.strClOrdID;
      m_dctPendingStrategy.insert_or_assign(key, std::move(item));
    }
    text += ", ";
  }
  if (active.lstActiveStrategies.empty()) {
    text += fmt::format(" BrokerID={} Conta={} MessageID={}", active.nBrokerID, active.strAccountID, active.nMessageID);
  } else {
    // Cuts the separator after the last entry: "A, B, " becomes "A, B". The list is not empty
    // here, so the text has at least those two characters.
    text.resize(text.size() - 2);
  }
  AppendLogRotOptional("TRoteamentoManager.ProcessOCOStrategyActive : [{}]", text);
}

// Applies a report about one leg: first to the order, if it is known, then to the broker's
// strategy. An unknown broker ends the handling, but an unknown account or order does not, because
// the broker's control is updated from the report's own ids.
void TRoutingOcoStrategies::ProcessOCOStrategyUpdate(TMessage& Message) {
  const auto update = Message.Take<StrategyOrderRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(update.nBrokerID);
  if (!broker) {
    AppendLogRoteamento(
        "TRoteamentoManager.ProcessOCOStrategyUpdate : Error - Broker not found :  BrokerID={} Conta={} "
        "nStrategyID={} ClOrdID={} nVelmarID={} ooType={} oetExecType={}",
        update.nBrokerID, update.strAccountID, update.nStrategyID, update.strClOrdID, update.nVelmarID,
        ToString(update.ooType), ToString(update.oetExecType));
    return;
  }
  std::string text;
  TRoteamentoOrder* order = nullptr;
  if (TRoteamentoAccount* account =
          broker->Accounts().GetAccountByID(update.strAccountID, TAccountLookup::alFind, {})) {
    order = account->OrderQueries().GetOrder(update.strClOrdID, update.nVelmarID, -1);
    if (order) {
      // Every type other than ooStart marks the order as an exit leg.
      order->m_OCO.SetOCOType(update.ooType == TOCOOrderType::ooStart ? TOCOType::ocoStart : TOCOType::ocoExit);
      order->SetStrategyID(update.nStrategyID);
      text = order->ToString();
    }
  } else {
    SendStatistic(c_stAccountNotFound, "ProcessOCOStrategyUpdate",
                  std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                  std::to_string(m_Manager.BrokerStates().AccountListTotal()));
    AppendLogError("TRoteamentoManager.ProcessOCOStrategyUpdate : Error : AccountNotFound BrokerID={} Conta={}",
                   update.nBrokerID, update.strAccountID);
  }
  // Still empty when either the account or the order was not found; one fallback serves both.
  if (text.empty()) {
    text = fmt::format(" BrokerID={} Conta={} StrategyID={} MessageID={} ClOrdID={} VelmarID={} Order=nil",
                       update.nBrokerID, update.strAccountID, update.nStrategyID, update.nMessageID, update.strClOrdID,
                       update.nVelmarID);
  }
  AppendLogRotOptional("TRoteamentoManager.ProcessOCOStrategyUpdate : {} ooType={} oetExecType={}", text,
                       ToString(update.ooType), ToString(update.oetExecType));
  // A closed strategy leaves control for good, even when its order is unknown here. Any other
  // report only updates a strategy that the broker already holds; it never adds one.
  if (update.oetExecType == TOrderExecType::oetClosedStrategy) {
    if (order) order->m_OCO.SetOCOStrategy(nullptr);
    RemoveFromControl(*broker, update.strAccountID, update.strSubAccountID, update.strClOrdID, update.nStrategyID, -1);
  } else if (OrderStrategyRecord* strategy = broker->OcoStrategies().GetStrategy(
                 update.strAccountID, update.strSubAccountID, update.strClOrdID, update.nStrategyID, -1)) {
    broker->OcoStrategies().UpdateStrategy(strategy, update, update.strClOrdID);
  }
}

// Files a strategy that belongs to a position and not to an order, so no order is looked up. A
// missing broker and a missing account share the one failure path, and both are logged as
// AccountNotFound.
void TRoutingOcoStrategies::ProcessOCOStrategyPosition(TMessage& Message) {
  const auto position = Message.Take<StrategyPositionRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(position.nBrokerID);
  if (broker && broker->Accounts().GetAccountByID(position.strAccountID, TAccountLookup::alFind, {})) {
    broker->OcoStrategies().AddStrategyPosition(position.strAccountID, position.strSubAccountID,
                                                position.Strategy.nStrategyID, position);
    AppendLogRotOptional("TRoteamentoManager.ProcessOCOStrategyPosition : BrokerID={} Conta={} SubConta={} AssetID{}",
                         position.nBrokerID, position.strAccountID, position.strSubAccountID,
                         position.AssetID.ToString());
    return;
  }
  SendStatistic(c_stAccountNotFound, "ProcessOCOStrategyPosition",
                std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                std::to_string(m_Manager.BrokerStates().AccountListTotal()));
  AppendLogError("TRoteamentoManager.ProcessOCOStrategyPosition : Error : AccountNotFound BrokerID={} Conta={}",
                 position.nBrokerID, position.strAccountID);
}

// Empties the queue of changed strategies, each change guarded on its own as in
// ProcessOCOStrategyActive. A change takes effect only if broker, account and order are all known.
// A missing broker or account goes into the closing report, while a missing order does not.
void TRoutingOcoStrategies::ProcessOCOStrategyModification(TMessage&) {
  std::string errors;
  std::string missing;
  while (auto change = m_Manager.HandOver().m_lstOCOStrategy.Get()) {
    const StrategyReturnRec& modified = *change;
    Guarded(
        [&] {
          TCorretora* broker = m_Manager.Brokers().FindBroker(modified.nBrokerID);
          if (!broker) missing += fmt::format(" BrokerID={}", modified.nBrokerID);
          TRoteamentoAccount* account =
              broker ? broker->Accounts().GetAccountByID(modified.strAccountID, TAccountLookup::alFind, {}) : nullptr;
          if (!account) {
            missing += fmt::format(" AccountID={}", modified.strAccountID);
          } else if (TRoteamentoOrder* order =
                         account->OrderQueries().GetOrder(modified.strClOrdID, modified.nVelmarID, -1)) {
            order->m_OCO.SetOCOStrategy(&modified.Strategy);
            // Asked after the new strategy is set, so a change that leaves the order without one
            // removes it from control, as does an order that has ended.
            if (order->m_OCO.OCOStrategy() && !IsFinalOrder(*order)) {
              PutUnderControl(*broker, modified.strAccountID, modified.strSubAccountID, modified.strClOrdID,
                              modified.Strategy.nStrategyID, *order,
                              "TRoteamentoManager.ProcessOCOStrategyModification : ERRO=Attempt to add removed OCO to "
                              "control");
            } else {
              RemoveFromControl(*broker, modified.strAccountID, modified.strSubAccountID, modified.strClOrdID,
                                modified.Strategy.nStrategyID, -1);
            }
            m_Manager.PendingOrderSignals().WithPendingRequests([&](TPendingRequests& pending) {
              auto& waiting = pending.m_dctPendingOCOStrategy;
              for (auto entry = waiting.begin(); entry != waiting.end(); ++entry) {
                const StrategyDelayRec& delay = entry->second;
                // Either id is enough for a match, but an empty client order id or a zero Velmar
                // id does not count, or two requests that both lack the id would match. Example: a
                // change with an empty client order id and Velmar id 42 drops the request waiting
                // under 42; with Velmar id 0 it drops none.
                if ((!modified.strClOrdID.empty() && delay.strClOrdID == modified.strClOrdID) ||
                    (modified.nVelmarID != 0 && delay.nVelmarID == modified.nVelmarID)) {
                  // The erase invalidates the iterator, so the loop must stop here. At most one
                  // waiting request is dropped for each change.
                  waiting.erase(entry);
                  break;
                }
              }
            });
          }
          // Written for each change that gets this far without an exception, also when the account
          // is unknown.
          AppendLogRotOptional(
              "TRoteamentoManager.ProcessOCOStrategyModification : BrokerID={} Conta={} SubConta={} ClOrdID={} "
              "VelmarID={} AccountFound={}",
              modified.nBrokerID, modified.strAccountID, modified.strSubAccountID, modified.strClOrdID,
              modified.nVelmarID, BoolToLogText(account != nullptr));
        },
        [&](const std::string& error) { errors += " " + error; });
  }
  if (!errors.empty() || !missing.empty()) {
    TExceptionObject::SilentException(
        &m_Manager,
        fmt::format("TRoteamentoManager.ProcessOCOStrategyModification: Error={} Missing={}", errors, missing));
  }
}

// The second half of ActiveStrategiesOfAccount: a strategy listed before its order was known waits
// under the client order id, and the order picks it up here. An order for which nothing waits
// passes through unchanged.
void TRoutingOcoStrategies::AddPendingStrategies(TRoteamentoOrder* Order) {
  if (!Order) {
    AppendLogRoteamento("TRoteamentoManager.AddPendingStrategies: ERROR Order=nil");
    return;
  }
  TCorretora* broker = m_Manager.Brokers().FindBroker(Order->AccDesc().nCorretoraID);
  const auto found = m_dctPendingStrategy.find(Order->ClOrdID());
  if (found == m_dctPendingStrategy.end()) return;
  const ActiveStrategyRec& waiting = found->second;
  Order->m_OCO.SetOCOStrategy(&waiting.StrategyRec);
  if (broker) {
    // A strategy may have been removed while it waited for its order. PutUnderControl then refuses
    // it, although the order has already been given the strategy.
    PutUnderControl(*broker, Order->Conta(), Order->SubConta(), Order->ClOrdID(), waiting.nStrategyID, *Order,
                    "TRoteamentoManager.AddPendingStrategies : ERRO=Attempt to add removed OCO to control");
  }
  AppendLogRotOptional("TRoteamentoManager.AddPendingStrategies: Corretora={} Conta={} ClOrdID={} StrategyID={}",
                       broker ? broker->GetNome() : std::string(), Order->Conta(), Order->ClOrdID(),
                       waiting.nStrategyID);
  // Erased last, because the reference used in the lines above points into this entry. It goes
  // whether or not the broker was found, so it is handed out once.
  m_dctPendingStrategy.erase(found);
}

// A waiting OCO bracket goes out once its account has no open order left on the asset.
void TRoutingOcoStrategies::CheckPengingOCOs(TRoteamentoAccount* Account, TRoteamentoOrder* Order) {
  if (!m_lstPengingOCO || !Account || !Order) return;
  auto& waiting = *m_lstPengingOCO;
  // Goes from the newest entry to the oldest and stops after the first one sent, so a single call
  // sends at most one bracket.
  for (std::size_t i = waiting.size(); i-- > 0;) {
    PendingOCORec& pending = waiting[i];
    // The entry must match the order in both asset and account, and the order must belong to the
    // account that was passed in, since that account's open orders are counted next.
    if (!(pending.OcoInfo.AssetID == Order->AssetID()) || !(pending.OcoInfo.AccDesc == Order->AccDesc()) ||
        Order->Conta() != Account->GetAccountDescription().strAccountID) {
      continue;
    }
    if (Account->GetTotalOpensOrders(Order->AssetID(), static_cast<std::uint8_t>(TOrderSide::bosUnknown), 0) != 0) {
      continue;
    }
    // The request is moved out before its entry is erased, as the erase ends the reference to it.
    // The entry is gone before AddOCOToPosition runs, so a further check made during that call
    // would not find it again.
    OCOToPositionRec request = std::move(pending.OcoInfo);
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    m_Manager.PositionActions().AddOCOToPosition(request, false);
    return;
  }
}

}  // namespace velmar

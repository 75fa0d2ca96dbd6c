/*
 * Handles the replies about trade and event history, risk limits, treasury bonds, account
 * challenges and simulator resets on behalf of the routing manager. FindHistoryResultHandler maps
 * a message id to its handler, which takes the payload out of the message or drains a hand-over
 * queue, finds the broker and account, updates the account and then tells the listeners. Updating
 * comes before notifying, so listeners read the new data. When the account is unknown, the
 * handlers differ: some report it, some ignore the message, and the treasury titles are parked.
 */
#include "routing/manager/routing_history_results.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/guarded.h"
#include "core/log_text.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/challenge_records.h"
#include "model/routing/history_records.h"
#include "model/routing/krovan_messages.h"
#include "model/routing/risk_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/treasury_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/backoffice/tesouro_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"

namespace velmar {
namespace {

// A run of the treasury title lists takes at most this many.
constexpr int c_nTesouroTitlesBatch = 100;

// The treasury result codes that the host is shown.
bool IsShownTesouroResult(std::uint8_t code) {
  // Codes 1 to 9 pass as a range and five others singly, so 9 is shown while 10, 11, 13 and 15 are
  // not.
  return (code >= 1 && code <= 9) || IsOneOf<std::uint8_t>(code, 12, 14, 16, 17, 200);
}

// Builds the tail of the trade history log lines. The two dates are those of the first and last
// entries as received; nothing is sorted or compared here.
std::string TradesSummary(const std::vector<PositionTradeRec>& trades) {
  if (trades.empty()) return " TotalTrades=0";
  std::string text;
  // An exception while formatting becomes the text itself, so a date that cannot be written does
  // not stop the history from being applied.
  Guarded(
      [&] {
        text = fmt::format(" TotalTrades={} FistDate={} LastDate={}", trades.size(),
                           DateTimeToLogStr(trades.front().dtDate), DateTimeToLogStr(trades.back().dtDate));
      },
      [&](const std::string& error) { text = "Error=" + error; });
  return text;
}

}  // namespace

TRoutingHistoryResults::TMessageHandler TRoutingHistoryResults::FindHistoryResultHandler(TMessageID id) {
  // Each handler takes fixed payload types, so an id may be mapped only to a handler whose Take
  // matches what the sender packed. The handlers that drain a queue ignore the message's content.
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      // Risk and edit-trade result codes and refused subscriber accounts are only released.
      {WM_KROVAN_TRADE_HISTORY_RETURN, &TRoutingHistoryResults::ProcessTradeHistory},
      {WM_KROVAN_TRADE_CHECKSUM_RETURN, &TRoutingHistoryResults::ProcessTradeChecksum},
      {WM_KROVAN_EVENT_HISTORY_RETURN, &TRoutingHistoryResults::ProcessEventHistoryReturn},
      {WM_KROVAN_SUBACCOUNT_RESULT_CODE, &TRoutingHistoryResults::ProcessSubAccountResult},
      {WM_KROVAN_RISK_RESULT_CODE, &TRoutingHistoryResults::ProcessReleasedResult},
      {WM_KROVAN_REJECT_SUBSCRIBER_ACCOUNT, &TRoutingHistoryResults::ProcessReleasedResult},
      {WM_PERFORMANCE_EDIT_TRADE_RESULT, &TRoutingHistoryResults::ProcessReleasedResult},
      {WM_KROVAN_RISK_LIMITS_RESULT, &TRoutingHistoryResults::ProcessRiskLimitsResult},
      {WM_TESOURO_LOGIN_RETURN, &TRoutingHistoryResults::ProcessTesouroLoginReturn},
      {WM_TESOURO_RESULT_RETURN, &TRoutingHistoryResults::ProcessTesouroResultReturn},
      {WM_TESOURO_USER_TITLES_RETURN, &TRoutingHistoryResults::ProcessTesouroUserTitles},
      {WM_TESOURO_INFO, &TRoutingHistoryResults::ProcessTesouroInfo},
      {WM_TESOURO_USERORDER, &TRoutingHistoryResults::ProcessTesouroUserOrder},
      {WM_TESOURO_USERORDER_LIST, &TRoutingHistoryResults::ProcessTesouroUserOrderList},
      {WM_TESOURO_CONNECTION_STATE, &TRoutingHistoryResults::ProcessTesouroState},
      {WM_KROVAN_ACCOUNT_CHALLENGE_RESULT, &TRoutingHistoryResults::ProcessAccountChallengeResult},
      {WM_KROVAN_ACCOUNT_CHALLENGE_INFO_RESULT, &TRoutingHistoryResults::ProcessAccountChallengeInfoResult},
      {WM_SIMRESETACCOUNT_RESULT, &TRoutingHistoryResults::ProcessSimResetAccountResult},
  };
  return FindHandler(c_arHandlers, id);
}

// Trade and event history.

void TRoutingHistoryResults::ProcessTradeHistory(TMessage& Message) {
  auto history = Message.Take<KrovanTradeHistoryListRec>();
  // A wallet's history belongs to the wallet manager alone: no broker is made and no account looked up.
  if (history.nWalletID != 0) {
    // The sub-account is left empty and the wallet id fills the fourth place, which makes this the
    // description of a wallet.
    const TAccountDescription AccDesc(history.nBrokerID, history.strAccount, {}, history.nWalletID);
    TWalletManager* wallets = m_Manager.GetWalletManager();
    // Clearing comes first so that a repeated reply replaces the earlier trades instead of adding
    // to them. In the other order the trades just received would be wiped.
    wallets->Orders().ClearHistoryTrades(AccDesc);
    wallets->Orders().AddTradesHistory(AccDesc, history.lstTrades);
    return;
  }
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(history.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(history.strAccount, TAccountLookup::alFind, "") : nullptr;
  // The summary is built before the account is checked because both the error report and the
  // normal log line use it.
  const std::string summary = TradesSummary(history.lstTrades);
  // With no account to hold them, the trades are dropped after the report.
  if (!account) {
    return m_Manager.Queries().ReportBackOfficeAccountMissing(
        "ProcessTradeHistory",
        fmt::format("TRoteamentoManager.ProcessTradeHistory : Error : AccountNotFound BrokerID={} Conta={}{}",
                    history.nBrokerID, history.strAccount, summary));
  }
  AppendLogRotOptional("TRoteamentoManager.ProcessTradeHistory : BrokerID={} Conta={}{}", history.nBrokerID,
                       history.strAccount, summary);
  // Listeners hear of the history only when the account's TradeHistory returns true.
  if (account->History().TradeHistory(history)) m_Manager.Subscribers().NotifyAccountTradeHistory(broker, account);
}

void TRoutingHistoryResults::ProcessTradeChecksum(TMessage& Message) {
  const auto checksum = Message.Take<KrovanTradeHistoryChecksumRec>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(checksum.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(checksum.strAccount, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    return m_Manager.Queries().ReportBackOfficeAccountMissing(
        "ProcessTradeChecksum",
        fmt::format("TRoteamentoManager.ProcessTradeChecksum : Error : AccountNotFound BrokerID={} Conta={}",
                    checksum.nBrokerID, checksum.strAccount));
  }
  AppendLogRotOptional("TRoteamentoManager.ProcessTradeChecksum : BrokerID={} Conta={} Checksum={}", checksum.nBrokerID,
                       checksum.strAccount, checksum.nChecksum);
  // The checksum goes to the account's history alone; this handler notifies no listener.
  account->History().TradeChecksum(checksum);
}

void TRoutingHistoryResults::ProcessEventHistoryReturn(TMessage& Message) {
  const auto events = Message.Take<KrovanOrderEventHistoryReturnRec>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(events.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(events.strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    // The statistic carries how many accounts of the list have been processed and how many there
    // are. Values such as 3 and 10 show that the reply came while the list was still being worked
    // through.
    SendStatistic(TVelmarStatisticType::stRotAccountNotFound, "ProcessEventHistoryReturn",
                  std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                  std::to_string(m_Manager.BrokerStates().AccountListTotal()));
    AppendLogRotOptional("TRoteamentoManager.ProcessEventHistoryReturn : Error : AccountNotFound BrokerID={} Conta={}",
                         events.nBrokerID, events.strAccountID);
    return;
  }
  // The events are passed on without being stored here. The order is looked up just for the
  // listeners, and the lookup's result is handed over unchecked.
  m_Manager.Subscribers().NotifyEventList(broker, events.lstEvent,
                                          account->OrderQueries().GetOrder(events.strClOrdID, -1, -1), account);
}

// Results that the library does not act on.

void TRoutingHistoryResults::ProcessSubAccountResult(TMessage&) {
  // The message is only a wake-up; the results sit in the hand-over queue. Each Get removes one
  // and its value is discarded, until an empty return ends the loop.
  while (m_Manager.HandOver().m_lstSubAccountResult.Get()) {
  }
}

void TRoutingHistoryResults::ProcessReleasedResult(TMessage& Message) {
  // Taking the payload into a local lets its destructor release it when the handler returns. All
  // three ids mapped to this handler must therefore carry a KrovanMessageResultRec.
  [[maybe_unused]] const auto released = Message.Take<KrovanMessageResultRec>();
}

void TRoutingHistoryResults::ProcessRiskLimitsResult(TMessage& Message) {
  const auto limits = Message.Take<KrovanRiskLimitsUpdateRec>();
  // The broker is only looked up, never created, so limits for an unknown broker or account are
  // ignored.
  TCorretora* broker = m_Manager.Brokers().FindBroker(limits.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(limits.strAccountID, TAccountLookup::alFind, "") : nullptr;
  // The account test comes first, as the update is called through that pointer. Listeners are told
  // only when the update returns true.
  if (account && account->Definitions().UpdateRiskLimits(&limits)) {
    m_Manager.Subscribers().NotifyRiskLimitsUpdate(account);
  }
}

// Treasury bonds: the user's titles and orders go to the account and the treasury listeners, the service's state to
// the treasury-bond manager.

void TRoutingHistoryResults::ProcessTesouroLoginReturn(TMessage&) {}

void TRoutingHistoryResults::ProcessTesouroResultReturn(TMessage& Message) {
  // The broker id is unpacked because it is part of the payload; the host receives the message
  // text alone.
  const auto [result, nBrokerID] = Message.Take<TesouroResultMessage, std::int32_t>();
  if (!IsShownTesouroResult(result.ResultCode)) return;
  // The global is read once into a local, so the pointer tested is the one called.
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(result.strMessage);
}

// Takes waiting title lists from the hand-over queue, at most one batch a run. Each list is
// guarded on its own, so an exception in one leaves the others to be handled, and the error texts
// are gathered for a single report at the end.
void TRoutingHistoryResults::ProcessTesouroUserTitles(TMessage&) {
  std::string errors;
  for (int n = 0; n < c_nTesouroTitlesBatch; ++n) {
    std::optional<TesouroAccountListRec> titles = m_Manager.HandOver().m_mhTesouroTitles.Get();
    if (!titles) break;
    Guarded(
        [&] {
          TCorretora* broker = m_Manager.Brokers().FindBroker(titles->nBrokerID);
          TRoteamentoAccount* account =
              broker ? broker->Accounts().GetAccountByID(titles->strAccountID, TAccountLookup::alFind, "") : nullptr;
          if (account) {
            account->Treasury().UpdateTesouroTitles(&titles->lstData);
            // This return leaves only the lambda; the loop goes on to the next list.
            return NotifyUserTitlesChange(&m_Manager, m_lstTesouroSubscribers, broker, account);
          }
          LogStructured("TRoteamentoManager.ProcessTesouroUserTitles: [AccountNotFound] | BrokerID=%d AccountID=%s",
                        {titles->nBrokerID, titles->strAccountID}, {}, TLogLevel::llError);
          // The list is parked under a key made from broker and account. The key is computed in
          // its own statement because the next one moves the record away, and argument evaluation
          // order would not guarantee that it was read first. A newer list for the same account
          // replaces the parked one.
          const std::uint64_t key = CalcAccountHashKey(titles->nBrokerID, titles->strAccountID, 0);
          m_Manager.ParkedResults().m_dctPendingTesouro.AddOrSetValue(key, std::move(*titles));
        },
        [&](const std::string& error) { errors += " " + error; });
  }
  // The queue is re-armed with no delay so that lists beyond the batch get their turn: 250 waiting
  // lists need three runs. This happens before the errors are reported, so a failed list does not
  // hold up the rest.
  m_Manager.HandOver().m_mhTesouroTitles.Resend(0);
  if (!errors.empty()) {
    TExceptionObject::SilentException(&m_Manager, "TRoteamentoManager.ProcessTesouroUserTitles: Error=" + errors);
  }
}

void TRoutingHistoryResults::ProcessTesouroInfo(TMessage& Message) {
  const auto info = Message.Take<TesouroInfoRec>();
  // The definition may arrive for a broker not yet known, so one is created to hold it. Listeners
  // are then told each time, with no comparison against the previous definition.
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(info.nBrokerId);
  if (!broker) return;
  broker->ServiceState().UpdateTesouroDefinition(info);
  m_Manager.Subscribers().NotifyBrokerChanged(broker);
}

void TRoutingHistoryResults::ProcessTesouroUserOrder(TMessage& Message) {
  auto order = Message.Take<TesouroUserOrderRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(order.nBrokerID);
  // The lookup reads the account id out of the order, so it has to finish before the order is
  // moved into the account. An order for an unknown account is ignored without a report, unlike
  // the list below.
  if (TRoteamentoAccount* account =
          broker ? broker->Accounts().GetAccountByID(order.strAccountID, TAccountLookup::alFind, "") : nullptr) {
    account->Treasury().AddTesouroUserOrder(std::move(order));
    NotifyTesouroUserOrdersChange(&m_Manager, m_lstTesouroSubscribers, broker, account);
  }
}

void TRoutingHistoryResults::ProcessTesouroUserOrderList(TMessage& Message) {
  auto [nBrokerID, strAccountID, orders] = Message.Take<std::int32_t, std::string, std::vector<TesouroUserOrderRec>>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    return m_Manager.Queries().ReportBackOfficeAccountMissing(
        "ProcessTesouroUserOrderList",
        fmt::format("TRoteamentoManager.ProcessTesouroUserOrderList : Error : AccountNotFound BrokerID={} Conta={}",
                    nBrokerID, strAccountID));
  }
  // The account is lent a pointer to a local list, which ends with this call. One notification
  // covers the whole list.
  account->Treasury().UpdateTesouroUserOrders(&orders);
  NotifyTesouroUserOrdersChange(&m_Manager, m_lstTesouroSubscribers, broker, account);
}

// Runs for the server's own state message and also when TRoutingDisconnect reports a lost
// connection with a message it builds itself.
void TRoutingHistoryResults::ProcessTesouroState(TMessage& Message) {
  const auto [nBrokerID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
  // The broker's state is changed before the manager is looked for, so the broker records it even
  // when there is no treasury manager. When ChangeTesouroState returns false, nothing further is
  // logged or passed on.
  if (!broker || !broker->ServiceState().ChangeTesouroState(State)) return;
  TTesouroManager* manager = g_TesouroManager;
  if (!manager) return;
  AppendLogRotOptional("TRoteamentoManager.ProcessTesouroState : BrokerID={} ConnectionState={}", nBrokerID,
                       ToString(State));
  manager->UpdateTesouroState(broker, State);
}

// Challenge and simulator.

void TRoutingHistoryResults::ProcessAccountChallengeResult(TMessage& Message) {
  const auto update = Message.Take<KrovanAccountChallengeUpdateRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(update.nBrokerID);
  if (TRoteamentoAccount* account =
          broker ? broker->Accounts().GetAccountByID(update.strAccount, TAccountLookup::alFind, "") : nullptr) {
    // The update is applied first, because the notification carries only the broker and account
    // and listeners must read the new values from the account.
    account->RiskState().ApplyChallengeUpdate(update);
    m_Manager.Subscribers().BackOffice().NotifyAccountInfoChange(broker, account);
  }
}

void TRoutingHistoryResults::ProcessAccountChallengeInfoResult(TMessage& Message) {
  const auto info = Message.Take<KrovanAccountChallengeInfoRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(info.nBrokerID);
  // Works as for the challenge result, with the information record instead: an unknown broker or
  // account means that nothing is applied and no listener is called.
  if (TRoteamentoAccount* account =
          broker ? broker->Accounts().GetAccountByID(info.strAccount, TAccountLookup::alFind, "") : nullptr) {
    account->RiskState().ApplyAccountChallengeInfo(info);
    m_Manager.Subscribers().BackOffice().NotifyAccountInfoChange(broker, account);
  }
}

void TRoutingHistoryResults::ProcessSimResetAccountResult(TMessage& Message) {
  // As an example of the narrowing below, a 64-bit id of 4294967301, which is 2^32 + 5, gives
  // broker 5. A low half with all bits set gives -1.
  const auto reset = Message.Take<TSimResetAccount>();
  // The broker id travels in 64 bits; its low half is the id.
  const auto nBrokerID = static_cast<std::int32_t>(static_cast<std::uint32_t>(reset.nBrokerID));
  if (TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID)) {
    // The reset cleans the orders of the account and sub-account named in the reply. An unknown
    // broker is ignored, and this handler itself notifies no listener.
    broker->Accounts().CleanOrdersAccountByID(reset.strAccount, reset.strSubAccount);
  }
}

}  // namespace velmar

/*
 * Applies back-office messages about sub-accounts, plans, groups and account risk to the broker
 * and account that they name, and tells the subscribers. FindSubAccountHandler picks the handler
 * by message id; the definition lists share ApplySubAccountResult, which creates what is missing
 * and notifies only on a change. Many handlers then requeue the results parked for the broker,
 * because its account may exist by now. Margin and zeroing states that cannot be applied yet wait
 * in two pending stores, which ProcessRiskAccountList empties into each account that it defines.
 * Two requests go the other way, to the routing feed.
 */
#include "routing/manager/routing_sub_accounts.h"

#include <fmt/format.h>

#include "core/message_handlers.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/ports/routing_feed.h"
#include "model/routing/challenge_records.h"
#include "model/routing/krovan_messages.h"
#include "platform/number_text.h"
#include "routing/accounts/challenge_ranking_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

TRoutingSubAccounts::TMessageHandler TRoutingSubAccounts::FindSubAccountHandler(TMessageID id) {
  // Each handler reads its payload by type and position, so an id must be paired with the handler
  // that expects exactly what its sender packed. The compiler does not check this pairing, as all
  // handlers have the same signature.
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_SUBACCOUNT_LIST_RETURN, &TRoutingSubAccounts::ProcessSubAccountList},
      {WM_KROVAN_SUBACCOUNT_PLAN_LIST_RETURN, &TRoutingSubAccounts::ProcessSubAccountPlanList},
      {WM_KROVAN_SUBACCOUNT_GROUP_LIST_RETURN, &TRoutingSubAccounts::ProcessSubAccountGroupList},
      {WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN, &TRoutingSubAccounts::ProcessSubAccountBrokerage},
      {WM_KROVAN_SUBACCOUNT_PROPINFO_RETURN, &TRoutingSubAccounts::ProcessSubAccountPropInfoReturn},
      {WM_KROVAN_SUBACCOUNT_LOSSES, &TRoutingSubAccounts::ProcessSubAccountLosses},
      {WM_KROVAN_SUBACCOUNT_ASSETCLASS, &TRoutingSubAccounts::ProcessSubAccountAssetClass},
      {WM_KROVAN_SUBACCOUNT_PNLBLOCK, &TRoutingSubAccounts::ProcessSubAccountPnlBlock},
      {WM_KROVAN_SUBACCOUNT_ASSETRISK, &TRoutingSubAccounts::ProcessSubAccountAssetRisk},
      {WM_KROVAN_SUBACCOUNT_ASSETLIST, &TRoutingSubAccounts::ProcessSubAccountAssetList},
      {WM_KROVAN_SUBACCOUNT_PLAN_PREFIX_RETURN, &TRoutingSubAccounts::ProcessSubAccountPlanPrefix},
      {WM_KROVAN_RISK_ACCOUNT_RETURN, &TRoutingSubAccounts::ProcessRiskAccountList},
      {WM_KROVAN_RISK_GROUP_RETURN, &TRoutingSubAccounts::ProcessRiskGroupList},
      {WM_KROVAN_RISK_INFO_MARGEM, &TRoutingSubAccounts::ProcessRiskInfoMargem},
      {WM_KROVAN_RISK_ZEROING_MONITOR, &TRoutingSubAccounts::ProcessRiskZeroingMonitor},
      {WM_CHALLENGE_RANKING_UPDATE, &TRoutingSubAccounts::ProcessChallengeRankingUpdate},
      {WM_CHAMPIONSHIP_OWNED_ACCOUNTS_UPDATE, &TRoutingSubAccounts::ProcessChampionshipOwnedAccountsUpdate},
  };
  return FindHandler(c_arHandlers, id);
}

// Sub-account definitions. The broker and the account are created when missing; an update that changed nothing tells
// nobody. Results parked for the broker are tried again afterwards.

template <class Update, class Notify>
void TRoutingSubAccounts::ApplySubAccountResult(std::int32_t nBrokerID, const std::string& strAccountID,
                                                std::string_view strHandler, const std::string& strDetail,
                                                Update&& update, Notify&& notify) {
  // The broker may still come back null. Then the account is null too, nothing is updated, and the
  // log line below shows the result with Notify=false.
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(strAccountID, TAccountLookup::alFindOrCreate,
                                                 fmt::format("TRoteamentoManager.{}", strHandler))
             : nullptr;
  // The null test has to come first, since update dereferences the account. Update returns whether
  // it changed something, and that alone decides on the notification.
  const bool bNotify = account && update(*account);
  if (bNotify) notify(broker, account);
  AppendLogRoteamento("TRoteamentoManager.{} : Corretora={} Conta={}{} Notify={}", strHandler, nBrokerID, strAccountID,
                      strDetail, BoolToLogText(bNotify));
}

namespace {

std::string CountText(std::size_t nCount) { return fmt::format(" Count={}", nCount); }

// An update of the account's sub-accounts themselves or of their plans and groups.
template <class Arg, class List>
bool ApplyUpdate(bool (TAccountSubAccounts::*update)(Arg), TRoteamentoAccount& Account, List& list) {
  // The class inside the member pointer's type selects the overload:
  // &TAccountSubAccounts::UpdateSubAccountDefinition lands here,
  // &TAccountSubAccountPlans::UpdateSubAccountPlanPrefix in the next one. Arg is deduced apart
  // from List, so the update may take its list by plain or const reference.
  return (Account.SubAccounts().*update)(list);
}
template <class Arg, class List>
bool ApplyUpdate(bool (TAccountSubAccountPlans::*update)(Arg), TRoteamentoAccount& Account, List& list) {
  return (Account.SubAccountPlans().*update)(list);
}

}  // namespace

// A result that names its broker and account with a list for the account: the account takes the list, the listeners
// hear of a change, and the results parked for the broker are tried again.
template <class Record, class List, class Update, class Notify>
void TRoutingSubAccounts::ApplySubAccountList(TMessage& Message, std::string_view strHandler, List Record::*Field,
                                              Update update, Notify notify) {
  auto [nBrokerID, result] = Message.Take<std::int32_t, Record>();
  // A reference into the local result. Both lambdas below capture by reference and run before
  // ApplySubAccountResult returns; keeping them for later would leave them dangling.
  List& list = result.*Field;
  // The count text is built as an argument, before the update runs, so the log shows the number of
  // items received even if the update alters the list.
  ApplySubAccountResult(
      nBrokerID, result.strAccountID, strHandler, CountText(list.size()),
      [&](TRoteamentoAccount& a) { return ApplyUpdate(update, a, list); },
      [&](TCorretora* b, TRoteamentoAccount* a) { (m_Manager.Subscribers().*notify)(b, a); });
  // Runs even when nothing changed: the call above may have created the broker or the account,
  // which can be all that a parked result was waiting for.
  m_Manager.ParkedReplay().RequeuePendingByBroker(nBrokerID);
}

// A list of items whose first names the account; an empty list names none and changes nothing.
template <class Item, class Update, class Notify>
void TRoutingSubAccounts::ApplySubAccountItems(TMessage& Message, std::string_view strHandler, Update update,
                                               Notify notify) {
  auto [nBrokerID, items] = Message.Take<std::int32_t, std::vector<Item>>();
  // Leaves before the broker is looked up, so an empty list creates no broker, writes no log line
  // and requeues nothing.
  if (items.empty()) return;
  // The whole list goes to the account of the first item. The other items' account IDs are not
  // looked at here, so a message has to carry the items of one account.
  ApplySubAccountResult(
      nBrokerID, items.front().strAccountID, strHandler, "",
      [&](TRoteamentoAccount& a) { return ApplyUpdate(update, a, items); },
      [&](TCorretora* b, TRoteamentoAccount* a) { (m_Manager.Subscribers().*notify)(b, a); });
  m_Manager.ParkedReplay().RequeuePendingByBroker(nBrokerID);
}

void TRoutingSubAccounts::ProcessSubAccountList(TMessage& Message) {
  ApplySubAccountList(Message, "ProcessSubAccountList", &KrovanSubAccountReturn::lstSubAccounts,
                      &TAccountSubAccounts::UpdateSubAccountDefinition, &TRoutingSubscribers::NotifySubAccountList);
}

void TRoutingSubAccounts::ProcessSubAccountPlanList(TMessage& Message) {
  ApplySubAccountList(Message, "ProcessSubAccountPlanList", &KrovanSubAccountPlanReturn::lstSubAccountPlans,
                      &TAccountSubAccountPlans::UpdateSubAccountPlanDefinition,
                      &TRoutingSubscribers::NotifySubAccountPlan);
}

void TRoutingSubAccounts::ProcessSubAccountAssetClass(TMessage& Message) {
  ApplySubAccountList(Message, "ProcessSubAccountAssetClass", &KrovanSubAccountAssetClassReturn::lstAssetClass,
                      &TAccountSubAccountPlans::UpdateSubAccountAssetClass, &TRoutingSubscribers::NotifySubAccountPlan);
}

void TRoutingSubAccounts::ProcessSubAccountPnlBlock(TMessage& Message) {
  // Same record and same list field as the plan list, but a different update. Only the member
  // pointer separates the two, so swapping them would still compile.
  ApplySubAccountList(Message, "ProcessSubAccountPnlBlock", &KrovanSubAccountPlanReturn::lstSubAccountPlans,
                      &TAccountSubAccountPlans::UpdateSubAccountPnlBlock, &TRoutingSubscribers::NotifySubAccountPlan);
}

void TRoutingSubAccounts::ProcessSubAccountGroupList(TMessage& Message) {
  ApplySubAccountList(Message, "ProcessSubAccountGroupList", &KrovanSubAccountGroupReturn::lstSubAccountGroups,
                      &TAccountSubAccountPlans::UpdateSubAccountGroupDefinition,
                      &TRoutingSubscribers::NotifySubAccountGroup);
}

void TRoutingSubAccounts::ProcessSubAccountAssetRisk(TMessage& Message) {
  // The item type is spelled out because it appears in no argument and cannot be deduced; the
  // update and notify types can.
  ApplySubAccountItems<SubAssetRisk>(Message, "ProcessSubAccountAssetRisk",
                                     &TAccountSubAccountPlans::UpdateAssetRiskCripto,
                                     &TRoutingSubscribers::NotifySubAccountPlan);
}

void TRoutingSubAccounts::ProcessSubAccountPlanPrefix(TMessage& Message) {
  ApplySubAccountItems<ForexPrefixRequest>(Message, "ProcessSubAccountPlanPrefix",
                                           &TAccountSubAccountPlans::UpdateSubAccountPlanPrefix,
                                           &TRoutingSubscribers::NotifySubAccountPlan);
}

// The only one of its kind that tries nothing parked again.
void TRoutingSubAccounts::ProcessSubAccountAssetList(TMessage& Message) {
  auto [nBrokerID, list] = Message.Take<std::int32_t, SubAccountPlanListRequest>();
  // Calls the common step directly because this update takes two arguments, the profile ID and the
  // list, while the list templates pass only one.
  ApplySubAccountResult(
      nBrokerID, list.strAccountID, "ProcessSubAccountAssetList", fmt::format(" ProfileID={}", list.nProfileID),
      [&](TRoteamentoAccount& a) {
        return a.SubAccountPlans().UpdateSubAccountPlanAssetList(list.nProfileID, list.lstAssetsAllowed);
      },
      [this](TCorretora* b, TRoteamentoAccount* a) { m_Manager.Subscribers().NotifySubAccountPlan(b, a); });
}

// Brokerage, blocking and loss limits: for an account that exists already.

void TRoutingSubAccounts::ProcessSubAccountBrokerage(TMessage& Message) {
  const auto [nBrokerID, result] = Message.Take<std::int32_t, KrovanSubAccountBrokerageReturn>();
  // The broker is created when missing, but the account is only looked up: brokerage rules do not
  // bring an account into being.
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(result.strAccountID, TAccountLookup::alFind, "") : nullptr;
  bool bNotify = false;
  if (account) {
    // The crypto rules are only logged here.
    bNotify = account->BrokerageRules().UpdateSubAccountBrokerage(&result.lstBrokerages, &result.lstBrokeragesPrefix,
                                                                  nullptr);
    if (bNotify) m_Manager.Subscribers().NotifySubAccountBrokerage(broker, account);
  } else {
    // Also reached when the broker is null, since the account is null then too.
    m_Manager.Queries().ReportBackOfficeAccountMissing(
        "ProcessSubAccountBrokerage",
        fmt::format("TRoteamentoManager.ProcessSubAccountBrokerage : Error : AccountNotFound BrokerID={} Conta={}",
                    nBrokerID, result.strAccountID));
  }
  AppendLogRoteamento("TRoteamentoManager.ProcessSubAccountBrokerage : Corretora={} Conta={} Notify={}", nBrokerID,
                      result.strAccountID, BoolToLogText(bNotify));
  // Generic, so that it serves the plain and the crypto rules alike. The rules are logged whether
  // or not the update changed anything.
  const auto logRule = [](const auto& rule) {
    AppendLogRoteamento(
        "TRoteamentoManager.ProcessSubAccountBrokerage : Brokerage={} ISSTax={} Emoluments={} dtStart={}",
        FloatToStr(rule.curBrokerage.ToExtended()), FloatToStr(rule.sISSTax), FloatToStr(rule.sEmoluments),
        DateToStr(rule.dtStart));
  };
  for (const auto& rule : result.lstBrokerages) logRule(rule);
  // Logged apart from the others because these rules also carry a prefix and a validity flag.
  for (const auto& rule : result.lstBrokeragesPrefix) {
    AppendLogRoteamento(
        "TRoteamentoManager.ProcessSubAccountBrokerage : Prefix={} Brokerage={} ISSTax={} Emoluments={} dtStart={} "
        "Valid={}",
        rule.strPrefix, FloatToStr(rule.curBrokerage.ToExtended()), FloatToStr(rule.sISSTax),
        FloatToStr(rule.sEmoluments), DateToStr(rule.dtStart), BoolToLogText(rule.bValid));
  }
  for (const auto& rule : result.lstCriptoBrokerages) logRule(rule);
}

void TRoutingSubAccounts::ProcessSubAccountPropInfoReturn(TMessage& Message) {
  // Here the record comes before the broker ID, the reverse of the other pairs in these handlers.
  // The order has to match the payload.
  const auto [prop, nBrokerID] = Message.Take<SubAccountPropDesc, std::int32_t>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(prop.strAccountID, TAccountLookup::alFind, "") : nullptr;
  // An unknown account is not created; the message then ends in the log line with Notify=false. A
  // change is told as an account change, not as a plan change.
  const bool bNotify = account && account->SubAccounts().UpdateSubAccountDisable(prop.bBlocked);
  if (bNotify) m_Manager.Subscribers().NotifyAccountChange(broker, account);
  AppendLogRoteamento("TRoteamentoManager.ProcessSubAccountPropInfoReturn : Corretora={} Conta={} Blocked={} Notify={}",
                      nBrokerID, prop.strAccountID, BoolToLogText(prop.bBlocked), BoolToLogText(bNotify));
}

void TRoutingSubAccounts::ProcessSubAccountLosses(TMessage& Message) {
  const auto [nBrokerID, losses] = Message.Take<std::int32_t, std::vector<KrovanSubAccountLosses>>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  // The empty test must precede front(), which is undefined on an empty vector. Unknown brokers
  // are not created for losses, and this exit leaves no log line.
  if (!broker || losses.empty()) return;
  TRoteamentoAccount* account =
      broker->Accounts().GetAccountByID(losses.front().strAccountID, TAccountLookup::alFind, "");
  // As with the item lists, the first entry names the account and the whole vector goes to it.
  if (account && account->SubAccounts().UpdateSubAccountLosses(losses))
    m_Manager.Subscribers().NotifySubAccountPlan(broker, account);
}

// Risk definitions of the accounts and the broker's risk groups.

void TRoutingSubAccounts::ProcessRiskAccountList(TMessage& Message) {
  // Find gives a pointer that may be null, so a message without this payload is logged and dropped
  // instead of being read.
  auto* payload = Message.Find<std::int32_t, TRiskAccountMap>();
  if (!payload) {
    AppendLogRoteamento("TRoteamentoManager.ProcessRiskAccountList : TotalAcc=Nil");
    return;
  }
  const std::int32_t nBrokerID = std::get<0>(*payload);
  // Moved out of the message, whose own map must not be relied on afterwards.
  const TRiskAccountMap definitions = std::move(std::get<1>(*payload));
  AppendLogRoteamento("TRoteamentoManager.ProcessRiskAccountList : TotalAcc={} BrokerID={}", definitions.size(),
                      nBrokerID);
  // A long list is told once for all its accounts.
  const bool bSmall = definitions.size() < 10;
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
  if (broker) {
    for (const auto& [id, definition] : definitions) {
      // Accounts are matched by the account name inside the definition, not by the map's key.
      TRoteamentoAccount* account = broker->Accounts().GetAccountByID(
          definition.strAccount, TAccountLookup::alFindOrCreate, "TRoteamentoManager.ProcessRiskAccountList");
      if (!account) {
        AppendLogRoteamento("TRoteamentoManager.ProcessRiskAccountList: Account not found {}", definition.strAccount);
        // One account that cannot be created does not stop the rest of the list.
        continue;
      }
      // The update stands before bSmall on purpose: with the operands swapped, the short circuit
      // would skip the update for every long list. With 9 definitions each changed account is told
      // by itself; with 10 none is, and the single call after the loop covers them.
      if (account->Definitions().UpdateRiskDefinition(&definition) && bSmall)
        m_Manager.Subscribers().NotifyRiskAccountChange(broker, account);
      // After the definition, because a margin state is held back until the account has one. Both
      // calls run even if the definition did not change, so waiting states are still picked up.
      ProcessPendingRiskMargem(broker, account);
      ProcessPendingRiskZeroing(broker, account);
    }
    // The null account stands for the whole broker. Changes are not counted for a long list, so
    // this goes out even if no definition differed.
    if (!bSmall) m_Manager.Subscribers().NotifyRiskAccountChange(broker, nullptr);
  }
  // Outside the broker test, so it runs for a null broker too.
  m_Manager.ParkedReplay().RequeuePendingByBroker(nBrokerID);
}

void TRoutingSubAccounts::ProcessRiskGroupList(TMessage& Message) {
  auto* payload = Message.Find<std::int32_t, std::vector<KrovanRiskGroupRec>>();
  if (!payload) return;
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(std::get<0>(*payload));
  // Risk groups belong to the broker, so no account is looked up and none is created. A list that
  // changes nothing tells nobody.
  if (broker && broker->Definition().UpdateRiskGroupsList(std::get<1>(*payload)))
    m_Manager.Subscribers().NotifyRiskGroupChange(broker);
}

// Margin and zeroing states.

void TRoutingSubAccounts::ProcessRiskInfoMargem(TMessage& Message) {
  auto margin = Message.Take<KrovanRiskMargemRec>();
  // Copied out first, because the record may be moved into the pending store before the ID is
  // needed for the requeue at the end.
  const std::int32_t nBrokerID = margin.nBrokerID;
  // The broker is only looked up, while the account is created when missing. A margin state for an
  // unknown broker therefore goes to the pending store and creates nothing.
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(margin.strAccountID, TAccountLookup::alFindOrCreate,
                                                 "TRoteamentoManager.ProcessRiskInfoMargem")
             : nullptr;
  // Without the account's risk definition a margin state means nothing yet.
  if (account && account->Definitions().AccountRisk()) {
    account->RiskState().UpdateInfoMargem(margin);
    m_Manager.Subscribers().NotifyRiskInfoMargemChange(broker, account);
  } else {
    // Waits here until a risk account list defines this broker's account; ProcessPendingRiskMargem
    // applies it then. An account just created by the lookup above normally takes this path at
    // first.
    AddPendingRiskMargem(std::move(margin));
  }
  m_Manager.ParkedReplay().RequeuePendingByBroker(nBrokerID);
}

void TRoutingSubAccounts::ProcessRiskZeroingMonitor(TMessage& Message) {
  auto monitor = Message.Take<KrovanRiskZeroingMonitorRec>();
  const std::int32_t nBrokerID = monitor.nBrokerID;
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(monitor.strAccount, TAccountLookup::alFindOrCreate,
                                                 "TRoteamentoManager.ProcessRiskZeroingMonitor")
             : nullptr;
  // No risk definition is needed here, unlike for the margin. A state is held back only when there
  // is no account at all, as with an unknown broker.
  if (account) {
    // The risk state receives its own heap record through the unique_ptr. The local monitor is
    // moved from here, which is why the broker ID was copied before.
    account->RiskState().UpdateZeroingMonitor(std::make_unique<KrovanRiskZeroingMonitorRec>(std::move(monitor)));
    m_Manager.Subscribers().NotifyRiskZeroingMonitorChange(broker, account);
  } else {
    AddPendingRiskZeroing(std::move(monitor));
  }
  m_Manager.ParkedReplay().RequeuePendingByBroker(nBrokerID);
}

void TRoutingSubAccounts::AddPendingRiskMargem(KrovanRiskMargemRec Record) {
  m_PendingRiskMargem.Add(std::move(Record));
}

void TRoutingSubAccounts::AddPendingRiskZeroing(KrovanRiskZeroingMonitorRec Record) {
  m_PendingRiskZeroing.Add(std::move(Record));
}

// Both pointers are dereferenced at once, so neither may be null. The caller runs this only after
// it has handed the account its risk definition, which is what the margin was waiting for.
void TRoutingSubAccounts::ProcessPendingRiskMargem(TCorretora* Corretora, TRoteamentoAccount* Account) {
  std::vector<KrovanRiskMargemRec> pending = m_PendingRiskMargem.Take(Corretora->CorretoraID(), Account->AccountID());
  if (pending.empty()) return;
  LogStructured("TRoteamentoManager.ProcessPendingRiskMargem : BrokerID=%d Conta=%s Pending=%d",
                {Corretora->CorretoraID(), Account->AccountID(), pending.size()});
  // Applied one after another in the order in which the store hands them over, then told once:
  // three waiting states make three updates and one notification.
  for (const KrovanRiskMargemRec& margin : pending) Account->RiskState().UpdateInfoMargem(margin);
  m_Manager.Subscribers().NotifyRiskInfoMargemChange(Corretora, Account);
}

void TRoutingSubAccounts::ProcessPendingRiskZeroing(TCorretora* Corretora, TRoteamentoAccount* Account) {
  std::vector<KrovanRiskZeroingMonitorRec> pending =
      m_PendingRiskZeroing.Take(Corretora->CorretoraID(), Account->AccountID());
  if (pending.empty()) return;
  LogStructured("TRoteamentoManager.ProcessPendingRiskZeroing : BrokerID=%d Conta=%s Pending=%d",
                {Corretora->CorretoraID(), Account->AccountID(), pending.size()});
  // The loop variable is not const because each record is moved into a heap record of its own,
  // handed to the risk state. The vector holds only moved-from records afterwards.
  for (KrovanRiskZeroingMonitorRec& monitor : pending) {
    Account->RiskState().UpdateZeroingMonitor(std::make_unique<KrovanRiskZeroingMonitorRec>(std::move(monitor)));
  }
  m_Manager.Subscribers().NotifyRiskZeroingMonitorChange(Corretora, Account);
}

// Clears margin states only. Zeroing states have their own call below, so a caller that wants
// nothing left waiting for a broker needs both.
void TRoutingSubAccounts::ClearPendingRiskMargemByBroker(std::int32_t nBrokerID) {
  m_PendingRiskMargem.ClearByBroker(nBrokerID);
}

void TRoutingSubAccounts::ClearPendingRiskZeroingByBroker(std::int32_t nBrokerID) {
  m_PendingRiskZeroing.ClearByBroker(nBrokerID);
}

// Requests for an account.

bool TRoutingSubAccounts::RequestRiskAllocation(std::int32_t a_nCorretoraID, const std::string& a_strAccountID,
                                                bool a_bSendHistory) {
  TCorretora* broker = m_Manager.Brokers().FindBroker(a_nCorretoraID);
  // False means only that the broker is unknown. An unknown account or an absent feed still gives
  // true.
  if (!broker) return false;
  // An empty account ID means all accounts of the broker. A named account that does not exist has
  // nothing to clear, but the request still goes out with its ID.
  if (!a_strAccountID.empty()) {
    if (TRoteamentoAccount* account = broker->Accounts().GetAccountByID(a_strAccountID, TAccountLookup::alFind, "")) {
      // The clearing comes before the request, so it cannot wipe entries that arrive in answer to
      // it. It happens even when a_bSendHistory is false.
      account->RiskState().ClearAllocationHistory();
    }
  } else {
    for (const auto& [id, account] : broker->Accounts().AccountItems()) account->RiskState().ClearAllocationHistory();
  }
  // The ID is drawn before the feed is tested, so one is used up and logged even if no request can
  // be sent.
  const std::int64_t nMessageID = broker->OrderSupport().GetNewMessageID("", 0);
  // The global is read once into a local, so the pointer tested is the pointer used.
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoRequestRiskAllocation(a_nCorretoraID, nMessageID, a_strAccountID, a_bSendHistory);
  }
  AppendLogRoteamento("TRoteamentoManager.RequestRiskAllocation : BrokerID={} Account={} SendHistory={} MessageID={}",
                      a_nCorretoraID, a_strAccountID, BoolToLogText(a_bSendHistory), nMessageID);
  return true;
}

// Serves both subscribing and unsubscribing, by the flag. The account ID is passed on without a
// lookup, so true says that the broker is known, not that the account exists or that a request was
// sent.
bool TRoutingSubAccounts::RequestAccountChallenge(std::int32_t a_nCorretoraID, const std::string& a_strAccountID,
                                                  bool a_bSubscribe) {
  TCorretora* broker = m_Manager.Brokers().FindBroker(a_nCorretoraID);
  if (!broker) return false;
  const std::int64_t nMessageID = broker->OrderSupport().GetNewMessageID("", 0);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoAccountChallengeSubscribe(a_nCorretoraID, a_strAccountID, nMessageID, a_bSubscribe);
  }
  AppendLogRoteamento("TRoteamentoManager.RequestAccountChallenge : BrokerID={} Account={} Subscribe={} MessageID={}",
                      a_nCorretoraID, a_strAccountID, BoolToLogText(a_bSubscribe), nMessageID);
  return true;
}

// Challenge rankings go to their manager, which takes them over.

void TRoutingSubAccounts::ProcessChallengeRankingUpdate(TMessage& Message) {
  // No broker or account is looked up here, no subscriber is told and nothing is requeued: all of
  // the handling is left to the ranking manager, as in the handler below.
  ChallengeRankingManager().ProcessUpdate(Message.Take<TChallengeRankingUpdateRec>());
}

void TRoutingSubAccounts::ProcessChampionshipOwnedAccountsUpdate(TMessage& Message) {
  ChallengeRankingManager().ProcessOwnedAccountsUpdate(Message.Take<TChampionshipOwnedAccountsUpdateRec>());
}

}  // namespace velmar

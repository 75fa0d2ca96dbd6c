// What a broker asks of the routing server when its services come up, when a trading day starts and when the server
// changes its accounts or operators. Connector thread.
#include <fmt/format.h>

#include "logging/log.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_feed.h"
#include "model/routing/algo_requests.h"
#include "platform/date_time.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// Asks the routing server for positions, histories and back office data, and trims the broker's
// accounts and operators to what the server reports. RequestData and DateChanged are the broad
// entry points: both subscribe positions and the back office, and the first also goes through the
// accounts one by one. SubscribeBackOffice sets m_bBackOfficeRequested and DateChanged clears it,
// which allows one subscription per day. CleanAccountList and UpdateOperator collect the keys to
// drop before removing them, since removal would disturb the running loop.
bool IsUp(TBrokerConnectionState state) { return state >= hcsConnected && state <= hcsBrokerConnected; }

}  // namespace

void TCorretora::RequestData() {
  m_PositionSubscriptions.SubscribePositions();
  SubscribeBackOffice();
  for (const auto& account : m_dctAccounts.Values()) {
    account->ClearRequests();
    RequestAccountData(*account, true, true);
    account->Invalidate();
  }
  AppendLogRoteamento("TCorretora.RequestData: BrokerID={}", m_nCorretoraID);
}

bool TCorretora::RequestAccountData(TRoteamentoAccount& Account, bool /*bClearReportForm*/,
                                    bool /*a_bRequestingAllAccounts*/) {
  // Both the account and the broker's capabilities must allow requests, or nothing below is asked.
  // The two flags in the signature are ignored, so their values change nothing.
  if (!Account.CanRequestData() || !m_Capabilities.CanSendKrovanRequest()) return false;
  Account.Leverages().RequestPendingConfigTicker();
  Account.RequestOrderHistory(false);
  Account.RequestPendingExtrato();
  if (IReplayManager* replay = g_ReplayManager; replay && replay->HasActiveReplay()) Account.RequestReplayHistory();
  if (const TRotConfigManager* settings = Settings(); settings && settings->ChartOrders().GraphicTrades())
    Account.RequestTradeHistory();
  Account.RequestSubAccounts();
  // Either the broker's access type or the account's own flag is enough, so a challenge account at
  // another kind of broker is covered too.
  if (m_batAccessType == TBrokerAccessType::batChallenge || Account.GetIsChallenge()) {
    if (TRoteamentoManager* manager = m_Roteamento)
      manager->SubAccounts().RequestAccountChallenge(m_nCorretoraID, Account.AccountID(), true);
  }
  return false;
}

void TCorretora::RequestAccountBrenicData(TRoteamentoAccount& Account) { Account.RequestActiveOCOStrategies(); }

void TCorretora::RequestAllAccountBrenicData() {
  // RequestAccountBrenicData has no such check, so its direct callers have to make sure of OCO
  // support themselves.
  if (!HasOCOSupport()) return;
  for (const auto& account : m_dctAccounts.Values()) RequestAccountBrenicData(*account);
}

// The strategies stay until the service reports them again.
void TCorretora::ClearAllAccountBrenicData() {}

void TCorretora::RequestDumbarData() { RequestAllAccountDumbarData(); }

// Accounts have no algorithmic-order manager here, so the histories are asked from day 0.
void TCorretora::RequestAllAccountDumbarData() {
  // Tested before message IDs are drawn. IsUp compares enum order, so a state placed between
  // hcsConnected and hcsBrokerConnected counts as up.
  if (!IsUp(m_DumbarState)) return;
  IRoutingFeed* feed = g_RoutingFeed;
  if (!feed) return;
  const TDateTime reference = 0;
  TTaskHistoryRequest tasks{.nBrokerID = m_nCorretoraID,
                            .nMessageID = GetNewMessageID("", 0),
                            .dtBegin = DateOf(reference),
                            .dtEnd = EndOfTheDay(reference)};
  // Copied before tasks is moved from, because its values can't be relied on afterwards. The copy
  // then gets a message ID of its own.
  TTaskHistoryRequest cares = tasks;
  feed->RequestTaskHistory(std::move(tasks));
  cares.nMessageID = GetNewMessageID("", 0);
  feed->RequestCareHistory(std::move(cares));
}

// Only an account with an algorithmic-order manager has task and care-order data, and none has one here.
void TCorretora::RequestAccountDumbarData(TRoteamentoAccount& /*Account*/) {}

void TCorretora::ClearAllAccountDumbarData() {
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->DumbarRemoveHistoryRequest(m_nCorretoraID);
    feed->DumbarRemoveCareHistoryRequest(m_nCorretoraID);
  }
}

void TCorretora::ResetAllAccountRequests() {
  m_PositionSubscriptions.ForgetPositionRequest();
  for (const auto& account : m_dctAccounts.Values()) account->ClearRequests();
}

// Once for the whole broker, per connection and day.
void TCorretora::SubscribeBackOffice() {
  if (!m_bHasBackOffice || !IsOneOf(m_BackOfficeServiceState, hcsConnected, hcsBrokerConnected)) return;
  IRoutingFeed* feed = g_RoutingFeed;
  if (!feed || !feed->KrovanCanSendMessage()) return;
  if (!m_bBackOfficeRequested) {
    feed->RoteamentoBackOfficeSubscribePosition(m_nCorretoraID, GetNewMessageID("", 0), "");
  }
  // Reached only when the checks above pass, so a call made while the service or the feed is not
  // ready leaves the flag clear and a later call can still subscribe.
  m_bBackOfficeRequested = true;
  AppendLogRoteamento("TCorretora.SubscribeBackOffice: BrokerID={}", m_nCorretoraID);
}

void TCorretora::DateChanged() {
  m_bRequestOrders = true;
  // Has to be cleared before SubscribeBackOffice runs below, or a broker subscribed the day before
  // would send no new subscription.
  m_bBackOfficeRequested = false;
  RequestDumbarData();
  m_PositionSubscriptions.SubscribePositions();
  RequestAllAccountBrenicData();
  SubscribeBackOffice();
  AppendLogRoteamento("TCorretora.DateChanged: BrokerID={}", m_nCorretoraID);
}

// Removes the accounts other than the one in AccountDef, or all of them when it is null, and
// returns whether at least one went. With accounts A1, A2 and A3 and a definition for A2, the list
// to remove holds A1 and A3. Without m_bCanEraseAcc nothing is touched.
bool TCorretora::CleanAccountList(const AccountDesc* AccountDef) {
  if (!m_bCanEraseAcc) return false;
  std::vector<std::string> removed;
  for (const std::string& id : m_dctAccounts.Keys()) {
    if (!AccountDef || id != AccountDef->strContaID) removed.push_back(id);
  }
  bool result = false;
  for (const std::string& id : removed) {
    TRoteamentoAccount* account = FindAccount(id);
    if (!account) continue;
    account->SetIsValid(false);
    // The routing manager's recalculation set lets go of the account before it is freed.
    FreeAccount(RemoveAccountFromDictionary(id));
    result = true;
    if (AccountDef) {
      AppendLogRoteamento("TCorretora.CleanAccountList: Deleted Account={} CorretoraID={} m_bCanEraseAcc={} bValid={}",
                          AccountDef->strContaID, m_nCorretoraID, BoolToLogText(m_bCanEraseAcc),
                          BoolToLogText(AccountDef->bValid));
    }
  }
  return result;
}

// A full update destroys the known operators and builds them anew. A partial one marks them
// invalid, updates the listed ones in place and then removes those still invalid, so a null list
// in a partial update removes them all.
void TCorretora::UpdateOperator(const std::vector<OperatorRec>* lstOpertors, bool bFull) {
  if (bFull) {
    m_dctOperatorGHP.Clear();
  } else {
    for (const auto& oper : m_dctOperatorGHP.Values()) oper->SetValid(false);
  }
  if (lstOpertors) {
    for (const OperatorRec& record : *lstOpertors) {
      // A GHP that comes twice in the list is inserted by its first record and updated by the
      // second.
      if (const auto* known = m_dctOperatorGHP.Find(record.strGHP)) {
        (*known)->Update(record);
        AppendLogRoteamento("TCorretora.UpdateOperator: Update : strGHP={} AccountCount={}", record.strGHP,
                            record.lstAccounts.size());
        continue;
      }
      auto oper = std::make_unique<TRoteamentoOperator>(m_Roteamento, this, record.strGHP);
      oper->Update(record);
      m_dctOperatorGHP.Add(record.strGHP, std::move(oper));
      AppendLogRoteamento("TCorretora.UpdateOperator: Insert : strGHP={} AccountCount={}", record.strGHP,
                          record.lstAccounts.size());
    }
  }
  std::vector<std::string> invalid;
  for (const auto& [id, oper] : m_dctOperatorGHP) {
    if (!oper->Valid()) invalid.push_back(id);
  }
  for (const std::string& id : invalid) m_dctOperatorGHP.RemoveStable(id);
}

}  // namespace velmar

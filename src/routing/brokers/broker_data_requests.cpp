// What a broker asks of the routing server when its services come up, when a trading day starts and when the server
// changes its accounts or operators. Connector thread.
#include <fmt/format.h>

#include "logging/log.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_feed.h"
#include "model/routing/algo_requests.h"
#include "platform/date_time.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_data_requests.h"
#include "routing/brokers/corretora.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// Compares by the order of the enum, so each state declared between hcsConnected and
// hcsBrokerConnected counts as up. Reordering that enum changes the answer.
bool IsUp(TBrokerConnectionState state) { return state >= hcsConnected && state <= hcsBrokerConnected; }

}  // namespace

// The broker-wide subscriptions go first, then each account in turn. An account is cleared before
// it is asked, because clearing it afterwards would act on the requests just made.
void TBrokerDataRequests::RequestData() {
  m_Corretora.PositionSubscriptions().SubscribePositions();
  SubscribeBackOffice();
  for (const auto& account : m_Corretora.Accounts().AccountItems().Values()) {
    account->ClearRequests();
    // The result is ignored, as it carries no information, and both flags are unnamed in the
    // definition, so their values change nothing.
    RequestAccountData(*account, true, true);
    account->History().Invalidate();
  }
  AppendLogRoteamento("TCorretora.RequestData: BrokerID={}", m_Corretora.CorretoraID());
}

bool TBrokerDataRequests::RequestAccountData(TRoteamentoAccount& Account, bool /*bClearReportForm*/,
                                             bool /*a_bRequestingAllAccounts*/) {
  // Both the account's own state and the broker's capabilities must allow requests. If either
  // refuses, none of the requests below is made, and the caller gets the same result as after a
  // full round.
  if (!Account.RequestState().CanRequestData() || !m_Corretora.Capabilities().CanSendKrovanRequest()) return false;
  Account.Leverages().RequestPendingConfigTicker();
  Account.HistoryRequests().RequestOrderHistory(false);
  Account.Statements().RequestPendingExtrato();
  // A missing replay manager counts as no replay, and a manager without an active replay adds no
  // request.
  if (IReplayManager* replay = g_ReplayManager; replay && replay->HasActiveReplay())
    Account.HistoryRequests().RequestReplayHistory();
  // Trade history is asked just for charts that show the trades. Settings may be null, which skips
  // the request.
  if (const TRotConfigManager* settings = m_Corretora.Settings(); settings && settings->ChartOrders().GraphicTrades())
    Account.History().RequestTradeHistory();
  Account.RequestSubAccounts();
  // Either mark is enough: a challenge broker covers its accounts, and a single account can be one
  // on its own.
  if (m_Corretora.IsChallenge() || Account.GetIsChallenge()) {
    m_Corretora.Services().RequestAccountChallenge(m_Corretora.CorretoraID(), Account.AccountID(), true);
  }
  return false;
}

// Makes no check of its own. RequestAllAccountBrenicData tests the OCO support once before its
// loop, so a direct caller has to know that the support is there.
void TBrokerDataRequests::RequestAccountBrenicData(TRoteamentoAccount& Account) {
  Account.RequestActiveOCOStrategies();
}

void TBrokerDataRequests::RequestAllAccountBrenicData() {
  // Needs the defined support and a Brenic state of hcsBrokerConnected. At hcsConnected alone no
  // strategy is asked.
  if (!m_Corretora.Definition().HasOCOSupport()) return;
  for (const auto& account : m_Corretora.Accounts().AccountItems().Values()) RequestAccountBrenicData(*account);
}

// The strategies stay until the service reports them again.
void TBrokerDataRequests::ClearAllAccountBrenicData() {}

void TBrokerDataRequests::RequestDumbarData() { RequestAllAccountDumbarData(); }

// Accounts have no algorithmic-order manager here, so the histories are asked from day 0.
void TBrokerDataRequests::RequestAllAccountDumbarData() {
  // Without the service or the feed the call ends silently, and nothing is remembered for later.
  // DateChanged makes the request again.
  if (!IsUp(m_Corretora.ServiceState().DumbarState())) return;
  IRoutingFeed* feed = g_RoutingFeed;
  if (!feed) return;
  const TDateTime reference = 0;
  TTaskHistoryRequest tasks{.nBrokerID = m_Corretora.CorretoraID(),
                            .nMessageID = m_Corretora.OrderSupport().GetNewMessageID("", 0),
                            .dtBegin = DateOf(reference),
                            .dtEnd = EndOfTheDay(reference)};
  // The copy has to be taken before the move below, after which the contents of tasks can no
  // longer be relied on.
  TTaskHistoryRequest cares = tasks;
  feed->RequestTaskHistory(std::move(tasks));
  // The copy still carries the id of the task request, so the care-order request gets one of its
  // own.
  cares.nMessageID = m_Corretora.OrderSupport().GetNewMessageID("", 0);
  feed->RequestCareHistory(std::move(cares));
}

// Only an account with an algorithmic-order manager has task and care-order data, and none has one here.
void TBrokerDataRequests::RequestAccountDumbarData(TRoteamentoAccount& /*Account*/) {}

// Withdraws both histories by broker id. Without a feed it does nothing.
void TBrokerDataRequests::ClearAllAccountDumbarData() {
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->DumbarRemoveHistoryRequest(m_Corretora.CorretoraID());
    feed->DumbarRemoveCareHistoryRequest(m_Corretora.CorretoraID());
  }
}

// Sends nothing: it forgets what was asked, for the broker's positions and for each account.
void TBrokerDataRequests::ResetAllAccountRequests() {
  m_Corretora.PositionSubscriptions().ForgetPositionRequest();
  for (const auto& account : m_Corretora.Accounts().AccountItems().Values()) account->ClearRequests();
}

// Once for the whole broker, per connection and day.
void TBrokerDataRequests::SubscribeBackOffice() {
  // RequestData, DateChanged and a changed back-office definition all come through here, so the
  // conditions are tested in this one place.
  if (!m_Corretora.Definition().HasBackOffice() ||
      !IsOneOf(m_Corretora.ServiceState().BackOfficeState(), hcsConnected, hcsBrokerConnected))
    return;
  IRoutingFeed* feed = g_RoutingFeed;
  // Leaves before the flag is set, so a later call can still send the subscription.
  if (!feed || !feed->KrovanCanSendMessage()) return;
  if (!m_bBackOfficeRequested) {
    feed->RoteamentoBackOfficeSubscribePosition(m_Corretora.CorretoraID(),
                                                m_Corretora.OrderSupport().GetNewMessageID("", 0), "");
  }
  // Set once the feed could send. Later calls skip the request but still write the log line.
  m_bBackOfficeRequested = true;
  AppendLogRoteamento("TCorretora.SubscribeBackOffice: BrokerID={}", m_Corretora.CorretoraID());
}

// The back-office flag is cleared before SubscribeBackOffice runs. In the opposite order the flag
// of the day before would suppress the new day's subscription.
void TBrokerDataRequests::DateChanged() {
  m_bRequestOrders = true;
  m_bBackOfficeRequested = false;
  RequestDumbarData();
  m_Corretora.PositionSubscriptions().SubscribePositions();
  RequestAllAccountBrenicData();
  SubscribeBackOffice();
  AppendLogRoteamento("TCorretora.DateChanged: BrokerID={}", m_Corretora.CorretoraID());
}

}  // namespace velmar

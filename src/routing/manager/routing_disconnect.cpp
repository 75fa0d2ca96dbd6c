// The reset when a logged-in routing connection is lost.
#include "routing/manager/routing_disconnect.h"

#include "logging/log.h"
#include "model/routing/krovan_messages.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"

namespace velmar {

// The brokers go first, then the copy instances, and only then are the pending results, risk
// requests, password check and confirmations dropped, so listeners called during the walks run
// while that pending data still exists. The manager's own lists of brokers and accounts are not
// emptied here.
void TRoutingDisconnect::Disconnect() {
  if (m_Manager.Brokers().CorretoraItems().Count() > 0) {
    AppendLogRoteamento("TRoteamentoManager.Disconnect : BEGIN");
    // Listeners may call the host, so the walk keeps ids, not iterators.
    std::vector<std::int32_t> ids;
    for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) ids.push_back(id);
    // DisconnectBroker looks each id up afresh, so a broker that a listener removed earlier in the
    // walk is passed over.
    for (const std::int32_t id : ids) DisconnectBroker(id);
  }
  // A copy instance is the server's, not a broker's: it is told of the lost connection even when no broker is known.
  std::vector<std::int64_t> instances;
  for (const auto& [id, instance] : m_Manager.GetWalletManager()->CopyQueries().Instances()) instances.push_back(id);
  // These ids are copied out for the same reason: the loop stays valid even if handling one state
  // changes the map of instances.
  for (const std::int64_t id : instances) {
    TMessage copy(WM_COPY_CONNECTION_STATE, static_cast<std::int32_t>(id), TBrokerConnectionState::hcsDisconnected);
    m_Manager.BrokerStates().ProcessBrokerCopyState(copy);
  }
  // The count has to be read before the parked results are cleared below; nothing is logged when
  // it is zero.
  if (const std::size_t nHeld = m_Manager.ParkedResults().m_dctPendingFinancialBalance.Count(); nHeld > 0) {
    AppendLogRotOptional("TRoteamentoManager.DisposePendingFinancialBalance{}", nHeld);
  }
  m_Manager.ParkedResults().ClearConnectionData();
  m_Manager.SubAccounts().ClearPendingRiskMargemByBroker(-1);
  m_Manager.SubAccounts().ClearPendingRiskZeroingByBroker(-1);
  m_Manager.RoutingPassword().State().SetPendingValidatePassword(false);
  m_Manager.Confirmations().ClearDelayedMessages();
  // The wallet manager is told only when the lookup finds one.
  if (TWalletManager* wallets = m_Manager.FindWalletManager()) wallets->OnDisconnect();
  m_Manager.PositionIntake().ClearAccountsToRecalc();
  AppendLogRoteamento("TRoteamentoManager.Disconnect : END");
}

// Positions lose their up-to-date mark before any listener is called, so a listener that looks at
// an account during the notification already finds it stale.
void TRoutingDisconnect::DisconnectBroker(std::int32_t nBrokerID) {
  using enum TBrokerConnectionState;
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  if (!broker) return;
  for (const auto& [accountID, account] : broker->Accounts().AccountItems())
    account->Positions().SetFullUpdatedPosition(false);
  // Listeners are called only when ChangeConnectionState returns true, and the status they get is
  // read back after the change.
  if (broker->ServiceState().ChangeConnectionState(hcsDisconnected, 0)) {
    m_Manager.Subscribers().NotifyBrokerConnectionStateChange(
        broker, TBrokerConnectionService::csKrovan,
        broker->ServiceState().GetStatusConnection(TBrokerConnectionService::csKrovan));
  }
  // The listeners just called may have removed the broker, which would leave the old pointer
  // dangling, so it is fetched again before the back-office state is touched.
  broker = m_Manager.Brokers().FindBroker(nBrokerID);
  if (!broker) return;
  if (broker->ServiceState().ChangeBackOfficeState(hcsDisconnected)) {
    m_Manager.Subscribers().NotifyBrokerConnectionStateChange(
        broker, TBrokerConnectionService::csBackOffice,
        broker->ServiceState().GetStatusConnection(TBrokerConnectionService::csBackOffice));
  }
  // The other services end with the connection that carried them, as if the server had said so.
  TMessage tesouro(WM_TESOURO_CONNECTION_STATE, nBrokerID, hcsDisconnected);
  // The handler is called directly rather than through the message queue. It unpacks an int32 id
  // followed by the state, so the message must be built with those types in that order.
  m_Manager.HistoryResults().ProcessTesouroState(tesouro);
  TMessage algo(WM_DUMBAR_CONNECTION_STATE, nBrokerID, hcsDisconnected);
  m_Manager.BrokerStates().ProcessBrokerAlgoState(algo);
  TMessage wallet(WM_WALLET_CONNECTION_STATE, nBrokerID, hcsDisconnected);
  m_Manager.BrokerStates().ProcessBrokerWalletState(wallet);
  // This message carries zero in place of the broker's id, so it is the same for each broker
  // walked.
  TMessage sarvell(WM_SARVELL_CONNECTION_STATE, std::int32_t{0}, hcsDisconnected);
  m_Manager.BrokerStates().ProcessBrokerSarvellState(sarvell);
  // The strategy state travels as one record, unlike the id and state pairs above.
  TMessage strategy(WM_OCO_STRATEGY_CONNECTION_STATE, KrovanConnectionStateRec{nBrokerID, hcsDisconnected});
  m_Manager.BrokerStates().ProcessBrokerStrategyState(strategy);
}

}  // namespace velmar

// The wallet manager's answers to events of the routing manager and of the copy service: listener slots, the
// routing-password result, a new trading day, the copy service's state, lost connections, performance reports and
// copy-service instances.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/copy_trading_manager.h"
#include "routing/positions/wallet_manager.h"
#include "routing/positions/wallet_notifications.h"
#include "routing/positions/wallet_position.h"

namespace velmar {

// Routing listener slots: only a changed account matters, as wallets may have waited for it.

void TWalletManager::OnAccountChange(TCorretora* /*Corretora*/, TRoteamentoAccount* /*Account*/) {
  // The event's broker and account are ignored, so a change of any account makes the lists go
  // through their pending full-history work.
  m_Lists.ProcessPendingFullHistory();
}

// These slots have empty bodies, so the events that arrive through them leave the wallets
// untouched.
void TWalletManager::OnConnectionStateChange(TCorretora*, TBrokerConnectionState, TBrokerConnectionService) {}
void TWalletManager::OnOrderChange(TCorretora*, TRoteamentoAccount*, TOrderUpdateType, TRoteamentoOrder*) {}
void TWalletManager::OnOrderListChange(TCorretora*, TRoteamentoAccount*) {}
void TWalletManager::OnOrderEventListChange(TCorretora*, TRoteamentoAccount*, const std::vector<KrovanOrderEventRec>&,
                                            TRoteamentoOrder*) {}
void TWalletManager::OnPasswordChange(TAuthResult, bool, const std::string&) {}
void TWalletManager::OnGHPInfoChange(TCorretora*) {}

// The routing-password result reaches the copy-trading commands that wait for it.
void TWalletManager::AuthResult(std::uint8_t Result, const std::string& /*Password*/) {
  m_CopyCommands.AuthResult(Result);
}

// The trading day.

void TWalletManager::DateChanged(bool bUTC, std::int32_t nCustomTZone) {
  AppendLogRoteamento("TWalletManager.DateChanged : Start");
  const std::vector<std::int32_t>* brokers = nullptr;
  // The value -100 stands for no particular zone and leaves the broker list null, which the loop
  // below reads as no filter by broker.
  if (nCustomTZone != -100) {
    const auto& zones = m_Manager.Clock().BrokerTimeZones();
    const auto found = zones.find(nCustomTZone);
    brokers = found == zones.end() ? nullptr : &found->second;
  }
  // A zone without an entry also leaves the list null, so this test keeps it apart from -100;
  // without it, an unknown zone would roll the day for wallets of every broker.
  if (nCustomTZone == -100 || brokers) {
    for (const auto& [id, wallet] : m_dctWallets) {
      // With a zone whose list holds brokers 5 and 8, a wallet at broker 7 is skipped here, while
      // one at broker 8 goes on to the UTC check.
      if (brokers && std::ranges::find(*brokers, wallet->BrokerID()) == brokers->end()) continue;
      TCorretora* broker = nullptr;
      // The day changes only for wallets whose broker is found and keeps its day on the same clock
      // as the event: bUTC true reaches the UTC brokers, false the others.
      if (m_Manager.Brokers().TryGetBrokerByID(wallet->BrokerID(), broker) && broker &&
          broker->Capabilities().BrokerUseUTC() == bUTC) {
        wallet->DateChanged();
      }
    }
  }
  // The copy-trading manager gets the event unfiltered, even when no wallet matched, and does its
  // own selection from the same two arguments.
  if (m_CopyTradingsManager) m_CopyTradingsManager->DateChanged(bUTC, nCustomTZone);
  AppendLogRoteamento("TWalletManager.DateChanged : End");
}

// The copy service.

bool TWalletManager::ChangeSarvellState(TBrokerConnectionState NewState) {
  // A repeated state ends here, before the previous state is overwritten, so the last state always
  // differs from the current one after a change.
  if (NewState == m_SarvellServiceState) return false;
  m_LastSarvellServiceState = m_SarvellServiceState;
  AppendLogRoteamento("TWalletManager.ChangeSarvellState : OldState={} NewState={}",
                      ToString(m_LastSarvellServiceState), ToString(NewState));
  m_SarvellServiceState = NewState;
  // The range test relies on the order of the enum: a value placed between these two would count
  // as connected.
  const auto connected = [](TBrokerConnectionState state) {
    return state >= TBrokerConnectionState::hcsConnected && state <= TBrokerConnectionState::hcsBrokerConnected;
  };
  // Only a rise from below hcsConnected asks the service for its data again; a move between two
  // connected states sends nothing. The new state is already stored when the requests go out.
  if (connected(NewState) && m_LastSarvellServiceState < TBrokerConnectionState::hcsConnected) {
    m_CopyQueries.RequestAllSarvell();
    m_CopyQueries.RequestAllSubscribedPositionResume();
  }
  return true;
}

// Lost connections.

void TWalletManager::OnDisconnect() {
  m_Intake.ClearPending();
  // Instances stay in the map and are only marked invalid, so lookups by id still find them after
  // the connection is lost.
  for (const auto& [id, instance] : m_CopyQueries.Instances()) instance->SetIsValid(false);
  for (const auto& [id, wallet] : m_dctWallets) wallet->Reports().ClearRequests();
}

// Performance reports.

void TWalletManager::ProcessPerformanceRequestFailed(RequestPerformance& Record) {
  const TAccountDescription AccDesc(Record.nBrokerID, Record.strAccount, Record.strSubAccount, Record.nWalletID);
  // A failure for a wallet that is no longer known is dropped silently.
  if (TWalletPosition* wallet = GetWalletByDescription(AccDesc))
    wallet->Reports().ServerRequestFailedReportPerformance();
}

void TWalletManager::ProcessPerformanceReportUpdateResult(KrovanReportPerformance& Record) {
  const TAccountDescription AccDesc(Record.nBrokerID, Record.strAccountID, Record.strSubAccountID, Record.nWalletID);
  TWalletPosition* wallet = GetWalletByDescription(AccDesc);
  // An update without its operation has nothing to apply, and the pointer is dereferenced below.
  if (!wallet || !Record.FullOperation) return;
  // The wallet may take the operation over; its id is read first.
  const auto nOperationID = static_cast<std::int64_t>(Record.FullOperation->nOperationID);
  if (wallet->Reports().UpdateReportPerformance(*Record.FullOperation, false)) {
    // Subscribers hear of the update only when the wallet's reports accepted it, and receive the
    // id saved before that call.
    TRoutingSubscribers::NotifyWalletReportUpdate(m_lstReportSubscribers, wallet, Record, nOperationID);
  }
}

void TWalletManager::ProcessPerformanceReportHistoryResult(KrovanReportPerformance& Record) {
  const TAccountDescription AccDesc(Record.nBrokerID, Record.strAccountID, Record.strSubAccountID, Record.nWalletID);
  if (TWalletPosition* wallet = GetWalletByDescription(AccDesc)) {
    wallet->Reports().HistoryResultReportPerformance(Record);
    // The wallet takes in the history first, so subscribers that read it find the new data. They
    // are told unconditionally, with 0 in place of an operation id because the result covers no
    // single operation.
    TRoutingSubscribers::NotifyWalletReportUpdate(m_lstReportSubscribers, wallet, Record, 0);
  } else {
    AppendLogRotOptional("TWalletManager.ProcessPerformanceReportHistoryResult : WalletID={}", Record.nWalletID);
  }
}

}  // namespace velmar

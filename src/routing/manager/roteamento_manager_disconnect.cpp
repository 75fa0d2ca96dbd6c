// The reset when a logged-in routing connection is lost: every service of every broker is marked disconnected and what
// was pending for that connection goes. Brokers, accounts, orders and listeners stay for the next connection.
#include "logging/log.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

void TRoteamentoManager::Disconnect() {
  if (m_dctCorretora.Count() > 0) AppendLogRoteamento("TRoteamentoManager.Disconnect : BEGIN");
  m_ParkedResults.ClearConnectionData();
  m_PasswordState.SetPendingValidatePassword(false);
  m_dctToRecalcAndNotify.reset();
  AppendLogRoteamento("TRoteamentoManager.Disconnect : END");
}

}  // namespace velmar

// The server's risk control of the accounts: its rules and its summary lines, handed to the brokers and told to the
// listeners.
#include <vector>

#include "logging/log.h"
#include "model/routing/risk_rules.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

void TRoteamentoManager::ProcessVelmarRiskInnerInfo(TMessage& Message) {
  auto [nBrokerID, rules] = Message.Take<std::int32_t, TVelmarRiskInner>();
  TCorretora* broker = m_Brokers.FindBroker(nBrokerID);
  if (!broker) return;
  broker->ServerRisk().UpdateVelmarRiskInnerInfo(&rules);
  AppendLogRoteamento("TRoteamentoManager.ProcessVelmarRiskInnerInfo : {}", rules.ToString());
  m_Subscribers.NotifyVelmarRiskInnerInfoChange(broker, rules);
}

void TRoteamentoManager::ProcessVelmarRiskInnerSummary(TMessage& Message) {
  auto [nBrokerID, summaries] = Message.Take<std::int32_t, std::vector<TVelmarRiskInnerSummary>>();
  TCorretora* broker = m_Brokers.FindBroker(nBrokerID);
  if (!broker) return;
  for (const TVelmarRiskInnerSummary& summary : summaries) {
    AppendLogRoteamento("TRoteamentoManager.ProcessVelmarRiskInnerSummary : {}", summary.ToString());
    broker->ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  }
  m_Subscribers.NotifyVelmarRiskInnerSummaryChange(broker, nullptr);
}

}  // namespace velmar

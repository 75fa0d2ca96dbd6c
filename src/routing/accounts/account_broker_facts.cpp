#include "routing/accounts/account_broker_facts.h"

#include "routing/accounts/roteamento_basic_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"

namespace velmar {

TAccountBrokerFacts::TAccountBrokerFacts(const TRoteamentoBasicAccount& Account)
    : m_Account(Account), m_bIsCripto(IsCriptoBroker(Account.GetCorretoraID())) {}

TRotConfigManager* TAccountBrokerFacts::Settings() const {
  if (TCorretora* broker = m_Account.Corretora()) return broker->Settings();
  TRoteamentoManager* routing = m_Account.Roteamento();
  return routing ? routing->Settings() : nullptr;
}

std::uint8_t TAccountBrokerFacts::GetCorretoraFeedID() const {
  TCorretora* broker = m_Account.Corretora();
  return broker ? broker->FeedID() : 255;
}

std::string TAccountBrokerFacts::GetCorretoraName() const {
  TCorretora* broker = m_Account.Corretora();
  return broker ? broker->GetNome() : "";
}

std::int32_t TAccountBrokerFacts::AgentID() const {
  TCorretora* broker = m_Account.Corretora();
  return broker ? broker->AgentID() : -1;
}

bool TAccountBrokerFacts::BrokerIsTest() const {
  TCorretora* broker = m_Account.Corretora();
  return broker && broker->IsTest();
}

bool TAccountBrokerFacts::BrokerIsSimulator() const {
  TCorretora* broker = m_Account.Corretora();
  return broker && broker->IsSimulator();
}

bool TAccountBrokerFacts::HasBalance() const {
  TCorretora* broker = m_Account.Corretora();
  return broker && broker->Definition().HasRealTimeBalance();
}

bool TAccountBrokerFacts::HasMargin() const {
  TCorretora* broker = m_Account.Corretora();
  return broker && broker->Definition().HasRealTimeMargin();
}

}  // namespace velmar

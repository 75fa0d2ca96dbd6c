/*
 * Answers questions about an account's broker by asking the broker anew at each call, so nothing
 * but the crypto flag is stored. The account is held by reference and must outlive this object.
 */
#include "routing/accounts/account_broker_facts.h"

#include "routing/accounts/roteamento_basic_account.h"
#include "routing/common/routing_utils.h"

namespace velmar {

// The flag is worked out once from the broker id, so a later change of that id would not reach it;
// the account must be able to give the id already.
TAccountBrokerFacts::TAccountBrokerFacts(const TRoteamentoBasicAccount& Account)
    : m_Account(Account), m_bIsCripto(IsCriptoBroker(Account.GetCorretoraID())) {}

TRotConfigManager* TAccountBrokerFacts::Settings() const { return m_Account.Broker().Settings(); }

const IResultDisplaySettings* TAccountBrokerFacts::ResultDisplay() const { return m_Account.Broker().ResultDisplay(); }

std::string TAccountBrokerFacts::CurrencyViewText() const { return GetCurrencyViewText(ResultDisplay()); }

std::uint8_t TAccountBrokerFacts::GetCorretoraFeedID() const { return m_Account.Broker().FeedID(); }

std::string TAccountBrokerFacts::GetCorretoraName() const { return m_Account.Broker().Nome(); }

std::int32_t TAccountBrokerFacts::AgentID() const { return m_Account.Broker().AgentID(); }

bool TAccountBrokerFacts::BrokerIsTest() const { return m_Account.Broker().IsTest(); }

bool TAccountBrokerFacts::BrokerIsSimulator() const { return m_Account.Broker().IsSimulator(); }

bool TAccountBrokerFacts::HasBalance() const { return m_Account.Broker().HasRealTimeBalance(); }

bool TAccountBrokerFacts::HasMargin() const { return m_Account.Broker().HasRealTimeMargin(); }

}  // namespace velmar

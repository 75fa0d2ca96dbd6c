// The account that owns the orders a test makes on their own, outside any account's lists: a cash account of a broker
// of its own, both built on the manager that the test passes, as the manager builds them, but kept here and in none of
// the manager's lists. An order answers its questions with the broker id, the account id and the holder given here,
// and in the account's currency, 1.
// The account reads its brokerage rules from the registry: keep a `TTempDataFolder` ahead of it, and the loader that
// the test publishes too, since the orders find their assets through the manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar::test {

// The definition of a cash account of an owner, in the currency 1.
inline AccountDesc CashAccountDesc(const std::string& strAccountID, const std::string& strTitular) {
  return AccountDesc{.strContaID = strAccountID,
                     .strTitular = strTitular,
                     .utUserType = TUserType::utOwner,
                     .pcCurrency = 1,
                     .atAccType = TAccountType::atCash,
                     .aotAccountOperationType = TAccountOperationType::aotFunded};
}

// A cash account of the broker, built on the services of the broker's manager as the broker builds its accounts, but
// kept by the test and in none of the broker's lists.
inline std::unique_ptr<TRoteamentoAccount> NewCashAccount(TCorretora& Broker, const std::string& strTitular,
                                                          const std::string& strAccountID = "4321") {
  return std::make_unique<TRoteamentoAccount>(Broker.AccountServices(), "Test",
                                              CashAccountDesc(strAccountID, strTitular), Broker.AccountBroker());
}

class TOrderAccount {
 public:
  static constexpr std::int32_t c_nBrokerID = 12;
  static constexpr const char* c_strAccountID = "4321";
  static constexpr const char* c_strTitular = "Maria Silva";

  explicit TOrderAccount(TRoteamentoManager& Manager, std::int32_t nBrokerID = c_nBrokerID,
                         const std::string& strAccountID = c_strAccountID, const std::string& strTitular = c_strTitular)
      : m_Broker(Manager.Brokers().Services(), nBrokerID),
        m_Account(Manager.AccountServices(), "Test", CashAccountDesc(strAccountID, strTitular),
                  m_Broker.AccountBroker()) {}

  TRoteamentoAccount& Account() { return m_Account; }
  TCorretora& Broker() { return m_Broker; }

 private:
  TCorretora m_Broker;
  TRoteamentoAccount m_Account;
};

}  // namespace velmar::test

// What the broker of an account or sub-account is and offers: its feed, name and agent, whether it is a test broker,
// a simulator or a crypto broker, whether it has real-time balance and margin, and its routing settings. The account
// owns it by value and gives it out by BrokerFacts(); it is read on the connector thread, and an account without a
// broker answers with the defaults.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

class IResultDisplaySettings;
class TRotConfigManager;
class TRoteamentoBasicAccount;

class TAccountBrokerFacts {
 public:
  // Reads the broker's id through the account, so the account's broker and broker id come before it.
  explicit TAccountBrokerFacts(const TRoteamentoBasicAccount& Account);
  TAccountBrokerFacts(const TAccountBrokerFacts&) = delete;
  TAccountBrokerFacts& operator=(const TAccountBrokerFacts&) = delete;

  std::uint8_t GetCorretoraFeedID() const;
  std::string GetCorretoraName() const;
  std::int32_t AgentID() const;
  bool BrokerIsTest() const;
  bool BrokerIsSimulator() const;
  bool HasBalance() const;
  bool HasMargin() const;
  // Fixed when the account is built.
  bool IsCripto() const { return m_bIsCripto; }
  // The routing settings of the broker's manager; may be null.
  TRotConfigManager* Settings() const;
  const IResultDisplaySettings* ResultDisplay() const;
  // The currency in which those settings show values.
  std::string CurrencyViewText() const;

 private:
  const TRoteamentoBasicAccount& m_Account;
  bool m_bIsCripto = false;
};

}  // namespace velmar

// How an account or sub-account is shown, for the account that owns this concern: whether it is visible, as the
// registry's preference says when the account is built, and the exchange it is shown against (0 at creation). A
// change of visibility clears the account's cached description. Connector thread.
#pragma once

#include <cstdint>

namespace velmar {

class TRoteamentoBasicAccount;

class TAccountDisplay {
 public:
  explicit TAccountDisplay(TRoteamentoBasicAccount& Account) : m_Account(Account) {}
  TAccountDisplay(const TAccountDisplay&) = delete;
  TAccountDisplay& operator=(const TAccountDisplay&) = delete;

  // Not written back to the registry.
  void SetVisible(bool Value);
  bool Visible() const { return m_bVisible; }
  std::uint8_t ExchangeReference() const { return m_nExchangeReference; }
  void SetExchangeReference(std::uint8_t Value) { m_nExchangeReference = Value; }
  // Without a readable preference the account keeps what it had.
  void LoadPreferencesFromReg();

 private:
  TRoteamentoBasicAccount& m_Account;
  bool m_bVisible = true;
  std::uint8_t m_nExchangeReference = 0;
};

}  // namespace velmar

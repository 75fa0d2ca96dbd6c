// The accounts and the copy-trading instance that a wallet is linked to, described as the rest of the system shows
// them: the master account, the followed sub-account, the wallet as a signal, whether the followed signal is a
// favourite, and the instance's connection state, validity and name. It keeps nothing of its own: it reads the wallet
// that owns it, on the connector thread.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"

namespace velmar {

class TWalletPosition;

class TWalletLinks {
 public:
  explicit TWalletLinks(const TWalletPosition& Wallet) : m_Wallet(Wallet) {}
  TWalletLinks(const TWalletLinks&) = delete;
  TWalletLinks& operator=(const TWalletLinks&) = delete;

  TAccountDescription GetMasterDesc() const;
  TAccountDescription GetSubAccountDesc() const;
  TAccountDescription GetSignalDesc() const;
  bool GetFavorite() const;
  TBrokerConnectionState GetInstanceConnectionState() const;
  bool GetIsValidInstance() const;
  std::string GetInstanceName() const;

 private:
  TAccountDescription DescOf(std::int32_t nBrokerID, const std::string& strAccount, const std::string& strSubAccount,
                             std::int64_t nWalletID) const;

  const TWalletPosition& m_Wallet;
};

}  // namespace velmar

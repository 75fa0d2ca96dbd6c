// The descriptions of the accounts a wallet is linked to, and the answers about its copy-trading instance.
#include "routing/positions/wallet_links.h"

#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_services.h"

namespace velmar {

// An empty description of other ids, in the wallet's currency.
TAccountDescription TWalletLinks::DescOf(std::int32_t nBrokerID, const std::string& strAccount,
                                         const std::string& strSubAccount, std::int64_t nWalletID) const {
  // Starting from the empty description keeps the fields not set below at their empty values.
  TAccountDescription desc = TAccountDescription::Empty();
  desc.nCorretoraID = nBrokerID;
  desc.strAccountID = strAccount;
  desc.strSubAccountID = strSubAccount;
  desc.nWalletID = nWalletID;
  // Only the currency is taken from the wallet's own description; the ids come from the caller.
  const TAccountDescription own = m_Wallet.GetAccDesc();
  desc.pcCurrency = own.pcCurrency;
  desc.strCurrency = own.strCurrency;
  return desc;
}

// Wallet id 0 and an empty sub-account leave just the broker and the account to identify the
// master.
TAccountDescription TWalletLinks::GetMasterDesc() const {
  return DescOf(m_Wallet.BrokerID(), m_Wallet.Account(), {}, 0);
}

// Describes the followed account by the signal's ids, yet in this wallet's currency. When no
// signal is followed, the broker id is -1 and both accounts are empty.
TAccountDescription TWalletLinks::GetSubAccountDesc() const {
  const TWalletCopyFields& copy = m_Wallet.CopyFields();
  return DescOf(copy.SignalBrokerID(), copy.SignalAccountID(), copy.SignalSubAccountID(), 0);
}

// Differs from the master description only in carrying the wallet's own id.
TAccountDescription TWalletLinks::GetSignalDesc() const {
  return DescOf(m_Wallet.BrokerID(), m_Wallet.Account(), {}, m_Wallet.WalletID());
}

// The four ids are passed on as they stand, -1 included when the wallet is no copy. The service
// decides what that means.
bool TWalletLinks::GetFavorite() const {
  const TWalletCopyFields& copy = m_Wallet.CopyFields();
  return m_Wallet.WalletServices().IsFavorite(copy.SignalBrokerID(), copy.SignalUserID(), copy.SignalWalletID(),
                                              copy.InstanceID());
}

TBrokerConnectionState TWalletLinks::GetInstanceConnectionState() const {
  return m_Wallet.WalletServices().InstanceConnectionState(m_Wallet.CopyFields().InstanceID());
}

bool TWalletLinks::GetIsValidInstance() const {
  return m_Wallet.WalletServices().IsValidInstance(m_Wallet.CopyFields().InstanceID());
}

std::string TWalletLinks::GetInstanceName() const {
  return m_Wallet.WalletServices().InstanceName(m_Wallet.CopyFields().InstanceID());
}

}  // namespace velmar

// The accounts that the account-linking service announces while they are being approved come and go here.
#include "logging/log.h"
#include "model/session/account_linking.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/wallet_utils.h"

namespace velmar {
namespace {

// The two statuses on which IsToRemove gives up a pending account that the service still lists.
bool EndsApproval(TApiAccountStatus status) {
  return IsOneOf(status, TApiAccountStatus::asCanceled, TApiAccountStatus::asRejected);
}

bool IsBeingApproved(TApiAccountStatus status) {
  return IsOneOf(status, TApiAccountStatus::asApproving, TApiAccountStatus::asProcessing);
}

// A pending account goes when the service no longer lists it, or lists it as cancelled or rejected.
bool IsToRemove(const TRoteamentoAccount& account, std::int32_t nBrokerID,
                const std::vector<TApiAcountInfo>& lstAccountInfo) {
  // The default covers the account that no entry mentions: the loop never changes the value and
  // the account is removed.
  bool remove = true;
  for (const TApiAcountInfo& info : lstAccountInfo) {
    if (info.strAccount != account.AccountID() || info.nEnvironmentID != nBrokerID) continue;
    remove = EndsApproval(info.asStatus);
    // Stops at the first ending entry, so a later entry for the same account that is still
    // asProcessing cannot bring it back.
    if (remove) break;
  }
  return remove;
}

}  // namespace

// The list is taken as the full current state, not as a change: pending accounts missing from it
// are removed before those under approval are added. Accounts that are not pending are left alone
// by the removal pass.
void TRoteamentoManager::AddRemovePendingAccount(const std::vector<TApiAcountInfo>* a_lstAccountInfo) {
  if (!a_lstAccountInfo) return;
  struct TRemoval {
    std::int32_t nBrokerID;
    std::string strAccountID;
    std::string strName;
  };
  // Filled during the walk and acted on afterwards, so that AccountItems is not changed while it
  // is being iterated.
  std::vector<TRemoval> removals;
  for (const auto& [id, broker] : m_Brokers.CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      if (account->RequestState().IsPending() && IsToRemove(*account, id, *a_lstAccountInfo)) {
        removals.push_back({id, accountID, account->NomeTitular()});
      }
    }
  }
  // Removing frees the account, which leaves the accounts waiting to be recalculated first.
  for (const TRemoval& removal : removals) {
    AppendLogRoteamento("TRoteamentoManager.AddPendingAccount Removing : strAccountID= {} strName= {}",
                        removal.strAccountID, removal.strName);
    // The broker is looked up again by ID, and a removal whose broker is not found is skipped.
    if (TCorretora* broker = m_Brokers.FindBroker(removal.nBrokerID))
      broker->Accounts().RemoveAccountByID(removal.strAccountID);
  }
  for (const TApiAcountInfo& info : *a_lstAccountInfo) {
    if (!IsBeingApproved(info.asStatus)) continue;
    TCorretora* broker = m_Brokers.FindOrCreateBroker(info.nEnvironmentID);
    if (!broker) {
      AppendLogRoteamento("TRoteamentoManager.AddPendingAccount Corretora = nil : strAccountID= {} strName= {}",
                          info.strAccount, info.strName);
      continue;
    }
    // A broker that already holds accounts keeps its name and its saving state; only an empty one
    // is set up from the service's entry.
    if (broker->Accounts().AccountItems().Count() == 0) {
      broker->SetIsPending(true);
      broker->SetCanSave(false);
      broker->SetNome(info.strBroker);
    }
    const bool bCanAdd = IsValidMockedAccountName(info.strName);
    // Both a valid name and an account number are needed. The log line below is written either
    // way.
    if (bCanAdd && !info.strAccount.empty()) {
      AccountDesc account;
      account.strContaID = info.strAccount;
      account.strTitular = info.strName;
      account.utUserType = TUserType::utOwner;
      account.bValid = true;
      broker->Accounts().AddPendingAccount(account);
    }
    AppendLogRoteamento("TRoteamentoManager.AddPendingAccount Adding : strAccountID= {} strName= {} bCanAdd= {}",
                        info.strAccount, info.strName, BoolToLogText(bCanAdd));
  }
}

}  // namespace velmar

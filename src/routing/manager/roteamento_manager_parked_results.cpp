// Results parked until their account exists are tried again whenever a broker's accounts may have changed, and the
// accounts that the account-linking service announces while they are being approved come and go here.
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/session/account_linking.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_utils.h"

namespace velmar {
namespace {

// A pending account listed with one of these two statuses is dropped by IsToRemove; a listing with
// another status keeps it.
bool EndsApproval(TApiAccountStatus status) {
  return IsOneOf(status, TApiAccountStatus::asCanceled, TApiAccountStatus::asRejected);
}

bool IsBeingApproved(TApiAccountStatus status) {
  return IsOneOf(status, TApiAccountStatus::asApproving, TApiAccountStatus::asProcessing);
}

// A pending account goes when the service no longer lists it, or lists it as cancelled or rejected.
bool IsToRemove(const TRoteamentoAccount& account, std::int32_t nBrokerID,
                const std::vector<TApiAcountInfo>& lstAccountInfo) {
  // Starts at true so that an account the list does not mention is removed. An empty list
  // therefore removes the pending accounts of every broker.
  bool remove = true;
  for (const TApiAcountInfo& info : lstAccountInfo) {
    // The service's environment number is compared with the broker ID, so the same account number
    // under another broker does not count as a match.
    if (info.strAccount != account.AccountID() || info.nEnvironmentID != nBrokerID) continue;
    remove = EndsApproval(info.asStatus);
    // One ending entry decides. If an account is listed twice, first as asApproving and then as
    // asCanceled, the first entry sets remove to false, the second sets it to true and the walk
    // stops.
    if (remove) break;
  }
  return remove;
}

}  // namespace

// Each kind of parked result has its own queue and replay handler, so the broker ID goes into all
// four. A new kind of parked result needs its own Send here, or a change in a broker's accounts
// will not trigger its replay.
void TRoteamentoManager::RequeuePendingByBroker(std::int32_t nBrokerID) {
  m_HandOver.m_mhPendingFinancialBalance.Send(nBrokerID);
  m_HandOver.m_mhPendingPositionHistory.Send(nBrokerID);
  m_HandOver.m_mhPendingTesouro.Send(nBrokerID);
  m_HandOver.m_mhPendingPositionList.Send(nBrokerID);
}

void TRoteamentoManager::RequeuePendingByBrokers(const std::unordered_set<std::int32_t>& BrokerIDs) {
  for (const std::int32_t id : BrokerIDs) RequeuePendingByBroker(id);
}

// The replay handlers: one pass each over the entries of the brokers in their queue.

template <class Entry, class Apply>
void TRoteamentoManager::ReplayParkedOf(TMessageQueueHandler<std::int32_t>& Queue, TParkedEntries<Entry> Entries,
                                        const TParkedReplayOptions& Options, std::string_view strErrorText,
                                        Apply&& apply) {
  // ReplayParked is given the manager's part as callbacks: how to find a broker, how to find an
  // account in it, what to do with an entry once both exist, and how to report a failure.
  ReplayParked(
      Queue, std::move(Entries), Options, [this](std::int32_t id) { return FindBroker(id); },
      [](TCorretora& broker, const std::string& accountID) {
        return broker.GetAccountByID(accountID, false, "TRoteamentoManager.ReplayParked");
      },
      std::forward<Apply>(apply),
      [&](std::int32_t nBrokerID, const std::string& accountID, const std::string& error) {
        // A failure is logged with the broker and account it belongs to. bAccountFirst is handed
        // on because it has to agree with the label that ends strErrorText.
        TExceptionObject::SilentException(
            this, ParkedFailureText(strErrorText, Options.bAccountFirst, nBrokerID, accountID, error));
      });
}

void TRoteamentoManager::ProcessPendingFinancialBalance(TMessage&) {
  ReplayParkedOf(m_HandOver.m_mhPendingFinancialBalance,
                 TParkedEntries<KrovanBalanceReturnMsgRec>(m_ParkedResults.m_dctPendingFinancialBalance),
                 {.strPerformanceText = "TRoteamentoManager.ProcessPendingFinancialBalance : "},
                 "TRoteamentoManager.ProcessPendingFinancialBalance: BrokerID=",
                 [this](TCorretora& broker, TRoteamentoAccount& account, KrovanBalanceReturnMsgRec&& balance) {
                   TRoteamentoAccountPosition* position = account.Position();
                   // Listeners are told only when the account has a position object and
                   // UpdateAccountBalance returns true.
                   if (position && position->UpdateAccountBalance(balance.Balance)) {
                     m_Subscribers.BackOffice().NotifyFinancialBalance(&broker, balance.Balance, &account);
                   }
                 });
}

void TRoteamentoManager::ProcessPendingPositionHistory(TMessage&) {
  ReplayParkedOf(m_HandOver.m_mhPendingPositionHistory,
                 TParkedEntries<KrovanOrderHistoryListRec>(m_ParkedResults.m_dctPendingPositionHistory),
                 {.strPerformanceText = "TRoteamentoManager.ProcessPendingPositionHistory : "},
                 "TRoteamentoManager.ProcessPendingPositionHistory: BrokerID=",
                 [this](TCorretora& broker, TRoteamentoAccount& account, KrovanOrderHistoryListRec&& positions) {
                   // The history is not applied here. It joins the same intake as a freshly
                   // received answer, this time with a known account, and is moved because the
                   // parked entry is used up.
                   m_PositionIntake.AddToUpdateAccountPositionFull(&account, &broker, std::move(positions));
                 });
}

// The treasury listeners hear of the titles where the treasury service lives.
void TRoteamentoManager::ProcessPendingTesouro(TMessage&) {
  ReplayParkedOf(m_HandOver.m_mhPendingTesouro,
                 TParkedEntries<TesouroAccountListRec>(m_ParkedResults.m_dctPendingTesouro),
                 {.strPerformanceText = "TRoteamentoManager.ProcessPendingTesouro : "},
                 "TRoteamentoManager.ProcessPendingTesouro: BrokerID=",
                 [this](TCorretora& broker, TRoteamentoAccount& account, TesouroAccountListRec&& titles) {
                   // The titles are updated before the notice, so that a listener reading the
                   // account from the callback finds the new ones.
                   account.Treasury().UpdateTesouroTitles(&titles.lstData);
                   NotifyUserTitlesChange(this, m_lstTesouroSubscribers, &broker, &account);
                 });
}

// A custody list replaces the account's custody, so of the lists parked for one account only the newest counts.
void TRoteamentoManager::ProcessPendingPositionList(TMessage&) {
  // The error label here ends in "Account=" where the other handlers use "BrokerID=", which is why
  // bAccountFirst is set. Change the two together, or the logged numbers get the wrong label.
  ReplayParkedOf(m_HandOver.m_mhPendingPositionList,
                 TParkedEntries<KrovanAccountPositionReturnRec>(m_ParkedResults.m_lstPendingPositionList),
                 {.strPerformanceText = "TRoteamentoManager.ProcessPendingPositionList : ",
                  .bNewestOnly = true,
                  .bAccountFirst = true},
                 "TRoteamentoManager.ProcessPendingPositionList : Account=",
                 [this](TCorretora& broker, TRoteamentoAccount& account, KrovanAccountPositionReturnRec&& custody) {
                   // An account without a position object skips the update, but the notice below
                   // still goes out, with a null asset because the change concerns the whole
                   // account.
                   if (TRoteamentoAccountPosition* position = account.Position()) {
                     position->UpdatePositionList(std::move(custody));
                   }
                   m_Subscribers.BackOffice().NotifyPositionChange(&broker, nullptr, &account);
                 });
  // This check runs after each replay, even one that applied nothing. While a list is still parked
  // for some account, the follow-up of a full load is held back.
  if (m_ParkedResults.m_lstPendingPositionList.empty()) m_PositionIntake.AfterPositionFull();
}

// Works in two passes over the same list: first pending accounts that ended or vanished are
// removed, then the ones under approval are added. A null list changes nothing, whereas an empty
// one still runs the removals.
void TRoteamentoManager::AddRemovePendingAccount(const std::vector<TApiAcountInfo>* a_lstAccountInfo) {
  if (!a_lstAccountInfo) return;
  struct TRemoval {
    std::int32_t nBrokerID;
    std::string strAccountID;
    std::string strName;
  };
  // Removals are collected first because removing an account while its broker's AccountItems is
  // being walked would disturb the walk. The entries hold copies of the strings, so they do not
  // depend on the account staying alive.
  std::vector<TRemoval> removals;
  for (const auto& [id, broker] : m_dctCorretora) {
    for (const auto& [accountID, account] : broker->AccountItems()) {
      if (account->IsPending() && IsToRemove(*account, id, *a_lstAccountInfo)) {
        removals.push_back({id, accountID, account->NomeTitular()});
      }
    }
  }
  // Removing frees the account, which leaves the accounts waiting to be recalculated first.
  for (const TRemoval& removal : removals) {
    AppendLogRoteamento("TRoteamentoManager.AddPendingAccount Removing : strAccountID= {} strName= {}",
                        removal.strAccountID, removal.strName);
    if (TCorretora* broker = FindBroker(removal.nBrokerID)) broker->RemoveAccountByID(removal.strAccountID);
  }
  for (const TApiAcountInfo& info : *a_lstAccountInfo) {
    // Entries with other statuses, such as cancelled ones, had their effect in the removal pass
    // and add nothing here.
    if (!IsBeingApproved(info.asStatus)) continue;
    TCorretora* broker = FindOrCreateBroker(info.nEnvironmentID);
    if (!broker) {
      AppendLogRoteamento("TRoteamentoManager.AddPendingAccount Corretora = nil : strAccountID= {} strName= {}",
                          info.strAccount, info.strName);
      continue;
    }
    // Only a broker without accounts is marked as pending, kept from being saved and given the
    // service's name. The test must come before AddPendingAccount, since after it the broker would
    // no longer be empty.
    if (broker->AccountItems().Count() == 0) {
      broker->SetIsPending(true);
      broker->SetCanSave(false);
      broker->SetNome(info.strBroker);
    }
    const bool bCanAdd = IsValidMockedAccountName(info.strName);
    if (bCanAdd && !info.strAccount.empty()) {
      AccountDesc account;
      account.strContaID = info.strAccount;
      account.strTitular = info.strName;
      account.utUserType = TUserType::utOwner;
      account.bValid = true;
      broker->AddPendingAccount(account);
    }
    // This is logged for entries that were not added as well. bCanAdd tells only about the name
    // check; an empty account number also prevents the adding.
    AppendLogRoteamento("TRoteamentoManager.AddPendingAccount Adding : strAccountID= {} strName= {} bCanAdd= {}",
                        info.strAccount, info.strName, BoolToLogText(bCanAdd));
  }
}

}  // namespace velmar

/*
 * Keeps the broker's accounts and operators in maps that own them, and matches server results to
 * the account or wallet that asked. Accounts come from the broker file, from definitions or from a
 * bare id, and enter through AddAccountToDictionary, which also raises the manager's account
 * count. They leave through RemoveAccountFromDictionary, which lowers that count and hands
 * ownership to the caller. The caller passes them to FreeAccount, so that the manager's
 * recalculation set forgets the pointer before the object dies. The manager may be null, and calls
 * to it are skipped then.
 */
#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/strategy_records.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/algoritmos/algoritmos_account_manager.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/corretora_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/wallet_manager.h"

namespace velmar {
namespace {

// Kinds of account created without a definition from the server.
constexpr TAccountOperationType c_aotUndefined{255};
constexpr TAccountType c_atUndefined{3};
constexpr std::uint8_t c_pcDefaultCurrency = 1;
// The exchange of the accounts of the new simulator.
constexpr std::uint8_t c_nNewTestExchange = 52;

// Thirty milliseconds in nanoseconds; UpdateAccountList writes a performance entry only above
// this.
constexpr std::int64_t c_nSlowAccountListNs = 30'000'000;
constexpr std::int64_t c_nSlowPopulateNs = 5'000'000'000;

// The result codes after which more results of the same request follow; the others close it.
bool KeepsRequestOpen(TMessageResultCode code) {
  using enum TMessageResultCode;
  // Two tests keep a request open: a place in this list, or an ordinal of 200 or more. A code of
  // 199 that is not listed closes the request, while 200 leaves it open.
  return IsOneOf(code, mrcStarting, mrcSentToKrovanProxy, mrcSentToKrovan, mrcSentToBroker, mrcSentToMarket,
                 mrcNeedUpdateFromServer) ||
         Ord(code) >= 200;
}

// Reports a failure with the text that names where it happened.
void ReportException(const TCorretora* sender, std::string_view prefix, std::string_view error,
                     std::string_view suffix = {}) {
  TExceptionObject::SilentException(sender, fmt::format("{}{}{}", prefix, error, suffix));
}

}  // namespace

// The account is only built here. It is not in the map and not counted until the caller hands it
// to AddAccountToDictionary.
std::unique_ptr<TRoteamentoAccount> TCorretora::NewAccount(const AccountDesc& AccountDef, const std::string& Origin) {
  return std::make_unique<TRoteamentoAccount>(
      m_Roteamento, Origin, AccountDef.aotAccountOperationType, AccountDef.atAccType, AccountDef.lstAllowExchange,
      AccountDef.pcCurrency, AccountDef.utUserType, AccountDef.strTitular, AccountDef.strContaID, this);
}

// The map keeps ownership: the pointer is good only until the account is removed, and it is null
// for an unknown id.
TRoteamentoAccount* TCorretora::FindAccount(const std::string& strAccountID) const {
  const auto* account = m_dctAccounts.Find(strAccountID);
  return account ? account->get() : nullptr;
}

TRoteamentoAccount* TCorretora::GetAccountByID(const std::string& strAccountID, bool bCreate,
                                               const std::string& a_strOrigin) {
  TRoteamentoAccount* result = nullptr;
  const bool bFound = Guarded(
      [&] {
        result = FindAccount(strAccountID);
        // An empty id never creates an account, even when creation is asked for.
        if (!result && bCreate && !strAccountID.empty()) {
          // A placeholder with undefined kinds, no exchanges and no holder name, made from the id
          // alone. A definition that arrives later finds it in the map and updates this same
          // object, so pointers to it stay good.
          auto account = std::make_unique<TRoteamentoAccount>(m_Roteamento, a_strOrigin, c_aotUndefined, c_atUndefined,
                                                              std::vector<std::uint8_t>(), c_pcDefaultCurrency,
                                                              TUserType::utOwner, std::string(), strAccountID, this);
          result = AddAccountToDictionary(std::move(account), false, false);
        }
      },
      [&](const std::string& error) {
        ReportException(this, "TCorretora.GetAccountByID : ", error, " AccountID=" + strAccountID);
      });
  return bFound ? result : nullptr;
}

TRoteamentoBasicAccount* TCorretora::GetBasicAccountByID(const std::string& strAccountID,
                                                         const std::string& strSubAccountID) const {
  TRoteamentoAccount* account = FindAccount(strAccountID);
  // Without a sub-account id the account itself is the answer, and null when it is unknown. The
  // null test comes first, so the sub-account is asked only of an account that exists.
  if (!account || strSubAccountID.empty()) return account;
  return account->GetSubAccountByID(strSubAccountID);
}

TAccountDescription TCorretora::GetAccDescByID(const std::string& strAccountID,
                                               const std::string& strSubAccountID) const {
  TAccountDescription description;
  if (const TRoteamentoBasicAccount* account = GetBasicAccountByID(strAccountID, strSubAccountID)) {
    description = account->GetAccountDescription();
  } else {
    // An unknown account still gets a description, made from the ids and the broker's own test
    // flag, so callers need not handle a missing one.
    description = TAccountDescription(m_nCorretoraID, strAccountID, strSubAccountID);
    description.bCorretoraIsTest = IsTest();
  }
  // Set after both branches, so it comes from the broker id whether or not the account was found.
  description.bIsCripto = IsCriptoBroker(m_nCorretoraID);
  return description;
}

void TCorretora::RememberMessageAccount(std::int64_t nMessageID, const std::string& strAccountID) {
  // A message id used again replaces the account remembered before.
  m_dctMessageIDs[nMessageID] = strAccountID;
}

void TCorretora::RememberMessageWallet(std::int64_t nMessageID, std::int32_t nWalletID) {
  m_dctMessageIDsWallets[nMessageID] = nWalletID;
}

TRoteamentoAccount* TCorretora::GetAccountByMessageID(TMessageResultCode ResultCode, std::int64_t nMessageID) {
  std::string rememberedID;
  TRoteamentoAccount* found = nullptr;
  const bool bSearched = Guarded(
      [&] {
        // A remembered message is settled by its entry alone: if that account has since been
        // removed, the result is null and the other accounts are not searched.
        if (const auto entry = m_dctMessageIDs.find(nMessageID); entry != m_dctMessageIDs.end()) {
          // Copied out of the entry, because the erase below destroys the entry's string while the
          // error report may still need the id.
          rememberedID = entry->second;
          found = FindAccount(rememberedID);
          // The entry stays while more results can follow. After mrcSentToBroker, for example, the
          // next result of the same request still finds its account here.
          if (!KeepsRequestOpen(ResultCode)) m_dctMessageIDs.erase(entry);
          return;
        }
        // A request that was not remembered, or whose entry a final result removed: the account that knows the
        // message.
        for (const auto& account : m_dctAccounts.Values()) {
          if (account->HasMessage(nMessageID)) {
            found = account.get();
            return;
          }
          // An account may have no such manager, so the pointer is tested before it is asked.
          const IAlgoritmosAccountManager* manager = account->GetAlgoritmosAccountManager();
          if (manager && manager->HasMessage(nMessageID)) {
            found = account.get();
            return;
          }
        }
      },
      [&](const std::string& error) {
        ReportException(this, "TCorretora.GetAccountByMessageID : ", error,
                        fmt::format(" MessageID={} AccountID={}", nMessageID, rememberedID));
      });
  // After an exception the answer is null, even if an account had been found before it.
  return bSearched ? found : nullptr;
}

std::int32_t TCorretora::GetWalletByMessageID(const StrategyResultRec& StrategyResult) {
  // 0 stands for no wallet: it is returned for a message that was not remembered and after a
  // failure.
  std::int32_t walletID = 0;
  const bool bFound = Guarded(
      [&] {
        const auto entry = m_dctMessageIDsWallets.find(StrategyResult.nMessageID);
        if (entry == m_dctMessageIDsWallets.end()) return;
        walletID = entry->second;
        m_dctMessageIDs.erase(StrategyResult.nMessageID);
      },
      [&](const std::string& error) {
        ReportException(this, "TCorretora.GetWalletByMessageID : ", error,
                        fmt::format(" MessageID={} WalletID={}", StrategyResult.nMessageID, walletID));
      });
  return bFound ? walletID : 0;
}

bool TCorretora::GetIsNewTest(const std::string& strAccountID) const {
  const TRoteamentoAccount* account = FindAccount(strAccountID);
  // Both conditions must hold. An account with exchange 52 at a broker of type batChallenge gives
  // false, and so does an unknown account.
  return account &&
         std::ranges::find(account->AllowExchanges(), c_nNewTestExchange) != account->AllowExchanges().end() &&
         IsOneOf(m_batAccessType, TBrokerAccessType::batSimulator, TBrokerAccessType::batSimulatorV2);
}

bool TCorretora::UpdateAccountList(const std::vector<AccountDesc>& lstAccountDef, std::string& /*strMessage*/) {
  const TStopwatch watch;
  // The places must be known before the loop, where LoadAccountOrdersFromFile looks up each new
  // account. Indexing once spares a walk through the file per account, and an empty list does not
  // touch the file.
  if (m_dctFileAccounts.empty() && !lstAccountDef.empty()) LoadAccountFileOffsets();
  bool changed = false;
  int added = 0;
  for (const AccountDesc& definition : lstAccountDef) {
    // Each definition has its own guard, so one that fails is reported and the rest of the list is
    // still taken.
    Guarded(
        [&] {
          // An invalid definition is only logged here, and a known account stays in the map.
          // UpdateAccountDefinition is the method that removes an account for it.
          if (!definition.bValid) {
            AppendLogRoteamento("TCorretora.UpdateAccountList : Account={} CorretoraID={} m_bCanEraseAcc{} bValid={}",
                                definition.strContaID, m_nCorretoraID, BoolToLogText(m_bCanEraseAcc),
                                BoolToLogText(false));
            return;
          }
          if (TRoteamentoAccount* known = FindAccount(definition.strContaID)) {
            // The update stands on the left of the "or" on purpose: the other way round, the first
            // change would short-circuit the updates of the later accounts.
            changed = known->Definitions().UpdateDefinition(definition) || changed;
            known->SetIsValid(true);
            return;
          }
          // Set before the account is built, so the list counts as changed even if one of the
          // loading steps below throws.
          changed = true;
          auto account = NewAccount(definition, "TCorretora.UpdateAccountList");
          TRoteamentoAccount& created = *account;
          // The stored data and the orders are read while the account is still outside the map, so
          // nobody finds it there half loaded.
          created.LoadFromFile(false);
          LoadAccountOrdersFromFile(created);
          // From here on the returned pointer is used: for an id that is already present the map
          // keeps its own account, and the one passed in is destroyed.
          TRoteamentoAccount* kept = AddAccountToDictionary(std::move(account), false, false);
          // Wallet definitions may have waited for this account.
          if (m_Roteamento) m_Roteamento->GetWalletManager()->ProcessPendingFullHistory();
          ++added;
          kept->SetIsValid(true);
        },
        [this](const std::string& error) { ReportException(this, "TCorretora.UpdateAccountList : ", error); });
  }
  if (added > 0) {
    AppendLogRoteamento("TCorretora.UpdateAccountList : CorretoraID={} Completo={} ContasAdicionadas={}",
                        m_nCorretoraID, m_strNomeCompleto, added);
  }
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowAccountListNs) {
    AppendLogPerformance(fmt::format("TCorretora.UpdateAccountList : CorretoraID={} lstAccountDef={}", m_nCorretoraID,
                                     lstAccountDef.size()),
                         PerformanceLogType::pltRoteamento, elapsed);
  }
  return changed;
}

bool TCorretora::UpdateAccountDefinition(const AccountDesc* AccountDef) {
  if (!AccountDef) {
    AppendLogRoteamento("TCorretora.UpdateAccountDefinition AccountDef = nil");
    return false;
  }
  const std::string& id = AccountDef->strContaID;
  TRoteamentoAccount* account = FindAccount(id);
  if (!AccountDef->bValid) {
    if (!account) return false;
    // Saving is switched off before the account leaves the map, so that a deleted account is not
    // written again on its way out.
    account->SetCanSave(false);
    // The local pointer keeps the account alive while its wallets are removed; FreeAccount below
    // then destroys it. The id is the definition's string, not the account's, so it may be used
    // until the end.
    std::unique_ptr<TRoteamentoAccount> removed = RemoveAccountFromDictionary(id);
    AppendLogRoteamento("TCorretora.UpdateAccountDefinition: [Deleted] | Broker={} Account={} Valid={}", m_nCorretoraID,
                        id, BoolToLogText(false));
    if (m_Roteamento) m_Roteamento->GetWalletManager()->RemoveWalletsByAccount(id, m_nCorretoraID);
    FreeAccount(std::move(removed));
    return true;
  }

  bool changed = false;
  // Taken now, because the pointer is set for a new account as well by the time the data is
  // requested.
  const bool isNew = account == nullptr;
  if (account) {
    changed = account->Definitions().UpdateDefinition(*AccountDef);
    if (changed) {
      AppendLogRoteamento("TCorretora.UpdateAccountDefinition: [Updated] | Broker={} Account={} Valid={}",
                          m_nCorretoraID, id, BoolToLogText(true));
    }
  } else {
    auto created = NewAccount(*AccountDef, "TCorretora.UpdateAccountDefinition");
    account = AddAccountToDictionary(std::move(created), false, false);
    AppendLogRoteamento("TCorretora.UpdateAccountDefinition: [Added] | Broker={} Account={} Valid={}", m_nCorretoraID,
                        id, BoolToLogText(true));
    changed = true;
  }
  account->SetIsValid(true);
  // The flag lets the requests out once per account. An account that UpdateAccountList or the
  // broker file brought in passes here at its first definition, if nothing has set the flag
  // before, but without the Dumbar request, which goes out only for an account added by this call.
  if (!account->CanRequestData()) {
    account->SetCanRequestData(true);
    m_DataRequests.RequestAccountData(*account, true, false);
    m_DataRequests.RequestAccountBrenicData(*account);
    if (isNew) m_DataRequests.RequestAccountDumbarData(*account);
  }
  return changed;
}

TRoteamentoAccount* TCorretora::AddSpecialAccount(const AccountDesc& AccountDef, const std::string& Origin) {
  TRoteamentoAccount* added = nullptr;
  const bool bAdded = Guarded(
      [&] {
        if (!AccountDef.bValid) {
          AppendLogRoteamento("{}: Account={}CorretoraID={}m_bCanEraseAcc{}bValid={}", Origin, AccountDef.strContaID,
                              m_nCorretoraID, BoolToLogText(m_bCanEraseAcc), BoolToLogText(false));
          return;
        }
        // An account that is already known gives null, not the account. The callers mark what they
        // get as mocked or pending, and so they never put such a mark on an account that was there
        // before.
        if (FindAccount(AccountDef.strContaID)) return;
        added = AddAccountToDictionary(NewAccount(AccountDef, Origin), false, false);
      },
      [this](const std::string& error) { ReportException(this, "TCorretora.AddMockedAccount : ", error); });
  return bAdded ? added : nullptr;
}

bool TCorretora::AddMockedAccount(const AccountDesc& AccountDef, std::uint8_t nExchange) {
  TRoteamentoAccount* account = AddSpecialAccount(AccountDef, "TCorretora.AddMockedAccount");
  // The exchange is set only on an account added by this call; for a known id the method returns
  // false and leaves that account as it is.
  if (account) account->SetExchangeReference(nExchange);
  return account != nullptr;
}

bool TCorretora::AddPendingAccount(const AccountDesc& AccountDef) {
  TRoteamentoAccount* account = AddSpecialAccount(AccountDef, "TCorretora.AddPendingAccount");
  if (!account) return false;
  // The host's guess until the server confirms it, so it is never saved.
  account->SetIsPending(true);
  account->SetCanSave(false);
  return true;
}

bool TCorretora::RemoveAccountByID(const std::string& strAccountID) {
  TRoteamentoAccount* account = FindAccount(strAccountID);
  if (!account) return false;
  // Saving is switched off before the file is removed, so that the account going away cannot put
  // its file back.
  account->SetCanSave(false);
  RemoveAccountFile(strAccountID);
  FreeAccount(RemoveAccountFromDictionary(strAccountID));
  return true;
}

void TCorretora::FreeAccount(std::unique_ptr<TRoteamentoAccount> Account) {
  // The parameter owns the account and destroys it when the call ends, after the manager has
  // dropped its pointer. Null is accepted, and without a manager the account is simply destroyed.
  if (Account && m_Roteamento) m_Roteamento->PositionIntake().ForgetAccountToRecalc(Account.get());
}

void TCorretora::CleanOrdersAccountByID(const std::string& strAccountID, const std::string& strSubAccountID) {
  TRoteamentoAccount* account = FindAccount(strAccountID);
  if (!account) return;
  account->ClearAccountReset(strSubAccountID);
  // The manager is told after the reset, so it meets the account in its cleared state.
  if (m_Roteamento) m_Roteamento->UpdateAccount(account);
}

void TCorretora::PopulateDictionaryWithLoadedAccountsFromFile() {
  // Null means that no list was loaded or that an earlier call has used it up; the reset near the
  // end makes this a one-time step.
  if (!m_lstAccountsLoadedFromFile) return;
  const TStopwatch watch;
  // Without the account file each account reads the order files of its own that older versions left.
  if (!LoadAccountsFromFile()) {
    // Entries are moved out as they are taken, so those that LoadAccountsFromFile handled before a
    // failure are null here and are passed over.
    for (auto& account : *m_lstAccountsLoadedFromFile) {
      // A second entry of one account is dropped, not loaded again.
      if (!account || FindAccount(account->AccountID())) continue;
      TRoteamentoAccount& loaded = *AddAccountToDictionary(std::move(account), false, false);
      loaded.LoadFromFile(true);
      loaded.PopulateDictionaryWithLoadedSubAccountsFromFile();
    }
  }
  m_lstAccountsLoadedFromFile.reset();
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowPopulateNs) {
    AppendLogPerformance("TCorretora.PopulateDictionaryWithLoadedAccountsFromFile", PerformanceLogType::pltRoteamento,
                         elapsed);
  }
}

TRoteamentoAccount* TCorretora::AddAccountToDictionary(std::unique_ptr<TRoteamentoAccount> a_Account, bool, bool) {
  if (!a_Account) return nullptr;
  // The account already in the map wins: it is returned, the new one is destroyed, and neither the
  // count nor the subscriptions hear of it. Callers must go on with the returned pointer. The two
  // flags have no effect.
  if (TRoteamentoAccount* present = FindAccount(a_Account->AccountID())) return present;
  // Both values are read before the move below, which leaves the parameter empty.
  const std::string id = a_Account->AccountID();
  const std::int32_t brokerID = a_Account->GetCorretoraID();
  TRoteamentoAccount* added = m_dctAccounts.Add(id, std::move(a_Account)).get();
  if (m_Roteamento) m_Roteamento->UpdateAccountCountByBrokerID(*this, 1);
  AppendLogRotOptional("TCorretora.AddAccountToDictionary : Broker={} Account={}", brokerID, id);
  // Called last, so the account can already be found in the map when the subscriptions learn of
  // its id.
  m_PositionSubscriptions.AwaitAccount(id);
  return added;
}

std::unique_ptr<TRoteamentoAccount> TCorretora::RemoveAccountFromDictionary(const std::string& a_AccountID) {
  auto removed = m_dctAccounts.RemoveStable(a_AccountID);
  if (!removed) return nullptr;
  // Lowered only when something was really removed, which balances the 1 that
  // AddAccountToDictionary added. Removing an unknown id leaves the count alone.
  if (m_Roteamento) m_Roteamento->UpdateAccountCountByBrokerID(*this, -1);
  AppendLogRotOptional("TCorretora.RemoveAccountFromDictionary : AccountID={}", a_AccountID);
  return std::move(*removed);
}

void TCorretora::InvalidateAllAccountCache() {
  for (const auto& account : m_dctAccounts.Values()) account->SetAccDescriptionCachedValid(false);
}

TRoteamentoAccount* TCorretora::ConnectedAccount(const std::string& strAccountID, std::string& strMessage) {
  // The connection is checked first, so a broker that is not connected is refused for that reason
  // even when the account is unknown too. The text below is set only for an unknown account.
  if (!m_ServiceState.CheckConnected(strMessage)) return nullptr;
  TRoteamentoAccount* account = FindAccount(strAccountID);
  if (!account) strMessage = CorretoraTexts().strErrorCantFindAccount;
  return account;
}

void TCorretora::ClearZeroOrders(bool bPasswordError) {
  for (const auto& account : m_dctAccounts.Values()) account->ClearZeroOrders(bPasswordError);
}

bool TCorretora::CleanAccountList(const AccountDesc* AccountDef) {
  if (!m_bCanEraseAcc) return false;
  // The ids are collected first, because removing accounts while walking the keys would disturb
  // the walk. With accounts A, B and C and a definition for B, the list holds A and C; with a null
  // definition it holds all three.
  std::vector<std::string> removed;
  for (const std::string& id : m_dctAccounts.Keys()) {
    if (!AccountDef || id != AccountDef->strContaID) removed.push_back(id);
  }
  bool result = false;
  for (const std::string& id : removed) {
    TRoteamentoAccount* account = FindAccount(id);
    if (!account) continue;
    account->SetIsValid(false);
    // The routing manager's recalculation set lets go of the account before it is freed.
    FreeAccount(RemoveAccountFromDictionary(id));
    result = true;
    if (AccountDef) {
      AppendLogRoteamento("TCorretora.CleanAccountList: Deleted Account={} CorretoraID={} m_bCanEraseAcc={} bValid={}",
                          AccountDef->strContaID, m_nCorretoraID, BoolToLogText(m_bCanEraseAcc),
                          BoolToLogText(AccountDef->bValid));
    }
  }
  return result;
}

void TCorretora::UpdateOperator(const std::vector<OperatorRec>* lstOpertors, bool bFull) {
  // A full update throws the operators away and builds them anew. Otherwise they are only marked
  // invalid, so an operator that is named again keeps its object, and pointers to it stay good.
  if (bFull) {
    m_dctOperatorGHP.Clear();
  } else {
    for (const auto& oper : m_dctOperatorGHP.Values()) oper->SetValid(false);
  }
  if (lstOpertors) {
    for (const OperatorRec& record : *lstOpertors) {
      // A GHP that the list names twice is inserted once; its second record updates the operator
      // made from the first.
      if (const auto* known = m_dctOperatorGHP.Find(record.strGHP)) {
        (*known)->Update(record);
        AppendLogRoteamento("TCorretora.UpdateOperator: Update : strGHP={} AccountCount={}", record.strGHP,
                            record.lstAccounts.size());
        continue;
      }
      auto oper = std::make_unique<TRoteamentoOperator>(m_Roteamento, this, record.strGHP);
      // The operator takes in its record before it enters the map, so a failing update leaves no
      // empty operator behind.
      oper->Update(record);
      m_dctOperatorGHP.Add(record.strGHP, std::move(oper));
      AppendLogRoteamento("TCorretora.UpdateOperator: Insert : strGHP={} AccountCount={}", record.strGHP,
                          record.lstAccounts.size());
    }
  }
  // Drops the operators that no update has made valid again. With X and Y known and a partial list
  // naming only X, Y goes. A null list names none, so it leaves no operator in either mode. The
  // ids are gathered first so that the map does not change while it is walked.
  std::vector<std::string> invalid;
  for (const auto& [id, oper] : m_dctOperatorGHP) {
    if (!oper->Valid()) invalid.push_back(id);
  }
  for (const std::string& id : invalid) m_dctOperatorGHP.RemoveStable(id);
}

}  // namespace velmar

// A broker's accounts: found and created by id, updated from the server's account lists and definitions, removed
// with their files, and the operators of the broker.
#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/strategy_records.h"
#include "platform/clock.h"
#include "routing/accounts/algoritmos_account_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_accounts.h"
#include "routing/brokers/corretora.h"
#include "routing/common/corretora_texts.h"
#include "routing/common/routing_utils.h"

namespace velmar {
namespace {

// Kinds of account created without a definition from the server.
constexpr TAccountOperationType c_aotUndefined{255};
constexpr TAccountType c_atUndefined{3};
constexpr std::uint8_t c_pcDefaultCurrency = 1;
// The exchange of the accounts of the new simulator.
constexpr std::uint8_t c_nNewTestExchange = 52;

constexpr std::int64_t c_nSlowAccountListNs = 30'000'000;

// The nodes of closed requests kept for the next ones: enough for the requests that close in one burst.
constexpr std::size_t c_nSpareMessageNodes = 16;

// The result codes after which more results of the same request follow; the others close it.
bool KeepsRequestOpen(TMessageResultCode code) {
  using enum TMessageResultCode;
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

TBrokerAccounts::TBrokerAccounts(TCorretora& Broker) : m_Corretora(Broker) {}

TBrokerAccounts::~TBrokerAccounts() {
  m_dctAccounts.Clear();
  m_dctOperatorGHP.Clear();
}

std::unique_ptr<TRoteamentoAccount> TBrokerAccounts::NewAccount(AccountDesc AccountDef,
                                                                const std::string& Origin) const {
  return std::make_unique<TRoteamentoAccount>(m_Corretora.AccountServices(), Origin, std::move(AccountDef),
                                              m_Corretora.AccountBroker());
}

TRoteamentoAccount* TBrokerAccounts::FindAccount(const std::string& strAccountID) const {
  const auto* account = m_dctAccounts.Find(strAccountID);
  return account ? account->get() : nullptr;
}

// The origin is a text only for an account that this makes: every order report looks its account up.
TRoteamentoAccount* TBrokerAccounts::GetAccountByID(const std::string& strAccountID, TAccountLookup Lookup,
                                                    std::string_view a_strOrigin) {
  TRoteamentoAccount* result = nullptr;
  const bool bFound = Guarded(
      [&] {
        result = FindAccount(strAccountID);
        if (!result && Lookup == TAccountLookup::alFindOrCreate && !strAccountID.empty()) {
          auto account = NewAccount(AccountDesc{.strContaID = strAccountID,
                                                .utUserType = TUserType::utOwner,
                                                .pcCurrency = c_pcDefaultCurrency,
                                                .atAccType = c_atUndefined,
                                                .aotAccountOperationType = c_aotUndefined},
                                    std::string(a_strOrigin));
          result = AddAccountToDictionary(std::move(account), false, false);
        }
      },
      [&](const std::string& error) {
        ReportException(&m_Corretora, "TCorretora.GetAccountByID : ", error, " AccountID=" + strAccountID);
      });
  return bFound ? result : nullptr;
}

TRoteamentoBasicAccount* TBrokerAccounts::GetBasicAccountByID(const std::string& strAccountID,
                                                              const std::string& strSubAccountID) const {
  TRoteamentoAccount* account = FindAccount(strAccountID);
  if (!account || strSubAccountID.empty()) return account;
  return account->SubAccounts().GetSubAccountByID(strSubAccountID);
}

TAccountDescription TBrokerAccounts::GetAccDescByID(const std::string& strAccountID,
                                                    const std::string& strSubAccountID) const {
  TAccountDescription description;
  if (const TRoteamentoBasicAccount* account = GetBasicAccountByID(strAccountID, strSubAccountID)) {
    description = account->GetAccountDescription();
  } else {
    description = TAccountDescription(m_Corretora.CorretoraID(), strAccountID, strSubAccountID);
    description.bCorretoraIsTest = m_Corretora.IsTest();
  }
  description.bIsCripto = IsCriptoBroker(m_Corretora.CorretoraID());
  return description;
}

void TBrokerAccounts::RememberMessageAccount(std::int64_t nMessageID, const std::string& strAccountID) {
  if (const auto entry = m_dctMessageIDs.find(nMessageID); entry != m_dctMessageIDs.end()) {
    entry->second = strAccountID;
    return;
  }
  if (m_SpareMessageNodes.empty()) {
    m_dctMessageIDs.emplace(nMessageID, strAccountID);
    return;
  }
  auto node = std::move(m_SpareMessageNodes.back());
  m_SpareMessageNodes.pop_back();
  node.key() = nMessageID;
  node.mapped() = strAccountID;
  m_dctMessageIDs.insert(std::move(node));
}

// The spare nodes' room is made before the entry leaves the map, so that a failure leaves the entry where it was.
void TBrokerAccounts::ForgetMessage(std::unordered_map<std::int64_t, std::string>::const_iterator entry) {
  if (m_SpareMessageNodes.size() < c_nSpareMessageNodes) {
    if (m_SpareMessageNodes.capacity() < c_nSpareMessageNodes) m_SpareMessageNodes.reserve(c_nSpareMessageNodes);
    m_SpareMessageNodes.push_back(m_dctMessageIDs.extract(entry));
  } else {
    m_dctMessageIDs.erase(entry);
  }
}

void TBrokerAccounts::RememberMessageWallet(std::int64_t nMessageID, std::int32_t nWalletID) {
  m_dctMessageIDsWallets[nMessageID] = nWalletID;
}

TRoteamentoAccount* TBrokerAccounts::GetAccountByMessageID(TMessageResultCode ResultCode, std::int64_t nMessageID) {
  // The remembered account id, read where the entry keeps it: nothing fails once the entry is forgotten.
  std::string_view rememberedID;
  TRoteamentoAccount* found = nullptr;
  const bool bSearched = Guarded(
      [&] {
        if (const auto entry = m_dctMessageIDs.find(nMessageID); entry != m_dctMessageIDs.end()) {
          rememberedID = entry->second;
          found = FindAccount(entry->second);
          if (!KeepsRequestOpen(ResultCode)) ForgetMessage(entry);
          return;
        }
        // A request that was not remembered, or whose entry a final result removed: the account that knows the
        // message.
        for (const auto& account : m_dctAccounts.Values()) {
          if (account->OrderQueries().HasMessage(nMessageID)) {
            found = account.get();
            return;
          }
          const IAlgoritmosAccountManager* manager = account->GetAlgoritmosAccountManager();
          if (manager && manager->HasMessage(nMessageID)) {
            found = account.get();
            return;
          }
        }
      },
      [&](const std::string& error) {
        ReportException(&m_Corretora, "TCorretora.GetAccountByMessageID : ", error,
                        fmt::format(" MessageID={} AccountID={}", nMessageID, rememberedID));
      });
  return bSearched ? found : nullptr;
}

std::int32_t TBrokerAccounts::GetWalletByMessageID(const StrategyResultRec& StrategyResult) {
  std::int32_t walletID = 0;
  const bool bFound = Guarded(
      [&] {
        const auto entry = m_dctMessageIDsWallets.find(StrategyResult.nMessageID);
        if (entry == m_dctMessageIDsWallets.end()) return;
        walletID = entry->second;
        if (const auto account = m_dctMessageIDs.find(StrategyResult.nMessageID); account != m_dctMessageIDs.end()) {
          ForgetMessage(account);
        }
      },
      [&](const std::string& error) {
        ReportException(&m_Corretora, "TCorretora.GetWalletByMessageID : ", error,
                        fmt::format(" MessageID={} WalletID={}", StrategyResult.nMessageID, walletID));
      });
  return bFound ? walletID : 0;
}

bool TBrokerAccounts::GetIsNewTest(const std::string& strAccountID) const {
  // The broker's kind first: most are no simulator, and then the account is not looked up.
  if (!IsOneOf(m_Corretora.AccessType(), TBrokerAccessType::batSimulator, TBrokerAccessType::batSimulatorV2)) {
    return false;
  }
  const TRoteamentoAccount* account = FindAccount(strAccountID);
  return account && std::ranges::find(account->AllowExchanges(), c_nNewTestExchange) != account->AllowExchanges().end();
}

bool TBrokerAccounts::UpdateAccountList(const std::vector<AccountDesc>& lstAccountDef, std::string& /*strMessage*/) {
  const TStopwatch watch;
  if (m_Corretora.Files().FileAccounts().empty() && !lstAccountDef.empty())
    m_Corretora.Files().LoadAccountFileOffsets();
  bool changed = false;
  int added = 0;
  for (const AccountDesc& definition : lstAccountDef) {
    Guarded(
        [&] {
          if (!definition.bValid) {
            AppendLogRoteamento("TCorretora.UpdateAccountList : Account={} CorretoraID={} m_bCanEraseAcc{} bValid={}",
                                definition.strContaID, m_Corretora.CorretoraID(), BoolToLogText(m_bCanEraseAcc),
                                BoolToLogText(false));
            return;
          }
          if (TRoteamentoAccount* known = FindAccount(definition.strContaID)) {
            changed = known->Definitions().UpdateDefinition(definition) || changed;
            known->RequestState().SetIsValid(true);
            return;
          }
          changed = true;
          auto account = NewAccount(definition, "TCorretora.UpdateAccountList");
          TRoteamentoAccount& created = *account;
          created.Files().LoadFromFile(false);
          m_Corretora.Files().LoadAccountOrdersFromFile(created);
          TRoteamentoAccount* kept = AddAccountToDictionary(std::move(account), false, false);
          // Wallet definitions may have waited for this account.
          m_Corretora.Services().ProcessPendingWalletHistory();
          ++added;
          kept->RequestState().SetIsValid(true);
        },
        [this](const std::string& error) { ReportException(&m_Corretora, "TCorretora.UpdateAccountList : ", error); });
  }
  if (added > 0) {
    AppendLogRoteamento("TCorretora.UpdateAccountList : CorretoraID={} Completo={} ContasAdicionadas={}",
                        m_Corretora.CorretoraID(), m_Corretora.NomeCompleto(), added);
  }
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowAccountListNs) {
    AppendLogPerformance(fmt::format("TCorretora.UpdateAccountList : CorretoraID={} lstAccountDef={}",
                                     m_Corretora.CorretoraID(), lstAccountDef.size()),
                         PerformanceLogType::pltRoteamento, elapsed);
  }
  return changed;
}

bool TBrokerAccounts::UpdateAccountDefinition(const AccountDesc* AccountDef) {
  if (!AccountDef) {
    AppendLogRoteamento("TCorretora.UpdateAccountDefinition AccountDef = nil");
    return false;
  }
  const std::string& id = AccountDef->strContaID;
  TRoteamentoAccount* account = FindAccount(id);
  if (!AccountDef->bValid) {
    if (!account) return false;
    account->Files().SetCanSave(false);
    std::unique_ptr<TRoteamentoAccount> removed = RemoveAccountFromDictionary(id);
    AppendLogRoteamento("TCorretora.UpdateAccountDefinition: [Deleted] | Broker={} Account={} Valid={}",
                        m_Corretora.CorretoraID(), id, BoolToLogText(false));
    m_Corretora.Services().RemoveWalletsOfAccount(id, m_Corretora.CorretoraID());
    FreeAccount(std::move(removed));
    return true;
  }

  bool changed = false;
  const bool isNew = account == nullptr;
  if (account) {
    changed = account->Definitions().UpdateDefinition(*AccountDef);
    if (changed) {
      AppendLogRoteamento("TCorretora.UpdateAccountDefinition: [Updated] | Broker={} Account={} Valid={}",
                          m_Corretora.CorretoraID(), id, BoolToLogText(true));
    }
  } else {
    auto created = NewAccount(*AccountDef, "TCorretora.UpdateAccountDefinition");
    account = AddAccountToDictionary(std::move(created), false, false);
    AppendLogRoteamento("TCorretora.UpdateAccountDefinition: [Added] | Broker={} Account={} Valid={}",
                        m_Corretora.CorretoraID(), id, BoolToLogText(true));
    changed = true;
  }
  account->RequestState().SetIsValid(true);
  if (!account->RequestState().CanRequestData()) {
    account->RequestState().SetCanRequestData(true);
    m_Corretora.DataRequests().RequestAccountData(*account, true, false);
    m_Corretora.DataRequests().RequestAccountBrenicData(*account);
    if (isNew) m_Corretora.DataRequests().RequestAccountDumbarData(*account);
  }
  return changed;
}

TRoteamentoAccount* TBrokerAccounts::AddSpecialAccount(const AccountDesc& AccountDef, const std::string& Origin) {
  TRoteamentoAccount* added = nullptr;
  const bool bAdded = Guarded(
      [&] {
        if (!AccountDef.bValid) {
          AppendLogRoteamento("{}: Account={}CorretoraID={}m_bCanEraseAcc{}bValid={}", Origin, AccountDef.strContaID,
                              m_Corretora.CorretoraID(), BoolToLogText(m_bCanEraseAcc), BoolToLogText(false));
          return;
        }
        if (FindAccount(AccountDef.strContaID)) return;
        added = AddAccountToDictionary(NewAccount(AccountDef, Origin), false, false);
      },
      [this](const std::string& error) { ReportException(&m_Corretora, "TCorretora.AddMockedAccount : ", error); });
  return bAdded ? added : nullptr;
}

bool TBrokerAccounts::AddMockedAccount(const AccountDesc& AccountDef, std::uint8_t nExchange) {
  TRoteamentoAccount* account = AddSpecialAccount(AccountDef, "TCorretora.AddMockedAccount");
  if (account) account->Display().SetExchangeReference(nExchange);
  return account != nullptr;
}

bool TBrokerAccounts::AddPendingAccount(const AccountDesc& AccountDef) {
  TRoteamentoAccount* account = AddSpecialAccount(AccountDef, "TCorretora.AddPendingAccount");
  if (!account) return false;
  // The host's guess until the server confirms it, so it is never saved.
  account->RequestState().SetIsPending(true);
  account->Files().SetCanSave(false);
  return true;
}

bool TBrokerAccounts::RemoveAccountByID(const std::string& strAccountID) {
  TRoteamentoAccount* account = FindAccount(strAccountID);
  if (!account) return false;
  account->Files().SetCanSave(false);
  m_Corretora.Files().RemoveAccountFile(strAccountID);
  FreeAccount(RemoveAccountFromDictionary(strAccountID));
  return true;
}

void TBrokerAccounts::FreeAccount(std::unique_ptr<TRoteamentoAccount> Account) {
  if (Account) m_Corretora.Services().ForgetAccountToRecalc(Account.get());
}

void TBrokerAccounts::CleanOrdersAccountByID(const std::string& strAccountID, const std::string& strSubAccountID) {
  TRoteamentoAccount* account = FindAccount(strAccountID);
  if (!account) return;
  account->ClearAccountReset(strSubAccountID);
  m_Corretora.Services().AccountReset(account);
}

TRoteamentoAccount* TBrokerAccounts::AddAccountToDictionary(std::unique_ptr<TRoteamentoAccount> a_Account, bool, bool) {
  if (!a_Account) return nullptr;
  if (TRoteamentoAccount* present = FindAccount(a_Account->AccountID())) return present;
  const std::string id = a_Account->AccountID();
  const std::int32_t brokerID = a_Account->GetCorretoraID();
  TRoteamentoAccount* added = m_dctAccounts.Add(id, std::move(a_Account)).get();
  m_Corretora.Services().AccountCountChanged(m_Corretora, 1);
  AppendLogRotOptional("TCorretora.AddAccountToDictionary : Broker={} Account={}", brokerID, id);
  m_Corretora.PositionSubscriptions().AwaitAccount(id);
  return added;
}

std::unique_ptr<TRoteamentoAccount> TBrokerAccounts::RemoveAccountFromDictionary(const std::string& a_AccountID) {
  auto removed = m_dctAccounts.RemoveStable(a_AccountID);
  if (!removed) return nullptr;
  m_Corretora.Services().AccountCountChanged(m_Corretora, -1);
  AppendLogRotOptional("TCorretora.RemoveAccountFromDictionary : AccountID={}", a_AccountID);
  return std::move(*removed);
}

void TBrokerAccounts::InvalidateAllAccountCache() {
  for (const auto& account : m_dctAccounts.Values()) account->Identity().SetAccDescriptionCachedValid(false);
}

TRoteamentoAccount* TBrokerAccounts::ConnectedAccount(const std::string& strAccountID, std::string& strMessage) {
  if (!m_Corretora.ServiceState().CheckConnected(strMessage)) return nullptr;
  TRoteamentoAccount* account = FindAccount(strAccountID);
  if (!account) strMessage = CorretoraTexts().strErrorCantFindAccount;
  return account;
}

void TBrokerAccounts::ClearZeroOrders(bool bPasswordError) {
  for (const auto& account : m_dctAccounts.Values()) account->Positions().ClearZeroOrders(bPasswordError);
}

bool TBrokerAccounts::CleanAccountList(const AccountDesc* AccountDef) {
  if (!m_bCanEraseAcc) return false;
  std::vector<std::string> removed;
  for (const std::string& id : m_dctAccounts.Keys()) {
    if (!AccountDef || id != AccountDef->strContaID) removed.push_back(id);
  }
  bool result = false;
  for (const std::string& id : removed) {
    TRoteamentoAccount* account = FindAccount(id);
    if (!account) continue;
    account->RequestState().SetIsValid(false);
    // The routing manager's recalculation set lets go of the account before it is freed.
    FreeAccount(RemoveAccountFromDictionary(id));
    result = true;
    if (AccountDef) {
      AppendLogRoteamento("TCorretora.CleanAccountList: Deleted Account={} CorretoraID={} m_bCanEraseAcc={} bValid={}",
                          AccountDef->strContaID, m_Corretora.CorretoraID(), BoolToLogText(m_bCanEraseAcc),
                          BoolToLogText(AccountDef->bValid));
    }
  }
  return result;
}

void TBrokerAccounts::UpdateOperator(const std::vector<OperatorRec>* lstOpertors, bool bFull) {
  if (bFull) {
    m_dctOperatorGHP.Clear();
  } else {
    for (const auto& oper : m_dctOperatorGHP.Values()) oper->SetValid(false);
  }
  if (lstOpertors) {
    for (const OperatorRec& record : *lstOpertors) {
      if (const auto* known = m_dctOperatorGHP.Find(record.strGHP)) {
        (*known)->Update(record);
        AppendLogRoteamento("TCorretora.UpdateOperator: Update : strGHP={} AccountCount={}", record.strGHP,
                            record.lstAccounts.size());
        continue;
      }
      auto oper = std::make_unique<TRoteamentoOperator>(m_Corretora, record.strGHP);
      oper->Update(record);
      m_dctOperatorGHP.Add(record.strGHP, std::move(oper));
      AppendLogRoteamento("TCorretora.UpdateOperator: Insert : strGHP={} AccountCount={}", record.strGHP,
                          record.lstAccounts.size());
    }
  }
  std::vector<std::string> invalid;
  for (const auto& [id, oper] : m_dctOperatorGHP) {
    if (!oper->Valid()) invalid.push_back(id);
  }
  for (const std::string& id : invalid) m_dctOperatorGHP.RemoveStable(id);
}

}  // namespace velmar

// The user's brokers: registration, lookup, the account counts of broker groups, and the brokers file.
#include "routing/manager/routing_brokers.h"

#include <fmt/format.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/session/account_linking.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/brokers_file.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/wallet_utils.h"

namespace velmar {
namespace {

// Brokers that share their accounts' counts. No group is defined for this edition, so every broker stands alone.
std::span<const std::int32_t> BrokerGroupOf(std::int32_t /*nBrokerID*/) { return {}; }

std::int64_t AccountsAndSubAccounts(const TCorretora& Corretora) {
  std::int64_t count = 0;
  for (const auto& account : Corretora.Accounts().AccountItems().Values()) {
    ++count;
    if (const auto* subAccounts = account->SubAccounts().SubAccountItems())
      count += static_cast<std::int64_t>(subAccounts->Count());
  }
  return count;
}

bool EndsApproval(TApiAccountStatus status) {
  return IsOneOf(status, TApiAccountStatus::asCanceled, TApiAccountStatus::asRejected);
}

bool IsBeingApproved(TApiAccountStatus status) {
  return IsOneOf(status, TApiAccountStatus::asApproving, TApiAccountStatus::asProcessing);
}

// A pending account goes when the service no longer lists it, or lists it as cancelled or rejected.
bool IsToRemove(const TRoteamentoAccount& account, std::int32_t nBrokerID,
                const std::vector<TApiAcountInfo>& lstAccountInfo) {
  bool remove = true;
  for (const TApiAcountInfo& info : lstAccountInfo) {
    if (info.strAccount != account.AccountID() || info.nEnvironmentID != nBrokerID) continue;
    remove = EndsApproval(info.asStatus);
    if (remove) break;
  }
  return remove;
}

}  // namespace

TRoutingBrokers::TRoutingBrokers(TRoteamentoManager& Manager) : m_Manager(Manager) {}

TRoutingBrokers::~TRoutingBrokers() = default;

// Registration.

bool TRoutingBrokers::SingleBroker() const { return m_dctCorretora.Count() == 1; }

void TRoutingBrokers::AddBroker(std::int32_t nCorretoraID, std::unique_ptr<TCorretora> Corretora) {
  if (!Corretora || m_dctCorretora.ContainsKey(nCorretoraID)) return;
  TCorretora& broker = *m_dctCorretora.Add(nCorretoraID, std::move(Corretora));
  if (IsCriptoBroker(nCorretoraID))
    m_Manager.Queries().SubscribeCriptoSecurityList(GetBolsaByBrokerID(nCorretoraID, true));
  if (m_Manager.HasDoneAfterCreate()) broker.Files().PopulateDictionaryWithLoadedAccountsFromFile();
}

void TRoutingBrokers::RemoveBroker(std::int32_t nCorretoraID) {
  if (!m_dctCorretora.ContainsKey(nCorretoraID)) return;
  if (const std::unique_ptr<TCorretora>* broker = m_dctCorretora.Find(nCorretoraID)) {
    for (const auto& account : (*broker)->Accounts().AccountItems().Values())
      m_Manager.PositionIntake().ForgetAccountToRecalc(account.get());
  }
  m_dctCorretora.RemoveStable(nCorretoraID);
}

TCorretora* TRoutingBrokers::FindBroker(std::int32_t nCorretoraID) const {
  const auto* found = m_dctCorretora.Find(nCorretoraID);
  return found ? found->get() : nullptr;
}

TCorretora* TRoutingBrokers::FindOrCreateBroker(std::int32_t nCorretoraID) {
  if (TCorretora* found = FindBroker(nCorretoraID)) return found;
  auto broker = std::make_unique<TCorretora>(m_Services, nCorretoraID);
  broker->AfterCreate();
  AddBroker(nCorretoraID, std::move(broker));
  // Registration may refuse the broker; then there is none.
  const auto* registered = m_dctCorretora.Find(nCorretoraID);
  return registered ? registered->get() : nullptr;
}

bool TRoutingBrokers::TryGetBrokerByID(std::int32_t a_BrokerID, TCorretora*& a_Result) const {
  a_Result = FindBroker(a_BrokerID);
  return a_Result != nullptr;
}

bool TRoutingBrokers::IsUnknownBrokerID(std::int32_t id) const { return !m_dctCorretora.ContainsKey(id); }

// Counts over the brokers' accounts.

bool TRoutingBrokers::SingleAccount() const {
  std::int64_t count = 0;
  for (const auto& broker : m_dctCorretora.Values()) {
    count += static_cast<std::int64_t>(broker->Accounts().AccountItems().Count());
    for (const auto& account : broker->Accounts().AccountItems().Values()) {
      if (count > 1) return false;
      if (const auto* subAccounts = account->SubAccounts().SubAccountItems())
        count += static_cast<std::int64_t>(subAccounts->Count());
    }
    if (count > 1) return false;
  }
  return count == 1;
}

void TRoutingBrokers::UpdateAccountCountByBrokerID(const TCorretora& Corretora, std::int32_t nAddOrRemoveBroker) {
  // The group first: counting walks every account, and this runs for each account added, so a list of thousands
  // would be counted thousands of times for a broker that shares its count with no one.
  const auto group = BrokerGroupOf(Corretora.CorretoraID());
  if (group.empty()) return;
  const std::int64_t count = AccountsAndSubAccounts(Corretora);
  if (count <= 0) return;
  for (const std::int32_t nBrokerID : group) {
    if (auto found = m_dctAccountCountByBrokerID.find(nBrokerID); found != m_dctAccountCountByBrokerID.end()) {
      found->second += static_cast<std::int32_t>(nAddOrRemoveBroker * count);
    } else if (nAddOrRemoveBroker > 0) {
      m_dctAccountCountByBrokerID.emplace(nBrokerID, static_cast<std::int32_t>(count));
    }
  }
}

// The brokers file.

void TRoutingBrokers::SaveCorretorasToFile() const {
  GuardedSilent("TRoteamentoManager.SaveCorretorasToFile  - Error=", [this] {
    std::vector<std::int32_t> ids;
    for (const auto& [id, broker] : m_dctCorretora) ids.push_back(id);
    WriteBrokersFile(ForceRoutingFolder(), ids);
  });
}

void TRoutingBrokers::DetachWallets() {
  for (const auto& [id, broker] : m_dctCorretora) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems())
      account->OrderListeners().ForgetWallets();
    if (const auto* loaded = broker->Files().AccountsLoadedFromFile()) {
      for (const auto& account : *loaded) {
        if (account) account->OrderListeners().ForgetWallets();
      }
    }
  }
}

void TRoutingBrokers::SaveAndReleaseBrokers() {
  if (!m_bSavedBrokers) SaveCorretorasToFile();
  // The manager's end goes on whatever this one does.
  Guarded(
      [this] {
        for (const auto& [id, broker] : m_dctCorretora) {
          if (!m_bSavedBrokers) broker->Files().SaveBroker();
        }
        m_dctCorretora.Clear();
      },
      [this](const std::string& error) {
        TExceptionObject::SilentException(&m_Manager,
                                          fmt::format("TRoteamentoManager.Destroy : {}: {}", "m_dctCorretora", error));
      });
}

void TRoutingBrokers::LoadCorretorasFromFile() {
  const std::string folder = ForceRoutingFolder();
  if (!FileExists(JoinPath(folder, c_strBrokersFileName))) return;
  Guarded(
      [&] {
        // A file that cannot be read ends the loading like any other failure: routing starts all the same.
        const auto ids = ReadBrokersFile(folder);
        if (!ids) return;
        for (const std::int32_t id : *ids) {
          if (m_dctCorretora.ContainsKey(id)) continue;
          auto broker = std::make_unique<TCorretora>(m_Services, id);
          broker->AfterCreate();
          // A broker whose own file gave no name or agent is of no use.
          if (!broker->GetNome().empty() && broker->AgentID() >= 0) AddBroker(id, std::move(broker));
        }
      },
      [](const std::string& error) {
        AppendLogRoteamento("TRoteamentoManager.LoadCorretorasFromFile : Exception : {}", error);
      });
  ProcessInvalidBrokersFiles();
}

void TRoutingBrokers::ProcessInvalidBrokersFiles() {
  const TStopwatch watch;
  const int deleted =
      RemoveStaleRoutingFiles(ForceRoutingFolder(), [this](std::int32_t id) { return IsUnknownBrokerID(id); });
  AppendLogPerformance(fmt::format("TRoteamentoManager.ProcessInvalidBrokersFiles Deleted={}", deleted),
                       PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
}

// The accounts that the account-linking service announces while they are being approved come and go here.

void TRoutingBrokers::AddRemovePendingAccount(const std::vector<TApiAcountInfo>* a_lstAccountInfo) {
  if (!a_lstAccountInfo) return;
  struct TRemoval {
    std::int32_t nBrokerID;
    std::string strAccountID;
    std::string strName;
  };
  std::vector<TRemoval> removals;
  for (const auto& [id, broker] : m_dctCorretora) {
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
    if (TCorretora* broker = FindBroker(removal.nBrokerID)) broker->Accounts().RemoveAccountByID(removal.strAccountID);
  }
  for (const TApiAcountInfo& info : *a_lstAccountInfo) {
    if (!IsBeingApproved(info.asStatus)) continue;
    TCorretora* broker = FindOrCreateBroker(info.nEnvironmentID);
    if (!broker) {
      AppendLogRoteamento("TRoteamentoManager.AddPendingAccount Corretora = nil : strAccountID= {} strName= {}",
                          info.strAccount, info.strName);
      continue;
    }
    if (broker->Accounts().AccountItems().Count() == 0) {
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
      broker->Accounts().AddPendingAccount(account);
    }
    AppendLogRoteamento("TRoteamentoManager.AddPendingAccount Adding : strAccountID= {} strName= {} bCanAdd= {}",
                        info.strAccount, info.strName, BoolToLogText(bCanAdd));
  }
}

TCorretora* GetCorretoraOfAccount(const TRoteamentoManager& Routing, const TAccountDescription& Description) {
  if (g_bMarketDataOnly) return nullptr;
  return Routing.Brokers().FindBroker(Description.nCorretoraID);
}

}  // namespace velmar

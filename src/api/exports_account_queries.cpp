// The exports that read the brokers' accounts and sub-accounts. Each holds the engine lock while it reads them, and
// changes nothing. The host's callbacks that GetAccount calls run on the caller's thread, inside the export, after the
// lock is let go.
#include <fmt/format.h>

#include <ranges>

#include "api/connector_callback_manager.h"
#include "api/connector_thread.h"
#include "api/export_support.h"
#include "api/marshalling.h"
#include "api/record_versions.h"
#include "api/routing_lookups.h"
#include "model/routing/host_text.h"
#include "platform/encodings.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

using namespace velmar;

namespace {

std::string Context(std::string_view name) { return fmt::format("ConnectorTradingLibraryU.{}", name); }

// Runs a second-generation export: readiness and routing first, then the body.
template <class Body>
std::int32_t AccountExport(std::string_view name, Body&& body) {
  return ReportedExport(Context(name), [&] {
    const TExportScope scope;
    const std::int32_t ready = RoutingReadiness();
    return ready == BV_OK ? body(*RoutingManager()) : ready;
  });
}

std::int32_t CountOf(std::size_t count) { return static_cast<std::int32_t>(count); }

std::int32_t AccountCount(const TCorretora& broker) { return CountOf(broker.Accounts().AccountItems().Count()); }

// The accounts from `offset` on, at most `count` of them, into the host's array from `start` on. The answer is the
// number written, or why none was: the element that is filled first must be of version 0.
template <class Accounts>
std::int32_t FillAccountArray(const Accounts& accounts, std::int32_t start, std::int32_t count,
                              TConnectorTradingAccountOut* array) {
  if (start < 0) return BV_OUT_OF_RANGE;
  if (!array) return BV_INVALID_ARGS;
  if (count <= 0 || accounts.empty()) return 0;
  if (array[start].Version != 0) return BV_VERSION_NOT_SUPPORTED;
  const auto written = std::min<std::size_t>(static_cast<std::size_t>(count), accounts.size());
  for (std::size_t i = 0; i < written; ++i)
    FillTradingAccountOut(array[start + i], accounts[i]->GetCorretoraID(), accounts[i]->AccountID(),
                          accounts[i]->GetSubAccountID());
  return CountOf(written);
}

// The accounts of all brokers, in the order of the brokers and of each broker's accounts.
std::vector<const TRoteamentoBasicAccount*> AllAccounts(const TRoteamentoManager& routing) {
  std::vector<const TRoteamentoBasicAccount*> accounts;
  for (const auto& broker : routing.Brokers().CorretoraItems().Values()) {
    for (const auto& account : broker->Accounts().AccountItems().Values()) accounts.push_back(account.get());
  }
  return accounts;
}

std::vector<const TRoteamentoBasicAccount*> AccountsOf(const TCorretora& broker) {
  std::vector<const TRoteamentoBasicAccount*> accounts;
  for (const auto& account : broker.Accounts().AccountItems().Values()) accounts.push_back(account.get());
  return accounts;
}

std::vector<const TRoteamentoBasicAccount*> SubAccountsOf(const TRoteamentoAccount& master) {
  std::vector<const TRoteamentoBasicAccount*> accounts;
  if (const auto* subAccounts = master.SubAccounts().SubAccountItems()) {
    for (const auto& subAccount : subAccounts->Values()) accounts.push_back(subAccount.get());
  }
  return accounts;
}

// The master account that an identifier names, or why there is none.
std::int32_t FindMaster(const TConnectorAccountIdentifier* identifier, const TRoteamentoAccount*& master) {
  if (const std::int32_t versions = IdentifierVersions(identifier); versions != BV_OK) return versions;
  const TRoteamentoBasicAccount* account = identifier ? FindConnectorAccount(*identifier) : nullptr;
  if (!account) return BV_NOT_FOUND;
  if (account->IsSubAccount()) return BV_NOT_MASTER_ACCOUNT;
  master = static_cast<const TRoteamentoAccount*>(account);
  return BV_OK;
}

template <class Accounts>
Accounts From(Accounts accounts, std::int32_t offset) {
  accounts.erase(accounts.begin(), accounts.begin() + offset);
  return accounts;
}

}  // namespace

namespace {

// What the account callback is given of one account; the texts are the export's own.
struct THostAccount {
  std::int32_t nBrokerID = 0;
  std::u16string strBrokerName;
  std::u16string strAccountID;
  std::u16string strHolder;
};

}  // namespace

// The accounts of every broker, named under the engine lock and handed to the host after it is let go, so that the
// callback may wait for another thread that is inside an export.
int32_t GetAccount() {
  std::int32_t result = BV_INTERNAL_ERROR;
  Guarded(
      [&] {
        std::shared_ptr<TConnectorCallbackManager> manager;
        std::vector<THostAccount> accounts;
        {
          const TExportScope scope;
          manager = GetConnectorCallback();
          if (!g_ConnectorThread || !manager) return void(result = BV_NOT_INITIALIZED);
          const TRoteamentoManager* routing = RoutingManager();
          if (!routing) return void(result = BV_MARKET_ONLY);
          for (const auto& broker : routing->Brokers().CorretoraItems().Values()) {
            for (const auto& account : broker->Accounts().AccountItems().Values()) {
              accounts.push_back({broker->CorretoraID(), Utf8ToUtf16(broker->NomeCompleto()),
                                  Utf8ToUtf16(account->AccountID()), Utf8ToUtf16(account->NomeTitular())});
            }
          }
        }
        result = accounts.empty() ? BV_NOT_FOUND : BV_OK;
        for (const THostAccount& account : accounts) {
          CallHostIfSet("TConnectorCallbackManager.InvokeAccountCallback",
                        manager->Callbacks().m_AccountCallback.load(), account.nBrokerID, account.strBrokerName.c_str(),
                        account.strAccountID.c_str(), account.strHolder.c_str());
        }
      },
      [&](const std::string& error) { AppendLogError("ConnectorLibraryU.GetAccount : ERROR={}", error); });
  return result;
}

int32_t GetAccountCount() {
  return AccountExport(__func__, [](const TRoteamentoManager& routing) {
    std::int32_t count = 0;
    for (const auto& broker : routing.Brokers().CorretoraItems().Values()) count += AccountCount(*broker);
    return count;
  });
}

int32_t GetAccounts(int32_t accountOffset, int32_t startIndex, int32_t count, TConnectorTradingAccountOut* accounts) {
  return AccountExport(__func__, [&](const TRoteamentoManager& routing) {
    if (!accounts) return BV_INVALID_ARGS;
    if (accountOffset < 0) return BV_OUT_OF_RANGE;
    auto all = AllAccounts(routing);
    if (accountOffset > 0 && static_cast<std::size_t>(accountOffset) >= all.size()) return BV_OUT_OF_RANGE;
    return FillAccountArray(From(std::move(all), accountOffset), startIndex, count, accounts);
  });
}

int32_t GetAccountCountByBroker(int32_t brokerID) {
  return AccountExport(__func__, [&](const TRoteamentoManager& routing) {
    TCorretora* broker = nullptr;
    return routing.Brokers().TryGetBrokerByID(brokerID, broker) ? AccountCount(*broker) : BV_NOT_FOUND;
  });
}

int32_t GetAccountsByBroker(int32_t brokerID, int32_t accountOffset, int32_t startIndex, int32_t count,
                            TConnectorTradingAccountOut* accounts) {
  return AccountExport(__func__, [&](const TRoteamentoManager& routing) {
    TCorretora* broker = nullptr;
    if (!routing.Brokers().TryGetBrokerByID(brokerID, broker)) return BV_NOT_FOUND;
    if (accountOffset < 0 || accountOffset >= AccountCount(*broker)) return BV_OUT_OF_RANGE;
    if (!accounts) return BV_INVALID_ARGS;
    return FillAccountArray(From(AccountsOf(*broker), accountOffset), startIndex, count, accounts);
  });
}

int32_t GetAccountDetails(TConnectorAccountDetail* detail) {
  return AccountExport(__func__, [&](const TRoteamentoManager&) {
    if (detail) {
      if (const std::int32_t versions = RecordVersions(*detail, 1); versions != BV_OK) return versions;
    }
    const TRoteamentoBasicAccount* account = detail ? FindConnectorAccount(detail->AccountID) : nullptr;
    if (!account) return BV_NOT_FOUND;
    const bool isSubAccount = account->IsSubAccount();
    const std::string owner = isSubAccount ? account->GetMasterTitular() : account->NomeTitular();
    detail->OwnerNameLength = StrToWideArrayChecked(owner, detail->OwnerName, detail->OwnerNameLength);
    detail->BrokerNameLength =
        StrToWideArrayChecked(account->BrokerFacts().GetCorretoraName(), detail->BrokerName, detail->BrokerNameLength);
    detail->SubOwnerNameLength =
        StrToWideArrayChecked(account->GetSubAccountTitular(), detail->SubOwnerName, detail->SubOwnerNameLength);
    std::uint32_t flags = 0;
    IncludeFlagIf(flags, VELMAR_ACCOUNT_IS_SUB_ACCOUNT, isSubAccount);
    IncludeFlagIf(flags, VELMAR_ACCOUNT_SUB_ACCOUNT_ENABLED,
                  isSubAccount && static_cast<const TRoteamentoSubAccount*>(account)->Habilitado());
    detail->AccountFlags = flags;
    if (detail->Version == 1) detail->AccountType = static_cast<std::uint8_t>(account->UserType());
    return BV_OK;
  });
}

int32_t GetSubAccountCount(const TConnectorAccountIdentifier* masterAccountID) {
  return AccountExport(__func__, [&](const TRoteamentoManager&) {
    const TRoteamentoAccount* master = nullptr;
    const std::int32_t found = FindMaster(masterAccountID, master);
    return found == BV_OK ? CountOf(SubAccountsOf(*master).size()) : found;
  });
}

int32_t GetSubAccounts(const TConnectorAccountIdentifier* masterAccountID, int32_t subAccountOffset, int32_t startIndex,
                       int32_t count, TConnectorTradingAccountOut* accounts) {
  return AccountExport(__func__, [&](const TRoteamentoManager&) {
    const TRoteamentoAccount* master = nullptr;
    if (const std::int32_t found = FindMaster(masterAccountID, master); found != BV_OK) return found;
    if (!master->SubAccounts().SubAccountItems()) return 0;
    auto subAccounts = SubAccountsOf(*master);
    if (subAccountOffset < 0 || static_cast<std::size_t>(subAccountOffset) > subAccounts.size()) return BV_OUT_OF_RANGE;
    if (!accounts) return BV_INVALID_ARGS;
    return FillAccountArray(From(std::move(subAccounts), subAccountOffset), startIndex, count, accounts);
  });
}

// The whole library after a first login, with brokers and accounts that the test makes on the connector thread.
#pragma once

#include "api/connector_thread.h"
#include "api/routing_globals.h"
#include "platform/files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "running_library.h"

namespace velmar::test {

class TRoutingLibrary : public TRunningLibrary {
 protected:
  void StartRouting() {
    Start();
    PostLoginResult(0);  // the routing manager comes with the first login
    Settle(g_nConnectorThreadID);
    bool created = false;
    RunOn(g_nConnectorThreadID, [&] { created = g_Roteamento != nullptr; });
    ASSERT_TRUE(created);
  }

  // These three run on the connector thread, which owns the brokers and accounts.

  static TCorretora* AddBroker(std::int32_t id, const std::string& name) {
    TCorretora* broker = g_Roteamento->Brokers().FindOrCreateBroker(id);
    broker->UpdateBrokerDefinition(BrokerDesc{.strNome = name.substr(0, 5), .strNomeCompleto = name});
    return broker;
  }

  static TRoteamentoAccount* AddAccount(TCorretora& broker, const std::string& id, const std::string& holder) {
    TRoteamentoAccount* account = broker.Accounts().GetAccountByID(id, TAccountLookup::alFindOrCreate, "test");
    account->SetNomeTitular(holder);
    return account;
  }

  // The sub-accounts come as the account's file brings them.
  static void AddSubAccounts(TRoteamentoAccount& master, const std::vector<TSubAccountFileRecord>& records) {
    ReplaceFile(master.SubAccounts().SubAccountsFileName(), WriteSubAccountFile(records));
    master.SubAccounts().LoadSubAccountsFromFile();
    master.SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  }
};

}  // namespace velmar::test

// What the callback manager hands the host of the routing manager's notifications. The test plays the routing
// manager's message handlers, on the connector thread.
#include "api/connector_callback_manager.h"
#include "api/connector_thread.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "running_library.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using enum TBrokerConnectionService;
using enum TBrokerConnectionState;

class RoutingCallbacks : public TRunningLibrary {
 protected:
  void SetUp() override {
    Start();
    PostLoginResult(0);  // the routing manager comes with the first login
    Settle(g_nConnectorThreadID);
    SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
    SetBrokerSubAccountListChangedCallback(THost::Record<"subAccounts">);
    RunOn(g_nConnectorThreadID, [this] {
      ASSERT_NE(g_Roteamento, nullptr);
      m_Setenta = AddBroker(77, "Corretora Setenta e Sete");
      m_Ana = AddAccount(*m_Setenta, "1001", "Ana Lima");
      m_Beto = AddAccount(*m_Setenta, "1002", "Beto Reis");
      m_Solar = AddBroker(88, "Solar Investimentos");
      m_Caio = AddAccount(*m_Solar, "2001", "Caio Prado");
    });
    host.Forget();
  }

  void TearDown() override { DLLFinalize(); }

  static TCorretora* AddBroker(std::int32_t id, const std::string& name) {
    TCorretora* broker = g_Roteamento->GetCorretoraByID(id, true);
    broker->UpdateBrokerDefinition(BrokerDesc{.strNome = name.substr(0, 5), .strNomeCompleto = name});
    return broker;
  }

  static TRoteamentoAccount* AddAccount(TCorretora& broker, const std::string& id, const std::string& holder) {
    TRoteamentoAccount* account = broker.GetAccountByID(id, true, "test");
    account->SetNomeTitular(holder);
    return account;
  }

  // Runs a notification of the routing manager where it runs, and gives what the host heard of it. Without servers,
  // the routing client keeps trying to connect, and the host hears of each try: those states are left out.
  std::vector<std::string> Notify(const std::function<void(TRoutingSubscribers&)>& notification) {
    host.Forget();
    RunOn(g_nConnectorThreadID, [&] { notification(g_Roteamento->Subscribers()); });
    Settle(g_nConnectorThreadID);
    std::vector<std::string> texts = host.Texts();
    std::erase_if(texts, [](const std::string& text) { return text == "state 1 0" || text == "state 1 1"; });
    return texts;
  }

  TCorretora* m_Setenta = nullptr;
  TCorretora* m_Solar = nullptr;
  TRoteamentoAccount* m_Ana = nullptr;
  TRoteamentoAccount* m_Beto = nullptr;
  TRoteamentoAccount* m_Caio = nullptr;
};

TEST_F(RoutingCallbacks, AnAccountChangeReportsTheAccountsItNames) {
  const std::string ana = "account 77 Corretora Setenta e Sete 1001 Ana Lima";
  const std::string beto = "account 77 Corretora Setenta e Sete 1002 Beto Reis";
  const std::string caio = "account 88 Solar Investimentos 2001 Caio Prado";

  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(m_Setenta, m_Ana); }), ElementsAre(ana));
  // Without the broker, the account's own.
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(nullptr, m_Caio); }), ElementsAre(caio));
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(m_Setenta, nullptr); }), ElementsAre(ana, beto));
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(nullptr, nullptr); }), ElementsAre(ana, beto, caio));

  SetAccountCallback(nullptr);
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(nullptr, nullptr); }), IsEmpty());
}

TEST_F(RoutingCallbacks, AccountAndSubAccountListsReachTheHost) {
  EXPECT_THAT(Notify([&](auto& s) {
                s.NotifyBrokerAccountListChanged(m_Setenta, true);
                s.NotifyBrokerAccountListChanged(m_Solar, false);
                s.NotifySubAccountList(m_Solar, m_Caio);
              }),
              ElementsAre("accountList 77 -1", "accountList 88 0", "subAccounts 88/2001/"));
}

TEST_F(RoutingCallbacks, EveryServiceStateOfABrokerIsARoutingState) {
  EXPECT_THAT(Notify([&](auto& s) {
                s.NotifyBrokerConnectionStateChange(m_Setenta, csKrovan, hcsBrokerConnecting);
                s.NotifyBrokerConnectionStateChange(m_Setenta, csBackOffice, hcsBrokerConnected);
                s.NotifyBrokerConnectionStateChange(m_Solar, csWallet, hcsBrokerDisconnected);
              }),
              ElementsAre("state 1 4", "state 1 5", "state 1 3"));
}

TEST_F(RoutingCallbacks, ARoutingAuthenticationResultIsALoginState) {
  EXPECT_THAT(Notify([](auto& s) {
                ASSERT_EQ(s.AuthSubscribers().size(), 1U);
                s.AuthSubscribers().front()->AuthResult(3, "digest");
              }),
              ElementsAre("state 0 3"));
}

TEST_F(RoutingCallbacks, AHostThatThrowsIsLoggedAndTheNextCallStillMade) {
  host.On("accountList", [](const THostCall&) { throw std::runtime_error("host failure"); });
  EXPECT_THAT(Notify([&](auto& s) {
                s.NotifyBrokerAccountListChanged(m_Setenta, true);
                s.NotifyBrokerAccountListChanged(m_Solar, true);
              }),
              ElementsAre("accountList 77 -1", "accountList 88 -1"));
  EXPECT_EQ(Occurrences(FinalLog(), "TConnectorCallbackManager.InvokeBrokerAccountListChangeCallback: host failure"),
            2);
}

TEST_F(RoutingCallbacks, TheManagerListensOnceAndStopsWhenTheLibraryEnds) {
  PostLoginResult(0);  // a second login
  Settle(g_nConnectorThreadID);
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyBrokerAccountListChanged(m_Solar, false); }),
              ElementsAre("accountList 88 0"));

  const std::string log = FinalLog();
  EXPECT_EQ(Occurrences(log, "RoteamentoManager.AddRoteamentoSubscriber: TConnectorCallbackManager"), 1);
  EXPECT_EQ(Occurrences(log, "RoteamentoManager.RemoveRoteamentoSubscriber: TConnectorCallbackManager"), 1);
}

}  // namespace
}  // namespace velmar::test

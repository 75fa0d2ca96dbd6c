// Broker-account linking: the two clients of the files thread, the account manager they report to, and the token.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/registry_keys.h"
#include "core/safe_post.h"
#include "info/shop_services_data_types.h"
#include "model/session/login_rec.h"
#include "periphery/files/files_thread.h"
#include "periphery/linking/account_manager.h"
#include "periphery/linking/api_auth_manager.h"
#include "periphery/linking/api_routing_krovan_client.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/recording_routing_feed.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

// Stands in the account manager's mailbox and keeps what the clients post there.
class TAccountManagerStandIn : public TRecordingWindow {
 public:
  TAccountManagerStandIn() { g_AccountManagerHandle = Handle(); }
  ~TAccountManagerStandIn() { g_AccountManagerHandle = NoWindow; }

  // The messages so far, which are then forgotten.
  std::vector<TMessage> Take() { return std::exchange(Messages(), {}); }
};

TApiAcountInfo Account(std::string account, TApiAccountStatus status, std::int32_t request) {
  return {.strBroker = "B", .strAccount = std::move(account), .asStatus = status, .nRequestId = request};
}

TAccountListRec ShopAccount(std::string account, TApiAccountStatus status, std::int32_t request) {
  return {.strBrokerName = "B", .strAccountID = std::move(account), .asStatus = status, .nRequestID = request};
}

std::vector<std::int32_t> RequestIDs(const std::vector<TApiAccountRequest>& requests) {
  std::vector<std::int32_t> ids;
  for (const auto& request : requests) ids.push_back(request.nRequestID);
  return ids;
}

template <class... Values>
void Hand(TApiRoutingClient& client, bool answer, TMessageID id, Values&&... values) {
  TMessage message(id, std::forward<Values>(values)...);
  answer ? client.ProceProcessMessageReturn(message) : client.ProcessMessage(message);
}

class Linking : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  TTestClock m_Clock;
  TAccountManagerStandIn m_Manager;
};

TEST_F(Linking, TheShopClientWaitsForLinkRequestsOfPendingAccountsAndReportsEachDecisionOnce) {
  TApiRoutingRestClient client;
  Hand(
      client, false, WM_SHOP_SERVICES_ACCOUNT_LIST_RESPONSE,
      std::vector{ShopAccount("a", TApiAccountStatus::asApproving, 7), ShopAccount("b", TApiAccountStatus::asActive, 8),
                  ShopAccount("c", TApiAccountStatus::asProcessing, -1)});
  EXPECT_THAT(RequestIDs(client.AccountRequests()), ElementsAre(7));
  EXPECT_THAT(m_Manager.TakeIDs(), ElementsAre(WM_API_ROUTING_ACCOUNT_LIST_RETURN));

  const auto status = [&](TApiAccountStatusReq state, TApiBackOfficeStatus backOffice) {
    Hand(client, false, WM_SHOP_SERVICES_ACCOUNT_STATUS_RESPONSE,
         TAccountStatusResponse{.nRequestID = 7, .asrStatus = state, .bsBackOfficeStatus = backOffice});
  };
  status(TApiAccountStatusReq::BackOffice, TApiBackOfficeStatus::AwaitingProcess);
  EXPECT_EQ(client.LastAccountStatus().asrStatus, TApiAccountStatusReq::BackOffice);
  EXPECT_THAT(RequestIDs(client.AccountRequests()), ElementsAre(7));
  status(TApiAccountStatusReq::Approved, TApiBackOfficeStatus::AwaitingProcess);
  EXPECT_TRUE(client.AccountRequests().empty());
  EXPECT_EQ(client.LastAccountStatus().nRequestID, -1);
  status(TApiAccountStatusReq::Approved, TApiBackOfficeStatus::AwaitingProcess);
  auto posted = m_Manager.Take();
  ASSERT_EQ(posted.size(), 1U);
  EXPECT_EQ(posted[0].ID(), WM_API_ROUTING_STATUS_RETURN);
  EXPECT_EQ(posted[0].Get<TApiAccountRequest>().nRequestID, 7);
}

TEST_F(Linking, TheShopClientTurnsBrokersIntoTheAccountManagersRecords) {
  TApiRoutingRestClient client;
  Hand(client, false, WM_SHOP_SERVICES_BROKER_LIST_RESPONSE,
       std::vector<TBrokerListRec>{{.nCriptoAlgorithmID = 0, .strValue = "Plain"},
                                   {.nCriptoAlgorithmID = 3,
                                    .strValue = "Coins",
                                    .strInstuctionMsg = "how",
                                    .strAlgo = "RSA",
                                    .strPublicKey = "PUB",
                                    .lstRules = {{.nRuleField = 2, .bRequired = true, .nType = 1}}}});
  auto posted = m_Manager.Take();
  ASSERT_EQ(posted.size(), 1U);
  const auto& brokers = posted[0].Get<std::vector<TApiBrokerInfo>>();
  ASSERT_EQ(brokers.size(), 2U);
  EXPECT_FALSE(brokers[0].pCriptoAlgorithm.has_value());
  ASSERT_TRUE(brokers[1].pCriptoAlgorithm.has_value());
  EXPECT_EQ(brokers[1].pCriptoAlgorithm->nId, 3);
  EXPECT_EQ(brokers[1].pCriptoAlgorithm->strPublicKey, "PUB");
  EXPECT_EQ(brokers[1].strInstructionMsg, "how");
  const TApiRequestRules required{.bRequired = true, .itIdentType = TApiIdentType::itString};
  EXPECT_EQ(brokers[1].dctRequestRules->at(TApiRuleField::arfAccount), required);
}

TEST_F(Linking, EachOfFiveFailedRSAKeysInARowIsAskedForAgainAndTheSixthIsDropped) {
  TRecordingRoutingFeed feed;
  TApiRoutingKrovanClient client;
  const TApiKeyRSAResult failed{.bStatus = false, .akrRequest = {.nBroker = 5}};
  for (int attempt = 1; attempt <= 6; ++attempt) {
    Hand(client, true, WM_API_ROUTING_RSA_REQUEST_RETURN, failed);
    const auto retries = feed.TakeAll<TApiKeyRSARequest>(WM_API_ROUTING_RSA_REQUEST);
    ASSERT_EQ(retries.size(), attempt <= 5 ? 1U : 0U) << "attempt " << attempt;
    if (!retries.empty()) {
      EXPECT_EQ(retries[0].nBroker, 5);
    }
  }
  EXPECT_TRUE(m_Manager.TakeIDs().empty());

  // A success starts the count over.
  Hand(client, true, WM_API_ROUTING_RSA_REQUEST_RETURN, TApiKeyRSAResult{.bStatus = true, .strPublicKey = "K"});
  EXPECT_THAT(m_Manager.TakeIDs(), ElementsAre(WM_API_ROUTING_RSA_REQUEST_RETURN));
  Hand(client, true, WM_API_ROUTING_RSA_REQUEST_RETURN, failed);
  EXPECT_EQ(feed.TakeAll<TApiKeyRSARequest>(WM_API_ROUTING_RSA_REQUEST).size(), 1U);
}

TEST_F(Linking, TheRoutingClientPollsWaitingRequestsSlowerUntilNoneIsLeft) {
  TRecordingRoutingFeed feed;
  TApiRoutingKrovanClient client;
  Hand(client, false, WM_API_ROUTING_ADD_ACCOUNT, TApiAddAcount{.strBrokerName = "B", .strAccount = "42"}, true);
  ASSERT_EQ(feed.TakeAll<TApiAddAcount>(WM_API_ROUTING_ADD_ACCOUNT).size(), 1U);
  Hand(client, true, WM_API_ROUTING_ACCOUNT_ADD_RETURN, TApiAccountResponse{.nRequestID = 42, .bStatus = true});
  Hand(client, true, WM_API_ROUTING_ACCOUNT_ADD_RETURN, TApiAccountResponse{.nRequestID = 43, .bStatus = true});
  EXPECT_THAT(RequestIDs(client.AccountRequests()), ElementsAre(42, 43));
  EXPECT_TRUE(client.RequestTimer().Enabled());
  EXPECT_EQ(client.RequestTimer().Interval(), 500U);
  auto added = m_Manager.Take();
  ASSERT_EQ(added.size(), 2U);
  EXPECT_EQ(std::get<0>(added[0].Get<std::int32_t, std::string>()), 200);

  const auto decide = [&](std::int32_t id) {
    Hand(client, true, WM_API_ROUTING_GET_ACCOUNT_STATUS_RETURN,
         TApiAccountRequest{.bStatus = true, .nRequestID = id, .asrStatus = TApiAccountStatusReq::Approved});
  };
  decide(42);
  EXPECT_THAT(RequestIDs(client.AccountRequests()), ElementsAre(43));
  EXPECT_TRUE(client.RequestTimer().Enabled());
  EXPECT_EQ(client.RequestTimer().Interval(), 20'000U);
  decide(43);
  EXPECT_TRUE(client.AccountRequests().empty());
  EXPECT_FALSE(client.RequestTimer().Enabled());
  EXPECT_EQ(client.RequestTimer().Interval(), 500U);
  EXPECT_THAT(m_Manager.TakeIDs(), ElementsAre(WM_API_ROUTING_STATUS_RETURN, WM_API_ROUTING_STATUS_RETURN));
}

TEST_F(Linking, AFailedAnswerOfTheRoutingServerBecomesA404WithItsMessage) {
  TApiRoutingKrovanClient client;
  Hand(client, true, WM_API_ROUTING_ACCOUNT_ADD_RETURN, TApiAccountResponse{.bStatus = false, .strMessage = "no"});
  Hand(client, true, WM_API_ROUTING_GET_ACCOUNT_STATUS_RETURN, TApiAccountRequest{.bStatus = false, .nRequestID = 1});
  EXPECT_TRUE(client.AccountRequests().empty());
  auto posted = m_Manager.Take();
  ASSERT_EQ(posted.size(), 1U);
  EXPECT_EQ(posted[0].ID(), WM_API_ROUTING_ACCOUNT_ADD_RETURN);
  const auto& [code, error] = posted[0].Get<std::int32_t, std::string>();
  EXPECT_EQ(code, 404);
  EXPECT_EQ(error, "no");
}

TEST_F(Linking, WaitingRequestsOutliveTheRunInTheRegistry) {
  {
    TApiRoutingKrovanClient client;
    Hand(
        client, true, WM_API_ROUTING_ACCOUNT_LIST_RETURN,
        std::vector{Account("a", TApiAccountStatus::asApproving, 42), Account("b", TApiAccountStatus::asProcessing, 43),
                    Account("c", TApiAccountStatus::asApproving, -1)});
    client.SaveToReg();
  }
  const TRegistryKey pending = TRegistryKey(RegistryKeys().strRouting).SubKey("PendingAccounts");
  EXPECT_THAT(pending.SubKeyNames(), UnorderedElementsAre("42", "43"));
  EXPECT_EQ(pending.SubKey("43").ReadString("Account"), "b");

  TApiRoutingKrovanClient next;
  next.LoadFromReg();
  EXPECT_THAT(RequestIDs(next.AccountRequests()), UnorderedElementsAre(42, 43));
  EXPECT_TRUE(next.RequestTimer().Enabled());
  EXPECT_TRUE(pending.SubKeyNames().empty());
}

// The account manager itself, on the test's thread.
class AccountManager : public testing::Test, public IApiRoteamentoNotifiable {
 protected:
  AccountManager() { m_Accounts.Subscribers().Add(this); }

  void OnAccountList(const std::vector<TApiAcountInfo>* list, int code, const std::string& error) override {
    m_lstCalls.push_back(fmt::format("accounts {} {} {}", list ? list->size() : 0, code, error));
  }
  void OnBrokerList(const std::vector<TApiBrokerInfo>* list, int code, const std::string& error) override {
    m_lstCalls.push_back(fmt::format("brokers {} {} {}", list ? list->size() : 0, code, error));
  }
  void OnAccountRequest(int code, const std::string& message) override {
    m_lstCalls.push_back(fmt::format("request {} {}", code, message));
  }
  void OnAuthResult(TApiAuthResult result, const std::string&) override {
    m_lstCalls.push_back("auth " + ApiAuthResultToString(result));
  }
  void OnRSAKeyReturn(const TApiKeyRSAResult& result) override { m_lstCalls.push_back("rsa " + result.strPublicKey); }

  std::vector<std::string> Calls() {
    PumpMessages();
    return std::exchange(m_lstCalls, {});
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TRoteamentoManager* m_Routing = nullptr;
  TAccountManager m_Accounts{m_Routing};
  std::vector<std::string> m_lstCalls;
};

TEST_F(AccountManager, ClassifiesTheOutcomesOfRequests) {
  const struct {
    void (*Return)(std::int32_t, std::string);
    std::int32_t nCode;
    std::vector<std::string> Expected;
  } cases[] = {
      {TAccountManager::ApiRoutingAccountAddReturn, 201, {"request 0 Sua solicitação foi cadastrada com sucesso."}},
      {TAccountManager::ApiRoutingAccountAddReturn, 403, {"request 1 why"}},
      {TAccountManager::ApiRoutingAccountAddReturn, 404, {"request 2 why"}},
      {TAccountManager::ApiRoutingCancelRequestReturn, 200, {}},
      {TAccountManager::ApiRoutingDeleteRequestReturn, 500, {"request 2 why"}},
      {TAccountManager::ApiRoutingUpdateAccountNameReturn, 200, {"request 0 why"}},
  };
  for (const auto& c : cases) {
    c.Return(c.nCode, "why");
    EXPECT_EQ(Calls(), c.Expected) << c.nCode;
  }
}

TEST_F(AccountManager, KeepsTheLatestBrokerListAndAnErrorLeavesNone) {
  TAccountManager::ApiRoutingBrokerListReturn(std::vector<TApiBrokerInfo>(2), {});
  EXPECT_THAT(Calls(), ElementsAre("brokers 2 0 "));
  EXPECT_EQ(m_Accounts.BrokerInfoList()->size(), 2U);
  TAccountManager::ApiRoutingBrokerListReturn(std::nullopt, "down");
  EXPECT_THAT(Calls(), ElementsAre("brokers 0 2 down"));
  EXPECT_FALSE(m_Accounts.BrokerInfoList().has_value());

  TAccountManager::ApiAuthResult(TApiAuthResult::aarAuthOK, {});
  EXPECT_THAT(Calls(), ElementsAre("auth AuthOK"));
  EXPECT_TRUE(m_Accounts.IsLoginSet());
  TAccountManager::ApiAuthResult(TApiAuthResult::aarAuthError, {});
  Calls();
  EXPECT_FALSE(m_Accounts.IsLoginSet());
}

TEST_F(AccountManager, KeepsTheLatestPendingAccountsAndCryptoStatusAndPassesOnRSAKeys) {
  TAccountManager::ApiRoutingPendingAccountListReturn(std::vector<TApiAcountInfo>(3), {});
  EXPECT_THAT(Calls(), ElementsAre("accounts 3 0 "));
  EXPECT_EQ(m_Accounts.PendingAccountsList()->size(), 3U);
  TAccountManager::ApiRoutingPendingAccountListReturn(std::nullopt, "down");
  EXPECT_THAT(Calls(), ElementsAre("accounts 0 2 down"));
  EXPECT_FALSE(m_Accounts.PendingAccountsList().has_value());

  // The full account list and a link request's status are for a front end that this library lacks.
  TAccountManager::ApiRoutingAccountListReturn(std::vector<TApiAcountInfo>(1), {});
  TAccountManager::NotifyAccountStatus(TApiAccountRequest{});
  EXPECT_TRUE(Calls().empty());

  TAccountManager::StatusPemryCriptoAccount({.strAccountID = "C1"});
  TAccountManager::StatusPemryCriptoAccount({.strAccountID = "C2"});
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(m_Accounts.PemryCriptoStatus()->strAccountID, "C2");

  TAccountManager::ApiRoutingGenerateRSAKeyReturn({.bStatus = true, .strPublicKey = "key"});
  EXPECT_THAT(Calls(), ElementsAre("rsa key"));
}

// A routing account that has shown a renamed account posts the bare code.
TEST_F(AccountManager, ARenameOutcomeWithoutAnErrorTextIsASuccess) {
  SafePostMessage(g_AccountManagerHandle, WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN, std::int32_t{200});
  EXPECT_THAT(Calls(), ElementsAre("request 0 "));
}

// One that throws is dropped and reported; the one after it still hears, then and later.
TEST_F(AccountManager, ASubscriberThatThrowsIsDroppedAndTheNextStillHears) {
  struct TFaulty final : IApiRoteamentoNotifiable {
    void OnAccountList(const std::vector<TApiAcountInfo>*, int, const std::string&) override { throw Exception("a"); }
    void OnBrokerList(const std::vector<TApiBrokerInfo>*, int, const std::string&) override { throw Exception("b"); }
    void OnAccountRequest(int, const std::string&) override { throw Exception("r"); }
    void OnAuthResult(TApiAuthResult, const std::string&) override { throw Exception("u"); }
    void OnRSAKeyReturn(const TApiKeyRSAResult&) override { throw Exception("k"); }
  };
  const struct {
    std::function<void()> Return;
    const char* pszReport;
    const char* pszHeard;
  } cases[] = {
      {[] { TAccountManager::ApiRoutingPendingAccountListReturn(std::nullopt, "x"); },
       "TAccountManager.NotifyAccountList nIndex=0 Class=", "accounts 0 2 x"},
      {[] { TAccountManager::ApiRoutingBrokerListReturn(std::nullopt, "x"); },
       "TAccountManager.NotifyBrokerList: nIndex=0 Class=", "brokers 0 2 x"},
      {[] { TAccountManager::ApiRoutingAccountAddReturn(500, "x"); },
       "TAccountManager.NotifyAccountRequest: nIndex=0 Class=", "request 2 x"},
      {[] { TAccountManager::ApiAuthResult(TApiAuthResult::aarAuthOK, {}); },
       "TAccountManager.NotifyAuthResult: nIndex=0 Class=", "auth AuthOK"},
      {[] { TAccountManager::ApiRoutingGenerateRSAKeyReturn({.strPublicKey = "k"}); },
       "TAccountManager.NotifyRSAKeyReturn: nIndex=0 Class=", "rsa k"},
  };
  for (const auto& c : cases) {
    TFaulty faulty;
    m_Accounts.Subscribers().Remove(this);
    m_Accounts.Subscribers().Add(&faulty);
    m_Accounts.Subscribers().Add(this);
    c.Return();
    EXPECT_THAT(Calls(), ElementsAre(c.pszHeard)) << c.pszReport;
    EXPECT_THAT(m_Log.Text(), testing::ContainsRegex(std::string(c.pszReport) + ".* Exception=\".\"")) << c.pszReport;
    EXPECT_FALSE(m_Accounts.Subscribers().Contains(&faulty));
    c.Return();
    EXPECT_THAT(Calls(), ElementsAre(c.pszHeard)) << c.pszReport;
    m_Log.Take();
  }
}

// The pending accounts that the linking service announces reach the routing manager as accounts of their broker.
class PendingAccountsReachRouting : public OrderEntryFixture {
 protected:
  // The linking service is given the routing manager by whoever creates it.
  TRoteamentoManager* m_Routing = &*m_Manager;
  TAccountManager m_Accounts{m_Routing};
};

TEST_F(PendingAccountsReachRouting, AnApprovingAccountIsAddedAndAnErrorAnswerRemovesNothing) {
  TAccountManager::ApiRoutingPendingAccountListReturn(
      std::vector<TApiAcountInfo>{{.strBroker = "Linked",
                                   .strAccount = "P1",
                                   .strName = "Maria Silva",
                                   .asStatus = TApiAccountStatus::asApproving,
                                   .nEnvironmentID = 10}},
      {});
  PumpMessages();
  TCorretora* broker = m_Manager->Brokers().FindBroker(10);
  ASSERT_NE(broker, nullptr);
  EXPECT_NE(broker->Accounts().GetAccountByID("P1", TAccountLookup::alFind, {}), nullptr);
  TAccountManager::ApiRoutingPendingAccountListReturn(std::nullopt, "down");
  PumpMessages();
  EXPECT_NE(broker->Accounts().GetAccountByID("P1", TAccountLookup::alFind, {}), nullptr);
  TAccountManager::ApiRoutingPendingAccountListReturn(std::vector<TApiAcountInfo>{}, {});
  PumpMessages();
  EXPECT_EQ(broker->Accounts().GetAccountByID("P1", TAccountLookup::alFind, {}), nullptr);
}

// The gateway token, with the test's thread playing the files thread.
class ApiAuth : public testing::Test {
 protected:
  ApiAuth() {
    TMessageLoop::Current();
    g_FilesThreadID = GetCurrentThreadID();
  }
  ~ApiAuth() override { g_FilesThreadID = 0; }

  std::vector<TMessage> Posted() {
    std::vector<TMessage> posted;
    PumpMessages([&](TMessage& message) { posted.push_back(std::move(message)); });
    return posted;
  }

  // What the listeners of the token hear.
  struct TTokenListener final : IApiAuthNotifiable {
    void AuthTokenReady(TApiAuthResult result, const std::string& message) override {
      lstResults.push_back(result);
      lstMessages.push_back(message);
    }
    std::vector<TApiAuthResult> lstResults;
    std::vector<std::string> lstMessages;
  };

  TLeftoversDropped m_Leftovers;
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestClock m_Clock{45'000.5};
  TTokenListener m_Listener;
  TApiAuthManager m_Auth;
};

TEST_F(ApiAuth, WithoutCredentialsNothingIsAskedFor) {
  m_Folder.WriteConfig("settings.json", R"({"api_gateway": {"auth_url": "https://gw/auth/"}})");
  std::string header = "old";
  EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarAuthFailed);
  EXPECT_EQ(header, "");
  EXPECT_TRUE(Posted().empty());
  EXPECT_TRUE(m_Log.Contains("TApiAuthManager.GetNewToken Failed: User or Password are empty"));
}

// A new token goes to the gateway that `FromDev` names, once a question, with the files thread's user and password.
TEST_F(ApiAuth, WithCredentialsEachQuestionAsksTheChosenGatewayForANewToken) {
  m_Folder.WriteConfig(
      "settings.json",
      R"({"api_gateway": {"auth_url": "https://gw/auth/", "staging_auth_url": "https://stage/auth/"}})");
  TFilesThread files;
  SafePostThreadMessage(
      files.ThreadID(), WM_API_SET_LOGIN_INFO,
      TLoginRec{.strLogin = TEncryptedString("ana@x.com"), .PlainTextPassword = TEncryptedString("pw")});
  files.Release();
  files.WaitFor();
  struct TInstalled {
    explicit TInstalled(TFilesThread& thread) {
      g_FilesThread = &thread;
      g_FilesThreadID = GetCurrentThreadID();
    }
    ~TInstalled() { g_FilesThread = nullptr; }
  } installed{files};

  for (const bool bFromDev : {false, true}) {
    m_Auth.SetFromDev(bFromDev);
    std::string header = "old";
    EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarNeedToken);
    EXPECT_EQ(header, "");
    EXPECT_FALSE(m_Auth.Requesting());
    auto posted = Posted();
    ASSERT_EQ(posted.size(), 1U);
    EXPECT_EQ(posted[0].ID(), WM_REQUEST_API_AUTH_TOKEN_REQUEST);
    const auto& request = posted[0].Get<TApiTokenRequest>();
    EXPECT_EQ(request.strUrl, bFromDev ? "https://stage/auth/" : "https://gw/auth/");
    EXPECT_EQ(request.strPrevToken, "");
  }
}

// A gateway's answer of 200 carrying a token of an hour: refreshed after half an hour, new after the hour.
TApiTokenResponse Answer(std::int32_t nStatus, std::string token = "abc") {
  return {.nHttpStatusCode = nStatus,
          .strAccessToken = std::move(token),
          .strTokenType = "bearer",
          .strResponseRaw = "raw",
          .nExpiresIn = 3600};
}

TEST_F(ApiAuth, AUsableTokenServesUntilItsRefreshTimeAndIsThenRefreshedOnce) {
  m_Folder.WriteConfig("settings.json", R"({"api_gateway": {"auth_url": "https://gw/auth/"}})");
  m_Auth.AddTokenReadySubscriber(&m_Listener);
  m_Auth.TakeTokenResponse(Answer(200));
  EXPECT_EQ(m_Listener.lstResults, std::vector<TApiAuthResult>{TApiAuthResult::aarAuthOK});
  std::string header;
  EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarAuthOK);
  EXPECT_EQ(header, "Authorization: Bearer abc");
  m_Clock.SetLocal(45'000.5 + 29 * OneMinute);
  EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarAuthOK);
  EXPECT_TRUE(Posted().empty());

  m_Clock.SetLocal(45'000.5 + 31 * OneMinute);
  EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarNeedToken);
  EXPECT_EQ(header, "");
  EXPECT_TRUE(m_Auth.Requesting());
  EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarNeedToken);
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  EXPECT_EQ(posted[0].ID(), WM_REQUEST_API_AUTH_TOKEN_REFRESH);
  const auto& request = posted[0].Get<TApiTokenRequest>();
  EXPECT_EQ(request.strUrl, "https://gw/auth/");
  EXPECT_EQ(request.strPrevToken, "Authorization: Bearer abc");

  // The refreshed token ends the refresh and serves from then on.
  m_Auth.TakeTokenResponse(Answer(200, "def"));
  EXPECT_FALSE(m_Auth.Requesting());
  EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarAuthOK);
  EXPECT_EQ(header, "Authorization: Bearer def");
  m_Auth.RemoveTokenReadySubscriber(&m_Listener);
}

TEST_F(ApiAuth, ARefusedAnswerEndsTheRefreshAndKeepsNoToken) {
  m_Folder.WriteConfig("settings.json", R"({"api_gateway": {"auth_url": "https://gw/auth/"}})");
  m_Auth.AddTokenReadySubscriber(&m_Listener);
  m_Auth.TakeTokenResponse(Answer(200));
  m_Clock.SetLocal(45'000.5 + 31 * OneMinute);
  std::string header;
  m_Auth.GetToken(header);
  ASSERT_TRUE(m_Auth.Requesting());
  m_Auth.TakeTokenResponse(Answer(401, ""));
  EXPECT_FALSE(m_Auth.Requesting());
  EXPECT_EQ(m_Auth.LastAuthResult(), TApiAuthResult::aarAuthFailed);
  EXPECT_EQ(m_Auth.Token().access_token, "");
  m_Auth.TakeTokenResponse(Answer(0, ""));
  EXPECT_EQ(m_Listener.lstResults,
            (std::vector<TApiAuthResult>{TApiAuthResult::aarAuthOK, TApiAuthResult::aarAuthFailed,
                                         TApiAuthResult::aarAuthError}));
  EXPECT_EQ(m_Listener.lstMessages.back(), "raw");
  m_Auth.RemoveTokenReadySubscriber(&m_Listener);
}

// Without a gateway address neither a new token nor a refresh is asked for, and the refresh does not stay under way.
TEST_F(ApiAuth, WithoutAGatewayNothingIsAskedForAndNothingStaysUnderWay) {
  std::string header;
  EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarAuthFailed);
  EXPECT_EQ(m_Log.Count("TApiAuthManager.GetNewToken Failed: no gateway address is set"), 1);

  m_Auth.TakeTokenResponse(Answer(200));
  m_Clock.SetLocal(45'000.5 + 31 * OneMinute);
  EXPECT_EQ(m_Auth.GetToken(header), TApiAuthResult::aarAuthFailed);
  EXPECT_FALSE(m_Auth.Requesting());
  EXPECT_EQ(m_Log.Count("TApiAuthManager.RefreshToken Failed: no gateway address is set"), 1);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(ApiAuth, AHeaderNamesTheTokensTypeAsItIsUnlessItIsBearer) {
  EXPECT_EQ(TApiAuthManager::AuthorizationHeader({.access_token = "t", .token_type = "bearer"}),
            "Authorization: Bearer t");
  EXPECT_EQ(TApiAuthManager::AuthorizationHeader({.access_token = "t", .token_type = "MAC"}), "Authorization: MAC t");
}

}  // namespace
}  // namespace velmar::test

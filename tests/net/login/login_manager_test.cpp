#include "net/login/login_manager.h"

#include <gmock/gmock.h>

#include "core/safe_post.h"
#include "model/session/password_requests.h"
#include "net/connection_utils.h"
#include "net/login/login_store.h"
#include "net/login/login_validation.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/recording_hub.h"
#include "support/recording_routing_manager.h"
#include "support/temp_data_folder.h"

namespace velmar::test {
namespace {

using enum BrivantoServiceType;
using enum TConnectionState;
using enum TLoginResultCode;
using testing::ElementsAre;
using testing::IsEmpty;
using TCalls = std::vector<std::string>;

class TListener final : public ILoginNotifiable2, public IServerConnectionNotifiable {
 public:
  TListener(std::string name, TCalls& calls) : m_strName(std::move(name)), m_Calls(calls) {
    g_LoginManager->AddLoginSubscriber(this);
    g_LoginManager->AddServerConnectionSubscriber(this);
  }

  void ServerConnectionChange(TConnectionState state, std::int32_t index, BrivantoServiceType service) override {
    Note(fmt::format("{} {} {}", EnumName(state), Ord(service), index));
  }
  void LoginResult(const TLoginRec&, const LoginInfoType& info) override { Note(EnumName(info.LoginResult)); }
  void OnLoginFailedResult(const TLoginResultState&) override { Note("failed"); }
  void OnHardLogout(const THardLogoutRec&) override { Note("logout"); }

 private:
  void Note(const std::string& event) {
    m_Calls.push_back(m_strName + " " + event);
    if (m_strName == "faulty") throw Exception("broken");
  }

  const std::string m_strName;
  TCalls& m_Calls;
};

class LoginManager : public testing::Test {
 protected:
  LoginManager() {
    CreateLoginManager();
    g_FilesThreadID = g_UpdateThreadID = TMessageLoop::Current().ThreadID();
  }
  ~LoginManager() override {
    g_FilesThreadID = g_UpdateThreadID = 0;
    DestroyLoginManager();
    LoginStore::Clear();
  }

  template <class... Values>
  void Deliver(TMessageID id, Values&&... payload) {
    SafePostMessage(g_LoginManagerHandle, id, std::forward<Values>(payload)...);
    Pump();
  }
  void Report(TConnectionState state, BrivantoServiceType service) {
    TConnectionUtils::SendConnectionState(state, service, "test", 0);
    Pump();
  }
  void Pump() {
    PumpMessages([&](TMessage& message) { m_lstThreadMessages.push_back(std::move(message)); });
  }
  TCalls Heard() { return std::exchange(m_Heard, {}); }
  static TLoginRec Ana() {
    return {.strLogin = TEncryptedString("ana@x.com"), .HashedPassword = TEncryptedString("pw")};
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TRecordingHub m_Hub;
  TCalls m_Heard;
  std::vector<TMessage> m_lstThreadMessages;
};

TEST_F(LoginManager, OnlyASuccessLogsTheOtherServicesIn) {
  TListener a("a", m_Heard);
  TListener b("b", m_Heard);
  g_LoginManager->AddLoginSubscriber(&a);

  Deliver(WM_LOGIN_RESULT, LoginInfoType{.LoginResult = act2FA}, Ana());
  EXPECT_THAT(Heard(), ElementsAre("b act2FA", "a act2FA"));
  EXPECT_THAT(m_Hub.TakeCalls(), IsEmpty());
  EXPECT_TRUE(m_lstThreadMessages.empty());

  Deliver(WM_LOGIN_RESULT, LoginInfoType{.arExchanges = {{'B', 1, 0}}}, Ana());
  EXPECT_THAT(m_Hub.TakeCalls(), ElementsAre("SetExchanges B,1,0", "DoFullLogin ana@x.com"));
  ASSERT_EQ(m_lstThreadMessages.size(), 1U);
  EXPECT_EQ(m_lstThreadMessages[0].ID(), WM_API_SET_LOGIN_INFO);
  EXPECT_EQ(m_lstThreadMessages[0].Get<TLoginRec>().HashedPassword.GetText(), "pw");
}

TEST_F(LoginManager, AListenerThatThrowsIsDroppedAndTheOthersStillHear) {
  TListener a("a", m_Heard);
  TListener faulty("faulty", m_Heard);
  TListener b("b", m_Heard);

  Report(csConnecting, nstInfo);
  Deliver(WM_LOGIN_FAIL, TLoginResultState{});
  EXPECT_THAT(Heard(), ElementsAre("a csConnecting 20 0", "faulty csConnecting 20 0", "b csConnecting 20 0", "b failed",
                                   "faulty failed", "a failed"));
  EXPECT_THAT(m_Log.Text(), testing::ContainsRegex("NotifyServerConnection: nIndex=1 Class=.* Exception=\"broken\""));
  EXPECT_TRUE(m_Log.Contains("TLoginManager.NotifyLoginFailedResult :broken"));

  Report(csConnecting, nstInfo);
  Deliver(WM_LOGIN_FAIL, TLoginResultState{});
  EXPECT_EQ(Heard().size(), 4U);
}

TEST_F(LoginManager, OnlyMarketDataComingUpAsksForAnUpdateCheck) {
  for (const auto service : {nstKrovan, nstInfo, nstZephelReplay, nstZephel}) Report(csConnectedLogged, service);
  Report(csConnectedWaiting, nstZephel);
  ASSERT_EQ(m_lstThreadMessages.size(), 1U);
  EXPECT_EQ(m_lstThreadMessages[0].ID(), WM_VERIFY_UPDATE);
}

// The routing manager is told once of a routing connection that went down, and again only after it was logged in.
TEST_F(LoginManager, TheRoutingManagerHearsOfARoutingConnectionThatWentDownOnceUntilItIsLoggedInAgain) {
  TRecordingRoutingManager routing;
  const struct {
    TConnectionState csState;
    BrivantoServiceType nstService;
    int nDisconnects;
  } steps[] = {
      {csDisconnected, nstKrovan, 0},     // nothing went down
      {csConnecting, nstKrovan, 0},       //
      {csDisconnected, nstKrovan, 1},     // never logged in since start-up: still told
      {csConnecting, nstKrovan, 1},       //
      {csDisconnected, nstKrovan, 1},     // not again without a login in between
      {csConnectedLogged, nstInfo, 1},    // another service's login counts for nothing
      {csConnecting, nstKrovan, 1},       //
      {csDisconnected, nstKrovan, 1},     //
      {csConnectedLogged, nstKrovan, 1},  //
      {csDisconnected, nstKrovan, 2},     //
      {csDisconnected, nstInfo, 2},       //
  };
  for (const auto& step : steps) {
    Report(step.csState, step.nstService);
    EXPECT_EQ(routing.Disconnects(), step.nDisconnects) << EnumName(step.csState) << " " << Ord(step.nstService);
  }
}

TEST_F(LoginManager, CountsRefusedCredentialsUntilASuccess) {
  for (const auto result : {actWrongPass, act2FA, actExpiredToken}) {
    Deliver(WM_LOGIN_FAIL, TLoginResultState{.actResult = result});
  }
  // A login that waits for its second factor has not succeeded yet.
  Deliver(WM_LOGIN_RESULT, LoginInfoType{.LoginResult = act2FA}, Ana());
  Deliver(WM_LOGIN_FAIL, TLoginResultState{.actResult = actWrongPass});
  Deliver(WM_LOGIN_RESULT, LoginInfoType{}, Ana());
  Deliver(WM_LOGIN_FAIL, TLoginResultState{.actResult = actError});
  for (const char* line : {"Result=WrongPass LoginFailCount=0", "Result=ExpiredToken LoginFailCount=1",
                           "Result=WrongPass LoginFailCount=2", "Result=Error LoginFailCount=0"}) {
    EXPECT_TRUE(m_Log.Contains(line)) << line;
  }
}

TEST_F(LoginManager, AHardLogoutDisconnectsEverythingAndClearsOnlyABlockedExpiredLogin) {
  TListener a("a", m_Heard);
  LoginStore::SetUser(TEncryptedString("ana@x.com"));
  Deliver(WM_HARD_LOGOUT, THardLogoutRec{.actResult = actLogoutBlocked});
  EXPECT_THAT(m_Hub.TakeCalls(),
              ElementsAre("Disconnect 0 clear", "Disconnect 19 clear", "Disconnect 13 clear", "Disconnect 20 clear"));
  EXPECT_THAT(Heard(), ElementsAre("a logout", "a csDisconnected 20 -2147483648"));
  const auto& bare = m_lstThreadMessages.at(0).Get<TLoginRec>();
  EXPECT_EQ(bare.strLogin.GetText(), "ana@x.com");
  EXPECT_TRUE(bare.HashedPassword.IsEmpty());

  Deliver(WM_HARD_LOGOUT, THardLogoutRec{.actResult = actRelogin});
  EXPECT_EQ(m_Hub.TakeCalls().back(), "Disconnect 20 keep");
  Deliver(WM_LOGIN_RESULT, LoginInfoType{.dtPassExpiration = Now() + 30}, Ana());
  Deliver(WM_HARD_LOGOUT, THardLogoutRec{.actResult = actLogoutBlocked});
  EXPECT_EQ(m_Hub.TakeCalls().back(), "Disconnect 20 keep");
}

TEST_F(LoginManager, AnswersWithoutListenersAreSwallowedAndAFailureIsSurvived) {
  Deliver(WM_PASSWORD_RULES_RESPONSE, TPasswordRules{});
  Deliver(WM_PASSWORD_RULES_RESPONSE);
  Deliver(WM_CHANGE_PASS_RESULT, TPasswordResult{});
  Deliver(WM_RECOVER_PASS_RESULT, LoginInfoType{});
  Deliver(WM_NEW_TOKEN, std::string("token"), TLoginTokenType::lttJWTToken);
  Deliver(WM_LOGOUT);
  EXPECT_FALSE(m_Log.Contains("#Silent#")) << m_Log.Text();

  Deliver(WM_LOGIN_FAIL);
  EXPECT_TRUE(m_Log.Contains("#Silent#TLoginManager.ProcessMessage : Message=WM_LOGIN_FAIL ERROR=")) << m_Log.Text();
}

TEST(LoginValidation, CleansEmailsAndDocuments) {
  using enum TLoginValidationError;
  const std::tuple<const char*, const char*, int, TLoginValidationError> cases[] = {
      {" Ana@Example.COM ", "ana@example.com", 0, lveNone},
      {"joão@example.com", "", 0, lveInvalidEmail},
      {"Ana@example", "ana@example", 0, lveInvalidEmail},
      {"529.982.247-25", "52998224725", 1, lveNone},
      {"11.222.333/0001-81", "11222333000181", 1, lveNone},
      {"52998224726", "", 1, lveInvalidDocumento},
      {" \t", "", 255, lveEmpty},
  };
  for (const auto& [login, sanitized, type, error] : cases) {
    const auto result = SanitizeAndValidateLogin(login);
    EXPECT_EQ(result.strSanitized, sanitized) << login;
    EXPECT_EQ(Ord(result.LoginType), type) << login;
    EXPECT_EQ(result.lveError, error) << login;
  }
}

}  // namespace
}  // namespace velmar::test

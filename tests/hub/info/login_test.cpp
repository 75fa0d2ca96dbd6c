#include "core/build_profile.h"
#include "hub/info/login_frames.h"
#include "info_fixture.h"
#include "model/market/exchange_manager.h"
#include "net/custom_client_processor.h"
#include "platform/process.h"
#include "support/info_frames.h"
#include "support/info_session_frames.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using enum TLoginResultCode;

using info::FromServer;
using info::InfoAcceptedLogin;
using info::InfoExchange;
using info::LoginResult;
using info::MarketHoursRequest;
using info::ServiceState;
using info::TInfoFromServer;
using info::TInfoService;
using info::TInfoServiceState;

using InfoLogin = TInfoFixture;

// Ana's login, as the fixture's login record sends it.
TBytes LoginFrame(std::string credential, std::int32_t hashType = 1, std::string hashParam = "") {
  // Expect compares a whole frame, so the version, computer name and MAC address are taken from
  // the machine running the test. The defaults, hash type 1 and an empty parameter, describe the
  // first login; the retry after a refused hash passes type 5 and "salt" instead.
  return info::InfoLogin{.strVersion = std::string(AsChars(RecordBytes(c_LibraryVersion))),
                         .strComputer = ComputerName(),
                         .strLogin = "ana@x.com",
                         .strCredential = std::move(credential),
                         .strMac = MacAddress(),
                         .nHashType = hashType,
                         .strHashParam = std::move(hashParam)}
      .Bytes();
}

TEST_F(InfoLogin, SendsTheLoginAndThenTheVersionsOfItsFiles) {
  // These exchanges decide which market hours are asked for: F is requested below although the
  // accepted login lists B alone. The replay exchange b, whose code is 98, is skipped, which the
  // log line at the end of the test confirms.
  TExchangeManager stored;
  stored.AddExchangeInfo({.strName = "Bovespa", .nExchange = 'B'});
  stored.AddExchangeInfo({.strName = "BMF", .nExchange = 'F'});
  stored.AddExchangeInfo({.strName = "Replay", .nExchange = 'b', .bReplay = true, .nReplayOriginalExchange = 'B'});
  stored.SaveToFile();
  // The name is the exchange's character code, 66 for B. The dates are read day first and become
  // day numbers: 01/01/2024 at 12:00 is 45292.5, and 02/01/2024 at 06:00, on the second line of
  // the other layout, is 45293.25. F has neither file, so both of its versions go out as 0.
  ReplaceFile(m_Folder.Path("MarketHours2/66.dat"), std::string_view("//01/01/2024 12:00:00.000\r\n"));
  ReplaceFile(m_Folder.Path("NewMarketHours/66.dat"), std::string_view("// hours\r\n02/01/2024 06:00:00.000\r\n3\r\n"));
  ReplaceFile(m_Folder.Path("timezone2.dat"), std::string_view(" //17 \r\nzones"));
  m_Client->SetInitialServerFileVersion(BrivantoServiceType::nstInfo, {1, "old"});
  m_Client->SetInitialServerFileVersion(BrivantoServiceType::nstZephel, {});
  // Setting a service's version again replaces the earlier one: the request carries 45000 and
  // "SP", and no request with 1 and "old" is expected.
  m_Client->SetInitialServerFileVersion(BrivantoServiceType::nstInfo, {45'000, "SP"});

  auto peer = Connect();
  peer.Expect(LoginFrame("DIGEST"));
  peer.Send(InfoAcceptedLogin{.nCurrency = 1, .lstExchanges = {{.cExchange = 'B', .nFeed = 1}}}.Bytes());
  peer.Expect(info::AgentsVersionRequest(0));
  peer.Expect(MarketHoursRequest('B', 0, 45'292.5));
  peer.Expect(MarketHoursRequest('B', 1, 45'293.25));
  peer.Expect(MarketHoursRequest('F', 0, 0));
  peer.Expect(MarketHoursRequest('F', 1, 0));
  peer.Expect(info::TimeZoneVersionRequest(17));
  peer.Expect(info::ServerConfigVersionRequest(20, 45'000, "SP"));
  peer.Expect(info::ServerConfigVersionRequest(0, 0, ""));
  peer.Expect(info::HolidayVersionRequest(0));
  peer.Expect(info::SurveyRequest(1, info::TSurveyKind::AvailableSurvey, info::AvailableSurveyQuery(0)));  // Portuguese

  const auto [info, login] = m_LoginManager.Await(WM_LOGIN_RESULT).Take<LoginInfoType, TLoginRec>();
  EXPECT_EQ(ServerExchangesToString(info.arExchanges), "B,1,0");
  EXPECT_EQ(login.strLogin.GetText(), "ana@x.com");
  EXPECT_EQ(m_Log.Count("Skipped=True MarketHours: 98"), 1);

  // Only an exchange that is new and real has hours to ask for.
  m_Client->AddExchangeInfo({.nExchange = 'B'});
  m_Client->AddExchangeInfo({.nExchange = 'f', .bReplay = true, .nReplayOriginalExchange = 'F'});
  m_Client->AddExchangeInfo({.nExchange = 'M'});
  // M has no stored hours, so it asks with version 0. B is already known and f is a replay, so a
  // request for either would arrive ahead of this one and fail the comparison.
  peer.Expect(MarketHoursRequest('M', 0, 0));
}

TEST_F(InfoLogin, ARefusalAndACloseAreReportedInOrderAndEndTheAttempts) {
  auto peer = Connect();
  peer.ExpectId(13);
  peer.Send(LoginResult(9, "no"));
  peer.Close();

  // Byte 9 of the answer arrives as actInvalidPass. The awaits follow the order of posting: the
  // failure, then the not-logged state, then the login result with its hard logout flag. The
  // connecting states posted earlier are passed over on the way to the failure.
  const auto failure = m_LoginManager.Await(WM_LOGIN_FAIL).Take<TLoginResultState>();
  EXPECT_EQ(failure.actResult, actInvalidPass);
  EXPECT_EQ(failure.strActMsg, "no");
  EXPECT_EQ(m_LoginManager.Await(WM_CONNECTION_STATE).Get<ConnectionStateRec>().csState,
            TConnectionState::csConnectedNotLogged);
  EXPECT_TRUE(std::get<0>(m_LoginManager.Await(WM_LOGIN_RESULT).Take<LoginInfoType, TLoginRec>()).bHardLogout);

  ASSERT_TRUE(m_Log.WaitFor("TCustomClientProcessor.Disconnect"));
  // Ten minutes is far beyond the 15 second login timeout, so a reconnect left on a timer would
  // have fired by now. Both counts staying at 1 show that a refusal ends the automatic attempts,
  // even though the server closed the connection as well.
  m_Clock.Advance(10min);
  Settle(m_Client->ThreadID());
  EXPECT_EQ(m_Log.Count("TInfoClientProcessor.DoLogIn"), 1);
  EXPECT_EQ(m_Server.ConnectionCount(), 1);
}

TEST_F(InfoLogin, LogsInAgainWithTheHashThatTheServerNames) {
  auto peer = Connect();
  peer.ExpectId(13);
  // Code 32 carries the hash type and parameter the server wants. The client hashes the plain text
  // password "abc" again with SHA-256 and sends the salt beside the digest, not mixed into it.
  // This first refusal stays between client and server: the login manager has seen nothing but
  // connection states.
  const auto wrongAlgo = LoginResult(32, "", info::LoginHashTail(5, "salt"));
  peer.Send(wrongAlgo);
  peer.Expect(LoginFrame(HashTextByType(TPasswordHashType::phtSHA256, "abc"), 5, "salt"));
  EXPECT_THAT(m_LoginManager.TakeIDs(), testing::Each(WM_CONNECTION_STATE));

  // A second refusal of the same kind is reported instead of retried, which keeps client and
  // server from going round in circles over the hash.
  peer.Send(wrongAlgo);
  EXPECT_EQ(m_LoginManager.Await(WM_LOGIN_FAIL).Get<TLoginResultState>().actResult, actWrongAlgo);
}

TEST_F(InfoLogin, TheRealSizeDecidesWhetherALoginFits) {
  // The hash parameter is empty in the measured frame, so each character added to it adds one
  // byte. With room + 1 characters the frame reaches 10241 bytes and is held back; with room
  // characters it fills the 10240 byte buffer exactly and is written.
  const auto room = 10'240 - LoginFrame("DIGEST").size();
  auto login = Ana();
  login.PasswordHashParam.SetText(std::string(room + 1, 'x'));
  auto peer = Connect(login);
  ASSERT_TRUE(m_Log.WaitFor("SendLoginMessage: Length (10241) > Buffer (10240) |"));
  ExpectSilence(peer);

  login.PasswordHashParam.SetText(std::string(room, 'x'));
  TByteWriter out;
  TInfoLoginFrame(login, false).Write(out);
  EXPECT_EQ(out.Position(), 10'240u);
}

// Once the connection is gone no answer can come, and reconnecting is the client's own timers' business.
TEST_F(InfoLogin, AConnectionLostBeforeTheAnswerEndsTheLoginTimeout) {
  using enum TConnectionState;
  auto peer = Connect();
  peer.ExpectId(13);
  peer.Close();
  for (const auto state : {csConnecting, csConnectedWaiting, csDisconnected}) {
    EXPECT_EQ(m_LoginManager.Await(WM_CONNECTION_STATE).Get<ConnectionStateRec>().csState, state);
  }
  // The client must have dealt with the close before the clock moves. Fifteen seconds is the span
  // after which an unanswered login times out, so a timeout still running would show up in the log
  // or as a not-logged state.
  Settle(m_Client->ThreadID());
  m_Clock.Advance(15s);
  Settle(m_Client->ThreadID());
  for (auto& message : m_LoginManager.Messages()) {
    if (message.ID() != WM_CONNECTION_STATE) continue;
    EXPECT_NE(message.Get<ConnectionStateRec>().csState, csConnectedNotLogged);
  }
  EXPECT_FALSE(m_Log.Contains("OnLoginTimeoutProc"));
}

TEST_F(InfoLogin, GivesUpOnAServerThatDoesNotAnswer) {
  auto peer = Connect();
  peer.ExpectId(13);
  // The login has to be fully sent, with its timeout running, before the clock is advanced;
  // otherwise the fifteen seconds could pass before the timeout starts counting.
  Settle(m_Client->ThreadID());
  m_Clock.Advance(15s);
  peer.ExpectClosed();
  EXPECT_TRUE(m_Log.WaitFor("OnLoginTimeoutProc: Not Logged : Server:"));
}

TEST_F(InfoLogin, AnEmptyLoginIsNotSent) {
  auto login = Ana();
  login.strLogin.Clear();
  auto peer = Connect(login);
  // The connection itself still opens. It is the sending step that sees the empty login and logs
  // it, so the peer gets no frame.
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.SendLoginMessage: Login=\"\" | LoginType="));
  ExpectSilence(peer);
}

// What a refusal leaves of the login that the login manager gets back, and of the automatic login.
struct TRefusal {
  TLoginResultCode code;
  // Besides the login type, this decides what happens to the single sign-on data: nltSSOToken
  // means that the social token, the SSO token and the expiration were wiped too, and any other
  // type means that they were kept.
  TLoginType expectedType;
  std::string_view expectedLogin;
  bool bPasswordKept;
  bool bJWTKept;
  // The expected answer of DoInitialLogin after the refusal, that is, whether the client would
  // still log in by itself.
  bool bDoLogInKept;
};

class InfoRefusal : public TInfoFixture, public testing::WithParamInterface<TRefusal> {};

TEST_P(InfoRefusal, ForgetsWhatTheServerRejected) {
  const auto& refusal = GetParam();
  auto login = Ana();
  // Every credential gets a value first, so that an empty one afterwards can only have been
  // erased.
  login.JWTToken.SetText("jwt");
  login.SocialToken.SetText("social");
  login.strTokenSSO.SetText("sso");
  login.dtExpiration = 46'000;
  auto peer = Connect(login);
  peer.ExpectId(13);
  // Automatic login has to be on before the refusal, or the last check of the test could not tell
  // whether the refusal turned it off.
  ASSERT_TRUE(m_Client->DoInitialLogin());
  peer.Send(LoginResult(static_cast<std::uint8_t>(refusal.code)));

  EXPECT_EQ(m_LoginManager.Await(WM_LOGIN_FAIL).Get<TLoginResultState>().actResult, refusal.code);
  const auto [info, kept] = m_LoginManager.Await(WM_LOGIN_RESULT).Take<LoginInfoType, TLoginRec>();
  EXPECT_TRUE(info.bHardLogout);
  EXPECT_EQ(kept.LoginType, refusal.expectedType);
  EXPECT_EQ(kept.strLogin.GetText(), refusal.expectedLogin);
  EXPECT_EQ(kept.HashedPassword.GetText(), refusal.bPasswordKept ? "DIGEST" : "");
  EXPECT_EQ(kept.PlainTextPassword.GetText(), refusal.bPasswordKept ? "abc" : "");
  EXPECT_EQ(kept.JWTToken.GetText(), refusal.bJWTKept ? "jwt" : "");
  const bool bSingleSignOnKept = refusal.expectedType != TLoginType::nltSSOToken;
  EXPECT_EQ(kept.SocialToken.GetText(), bSingleSignOnKept ? "social" : "");
  EXPECT_EQ(kept.strTokenSSO.GetText(), bSingleSignOnKept ? "sso" : "");
  EXPECT_EQ(kept.dtExpiration, bSingleSignOnKept ? 46'000 : 0);
  EXPECT_EQ(m_Client->DoInitialLogin(), refusal.bDoLogInKept);
}

// An invalid or expired token wipes the login, the password and the single sign-on data but leaves
// the JWT. A wrong token erases the JWT alone. An unsafe connection keeps every credential and
// turns off the automatic login, while a blocked password changes none of them.
INSTANTIATE_TEST_SUITE_P(
    Codes, InfoRefusal,
    testing::Values(TRefusal{actInvalidToken, TLoginType::nltSSOToken, "", false, true, true},
                    TRefusal{actExpiredToken, TLoginType::nltSSOToken, "", false, true, true},
                    TRefusal{actWrongToken, TLoginType::nltEmail, "ana@x.com", true, false, true},
                    TRefusal{actUnsafeConnection, TLoginType::nltEmail, "ana@x.com", true, true, false},
                    TRefusal{actBlockedPass, TLoginType::nltEmail, "ana@x.com", true, true, true}));

TChangePasswordRequest AnasPasswordChange() {
  TChangePasswordRequest request;
  request.Login.SetText("ana@x.com");
  request.OldHashedPassword.SetText("OLD");
  request.NewHashedPassword.SetText("NEW");
  return request;
}

TEST_F(InfoLogin, AnExpiredPasswordLetsTheWaitingChangeGoAtOnce) {
  auto peer = Connect();
  peer.ExpectId(13);
  // While the login is unanswered the change is held back, hence the silence. Result 12, the
  // expired password, releases it as frame 14 without a successful login, and the login manager
  // still hears of the failure.
  m_Client->ChangePassword(AnasPasswordChange());
  ExpectSilence(peer);
  peer.Send(LoginResult(12));
  const auto change = peer.ExpectId(14);
  EXPECT_NE(std::string_view(AsChars(change)).find("NEW"), std::string_view::npos);
  EXPECT_EQ(m_LoginManager.Await(WM_LOGIN_FAIL).Get<TLoginResultState>().actResult, actExpiredPass);
}

// A hard logout that blocks the login ends a waiting password change, which a later answer would otherwise send.
class InfoHardLogout : public TInfoFixture, public testing::WithParamInterface<TLoginResultCode> {};

TEST_P(InfoHardLogout, OnlyABlockedLoginDropsAWaitingPasswordChange) {
  const auto result = GetParam();
  auto peer = Connect();
  peer.ExpectId(13);
  m_Client->ChangePassword(AnasPasswordChange());
  peer.Send(info::InfoHardLogout(Ord(result), "elsewhere"));
  EXPECT_EQ(m_LoginManager.Await(WM_HARD_LOGOUT).Get<THardLogoutRec>().actResult, result);
  // An expired password is the answer that releases a waiting change, so it shows whether one is
  // still there. After actRelogin frame 14 goes out; after actLogoutBlocked nothing does.
  peer.Send(LoginResult(Ord(actExpiredPass)));
  if (result != actLogoutBlocked) peer.ExpectId(14);
  ExpectSilence(peer);
}

INSTANTIATE_TEST_SUITE_P(Codes, InfoHardLogout, testing::Values(actRelogin, actLogoutBlocked));

TEST_F(InfoLogin, ALogoutTellsHowLongAfterTheCloseReasonItCame) {
  auto peer = LogIn();
  // The date comes back in the text of the close frame: 44988 is 3 March 2023 and the half day is
  // noon, so the text starts with "03/03/2023 12:00:00".
  peer.Send(info::InfoImAlive(44'988.5));
  ExpectSilence(peer);  // whose acknowledgement the close reason names
  m_Client->SendLogout(false);
  const auto close = peer.ExpectId(2);
  ASSERT_GT(close.size(), 7u);
  EXPECT_EQ(close[4], Ord(TCloseReasonType::crExecute));
  // The close reason is byte 4, bytes 5 and 6 hold the text's length with the low byte first, and
  // the text starts at byte 7. Subtracting 8 leaves out these seven bytes and the one that ends
  // the frame.
  const auto text = std::string(AsChars(TByteSpan(close).subspan(7, close.size() - 8)));
  EXPECT_EQ(close[5] + 256 * close[6], text.size());
  EXPECT_THAT(text, testing::StartsWith("03/03/2023 12:00:00"));
  EXPECT_THAT(text, testing::EndsWith(" "));

  // The delay runs from the moment the client sent its close reason, so that moment must be
  // recorded before the clock goes 250ms forward.
  Settle(m_Client->ThreadID());
  m_Clock.Advance(250ms);
  peer.Send(info::InfoLogout(Ord(TCloseReasonType::crReconnectPing)));
  m_LoginManager.Await(WM_LOGOUT);
  EXPECT_TRUE(m_Log.WaitFor("TInfoClientProcessor.ProcessLogout: CloseReason=ReconnectPing Delay=250ms"));
}

// A single sign-on request logs in again after a refusal; after a reset there is no login left to send.
TEST_F(InfoLogin, SingleSignOnLogsInAgainAndAResetLeavesNothingToSend) {
  auto peer = Connect();
  peer.ExpectId(13);
  peer.Send(LoginResult(Ord(actInvalidPass)));
  EXPECT_TRUE(std::get<0>(m_LoginManager.Await(WM_LOGIN_RESULT).Take<LoginInfoType, TLoginRec>()).bHardLogout);

  // The login record survived the refusal, so the request sends the same frame again and lifts the
  // hard logout. The flag is read after the handler's log line, because the handler runs on the
  // client's own thread.
  m_Client->RequestSSOToken({.strCode = "code", .strUrlCallback = "url", .strCodeVerifier = "verifier"});
  peer.Expect(LoginFrame("DIGEST"));
  ASSERT_TRUE(m_Log.WaitFor("TInfoClient.HandleRequestSSOToken"));
  EXPECT_FALSE(m_Client->HardLogout());

  m_Client->ResetTokenSSO();
  m_Client->RequestSSOToken({});
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.SendLoginMessage: Login=\"\" | LoginType="));
  EXPECT_TRUE(m_Log.Contains("TInfoClient.HandleResetSSOToken"));
  ExpectSilence(peer);
}

TEST(InfoLoginResult, MissingFieldsKeepTheirDefaults) {
  // An empty result, a message longer than the frame, and a hash type cut to two bytes.
  EXPECT_EQ(DecodeLoginResult(FromServer(TInfoFromServer::LoginResult)).Info.LoginResult, actNone);
  EXPECT_EQ(
      DecodeLoginResult(FromServer(TInfoFromServer::LoginResult, TFields().U8(8).U16(500).Raw("cut"))).Info.strMessage,
      "");
  EXPECT_FALSE(DecodeLoginResult(LoginResult(32, "", TFields().U16(0))).HashType);
  // The number of digits is held between 6 and 8: 4 becomes 6, 7 stays, and 9 becomes 8.
  for (const auto& [digits, expected] : {std::pair{4, 6}, {7, 7}, {9, 8}}) {
    EXPECT_EQ(DecodeLoginResult(LoginResult(22, "", info::LoginPinTail(digits, 1))).Info.nQtd2FA, expected);
  }

  const auto whole =
      InfoAcceptedLogin{
          .strMessage = "hi",
          .head = {.lstFields = {0, 0}, .lstItems = {{.nFirst = 1, .strText = "ab"}}, .strText = "c"},
          .strReserved = "d",
          .strUnused = "e",
          .strToken = "",
          .nCurrency = 2,
          .lstExchanges = {{.cExchange = 'B', .nFeed = 1, .nNewerBytes = 3}, {.cExchange = 'F', .nFeed = 2}},
          .dtPassExpiration = 46'000}
          .Fields();
  const auto info = DecodeLoginResult(FromServer(TInfoFromServer::LoginResult, whole)).Info;
  EXPECT_EQ(info.nCurrency, 2);
  EXPECT_EQ(ServerExchangesToString(info.arExchanges), "B,1,0;F,2,0");
  EXPECT_EQ(info.dtPassExpiration, 46'000);
  // The result code is the first byte and the password's expiration comes last, so every cut from
  // one byte up keeps actOK and loses the expiration. A size of 0 is left out because it has no
  // result code, which is the actNone case above.
  for (std::size_t size = 1; size < whole.Size(); ++size) {
    const auto cut =
        DecodeLoginResult(FromServer(TInfoFromServer::LoginResult, TFields().Raw(TByteSpan(whole.Bytes()).first(size))))
            .Info;
    EXPECT_EQ(cut.LoginResult, actOK);
    EXPECT_EQ(cut.dtPassExpiration, 0) << size;
  }
}

TEST(InfoLoginResult, ABadExchangeRecordEndsTheList) {
  // A record's size is what leads to the next one. When F's size is too small, zero, negative or
  // larger than the rest of the frame, F and everything after it is given up, the well-formed M
  // and the expiration included, while B stays.
  for (const std::int32_t size : {5, 0, -1, 100}) {
    const auto info =
        DecodeLoginResult(InfoAcceptedLogin{.nCurrency = 1,
                                            .lstExchanges = {{.cExchange = 'B', .nFeed = 1},
                                                             {.cExchange = 'F', .nFeed = 1, .nSize = size},
                                                             {.cExchange = 'M', .nFeed = 1}},
                                            .dtPassExpiration = 46'000}
                              .Bytes())
            .Info;
    EXPECT_EQ(ServerExchangesToString(info.arExchanges), "B,1,0") << size;
    EXPECT_EQ(info.dtPassExpiration, 0) << size;
  }
}

// Each frame is cut short, or names more than it holds, so that they stay written out by hand.
TEST_F(InfoLogin, AShortFrameOfAnyOtherKindRaises) {
  const TBytes frames[] = {Frame(0, TFields().U32(0)),
                           Frame(2),
                           Frame(11),
                           Frame(12, TFields().U8(0).U16(1)),
                           Frame(13, TFields().U8(0).U16(1)),
                           Frame(15, TFields().U8(1).U8(1).Text16("channel")),
                           Frame(17, TFields().U8(7)),
                           Frame(27, TFields().U8(0).U8(3).U8(1)),
                           Frame(28, TFields().U16(0).U16(1)),
                           Frame(29, TFields().U16(0)),
                           Frame(33, TFields().U8(0).U8(0).Text16("").U16(1)),
                           Frame(41, TFields().U8(0).U8(6).U16(1)),
                           Frame(43, TFields().U8(0).U8(0).Double(0).U16(1)),
                           Frame(51, TFields().U8(0).I32(8))};
  for (const auto& frame : frames) {
    // Byte 1 of a frame is its message id. The frames go straight to the processor, so the
    // exception reaches the test instead of ending a connection.
    EXPECT_THROW(m_Client->Processor().ProcessMessage(frame, frame[1]), EReadError) << int{frame[1]};
  }
  // A handler must read its whole frame before it posts: a message sent halfway through would be
  // found here.
  EXPECT_THAT(m_LoginManager.TakeIDs(), testing::IsEmpty());
  EXPECT_EQ(m_Client->Processor().GetMessageSize(Frame(52), 52), -1);
}

TEST_F(InfoLogin, ReservedMessagesAreDroppedAndUnhandledOnesReachTheBase) {
  auto& processor = m_Client->Processor();
  // Three of these seven ids leave no trace and the other four, 14 and 45 among them, are logged
  // by the base class. The exact count at the end shows that the dropped ones added no line.
  for (const std::uint8_t id : {4, 23, 44, 14, 16, 32, 45}) processor.ProcessMessage(Frame(id), id);
  ASSERT_TRUE(m_Log.WaitFor("ERROR: Unknown Message", 4));
  for (const char* name :
       {"(14)", "(MsgFromInfoRecommendationService)", "(MsgFromInfoEventsCalendarMessage)", "(45)"}) {
    EXPECT_TRUE(
        m_Log.Contains(std::string("TCustomClientProcessor.ProcessMessage") + name + " :  ERROR: Unknown Message"))
        << name;
  }
  EXPECT_EQ(m_Log.Count("ERROR: Unknown Message"), 4);
}

TEST_F(InfoLogin, TheFundamentalsManagersHearOfTheDataServiceAndOfALostConnection) {
  TStandIn fundamentals(g_QvlDataManagerHandle);
  TStandIn calculation(g_CalcQvlDataManagerHandle);
  auto peer = Connect();
  peer.ExpectId(13);
  peer.Send(InfoAcceptedLogin{}.Bytes());
  // Reads past the version requests that follow an accepted login, up to the frame with id 32.
  peer.SkipTo(32);
  for (const auto state :
       {TConnectionState::csConnecting, TConnectionState::csConnectedWaiting, TConnectionState::csConnectedLogged}) {
    EXPECT_EQ(m_LoginManager.Await(WM_CONNECTION_STATE).Get<ConnectionStateRec>().csState, state);
  }
  peer.Send(ServiceState(TInfoService::Lirael, TInfoServiceState::Connecting));
  for (auto* manager : {&fundamentals, &calculation}) {
    EXPECT_EQ(manager->Await(WM_SERVICE_STATE).Get<TServiceConnectionState>(),
              TServiceConnectionState::scsServiceConnecting);
  }
  peer.Close();
  for (auto* manager : {&fundamentals, &calculation}) {
    EXPECT_EQ(manager->Await(WM_SERVICE_STATE).Get<TServiceConnectionState>(),
              TServiceConnectionState::scsDisconnected);
  }
}

// Only a connected strategy store asks for its list.
TEST_F(InfoLogin, TheStrategyStoreAsksForItsListWhenItsServiceConnects) {
  auto peer = LogIn();
  peer.Send(ServiceState(TInfoService::StrategyStore, TInfoServiceState::Connecting));
  ExpectSilence(peer);
  peer.Send(ServiceState(TInfoService::StrategyStore, TInfoServiceState::Connected));
  peer.ExpectId(33);
}

TEST_F(InfoLogin, AConnectionThatSendsNothingForAMinuteSendsAnImAlive) {
  auto peer = LogIn();
  Settle(m_Client->ThreadID());
  // Logging in may already have written such lines, so the test counts from here. The minute is
  // exact: nothing new after 59 seconds, one more at 60.
  const int count = m_Log.Count("TInfoClientProcessor.SendImAlive : ");
  m_Clock.Advance(59s);
  Settle(m_Client->ThreadID());
  EXPECT_EQ(m_Log.Count("TInfoClientProcessor.SendImAlive : "), count);
  m_Clock.Advance(1s);
  EXPECT_TRUE(m_Log.WaitFor("TInfoClientProcessor.SendImAlive : ", count + 1));
}

TEST_F(InfoLogin, PassesTheServersNoticesOn) {
  TStandIn fundamentals(g_QvlDataManagerHandle);
  TStandIn profiles(g_ProfileManagerHandle);
  auto peer = LogIn();

  // This acknowledgement produces no message: the first WM_SERVER_FILE_OK to arrive belongs to the
  // next one, for service 13.
  peer.Send(info::InfoServerConfigAck(255, 0, ""));
  peer.Send(info::InfoServerConfigAck(13, 0, "SP"));
  EXPECT_EQ(m_Hub.Await(WM_SERVER_FILE_OK).Get<BrivantoServiceType>(), BrivantoServiceType::nstZephelReplay);

  // The trading room's state is not for the fundamentals manager. Had it been passed on, the first
  // state found there would be connecting, not connected.
  peer.Send(ServiceState(TInfoService::TradingRoom, TInfoServiceState::Connecting));
  peer.Send(ServiceState(TInfoService::Lirael, TInfoServiceState::Connected));
  EXPECT_EQ(fundamentals.Await(WM_SERVICE_STATE).Get<TServiceConnectionState>(),
            TServiceConnectionState::scsServiceConnected);

  peer.Send(info::InfoLoginCount{.lstPlatforms = {0, 4}, .strHostNames = "a;b"}.Bytes());
  EXPECT_EQ(profiles.Await(WM_LOGIN_COUNT).Get<TLoginCount>().strHostNames, "a;b");
  EXPECT_TRUE(m_Log.Contains("Count=2 Desktop IOS Big"));

  // Frames are handled in order, so once the hard logout has arrived this date has been stored,
  // and AckRequest can send it back.
  peer.Send(info::InfoImAlive(45'000.5));
  peer.Send(info::InfoHardLogout(6, "elsewhere"));
  const auto logout = m_LoginManager.Await(WM_HARD_LOGOUT).Take<THardLogoutRec>();
  EXPECT_EQ(logout.strMessage, "elsewhere");
  EXPECT_EQ(logout.atActionType + logout.mtMessageType, 0);
  m_Client->AckRequest();
  peer.Expect(info::InfoAck(45'000.5));
}

}  // namespace
}  // namespace velmar::test

// Tokens, passwords, single sign-on, surveys and the log upload.
#include "core/build_profile.h"
#include "info_fixture.h"
#include "platform/base64.h"
#include "platform/compression.h"
#include "support/info_frames.h"
#include "support/info_session_frames.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using enum TLoginTokenType;
using testing::ElementsAre;
using namespace info;

using InfoServices = TInfoFixture;

const TBytes c_TokenRequest = sandbox::FromHex("02 23 07 00 13 01 03");

TEST_F(InfoServices, AsksForOneTokenAtATimeAndRenewsFromTheSecond) {
  auto peer = LogIn();
  const auto passMinutes = [&](int minutes) {
    for (int i = 0; i < minutes; ++i) {
      ExpectSilence(peer);  // which also keeps the connection alive
      m_Clock.Advance(1min);
      Settle(m_Client->ThreadID());
    }
  };
  m_Client->RequestNewToken(lttSocialToken);
  m_Client->RequestNewToken(lttJWTToken);
  m_Client->RequestNewToken(lttJWTToken);
  peer.Expect(c_TokenRequest);
  peer.Send(TokenAnswer("first"));
  EXPECT_EQ(std::get<0>(m_LoginManager.Await(WM_NEW_TOKEN).Take<std::string, TLoginTokenType>()), "first");
  passMinutes(31);

  m_Client->RequestNewToken(lttJWTToken);
  peer.Expect(c_TokenRequest);
  peer.Send(TokenAnswer("second"));
  passMinutes(30);
  peer.Expect(c_TokenRequest);
  EXPECT_THAT(m_HubCalls.TakeCalls(), ElementsAre("NewToken first 1", "NewToken second 1"));
}

TEST_F(InfoServices, StopsAskingForTokensAfterFiftyFailures) {
  auto peer = LogIn();
  peer.Send(TokenAnswer("unasked"));
  ASSERT_TRUE(m_Log.WaitFor("Unexpected token"));
  for (int failures = 1; failures <= 50; ++failures) {
    m_Client->RequestNewToken(lttJWTToken);
    peer.Expect(c_TokenRequest);
    peer.Send(TokenAnswer("", 4));
    ASSERT_TRUE(m_Log.WaitFor("Failed to create token | Result=4", failures));
  }
  m_Client->RequestNewToken(lttJWTToken);
  ExpectSilence(peer);
  EXPECT_TRUE(m_Log.Contains("Max fail count reached"));
}

TEST_F(InfoServices, NothingIsAskedForBeforeTheLoginOrWithoutAConnection) {
  auto peer = Connect();
  peer.ExpectId(13);
  m_Client->RequestNewToken(lttJWTToken);
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.SendGenerateToken: [NotLogged] | Type="));
  ExpectSilence(peer);

  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TCustomClientProcessor.Disconnect"));
  m_Client->RequestPasswordRules();
  EXPECT_FALSE(m_LoginManager.Await(WM_PASSWORD_RULES_RESPONSE).HasPayload());
}

TEST_F(InfoServices, ChangesThePasswordWithTheHashesThatTheServerNames) {
  const auto changeFrame = [](std::string oldHash, std::string newHash, int oldType, int newType) {
    return PasswordChange{.strLogin = "ana@x.com",
                          .strOldHash = std::move(oldHash),
                          .strNewHash = std::move(newHash),
                          .strVersion = std::string(AsChars(RecordBytes(c_LibraryVersion))),
                          .nOldHashType = oldType,
                          .nNewHashType = newType}
        .Bytes();
  };
  auto peer = LogIn();
  TChangePasswordRequest request;
  request.Login.SetText("ana@x.com");
  request.OldHashedPassword.SetText("OLD");
  request.NewHashedPassword.SetText("NEW");
  request.OldPlainTextPassword.SetText("abc");
  request.NewPlainTextPassword.SetText("xyz");
  m_Client->ChangePassword(request);
  peer.Expect(changeFrame("OLD", "NEW", 1, 1));

  const auto wrongAlgo = PasswordChangeResult(32, "again", 0, 1);
  peer.Send(wrongAlgo);
  peer.Expect(changeFrame("A9993E364706816ABA3E25717850C26C9CD0D89D", "xyz", 1, 0));
  peer.Send(wrongAlgo);
  EXPECT_EQ(m_LoginManager.Await(WM_CHANGE_PASS_RESULT).Get<TPasswordResult>().strMessage, "again");
}

TEST_F(InfoServices, RecoversAPasswordAndFetchesTheRules) {
  auto peer = LogIn();
  TRecoverPasswordRequest request;
  request.Login.SetText("ana@x.com");
  request.ConfirmationEmail.SetText("b@x.com");
  m_Client->RecoverPassword(request);
  peer.Expect(PasswordRecovery("ana@x.com", "b@x.com", AsChars(RecordBytes(c_LibraryVersion))));
  peer.Send(PasswordRecoveryResult(0, "sent"));
  EXPECT_EQ(m_LoginManager.Await(WM_RECOVER_PASS_RESULT).Get<LoginInfoType>().strMessage, "sent");

  m_Client->RequestPasswordRules();
  peer.Expect(PasswordRulesRequest());
  peer.Send(PasswordRules{.nMinLength = 10,
                          .nMinDigits = 2,
                          .nMinUpperCase = 3,
                          .nMinLowerCase = 4,
                          .nMinSpecialChar = 5,
                          .nHashType = 2,
                          .strHashParam = "salt"}
                .Bytes());
  const auto rules = m_LoginManager.Await(WM_PASSWORD_RULES_RESPONSE).Take<TPasswordRules>();
  EXPECT_THAT(
      (std::array{rules.MinLength, rules.MinDigits, rules.MinUpperCase, rules.MinLowerCase, rules.MinSpecialChar}),
      ElementsAre(10, 2, 3, 4, 5));
  EXPECT_EQ(rules.HashParam.GetText(), "salt");
  peer.Send(FromServer(TInfoFromServer::PasswordRules, TFields().U8(1)));  // refused: no rules follow
  EXPECT_FALSE(m_LoginManager.Await(WM_PASSWORD_RULES_RESPONSE).HasPayload());
}

TEST_F(InfoServices, ReadsSingleSignOnAnswers) {
  TStandIn form(g_LoginWindowHandle);
  auto peer = LogIn();
  const auto send = [&](std::string_view json) { peer.Send(SSOToken(Base64Encode(AsBytes(json)))); };
  send(R"({"token":"abc"})");
  EXPECT_EQ(form.Await(WM_SSO_PROCESS_TOKEN).Get<std::string>(), "abc");
  peer.Send(SSOToken("not*base64"));
  EXPECT_EQ(form.Await(WM_SSO_PROCESS_TOKEN_ERROR).Get<std::int32_t>(), -1);

  const std::tuple<const char*, const char*, int> failures[] = {
      {"", "NoDATA", -1},
      {"[1]", "NoJSON", -1},
      {R"({"token":)", "NoJSON", -1},
      {"{}", "NoToken", -1},
      {R"({"error":"e","error_id":7,"error_description":"d"})", "ErrorID=7 | Error=e | ErrorDesc=d", 7}};
  for (const auto& [json, line, id] : failures) {
    send(json);
    EXPECT_EQ(form.Await(WM_SSO_PROCESS_TOKEN_ERROR).Get<std::int32_t>(), id);
    EXPECT_TRUE(m_Log.Contains(line)) << line;
  }
  EXPECT_EQ(m_Log.Count("TInfoClientProcessor.ProcessSSOToken : NoJSON"), 3);
}

// Without a login form a token has nowhere to go, and a failure changes nothing.
TEST_F(InfoServices, WithoutALoginFormSingleSignOnAnswersAreOnlyLogged) {
  auto peer = LogIn();
  peer.Send(SSOToken(Base64Encode(AsBytes(std::string_view(R"({"token":"abc"})")))));
  peer.Send(SSOToken(""));
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.ProcessSSOToken : NoDATA"));
  EXPECT_TRUE(m_Log.Contains("TInfoClientProcessor.ParseSSOToken : NoLoginForm"));
  EXPECT_FALSE(m_Client->HardLogout());
}

// The migration goes through the shop services, and only on a session that can take it.
TEST_F(InfoServices, MigratesAnAccountOnlyOnceLoggedIn) {
  TStandIn results(g_ApiResultsWindowHandle);
  auto peer = Connect();
  peer.ExpectId(13);
  m_Client->VoskMigrateAccount(7, 12, "joe", "S3cretPw");
  const auto failure = results.Await(WM_VOSK_MIGRATE_ACCOUNT_RETURN).Take<TVoskMigrateAccountResult>();
  EXPECT_EQ(failure.nRequestID, 7);
  EXPECT_EQ(failure.nResult, -1);
  EXPECT_EQ(failure.strResult, "");
  ExpectSilence(peer);

  peer.Send(InfoAcceptedLogin{}.Bytes());
  peer.SkipTo(32);
  m_Client->VoskMigrateAccount(8, 12, "joe", "S3cretPw");
  peer.Expect(ShopMessage(TShop::VoskMigrateAccount, 8, ShopVoskMigrateBody(12, "joe", "S3cretPw")));
  ExpectSilence(peer);
  EXPECT_FALSE(m_Log.Contains("S3cretPw"));
}

TEST_F(InfoServices, AnswersSurveys) {
  auto peer = LogIn();
  peer.Send(NpsToggle(false, "s1"));
  // A survey of two questions that carries a cut one.
  peer.Send(SurveyAnswer(1, TSurveyKind::AvailableSurvey,
                         TFields().U8(1).I64(77).Text16("n").Text16("d").U8(0).U16(2).U16(2).I64(1)));
  ExpectSilence(peer);
  EXPECT_TRUE(m_Log.Contains("DecodeSurveyV0: nSurveyID=77 ERROR="));
  m_Client->SendNpsAnswer(9, "bom");
  ASSERT_TRUE(m_Log.WaitFor("Nps survey not available"));

  peer.Send(SurveyAnswer(1, TSurveyKind::Nps, NpsOffer(true, "s2")));
  ExpectSilence(peer);
  m_Client->SendNpsAnswer(9, "ótimo");
  peer.Expect(SurveyRequest(
      2, TSurveyKind::Nps,
      NpsAnswer{.strSubmissionID = "s2", .nScore = 9, .strFeedback = "ótimo", .dtSent = NowUtc()}.Fields()));

  m_Client->SendSubmitSurveyResponse(
      {77, {{1, TSurveyAnswerType::satText, "a"}, {2, TSurveyAnswerType::satBoolean, "", true}}});
  peer.Expect(SurveyRequest(
      3, TSurveyKind::SubmitAnswers,
      SurveyAnswers{.nSurveyID = 77,
                    .lstAnswers = {{.nQuestionID = 1, .strText = "a"},
                                   {.nQuestionID = 2, .nType = SurveyQuestionAnswer::c_nBoolean, .bAnswer = true}}}
          .Fields()));
  peer.Send(SurveyAnswer(3, TSurveyKind::AnswersResult, SurveyAnswersResult(true, "ok")));
  EXPECT_TRUE(m_Log.WaitFor("RequestID=3 ContractID=77 Success=True Message=ok"));
}

TEST_F(InfoServices, SurveyMessagesThatCannotBeReadAreOnlyLogged) {
  auto peer = LogIn();
  // Each names a version or a kind that is not known, or is cut short, so they stay written out by hand.
  const std::pair<TFields, const char*> messages[] = {
      {TFields().U8(9), "ProcessSurveyMessage: Unsupported version=9"},
      {TFields().U8(2).U8(1).U16(0), "ProcessSurveyMessage: Invalid payload size=0"},
      {TFields().U8(3).I64(5).U8(1).U8(7), "ProcessSurveyDeliveryResponse: Unknown RequestMessageID=7"},
      {TFields().U8(3).I64(5).U8(1).U8(2).U8(2), "ProcessAvailableSurvey Invalid protocol version nProtocolVersion=2"},
      {TFields().U8(3).I64(5).U8(1).U8(128), "ProcessSurveyMessage: ERROR="},
  };
  for (const auto& [fields, line] : messages) {
    peer.Send(FromServer(TInfoFromServer::Survey, fields));
    EXPECT_TRUE(m_Log.WaitFor(line)) << line;
  }
  // A toggle without a submission id leaves nothing to answer.
  m_Client->SendNpsAnswer(9, "bom");
  EXPECT_TRUE(m_Log.WaitFor("TInfoClientProcessor.SendNpsAnswer: Invalid submissionID ShowNPS=False"));
  ExpectSilence(peer);
}

class InfoLogUpload : public TInfoFixture {
 protected:
  InfoLogUpload() {
    for (int i = 0; i < 120'000; ++i) m_Content.push_back(static_cast<std::uint8_t>(i * 7 + i / 1000));
  }

  // Plays the log request manager.
  void Upload(sandbox::TScriptedPeer& peer, const LogRequest& asked) {
    peer.Send(asked.Bytes());
    auto request = m_Manager.Await(WM_REQUEST_LOG_FILE).Take<TLogRequest>();
    ReplaceFile(m_strPath, m_Content);
    request.strFilePath = m_strPath;
    request.hFileHandle = std::make_shared<TFile>(m_strPath, TFileMode::fmOpenRead);
    m_Client->SendLogFile(std::move(request));
  }

  // Packets of which only the last one asks for an answer; after it the client must wait.
  void ReceiveRun(sandbox::TScriptedPeer& peer, int count, bool endsFile) {
    for (int i = 1; i <= count; ++i) {
      auto in = sandbox::ReadBody(peer.ExpectId(Id(TInfoToServer::LogPacket)));
      ASSERT_EQ(in.U8(), endsFile && i == count);
      ASSERT_EQ(in.U8(), 1);
      std::ranges::copy(Inflate(AsBytes(in.Text16())), std::back_inserter(m_Received));
      ASSERT_EQ(in.U8(), i == count);
    }
    ExpectSilence(peer);
  }

  static LogRequest WithAck() { return {.period = {{45'000, 45'001}}, .bSupportsAck = true}; }

  // The file of a second request.
  TLogRequest Prepared(TLogRequest request, const std::string& path) {
    ReplaceFile(path, TByteSpan(m_Content).first(2'000));
    request.strFilePath = path;
    request.hFileHandle = std::make_shared<TFile>(path, TFileMode::fmOpenRead);
    return request;
  }

  // A first upload that waits for its acknowledgement after 50 packets, and a second request behind it, whose file
  // is the path returned.
  std::string UploadAndQueueASecond(sandbox::TScriptedPeer& peer) {
    Upload(peer, WithAck());
    ReceiveRun(peer, 50, false);
    peer.Send(LogRequest{}.Bytes());
    std::string second = m_Folder.Path("second.tmp");
    m_Client->SendLogFile(Prepared(m_Manager.Await(WM_REQUEST_LOG_FILE).Take<TLogRequest>(), second));
    ExpectSilence(peer);
    return second;
  }

  TStandIn m_Manager{g_LogRequestManagerHandle};
  const std::string m_strPath = m_Folder.Path("upload.tmp");
  TBytes m_Content;
  TBytes m_Received;
};

TEST_F(InfoLogUpload, GoesInRunsOfFiftyPackets) {
  auto peer = LogIn();
  Upload(peer, WithAck());
  for (int run = 0; run < 2; ++run) {
    ReceiveRun(peer, 50, false);
    peer.Send(LogPacketAck());
  }
  ReceiveRun(peer, 18, true);
  EXPECT_EQ(m_Received, m_Content);
  EXPECT_FALSE(FileExists(m_strPath));
}

TEST_F(InfoLogUpload, GoesAtOnceWithoutAcknowledgementsAndStopsWhenTold) {
  auto peer = LogIn();
  Upload(peer, LogRequest{});
  ReceiveRun(peer, 118, true);

  Upload(peer, WithAck());
  ReceiveRun(peer, 50, false);
  peer.Send(LogPacketAck(true));
  ExpectSilence(peer);
  EXPECT_FALSE(FileExists(m_strPath));
}

TEST_F(InfoLogUpload, ARequestReadsWhatItsLengthHolds) {
  auto peer = LogIn();
  const std::tuple<LogRequest, TDateTime, TDateTime, bool> requests[] = {
      {LogRequest{.nType = 0}, 0, 0, false},
      {LogRequest{.period = {{45'000, 45'001}}}, 45'000, 45'001, false},
      {WithAck(), 45'000, 45'001, true},
  };
  for (const auto& [asked, from, to, supportsAck] : requests) {
    peer.Send(asked.Bytes());
    const auto request = m_Manager.Await(WM_REQUEST_LOG_FILE).Take<TLogRequest>();
    EXPECT_EQ(request.lrtType, TLogRequestType{asked.nType});
    EXPECT_EQ(request.dtFrom, from);
    EXPECT_EQ(request.dtTo, to);
    EXPECT_EQ(request.bSupportsAck, supportsAck);
  }
}

TEST_F(InfoLogUpload, AStopEndsTheUploadAndStartsTheNextOne) {
  auto peer = LogIn();
  const std::string second = UploadAndQueueASecond(peer);

  peer.Send(LogPacketAck(true));
  m_Received.clear();
  ReceiveRun(peer, 2, true);
  EXPECT_EQ(m_Received, TBytes(m_Content.begin(), m_Content.begin() + 2'000));
  EXPECT_FALSE(FileExists(m_strPath));
  EXPECT_FALSE(FileExists(second));
}

TEST_F(InfoLogUpload, ALostConnectionDeletesTheFilesOfTheRunningAndTheWaitingUploads) {
  TStandIn fundamentals(g_QvlDataManagerHandle);
  auto peer = LogIn();
  const std::string second = UploadAndQueueASecond(peer);
  ASSERT_TRUE(FileExists(second));

  peer.Close();
  fundamentals.Await(WM_SERVICE_STATE);  // which the disconnection posts after it has ended the uploads
  EXPECT_FALSE(FileExists(m_strPath));
  EXPECT_FALSE(FileExists(second));
}

// A request whose file could not be opened ends at once, and its temporary file goes with it.
TEST_F(InfoLogUpload, AnUploadThatFailsEndsAndTheNextOneGoes) {
  auto peer = LogIn();
  peer.Send(LogRequest{}.Bytes());
  auto broken = m_Manager.Await(WM_REQUEST_LOG_FILE).Take<TLogRequest>();
  ReplaceFile(m_strPath, m_Content);
  broken.strFilePath = m_strPath;
  m_Client->SendLogFile(std::move(broken));
  ASSERT_TRUE(m_Log.WaitFor("SendNextLogPacketToInfoProxy: Falha no envio do pacote. E.Message: "));
  ExpectSilence(peer);
  EXPECT_FALSE(FileExists(m_strPath));

  peer.Send(LogRequest{}.Bytes());
  m_Client->SendLogFile(Prepared(m_Manager.Await(WM_REQUEST_LOG_FILE).Take<TLogRequest>(), m_strPath));
  ReceiveRun(peer, 2, true);
}

}  // namespace
}  // namespace velmar::test

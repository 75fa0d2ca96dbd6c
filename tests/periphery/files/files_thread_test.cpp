// The files thread as other threads use it: by posting to g_FilesThreadID.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "chat/host_chat_components.h"
#include "core/inverted_file.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "model/market/server_files.h"
#include "net/connection_rules.h"
#include "net/server_list.h"
#include "periphery/files/files_thread.h"
#include "periphery/files/http_manager.h"
#include "periphery/linking/api_auth_manager.h"
#include "platform/files.h"
#include "sandbox/host_setup.h"
#include "support/https_server.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_authority.h"

namespace velmar::test {
namespace {

class FilesThread : public testing::Test {
 protected:
  // The thread starts after the trust is set, which its requests read.
  FilesThread() {
    m_Authority.Trust();
    m_Thread.emplace();
  }
  // Stops the thread first, because it may still use the server lists and the posting state that
  // the next two calls reset for the following test.
  ~FilesThread() override {
    m_Thread.reset();
    TServerListManager::Finalize();
    ResetSafePosting();
  }

  // Posts to whichever files thread is running now, as other threads do. The call does not wait
  // for the handler, so a test has to wait for a log line, a request or another visible effect
  // before it checks the outcome.
  template <class... Values>
  void Post(TMessageID id, Values&&... values) {
    SafePostThreadMessage(g_FilesThreadID, id, std::forward<Values>(values)...);
  }

  // Fills the plain text password and leaves the hashed one empty. The token requests in these
  // tests take their credentials from this record, so it has to be posted before them.
  void SetLogin(TLoginType type, std::string_view login, std::string_view password, std::string_view social = "") {
    Post(WM_API_SET_LOGIN_INFO, TLoginRec{.LoginType = type,
                                          .strLogin = TEncryptedString(login),
                                          .PlainTextPassword = TEncryptedString(password),
                                          .SocialToken = TEncryptedString(social)});
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestAuthority m_Authority;
  // Optional so that a test can stop the thread early or start it again while the folder, log and
  // authority stay in place. Declared last, it would also be destroyed before them.
  std::optional<TFilesThread> m_Thread;
};

TEST_F(FilesThread, StoresAServerListInvertedAndTheNextRunReadsIt) {
  const std::vector<std::string> lines{"//01/02/2024 10:00:00.000",
                                       sandbox::ServerListLine(sandbox::TServiceCode::scInfo, 4321)};
  Post(WM_SERVER_FILE_UPDATE, TServerFileUpdateRec{TConnectionMode::cmDefault, BrivantoServiceType::nstInfo, lines});
  ASSERT_TRUE(m_Log.WaitFor("TFilesThread.HandleServerFileUpdate: Service=Info Mode="));
  // The count covers every line handed over, the date line as well as the one server.
  EXPECT_TRUE(m_Log.Contains("Count=2"));

  const std::string path =
      TConnectionBusinessRules::GetServerFilePath(BrivantoServiceType::nstInfo, TConnectionMode::cmDefault);
  const TBytes stored = ReadFileBytes(path);
  ASSERT_FALSE(stored.empty());
  // Each byte is stored with its bits flipped: the leading '/' is 0x2F, so the file must begin
  // with 0xD0. This shows that the text is not stored as it is, which the round trip below could
  // not tell.
  EXPECT_EQ(stored[0], static_cast<std::uint8_t>(~'/'));
  // Every line ends in a line break, the last one included.
  EXPECT_EQ(DecryptStringFromFile(path), lines[0] + "\r\n" + lines[1] + "\r\n");

  // Drops the lists held in memory, as a new run would start without them, so the list below has
  // to come from the file.
  TServerListManager::Finalize();
  const auto servers = TServerListManager::GetServerList(BrivantoServiceType::nstInfo, TConnectionMode::cmDefault);
  // Two lines give one server, since the date line is not an entry.
  ASSERT_EQ(servers->lstServers.size(), 1U);
  EXPECT_EQ(servers->lstServers[0].nPort, 4321);
}

// The chat's channel manager, with a window on the test's thread that the Info client thread has published, as it
// does once it has asked the manager for it.
class ChatFiles : public FilesThread, private IChatChannelManager {
 protected:
  ChatFiles() {
    g_ChannelManager = this;
    g_ChatChannelManagerHandle = m_Window.Handle();
  }
  // Withdraws both globals while the window still exists, so that no later test finds a pointer or
  // handle to this object.
  ~ChatFiles() override {
    g_ChannelManager = nullptr;
    g_ChatChannelManagerHandle = NoWindow;
  }

  // The Info client thread alone may ask.
  TWindowHandle WindowHandle() override {
    // Counts the calls, so that a test can prove that the files thread used the published handle
    // and never asked here. The counter is atomic because a wrong call would come from that
    // thread.
    ++m_nAsked;
    return m_Window.Handle();
  }
  void InvalidLink(std::int64_t) override {}
  void UploadProgress(const ChannelFileUploadResultRec&) override {}
  void MemberSearchResult(std::vector<ChannelMemberSearchedRec>, std::int64_t) override {}
  void BigGroupReactionsDisabled() override {}

  TRecordingWindow m_Window;
  std::atomic<int> m_nAsked = 0;
};

TEST_F(ChatFiles, AFileThatHoldsJsonGoesToTheChannelManagerWithItsMessageAndChannel) {
  ReplaceFile(m_Folder.Path("order.json"), std::string_view(R"({"side": "buy", "qty": 3})"));
  ReplaceFile(m_Folder.Path("note.txt"), std::string_view("not json"));
  // The two files that must yield nothing, one without JSON and one that does not exist, are
  // posted ahead of the good one. A message for either would then arrive first and fail the checks
  // on the count and the ids.
  Post(WM_READ_CHAT_FILE, TReadFileRec{1, 2, m_Folder.Path("note.txt")});
  Post(WM_READ_CHAT_FILE, TReadFileRec{3, 4, m_Folder.Path("missing.json")});
  Post(WM_READ_CHAT_FILE, TReadFileRec{5, 6, m_Folder.Path("order.json")});
  auto& messages = m_Window.Messages();
  ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
  ASSERT_EQ(messages.size(), 1U);
  ASSERT_EQ(messages[0].ID(), WM_CHANNELMANAGER_CHANNEL_UPDATE_ORDER);
  const auto& order = messages[0].Get<TChannelUpdateOrder>();
  EXPECT_EQ(order.nMsgID, 5);
  EXPECT_EQ(order.nChannelID, 6);
  ASSERT_TRUE(order.Value);
  EXPECT_EQ(order.Value->at("side"), "buy");
  EXPECT_EQ(order.Value->at("qty"), 3);
  EXPECT_EQ(m_nAsked, 0) << "the files thread asked the channel manager itself";
}

class Tokens : public FilesThread {
 protected:
  // Refuses every request with 401 and an empty object, so no token is ever issued and each
  // exchange ends in the same log line. The certificate comes from the authority that the fixture
  // has made trusted.
  THttpsServer m_Gateway{m_Authority.Issue(), [](const TSeenHttpRequest&) { return THttpAnswer{401, "{}"}; }};
};

TEST_F(Tokens, ANormalAndASocialLoginAskOnTheirPathsWithTheirBodies) {
  // Document and email logins share a path and differ in the method. The social ones go to another
  // path, and the source of their username differs: the Apple case sends the password field, the
  // Google case the social token.
  const struct {
    TLoginType Type;
    std::string strLogin;
    std::string strPath;
    nlohmann::json Body;
  } cases[] = {
      {TLoginType::nltDocument,
       "12345",
       "/auth/login/",
       {{"username", "12345"}, {"password", "pw"}, {"hashType", "1"}, {"method", "velmar"}}},
      {TLoginType::nltEmail,
       "ana@x.com",
       "/auth/login/",
       {{"username", "ana@x.com"}, {"password", "pw"}, {"hashType", "1"}, {"method", "velmar-email"}}},
      {TLoginType::nltAppleToken, "ana@x.com", "/auth/v2/login/social", {{"username", "pw"}, {"provider", "2"}}},
      {TLoginType::nltGoogleToken,
       "ana@x.com",
       "/auth/v2/login/social",
       {{"username", "social-id"}, {"provider", "1"}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Every case gets the same password and social token, so the body shows which of the two
    // fields was picked for that login type.
    SetLogin(cases[i].Type, cases[i].strLogin, "pw", "social-id");
    Post(WM_REQUEST_API_AUTH_TOKEN_REQUEST, TApiTokenRequest{.strUrl = m_Gateway.Url("/auth/")});
    // One request at a time: the next goes once this one is answered.
    ASSERT_TRUE(m_Log.WaitFor("TApiAuthManager.OnTokenAuthRestRequestDone. Status=401", static_cast<int>(i) + 1));
    // Exactly one request per round: after the third case, i is 2 and the gateway must have seen
    // 3. This also makes index i the request of this case.
    ASSERT_EQ(m_Gateway.Requests().size(), i + 1);
    const auto request = m_Gateway.Requests()[i];
    EXPECT_EQ(request.strMethod, "POST");
    EXPECT_EQ(request.strPath, cases[i].strPath);
    EXPECT_EQ(nlohmann::json::parse(request.strBody), cases[i].Body) << request.strBody;
    EXPECT_EQ(FindHttpHeader(request.Headers, "User-Agent"), "Brivanto/2024 (velmar/5)");
    // The client takes one request at a time: the next login waits for this answer.
    ASSERT_TRUE(m_Log.WaitFor("TApiAuthManager.OnTokenAuthRestRequestDone", static_cast<int>(i) + 1));
  }
  // Looks for the password with the quote that closes it in a JSON body, so a logged request body
  // would be caught.
  EXPECT_FALSE(m_Log.Contains("pw\"")) << "no password in the log";
}

// A token manager in place for one test. The thread's services subscribe to the manager as the thread starts, so the
// thread starts again once the manager is in place, and stops before the manager goes, whatever the test's outcome.
class TInstalledAuthManager {
 public:
  TInstalledAuthManager(TApiAuthManager& manager, std::optional<TFilesThread>& thread) : m_Thread(thread) {
    m_Thread.reset();
    g_ApiAuthManager = &manager;
    m_Thread.emplace();
  }
  ~TInstalledAuthManager() {
    m_Thread.reset();
    g_ApiAuthManager = nullptr;
  }
  // A copy would stop the thread and clear the global a second time, at the end of its own life.
  TInstalledAuthManager(const TInstalledAuthManager&) = delete;
  TInstalledAuthManager& operator=(const TInstalledAuthManager&) = delete;

 private:
  // Refers to the fixture's own thread, so the fixture must outlive this object. After the
  // destructor the optional is empty, which the fixture's own reset accepts.
  std::optional<TFilesThread>& m_Thread;
};

// The thread hands the gateway's answer to the token manager, which keeps the token that it carries.
TEST_F(FilesThread, TheGatewaysTokenReachesTheTokenManager) {
  THttpsServer gateway{m_Authority.Issue(), [](const TSeenHttpRequest&) {
                         return THttpAnswer{200, R"({"access_token":"abc","token_type":"bearer","expires_in":3600})"};
                       }};
  TApiAuthManager manager;
  // Has to be declared after the manager: locals are destroyed in reverse, so the thread stops and
  // the global is cleared while the manager still exists.
  const TInstalledAuthManager installed{manager, m_Thread};
  SetLogin(TLoginType::nltEmail, "ana@x.com", "pw");
  Post(WM_REQUEST_API_AUTH_TOKEN_REQUEST, TApiTokenRequest{.strUrl = gateway.Url("/auth/")});
  ASSERT_TRUE(m_Log.WaitFor("TApiAuthManager.TakeTokenResponse Status=200 Result=AuthOK")) << m_Log.Text();
  // Stops the thread before the manager is read, so that its handler has finished and nothing
  // changes the token during the checks.
  m_Thread.reset();
  EXPECT_EQ(manager.LastAuthResult(), TApiAuthResult::aarAuthOK);
  // The gateway's lower-case "bearer" comes out as "Bearer" in a complete header line.
  EXPECT_EQ(TApiAuthManager::AuthorizationHeader(manager.Token()), "Authorization: Bearer abc");
  EXPECT_EQ(manager.Token().expires_in, 3600);
}

// A new login record clears the gateway's token only when it is another user's: another login type, single sign-on
// token, login or password.
TEST_F(FilesThread, AnotherUsersLoginClearsTheGatewaysTokenAndTheSameKeepsIt) {
  TApiAuthManager manager;
  const TInstalledAuthManager installed{manager, m_Thread};
  // Posts a login and waits until it has been handled. The number is the count of logins in this
  // test so far, because the log keeps the earlier lines and a smaller number would be met at
  // once.
  const auto setLogin = [&](TLoginType type, std::string_view login, std::string_view hashed, int nth) {
    Post(WM_API_SET_LOGIN_INFO,
         TLoginRec{.LoginType = type, .strLogin = TEncryptedString(login), .HashedPassword = TEncryptedString(hashed)});
    return m_Log.WaitFor("TFilesThread.HandleApiSetLoginInfo : LoginEmpty=False", nth);
  };
  const auto tokenAfter = [&](TLoginType type, std::string_view login, std::string_view hashed, int nth) {
    // Puts the token back before each login, so that an empty result can only come from this login
    // and not from an earlier one.
    manager.TakeTokenResponse({.nHttpStatusCode = 200, .strAccessToken = "abc", .nExpiresIn = 3600});
    EXPECT_TRUE(setLogin(type, login, hashed, nth));
    return manager.Token().access_token;
  };
  // Sets the user that the next login is compared with. From there each login is measured against
  // the one before it and changes at most one field: nothing, then the password, the login name
  // and the login type.
  ASSERT_TRUE(setLogin(TLoginType::nltEmail, "ana@x.com", "h1", 1));
  EXPECT_EQ(tokenAfter(TLoginType::nltEmail, "ana@x.com", "h1", 2), "abc");
  EXPECT_EQ(tokenAfter(TLoginType::nltEmail, "ana@x.com", "h2", 3), "");
  EXPECT_EQ(tokenAfter(TLoginType::nltEmail, "bia@x.com", "h2", 4), "");
  EXPECT_EQ(tokenAfter(TLoginType::nltDocument, "bia@x.com", "h2", 5), "");
}

TEST_F(Tokens, ARefreshCarriesTheCurrentTokenAsItsOnlyExtraLine) {
  // The previous token is handed over as a whole header line, name included. The gateway must see
  // it as one Authorization header with the value "Bearer abc".
  Post(WM_REQUEST_API_AUTH_TOKEN_REFRESH,
       TApiTokenRequest{.strUrl = m_Gateway.Url("/auth/"), .strPrevToken = "Authorization: Bearer abc"});
  ASSERT_TRUE(WaitUntil([&] { return m_Gateway.Requests().size() == 1; }));
  const auto request = m_Gateway.Requests()[0];
  EXPECT_EQ(request.strPath, "/auth/refresh");
  EXPECT_EQ(FindHttpHeader(request.Headers, "Authorization"), "Bearer abc");
  // The gateway has the request before the client has the answer, so the test also waits for the
  // client's side to finish before the gateway goes away.
  ASSERT_TRUE(m_Log.WaitFor("TApiAuthManager.OnTokenAuthRestRequestDone. Status=401"));
}

TEST_F(Tokens, AGatewayWhoseCertificateIsNotTrustedReceivesNothing) {
  // A second authority that the fixture never marks as trusted, so a certificate issued by it must
  // be refused.
  const sandbox::TAuthority stranger;
  THttpsServer untrusted{stranger.Issue(), [](const TSeenHttpRequest&) { return THttpAnswer{200, "{}"}; }};
  SetLogin(TLoginType::nltEmail, "ana@x.com", "pw");
  Post(WM_REQUEST_API_AUTH_TOKEN_REQUEST, TApiTokenRequest{.strUrl = untrusted.Url("/auth/")});
  // Status 0 means that no HTTP answer was received; had the request gone through, the server
  // would have answered 200. The empty request list then shows that the login data was not
  // delivered.
  ASSERT_TRUE(m_Log.WaitFor("TApiAuthManager.OnTokenAuthRestRequestDone. Status=0"));
  EXPECT_TRUE(untrusted.Requests().empty());
}

class Downloads : public FilesThread {
 protected:
  // Waits for the download's end by its lock, which the manager holds while the download runs.
  void Download(const std::string& url) {
    auto request = std::make_shared<TFileDownloadRequest>(TFileDownloadRequest{
        .nID = 1, .strLink = url, .strFile = m_strFile, .csMutex = std::make_shared<std::mutex>()});
    Post(WM_DOWNLOAD_HTTP_FILE, request);
    // The wait ends when this pointer is the only owner left, which means that the posted message
    // and the download have both let go of the request. The file can be checked from then on.
    ASSERT_TRUE(WaitUntil([&] { return request.use_count() == 1; }));
  }

  // The folder belongs to the base class and so exists before this path is built.
  const std::string m_strFile = m_Folder.Path("download.bin");
};

TEST_F(Downloads, AWholeBodyIsKeptAndOneCutShortLeavesNoFile) {
  const THttpsServer whole{m_Authority.Issue(), [](const TSeenHttpRequest&) { return THttpAnswer{200, "0123456789"}; }};
  Download(whole.Url("/file"));
  EXPECT_EQ(ReadFileText(m_strFile), "0123456789");

  const TLoopbackServer truncating(
      [](TLoopbackPeer& peer) {
        ReadHttpRequest(peer);
        // Announces 10 bytes but sends only the 4 of "half", so the body is incomplete although
        // the status is 200.
        peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
      },
      m_Authority.Issue());
  Download(fmt::format("https://127.0.0.1:{}/file", truncating.Port()));
  // Both downloads use the same path, so this also shows that the file left by the first one is
  // gone.
  EXPECT_FALSE(FileExists(m_strFile));
  EXPECT_TRUE(m_Log.Contains("THTTPManager.RequestDone : Link="));
}

// An output on which the files thread plays, for the test to read.
class TRecordingWavOutput final : public IWavOutput {
 public:
  // The comma records the call first and then yields true, so every sound counts as played.
  bool PlaySound(const std::string& path) override { return Record("PlaySound " + path), true; }
  std::uint32_t SendCommand(std::string_view command, std::string& reply) override {
    Record(std::string(command));
    // Only commands that mention a length get a reply. The others leave the caller's string as it
    // was, and all of them report 0.
    if (command.find("length") != std::string_view::npos) reply = "100";
    return 0;
  }
  std::string ErrorText(std::uint32_t) override { return {}; }
  TAudioDeviceState DefaultDevice() override { return {}; }

  // Waits for at least that many calls and returns a copy of all so far, which may be more. On a
  // timeout the expectation fails and the shorter list is still returned, so callers must not
  // index it blindly.
  std::vector<std::string> Calls(std::size_t count) {
    EXPECT_TRUE(WaitUntil([&] {
      // Held only for one look at a time, so that the playing thread can add its calls between two
      // looks.
      const std::scoped_lock lock(m_Lock);
      return m_lstCalls.size() >= count;
    }));
    const std::scoped_lock lock(m_Lock);
    return m_lstCalls;
  }

 private:
  void Record(std::string call) {
    const std::scoped_lock lock(m_Lock);
    m_lstCalls.push_back(std::move(call));
  }

  std::mutex m_Lock;
  std::vector<std::string> m_lstCalls;
};

TEST(FilesThreadSounds, PendingSoundsAreQueuedOrMixedByTheirSource) {
  TTempDataFolder folder;
  TLogCapture log;
  // Set by the factory below, while the thread owns the object. The pointer is valid only as long
  // as the thread lives, so it is used inside the inner block alone.
  TRecordingWavOutput* output = nullptr;  // the thread's
  const std::string wav = folder.Path("ding.wav");
  // The length is given because the data contains zero bytes: a view made from the bare literal
  // would stop at the first one, after 5 characters.
  ReplaceFile(wav, std::string_view("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0"
                                    "data\0\0\0\0",
                                    44));
  {
    TFilesThread thread({.MakeWavOutput = [&] {
      auto made = std::make_unique<TRecordingWavOutput>();
      output = made.get();
      return std::unique_ptr<IWavOutput>(std::move(made));
    }});
    // Both sounds are pending before the play message is posted. They name the same file and
    // differ only in their source, so the source alone decides that one is opened and played by
    // command and the other goes through PlaySound.
    thread.AddPendingSound({.strFile = wav});
    thread.AddPendingSound({.strFile = wav, .strSource = "alarm"});
    SafePostThreadMessage(g_FilesThreadID, WM_PLAY_WAV);
    const auto calls = output->Calls(4);
    EXPECT_EQ(calls[0], "open \"" + wav + "\" type waveaudio alias Snd_1");
    EXPECT_EQ(calls[2], "play Snd_1");
    EXPECT_EQ(calls[3], "PlaySound " + wav);
  }
  // The block above has ended the thread, so nothing posts to it while the posting state is reset.
  ResetSafePosting();
}

TEST(HttpStatus, ClassifiesCodesAndTheUnresolvedHost) {
  // Most codes follow their hundreds, but 404 has class 4 of its own while 403 and 405 share class
  // 3. The same 404 becomes 6 when the reason says that the host name was not resolved, so the
  // reason must be checked before the plain code. The ends are covered by 150, which gives 0, and
  // 600, which gives 7.
  const std::tuple<int, std::string_view, int> cases[] = {
      {150, "", 0},
      {204, "", 1},
      {302, "", 2},
      {403, "", 3},
      {405, "", 3},
      {404, "", 4},
      {404, " can't resolve hostname to IP address ", 6},
      {503, "", 5},
      {600, "", 7},
  };
  for (const auto& [status, reason, expected] : cases) {
    // The status and reason are added to the message because all rows fail on this same line.
    EXPECT_EQ(ClassifyHttpStatus(status, reason), expected) << status << " " << reason;
  }
}

}  // namespace
}  // namespace velmar::test

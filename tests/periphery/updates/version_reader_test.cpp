// The version service client, against a loopback HTTPS server.
#include "periphery/updates/version_reader.h"

#include <gtest/gtest.h>

#include "core/proxy_settings.h"
#include "support/https_server.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_authority.h"

namespace velmar::test {
namespace {

// Checks how the client builds the version URL, takes its proxy from the environment and turns an
// HTTPS answer into a TVelmarVersion. The first two tests send no request. The fixture's tests set
// m_Answer, call Read, and then look at both the version filled in and the result, which carries
// the success flag, the error text and the size. The last test brings its own server, whose
// authority the client does not trust.
TEST(VersionReader, BuildsTheRouteFromEditionVersionAndChannels) {
  using enum TVelmarVersionType;
  const TUpdateVersionQuery base{.strServerURL = "https://versions.test",
                                 .strEdition = "velmardll",
                                 .strRunningVersion = "1.0.0.1",
                                 .bArchx64 = true,
                                 .strLanguage = "pt-BR",
                                 .bDeveloper = true,
                                 .UpdateChannel = putStable,
                                 .BuildChannel = putStable};
  struct TCase {
    TUpdateVersionQuery Query;
    std::string strURL;
  } cases[] = {
      {base, "https://versions.test/version/velmardll/stable/1.0.0.1/to/latest/pt-BR_dev_x64"},
      {[&] {
         // A stable build that asks for beta: the route names both channels and leaves out the
         // running version, and without the developer flag the _dev part goes.
         auto q = base;
         q.UpdateChannel = putBeta;
         q.bDeveloper = false;
         return q;
       }(),
       "https://versions.test/version/velmardll/stable/to/beta/pt-BR_x64"},
      {[&] {
         auto q = base;
         // Mandatory outweighs the differing channels: the route keeps the build channel and the
         // running version, and alpha does not appear in it.
         q.bMandatory = true;
         q.UpdateChannel = putAlpha;
         q.BuildChannel = putBeta;
         q.bArchx64 = false;
         q.strLanguage = "en-US";
         // A slash at the end of the server's address must not be doubled in the route.
         q.strServerURL += "/";
         return q;
       }(),
       "https://versions.test/version/velmardll/beta/1.0.0.1/to/mandatory/en-US_dev"},
  };
  for (const TCase& c : cases) EXPECT_EQ(UpdateVersionURL(c.Query), c.strURL);
  EXPECT_EQ(ProductUpdateChannelWord(c_nProductCode), "velmardll");
}

// The system proxy's port comes from the environment: what is no number there gives no port, as for the other
// clients, and not some number made of part of it.
TEST(VersionReader, TheSystemProxysPortIsItsWholeNumberOrNone) {
  TTempDataFolder folder;
  // Removed for the test, so that a proxy set on the machine running it cannot decide the outcome.
  const TScopedEnvironment http("http_proxy", std::nullopt);
  SetProxySelection(TProxySelectionType::psUseIE);
  // A bad port costs only the port: 3128x gives -1 and not 3128, and the host and proxy type are
  // still read.
  for (const auto& [text, port] : {std::pair{"gate:3128", 3128}, {"gate:3128x", -1}, {"gate:99999999999", -1}}) {
    const TScopedEnvironment https("https_proxy", text);
    const TProxy proxy = MakeRestClient("https://versions.test").Request.Proxy;
    EXPECT_EQ(proxy.Type, TProxyConnectionType::pcHTTP) << text;
    EXPECT_EQ(proxy.strHost, "gate") << text;
    EXPECT_EQ(proxy.nPort, port) << text;
  }
}

// Member order matters: the server's initializer calls m_Authority.Issue() and its handler reads
// m_Answer, so both stand before it and outlive it.
class VersionDocument : public testing::Test {
 protected:
  VersionDocument() { m_Authority.Trust(); }

  TVersionReadResult Read(TVelmarVersion& version) { return ReadVersionDocument(m_Server.Url("/v"), version); }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestAuthority m_Authority;
  THttpAnswer m_Answer;
  // The handler returns m_Answer as it is at the time of the request, so a test may change it
  // between reads.
  THttpsServer m_Server{m_Authority.Issue(), [this](const TSeenHttpRequest&) { return m_Answer; }};
};

TEST_F(VersionDocument, ReadsTheVersionItsNotesAndFiles) {
  m_Answer.strBody = R"({"major": 2, "minor": 1, "release": 0, "build": 7, "video": "https://video.test/2",
    "changes": ["Faster charts", "New orders"], "version_type": "stable", "bugged": true, "is_latest": false,
    "files": [{"file": "bin/win/VelmarDLL.dll", "md5": "0cc175b9c0f1b6a831c399e269772661", "size": 1234,
               "url": "files/2.1.0.7/VelmarDLL.dll.zip", "install": true},
              {"file": "FileUpd.exe", "md5": "92eb5ffee6ae2fec3ad71c777531578f", "size": 99, "url": "f/u.zip"}]})";
  TVelmarVersion version;
  const TVersionReadResult result = Read(version);
  ASSERT_TRUE(result.bSuccess) << result.strError;
  EXPECT_EQ(result.nResponseSize, static_cast<std::int64_t>(m_Answer.strBody.size()));
  // The error text holds the URL even after a success, so only bSuccess tells whether the read
  // worked.
  EXPECT_EQ(result.strError, "URL=\"" + m_Server.Url("/v") + "\"");
  EXPECT_EQ(VersionNumbersText(version), "2.1.0.7");
  EXPECT_EQ(version.strVideo, "https://video.test/2");
  EXPECT_EQ(version.lstChanges, (std::vector<std::string>{"Faster charts", "New orders"}));
  EXPECT_TRUE(version.bBugVersion);
  EXPECT_FALSE(version.bIsLatest);
  ASSERT_EQ(version.lstFiles.size(), 2U);
  // The document writes the path with forward slashes; the version holds it with backslashes.
  EXPECT_EQ(version.lstFiles[0].strFile, "bin\\win\\VelmarDLL.dll");
  EXPECT_TRUE(version.lstFiles[0].bInstall);
  EXPECT_EQ(version.lstFiles[0].nFileSize, 1234U);
  EXPECT_EQ(version.lstFiles[1].strURL, "f/u.zip");
  EXPECT_FALSE(version.lstFiles[1].bInstall) << "without \"install\"";
  ASSERT_EQ(m_Server.Requests().size(), 1U);
  EXPECT_EQ(FindHttpHeader(m_Server.Requests()[0].Headers, "Connection"), "Keep-Alive");
}

TEST_F(VersionDocument, SaysWhyAnAnswerIsRefused) {
  const std::string url = "URL=\"" + m_Server.Url("/v") + "\"";
  // Holds the required keys except major, so each case below decides how that one is missing or
  // wrong.
  const std::string whole = R"("minor": 0, "release": 0, "build": 1, "video": "", "version_type": "beta",
                               "bugged": false, "is_latest": true)";
  // The first two cases are refused by the answer itself: a 200 whose body is no JSON, and a 404
  // although its body is valid JSON. The other two fail while the keys are read, with error code 0
  // because the transfer worked. A major of "1" as a text is refused.
  struct TCase {
    THttpAnswer Answer;
    std::string strError;
  } cases[] = {
      {{200, "<html>"}, "StatusCode=200 ResponseText=OK (JSON nil) " + url},
      {{404, "{}"}, "StatusCode=404 ResponseText=Not OK " + url},
      {{200, "{" + whole + "}"}, "Exception=\"The key \"major\" is missing\" LastErrorCode=0 " + url},
      {{200, R"({"major": "1", )" + whole + "}"},
       "Exception=\"The key \"major\" holds no integer\" LastErrorCode=0 " + url},
  };
  for (const TCase& c : cases) {
    m_Answer = c.Answer;
    TVelmarVersion version;
    const TVersionReadResult result = Read(version);
    EXPECT_FALSE(result.bSuccess);
    EXPECT_EQ(result.strError, c.strError);
  }
}

TEST_F(VersionDocument, AChangeThatIsNoTextEmptiesTheNotesOnly) {
  m_Answer.strBody = R"({"major": 1, "minor": 0, "release": 0, "build": 2, "video": "", "version_type": "beta",
    "bugged": false, "is_latest": false, "changes": ["one", 2]})";
  TVelmarVersion version;
  ASSERT_TRUE(Read(version).bSuccess);
  // The valid note "one" is dropped along with the number 2, yet the read succeeds; a missing
  // files key likewise gives an empty list.
  EXPECT_TRUE(version.lstChanges.empty());
  EXPECT_TRUE(version.lstFiles.empty());
}

TEST_F(VersionDocument, AnUntrustedServerIsTheCertificateError) {
  // Trust() is not called on this authority, unlike the fixture's. Were the connection accepted,
  // the body {} would give a missing key with error code 0 instead.
  sandbox::TAuthority stranger;
  THttpsServer untrusted{stranger.Issue(), [](const TSeenHttpRequest&) { return THttpAnswer{200, "{}"}; }};
  TVelmarVersion version;
  const TVersionReadResult result = ReadVersionDocument(untrusted.Url("/v"), version);
  EXPECT_FALSE(result.bSuccess);
  EXPECT_EQ(result.nLastError, 12175U);
  // The exception's own wording is left open; only the start of the text and the part with the
  // code and URL are fixed.
  EXPECT_TRUE(result.strError.starts_with("Exception=\"")) << result.strError;
  EXPECT_NE(result.strError.find(" LastErrorCode=12175 URL="), std::string::npos) << result.strError;
}

}  // namespace
}  // namespace velmar::test

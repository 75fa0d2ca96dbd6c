// The usual mistakes of a first setup, each of which the error log or, without a log, the standard error explains:
// what is wrong and which file, variable or argument to fix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host.h"
#include "sandbox/sandbox.h"

namespace velmar::test {
namespace {

namespace fs = std::filesystem;

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

constexpr std::string_view c_strErrorTag = "#Log#Error       ";

// Sets a variable for the rest of a test, and then restores it.
class TEnvironmentVariable {
 public:
  explicit TEnvironmentVariable(const char* name) : m_strName(name) {
    if (const char* value = std::getenv(name)) m_strFormer = value;
  }
  ~TEnvironmentVariable() { m_strFormer ? Set(*m_strFormer) : Unset(); }
  TEnvironmentVariable(const TEnvironmentVariable&) = delete;
  TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

  void Set(const std::string& value) const { setenv(m_strName.c_str(), value.c_str(), true); }
  void Unset() const { unsetenv(m_strName.c_str()); }

 private:
  std::string m_strName;
  std::optional<std::string> m_strFormer;
};

class SetupMistakes : public testing::Test {
 protected:
  ~SetupMistakes() override { EXPECT_THAT(m_Sandbox.Faults(), IsEmpty()); }

  void LogIn(std::string_view user, std::string_view password) {
    m_Host.On("initialized", [](const THostCall&) { SetInitializedAfterLoginCallback(THost::Record<"afterLogin">); });
    ASSERT_EQ(m_Host.Login(user, password), BV_OK);
  }
  void LogIn() { LogIn(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword); }

  fs::path ServerList(std::string_view name) const { return m_Sandbox.Setup().ConfigFolder() / "servers" / name; }

  // The texts of the error lines, once DLLFinalize has put every line on the disk.
  std::vector<std::string> ErrorLog() const {
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(m_Sandbox.Setup().DataFolder() / "Logs")) {
      if (!entry.path().filename().string().starts_with("LogDesktop_")) continue;
      std::ifstream file(entry.path());
      for (std::string line; std::getline(file, line);) {
        if (const auto tag = line.find(c_strErrorTag); tag != std::string::npos) {
          lines.push_back(line.substr(tag + c_strErrorTag.size()));
        }
      }
    }
    return lines;
  }

  std::vector<std::string> ErrorLinesWith(std::string_view part) const {
    std::vector<std::string> lines = ErrorLog();
    std::erase_if(lines, [&](const std::string& line) { return line.find(part) == std::string::npos; });
    return lines;
  }

  sandbox::TSandbox m_Sandbox;
  THost m_Host;
};

TEST_F(SetupMistakes, WithoutAnInfoServerListTheLogNamesTheFileToWrite) {
  fs::remove(ServerList("VELMARSERVERINFO.txt"));
  LogIn();
  // The Info client exists before the initialised callback; the others would come only after a login.
  ASSERT_TRUE(m_Host.WaitFor("initialized")) << m_Host.Text();
  ASSERT_EQ(DLLFinalize(), BV_OK);

  const std::string path = ServerList("VELMARSERVERINFO.txt").string();
  EXPECT_THAT(ErrorLinesWith("server is listed"),
              ElementsAre(AllOf(HasSubstr("No Info server is listed"), HasSubstr('"' + path + '"'),
                                HasSubstr("VELMAR_CONFIG_DIR"))));
  // The lines that were there before stay as they were.
  EXPECT_THAT(ErrorLog(), Contains(HasSubstr("TInfoClient.Create: ServerCount=0")));
}

TEST_F(SetupMistakes, EachClientWithoutServersSaysSoOnceHoweverOftenItTriesAgain) {
  fs::remove(ServerList("VELMARSERVERKROVAN.txt"));
  // A market-data list whose only server serves the futures exchange (F, 70) and not the stock exchange (B, 66).
  std::ofstream(ServerList("VELMARSERVERZEPHEL.txt"))
      << fmt::format("127.0.0.1:localhost:{}:00:00:00:23:59:59:-03:00:1:1:70,1,0\n", m_Sandbox.Zephel().Port());
  LogIn();
  ASSERT_TRUE(m_Host.WaitFor("afterLogin")) << m_Host.Text();
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  // Two attempts of each client to connect.
  ASSERT_TRUE(m_Host.WaitFor("state 1 1", 2)) << m_Host.Text();
  ASSERT_TRUE(m_Host.WaitFor("state 2 1", 2)) << m_Host.Text();
  ASSERT_EQ(DLLFinalize(), BV_OK);

  EXPECT_THAT(ErrorLinesWith("No Krovan server"),
              ElementsAre(AllOf(HasSubstr("is listed"), HasSubstr(ServerList("VELMARSERVERKROVAN.txt").string()))));
  EXPECT_THAT(ErrorLinesWith("No Zephel server"),
              ElementsAre(AllOf(HasSubstr(ServerList("VELMARSERVERZEPHEL.txt").string()),
                                HasSubstr("offers exchange B"), HasSubstr("\"66,1,0\""))));
  // Replay has no client, and Info has its servers.
  EXPECT_THAT(ErrorLinesWith("ZephelReplay server"), IsEmpty());
  EXPECT_THAT(ErrorLinesWith("No Info server"), IsEmpty());
}

TEST_F(SetupMistakes, AnUnwritableDataFolderStopsTheStartWithOneLineOnTheStandardError) {
  // Even for root, no folder can be made below a regular file.
  const fs::path file = m_Sandbox.Setup().DataFolder().parent_path() / "a-file";
  std::ofstream(file) << "x";
  const fs::path data = file / "data";
  TEnvironmentVariable variable("VELMAR_DATA_DIR");
  variable.Set(data.string());

  testing::internal::CaptureStderr();
  const std::int32_t result = m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword);
  const std::string error = testing::internal::GetCapturedStderr();

  EXPECT_EQ(result, BV_INTERNAL_ERROR);
  EXPECT_THAT(error, AllOf(HasSubstr("does not start"), HasSubstr('"' + data.string() + "/\""),
                           HasSubstr("Set VELMAR_DATA_DIR")));
  EXPECT_EQ(std::ranges::count(error, '\n'), 1) << error;
  EXPECT_FALSE(fs::exists(data));
  // No thread of the library may read the environment while it changes.
  ASSERT_EQ(DLLFinalize(), BV_OK);

  // Once the folder is fixed, the same process starts and logs in.
  variable.Set(m_Sandbox.Setup().DataFolder().string());
  LogIn();
  EXPECT_TRUE(m_Host.WaitFor("afterLogin")) << m_Host.Text();
  EXPECT_EQ(DLLFinalize(), BV_OK);
}

TEST_F(SetupMistakes, AnUntrustedCertificateNamesTheVariablesToSetOnce) {
  TEnvironmentVariable file("SSL_CERT_FILE");
  TEnvironmentVariable folder("SSL_CERT_DIR");
  file.Unset();
  folder.Unset();
  LogIn();
  // Two attempts that came as far as the certificate. On a slow machine the first ones may run out of time before
  // that, while the socket thread still reads the trusted authorities.
  m_Sandbox.Info().WaitForCertificateRefusals(2);
  ASSERT_EQ(DLLFinalize(), BV_OK);

  EXPECT_THAT(ErrorLinesWith("VerifyErrorMsg=unable to get local issuer certificate"), SizeIs(testing::Ge(2u)));
  EXPECT_THAT(ErrorLinesWith("not trusted"), ElementsAre(AllOf(HasSubstr("The Info server 127.0.0.1"),
                                                               HasSubstr("SSL_CERT_FILE"), HasSubstr("SSL_CERT_DIR"))));
}

struct TLoginMistake {
  std::string strName;
  std::optional<std::string> User;      // the sandbox's when none
  std::optional<std::string> Password;  // the sandbox's when none
  bool bSent = false;                   // whether the login reaches the server
  std::string strHint;
};

class LoginMistakes : public SetupMistakes, public testing::WithParamInterface<TLoginMistake> {};

TEST_P(LoginMistakes, NameWhatToCheck) {
  const TLoginMistake& mistake = GetParam();
  LogIn(mistake.User.value_or(m_Sandbox.User().strLogin), mistake.Password.value_or(m_Sandbox.User().strPassword));
  // A login that is not sent is dropped before the initialised callback.
  ASSERT_TRUE(m_Host.WaitFor(mistake.bSent ? "state 0" : "initialized")) << m_Host.Text();
  ASSERT_EQ(DLLFinalize(), BV_OK);

  EXPECT_THAT(ErrorLinesWith(mistake.strHint),
              ElementsAre(HasSubstr("DLLInitializeLogin or DLLInitializeMarketLogin")));
  EXPECT_THAT(m_Sandbox.Info().Received(sandbox::TInfoServer::rqLogin), SizeIs(mistake.bSent ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    SetupMistakes, LoginMistakes,
    testing::Values(
        TLoginMistake{"Empty", "", {}, false, "The login was not sent: no user name was given."},
        TLoginMistake{"NoAddress", "trader@", {}, false, "The login was not sent: the user name is not a valid e-mail"},
        TLoginMistake{"NoDocument", "trader", {}, false, "neither an e-mail address nor a valid CPF or CNPJ"},
        TLoginMistake{"UnknownUser", "nobody@example.com", {}, true, "refused the login: check the user name and"},
        TLoginMistake{"WrongPassword", {}, "not-the-password", true, "refused the password: check the password"}),
    [](const testing::TestParamInfo<TLoginMistake>& info) { return info.param.strName; });

}  // namespace
}  // namespace velmar::test

// A host logs in through the public header, against the loopback Info server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host.h"
#include "sandbox/sandbox.h"

namespace velmar::test {
namespace {

using sandbox::TInfoServer;
using sandbox::TLoginCode;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

class Login : public testing::Test {
 protected:
  ~Login() override { EXPECT_THAT(m_Sandbox.Faults(), IsEmpty()); }

  // The after-login callback can be set only once the library runs.
  void LogIn(std::string_view user, std::string_view password) {
    // The action has to be in place before Login, or the call could pass without setting the
    // after-login callback.
    m_Host.On("initialized", [](const THostCall&) { SetInitializedAfterLoginCallback(THost::Record<"afterLogin">); });
    ASSERT_EQ(m_Host.Login(user, password), BV_OK);
  }
  void LogIn() { LogIn(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword); }

  std::string AllWrittenFiles() const {
    std::ostringstream text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Sandbox.Setup().DataFolder())) {
      // Inserting the buffer of an empty file would set failbit on text, and the contents of every
      // later file would then be lost.
      if (entry.is_regular_file() && entry.file_size() > 0) text << std::ifstream(entry.path()).rdbuf();
    }
    return text.str();
  }

  // The credential of the first login frame.
  std::string SentDigest() {
    // The digest is the third text of the body: 11 bytes and a text come before it, then 5 more
    // bytes and a second text. Each read moves the reader on, so the order matters.
    auto in = sandbox::ReadBody(m_Sandbox.Info().WaitForFrame(TInfoServer::rqLogin));
    in.Skip(11).Text16();
    in.Skip(5).Text16();
    return in.Text16();
  }

  sandbox::TSandbox m_Sandbox;
  THost m_Host;
};

TEST_F(Login, EndsInTheStateCallbackAndTheAfterLoginCallback) {
  LogIn();
  ASSERT_TRUE(m_Host.WaitFor("afterLogin")) << m_Host.Text();
  ASSERT_TRUE(m_Host.WaitFor("state 0")) << m_Host.Text();
  EXPECT_THAT(m_Host.Texts("state 0"), ElementsAre("state 0 0"));
  m_Sandbox.Info().WaitForFrame(TInfoServer::rqHolidays);

  // Finalising comes first, so that the search below covers what the library writes while it shuts
  // down.
  EXPECT_EQ(DLLFinalize(), BV_OK);
  m_Sandbox.Info().WaitUntilDisconnected();
  EXPECT_THAT(AllWrittenFiles(), Not(HasSubstr(SentDigest())));
}

TEST_F(Login, AWrongPasswordReachesTheHostAndNoFile) {
  LogIn(m_Sandbox.User().strLogin, "not-the-password");
  ASSERT_TRUE(m_Host.WaitFor("state 0")) << m_Host.Text();
  // The sandbox's own answer to a wrong password gives 2, while the forced lcWrongPass in the next
  // test gives 1.
  EXPECT_THAT(m_Host.Texts("state 0"), ElementsAre("state 0 2"));

  EXPECT_EQ(DLLFinalize(), BV_OK);
  m_Sandbox.Info().WaitUntilDisconnected();
  EXPECT_EQ(m_Host.Count("afterLogin"), 0u);
  // One login frame in the whole run shows that a refused password is not sent again.
  EXPECT_EQ(m_Sandbox.Info().Received(TInfoServer::rqLogin).size(), 1u);
  const auto files = AllWrittenFiles();
  // This line proves that the log was written and read. Without it, the two checks for absent
  // secrets would also pass on an empty folder.
  EXPECT_THAT(files, HasSubstr("TDataFeedManager.WaitFor m_Ping"));
  EXPECT_THAT(files, Not(HasSubstr("not-the-password")));
  EXPECT_THAT(files, Not(HasSubstr(SentDigest())));
}

TEST_F(Login, EachRefusalHasItsStateAndTheLibraryCanStartAgain) {
  const std::pair<TLoginCode, const char*> answers[] = {{TLoginCode::lcWrongPass, "state 0 1"},
                                                        {TLoginCode::lcBlockedPass, "state 0 3"},
                                                        {TLoginCode::lcExpiredPass, "state 0 4"},
                                                        {TLoginCode::lcError, "state 0 200"},
                                                        {TLoginCode::lcOK, "state 0 0"}};
  for (const auto& [code, state] : answers) {
    m_Sandbox.Info().RefuseLogins(code);
    // The records of the previous round go before the next login, so a state seen below belongs to
    // this answer. The accepted login comes last and shows that four refusals leave nothing that
    // blocks it.
    m_Host.Forget();
    LogIn();
    ASSERT_TRUE(m_Host.WaitFor(state)) << m_Host.Text();
    EXPECT_EQ(DLLFinalize(), BV_OK);
  }
}

TEST_F(Login, ADroppedConnectionLogsInAgainByItself) {
  LogIn();
  // The holidays request follows the login, so the connection is dropped after a complete login
  // and not in the middle of one.
  m_Sandbox.Info().WaitForFrame(TInfoServer::rqHolidays);
  m_Sandbox.Info().DropConnections();
  // The count includes the first login, so the second "state 0 0" is the one made after the drop.
  EXPECT_TRUE(m_Host.WaitFor("state 0 0", 2)) << m_Host.Text();
}

TEST_F(Login, AUserNameThatIsNoAddressOrDocumentIsOnlyLogged) {
  LogIn("nobody", "secret");
  ASSERT_TRUE(m_Host.WaitFor("initialized"));
  EXPECT_EQ(m_Host.Count("state"), 0u);
  EXPECT_EQ(DLLFinalize(), BV_OK);
  // Initialising succeeds even for such a name. The count is read after finalising, when no late
  // connection can still change it.
  EXPECT_EQ(m_Sandbox.Info().ConnectionCount(), 0);
  EXPECT_THAT(AllWrittenFiles(), HasSubstr("TDataFeedManager.DoFirstLogin InvalidLogin"));
}

}  // namespace
}  // namespace velmar::test

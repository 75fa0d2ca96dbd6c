// The whole library in the test's own process, without servers: the test plays the clients' threads.
#pragma once

#include <gmock/gmock.h>

#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "e2e/host.h"
#include "model/session/login_rec.h"
#include "model/session/login_types.h"
#include "platform/files.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"

namespace velmar::test {

class TRunningLibrary : public testing::Test {
 protected:
  void Start(std::string_view user = "user") {
    host.Forget();
    ASSERT_EQ(host.Login(user, "abc"), BV_OK);
    ASSERT_TRUE(host.WaitFor("initialized"));
    Settle(g_nConnectorThreadID);
    host.Forget();
  }

  static void PostLoginResult(int code) {
    const LoginInfoType info{.LoginResult = static_cast<TLoginResultCode>(code), .strMessage = "from the server"};
    SafePostMessage(g_LoginManagerHandle, WM_LOGIN_RESULT, info, TLoginRec{});
  }

  // Ends the run, and gives what all runs so far have logged.
  std::string FinalLog() {
    EXPECT_EQ(DLLFinalize(), BV_OK);
    std::string text;
    for (const TFileInfo& file : ListFiles(folder.Path("Logs"), "LogDesktop*")) text += ReadFileText(file.strPath);
    return text;
  }

  static int Occurrences(std::string_view text, std::string_view part) {
    int count = 0;
    for (auto at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  TTempDataFolder folder;
  THost host;
};

}  // namespace velmar::test

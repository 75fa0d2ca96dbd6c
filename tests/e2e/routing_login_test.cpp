// A host's login reaches the loopback routing server too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host.h"
#include "sandbox/sandbox.h"

namespace velmar::test {
namespace {

TEST(RoutingLogin, FollowsTheInfoLogin) {
  sandbox::TSandbox sandbox;
  THost host;
  ASSERT_EQ(host.Login(sandbox.User().strLogin, sandbox.User().strPassword), BV_OK);
  // Before the login has got as far as the routing server.
  ASSERT_EQ(SetBrokerAccountListChangedCallback(THost::Record<"accountList">), BV_OK);
  EXPECT_TRUE(host.WaitFor("state 1 4")) << host.Text();
  // The broker's own state, once the server says that the broker is connected, and the accounts that it introduced.
  EXPECT_TRUE(host.WaitFor("state 1 5")) << host.Text();
  EXPECT_TRUE(host.WaitFor("accountList 1001 -1")) << host.Text();
  EXPECT_EQ(DLLFinalize(), BV_OK);
  EXPECT_THAT(sandbox.Faults(), testing::IsEmpty());
}

}  // namespace
}  // namespace velmar::test

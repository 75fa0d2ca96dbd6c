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
  EXPECT_TRUE(host.WaitFor("state 1 4")) << host.Text();
  EXPECT_EQ(DLLFinalize(), BV_OK);
  EXPECT_THAT(sandbox.Faults(), testing::IsEmpty());
}

}  // namespace
}  // namespace velmar::test

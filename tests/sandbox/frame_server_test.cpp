#include <gmock/gmock.h>
#include <openssl/ssl.h>

#include "sandbox/sandbox.h"
#include "support/test_clock.h"

namespace velmar::sandbox {
namespace {

using namespace std::chrono_literals;

// A client that neither logs in nor speaks: all it gets is the heartbeats, every two seconds after it connected.
std::shared_ptr<TConnection> ConnectSilently(TFrameServer& server, std::size_t sessions) {
  const std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  auto connection = TConnection::ConnectTo(server.Port(), LengthPrefixed, context.get());
  server.WaitForSessions(sessions);
  return connection;
}

TEST(FrameServer, AHeartbeatThatFallsDueWhileHeldGoesOutWhenTheHoldEnds) {
  test::TTestClock clock;
  TSandbox sandbox({.HeartbeatTicks = &GetNanoTickCount});
  TKrovanServer& server = sandbox.Krovan();
  const auto free = ConnectSilently(server, 1);
  clock.Advance(2s);
  const auto beat = free->Receive(kPatience);
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->at(1), 0);

  server.HoldHeartbeats(true);
  const auto held = ConnectSilently(server, 2);
  clock.Advance(2500ms);
  // The servers look at a driven clock every few milliseconds.
  EXPECT_EQ(held->Receive(200ms), std::nullopt);
  server.HoldHeartbeats(false);
  // With the clock standing still, the next one, 4 s after the connection, is not yet due.
  const auto late = held->Receive(kPatience);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->at(1), 0);
}

}  // namespace
}  // namespace velmar::sandbox

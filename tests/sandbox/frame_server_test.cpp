#include <gmock/gmock.h>
#include <openssl/ssl.h>

#include "sandbox/sandbox.h"

namespace velmar::sandbox {
namespace {

using namespace std::chrono_literals;

// A client that neither logs in nor speaks: all it gets is the heartbeats, the first two seconds after it connected.
std::shared_ptr<TConnection> ConnectSilently(const TFrameServer& server) {
  const std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  return TConnection::ConnectTo(server.Port(), LengthPrefixed, context.get());
}

// The servers' heartbeats run on the real clock, so this test waits for them.
TEST(FrameServer, AHeartbeatThatFallsDueWhileHeldGoesOutWhenTheHoldEnds) {
  TSandbox sandbox;
  TKrovanServer& server = sandbox.Krovan();
  const auto free = ConnectSilently(server);
  const auto beat = free->Receive(kPatience);
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->at(1), 0);

  server.HoldHeartbeats(true);
  const auto held = ConnectSilently(server);
  EXPECT_EQ(held->Receive(2500ms), std::nullopt);
  server.HoldHeartbeats(false);
  // Sooner than the next one falls due, 4 s after the connection.
  const auto late = held->Receive(1s);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->at(1), 0);
}

}  // namespace
}  // namespace velmar::sandbox

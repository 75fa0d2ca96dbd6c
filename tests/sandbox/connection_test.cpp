#include <gmock/gmock.h>
#include <openssl/ssl.h>

#include <future>

#include "sandbox/listener.h"

namespace velmar::sandbox {
namespace {

using namespace std::chrono_literals;

// Long enough for bytes written on loopback to have come.
constexpr std::chrono::milliseconds kQuiet = 200ms;

// Both ends of one connection on loopback, with TLS or without.
class Connection : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::promise<std::shared_ptr<TConnection>> accepted;
    m_Listener.emplace(LengthPrefixed, GetParam() ? std::optional(TAuthority().Issue()) : std::nullopt,
                       [&](const std::shared_ptr<TConnection>& connection) { accepted.set_value(connection); });
    const std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    m_Client = TConnection::ConnectTo(m_Listener->Port(), LengthPrefixed, GetParam() ? context.get() : nullptr);
    m_Server = accepted.get_future().get();
  }

  std::optional<TListener> m_Listener;
  std::shared_ptr<TConnection> m_Client;
  std::shared_ptr<TConnection> m_Server;
};

TEST_P(Connection, WhatIsSentWhileHeldGoesWhenTheHoldEnds) {
  m_Server->Hold();
  m_Server->Send(Frame(7));
  m_Server->Send(Frame(8, TFields().U8(1)));
  EXPECT_EQ(m_Client->Receive(kQuiet), std::nullopt);
  EXPECT_FALSE(m_Client->HasEnded());  // only the time passed
  m_Server->Release();
  EXPECT_EQ(m_Client->Receive(kPatience), Frame(7));
  EXPECT_EQ(m_Client->Receive(kPatience), Frame(8, TFields().U8(1)));

  // After the hold each send goes at once.
  m_Server->Send(Frame(9));
  EXPECT_EQ(m_Client->Receive(kPatience), Frame(9));
}

// The cut falls where it would without the hold: what comes before it is not kept back.
TEST_P(Connection, WhileACutIsArmedEachSendGoesAtOnce) {
  m_Server->Hold();
  m_Server->Send(Frame(7));
  m_Server->DropAfterBytes(Frame(8).size() + 2);
  m_Server->Send(Frame(8));
  EXPECT_EQ(m_Client->Receive(kPatience), Frame(7));
  EXPECT_EQ(m_Client->Receive(kPatience), Frame(8));
  m_Server->Send(Frame(9, TFields().U32(1)));
  m_Server->Release();
  EXPECT_EQ(m_Client->Receive(kPatience), std::nullopt);
  EXPECT_TRUE(m_Client->HasEnded());
}

// Held, they go in one record, which one read of its decrypted bytes does not take whole: the rest is still taken
// before the connection waits for more.
TEST_P(Connection, AFrameBeyondOneReadOfARecordIsReceived) {
  const TBytes first = Frame(7, TFields().Zeros(6000));
  const TBytes second = Frame(8, TFields().Zeros(5000).U8(1));
  m_Server->Hold();
  m_Server->Send(first);
  m_Server->Send(second);
  m_Server->Release();
  EXPECT_EQ(m_Client->Receive(kPatience), first);
  EXPECT_EQ(m_Client->Receive(kPatience), second);
}

INSTANTIATE_TEST_SUITE_P(TcpAndTls, Connection, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Tcp"; });

}  // namespace
}  // namespace velmar::sandbox

#include "platform/tls_session.h"

#include <gmock/gmock.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "platform/crypto.h"
#include "support/test_authority.h"

namespace velmar {
namespace {

// A server's side of the session in memory, with the client's bytes carried across by hand.
class TlsSession : public testing::Test {
 protected:
  TlsSession() {
    m_Context = sandbox::NewServerContext(m_Authority.Issue());
    m_Server.reset(SSL_new(m_Context.get()));
    SSL_set_bio(m_Server.get(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    SSL_set_accept_state(m_Server.get());
  }

  // Carries each side's output to the other until the handshake is over on both. The server's first words go in the
  // same bytes as its last words of the handshake.
  void Handshake(const std::string& firstWords = {}) {
    for (int turn = 0; turn < 10; ++turn) {
      const bool client = m_Client.Handshake();
      ToServer();
      const bool server = SSL_do_handshake(m_Server.get()) == 1;
      if (server && !std::exchange(m_bServerDone, true) && !firstWords.empty()) ServerWrites(firstWords);
      m_Client.Receive(FromServer());
      if (client && server) return;
    }
    FAIL() << "no handshake";
  }

  // The session keeps every record that came with the handshake's, and they are read without another delivery.
  void ReadsWhatCameWithTheHandshake(int version) {
    ASSERT_EQ(SSL_set_max_proto_version(m_Server.get(), version), 1);
    Handshake("first words");
    EXPECT_EQ(SSL_version(m_Server.get()), version);
    std::array<std::uint8_t, 100> buffer{};
    const std::size_t count = m_Client.Read(buffer);
    EXPECT_EQ(AsChars(TByteSpan(buffer).first(count)), "first words");
    EXPECT_EQ(m_Client.Read(buffer), 0u);
    EXPECT_FALSE(m_Client.Failed());
  }

  void ServerWrites(const std::string& plain) {
    ASSERT_EQ(SSL_write(m_Server.get(), plain.data(), static_cast<int>(plain.size())), std::ssize(plain));
  }

  // The server writes a record of `size` bytes of each letter from 'a' to just before `end`; returns what it wrote.
  std::string ServerWritesRecords(char end, std::size_t size) {
    std::string sent;
    for (char letter = 'a'; letter < end; ++letter) {
      const std::string record(size, letter);
      ServerWrites(record);
      sent += record;
    }
    return sent;
  }

  TBytes FromServer() {
    TBytes bytes(BIO_ctrl_pending(SSL_get_wbio(m_Server.get())));
    if (!bytes.empty()) BIO_read(SSL_get_wbio(m_Server.get()), bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }

  void ToServer() {
    TBytes bytes;
    m_Client.TakeOutput(bytes);
    if (!bytes.empty()) BIO_write(SSL_get_rbio(m_Server.get()), bytes.data(), static_cast<int>(bytes.size()));
  }

  TTestAuthority m_Authority;
  const bool m_bTrusted = (m_Authority.Trust(), true);  // before the client reads the trusted authorities
  std::shared_ptr<ssl_ctx_st> m_Context;
  std::unique_ptr<SSL, decltype(&SSL_free)> m_Server{nullptr, SSL_free};
  TTlsSession m_Client{"localhost"};
  bool m_bServerDone = false;
};

// Seven records of 10,000 bytes fill a read's 65,536 in the seventh's middle: its rest is kept decrypted, with no
// received byte left to say so, and the next read gives it.
TEST_F(TlsSession, AReadGivesWhatTheLastOneHadNoRoomFor) {
  Handshake();
  const std::string sent = ServerWritesRecords('h', 10'000);
  m_Client.Receive(FromServer());

  std::array<std::uint8_t, 65'536> buffer{};
  std::string read;
  for (const std::size_t expected : {65'536u, 4'464u, 0u}) {
    const std::size_t count = m_Client.Read(buffer);
    EXPECT_EQ(count, expected);
    read += AsChars(TByteSpan(buffer).first(count));
  }
  EXPECT_TRUE(read == sent);
  EXPECT_FALSE(m_Client.Failed());
  EXPECT_FALSE(m_Client.ClosedByPeer());
}

// The server's records come in pieces of every size: a header cut short, a body cut short, several records with the
// start of the next. Each delivery is read until nothing more can be, and the text comes whole and in order.
TEST_F(TlsSession, RecordsThatComeInPiecesAreReadOnceTheyAreWhole) {
  Handshake();
  std::array<std::uint8_t, 65'536> buffer{};
  for (const std::size_t piece : {1u, 4u, 7u, 100u, 1'000u, 100'000u}) {
    SCOPED_TRACE(piece);
    std::string sent;
    for (const std::size_t size : {1u, 300u, 20u, 5'000u, 2u}) {
      const std::string record(size, static_cast<char>('a' + sent.size() % 26));
      ServerWrites(record);
      sent += record;
    }
    const TBytes records = FromServer();
    std::string read;
    for (std::size_t start = 0; start < records.size(); start += piece) {
      m_Client.Receive(TByteSpan(records).subspan(start, std::min(piece, records.size() - start)));
      while (const std::size_t count = m_Client.Read(buffer)) read += AsChars(TByteSpan(buffer).first(count));
    }
    EXPECT_TRUE(read == sent) << read.size() << " of " << sent.size();
    EXPECT_FALSE(m_Client.Failed());
  }
}

// The socket reads into the session's room, which is larger than what comes. Twelve records of 16,000 bytes are more
// than the session takes into its own buffer at once: the rest waits in the room's buffer, and moves to its front
// before the next read, which puts the start of a thirteenth behind it and then the thirteenth's end.
TEST_F(TlsSession, WhatIsReadIntoTheRoomIsReadWholeAndInOrder) {
  Handshake();
  std::string sent = ServerWritesRecords('m', 16'000);
  const auto readInto = [&](TByteSpan bytes) {
    const std::span<std::uint8_t> room = m_Client.ReceiveRoom(65'536);
    ASSERT_EQ(room.size(), 65'536u);
    std::ranges::copy(bytes, room.begin());
    m_Client.Received(bytes.size());
  };
  const TBytes first = FromServer();
  for (std::size_t start = 0; start < first.size(); start += 65'536) {
    readInto(TByteSpan(first).subspan(start, std::min<std::size_t>(65'536, first.size() - start)));
  }
  std::array<std::uint8_t, 65'536> buffer{};
  std::string read;
  read += AsChars(TByteSpan(buffer).first(m_Client.Read(buffer)));
  ASSERT_EQ(read.size(), 65'536u);

  const std::string last(3'000, 'm');
  ServerWrites(last);
  sent += last;
  const TBytes second = FromServer();
  readInto(TByteSpan(second).first(10));
  m_Client.Received(0);
  readInto(TByteSpan(second).subspan(10));
  while (const std::size_t count = m_Client.Read(buffer)) read += AsChars(TByteSpan(buffer).first(count));
  EXPECT_TRUE(read == sent) << read.size() << " of " << sent.size();
  EXPECT_FALSE(m_Client.Failed());
}

// In TLS 1.2 the server has the handshake's last word, and may speak on at once.
TEST_F(TlsSession, WordsThatCameWithTheHandshakesEndAreReadInTls12) { ReadsWhatCameWithTheHandshake(TLS1_2_VERSION); }

TEST_F(TlsSession, WordsThatCameWithTheHandshakesEndAreReadInTls13) { ReadsWhatCameWithTheHandshake(TLS1_3_VERSION); }

// What waits to be sent already stays ahead of the session's records, which are taken once only.
TEST_F(TlsSession, OutputGoesBehindWhatWaitsAlready) {
  Handshake();
  m_Client.Write(AsBytes("one"));
  m_Client.Write(AsBytes("two"));
  TBytes output{'x'};
  m_Client.TakeOutput(output);
  m_Client.TakeOutput(output);
  ASSERT_GT(output.size(), 1u);
  EXPECT_EQ(output.front(), 'x');
  BIO_write(SSL_get_rbio(m_Server.get()), output.data() + 1, static_cast<int>(output.size() - 1));
  std::array<char, 100> plain{};
  std::string read;
  int count = 0;
  while ((count = SSL_read(m_Server.get(), plain.data(), plain.size())) > 0) read.append(plain.data(), count);
  EXPECT_EQ(read, "onetwo");
  EXPECT_EQ(SSL_get_error(m_Server.get(), count), SSL_ERROR_WANT_READ);  // every byte was a record, and each read once
  EXPECT_FALSE(m_Client.Failed());
}

// An error that other code left in the thread's queue of OpenSSL errors fails neither a write nor a read that has only
// part of a record: that read waits for the rest, which the next delivery brings.
TEST_F(TlsSession, AnErrorLeftInTheThreadsQueueFailsNoCallOfTheSession) {
  Handshake();
  const auto leaveError = [] { ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH); };
  leaveError();
  m_Client.Write(AsBytes("order"));
  EXPECT_FALSE(m_Client.Failed());
  ToServer();
  std::array<char, 100> plain{};
  const int count = SSL_read(m_Server.get(), plain.data(), plain.size());
  EXPECT_EQ(std::string(plain.data(), std::max(count, 0)), "order");

  ServerWrites("report");
  const TBytes record = FromServer();
  ASSERT_GT(record.size(), 1u);
  std::array<std::uint8_t, 100> buffer{};
  leaveError();
  m_Client.Receive(TByteSpan(record).first(record.size() - 1));
  EXPECT_EQ(m_Client.Read(buffer), 0u);
  EXPECT_FALSE(m_Client.Failed());
  leaveError();
  m_Client.Receive(TByteSpan(record).last(1));
  ASSERT_EQ(m_Client.Read(buffer), 6u);
  EXPECT_EQ(AsChars(TByteSpan(buffer).first(6)), "report");
  EXPECT_FALSE(m_Client.Failed());
  ERR_clear_error();
}

TEST_F(TlsSession, NothingReceivedReadsNothingAndTheCloseIsSeen) {
  Handshake();
  std::array<std::uint8_t, 100> buffer{};
  EXPECT_EQ(m_Client.Read(buffer), 0u);
  EXPECT_FALSE(m_Client.Failed());

  ServerWrites("last");
  SSL_shutdown(m_Server.get());
  m_Client.Receive(FromServer());
  ASSERT_EQ(m_Client.Read(buffer), 4u);
  EXPECT_EQ(AsChars(TByteSpan(buffer).first(4)), "last");
  EXPECT_EQ(m_Client.Read(buffer), 0u);
  EXPECT_TRUE(m_Client.ClosedByPeer());
  EXPECT_FALSE(m_Client.Failed());
}

}  // namespace
}  // namespace velmar

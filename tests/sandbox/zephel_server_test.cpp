#include <gmock/gmock.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "sandbox/sandbox.h"
#include "sandbox/zephel/framing.h"
#include "test_client.h"

namespace velmar::sandbox {
namespace {

using enum TSide;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

TFields LoginBody(std::string_view digest = kAbcDigest) {
  TFields body;
  body.Zeros(4).Text8("PC").U8(0).U8(23).U8(0).U8(0).Text16("trader@example.com").Text16(digest);
  return body.Text8("00-11").U8(0).I32(1).U8(0);
}

TBytes EncryptLogin(const TBytes& plain, const std::string& serverPem) {
  const TBytes key(16, 'k'), iv(16, 'v');
  TBytes sealed(plain.size() + 16);
  const std::shared_ptr<EVP_CIPHER_CTX> cipher(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int count = 0;
  EVP_EncryptInit_ex(cipher.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, 16, nullptr);
  EVP_EncryptInit_ex(cipher.get(), nullptr, nullptr, key.data(), iv.data());
  EVP_EncryptUpdate(cipher.get(), sealed.data(), &count, plain.data(), std::ssize(plain));
  EVP_EncryptFinal_ex(cipher.get(), sealed.data(), &count);
  EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, 16, &sealed[plain.size()]);

  const std::shared_ptr<BIO> pem(BIO_new_mem_buf(serverPem.c_str(), -1), BIO_free);
  const std::shared_ptr<EVP_PKEY> serverKey(PEM_read_bio_PUBKEY(pem.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  const std::shared_ptr<EVP_PKEY_CTX> rsa(EVP_PKEY_CTX_new(serverKey.get(), nullptr), EVP_PKEY_CTX_free);
  TBytes wrapped(256);
  std::size_t size = wrapped.size();
  EVP_PKEY_encrypt_init(rsa.get());
  EVP_PKEY_CTX_set_rsa_padding(rsa.get(), RSA_PKCS1_OAEP_PADDING);
  EVP_PKEY_encrypt(rsa.get(), wrapped.data(), &size, key.data(), key.size());
  return ZephelRequest(107, TFields().U16(sealed.size()).Raw(sealed).U16(256).Raw(wrapped).U16(16).Raw(iv));
}

class ZephelServer : public testing::Test {
 protected:
  ZephelServer() { client.Ignore({3, 40, 74, 91}); }

  void LogIn() {
    client.Send(ZephelRequest(66, LoginBody()));
    client.Expect(FromHex("02 06 00 03"));
  }

  void SubscribeSerie(std::string_view ticker, std::uint8_t level) {
    client.Send(ZephelRequest(77, TFields().U8(1).U8('B').Text16(ticker).U8(level).I32(1).I32(1).U8(0).I64(5).U8(1)));
  }

  TSandbox sandbox{{.User = {.strPassword = "abc"}, .StartTime = MakeTime(2024, 1, 2, 12)}};
  TZephelServer& zephel = sandbox.Zephel();
  TScriptedPeer client = ConnectTcp(zephel.Port(), ZephelReplyLength);
};

TEST_F(ZephelServer, DecryptsTheLogin) {
  client.Send(ZephelRequest(106, TFields().U8(0).U8(2).U8(0).Text16("client key")));
  const std::string pem = ReadZephelReply(client.ExpectId(114)).Skip(4).Text16();
  ASSERT_THAT(pem, StartsWith("-----BEGIN RSA PUBLIC KEY-----"));

  TBytes forged = EncryptLogin(LoginBody().Bytes(), pem);
  forged[10] ^= 1;
  client.Send(forged);
  client.Send(EncryptLogin(LoginBody("wrong").Bytes(), pem));
  client.Expect(FromHex("02 06 09 03"));
  client.Send(EncryptLogin(LoginBody().Bytes(), pem));
  client.Expect(FromHex("02 06 00 03"));
  client.Expect(FromHex("02 5B 0009 4CFFFFFF 03"));
  EXPECT_THAT(sandbox.Faults(), ElementsAre(HasSubstr("fails its tag")));
}

TEST_F(ZephelServer, SendsATradeInFullAndThenDifferences) {
  LogIn();
  SubscribeSerie("NONE3", 0);
  client.Expect(FromHex("02 6B 000A 00 85 01 0000 03"));
  SubscribeSerie("PETR4", 0);
  client.Expect(FromHex("02 28 000F 81 85 5045545234 42 81 82 03"));

  zephel.AddTrade("PETR4", {30, 100, sdSell, 3, 8, MakeTime(2024, 1, 2, 11)});
  TFields full;
  full.VarInt(1).U32(0xFF).U8(1).VarInt(2012024110000000).VarInt(1).VarInt(3000).VarInt(30'000'000).VarInt(100);
  client.Expect(ZephelReply(108, full.VarInt(3).VarInt(8).U8(3)));
  zephel.AddTrade("PETR4", {29.99, 100, sdBuy, 3, 8, MakeTime(2024, 1, 2, 11)});
  client.Expect(ZephelReply(108, TFields().VarInt(1).U32(0x71).U8(0).VarInt(1).VarInt(-1).VarInt(-10'000).U8(255)));

  SubscribeSerie("PETR4", 2);
  TFieldReader daily = ReadZephelReply(client.ExpectId(82));
  EXPECT_EQ(daily.Raw(14), FromHex("81 FFFFFFFFFFFF0000 02 81 81 01 01"));
  for (const std::int64_t field : {2012024110000000L, 3000L, 3000L, 2999L, 2999L, 599'900L, 200L, 2L}) {
    EXPECT_EQ(daily.VarInt(), field);
  }
}

// The same two trades as above, encoded first and written later: nothing goes out until they are broadcast.
TEST_F(ZephelServer, EncodesTradesForLaterWrites) {
  LogIn();
  EXPECT_THROW(zephel.EncodeTrades("PETR4", {{30, 100}}), std::invalid_argument);
  SubscribeSerie("PETR4", 0);
  client.Expect(FromHex("02 28 000F 81 85 5045545234 42 81 82 03"));

  const std::vector<TBytes> frames = zephel.EncodeTrades(
      "PETR4",
      {{30, 100, sdSell, 3, 8, MakeTime(2024, 1, 2, 11)}, {29.99, 100, sdBuy, 3, 8, MakeTime(2024, 1, 2, 11)}});
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(sandbox.Zephel().FindListing({"PETR4", 'B'})->Trades().size(), 2U);
  zephel.Broadcast(frames[0]);
  TFields full;
  full.VarInt(1).U32(0xFF).U8(1).VarInt(2012024110000000).VarInt(1).VarInt(3000).VarInt(30'000'000).VarInt(100);
  client.Expect(ZephelReply(108, full.VarInt(3).VarInt(8).U8(3)));
  zephel.Broadcast(frames[1]);
  client.Expect(ZephelReply(108, TFields().VarInt(1).U32(0x71).U8(0).VarInt(1).VarInt(-1).VarInt(-10'000).U8(255)));
}

TEST_F(ZephelServer, SendsBooksInFullAndThenChanges) {
  LogIn();
  const auto best = zephel.AddOffer("PETR4", {sdBuy, 0.30, 10});
  zephel.AddOffer("PETR4", {sdBuy, 0.28, 20});
  client.Send(ZephelRequest(52, TFields().U8('B').Text8("PETR4")));
  client.Expect(FromHex("02 2C 000E 81 00 01 9C 94 81 82 F6 80 03"));
  client.Expect(FromHex("02 2C 0008 81 01 00 03"));
  client.Send(ZephelRequest(79, TFields().U8('B').Text16("PETR4").I64(1)));
  client.Expect(FromHex("02 2E 09 81 01 9E 8A 01 03"));
  client.Expect(FromHex("02 2E 09 81 00 80 80 01 03"));

  zephel.AddOffer("PETR4", {sdBuy, 0.29, 5});
  client.Expect(FromHex("02 29 0A 81 01 81 9D 85 81 03"));
  const auto behind = zephel.AddOffer("PETR4", {sdBuy, 0.29, 7});
  client.Expect(FromHex("02 2A 09 81 01 81 87 81 03"));
  zephel.RemoveOffer("PETR4", best);
  client.Expect(FromHex("02 2B 08 81 01 80 00 03"));
  client.Expect(FromHex("02 2E 09 81 01 FF 82 00 03"));

  client.Send(ZephelRequest(48, TFields().U8('B').Text8("PETR4")));
  EXPECT_EQ(ReadZephelReply(client.ExpectId(15)).Raw(7), FromHex("81 00 01 1F 9C 94 83"));
  client.ExpectId(15);
  zephel.ChangeOffer("PETR4", behind, 4);
  client.Expect(FromHex("02 26 09 81 08 01 81 FD 03"));
}

// Changes of an offer, encoded first: the book takes them at once, and the frames are those that ChangeOffer writes.
TEST_F(ZephelServer, EncodesOfferChangesForLaterWrites) {
  LogIn();
  const auto offer = zephel.AddOffer("PETR4", {sdBuy, 0.29, 7});
  EXPECT_THROW(zephel.EncodeOfferChanges("PETR4", offer, {4}), std::invalid_argument);
  client.Send(ZephelRequest(48, TFields().U8('B').Text8("PETR4")));
  client.ExpectId(15);
  client.ExpectId(15);

  const std::vector<TBytes> frames = zephel.EncodeOfferChanges("PETR4", offer, {4, 9});
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(sandbox.Zephel().FindListing({"PETR4", 'B'})->Offers(sdBuy).back().nQuantity, 9);
  EXPECT_THROW(zephel.EncodeOfferChanges("PETR4", offer + 1, {4}), std::invalid_argument);
  zephel.Broadcast(frames[0]);
  // The buy offer at position 0 loses 3, and then gains 5.
  client.Expect(FromHex("02 26 09 81 08 01 80 FD 03"));
  zephel.Broadcast(frames[1]);
  client.Expect(FromHex("02 26 09 81 08 01 80 85 03"));
}

TEST_F(ZephelServer, SendsTheNewestTradesOfAPeriodInSeveralPackets) {
  for (int i = 0; i < 300; ++i)
    zephel.AddTrade("VALE3", {.dPrice = 60, .nQuantity = 100, .Time = MakeTime(2024, 1, 1, 12)});
  zephel.AddTrade("VALE3", {61, 100});
  LogIn();
  TFields request;
  request.U8('B').Text16("VALE3").U8(0).I32(1).I32(1).Double(45'292).U32(0).Double(45'293).U32(0).I64(200).U8(0);
  client.Send(ZephelRequest(76, request));

  std::uint32_t nextNumber = 101;
  for (const bool last : {false, true}) {
    TFieldReader packet = ReadZephelReply(client.ExpectId(81));
    ASSERT_EQ(packet.U8(), last);
    TFieldReader in(Inflate(packet.Raw(packet.Remaining())));
    EXPECT_EQ(in.U32(), 200);
    for (in.Skip(29); !in.AtEnd(); in.Skip(33)) {
      ASSERT_EQ(in.Double(), 45'292.5);
      ASSERT_EQ(in.U32(), nextNumber++);
    }
  }
  EXPECT_EQ(nextNumber, 301);
}

}  // namespace
}  // namespace velmar::sandbox

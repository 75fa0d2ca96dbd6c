#include <gmock/gmock.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "sandbox/sandbox.h"
#include "sandbox/zephel/framing.h"
#include "support/zephel_frames.h"
#include "test_client.h"

namespace velmar::sandbox {
namespace {

using enum TSide;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
namespace md = test::zephel;
using md::Id;
using md::TReply;

md::LoginRequest Login(std::string digest = kAbcDigest) {
  return {.strComputer = "PC",
          .strLogin = "trader@example.com",
          .strPassword = std::move(digest),
          .strMac = "00-11",
          .nProcessID = 1};
}

// The two trades of PETR4 that the tests add, as the server sends them: the first in full, and the second, a buy at
// 29.99, as what changed from it.
const TBytes kFirstTrade = md::SerieFullTrade{.nAsset = 1,
                                              .nFlags = 0xFF,
                                              .nDate = 2012024110000000,
                                              .nNumber = 1,
                                              .nPrice = 3000,
                                              .nVolume = 30'000'000,
                                              .nQuantity = 100,
                                              .nBuyAgent = 3,
                                              .nSellAgent = 8,
                                              .nTradeType = 3}
                               .Bytes();
// The second carries the trade number, one up, the price, a tick down, the volume, 10,000 down, and the trade type,
// from a sell to a buy, one down in its byte.
const TBytes kSecondTrade =
    md::SerieTradeUpdate{.nAsset = 1, .nFlags = 0x71, .Fields = TFields().VarInt(1).VarInt(-1).VarInt(-10'000).U8(255)}
        .Bytes();

// The scales of PETR4, the first asset the server numbers: quantities in units, prices with two digits.
const TBytes kPetr4Scales =
    md::ProtocolDescriptor{.nNumber = 1, .strTicker = "PETR4", .nMultiplier = 1, .nDigits = 2}.Bytes();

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
  return md::EncryptedLoginRequest{.CipherAndTag = sealed, .SealedKey = wrapped, .Iv = iv}.Bytes();
}

class ZephelServer : public testing::Test {
 protected:
  ZephelServer() {
    client.Ignore({Id(TReply::ClockSignal), Id(TReply::ProtocolDescriptor), Id(TReply::ExchangeInfo),
                   Id(TReply::ServerTimezone)});
  }

  void LogIn() {
    client.Send(Login().Bytes());
    client.Expect(md::LoginResult());
  }

  void SubscribeSerie(std::string_view ticker, std::uint8_t level) {
    client.Send(md::SerieSubscription{.strTicker = std::string(ticker), .nLevel = level, .nRequestID = 5}.Bytes());
  }

  TSandbox sandbox{{.User = {.strPassword = "abc"}, .StartTime = MakeTime(2024, 1, 2, 12)}};
  TZephelServer& zephel = sandbox.Zephel();
  TScriptedPeer client = ConnectTcp(zephel.Port(), ZephelReplyLength);
};

TEST_F(ZephelServer, DecryptsTheLogin) {
  client.Send(md::KeyRequest{.strPublicKey = "client key"}.Bytes());
  const std::string pem = ReadZephelReply(client.ExpectId(Id(TReply::ExchangeCertificate))).Skip(4).Text16();
  ASSERT_THAT(pem, StartsWith("-----BEGIN RSA PUBLIC KEY-----"));

  TBytes forged = EncryptLogin(Login().Body().Bytes(), pem);
  forged[10] ^= 1;
  client.Send(forged);
  client.Send(EncryptLogin(Login("wrong").Body().Bytes(), pem));
  client.Expect(md::LoginResult(9));
  client.Send(EncryptLogin(Login().Body().Bytes(), pem));
  client.Expect(md::LoginResult());
  client.Expect(md::ServerTimezone(-180));
  EXPECT_THAT(sandbox.Faults(), ElementsAre(HasSubstr("fails its tag")));
}

TEST_F(ZephelServer, SendsATradeInFullAndThenDifferences) {
  LogIn();
  SubscribeSerie("NONE3", 0);
  client.Expect(md::SubscribeResponse{.nRequestID = 5, .nResult = 1}.Bytes());
  // PETR4 has no trades yet: the answer alone tells that the subscription holds.
  SubscribeSerie("PETR4", 0);
  client.Expect(kPetr4Scales);
  client.Expect(md::SubscribeResponse{.nRequestID = 5, .nResult = 0}.Bytes());

  zephel.AddTrade("PETR4", {30, 100, sdSell, 3, 8, MakeTime(2024, 1, 2, 11)});
  client.Expect(kFirstTrade);
  zephel.AddTrade("PETR4", {29.99, 100, sdBuy, 3, 8, MakeTime(2024, 1, 2, 11)});
  client.Expect(kSecondTrade);
  // Asked again, the stream starts over, in full, after an answer that it was followed already.
  SubscribeSerie("PETR4", 0);
  client.Expect(md::SubscribeResponse{.nRequestID = 5, .nResult = 2}.Bytes());
  client.ExpectId(Id(TReply::SerieTrade));

  SubscribeSerie("PETR4", 2);
  client.Expect(md::SubscribeResponse{.nRequestID = 5, .nResult = 0}.Bytes());
  // The first bar of the day carries all its 48 fields: the sell at 30 and the buy at 29.99, a hundred each.
  client.Expect(md::DailyBar{.nAsset = 1,
                             .nMask = 0xFFFF'FFFF'FFFF,
                             .nDate = 2012024110000000,
                             .nOpen = 3000,
                             .nHigh = 3000,
                             .nLow = 2999,
                             .nClose = 2999,
                             .nVolume = 599'900,
                             .nQuantity = 200,
                             .nTrades = 2,
                             .nOpenContracts = 0,
                             .nSettlement = 0,
                             .nBuyerVolume = 299'900,
                             .nSellerVolume = 300'000,
                             .nBuyerQuantity = 100,
                             .nSellerQuantity = 100,
                             .nBuyerTrades = 1,
                             .nSellerTrades = 1,
                             .nTradeType = 2,
                             .nLastTradeQuantity = 100,
                             .nCorrection = 0,
                             .nMarkPrice = 0,
                             .arPreMarket = {},
                             .arAfterMarket = {}}
                    .Bytes());
}

// The same two trades as above, encoded first and written later: nothing goes out until they are broadcast.
TEST_F(ZephelServer, EncodesTradesForLaterWrites) {
  LogIn();
  EXPECT_THROW(zephel.EncodeTrades("PETR4", {{30, 100}}), std::invalid_argument);
  SubscribeSerie("PETR4", 0);
  client.Expect(kPetr4Scales);
  client.Expect(md::SubscribeResponse{.nRequestID = 5}.Bytes());

  const std::vector<TBytes> frames = zephel.EncodeTrades(
      "PETR4",
      {{30, 100, sdSell, 3, 8, MakeTime(2024, 1, 2, 11)}, {29.99, 100, sdBuy, 3, 8, MakeTime(2024, 1, 2, 11)}});
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(sandbox.Zephel().FindListing({"PETR4", 'B'})->Trades().size(), 2U);
  zephel.Broadcast(frames[0]);
  client.Expect(kFirstTrade);
  zephel.Broadcast(frames[1]);
  client.Expect(kSecondTrade);
}

TEST_F(ZephelServer, SendsBooksInFullAndThenChanges) {
  LogIn();
  const auto best = zephel.AddOffer("PETR4", {sdBuy, 0.30, 10});
  zephel.AddOffer("PETR4", {sdBuy, 0.28, 20});
  client.Send(md::BookRequest{.nID = 52}.Bytes());
  // Each side of a full book goes from its worst level to its best, each level after the first a difference.
  client.Expect(
      md::PriceBookPart{.nAsset = 1, .bIsLast = false, .bBuy = true, .lstLevels = {{28, 20, 1}, {2, -10, 0}}}.Bytes());
  client.Expect(md::PriceBookPart{.nAsset = 1, .bIsLast = true, .bBuy = false, .lstLevels = {}}.Bytes());
  client.Send(md::TinyBookSubscription{.nRequestID = 1}.Bytes());
  client.Expect(md::SubscribeResponse{.nRequestID = 1}.Bytes());
  client.Expect(md::TinyBook{.nAsset = 1, .bBuy = true, .nPrice = 30, .nLots = 10}.Bytes());
  client.Expect(md::TinyBook{.nAsset = 1, .bBuy = false, .nPrice = 0, .nLots = 0}.Bytes());

  zephel.AddOffer("PETR4", {sdBuy, 0.29, 5});
  client.Expect(
      md::PriceBookAdd{.nAsset = 1, .bBuy = true, .nPosition = 1, .nPrice = 29, .nQuantity = 5, .nCount = 1}.Bytes());
  const auto behind = zephel.AddOffer("PETR4", {sdBuy, 0.29, 7});
  // A level that changes gives what it gained: 7 more, in one more offer.
  client.Expect(md::PriceBookEdit{.nAsset = 1, .bBuy = true, .nPosition = 1, .nQuantity = 7, .nCount = 1}.Bytes());
  zephel.RemoveOffer("PETR4", best);
  client.Expect(md::BookDeletion{.nAsset = 1, .bBuy = true, .nPosition = 0}.Bytes(md::TReply::PriceDeletePrice));
  client.Expect(md::TinyBook{.nAsset = 1, .bBuy = true, .nPrice = -1, .nLots = 2, .bFull = false}.Bytes());

  client.Send(md::BookRequest{}.Bytes());
  EXPECT_EQ(ReadZephelReply(client.ExpectId(Id(TReply::OfferBook))).Raw(7), FromHex("81 00 01 1F 9C 94 83"));
  client.ExpectId(Id(TReply::OfferBook));
  zephel.ChangeOffer("PETR4", behind, 4);
  client.Expect(md::BookEditOffer{.nAsset = 1, .bBuy = true, .nPosition = 1, .Offer = {.nQuantity = -3}}.Bytes());
}

// Changes of an offer, encoded first: the book takes them at once, and the frames are those that ChangeOffer writes.
TEST_F(ZephelServer, EncodesOfferChangesForLaterWrites) {
  LogIn();
  const auto offer = zephel.AddOffer("PETR4", {sdBuy, 0.29, 7});
  EXPECT_THROW(zephel.EncodeOfferChanges("PETR4", offer, {4}), std::invalid_argument);
  client.Send(md::BookRequest{}.Bytes());
  client.ExpectId(Id(TReply::OfferBook));
  client.ExpectId(Id(TReply::OfferBook));

  const std::vector<TBytes> frames = zephel.EncodeOfferChanges("PETR4", offer, {4, 9});
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(sandbox.Zephel().FindListing({"PETR4", 'B'})->Offers(sdBuy).back().nQuantity, 9);
  EXPECT_THROW(zephel.EncodeOfferChanges("PETR4", offer + 1, {4}), std::invalid_argument);
  zephel.Broadcast(frames[0]);
  // The buy offer at position 0 loses 3, and then gains 5.
  client.Expect(md::BookEditOffer{.nAsset = 1, .bBuy = true, .nPosition = 0, .Offer = {.nQuantity = -3}}.Bytes());
  zephel.Broadcast(frames[1]);
  client.Expect(md::BookEditOffer{.nAsset = 1, .bBuy = true, .nPosition = 0, .Offer = {.nQuantity = 5}}.Bytes());
}

// What the server knows of an asset that it does not list: that it is unknown, and that it has no corporate actions.
TEST_F(ZephelServer, AnswersForAnAssetThatItDoesNotList) {
  LogIn();
  client.Send(md::TickerInfoRequest{.nRequestID = 3, .strTicker = "NONE3"}.Bytes());
  client.Expect(md::TickerInfo{.nRequestID = 3,
                               .strTicker = "NONE3",
                               .lstTags = {md::TickerInfoTag::Of(md::TTickerTag::Status, TFields().U8(1))}}
                    .Bytes());
  client.Send(md::AdjustmentsRequest{.strTicker = "NONE3", .dtSince = 45'292}.Bytes());
  client.Expect(md::Adjustments{.strTicker = "NONE3", .nChecksum = 0, .lstAdjustments = {}}.Bytes());
}

TEST_F(ZephelServer, SendsTheNewestTradesOfAPeriodInSeveralPackets) {
  for (int i = 0; i < 300; ++i)
    zephel.AddTrade("VALE3", {.dPrice = 60, .nQuantity = 100, .Time = MakeTime(2024, 1, 1, 12)});
  zephel.AddTrade("VALE3", {61, 100});
  LogIn();
  client.Send(
      md::SerieHistoryRequest{.strTicker = "VALE3", .dtBegin = 45'292, .dtEnd = 45'293, .nCandles = 200}.Bytes());

  std::uint32_t nextNumber = 101;
  for (const bool last : {false, true}) {
    TFieldReader packet = ReadZephelReply(client.ExpectId(Id(TReply::SerieHistory)));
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

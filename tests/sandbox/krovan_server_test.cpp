#include <gmock/gmock.h>

#include <numeric>

#include "sandbox/market_player.h"
#include "sandbox/sandbox.h"
#include "support/krovan_frames.h"
#include "test_client.h"

namespace velmar::sandbox {
namespace {

using enum TOrderKind;
using enum TOrderState;
using enum TSide;
using test::krovan::Code;
using test::krovan::TBrokerMessage;
using test::krovan::TRequest;
using testing::IsEmpty;

// The MD5 digest of the routing password "abc".
constexpr char kRoutingDigest[] = "900150983cd24fb0d6963f7d28e17f72";
// The sandbox's one broker.
constexpr std::int32_t kBroker = 1001;

TFields Terms(double price, std::int64_t quantity) {
  return TFields().Double(price).I64(quantity).U8(0).Double(0).U8(2).U8(1).U8(200).Zeros(40);
}

TFields NewOrder(std::string_view ticker, double price, std::string_view digest = kRoutingDigest) {
  TFields out;
  out.Text8("12345").Text8(digest).Text8(ticker).U8('B').Append(Terms(price, 100)).I32(0).Text16("").I64(77).I64(0);
  return out.U8(99).U8(0).Double(-1).U8(0).I32(0).Double(0).I32(0).Zeros(3).I64(-1).Zeros(8).Zeros(2);
}

class KrovanServer : public testing::Test {
 protected:
  void TearDown() override { EXPECT_THAT(sandbox.Faults(), IsEmpty()); }

  void LogIn() {
    client.Ignore({0, 4, 6, 7});
    TFields login;
    login.U8(42).Zeros(4).U8(0).U8(19).U8(0).U8(0).Text16("trader@example.com").Text16(kAbcDigest).U8(0).U32(1);
    client.Send(Frame(6, login));
    client.Expect(FromHex("02 01 1000 00 0000 0100 E9030000 0000 03"));
    using enum TBrokerMessage;
    for (const TBrokerMessage type :
         {BrokerInfo, BrokerPermission, BrokerPermission, SeriesEnd, AccountInfo, LoginResult})
      ExpectMessage(type);
  }

  void Request(TRequest type, const TFields& body) {
    ++m_nMessageID;
    client.Send(test::krovan::BrokerRequest(type, m_nMessageID, body, kBroker));
  }

  TFieldReader ExpectMessage(TBrokerMessage type) {
    TFieldReader in = ReadBody(client.ExpectId(5));
    EXPECT_EQ(in.U16(), kBroker);
    EXPECT_EQ(in.U8(), Code(type));
    return in;
  }

  void ExpectResult(int code) {
    TFieldReader in = ExpectMessage(TBrokerMessage::MessageResult);
    EXPECT_EQ(in.I64(), m_nMessageID);
    EXPECT_EQ(in.U8(), code);
  }

  // Leaves the reader at the price.
  TFieldReader ExpectReport() {
    TFieldReader in = ExpectMessage(TBrokerMessage::OrderReport);
    EXPECT_EQ(in.Text8(), "12345");
    EXPECT_EQ(in.Text8(), "PETR4");
    in.Skip(1);
    for (int id = 0; id < 3; ++id) in.Text8();
    return in;
  }

  int ExpectStatus() { return ExpectReport().Skip(27).U8(); }

  TSandbox sandbox{
      {.User = {.strPassword = "abc", .strRoutingPassword = "abc"}, .StartTime = MakeTime(2024, 1, 2, 12)}};
  TKrovanServer& krovan = sandbox.Krovan();
  TScriptedPeer client = ConnectTls(krovan.Port());

 private:
  std::int64_t m_nMessageID = 0;
};

TEST_F(KrovanServer, TakesAnOrderThroughChangeFillAndCancel) {
  LogIn();
  Request(TRequest::NewOrder, NewOrder("PETR4", 29.5));
  ExpectResult(10);
  TFieldReader report = ExpectReport();
  EXPECT_EQ(report.Double(), 29.5);
  EXPECT_EQ(report.I64(), 100);
  EXPECT_EQ(report.Skip(11).U8(), 0);
  EXPECT_EQ(report.Skip(24 + 24 + 1 + 40 + 1 + 4 + 2 + 2 + 16 + 3).I64(), 77);
  EXPECT_EQ(report.Skip(8).I64(), 1);

  const std::string id = krovan.WaitForOrder().strClOrdID;
  const TFields sender = TFields().Text8("12345").Text8(kRoutingDigest);
  Request(TRequest::Change,
          TFields(sender).Text8("PETR4").U8('B').Text8(id).Append(Terms(29.6, 300)).I64(0).U8(99).Text8(""));
  ExpectResult(10);
  EXPECT_EQ(ExpectReport().Double(), 29.6);

  krovan.FillOrder(id, 100, 29.6);
  EXPECT_EQ(ExpectStatus(), 1);
  TFieldReader executions = ExpectMessage(TBrokerMessage::Executions);
  EXPECT_EQ(executions.Skip(6).Text8(), id);
  EXPECT_EQ(executions.Skip(9).I64(), 100);

  const TFields cancel = TFields(sender).Text8(id).U8(99).Text8("");
  Request(TRequest::Cancel, cancel);
  ExpectResult(10);
  EXPECT_EQ(ExpectStatus(), 15);
  ExpectMessage(TBrokerMessage::Executions);
  Request(TRequest::Cancel, cancel);
  ExpectResult(5);
}

TEST_F(KrovanServer, RejectsWhatItShould) {
  LogIn();
  Request(TRequest::NewOrder, NewOrder("PETR4", 30, "wrong"));
  EXPECT_EQ(ExpectMessage(TBrokerMessage::LoginResult).U8(), 2);
  ExpectResult(5);
  Request(TRequest::NewOrder, NewOrder("NONE3", 30));
  ExpectResult(5);
  krovan.RejectNextRequest("No margin");
  Request(TRequest::NewOrder, NewOrder("PETR4", 30));
  ExpectResult(5);
  EXPECT_THAT(krovan.Orders(), IsEmpty());

  krovan.SetOrderHandling(TOrderHandling::ohHold);
  Request(TRequest::NewOrder, NewOrder("PETR4", 30));
  EXPECT_EQ(ExpectStatus(), 10);
  krovan.RejectOrder(krovan.WaitForOrder().strClOrdID, "Halted");
  EXPECT_EQ(ExpectStatus(), 8);
}

TEST_F(KrovanServer, FillsOrdersThatCrossTheMarket) {
  sandbox.Zephel().AddOffer("PETR4", {sdSell, 30.05, 100});
  const TOrderTerms terms[] = {{sdBuy, 31, 100},
                               {sdBuy, 0, 100, okMarket},
                               {sdBuy, 30, 100},
                               {sdSell, 29.8, 100, okStopLimit, 29.9},
                               {.dPrice = 29, .nQuantity = 100, .Validity = TValidity::vaImmediateOrCancel}};
  for (const TOrderTerms& order : terms) krovan.PlaceOrder({"PETR4", 'B', order});
  const auto prices = [&] {
    std::vector<double> averages;
    for (const TOrder& order : krovan.Orders()) averages.push_back(order.AveragePrice());
    return averages;
  };
  EXPECT_EQ(prices(), (std::vector{30.05, 30.05, 0.0, 0.0, 0.0}));
  EXPECT_EQ(krovan.Orders().back().State, osCanceled);
  sandbox.Zephel().AddTrade("PETR4", {29.95, 100});
  EXPECT_EQ(prices(), (std::vector{30.05, 30.05, 30.0, 0.0, 0.0}));
  sandbox.Zephel().AddTrade("PETR4", {29.9, 100});
  EXPECT_EQ(prices(), (std::vector{30.05, 30.05, 30.0, 29.8, 0.0}));
}

TEST_F(KrovanServer, LetsALateClientCatchUp) {
  const TServerTime yesterday = MakeTime(2024, 1, 1, 12);
  const std::string old = krovan.PlaceOrder({.strTicker = "PETR4", .Terms = {sdBuy, 2, 100}, .Created = yesterday});
  krovan.FillOrder(old, 100, 2, yesterday);
  krovan.FillOrder(krovan.PlaceOrder({"PETR4", 'B', {sdSell, 4, 400}}), 300, 4);
  LogIn();

  Request(TRequest::OrderHistory, TFields().Text8("12345").Double(45'293).Double(45'294).U8(0).Text8("").U8(0));
  EXPECT_EQ(ExpectReport().Double(), 4);
  ExpectMessage(TBrokerMessage::Executions);
  EXPECT_EQ(ExpectMessage(TBrokerMessage::SeriesEnd).Skip(6).U8(), 0);
  Request(TRequest::OrderChecksum, TFields().Text8("12345"));
  EXPECT_EQ(ExpectMessage(TBrokerMessage::OrderChecksum).Skip(11).I32(), 1);

  // "PETR4", 'B', the side, the bytes of 45292.5, the quantity, the bytes of 2.0, and the order's id.
  const unsigned sum =
      367 + 66 + 1 + (0x40 + 0xE6 + 0x1D + 0x90) + 100 + 0x40 + std::accumulate(old.begin(), old.end(), 0);
  Request(TRequest::TradeChecksum, TFields().Text8("12345"));
  EXPECT_EQ(ExpectMessage(TBrokerMessage::TradeChecksum).Skip(10).Raw(8), TFields().U32(1).U32(sum).Bytes());

  Request(TRequest::SubscribePositions, TFields().U8(1).Zeros(4));
  TFields holdings = TFields().U8(1).U8(1).U8(1).U8(1).U8(1);
  holdings.U8(2).I64(300).Double(4).U8(2).I64(200).Double(4).U8(1).I64(100).Double(2);
  TFieldReader open = ExpectMessage(TBrokerMessage::OpenPosition);
  EXPECT_EQ(open.Skip(15).Raw(holdings.Size()), holdings.Bytes());
  EXPECT_EQ(open.Skip(8).I64(), 100);
  EXPECT_EQ(ExpectMessage(TBrokerMessage::DailyPosition).Skip(15 + 34).Raw(32),
            TFields().I64(100).I64(300).Double(2).Double(4).Bytes());
  EXPECT_EQ(ExpectMessage(TBrokerMessage::SeriesEnd).Skip(6).U8(), 4);
}

TEST(MarketPlayer, RepeatsItselfForOneSeedAndKeepsTheBookUncrossed) {
  const auto play = [](std::uint32_t seed) {
    TSandbox sandbox;
    TMarketPlayer player(sandbox.Zephel(), DefaultInstruments(), sandbox.Now(), seed);
    const TListing& listing = *sandbox.Zephel().FindListing({"WINZ30", 'F'});
    std::vector<double> prices;
    for (int i = 0; i < 100; ++i) {
      player.Step();
      prices.push_back(listing.LastPrice());
      EXPECT_EQ(listing.Best(sdSell).dPrice - listing.Best(sdBuy).dPrice, 5);
    }
    return prices;
  };
  EXPECT_EQ(play(1), play(1));
  EXPECT_NE(play(1), play(2));
}

}  // namespace
}  // namespace velmar::sandbox

/*
 * Checks the sandbox's routing server from two sides: as a client that sends requests over TLS and
 * reads the answers, and by direct calls that place, fill or reject orders and move the market.
 * Requests go out under a running message id which the result must repeat, and reports follow in a
 * fixed order, so a test has to read each message before the next. The last test uses no client
 * and compares whole runs of the market player.
 */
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
namespace frames = test::krovan;
using testing::IsEmpty;

// The MD5 digest of the routing password "abc".
constexpr char kRoutingDigest[] = "900150983cd24fb0d6963f7d28e17f72";
// The sandbox's one broker.
constexpr std::int32_t kBroker = 1001;

// The terms of a day-trade limit order to buy, with no stop.
frames::OrderTerms Terms(double price, std::int64_t quantity) {
  return {.dPrice = price, .nQuantity = quantity, .dStopPrice = 0};
}

// An order of 100 for the account, in no wallet and with no memo.
frames::NewOrderRequest NewOrder(std::string ticker, double price, std::string digest = kRoutingDigest) {
  // The message id and the broker are left out here, as Request fills them in.
  return {.strAccount = "12345",
          .strPassword = std::move(digest),
          .strTicker = std::move(ticker),
          .Terms = Terms(price, 100),
          .nTradeStrategy = 0,
          .strSubAccount = "",
          .nWalletID = 0,
          .strMemo = ""};
}

class KrovanServer : public testing::Test {
 protected:
  // Runs after each test of the fixture, so a request that the server could not read fails the
  // test even where no answer was awaited.
  void TearDown() override { EXPECT_THAT(sandbox.Faults(), IsEmpty()); }

  // Reads all that a login brings, in its order, so that the next frame awaited is the answer to
  // the test's own first request. The frames to ignore are named before anything is sent, since
  // they may come in between.
  void LogIn() {
    client.Ignore({0, 4, 6, 7});
    client.Send(frames::Login{
        .lstTexts = {"trader@example.com", kAbcDigest}, .nProcessID = 1, .Version = TBytes(4, 0), .nLanguage = 0}
                    .Bytes());
    client.Expect(frames::AuthResult{.lstBrokers = {kBroker}, .lstCopyInstances = std::vector<std::int64_t>{}}.Bytes());
    using enum TBrokerMessage;
    for (const TBrokerMessage type :
         {BrokerInfo, BrokerPermission, BrokerPermission, SeriesEnd, AccountInfo, LoginResult})
      ExpectMessage(type);
  }

  // An order request or an order history to the sandbox's broker, under the next message id.
  template <class TRecord>
  requires requires(TRecord request) { request.Bytes(); }
  // Taken by value, because the id and the broker are written into it. The two overloads are told
  // apart by whether the record has Bytes() or Body(); one with both would be ambiguous.
  void Request(TRecord request) {
    request.nMessageID = ++m_nMessageID;
    request.nBroker = kBroker;
    client.Send(request.Bytes());
  }

  // Another request, of its type and body, under the next message id.
  template <class TRecord>
  requires requires(const TRecord& request) { request.Body(); }
  void Request(const TRecord& request) {
    ++m_nMessageID;
    client.Send(frames::BrokerRequest(TRecord::c_Type, m_nMessageID, request.Body(), kBroker));
  }

  // Leaves the reader behind the broker and the type, at the message's own fields. The checks are
  // EXPECTs because ASSERT cannot be used in a function that returns a value, so after a mismatch
  // the reading goes on.
  TFieldReader ExpectMessage(TBrokerMessage type) {
    TFieldReader in = ReadBody(client.ExpectId(5));
    EXPECT_EQ(in.U16(), kBroker);
    EXPECT_EQ(in.U8(), Code(type));
    return in;
  }

  // Compares with the id of the latest request, so it has to be called before the next one is
  // sent. In these tests 10 means taken and 5 refused.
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

  // From the price, 8 bytes of price, 8 of quantity and 11 more lead to the status, which makes
  // 27.
  int ExpectStatus() { return ExpectReport().Skip(27).U8(); }

  // Noon of 2 January 2024, day 45'293 in the requests, so that today and yesterday are fixed for
  // the history and the positions.
  TSandbox sandbox{
      {.User = {.strPassword = "abc", .strRoutingPassword = "abc"}, .StartTime = MakeTime(2024, 1, 2, 12)}};
  TKrovanServer& krovan = sandbox.Krovan();
  TScriptedPeer client = ConnectTls(krovan.Port());

 private:
  std::int64_t m_nMessageID = 0;
};

TEST_F(KrovanServer, TakesAnOrderThroughChangeFillAndCancel) {
  LogIn();
  Request(NewOrder("PETR4", 29.5));
  ExpectResult(10);
  TFieldReader report = ExpectReport();
  EXPECT_EQ(report.Double(), 29.5);
  EXPECT_EQ(report.I64(), 100);
  EXPECT_EQ(report.Skip(11).U8(), 0);
  // The fields have fixed widths and are reached by their distance: 117 bytes on from the status.
  EXPECT_EQ(report.Skip(24 + 24 + 1 + 40 + 1 + 4 + 2 + 2 + 16 + 3).I64(), 77);
  EXPECT_EQ(report.Skip(8).I64(), 1);

  // The server gives the order its id, which the change, the fill and the cancel below have to
  // name.
  const std::string id = krovan.WaitForOrder().strClOrdID;
  Request(frames::OrderChangeRequest{.strAccount = "12345",
                                     .strPassword = kRoutingDigest,
                                     .strTicker = "PETR4",
                                     .strClOrdID = id,
                                     .Terms = Terms(29.6, 300)});
  ExpectResult(10);
  EXPECT_EQ(ExpectReport().Double(), 29.6);

  // The change raised the order to 300, so a fill of 100 leaves it partly filled (status 1) with
  // 200 to cancel, which then ends in 15 and not in a plain cancel.
  krovan.FillOrder(id, 100, 29.6);
  EXPECT_EQ(ExpectStatus(), 1);
  TFieldReader executions = ExpectMessage(TBrokerMessage::Executions);
  EXPECT_EQ(executions.Skip(6).Text8(), id);
  EXPECT_EQ(executions.Skip(9).I64(), 100);

  const frames::CancelRequest cancel{.strAccount = "12345", .strPassword = kRoutingDigest, .strClOrdID = id};
  Request(cancel);
  ExpectResult(10);
  EXPECT_EQ(ExpectStatus(), 15);
  // The executions follow again because the order has a fill; before the fill its reports came
  // alone.
  ExpectMessage(TBrokerMessage::Executions);
  // The same cancel under a new message id is refused, as the order is already closed.
  Request(cancel);
  ExpectResult(5);
}

TEST_F(KrovanServer, RejectsWhatItShould) {
  LogIn();
  Request(NewOrder("PETR4", 30, "wrong"));
  // A wrong routing password is answered twice: by a login result, then by the refusal of the
  // request itself.
  EXPECT_EQ(ExpectMessage(TBrokerMessage::LoginResult).U8(), 2);
  ExpectResult(5);
  Request(NewOrder("NONE3", 30));
  ExpectResult(5);
  // Holds for one request only: the order sent further down is not refused by it.
  krovan.RejectNextRequest("No margin");
  Request(NewOrder("PETR4", 30));
  ExpectResult(5);
  // None of the three refused requests has left an order behind, so WaitForOrder below can only
  // find the held one.
  EXPECT_THAT(krovan.Orders(), IsEmpty());

  krovan.SetOrderHandling(TOrderHandling::ohHold);
  Request(NewOrder("PETR4", 30));
  // A held order is reported with status 10, and no result message comes before that report.
  EXPECT_EQ(ExpectStatus(), 10);
  krovan.RejectOrder(krovan.WaitForOrder().strClOrdID, "Halted");
  EXPECT_EQ(ExpectStatus(), 8);
}

TEST_F(KrovanServer, FillsOrdersThatCrossTheMarket) {
  // The first order may pay 31 but gets the offer's 30.05, as does the market order, whose price
  // of 0 is not used. A limit of 30 is below the offer and waits, the stop waits for 29.9, and the
  // last, at 29, is canceled at once because it cannot fill.
  sandbox.Zephel().AddOffer("PETR4", {sdSell, 30.05, 100});
  const TOrderTerms terms[] = {{sdBuy, 31, 100},
                               {sdBuy, 0, 100, okMarket},
                               {sdBuy, 30, 100},
                               {sdSell, 29.8, 100, okStopLimit, 29.9},
                               {.dPrice = 29, .nQuantity = 100, .Validity = TValidity::vaImmediateOrCancel}};
  for (const TOrderTerms& order : terms) krovan.PlaceOrder({"PETR4", 'B', order});
  // Reads the orders afresh at each call; an order without a fill has an average of 0.
  const auto prices = [&] {
    std::vector<double> averages;
    for (const TOrder& order : krovan.Orders()) averages.push_back(order.AveragePrice());
    return averages;
  };
  EXPECT_EQ(prices(), (std::vector{30.05, 30.05, 0.0, 0.0, 0.0}));
  EXPECT_EQ(krovan.Orders().back().State, osCanceled);
  // A trade at 29.95 is below the waiting limit of 30, which fills at its own price and not at the
  // trade's. The stop at 29.9 is not reached yet.
  sandbox.Zephel().AddTrade("PETR4", {29.95, 100});
  EXPECT_EQ(prices(), (std::vector{30.05, 30.05, 30.0, 0.0, 0.0}));
  // Touching the stop is enough: the order is set off and sells at its limit of 29.8.
  sandbox.Zephel().AddTrade("PETR4", {29.9, 100});
  EXPECT_EQ(prices(), (std::vector{30.05, 30.05, 30.0, 29.8, 0.0}));
}

TEST_F(KrovanServer, LetsALateClientCatchUp) {
  const TServerTime yesterday = MakeTime(2024, 1, 1, 12);
  // Both orders are placed before the client logs in. The fill is given yesterday's time too, or
  // it would count as today's.
  const std::string old = krovan.PlaceOrder({.strTicker = "PETR4", .Terms = {sdBuy, 2, 100}, .Created = yesterday});
  krovan.FillOrder(old, 100, 2, yesterday);
  krovan.FillOrder(krovan.PlaceOrder({"PETR4", 'B', {sdSell, 4, 400}}), 300, 4);
  LogIn();

  // Days 45'293 to 45'294 cover today alone. Yesterday's order is left out, so the first report is
  // the sale at 4 and the series ends after its executions.
  Request(frames::OrderHistoryRequest{.strAccount = "12345", .dtStart = 45'293, .dtEnd = 45'294, .bHistory = false});
  EXPECT_EQ(ExpectReport().Double(), 4);
  ExpectMessage(TBrokerMessage::Executions);
  EXPECT_EQ(ExpectMessage(TBrokerMessage::SeriesEnd).Skip(6).U8(), 0);
  Request(frames::OrderChecksumRequest{.strAccountID = "12345"});
  EXPECT_EQ(ExpectMessage(TBrokerMessage::OrderChecksum).Skip(11).I32(), 1);

  // "PETR4", 'B', the side, the bytes of 45292.5, the quantity, the bytes of 2.0, and the order's id.
  const unsigned sum =
      367 + 66 + 1 + (0x40 + 0xE6 + 0x1D + 0x90) + 100 + 0x40 + std::accumulate(old.begin(), old.end(), 0);
  // The parts written out add up to 367 + 66 + 1 + 467 + 100 + 64 = 1065, to which come the
  // character codes of the order's id. Bytes of zero add nothing and are left out. The count is 1
  // because today's sale is not in this sum.
  const TFields trades =
      frames::TradeCountAndChecksum{.strAccount = "12345", .nCount = 1, .nChecksum = static_cast<std::int32_t>(sum)}
          .Body();
  Request(frames::TradeChecksumRequest{.strAccountID = "12345"});
  EXPECT_EQ(ExpectMessage(TBrokerMessage::TradeChecksum).Raw(trades.Size()), trades.Bytes());

  // Subscribed, to the average price of the day.
  Request(frames::SubscribePositionsRequest{.bSubscribed = true, .aptPrice = 0});
  // Sold 300 at 4 today, of the 100 bought at 2 yesterday; both prices and quantities official.
  const TFields holdings =
      frames::OpenPositionHead{.strAccount = "12345",
                               .strTicker = "PETR4",
                               .Intraday = {{.nSide = 2, .nQuantity = 300, .dAveragePrice = 4}},
                               .Consolidated = {{.nSide = 2, .nQuantity = 200, .dAveragePrice = 4}},
                               .Yesterday = {{.nSide = 1, .nQuantity = 100, .dAveragePrice = 2}},
                               .nPriceStatus = 1,
                               .nQuantityStatus = 1}
          .Fields();
  // Today's figures hold just the 300 sold; the consolidated ones add the 100 bought yesterday.
  const TFields turnover = frames::DailyPosition{.strAccount = "12345",
                                                 .strTicker = "PETR4",
                                                 .nSoldToday = 300,
                                                 .dAverageSell = 4,
                                                 .nPriceStatus = 1,
                                                 .nQuantityStatus = 1,
                                                 .nConsolidatedBuy = 100,
                                                 .nConsolidatedSell = 300,
                                                 .dConsolidatedBuyAverage = 2,
                                                 .dConsolidatedSellAverage = 4}
                               .Body();
  TFieldReader open = ExpectMessage(TBrokerMessage::OpenPosition);
  EXPECT_EQ(open.Raw(holdings.Size()), holdings.Bytes());
  // What is still open of the sale: 400 less the 300 filled.
  EXPECT_EQ(open.Skip(8).I64(), 100);
  EXPECT_EQ(ExpectMessage(TBrokerMessage::DailyPosition).Raw(turnover.Size()), turnover.Bytes());
  // The byte tells which series has ended: 4 for the positions, where the order history had 0.
  EXPECT_EQ(ExpectMessage(TBrokerMessage::SeriesEnd).Skip(6).U8(), 4);
}

TEST(MarketPlayer, RepeatsItselfForOneSeedAndKeepsTheBookUncrossed) {
  // Each run has its own sandbox and player, so nothing but the seed is carried into it. The
  // listing is held by reference and shows the market after each step.
  const auto play = [](std::uint32_t seed) {
    TSandbox sandbox;
    TMarketPlayer player(sandbox.Zephel(), DefaultInstruments(), sandbox.Now(), seed);
    const TListing& listing = *sandbox.Zephel().FindListing({"WINZ30", 'F'});
    std::vector<double> prices;
    for (int i = 0; i < 100; ++i) {
      player.Step();
      prices.push_back(listing.LastPrice());
      // The best offers stay exactly 5 apart at every step, which is more than the book not
      // crossing.
      EXPECT_EQ(listing.Best(sdSell).dPrice - listing.Best(sdBuy).dPrice, 5);
    }
    return prices;
  };
  EXPECT_EQ(play(1), play(1));
  EXPECT_NE(play(1), play(2));
}

}  // namespace
}  // namespace velmar::sandbox

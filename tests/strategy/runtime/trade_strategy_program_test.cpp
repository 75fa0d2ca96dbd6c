// Compiled programs that trade: the order built-ins hand the trade strategy rounded prices, order quantities and the
// limits of stops, the queries read its answers, and a whole run over the series trades as worked out by hand.
#include <gmock/gmock.h>

#include "strategy/library/language_order_functions.h"
#include "trade_strategy_fixture.h"

namespace velmar {
namespace {

using test::TOHLC;
using testing::ElementsAre;

// A trading runtime that records what the order built-ins ask of it, and then does it.
class TRecordingOrders final : public TLanguageTradeStrategy {
 public:
  // The overrides and the expected tables fill this record by position, so the order of the fields
  // must stay. A field that a verb has no argument for keeps its default, such as a side and type
  // of 0 for BuyStop.
  struct TCall {
    std::string strVerb;
    double dStop = 0;
    double dLimit = 0;
    std::int64_t nQtd = 0;
    bool bDefault = false;
    std::int64_t nSide = 0;
    std::int64_t nType = 0;
    bool operator==(const TCall&) const = default;
  };

  TRecordingOrders(TCustomPriceSGDB* view, std::unique_ptr<TLanguageFunctionDescription> program,
                   TRotConfigManager* const& settings)
      : TLanguageTradeStrategy(view, std::move(program), false, 1, settings) {
    // The tests reach for the machine before the first run, to set its cross lot, so it must exist
    // once the object is built.
    CreateVirtualMachine();
  }

  bool BuyAtMarket(const TQuoteIdentifier& q, std::int32_t bar, std::int64_t nQtd, bool bDefault) override {
    // Recorded before the base class acts, so an order is listed even when the base refuses it,
    // and calls[0] is the first one asked for. A market order has no prices: stop and limit stay
    // 0.
    calls.push_back({.strVerb = "BuyAtMarket", .nQtd = nQtd, .bDefault = bDefault});
    return TLanguageTradeStrategy::BuyAtMarket(q, bar, nQtd, bDefault);
  }
  bool BuyStop(const TQuoteIdentifier& q, std::int32_t bar, double sStop, double sLimit, std::int64_t nQtd,
               bool bDefault, bool bReverse) override {
    calls.push_back({"BuyStop", sStop, sLimit, nQtd, bDefault});
    return TLanguageTradeStrategy::BuyStop(q, bar, sStop, sLimit, nQtd, bDefault, bReverse);
  }
  bool SellShortStop(const TQuoteIdentifier& q, std::int32_t bar, double sStop, double sLimit, std::int64_t nQtd,
                     bool bDefault, bool bReverse) override {
    calls.push_back({"SellShortStop", sStop, sLimit, nQtd, bDefault});
    return TLanguageTradeStrategy::SellShortStop(q, bar, sStop, sLimit, nQtd, bDefault, bReverse);
  }
  bool BuyToCoverStop(const TQuoteIdentifier& q, std::int32_t bar, double sStop, double sLimit, std::int64_t nQtd,
                      bool bDefault, bool bFake) override {
    calls.push_back({"BuyToCoverStop", sStop, sLimit, nQtd, bDefault});
    return TLanguageTradeStrategy::BuyToCoverStop(q, bar, sStop, sLimit, nQtd, bDefault, bFake);
  }
  bool SendOrder(const TQuoteIdentifier& q, std::int32_t bar, double sStop, double sLimit, std::int64_t nQtd,
                 std::int64_t nSide, std::int64_t nType) override {
    calls.push_back({"SendOrder", sStop, sLimit, nQtd, false, nSide, nType});
    return TLanguageTradeStrategy::SendOrder(q, bar, sStop, sLimit, nQtd, nSide, nType);
  }

  std::vector<TCall> calls;
};

class TradeStrategyProgram : public test::TTradeStrategyTest {
 protected:
  // A crypto asset with a price step of 0.01 and a stop band of 0.05.
  TData& Crypto() {
    TNewTickerInfo info = test::TTestLoader::StockInfo("BTCX");
    info.AssetID.nBolsa = '!';
    info.nLote = info.nMinOrderQtd = info.nQtdDefault = 1;
    info.dMinOrderIncrement = 0.05;
    return *market->GetData(market.Add(info).AssetID(), true);
  }

  // The program's orders on its first bar.
  TRecordingOrders& Record(TData& target, std::string_view text) {
    Minutes(target, std::vector<TOHLC>(4, TOHLC{10, 11, 9, 10}));
    strategy.reset();
    auto compiled = test::CompileStrix(text);
    // EXPECT, because the ASSERT macros return without a value and this function must return a
    // reference.
    EXPECT_TRUE(compiled.bParsed) << text;
    auto recording = std::make_unique<TRecordingOrders>(view.get(), std::move(compiled.Description), routingSettings);
    // Taken before the move. The fixture owns the recorder, so the reference ends when the next
    // call of Record replaces the strategy.
    TRecordingOrders& result = *recording;
    strategy = std::move(recording);
    return result;
  }
  // The guard on the bar keeps the three later bars from repeating the order. The call is passed
  // without a semicolon of its own.
  static std::string OnFirstBar(std::string_view call) {
    return "BEGIN IF CurrentBar = 0 THEN " + std::string(call) + "; END";
  }
};

TEST_F(TradeStrategyProgram, StopsGetTheirLimitFromTheBandAndTheCheckOfTheirSide) {
  using TCall = TRecordingOrders::TCall;
  struct TCase {
    std::string strCall;
    std::vector<TCall> expected;
    std::string strError;
  };
  const std::string buyError = "Limit price must be greater than or equal to the stop price";
  // With no limit given, the band of 0.05 makes one: 10.03 + 0.05 = 10.08 for a buy, 10.03 - 0.05
  // = 9.98 for a sell. A limit of 10.50 is drawn in to 10.05. A buy limit below its stop sets the
  // error; BuyStop still reaches the strategy, BuyToCoverStop does not. SendOrder takes side,
  // type, quantity, limit and stop in that order, and its limit of 9.5 passes without band or
  // error.
  const TCase cases[] = {
      {"BuyStop(10.03)", {{"BuyStop", 10.03, 10.08, 1, true}}, ""},
      {"SellShortStop(10.03)", {{"SellShortStop", 10.03, 9.98, 1, true}}, ""},
      {"BuyStop(10.00, 9.99)", {{"BuyStop", 10.0, 9.99, 1, true}}, buyError},
      {"BuyStop(10.00, 10.50)", {{"BuyStop", 10.0, 10.05, 1, true}}, ""},
      {"BuyToCoverStop(10, 9.99)", {}, buyError},
      {"SendOrder(2, 3, 100, 9.5, 10)", {{"SendOrder", 10, 9.5, 100, false, 2, 3}}, ""},
  };
  for (const TCase& c : cases) {
    TRecordingOrders& orders = Record(Crypto(), OnFirstBar(c.strCall));
    orders.OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
    // A stop that fills runs the bar a second time, which calls again.
    ASSERT_EQ(orders.calls.empty(), c.expected.empty()) << c.strCall;
    // Calls beyond the expected ones are ignored. The check above tells empty from not empty,
    // which is enough while a case expects at most one call; a case with two would need a check of
    // the size.
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const TCall& call = orders.calls[i];
      EXPECT_EQ(call.strVerb, c.expected[i].strVerb) << c.strCall;
      EXPECT_NEAR(call.dStop, c.expected[i].dStop, 1e-9) << c.strCall;
      EXPECT_NEAR(call.dLimit, c.expected[i].dLimit, 1e-9) << c.strCall;
      EXPECT_EQ(call.nQtd, c.expected[i].nQtd) << c.strCall;
      EXPECT_EQ(call.bDefault, c.expected[i].bDefault) << c.strCall;
      EXPECT_EQ(call.nSide, c.expected[i].nSide) << c.strCall;
      EXPECT_EQ(call.nType, c.expected[i].nType) << c.strCall;
    }
    EXPECT_EQ(orders.VirtualMachine()->ExceptionMsg(), c.strError) << c.strCall;
  }
}

TEST_F(TradeStrategyProgram, AQuantityGoesDownToWholeCrossLots) {
  TRecordingOrders& orders = Record(data, OnFirstBar("BuyAtMarket(12)"));
  // 12 holds two whole lots of 5, so 10 is asked for. The lot has to be set before the run.
  orders.VirtualMachine()->SetRotCrossLote(5);
  orders.OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  ASSERT_FALSE(orders.calls.empty());
  EXPECT_EQ(orders.calls[0].nQtd, 10);
  EXPECT_FALSE(orders.calls[0].bDefault);
  // A crypto asset keeps it.
  TRecordingOrders& crypto = Record(Crypto(), OnFirstBar("BuyAtMarket(12)"));
  crypto.VirtualMachine()->SetRotCrossLote(5);
  crypto.OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  ASSERT_FALSE(crypto.calls.empty());
  EXPECT_EQ(crypto.calls[0].nQtd, 12);
}

// A step of 0 divided by 0 before, and every order of such an asset ended the run.
TEST_F(TradeStrategyProgram, APriceStepOfZeroLeavesThePrice) {
  TNewTickerInfo info = test::TTestLoader::StockInfo("ZEROX");
  info.AssetID.nBolsa = '!';
  info.sMinPriceIncrement = 0;
  TRecordingOrders& orders = Record(*market->GetData(market.Add(info).AssetID(), true), OnFirstBar("BuyLimit(10.037)"));
  // Makes sure the step of 0 reached the view; otherwise the rounding below would be tried with
  // another step.
  ASSERT_EQ(view->GetPriceIncrement(), 0);
  EXPECT_EQ(RoundToPriceStep(*orders.VirtualMachine(), 10.037), 10.037);
  EXPECT_TRUE(orders.VirtualMachine()->Run());
}

// The program takes the ELSE branch when both conditions are 0, and there plots Position +
// BuyPrice, so a 0 on each bar speaks for the four queries together; RunAll succeeding shows that
// the order is no error.
TEST_F(TradeStrategyProgram, WithoutATradeStrategyOrdersDoNothingAndQueriesAnswerZero) {
  test::TStrixRun run(
      "BEGIN BuyAtMarket(1); IF IsBought OR HasPosition THEN Plot(1) ELSE Plot(Position + BuyPrice); END",
      {10, 11, 12});
  EXPECT_TRUE(run.RunAll());
  EXPECT_THAT(run.result.Line(0), ElementsAre(0, 0, 0));
}

TEST_F(TradeStrategyProgram, QueriesPassTheAnswersOfTheStrategyThrough) {
  Minutes(std::vector<TOHLC>(4, TOHLC{10, 11, 9, 10}));
  Bar(0, [&] { strategy->SellShortAtMarket(Q(0), 0, 300, false); });
  TLanguageVirtualMachine& vm = *strategy->VirtualMachine();
  vm.SetCurrentPos(1);
  // nTop picks the argument cell: 1 reads -9999, whose low byte is F1 in hex, 2 reads 1, and 3
  // reads 256, whose low byte is 0.
  const std::int64_t cells[] = {0, -9999, 1, 256};
  const auto call = [&](TLibraryFunction body, std::int32_t nTop = 0) { return body(vm, cells, nTop); };
  // A short of 300 in lots of 100: the net position is -3, while the sell side counts it as a
  // positive 3.
  EXPECT_EQ(call(orderlib::Position), -3);
  EXPECT_EQ(call(orderlib::SellPosition), 3);
  EXPECT_EQ(call(orderlib::BuyPosition), 0);
  EXPECT_EQ(call(orderlib::IsSold), 1);
  EXPECT_EQ(call(orderlib::HasPosition), 1);
  EXPECT_EQ(call(orderlib::IsBought), 0);
  // Cells are 64-bit integers and a floating-point answer travels as its bit pattern, so it is
  // compared through LibFloat or bit_cast.
  EXPECT_EQ(call(orderlib::PositionQty), LibFloat(-300));
  EXPECT_EQ(call(orderlib::Price), call(orderlib::SellPrice));
  EXPECT_EQ(std::bit_cast<double>(call(orderlib::SellPrice)), 10);
  // The flag: -9999 and a low byte that is not 0 are true, 256 is false.
  EXPECT_EQ(call(orderlib::DailyResult, 1), call(orderlib::DailyResult, 2));
  // The short is still open, and the average over no closed trades is 0.
  EXPECT_EQ(call(orderlib::AvgTradeResult, 3), LibFloat(0));
}

// Orders are given on bars 1 and 3. On minutes they fill at the opens of bars 2 and 4, 12 and 15,
// for 200 * 3 = 600; on days at the closes of bars 1 and 3, 11 and 13, for 200 * 2 = 400.
TEST_F(TradeStrategyProgram, AProgramTradesAtTheNextOpenOnMinutesAndAtTheCloseOnDays) {
  const std::string text =
      "BEGIN\n"
      "  IF CurrentBar = 1 THEN BuyAtMarket(200);\n"
      "  IF CurrentBar = 3 THEN SellToCoverAtMarket(200);\n"
      "END";
  struct TCase {
    bool bDaily;
    double dEntry, dExit;
  };
  for (const TCase& c : {TCase{false, 12, 15}, TCase{true, 11, 13}}) {
    // Each bar is flat at a price no other bar has, so a fill price tells which bar filled the
    // order.
    const std::vector<TOHLC> bars = {{10, 10, 10, 10}, {11, 11, 11, 11}, {12, 12, 12, 12},
                                     {13, 13, 13, 13}, {15, 15, 15, 15}, {16, 16, 16, 16}};
    if (c.bDaily) {
      Dailies(bars);
    } else {
      Minutes(bars);
    }
    Make(text);
    std::vector<bool> events;
    strategy->SetOnNewTrade(
        [&](TLanguageTradeStrategy&, const TradeStgRec&, bool bOpen, std::int32_t) { events.push_back(bOpen); });
    strategy->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
    EXPECT_THAT(events, ElementsAre(true, false)) << c.bDaily;
    ASSERT_EQ(strategy->ClosedTrades().size(), 1U);
    const TradeStgRec& trade = *strategy->ClosedTrades()[0];
    EXPECT_EQ(trade.nQtd, 200) << "the second run of the entry bar places nothing";
    EXPECT_EQ(trade.dStartPrice, c.dEntry);
    EXPECT_EQ(trade.dEndPrice, c.dExit);
    const double result = 200 * (c.dExit - c.dEntry);
    EXPECT_EQ(strategy->LastTradeResult(Q(4), 4), result);
    // On daily bars, bar 4 is a new day, so the trade closed on bar 3 is not part of it; the
    // minute bars share one day.
    EXPECT_EQ(strategy->DailyResult(Q(4), 4, false), c.bDaily ? 0 : result);
    EXPECT_TRUE(strategy->OpenTrades().empty());
  }
}

}  // namespace
}  // namespace velmar

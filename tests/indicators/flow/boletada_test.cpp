// The large-print sweep detector over the real trade series of an asset on the calculation thread: runs of one
// aggressor within a second, the side and quantity filters, and what reaches the main-side holder.
#include "indicators/flow/boletada_calc.h"
#include "indicators/framework/flow_result_data.h"
#include "platform/bytes.h"
#include "support/calculator_checks.h"
#include "tests/indicators/flow/trade_calc_test.h"

namespace velmar::test {
namespace {

using enum TTradeType;

// Fixes the first argument at 0, so these tests differ only in seconds and milliseconds. The
// qualifier is needed: this two-argument At hides the outer one from an unqualified call.
TDateTime At(int second, int milli) { return test::At(0, second, milli); }

// The buyer comes before the seller whatever the type. The aggressor is the buyer for ttBuyer and
// the seller for ttSeller, and that agent is the one a run carries.
IntraSignal Aggression(TDateTime date, std::uint32_t number, double price, std::int64_t qtd, TTradeType type,
                       std::int32_t buyer, std::int32_t seller) {
  return Deal(date, number, price, qtd, type, buyer, seller);
}

// The part of a run that most tests compare. The defaulted equality compares prices exactly,
// without a tolerance, so expected values must be the same literals as the trades' prices.
struct TRunShape {
  std::int64_t nQtd;
  double sFirstPrice;
  double dPrice;
  std::int32_t nAgent;
  TTradeType Trade;
  bool operator==(const TRunShape&) const = default;
};

// Keeps the order of the runs, so a comparison also fails when the right runs come in the wrong
// order.
std::vector<TRunShape> Shapes(const std::vector<BoletadaRec>& runs) {
  std::vector<TRunShape> shapes;
  for (const BoletadaRec& run : runs) shapes.push_back({run.nQtd, run.sFirstPrice, run.dPrice, run.nAgent, run.Trade});
  return shapes;
}

// Lets a failed match print the runs' figures instead of raw bytes. It has to stay in the
// namespace of TRunShape to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const TRunShape& run) {
  return out << "{" << run.nQtd << " " << run.sFirstPrice << ".." << run.dPrice << " agent " << run.nAgent << " "
             << static_cast<int>(run.Trade) << "}";
}

class Boletadas : public TTradeCalcTest {
 protected:
  // Tests that look only at the calculator's own list leave nMainID at -1; those that check the
  // main side pass the holder's ID.
  TBoletadaCalc& Detector(ParamArray params, std::int32_t nMainID = -1) {
    return Make<TBoletadaCalc>(std::move(params), nMainID);
  }
  TBoletadaData& Holder() { return TTradeCalcTest::Holder<TBoletadaData>(IndicatorType::itBoletada); }
  static ParamRec Int(std::string name, std::int64_t value) { return IntParam(std::move(name), value); }
};

// Trades 1, 3 and 4 make the first run: 100 + 200 + 50 = 350, from 20.00 to 20.05, although the
// seller changes from 8 to 9. Trade 5 comes only 900 ms after trade 1 yet starts a new run, so the
// limit is the clock second and not a span of 1000 ms. For sellers a falling price holds the run:
// 40 at 19.90 and 5 at 19.85 give 45.
TEST_F(Boletadas, ARunGrowsWithinTheSecondOfItsFirstTradeWhileThePriceHolds) {
  OnCalc([&] {
    LoadTrades({Aggression(At(5, 100), 1, 20.00, 100, ttBuyer, 3, 8),
                Aggression(At(5, 200), 2, 20.02, 70, ttCrossTrade, 5, 6),  // passes over the run
                Aggression(At(5, 400), 3, 20.05, 200, ttBuyer, 3, 9),
                Aggression(At(5, 900), 4, 20.05, 50, ttBuyer, 3, 8),
                Aggression(At(6, 0), 5, 20.05, 10, ttBuyer, 3, 8),     // the next second
                Aggression(At(6, 100), 6, 19.95, 20, ttBuyer, 3, 8),   // the price fell
                Aggression(At(6, 200), 7, 19.95, 30, ttBuyer, 4, 8),   // another aggressor
                Aggression(At(6, 300), 8, 19.90, 40, ttSeller, 7, 4),  // the other side
                Aggression(At(6, 400), 9, 19.85, 5, ttSeller, 7, 4)});
    const TBoletadaCalc& calc = Detector({});
    EXPECT_THAT(Shapes(calc.lstValues()),
                ElementsAre(TRunShape{350, 20.00, 20.05, 3, ttBuyer}, TRunShape{10, 20.05, 20.05, 3, ttBuyer},
                            TRunShape{20, 19.95, 19.95, 3, ttBuyer}, TRunShape{30, 19.95, 19.95, 4, ttBuyer},
                            TRunShape{45, 19.90, 19.85, 4, ttSeller}));
    ASSERT_FALSE(calc.lstValues().empty());
    // The ends are identified by the trades that belong to the run, 1 and 4; the cross trade
    // between them leaves no mark.
    EXPECT_EQ(calc.lstValues()[0].qidFirst, (TQuoteIdentifier{At(5, 100), 1}));
    EXPECT_EQ(calc.lstValues()[0].qidLast, (TQuoteIdentifier{At(5, 900), 4}));
    EXPECT_EQ(calc.Progress(), 100);
  });
}

// With side 1 the sale of 5 is missing from the list, yet the purchases stay apart as 100 and 200.
// Filtering trades before grouping them would wrongly give one run of 300.
TEST_F(Boletadas, TheSideFilterKeepsOneSideAndTheOtherStillEndsARun) {
  struct TCase {
    std::int64_t nSide;
    std::vector<TRunShape> lstRuns;
  };
  const std::vector<TCase> cases{
      {1, {{100, 20, 20, 3, ttBuyer}, {200, 20, 20, 3, ttBuyer}}},
      {-1, {{5, 20, 20, 3, ttSeller}}},
      {0, {{100, 20, 20, 3, ttBuyer}, {5, 20, 20, 3, ttSeller}, {200, 20, 20, 3, ttBuyer}}},
  };
  OnCalc([&] {
    LoadTrades({Aggression(At(5, 100), 1, 20, 100, ttBuyer, 3, 8), Aggression(At(5, 200), 2, 20, 5, ttSeller, 8, 3),
                Aggression(At(5, 300), 3, 20, 200, ttBuyer, 3, 8)});
    for (const TCase& c : cases) {
      EXPECT_EQ(Shapes(Detector({Int("BoletadaTradeType", c.nSide)}).lstValues()), c.lstRuns) << c.nSide;
    }
  });
}

// The filter acts on a run once it is finished. The last run, 200 + 100 = 300, is still short of
// 500 but stays in the calculator's list because it may yet grow; the holder gets only the run of
// 600.
TEST_F(Boletadas, RunsUnderTheQuantityFilterGoWhenTheNextStartsAndTheGrowingOneIsNotSent) {
  TBoletadaData& holder = Holder();
  OnCalc([&] {
    LoadTrades({Aggression(At(1, 0), 1, 10, 300, ttBuyer, 3, 8),   // 300 < 500: removed by the next run
                Aggression(At(2, 0), 2, 10, 600, ttBuyer, 4, 8),   // kept
                Aggression(At(3, 0), 3, 10, 200, ttSeller, 8, 5),  // growing, short of 500
                Aggression(At(3, 10), 4, 10, 100, ttSeller, 8, 5)});
    // The filter counts lots, so 5 means 5 * 100 = 500 here. With another lot size the quantities
    // above would no longer lie on the intended sides of the limit.
    ASSERT_EQ(m_Trades->Lote(), 100);
    const TBoletadaCalc& calc =
        Detector({Int("BoletadaQtdFilter", 5), Int("BoletadaQtdFilterType", 4)}, m_Holder->ID());
    EXPECT_THAT(Shapes(calc.lstValues()),
                ElementsAre(TRunShape{600, 10, 10, 4, ttBuyer}, TRunShape{300, 10, 10, 5, ttSeller}));
  });
  // The holder is read on the main side, so the results sent from the calculation thread must be
  // delivered first.
  Flush();
  EXPECT_THAT(Shapes(holder.Boletadas()), ElementsAre(TRunShape{600, 10, 10, 4, ttBuyer}));
}

TEST_F(Boletadas, AQuantityFilterComparesAsItsTypeSays) {
  struct TCase {
    std::int64_t nType;
    std::vector<std::int64_t> lstKept;  // of the finished runs of 400, 500 and 600, and the last of 700
  };
  // Against 500, types 0 to 4 keep equal, less, less or equal, greater, and greater or equal; type
  // 5 keeps none of the three finished runs. The 700 is in every list, even for type 1, because
  // the last run is still growing and isn't filtered yet.
  const std::vector<TCase> cases{{0, {500, 700}}, {1, {400, 700}},      {2, {400, 500, 700}},
                                 {3, {600, 700}}, {4, {500, 600, 700}}, {5, {700}}};
  OnCalc([&] {
    LoadTrades({Aggression(At(1, 0), 1, 10, 400, ttBuyer, 3, 8), Aggression(At(2, 0), 2, 10, 500, ttBuyer, 3, 8),
                Aggression(At(3, 0), 3, 10, 600, ttBuyer, 3, 8), Aggression(At(4, 0), 4, 10, 700, ttBuyer, 3, 8)});
    for (const TCase& c : cases) {
      std::vector<std::int64_t> kept;
      for (const BoletadaRec& run :
           Detector({Int("BoletadaQtdFilter", 5), Int("BoletadaQtdFilterType", c.nType)}).lstValues()) {
        kept.push_back(run.nQtd);
      }
      EXPECT_EQ(kept, c.lstKept) << c.nType;
    }
  });
}

// A holder that kept runs hears that they are gone when a calculation finds none.
TEST_F(Boletadas, AnEmptyListReachesTheHolder) {
  TBoletadaData& holder = Holder();
  std::vector<BoletadaResultRec> earlier;
  // Two runs are planted first, so that the empty list at the end proves a delivery. A holder that
  // had never held runs would look the same if nothing had been sent.
  earlier.push_back(
      {.AssetID = c_Petr, .nID = holder.ID(), .lstBoletada = std::vector<BoletadaRec>(2), .nItemIndex = -1});
  m_Stock.IndicatorManager().AddBoletada(std::move(earlier));
  ASSERT_EQ(holder.Boletadas().size(), 2U);
  OnCalc([&] {
    // A cross trade has no aggressor, so this history has a trade but yields no run.
    LoadTrades({Aggression(At(1, 0), 1, 10, 400, ttCrossTrade, 3, 8)});
    EXPECT_TRUE(Detector({}, m_Holder->ID()).lstValues().empty());
  });
  Flush();
  EXPECT_TRUE(holder.Boletadas().empty());
}

// New trades extend the growing run or start runs, and the listeners hear from the first run that changed.
TEST_F(Boletadas, NewTradesGrowTheLastRunOrStartOthers) {
  OnCalc([&] {
    LoadTrades(
        {Aggression(At(5, 100), 1, 20.00, 100, ttBuyer, 3, 8), Aggression(At(6, 0), 2, 20.00, 10, ttSeller, 8, 4)});
    TBoletadaCalc& calc = Detector({});
    TNewDataListener listener;
    // Registered after the first calculation, so the list below holds only what the two added
    // trades cause.
    calc.AddNotifiable(&listener, 0);
    m_Trades->DataSerie()->AddQuote(RecordBytes(Aggression(At(6, 500), 3, 19.99, 20, ttSeller, 8, 4)), true);
    m_Trades->DataSerie()->AddQuote(RecordBytes(Aggression(At(7, 0), 4, 20.01, 5, ttBuyer, 3, 8)), true);
    EXPECT_THAT(Shapes(calc.lstValues()),
                ElementsAre(TRunShape{100, 20.00, 20.00, 3, ttBuyer}, TRunShape{30, 20.00, 19.99, 4, ttSeller},
                            TRunShape{5, 20.01, 20.01, 3, ttBuyer}));
    // The sale at 19.99 extends run 1 from 10 to 30, and the purchase in the next second opens run
    // 2. Run 0 is finished and is not reported.
    EXPECT_THAT(listener.lstNewData,
                ElementsAre(std::pair{1, TDataChangeAction::caNothing}, std::pair{2, TDataChangeAction::caNothing}));
    // The listener is a local object, so it must be detached before it goes out of scope while the
    // calculator lives on.
    calc.RemoveNotifiable(&listener, true);
  });
}

// A trade that arrives late joins the run of its second, or splits a run that it interrupts.
TEST_F(Boletadas, ALateTradeJoinsOrSplitsARun) {
  // The trade of 7 falls inside the run and its price keeps the rise, giving 100 + 7 + 200 + 50 =
  // 357. The later sale at 5.400 cuts that run into 100 + 7 + 200 = 307 before it and 50 after it,
  // and the second part takes 20.05 as its first price.
  OnCalc([&] {
    LoadTrades({Aggression(At(5, 100), 1, 20.00, 100, ttBuyer, 3, 8),
                Aggression(At(5, 300), 3, 20.05, 200, ttBuyer, 3, 8),
                Aggression(At(5, 600), 5, 20.05, 50, ttBuyer, 3, 8)});
    const TBoletadaCalc& calc = Detector({});
    m_Trades->DataSerie()->AddQuote(RecordBytes(Aggression(At(5, 200), 2, 20.02, 7, ttBuyer, 3, 8)), true);
    EXPECT_THAT(Shapes(calc.lstValues()), ElementsAre(TRunShape{357, 20.00, 20.05, 3, ttBuyer}));
    m_Trades->DataSerie()->AddQuote(RecordBytes(Aggression(At(5, 400), 4, 20.05, 9, ttSeller, 6, 4)), true);
    EXPECT_THAT(Shapes(calc.lstValues()),
                ElementsAre(TRunShape{307, 20.00, 20.05, 3, ttBuyer}, TRunShape{9, 20.05, 20.05, 4, ttSeller},
                            TRunShape{50, 20.05, 20.05, 3, ttBuyer}));
  });
}

// The filter looks at the aggressor alone: agent 3's purchase goes, while the sales by 5 and 4
// stay although their buyer, 9, isn't listed. Agent 5 gets two runs because it buys and then
// sells.
TEST_F(Boletadas, OnlyTheListedAgentsAggressionsCount) {
  OnCalc([&] {
    LoadTrades(
        {Aggression(At(5, 100), 1, 20.00, 100, ttBuyer, 3, 8), Aggression(At(5, 200), 2, 20.00, 40, ttBuyer, 5, 8),
         Aggression(At(5, 300), 3, 20.00, 7, ttSeller, 9, 5), Aggression(At(5, 400), 4, 20.00, 9, ttSeller, 9, 4)});
    ParamRec filter{.Name = "BoletadaAgentFilter", .ParamType = TLanguageDataType::dtInteger};
    filter.ValueList = std::make_shared<const std::vector<std::int32_t>>(std::vector<std::int32_t>{5, 4});
    EXPECT_THAT(Shapes(Detector({filter}).lstValues()),
                ElementsAre(TRunShape{40, 20, 20, 5, ttBuyer}, TRunShape{7, 20, 20, 5, ttSeller},
                            TRunShape{9, 20, 20, 4, ttSeller}));
    filter.ValueList = std::make_shared<const std::vector<std::int32_t>>();  // empty: every agent
    // Each of the four trades differs from the one before in aggressor or side, so without a
    // filter they give four runs.
    EXPECT_EQ(Detector({filter}).lstValues().size(), 4U);
  });
}

}  // namespace
}  // namespace velmar::test

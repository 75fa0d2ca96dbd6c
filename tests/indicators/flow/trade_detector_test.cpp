// The trade detector over the real minute bars and trades of an asset on the calculation thread: the rows of each
// bar, which rows count as large, bars too wide for rows, and trades that arrive in real time.
#include "indicators/flow/trade_detector_calc.h"
#include "indicators/framework/flow_result_data.h"
#include "platform/bytes.h"
#include "tests/indicators/flow/trade_calc_test.h"

namespace velmar::test {
namespace {

using enum TTradeType;

// One price row cut down to what the tests compare. The defaulted equality compares the price
// exactly, so a row has to carry the same double as the literal in the expectation.
struct TRow {
  double dPrice;
  std::int64_t nBuy;
  std::int64_t nSell;
  bool operator==(const TRow&) const = default;
};
// The matchers print rows through this when they fail, for example {10.01 60/40} for 60 bought and
// 40 sold.
std::ostream& operator<<(std::ostream& out, const TRow& row) {
  return out << "{" << row.dPrice << " " << row.nBuy << "/" << row.nSell << "}";
}

// The rows that traded.
std::vector<TRow> Traded(const CandleDetectorRec& candle) {
  std::vector<TRow> rows;
  // Rows keep the order they have in the candle, so ElementsAre also checks that order. A row with
  // a quantity on just one side stays in.
  for (const PriceDetectorRec& row : candle.lstPrices) {
    if (row.nQtdBuy != 0 || row.nQtdSell != 0) rows.push_back({row.dPrice, row.nQtdBuy, row.nQtdSell});
  }
  return rows;
}

class TradeDetector : public TTradeCalcTest {
 protected:
  // The calculators work over m_Minutes, which dies with this class before the base destructor
  // runs. They are therefore cleared here first, on the calculation thread.
  ~TradeDetector() override {
    OnCalc([&] {
      m_lstCalcs.clear();
      m_Minutes.reset();
    });
  }
  void LoadMinutes(const std::vector<QuoteRec>& bars) {
    // Each call replaces the series, so it has to come before Detector, which takes a plain
    // pointer to it.
    m_Minutes = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                       1, TSerieLevel::lvMinute);
    TSerieFixture::Load<QuoteRec>(*m_Minutes->DataSerie(), bars);
    m_Minutes->RefreshData();
  }
  TTradeDetectorCalc& Detector(std::int32_t nMainID = -1) {
    // The minimum of 100 sets the line the tests probe: 60 + 40 makes a large row, 60 + 39 does
    // not.
    auto calc = MakeCalculator<TTradeDetectorCalc>(TCalcIndicatorManager::NewIndicatorID(), m_Minutes.get(),
                                                   ParamArray{IntParam("nMinVolume", 100)});
    // The main ID is set before Initialize, as in Make. The default of -1 leaves the calculator
    // without a holder.
    if (nMainID >= 0) calc->SetMainID(nMainID);
    calc->Initialize();
    m_lstCalcs.push_back(std::move(calc));
    return dynamic_cast<TTradeDetectorCalc&>(*m_lstCalcs.back());
  }
  static QuoteRec Bar(int minute, double low, double high) {
    QuoteRec bar = TSerieFixture::Bar(At(minute, 0, 0), low, high, low, high, 1000);
    bar.nNegocios = 5;
    return bar;
  }

  std::unique_ptr<TCustomCalcPriceSGDB> m_Minutes;
};

TEST_F(TradeDetector, EachBarCountsItsAggressorsByPrice) {
  OnCalc([&] {
    LoadMinutes({Bar(0, 10.00, 10.05), Bar(1, 10.00, 10.02), Bar(2, 10.00, 12.00), Bar(3, 10.00, 10.01)});
    LoadTrades({Deal(At(0, 10, 0), 1, 10.01, 60, ttBuyer, 1, 2), Deal(At(0, 20, 0), 2, 10.01, 40, ttSeller, 1, 2),
                Deal(At(0, 30, 0), 3, 10.03, 60, ttBuyer, 1, 2), Deal(At(0, 40, 0), 4, 10.03, 39, ttSeller, 1, 2),
                Deal(At(0, 50, 0), 5, 10.04, 70, ttCrossTrade, 1, 2),
                Deal(At(1, 0, 0), 6, 10.02, 200, ttBuyer, 1, 2),   // at the next bar's moment: that bar's
                Deal(At(1, 30, 0), 7, 10.10, 5, ttSeller, 1, 2),   // above the bar: at its high
                Deal(At(2, 10, 0), 8, 11.00, 300, ttBuyer, 1, 2),  // a bar of 200 increments has no rows
                Deal(At(3, 10, 0), 9, 10.01, 8, ttSeller, 1, 2)});
    const TTradeDetectorCalc& calc = Detector();
    ASSERT_EQ(calc.Candles().size(), 4U);
    // The 70 crossed at 10.04 count for neither side, so that row is missing here.
    EXPECT_THAT(Traded(calc.Candles()[0]), ElementsAre(TRow{10.01, 60, 40}, TRow{10.03, 60, 39}));
    // Rows without trades exist too: 10.00 to 10.05 in steps of 0.01 makes six.
    EXPECT_EQ(calc.Candles()[0].lstPrices.size(), 6U);
    // The maximum is that of a single row: 10.01 and 10.03 bought 60 each, and the two are not
    // added up.
    EXPECT_EQ(calc.Candles()[0].nMaxBuy, 60);
    // Index 1 is 10.01, with 100 in total; index 3 is 10.03, with 99.
    EXPECT_TRUE(calc.IsLarge(calc.Candles()[0].lstPrices[1]));
    EXPECT_FALSE(calc.IsLarge(calc.Candles()[0].lstPrices[3]));
    // The 5 sold at 10.10 join the 200 bought in the row of the bar's high, 10.02.
    EXPECT_THAT(Traded(calc.Candles()[1]), ElementsAre(TRow{10.02, 200, 5}));
    EXPECT_FALSE(calc.Candles()[2].bValid);
    EXPECT_TRUE(calc.Candles()[2].lstPrices.empty());
    // The bar after the wide one still has its trades.
    EXPECT_THAT(Traded(calc.Candles()[3]), ElementsAre(TRow{10.01, 0, 8}));
    EXPECT_EQ(calc.Progress(), 100);
  });
}

TEST_F(TradeDetector, OnlyLargeRowsReachTheHolderAndTheTradeThatCrossesIsSent) {
  // The holder has to exist before the calculator, which is given its ID below.
  auto& holder = Holder<TTradeDetectorData>(IndicatorType::itTradeDetectorPrice);
  OnCalc([&] {
    LoadMinutes({Bar(0, 10.00, 10.05)});
    LoadTrades({Deal(At(0, 10, 0), 1, 10.01, 60, ttBuyer, 1, 2), Deal(At(0, 20, 0), 2, 10.01, 40, ttSeller, 1, 2),
                Deal(At(0, 30, 0), 3, 10.03, 60, ttBuyer, 1, 2), Deal(At(0, 40, 0), 4, 10.03, 39, ttSeller, 1, 2)});
    Detector(m_Holder->ID());
  });
  // Flush lets the delivery reach the main side before the holder is read on the test's thread.
  Flush();
  ASSERT_EQ(holder.Candles().size(), 1U);
  EXPECT_THAT(Traded(holder.Candles()[0]), ElementsAre(TRow{10.01, 60, 40}));
  // One more bought at 10.03 takes that row from 99 to 100. The holder must then get the row
  // whole, 61/39, not just the last trade.
  OnCalc([&] { m_Trades->DataSerie()->AddQuote(RecordBytes(Deal(At(0, 50, 0), 5, 10.03, 1, ttBuyer, 1, 2)), true); });
  Flush();
  // The new trade lies in the same minute, so the holder's candle is updated and no second one
  // appears.
  ASSERT_EQ(holder.Candles().size(), 1U);
  EXPECT_THAT(Traded(holder.Candles()[0]), ElementsAre(TRow{10.01, 60, 40}, TRow{10.03, 61, 39}));
}

}  // namespace
}  // namespace velmar::test

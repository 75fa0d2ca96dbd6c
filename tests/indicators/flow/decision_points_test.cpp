// The decision points of the previous day over the real daily, minute and trade series of an asset on the calculation
// thread, with the volume profile that they request from the asset's manager: the previous bar's values, the largest
// levels and which of them are decision points, the bands and the line each mode draws.
#include <gtest/gtest.h>

#include "indicators/flow/tr_decision_points_calc_sgdb.h"
#include "indicators/flow/volume_profile_calc.h"
#include "support/flow_fixture.h"

namespace velmar::test {
namespace {

using enum TTradeType;

ParamRec Int(std::string name, std::int64_t value) {
  return {.Name = std::move(name), .ParamType = TLanguageDataType::dtInteger, .Value = value};
}

class DecisionPoints : public TFlowTest {
 protected:
  ~DecisionPoints() override {
    OnCalc([&] {
      m_Days.reset();
      m_Minutes.reset();
      m_Volume.reset();
    });
  }

  // 9 June opened 50.50, reached 51.20 and 49.80, closed 50.00 and settled 50.10; 10 June is the current day, with
  // three minute bars. Without the 9th the daily series holds only the current day. On the calculation thread.
  void LoadDays(bool bWithPrevious = true) {
    m_Days = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1,
                                                    TSerieLevel::lvDay);
    DailyQuoteRec day = TSerieFixture::Day(June(9), 50.5, 51.2, 49.8, 50);
    day.sAjuste = 50.1;
    std::vector<DailyQuoteRec> days{day, TSerieFixture::Day(June(10), 50, 50, 50, 50)};
    if (!bWithPrevious) days.erase(days.begin());
    TSerieFixture::Load<DailyQuoteRec>(*m_Days->DataSerie(), days);
    m_Days->RefreshData();
    m_Minutes = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                       1, TSerieLevel::lvMinute);
    std::vector<QuoteRec> bars;
    for (int m = 0; m < 3; ++m) bars.push_back(TSerieFixture::Bar(June(10, 10, m), 50, 50, 50, 50));
    TSerieFixture::Load<QuoteRec>(*m_Minutes->DataSerie(), bars);
    m_Minutes->RefreshData();
  }
  // The volume at price of 9 June, a closed day that the profile reads from the server's totals: cross trades of
  // each quantity, and a plain aggression that counts not, since the profile takes cross and auction trades alone.
  void LoadLevels(std::vector<std::pair<double, std::int64_t>> levels) {
    std::ranges::sort(levels);
    std::vector<VolumeQuoteRec> items;
    std::uint32_t n = 0;
    for (const auto& [dPrice, nQtd] : levels) {
      VolumeQuoteRec item{.dtDate = June(9), .nQuoteNumber = ++n, .dPrice = dPrice};
      item.arTotals[1].arAmounts = {std::bit_cast<std::uint64_t>(dPrice * static_cast<double>(nQtd)),
                                    static_cast<std::uint64_t>(nQtd)};
      item.arTotals[1].nTrades = 1;
      item.nAgrQtdBuy = 1'000'000;
      items.push_back(item);
    }
    // The series of that range, as the profile opens it.
    m_Volume = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuUnknown, June(10),
                                                      June(9), nullptr, 1, 1, TSerieLevel::lvVolume);
    // It takes only the answer to a request of its range.
    TCustomDataSerie& serie = *m_Volume->DataSerie();
    serie.AddHistory(
        TSerieFixture::Batch<VolumeQuoteRec>(serie.DataSerieID(), items),
        {.DataSerieID = serie.DataSerieID(), .qidBegin = {June(9), 0}, .qidEnd = {June(10), 0}, .nCandles = 10'000});
    m_Volume->RefreshData();
  }
  TTRDecisionPointsCalcSGDBU& Points(std::int64_t nType, std::int64_t nLine = -1) {
    auto* calc = dynamic_cast<TTRDecisionPointsCalcSGDBU*>(
        Request(IndicatorType::itTRDecisionPoints, {Int("itType", nType), Int("lnLine", nLine)}));
    EXPECT_NE(calc, nullptr);
    return *calc;
  }

  std::unique_ptr<TCustomCalcPriceSGDB> m_Days;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Minutes;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Volume;
};

// Levels of 400, 300 and 500 at 50.00 to 50.02, 100 at 50.05 and 50 at 49.90: the three neighbours are decision
// points (two above, one either side, two below), the lone ones are not.
TEST_F(DecisionPoints, TheLargestLevelsAndTheirDecisionPoints) {
  OnCalc([&] {
    LoadDays();
    LoadLevels({{50.00, 400}, {50.01, 300}, {50.02, 500}, {50.05, 100}, {49.90, 50}});
    TTRDecisionPointsCalcSGDBU& calc = Points(1);
    ASSERT_NE(calc.VolumeProfile(), nullptr);
    ASSERT_NE(calc.VolumeProfile()->LstVolume(), nullptr);
    const TDoubleListArray& lines = calc.Values();
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], (std::vector<double>{50.5, 51.2, 49.8, 50, 50.1}));
    EXPECT_EQ(lines[1], (std::vector<double>{50.02, 500, 1, 50.00, 400, 1, 50.01, 300, 1, 0}));
    EXPECT_EQ(lines[2], (std::vector<double>{50.02, 50.00, 50.01}));
    EXPECT_EQ(lines[3], (std::vector<double>{50 * 0.98, 50 * 0.99, 50 * 1.01, 50 * 1.02}));
    const auto& top = calc.TopValues();
    EXPECT_EQ(top[3].dPrice, 50.05);
    EXPECT_FALSE(top[3].bDecision);
    EXPECT_EQ(top[4].dPrice, 49.90);
    EXPECT_FALSE(top[4].bDecision);
    EXPECT_EQ(top[5].nQtd, 0);
  });
}

// Ten levels from 50.10 down in steps of 0.01, largest at the bottom: sums of Doubles such as 50.13 + 0.01 must still
// find their neighbour.
TEST_F(DecisionPoints, NeighboursAreFoundAtTheAssetsDigits) {
  OnCalc([&] {
    LoadDays();
    std::vector<std::pair<double, std::int64_t>> levels;
    for (int i = 0; i < 10; ++i) levels.emplace_back(50.10 + 0.01 * i, 100 - i);
    LoadLevels(levels);
    TTRDecisionPointsCalcSGDBU& calc = Points(2, 0);
    for (const auto& top : calc.TopValues()) EXPECT_TRUE(top.bDecision) << top.dPrice;
    // Mode 2 draws the first decision point on every bar.
    EXPECT_EQ(calc.Values()[0], (std::vector<double>(3, 50.10)));
  });
}

TEST_F(DecisionPoints, EachModeDrawsItsValueOnEveryBar) {
  struct TCase {
    std::int64_t nType;
    std::int64_t nLine;
    double dValue;
  };
  for (const TCase& c : {TCase{1, 2, 50.01}, TCase{1, 3, 0}, TCase{3, 0, 49.00}, TCase{3, 3, 51.00}, TCase{0, 4, 50.1},
                         TCase{5, 1, 51.2}, TCase{0, 5, 0}}) {
    SCOPED_TRACE(testing::Message() << c.nType << "/" << c.nLine);
    OnCalc([&] {
      LoadDays();
      LoadLevels({{50.00, 400}, {50.01, 300}, {50.02, 500}});
      TTRDecisionPointsCalcSGDBU& calc = Points(c.nType, c.nLine);
      EXPECT_EQ(calc.Values()[0], (std::vector<double>(3, c.dValue)));
      Manager().UnrequestIndicatorDataSerie(&calc);
    });
  }
}

// A second calculation over the same profile leaves the table as it was; within the same day nothing is computed
// again, and a new day is.
TEST_F(DecisionPoints, TheTableKeepsItsLevelsAndANewDayRecomputes) {
  OnCalc([&] {
    LoadDays();
    LoadLevels({{50.00, 400}, {50.01, 300}, {50.02, 500}});
    TTRDecisionPointsCalcSGDBU& calc = Points(1);
    const auto before = calc.TopValues();
    calc.CreateIndicatorValues();
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(calc.TopValues()[i].dPrice, before[i].dPrice);
      EXPECT_EQ(calc.TopValues()[i].nQtd, before[i].nQtd);
    }
    EXPECT_EQ(calc.CreateIndicatorValuesRT(2), -1);
    m_Days->DataSerie()->AddQuote(RecordBytes(TSerieFixture::Day(June(11), 52, 53, 51, 52.5)), true);
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{50, 50, 50, 50, 0}));
  });
}

// With only the current day there is no previous day to draw: nothing is drawn, not a line at 0, and a tick changes
// nothing until the day is complete.
TEST_F(DecisionPoints, NothingIsDrawnBeforeADayIsComplete) {
  OnCalc([&] {
    LoadDays(false);
    TTRDecisionPointsCalcSGDBU& calc = Points(0, 3);
    EXPECT_TRUE(calc.Values()[0].empty());
    EXPECT_EQ(calc.CreateIndicatorValuesRT(2), -1);
    EXPECT_TRUE(calc.Values()[0].empty());
    // The 11th makes the 10th, which closed at 50, the previous day.
    m_Days->DataSerie()->AddQuote(RecordBytes(TSerieFixture::Day(June(11), 52, 53, 51, 52.5)), true);
    EXPECT_EQ(calc.Values()[0], (std::vector<double>(3, 50)));
  });
}

}  // namespace
}  // namespace velmar::test

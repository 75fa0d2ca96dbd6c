// An indicator called on another asset, or on a level, offset or factor of its own, reads the series made for it.
#include <gtest/gtest.h>

#include "indicators/classic/classic_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "strategy/vm/language_virtual_machine.h"
#include "support/log_capture.h"
#include "support/strix_price_fixture.h"

namespace velmar {
namespace {

// A machine whose series of other assets are daily views of the data that the test gives, none without it, and
// which notes what it was asked for. The asset's own series (CrtAssetCustom) asks first, then the indicator's.
class TPreparedMachine final : public TLanguageVirtualMachine {
 public:
  std::unique_ptr<TCustomPriceSGDB> CreateAssetSerie(const std::string& strText, std::uint8_t nLevel,
                                                     std::string& strError, std::int32_t nFactor,
                                                     std::int32_t nOffset) override {
    asked.push_back(strText + " " + std::to_string(nLevel) + " " + std::to_string(nOffset) + " " +
                    std::to_string(nFactor));
    if (!data) strError = "Asset (" + strText + ") not found";
    if (!data) return nullptr;
    return std::make_unique<TCustomPriceSGDB>(data, TSerieLevel::lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  }
  void NotifyExecutionException(const std::string&) override {}
  TData* data = nullptr;
  std::vector<std::string> asked;
};

class StrixIndicatorAssets : public test::TStrixPriceTest {
 protected:
  StrixIndicatorAssets() { RegisterClassicCalculators(); }

  TData& Vale() { return *market->GetData(market.AddStock("VALE3").AssetID(), true); }
  // VALE3's daily bars from two days before the program's first: closes 10 to 16. They arrive after the machine
  // made its series, as the answer to their request does.
  void DeliverValeDays() {
    TData& vale = Vale();
    const auto id = TDataSerieIdentifier::CreateDailySerie(vale.AssetID());
    const auto bars = Days(7, -2);
    vale.AddQuoteSerie({.DataSerieID = id,
                        .Serie = test::TSerieFixture::Batch(id, std::span<const DailyQuoteRec>(bars)),
                        .dtDelay = GetNanoTickCount()},
                       false);
  }

  // Loads the program, lets VALE3's bars arrive and runs the program on every bar of the view; what it plots, by
  // line.
  void RunOver(TPreparedMachine& vm, std::string_view text) {
    compiled = test::CompileStrix(text);
    ASSERT_TRUE(compiled.bParsed) << (compiled.Errors().empty() ? "" : compiled.Errors()[0].strMessage);
    vm.SetDataSerie(view.get());
    vm.SetResultSerie(&result);
    vm.AddProgram(compiled.Description.get());
    if (vm.data) DeliverValeDays();
    for (std::int32_t bar = 0; bar < view->Count(); ++bar) {
      result.SetBar(bar);
      vm.SetCurrentPos(bar);
      ASSERT_TRUE(vm.Run());
    }
  }

  // The same over VALE3's bars, with a trade strategy that hears of the machine's series until the machine goes.
  void RunOverVale(TPreparedMachine& vm, test::TRecordingTradeStrategy& trade, std::string_view text) {
    Bars(5);
    vm.data = &Vale();
    vm.SetTradeStrategy(&trade);
    RunOver(vm, text);
  }

  test::TStrixCompilation compiled;
  test::TStrixSerie result;
};

TEST_F(StrixIndicatorAssets, AnIndicatorOfAnotherAssetReadsThatAssetsBarAtTheProgramsBar) {
  Bars(5);
  TData& vale = Vale();
  TPreparedMachine vm;
  vm.data = &vale;
  RunOver(vm, "CONST A = ASSET(\"VALE3\", \"B\");\nBEGIN Plot(A.SMA(3)); Plot2(SMA(3)); END");
  EXPECT_EQ(vm.asked, (std::vector<std::string>{"VALE3_B 255 -1 -1", "VALE3_B 255 -1 -1"}));
  // The program's day 0 is VALE3's third day: the mean of 10, 11 and 12; its day 4 that of 14, 15 and 16. The
  // program's own average has no value before its third day.
  EXPECT_EQ(result.Line(0), (std::vector<double>{11, 12, 13, 14, 15}));
  EXPECT_EQ(result.Line(1), (std::vector<double>{0, 0, 11, 12, 13}));
  EXPECT_EQ(vm.Indicators().size(), 2u);
}

TEST_F(StrixIndicatorAssets, ACalculatorWithSubCalculatorsReadsTheOtherAssetsSeries) {
  Bars(5);
  TPreparedMachine vm;
  vm.data = &Vale();
  RunOver(vm, "CONST A = ASSET(\"VALE3\", \"B\");\nBEGIN Plot(A.DiPDiM(3)); END");
  ASSERT_NE(vm.Indicators().at(0).Calculator, nullptr);
  // The calculator that the framework makes directly over VALE3's seven days, with the true range it asks for.
  std::vector<test::TTestBar> days;
  for (int i = 0; i < 7; ++i) {
    const double close = 10 + i;
    days.push_back({.dtDate = Day(i - 2), .dOpen = close, .dHigh = close + 1, .dLow = close - 1, .dClose = close});
  }
  test::TBarCalcSerie serie(std::move(days), TSerieLevel::lvDay);
  TCalcIndicatorManager manager;
  TCalcIndicatorData* direct =
      manager.RequestIndicatorDataSerie(-1, serie, IndicatorType::itDI, {test::IntParam("nPeriod", 3)}, nullptr);
  ASSERT_NE(direct, nullptr);
  // The program's day d is VALE3's day d + 2.
  for (std::int32_t d = 0; d < 5; ++d) {
    double value = 0;
    const bool bValue = direct->GetBasicItem(d + 2, value, 0) && value != NoValue;
    EXPECT_DOUBLE_EQ(result.Line(0)[d], bValue ? value : 0) << d;
  }
  // VALE3 rises a point a day with a range of two: each day moves up by 1 in a true range of 2, so the buyers' line
  // stands at 50 once it has a value.
  EXPECT_DOUBLE_EQ(result.Line(0).back(), 50);
}

TEST_F(StrixIndicatorAssets, ALevelOffsetOrFactorReadsTheSeriesMadeForThem) {
  test::TRecordingTradeStrategy trade;
  TPreparedMachine vm;
  RunOverVale(vm, trade, "CONST A = ASSET(\"VALE3\", \"B\", 2, 1);\nBEGIN Plot(A.SMA(2)[1]); END");
  EXPECT_EQ(vm.asked, (std::vector<std::string>{"VALE3_B 2 1 -1", "VALE3_B 2 1 -1"}));
  // Day 1 reads VALE3's third day, the mean of 11 and 12.
  EXPECT_EQ(result.Line(0), (std::vector<double>{10.5, 11.5, 12.5, 13.5, 14.5}));
  // The asset's series and the indicator's.
  EXPECT_EQ(std::ranges::count(trade.calls, std::string("OnAddIndicator 99999999")), 2);
}

TEST_F(StrixIndicatorAssets, ABarThatChangedInTheMiddleOfAChartViewIsComputedAgain) {
  Bars(5);
  TPreparedMachine vm;
  RunOver(vm, "BEGIN Plot(SMA(3)); END");
  EXPECT_EQ(result.Line(0), (std::vector<double>{0, 0, 11, 12, 13}));
  // Bar 2 closes at 20 now, as a correction of its trades brings it; the bars around it stay.
  std::vector<DailyQuoteRec> days = Days(5);
  days[2] = test::TSerieFixture::Day(Day(2), 12, 21, 11, 20, 1002);
  DeliverItems(Daily(), 2, std::vector<DailyQuoteRec>(days.begin() + 2, days.end()));
  ASSERT_EQ(view->Count(), 5);
  result.SetBar(4);
  vm.SetCurrentPos(4);
  ASSERT_TRUE(vm.Run());
  // 20 + 13 + 14.
  EXPECT_DOUBLE_EQ(result.Line(0)[4], 47.0 / 3);
}

TEST_F(StrixIndicatorAssets, AnAssetThatCannotBeHadReadsZeroAndLogs) {
  Bars(3);
  TLogCapture log;
  TPreparedMachine vm;
  RunOver(vm, "CONST A = ASSET(\"VALE3\", \"B\");\nBEGIN Plot(A.SMA(3)); END");
  EXPECT_EQ(result.Line(0), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(log.Count("Function=SMA reads 0"), 1) << log.Text();
}

TEST_F(StrixIndicatorAssets, TheAssetsSeriesGoesWithTheMachineAndTheStrategiesHearOfIt) {
  test::TRecordingTradeStrategy trade;
  {
    TPreparedMachine vm;
    RunOverVale(vm, trade, "CONST A = ASSET(\"VALE3\", \"B\");\nBEGIN Plot(A.RSI(3, 0)); END");
    EXPECT_EQ(std::ranges::count(trade.calls, std::string("OnDelIndicator")), 0);
  }
  EXPECT_EQ(std::ranges::count(trade.calls, std::string("OnDelIndicator")), 2);
}

}  // namespace
}  // namespace velmar

// A program that runs on the calculation thread, over that thread's price series, reads the calculators of the
// asset's indicator manager: shared, counted, and freed by the manager when it goes first.
#include <gtest/gtest.h>

#include <vector>

#include "indicators/market/market_fixture.h"
#include "strategy/vm/language_virtual_machine.h"
#include "support/strix_fixture.h"

namespace velmar {
namespace {

using test::IntParam;

// Minute bars whose closes swing: 50, 53, 47, 51, ...
std::vector<test::TTestBar> SwingBars() {
  std::vector<test::TTestBar> bars;
  for (std::size_t i = 0; i < 40; ++i) {
    const double c = 50 + static_cast<double>((11 * i) % 9) - 4;
    bars.push_back({.dtDate = test::TBarCalcSerie::MinuteDate(i),
                    .dOpen = c,
                    .dHigh = c + 1,
                    .dLow = c - 2,
                    .dClose = c,
                    .dVolume = 1000});
  }
  return bars;
}

std::vector<QuoteRec> Quotes(const std::vector<test::TTestBar>& bars) {
  std::vector<QuoteRec> quotes;
  for (const test::TTestBar& bar : bars)
    quotes.push_back(test::TSerieFixture::Bar(bar.dtDate, bar.dOpen, bar.dHigh, bar.dLow, bar.dClose, bar.dVolume));
  return quotes;
}

class StrixCalcThreadIndicators : public test::TMarketTest {
 protected:
  // The program over the asset's minute series, run on every bar; on the calculation thread.
  void Load(std::string_view text) {
    serie = &TMarketTest::Load(TSerieLevel::lvMinute, Quotes(SwingBars()));
    compiled = test::CompileStrix(text);
    ASSERT_TRUE(compiled.bParsed);
    vm = std::make_unique<test::TRecordingMachine>();
    vm->SetDataSerie(serie);
    vm->SetResultSerie(&result);
    vm->AddProgram(compiled.Description.get());
  }
  void RunAll() {
    for (std::int32_t bar = 0; bar < serie->Count(); ++bar) {
      result.SetBar(bar);
      vm->SetCurrentPos(bar);
      ASSERT_TRUE(vm->Run());
    }
  }

  TCustomCalcPriceSGDB* serie = nullptr;
  test::TStrixCompilation compiled;
  test::TStrixSerie result;
  std::unique_ptr<test::TRecordingMachine> vm;
};

TEST_F(StrixCalcThreadIndicators, TheAssetsManagerSharesTheCalculatorsAndTakesThemBack) {
  OnCalc([&] {
    const std::int32_t before = Manager().IndicatorCount();
    Load("BEGIN Plot(RSI(14, 0)); Plot2(ADX(9, 9)); END");
    ASSERT_EQ(vm->Indicators().size(), 2u);
    for (const auto& entry : vm->Indicators()) {
      EXPECT_TRUE(entry.bShared) << entry.strKey;
      EXPECT_NE(entry.Calculator, nullptr) << entry.strKey;
    }
    RunAll();
    test::TBarCalcSerie copy(SwingBars(), TSerieLevel::lvMinute);
    TCalcIndicatorPtr rsi = test::Calculator(IndicatorType::itRSI, copy, {IntParam("Periodo", 14)});
    double value = 0;
    ASSERT_TRUE(rsi->GetBasicItem(39, value, 0));
    EXPECT_DOUBLE_EQ(result.Line(0).back(), value);
    // The trend strength, whose sub-calculators only this thread has, gives values here.
    EXPECT_GT(result.Line(1).back(), 0);
    EXPECT_GT(Manager().IndicatorCount(), before);
    vm.reset();
    EXPECT_EQ(Manager().IndicatorCount(), before);
  });
}

TEST_F(StrixCalcThreadIndicators, ACalculatorFreedFirstLeavesTheMachineReadingZero) {
  OnCalc([&] {
    Load("BEGIN Plot(SMA(5)); Plot2(RSI(14, 0)); END");
    RunAll();
    EXPECT_GT(result.Line(0).back(), 0);
    EXPECT_GT(result.Line(1).back(), 0);
    // The asset lets go of its calculators while the machine still reads them.
    Loader().GetAsset(test::c_Petr)->DestroyIndicators();
    for (const auto& entry : vm->Indicators()) EXPECT_EQ(entry.Calculator, nullptr) << entry.strKey;
    result.SetBar(39);
    vm->SetCurrentPos(39);
    ASSERT_TRUE(vm->Run());
    EXPECT_EQ(result.Line(0).back(), 0);
    EXPECT_EQ(result.Line(1).back(), 0);
    vm.reset();
  });
}

}  // namespace
}  // namespace velmar

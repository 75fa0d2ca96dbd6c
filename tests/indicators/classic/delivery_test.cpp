// A calculator bound to a holder of the main side: whatever it computes, whole or tick by tick, the holder ends up
// with the same lines once the connector thread has run.
#include <gmock/gmock.h>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "support/bar_calc_serie.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

// Counts the loading progress that reaches the holder's listener, as a host's would.
class TProgressListener final : public IIndicatorDataNotifiable {
 public:
  std::int32_t nProgressReports = 0;

 private:
  void OnNewData(TIndicatorData&, std::int32_t) override {}
  void OnNewColor(TIndicatorData&, std::int32_t) override {}
  void OnNewWidth(TIndicatorData&, std::int32_t) override {}
  void OnLoadingProgress(TIndicatorData&) override { ++nProgressReports; }
};

class IndicatorDelivery : public testing::Test {
 protected:
  IndicatorDelivery() : asset(market.AddStock("PETR4")) {
    RegisterClassicCalculators();
    PumpMessages();
  }
  ~IndicatorDelivery() override {
    calculator.reset();
    if (holder) asset.IndicatorManager().ReleaseIndicatorDataSerie(holder, &listener, true);
  }

  // The holder of the main side and the calculator over `serie` that serves it.
  void Bind(TIndicatorMode mode) {
    Bind(IndicatorType::itAverage,
         {IntParam("nDays", 3), IntParam("kaType", static_cast<std::int64_t>(RuvAverageType::kaArithmetic)),
          IntParam("IndicatorMode", static_cast<std::int64_t>(mode))});
  }
  void Bind(IndicatorType type, ParamArray params) {
    holder = asset.IndicatorManager().GetIndicatorDataSerie(
        {.Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = type, .lstParam = params},
        &listener);
    calculator = TCalcIndicatorManager::CreateIndicatorByType(TCalcIndicatorManager::NewIndicatorID(), &serie, type,
                                                              std::move(params), TBaseSerieReference::bsrNone);
    calculator->SetMainID(holder->ID());
    PumpMessages();
  }

  TTempDataFolder folder;
  TTestClock clock{EncodeDateTime(2026, 6, 10, 11, 0, 0, 0)};
  TTestLoader market;
  TAsset& asset;
  TProgressListener listener;
  TBarCalcSerie serie{{1, 2, 3, 4, 5}};
  TIndicatorData* holder = nullptr;
  TCalcIndicatorPtr calculator;
};

TEST_F(IndicatorDelivery, TheHolderFollowsTheCalculatorTickByTick) {
  Bind(TIndicatorMode::imNormal);
  EXPECT_EQ(holder->Data(), calculator->Values());
  EXPECT_THAT(holder->Data()[0], testing::ElementsAre(2, 3, 4));
  EXPECT_EQ(holder->LoadingProgress(), 100);

  for (const double close : {6.0, 6.5, 5.5}) {
    close == 6.0 ? serie.AddBar(close) : serie.SetLastClose(close);
    PumpMessages();
    EXPECT_EQ(holder->Data(), calculator->Values()) << close;
  }
  serie.AddBar(7);
  serie.SetLastClose(8);
  PumpMessages();
  EXPECT_EQ(holder->Data(), calculator->Values());
  using testing::DoubleEq;
  EXPECT_THAT(holder->Data()[0],
              testing::ElementsAre(2, 3, 4, DoubleEq((4 + 5 + 5.5) / 3), DoubleEq((5 + 5.5 + 8) / 3)));
}

// A new bar whose average is exactly 0 changes no stored value, and still reaches the holder.
TEST_F(IndicatorDelivery, ANewBarWorthZeroReachesTheHolder) {
  serie.Reload({TBarCalcSerie::BarAt(0, 5), TBarCalcSerie::BarAt(1, 1), TBarCalcSerie::BarAt(2, 2),
                TBarCalcSerie::BarAt(3, -3)});
  Bind(TIndicatorMode::imNormal);
  using testing::DoubleEq;
  EXPECT_THAT(holder->Data()[0], testing::ElementsAre(DoubleEq(8.0 / 3), 0));
  serie.AddBar(1);  // (2 - 3 + 1) / 3
  PumpMessages();
  EXPECT_THAT(holder->Data()[0], testing::ElementsAre(DoubleEq(8.0 / 3), 0, 0));
}

// Rising closes keep Williams %R at the window's high: every new bar is worth 0, and the holder grows all the same.
TEST_F(IndicatorDelivery, ANewBarWhosePercentRIsZeroReachesTheHolder) {
  Bind(IndicatorType::itWilliamsR, {IntParam("nPeriod", 2)});
  EXPECT_THAT(holder->Data()[0], testing::ElementsAre(0, 0, 0, 0));
  serie.AddBar(6);
  PumpMessages();
  EXPECT_THAT(holder->Data()[0], testing::ElementsAre(0, 0, 0, 0, 0));
  EXPECT_EQ(holder->Data(), calculator->Values());
}

// A deviation over six bars has no window in five or six: the updates that bring the sixth bar and its tick compute
// nothing, and the holder hears of no progress for them; the seventh bar gives the first window.
TEST_F(IndicatorDelivery, AnUpdateWithoutAWindowReportsNoProgress) {
  Bind(IndicatorType::itStdDev,
       {IntParam("nDays", 6), IntParam("kaType", static_cast<std::int64_t>(RuvAverageType::kaArithmetic))});
  EXPECT_EQ(holder->LoadingProgress(), 100);
  const std::int32_t nBefore = listener.nProgressReports;
  serie.AddBar(6);
  serie.SetLastClose(7);
  PumpMessages();
  EXPECT_TRUE(calculator->Values()[0].empty());
  EXPECT_EQ(listener.nProgressReports, nBefore);
  serie.AddBar(8);
  PumpMessages();
  // The mean of 1, 2, 3, 4, 5, 7 and then of 2, 3, 4, 5, 7, 8.
  EXPECT_THAT(calculator->Values()[0], testing::ElementsAre(testing::DoubleEq(22.0 / 6), testing::DoubleEq(29.0 / 6)));
  EXPECT_GT(listener.nProgressReports, nBefore);
  EXPECT_EQ(holder->LoadingProgress(), 100);
}

TEST_F(IndicatorDelivery, InAGridOnlyTheLastValueTravels) {
  Bind(TIndicatorMode::imGrid);
  EXPECT_THAT(holder->Data()[0], testing::ElementsAre(4));
  serie.AddBar(9);
  PumpMessages();
  EXPECT_THAT(holder->Data()[0], testing::ElementsAre(6));  // (4 + 5 + 9) / 3
  serie.SetLastClose(12);
  PumpMessages();
  EXPECT_THAT(holder->Data()[0], testing::ElementsAre(7));  // (4 + 5 + 12) / 3
}

}  // namespace
}  // namespace velmar::test

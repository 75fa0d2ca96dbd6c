// A program that runs on the calculation thread, over that thread's price series, reads the calculators of the
// asset's indicator manager: shared, counted, and freed by the manager when it goes first.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "indicators/market/market_fixture.h"
#include "strategy/vm/language_indicator_calls.h"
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
  void Load(std::string_view text, const std::vector<QuoteRec>& quotes = Quotes(SwingBars())) {
    serie = &TMarketTest::Load(TSerieLevel::lvMinute, quotes);
    LoadProgram(text);
  }
  // Another program over the series loaded last.
  void LoadProgram(std::string_view text) {
    vm.reset();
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

// 150 minute bars of the same day that swing at three speeds, with volumes, trades, aggressors of both sides and open
// contracts that differ from bar to bar; and that day with the 30 before it, with their own swings.
std::vector<QuoteRec> ParamBars() {
  std::vector<QuoteRec> bars;
  for (std::size_t i = 0; i < 150; ++i) {
    const double x = static_cast<double>(i);
    const double c = 50 + 5 * std::sin(x * 0.3) + 2 * std::sin(x * 1.1) + 0.05 * x;
    QuoteRec bar = test::TSerieFixture::Bar(test::TBarCalcSerie::MinuteDate(i), c - std::cos(x * 0.7), c + 1 + (i % 3),
                                            c - 1 - 0.5 * static_cast<double>(i % 4), c, 1000 + 37.0 * (i % 7));
    bar.nQtd = 100 + static_cast<std::int64_t>((i * 13) % 29);
    bar.nNegocios = 10 + static_cast<std::uint32_t>(i % 5);
    bar.nAgrQtdBuy = 40 + static_cast<std::int64_t>((i * 7) % 17);
    bar.nAgrQtdSell = 35 + static_cast<std::int64_t>((i * 5) % 19);
    bar.sAgrVolBuy = c * static_cast<double>(bar.nAgrQtdBuy);
    bar.sAgrVolSell = c * static_cast<double>(bar.nAgrQtdSell);
    bar.nAgrNegBuy = 4 + static_cast<std::uint32_t>(i % 3);
    bar.nAgrNegSell = 3 + static_cast<std::uint32_t>(i % 4);
    bar.nContOpen = 5000 + static_cast<std::int64_t>((i * 11) % 23);
    bar.sAjuste = c - 0.5;
    bars.push_back(bar);
  }
  return bars;
}

std::vector<DailyQuoteRec> ParamDays() {
  std::vector<DailyQuoteRec> days;
  const double today = std::floor(test::TBarCalcSerie::MinuteDate(0));
  for (int d = 30; d >= 0; --d) {
    const double c = 48 + 4 * std::sin(d * 0.9) + 0.1 * d;
    days.push_back(test::TSerieFixture::Day(today - d, c - 1.5 * std::cos(d * 0.4), c + 2 + d % 3, c - 2 - d % 2, c,
                                            50'000 + 700.0 * (d % 5)));
  }
  return days;
}

// One call whose arguments differ from the function's defaults and from its calculator's, and the calculator's own
// keys for them as its parameter reading names them. With bLines, the series above shows every argument but those
// named in unshown: the calculator made without it draws other lines.
struct TParamCase {
  IndicatorType type;
  std::string call;
  ParamArray params;
  bool bLines = false;
  std::set<std::string> unshown = {};
};

using Params = std::map<std::string, std::pair<std::int32_t, std::int64_t>>;

Params ByName(const ParamArray& params) {
  Params named;
  for (const ParamRec& param : params) named[param.Name] = {Ord(param.ParamType), param.Value};
  return named;
}

// What a program reads of each of the calculator's lines at every bar of the series; 0 where it has no value.
std::vector<std::vector<double>> Reads(TCalcIndicatorData& calculator) {
  std::vector<std::vector<double>> lines(std::max<std::size_t>(calculator.Values().size(), 1));
  for (std::size_t line = 0; line < lines.size(); ++line) {
    for (std::int32_t bar = 0; bar < calculator.Count(); ++bar) {
      double value = 0;
      const bool bRead = calculator.GetBasicItem(bar, value, static_cast<std::int64_t>(line));
      lines[line].push_back(bRead && value != c_dEmptySerieValue ? value : 0);
    }
  }
  return lines;
}

bool HasValues(const std::vector<std::vector<double>>& lines) {
  return std::ranges::any_of(lines, [](const std::vector<double>& line) {
    return std::ranges::any_of(line, [](double v) { return v != 0; });
  });
}

TEST_F(StrixCalcThreadIndicators, EveryCallHandsItsArgumentsUnderTheNamesItsCalculatorReads) {
  using enum IndicatorType;
  using test::FloatParam;
  const auto flag = [](std::string name) {
    return ParamRec{.Name = std::move(name), .ParamType = TLanguageDataType::dtBoolean, .Value = 1};
  };
  const std::vector<TParamCase> cases = {
      {itADX, "ADX(7, 5)", {IntParam("nPeriod", 7), IntParam("nSmoothPeriod", 5)}, true},
      {itDI, "DiPDiM(7)", {IntParam("nPeriod", 7)}, true},
      {itKeltner,
       "KeltnerCh(1.5, 11, 2)",
       {FloatParam("sKeltnerMult", 1.5), IntParam("nDays", 11), IntParam("kaType", 2)},
       true},
      {itPriceOsc,
       "PriceOsc(5, 2, 17, 3)",
       {IntParam("Period1", 5), IntParam("kaType1", 2), IntParam("Period2", 17), IntParam("kaType2", 3)},
       true},
      {itBullPower,
       "BullPower(7, 1, 3)",
       {IntParam("nPeriod", 7), IntParam("kaType", 1), IntParam("nSmoothPeriod", 3)},
       true},
      {itBearPower,
       "BearPower(7, 1, 3)",
       {IntParam("nPeriod", 7), IntParam("kaType", 1), IntParam("nSmoothPeriod", 3)},
       true},
      {itChaikinOsc, "ChaikinOsc(12, 4)", {IntParam("nSlow", 12), IntParam("nFast", 4)}, true},
      {itOBTR, "OnBalanceTR", {}, true},
      {itVSS, "VSS(1.5, 7, 2)", {FloatParam("sMult", 1.5), IntParam("nPeriod", 7), IntParam("Offset", 2)}, true},
      {itHullMovingAvg, "HullMovingAverage(11)", {IntParam("Period", 11)}, true},
      {itAdaptiveMovingAvg,
       "AdaptiveMovingAverage(7, 3, 20)",
       {IntParam("Period", 7), IntParam("nFastSC", 3), IntParam("nSlowSC", 20)},
       true,
       {"nFastSC"}},
      {itAvgSeparation, "AvgSeparation(11, 2)", {IntParam("Period", 11), IntParam("kaType", 2)}, true},
      {itDTOscillator,
       "DTOscillator(9, 4, 1, 3, 2)",
       {IntParam("nPeriodStoch", 9), IntParam("nKSmooth", 4), IntParam("kaKType", 1), IntParam("nDSmooth", 3),
        IntParam("kaDType", 2)},
       true},
      {itATR,
       "StopATR(1.5, 11, 2)",
       {FloatParam("sDevs", 1.5), IntParam("nSmoothPeriod", 11), IntParam("kaType", 2)},
       true},
      {itPivot,
       "Pivot(FALSE, TRUE)",
       {ParamRec{.Name = "PivotbNormal", .ParamType = TLanguageDataType::dtBoolean, .Value = 0},
        IntParam("PivotLines", 1)},
       true},
      {itPriorCote, "PriorCote(1)", {IntParam("PriorCoteType", 1)}, true},
      {itOpenDaily, "OpenDaily(2)", {IntParam("DaysBack", 2)}, true},
      {itAllTimeHigh, "AllTimeHigh", {}},
      {itAllTimeLow, "AllTimeLow", {}},
      {itBidAsk, "BidAsk", {}},
      {itContratosAbertos, "OpenInterest", {}},
      {itWeisWave, "BrivantoWeisWave(5)", {IntParam("nPeriod", 5)}},
      {itBottomFinder, "BrivantoBottomFinder", {}},
      {itPullbackFinder, "BrivantoPullBackFinder", {}},
      {itNerav, "Nerav(7)", {IntParam("nPeriod", 7)}, true},
      {itNeravRoc, "NeravROC(9)", {IntParam("nPeriod", 9)}},
      {itVessak, "Vessak(7)", {IntParam("nPeriod", 7)}, true},
      {itQuenridATR,
       "QuenridATR(1.5, 11, 3)",
       {FloatParam("sAtrOffSet", 1.5), IntParam("nPeriod", 11), IntParam("nATRPeriod", 3)},
       true},
      {itQuenridVH,
       "QuenridVH(1.5, 11, 3)",
       {FloatParam("sVHMultiplier", 1.5), IntParam("nPeriod", 11), IntParam("nVHPeriod", 3)},
       true,
       {"sVHMultiplier", "nVHPeriod"}},
      {itZorvikPower,
       "ZorvikPower(3, 7, 11, 9)",
       {IntParam("nFirstPeriod", 3), IntParam("nSecondPeriod", 7), IntParam("nThirdPeriod", 11),
        IntParam("nAverage", 9)}},
      {itSepkin,
       "Kelbrin(2, 3, 11, 1.5, TRUE, TRUE)",
       {IntParam("rfRisk", 2), IntParam("kaType", 3), IntParam("nSmoothPeriod", 11), FloatParam("sDevs", 1.5),
        flag("bUseVWAP"), flag("bCloseATR")},
       true,
       {"nSmoothPeriod"}},
      {itImplicitVolatility,
       "ImpliedVolatility(TRUE, TRUE)",
       {IntParam("tmTheoreticalModel", 1), IntParam("otOptionType", 1)}},
      {itMirto, "Mirto", {}},
      {itZorvikScalp, "ZorvikAggression", {}},
      {itVolSkavIndex, "LSVolatilityIndex", {}},
      {itQzvRobot, "QzvRobot", {}},
      {itPTAX, "PTAX", {}},
      {itPTAXFuturo, "PTAXFuturo", {}},
      {itTRPTAXFuturo, "TRPTAXFuturo", {}},
      {itTRPTAX, "TRPTAX", {}},
      {itVolAgressCompra, "AgressionVolBuy", {}},
      {itVolAgressVenda, "AgressionVolSell", {}},
      {itVolAgressSaldo, "AgressionVolBalance", {}},
      {itVolAccAgressSaldo, "AccAgressSaldo(2)", {IntParam("avtVolType", 2)}, true},
      {itAvgAgressTotal,
       "AvgAgrTotal(5, 1, 2)",
       {IntParam("nNumVar", 5), IntParam("avtVolType", 1), IntParam("absBuySell", 2)}},
      {itAvgAgressBuySell,
       "AvgAgrBuySell(5, 1, 2)",
       {IntParam("nNumVar", 5), IntParam("avtVolType", 1), IntParam("absBuySell", 2)}},
      {itTimeAgressTotal, "TimeAgrTotal(5)", {IntParam("nNumVar", 5)}},
      {itTimeAgressBuySell, "TimeAgrBuySell(5)", {IntParam("nNumVar", 5)}},
      {itTimeAgressSellBuy, "TimeAgrSellBuy(5)", {IntParam("nNumVar", 5)}},
      {itPowerMeter,
       "PowerMeter(1, 5)",
       {IntParam("PowerMeterLangStrategy", 1),
        ParamRec{.Name = "PowerMeterSide", .ParamType = TLanguageDataType::dtBoolean, .Value = 0},
        IntParam("PowerMeterMinutesInterval", 5), IntParam("PowerMeterType", 0), FloatParam("PowerMeterStartDate", 0),
        FloatParam("PowerMeterEndDate", 0)}},
      // The buyers of the series' day and the next.
      {itPowerMeter,
       "PowerMeter(0, 0, 1260610, 1260611)",
       {IntParam("PowerMeterLangStrategy", 1),
        ParamRec{.Name = "PowerMeterSide", .ParamType = TLanguageDataType::dtBoolean, .Value = 1},
        IntParam("PowerMeterMinutesInterval", 0), IntParam("PowerMeterType", 1),
        FloatParam("PowerMeterStartDate", EncodeDate(2026, 6, 10)),
        FloatParam("PowerMeterEndDate", EncodeDate(2026, 6, 12))}},
      {itTRDecisionPoints, "DecisionPoints(2, 1)", {IntParam("itType", 2), IntParam("lnLine", 1)}},
      {itDivergenceDetector,
       "DivergenceDetector(7, 3, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE)",
       {IntParam("PivotLeft", 7), IntParam("PivotRight", 3), flag("MACD"), flag("MACDH"), flag("RSI"), flag("Stoch"),
        flag("CCI"), flag("Momentum"), flag("OBV"), flag("DIOSC"), flag("VWMACD"), flag("Chaikin"), flag("MFI")}},
      {itBTCPrice, "BTCPrice(1)", {IntParam("SignalType", 1)}},
      {itBTCSpread, "BTCSpread(1)", {IntParam("SignalType", 1)}},
      {itETHPrice, "ETHPrice(1)", {IntParam("SignalType", 1)}},
      {itETHSpread, "ETHSpread(1)", {IntParam("SignalType", 1)}},
      {itSOLPrice, "SOLPrice(1)", {IntParam("SignalType", 1)}},
      {itSOLSpread, "SOLSpread(1)", {IntParam("SignalType", 1)}},
  };
  // A row whose calculator reads what only the calculation thread's asset holds is made nowhere else, so its
  // arguments are checked here or not at all.
  for (const TIndicatorCallMap& map : IndicatorCallMaps()) {
    if (map.strNeeds.empty()) continue;
    EXPECT_GE(std::ranges::count(cases, map.Type, &TParamCase::type), 1) << EnumName(map.Type);
  }
  OnCalc([&] {
    TMarketTest::Load(TSerieLevel::lvDay, ParamDays());
    Load("BEGIN END", ParamBars());
    for (const TParamCase& c : cases) {
      LoadProgram("BEGIN Plot(" + c.call + "); END");
      ASSERT_EQ(vm->Indicators().size(), 1u) << c.call;
      RunAll();
      TCalcIndicatorData* made = vm->Indicators()[0].Calculator;
      ASSERT_NE(made, nullptr) << c.call;
      ParamArray expected = c.params;
      if (std::ranges::find(expected, std::string("itType"), &ParamRec::Name) == expected.end())
        expected.insert(expected.begin(), IntParam("itType", Ord(c.type)));
      EXPECT_EQ(ByName(made->Params()), ByName(expected)) << c.call;
      if (!c.bLines) continue;
      const std::vector<std::vector<double>> reads = Reads(*made);
      EXPECT_TRUE(HasValues(reads)) << c.call << " draws nothing here";
      for (std::size_t k = 0; k < c.params.size(); ++k) {
        if (c.unshown.contains(c.params[k].Name)) continue;
        ParamArray without = expected;
        std::erase_if(without, [&](const ParamRec& p) { return p.Name == c.params[k].Name; });
        TCalcIndicatorData* other =
            Manager().RequestIndicatorDataSerie(-1, *serie, c.type, without, serie->AssetIndexer());
        ASSERT_NE(other, nullptr) << c.call;
        EXPECT_NE(Reads(*other), reads) << c.call << " does not read " << c.params[k].Name;
        Manager().UnrequestIndicatorDataSerie(other);
      }
    }
    vm.reset();
  });
}
}  // namespace
}  // namespace velmar

// A program that runs on the calculation thread, over that thread's price series, reads the calculators of the
// asset's indicator manager: shared, counted, and freed by the manager when it goes first; and the functions whose
// calculators read the asset's daily series, book, trades or other assets' series read them there.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "indicators/market/market_fixture.h"
#include "strategy/vm/language_indicator_calls.h"
#include "strategy/vm/language_virtual_machine.h"
#include "support/bar_calc_serie.h"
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
// named in unshown: the calculator made without it draws other lines. The type is the function's; its calculator's
// is the table's.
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
  const auto unflag = [](std::string name) {
    return ParamRec{.Name = std::move(name), .ParamType = TLanguageDataType::dtBoolean, .Value = 0};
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
      {itLanguageEMA, "EMA(7, 2)", {IntParam("nDays", 7), IntParam("vType", 2), IntParam("kaType", 1)}, true},
      {itAutoFiboCustom,
       "AutoFibonacciCustom(30, 38.2)",
       {IntParam("Period", 30), flag("HasCustomLevels"), FloatParam("CustomLevels", 38.2)},
       true},
      // The volume profile's single values; the trades that show each argument are those of the test below.
      {itLanguageVolumeAgent,
       "VolumeAgent(7, 1)",
       {IntParam("ReturnType", 0), IntParam("AgentFilter", 7), IntParam("Interval", 1)}},
      {itLanguageAverageAgent,
       "AvgAgent(7, 1)",
       {IntParam("ReturnType", 1), IntParam("AgentFilter", 7), IntParam("Interval", 1)}},
      {itLanguageBalanceAgent,
       "BalanceAgent(7, 1)",
       {IntParam("ReturnType", 2), IntParam("AgentFilter", 7), IntParam("Interval", 1)}},
      {itLanguageHighestVolumePrice,
       "HighestVolumePrice(1, 3, 2, FALSE, FALSE, FALSE)",
       {IntParam("ReturnType", 3), IntParam("Interval", 1), IntParam("Offset", 3), IntParam("VolumeType", 2),
        unflag("ShowStandard"), unflag("ShowAuction"), unflag("ShowCross")}},
      {itLanguageHighestVolume,
       "HighestVolume(1, 3, 2, FALSE, FALSE, FALSE)",
       {IntParam("ReturnType", 4), IntParam("Interval", 1), IntParam("Offset", 3), IntParam("VolumeType", 2),
        unflag("ShowStandard"), unflag("ShowAuction"), unflag("ShowCross")}},
      {itLanguageVolumeAtPrice,
       "VolumeAtPrice(1, 3, 2, FALSE, FALSE, FALSE)",
       {IntParam("ReturnType", 5), IntParam("Interval", 1), IntParam("Offset", 3), IntParam("VolumeType", 2),
        unflag("ShowStandard"), unflag("ShowAuction"), unflag("ShowCross")}},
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
      const IndicatorType calculator = FindIndicatorCallMap(c.type)->Calculator();
      ParamArray expected = c.params;
      if (std::ranges::find(expected, std::string("itType"), &ParamRec::Name) == expected.end())
        expected.insert(expected.begin(), IntParam("itType", Ord(calculator)));
      EXPECT_EQ(ByName(made->Params()), ByName(expected)) << c.call;
      if (!c.bLines) continue;
      const std::vector<std::vector<double>> reads = Reads(*made);
      EXPECT_TRUE(HasValues(reads)) << c.call << " draws nothing here";
      for (std::size_t k = 0; k < c.params.size(); ++k) {
        if (c.unshown.contains(c.params[k].Name)) continue;
        ParamArray without = expected;
        std::erase_if(without, [&](const ParamRec& p) { return p.Name == c.params[k].Name; });
        TCalcIndicatorData* other =
            Manager().RequestIndicatorDataSerie(-1, *serie, calculator, without, serie->AssetIndexer());
        ASSERT_NE(other, nullptr) << c.call;
        EXPECT_NE(Reads(*other), reads) << c.call << " does not read " << c.params[k].Name;
        Manager().UnrequestIndicatorDataSerie(other);
      }
    }
    vm.reset();
  });
}

// The rows whose calculators read what only this thread's asset holds, one of each kind that a test can feed: the
// daily series, the ask series of the book, the trades and other assets' series. A run over the bars reads, at every
// bar, the values worked out below by hand and the values of the calculator made directly over the same series; as
// the last bar forms, tick by tick, a run of that bar reads its new value.

// The trades of minute i of the day: a buyer of nBuy and a seller of nSell at price c, then a cross of neither side.
std::vector<IntraSignal> MinuteTrades(std::size_t i, double c, std::int64_t nBuy, std::int64_t nSell) {
  const TDateTime date = test::TBarCalcSerie::MinuteDate(i);
  const auto number = static_cast<std::uint32_t>(3 * i);
  return {test::TSerieFixture::Trade(date + 1.0 / 86'400, number + 1, c, nBuy, TTradeType::ttBuyer),
          test::TSerieFixture::Trade(date + 2.0 / 86'400, number + 2, c, nSell, TTradeType::ttSeller),
          test::TSerieFixture::Trade(date + 3.0 / 86'400, number + 3, c, 5, TTradeType::ttNone)};
}

// Minute bar i with that high and low, closed at c, with the aggressor split of its trades.
QuoteRec MinuteOf(std::size_t i, double dHigh, double dLow, double c, const std::vector<IntraSignal>& trades) {
  QuoteRec bar = test::TSerieFixture::Bar(test::TBarCalcSerie::MinuteDate(i), c, dHigh, dLow, c, 1000);
  test::TSerieFixture::AddTrades(bar, trades);
  return bar;
}

// A call and the lines that a program reads of it at every bar, worked by hand.
struct TNeedsCase {
  std::string call;
  IndicatorType type;
  ParamArray params;
  std::int64_t nLine;
  std::vector<double> expected;
};

class StrixCalcThreadNeeds : public StrixCalcThreadIndicators {
 protected:
  // Each call alone in a program over the series loaded last: a run over every bar reads the expected values, and
  // the values of the calculator made directly over the program's series.
  void ExpectReads(const std::vector<TNeedsCase>& cases) {
    for (const TNeedsCase& c : cases) {
      LoadProgram("BEGIN Plot(" + c.call + "); END");
      RunAll();
      ASSERT_EQ(vm->Indicators().size(), 1u) << c.call;
      EXPECT_TRUE(vm->Indicators()[0].bShared) << c.call;
      const std::vector<double> plotted = result.Line(0);
      EXPECT_EQ(plotted, c.expected) << c.call;
      TCalcIndicatorPtr direct = test::Calculator(c.type, *serie, c.params);
      ASSERT_EQ(plotted.size(), static_cast<std::size_t>(serie->Count())) << c.call;
      for (std::int32_t bar = 0; bar < serie->Count(); ++bar) {
        double value = 0;
        ASSERT_TRUE(direct->GetBasicItem(bar, value, c.nLine)) << c.call << " bar " << bar;
        EXPECT_DOUBLE_EQ(plotted[static_cast<std::size_t>(bar)], value) << c.call << " bar " << bar;
      }
    }
  }
  // The program's reading of the last bar after it runs that bar again.
  double RunLast(std::string_view call) {
    const std::int32_t last = serie->Count() - 1;
    result.SetBar(last);
    vm->SetCurrentPos(last);
    EXPECT_TRUE(vm->Run()) << call;
    return result.Line(0).back();
  }
};

// The daily bars of the two days before and of the day of the minute bars open at 19, 21 and 20, and reach 40 at
// most and 10 at least. The open of the day before is 21 at every minute bar; the highest high is 40 until a minute
// bar passes it, the lowest low 10.
TEST_F(StrixCalcThreadNeeds, TheDailyRowsReadTheAssetsDailySeries) {
  OnCalc([&] {
    const double today = std::floor(test::TBarCalcSerie::MinuteDate(0));
    TMarketTest::Load(TSerieLevel::lvDay,
                      std::vector<DailyQuoteRec>{test::TSerieFixture::Day(today - 2, 19, 40, 10, 20),
                                                 test::TSerieFixture::Day(today - 1, 21, 22, 18, 20),
                                                 test::TSerieFixture::Day(today, 20, 23, 19, 21)});
    std::vector<QuoteRec> minutes;
    const double highs[] = {25, 26, 41, 30, 44};
    const double lows[] = {12, 11, 13, 14, 12};
    for (std::size_t i = 0; i < 5; ++i) minutes.push_back(MinuteOf(i, highs[i], lows[i], 20, {}));
    Load("BEGIN END", minutes);
    ExpectReads({
        {"OpenDaily(1)", IndicatorType::itOpenDaily, {IntParam("DaysBack", 1)}, 0, {21, 21, 21, 21, 21}},
        {"AllTimeHigh", IndicatorType::itAllTimeHigh, {}, 0, {40, 40, 41, 41, 44}},
        {"AllTimeLow", IndicatorType::itAllTimeLow, {}, 0, {10, 10, 10, 10, 10}},
    });
    // The last bar forms: its high rises past 44, then its low falls below 10.
    LoadProgram("BEGIN Plot(AllTimeHigh); Plot2(AllTimeLow); Plot3(OpenDaily(1)); END");
    RunAll();
    Arrive(TSerieLevel::lvMinute, MinuteOf(4, 46, 12, 20, {}));
    EXPECT_EQ(RunLast("AllTimeHigh"), 46);
    Arrive(TSerieLevel::lvMinute, MinuteOf(4, 46, 9, 20, {}));
    EXPECT_EQ(RunLast("AllTimeHigh"), 46);
    EXPECT_EQ(result.Line(1).back(), 9);
    EXPECT_EQ(result.Line(2).back(), 21);
    vm.reset();
  });
}

// Line 1 is the close of the ask series, the asset's ticker with ".V", at the bar's date, and the bid's own close on
// a bar that the ask series lacks.
TEST_F(StrixCalcThreadNeeds, TheBidAndAskReadsTheAskSeriesOfTheBook) {
  TAssetIdentifier ask = test::c_Petr;
  ask.strTicker += ".V";
  AddStock(ask);
  OnCalc([&] {
    LoadAsset<QuoteRec>(ask, TSerieLevel::lvMinute,
                        {MinuteOf(0, 31, 31, 31, {}), MinuteOf(2, 33, 33, 33, {}), MinuteOf(3, 34, 34, 34, {})});
    Load("BEGIN END", {MinuteOf(0, 20, 20, 20, {}), MinuteOf(1, 21, 21, 21, {}), MinuteOf(2, 22, 22, 22, {}),
                       MinuteOf(3, 23, 23, 23, {})});
    ExpectReads({
        {"BidAsk", IndicatorType::itBidAsk, {}, 0, {20, 21, 22, 23}},
        {"BidAsk|1|", IndicatorType::itBidAsk, {}, 1, {31, 21, 33, 34}},
    });
    vm.reset();
  });
}

// Minute i's buyers take 10 + i and its sellers 4 + 2i, each in one trade: the bought quantity and the balance.
TEST_F(StrixCalcThreadNeeds, TheAggressorRowsReadTheAssetsTrades) {
  OnCalc([&] {
    std::vector<IntraSignal> trades;
    std::vector<QuoteRec> minutes;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto n = static_cast<std::int64_t>(i);
      const std::vector<IntraSignal> minute = MinuteTrades(i, 20, 10 + n, 4 + 2 * n);
      trades.insert(trades.end(), minute.begin(), minute.end());
      minutes.push_back(MinuteOf(i, 21, 19, 20, minute));
    }
    TMarketTest::Load(TSerieLevel::lvTrade, trades);
    Load("BEGIN END", minutes);
    ExpectReads({
        {"AgressionVolBuy", IndicatorType::itVolAgressCompra, {}, 0, {10, 11, 12, 13}},
        {"AgressionVolSell", IndicatorType::itVolAgressVenda, {}, 0, {4, 6, 8, 10}},
        {"AgressionVolBalance", IndicatorType::itVolAgressSaldo, {}, 0, {6, 5, 4, 3}},
    });
    // A buyer of 7 more on the last bar, then a seller of 20.
    LoadProgram("BEGIN Plot(AgressionVolBalance); END");
    RunAll();
    std::vector<IntraSignal> last = MinuteTrades(3, 20, 13, 10);
    last.push_back(
        test::TSerieFixture::Trade(test::TBarCalcSerie::MinuteDate(3) + 4.0 / 86'400, 20, 20, 7, TTradeType::ttBuyer));
    Arrive(TSerieLevel::lvTrade, last.back());
    Arrive(TSerieLevel::lvMinute, MinuteOf(3, 21, 19, 20, last));
    EXPECT_EQ(RunLast("AgressionVolBalance"), 10);
    last.push_back(test::TSerieFixture::Trade(test::TBarCalcSerie::MinuteDate(3) + 5.0 / 86'400, 21, 20, 20,
                                              TTradeType::ttSeller));
    Arrive(TSerieLevel::lvTrade, last.back());
    Arrive(TSerieLevel::lvMinute, MinuteOf(3, 21, 19, 20, last));
    EXPECT_EQ(RunLast("AgressionVolBalance"), -10);
    vm.reset();
  });
}

// Three minutes of trades, each quantity at its price, by buying and selling agent: 10 at 20 (7 from 9, the buyer the
// aggressor), 30 at 20.5 (9 from 7, the seller); 15 at 20 (7 from 3, a cross); 20 at 21 (3 from 7, the buyer) and 5
// at 21 (3 from 4, in the auction). The levels: 20 holds 25 in 2 trades worth 500, 20.5 holds 30 worth 615 and 21
// holds 25 in 2 trades worth 525. Agent 7 bought 25 for 500 and sold 50 for 1035; agent 9 sold 10 for 200 and bought
// 30 for 615. In the last minute alone 21 holds 25, and agent 7 sold 20 for 420.
std::vector<IntraSignal> ProfileTrades() {
  struct TLeg {
    std::size_t nMinute;
    double dPrice;
    std::int64_t nQtd;
    std::int32_t nBuyer, nSeller;
    TTradeType Type;
  };
  const TLeg legs[] = {{0, 20, 10, 7, 9, TTradeType::ttBuyer},
                       {0, 20.5, 30, 9, 7, TTradeType::ttSeller},
                       {1, 20, 15, 7, 3, TTradeType::ttCrossTrade},
                       {2, 21, 20, 3, 7, TTradeType::ttBuyer},
                       {2, 21, 5, 3, 4, TTradeType::ttAuction}};
  std::vector<IntraSignal> trades;
  for (const TLeg& leg : legs) {
    const auto number = static_cast<std::uint32_t>(trades.size() + 1);
    IntraSignal trade = test::TSerieFixture::Trade(test::TBarCalcSerie::MinuteDate(leg.nMinute) + number / 86'400.0,
                                                   number, leg.dPrice, leg.nQtd, leg.Type);
    trade.nBuyAgent = leg.nBuyer;
    trade.nSellAgent = leg.nSeller;
    trades.push_back(trade);
  }
  return trades;
}

TEST_F(StrixCalcThreadNeeds, TheVolumeProfileRowsReadTheProfileOfTheAssetsTrades) {
  OnCalc([&] {
    const std::vector<IntraSignal> trades = ProfileTrades();
    std::vector<QuoteRec> minutes;
    for (std::size_t i = 0; i < 3; ++i) {
      std::vector<IntraSignal> minute;
      for (const IntraSignal& trade : trades) {
        if (trade.dtDate >= test::TBarCalcSerie::MinuteDate(i) && trade.dtDate < test::TBarCalcSerie::MinuteDate(i + 1))
          minute.push_back(trade);
      }
      minutes.push_back(MinuteOf(i, 21, 20, 20, minute));
    }
    TMarketTest::Load(TSerieLevel::lvTrade, trades);
    Load("BEGIN END", minutes);
    using enum IndicatorType;
    // The profile's parameters as the table hands them: the single value's kind first.
    const auto profile = [](std::int64_t nReturn, std::int64_t nInterval, std::int64_t nOffset, std::int64_t nType,
                            std::array<bool, 3> switches = {true, true, true}) {
      const auto flag = [](std::string name, bool bOn) {
        return ParamRec{.Name = std::move(name), .ParamType = TLanguageDataType::dtBoolean, .Value = bOn ? 1 : 0};
      };
      return ParamArray{IntParam("ReturnType", nReturn),   IntParam("Interval", nInterval),
                        IntParam("Offset", nOffset),       IntParam("VolumeType", nType),
                        flag("ShowStandard", switches[0]), flag("ShowAuction", switches[1]),
                        flag("ShowCross", switches[2])};
    };
    const auto agent = [](std::int64_t nReturn, std::int64_t nAgent, std::int64_t nInterval) {
      return ParamArray{IntParam("ReturnType", nReturn), IntParam("AgentFilter", nAgent),
                        IntParam("Interval", nInterval)};
    };
    ExpectReads({
        // One agent's figures, at the last bar alone.
        {"VolumeAgent(7, 0)", itVolumeProfile, agent(0, 7, 0), 0, {0, 0, 1535}},
        {"VolumeAgent(9, 0)", itVolumeProfile, agent(0, 9, 0), 0, {0, 0, 815}},
        {"VolumeAgent(7, 1)", itVolumeProfile, agent(0, 7, 1), 0, {0, 0, 420}},
        {"AvgAgent(7, 0)", itVolumeProfile, agent(1, 7, 0), 0, {0, 0, 1535.0 / 75}},
        {"BalanceAgent(7, 0)", itVolumeProfile, agent(2, 7, 0), 0, {0, 0, -535}},
        {"BalanceAgent(9, 0)", itVolumeProfile, agent(2, 9, 0), 0, {0, 0, 415}},
        // The largest level of the session, of the last minute, and of the last three minutes.
        {"HighestVolumePrice(2)", itVolumeProfile, profile(3, 2, 1, 1), 0, {20.5, 20.5, 20.5}},
        {"HighestVolume(2)", itVolumeProfile, profile(4, 2, 1, 1), 0, {30, 30, 30}},
        {"HighestVolume(1, 1)", itVolumeProfile, profile(4, 1, 1, 1), 0, {25, 25, 25}},
        {"HighestVolume(1, 3)", itVolumeProfile, profile(4, 1, 3, 1), 0, {30, 30, 30}},
        // Without the standard trades only the cross and the auction count.
        {"HighestVolume(2, 1, 1, FALSE)", itVolumeProfile, profile(4, 2, 1, 1, {false, true, true}), 0, {15, 15, 15}},
        {"HighestVolumePrice(2, 1, 1, FALSE)",
         itVolumeProfile,
         profile(3, 2, 1, 1, {false, true, true}),
         0,
         {20, 20, 20}},
        // The size at a price: its worth, its quantity, its trades; without the auction or the cross.
        {"VolumeAtPrice(2)|20.0|",
         itVolumeProfile,
         profile(5, 2, 1, 0),
         std::bit_cast<std::int64_t>(20.0),
         {500, 500, 500}},
        {"VolumeAtPrice(2, 1, 1)|21|",
         itVolumeProfile,
         profile(5, 2, 1, 1),
         std::bit_cast<std::int64_t>(21.0),
         {25, 25, 25}},
        {"VolumeAtPrice(2, 1, 2)|21|",
         itVolumeProfile,
         profile(5, 2, 1, 2),
         std::bit_cast<std::int64_t>(21.0),
         {2, 2, 2}},
        {"VolumeAtPrice(2, 1, 1, TRUE, FALSE)|21|",
         itVolumeProfile,
         profile(5, 2, 1, 1, {true, false, true}),
         std::bit_cast<std::int64_t>(21.0),
         {20, 20, 20}},
        {"VolumeAtPrice(2, 1, 1, TRUE, TRUE, FALSE)|20|",
         itVolumeProfile,
         profile(5, 2, 1, 1, {true, true, false}),
         std::bit_cast<std::int64_t>(20.0),
         {10, 10, 10}},
    });
    // Live: agent 7 buys 40 more at 21 in the last minute, worth 840; the level of 21 becomes the largest, with 65.
    LoadProgram("BEGIN Plot(VolumeAgent(7, 0)); Plot2(HighestVolume(2)); Plot3(HighestVolumePrice(2)); END");
    RunAll();
    IntraSignal trade =
        test::TSerieFixture::Trade(test::TBarCalcSerie::MinuteDate(2) + 10 / 86'400.0, 6, 21, 40, TTradeType::ttBuyer);
    trade.nBuyAgent = 7;
    trade.nSellAgent = 3;
    std::vector<IntraSignal> last = {trades[3], trades[4], trade};
    Arrive(TSerieLevel::lvTrade, trade);
    Arrive(TSerieLevel::lvMinute, MinuteOf(2, 21, 20, 20, last));
    EXPECT_EQ(RunLast("VolumeAgent(7, 0)"), 2375);
    EXPECT_EQ(result.Line(1).back(), 65);
    EXPECT_EQ(result.Line(2).back(), 21);
    vm.reset();
  });
}

// The bitcoin future and its spot pair in reais, daily. The price member gives the spot's close whatever line is
// read; the spread is the future less the spot.
TEST_F(StrixCalcThreadNeeds, TheCryptoRowsReadOtherAssetsSeries) {
  const auto days = [](const std::vector<double>& closes) {
    std::vector<DailyQuoteRec> items;
    for (std::size_t i = 0; i < closes.size(); ++i) {
      const double c = closes[i];
      items.push_back(test::TSerieFixture::Day(test::June(1) + static_cast<double>(i), c, c, c, c));
    }
    return items;
  };
  OnCalc([&] {
    LoadAsset(TAssetIdentifier{"BITFUT", 'F'}, TSerieLevel::lvDay, days({100, 110, 120}));
    LoadAsset(TAssetIdentifier{"BTC/BRL", 16}, TSerieLevel::lvDay, days({90, 95, 99}));
    serie = &TMarketTest::Load(TSerieLevel::lvDay, days({1, 1, 1}));
    const ParamArray reais = {IntParam("SignalType", 0)};
    ExpectReads({
        {"BTCPrice(0)", IndicatorType::itBTCPrice, reais, 0, {90, 95, 99}},
        {"BTCPrice(0)|2|", IndicatorType::itBTCPrice, reais, 2, {90, 95, 99}},
        {"BTCSpread(0)", IndicatorType::itBTCSpread, reais, 0, {10, 15, 21}},
    });
    vm.reset();
  });
}

}  // namespace
}  // namespace velmar

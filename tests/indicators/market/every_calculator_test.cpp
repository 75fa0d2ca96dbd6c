// The rule that every market calculator keeps, on the real calculation thread: fed bar by bar with several ticks a
// bar, cancelled trades and edited bars, it shows what a full calculation over the same bars shows.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/calc_data.h"
#include "indicators/market/market_fixture.h"
#include "series/calc_adjust_asset.h"
#include "support/tick_feed.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class EveryCalculator : public TMarketTest {};

struct TFeedCase {
  const char* name;
  IndicatorType type;
  ParamArray params;
  TSerieLevel level = TSerieLevel::lvMinute;  // daily bars are a day apart
};

// A close for bar i and tick k that rises and falls in swings, with flat stretches.
double Close(int i, int k) {
  return 100 + 6 * std::sin(i * 0.35) + 2 * std::sin(i * 1.3) + (i % 5 == 0 ? 0 : k * 0.3) - (i % 7 == 3 ? 2 : 0);
}

// Minute bar i after tick k: opened at its first close, with a range around its closes and volumes with fractions that
// grow by tick. Bars 27 to 30 trade nothing and the feed's edits of older bars miss them: a window of four of them
// has no volume.
TTestBar FeedBar(int i, int k) {
  double high = Close(i, 0);
  double low = Close(i, 0);
  for (int t = 0; t <= k; ++t) {
    high = std::max(high, Close(i, t));
    low = std::min(low, Close(i, t));
  }
  const double volume = i % 9 == 4 || (i >= 27 && i <= 30) ? 0 : 1000.1 + 150.35 * k + 37.07 * (i % 4);
  return {.dtDate = TBarCalcSerie::MinuteDate(static_cast<std::size_t>(i)),
          .dOpen = Close(i, 0),
          .dHigh = high + 0.5 * (i % 3),
          .dLow = low - 0.25 * (i % 2),
          .dClose = Close(i, k),
          .dVolume = volume,
          .dQuantity = volume / 10,
          .dTrades = 5.0 + k,
          .dAggressorVolume = volume * 0.6,
          .dAggressorQuantity = volume / 20};
}

// The minute bars of the second asset that the cross-asset calculators read: every third minute missing, two bars
// in some others' place half a minute on, and a day before the chart's first.
std::vector<QuoteRec> OtherBars(int nBars) {
  std::vector<QuoteRec> bars;
  bars.push_back(TSerieFixture::Bar(TBarCalcSerie::MinuteDate(0) - 1, 40, 41, 39, 40.5, 900));
  for (int i = 0; i < nBars; ++i) {
    if (i % 3 == 2) continue;
    const double close = 50 + 4 * std::sin(i * 0.4) + (i % 4) * 0.2;
    const TDateTime date = TBarCalcSerie::MinuteDate(static_cast<std::size_t>(i));
    bars.push_back(TSerieFixture::Bar(date, close - 0.2, close + 0.7, close - 0.9, close, 100.0 + i));
    if (i % 7 == 4) bars.push_back(TSerieFixture::Bar(date + 0.5 / 1440, close, close + 1, close - 1, close + 0.3, 7));
  }
  return bars;
}

// Merged by time, an update cannot take back the tail that a calculation folded into the last bar, and aligned from
// the last bar every bar moves when the chart grows alone: only the alignment at or after each bar follows ticks.
// Day i of the daily form of the feed.
TDateTime DayDate(int i) { return std::floor(TBarCalcSerie::MinuteDate(0)) + i; }

// Daily closes of the reference that the beta reads, a day apart from the chart's first day.
std::vector<DailyQuoteRec> ReferenceDays(int nDays) {
  std::vector<DailyQuoteRec> days;
  for (int i = 0; i < nDays; ++i) {
    const double close = 80 + 3 * std::sin(i * 0.7) + (i % 3) * 0.4;
    days.push_back(TSerieFixture::Day(DayDate(i), close, close + 1, close - 1, close, 1000));
  }
  return days;
}

ParamArray Overlay(std::int64_t adjust) {
  return {TextParam("AssetName", c_Vale.ToString()), IntParam("Adjust", adjust), IntParam("Interval", 1),
          IntParam("Offset", 1), IntParam("Factor", 1)};
}

// The candle code's period, kind and sixteen weights, each of its own size.
ParamArray CandleCode(std::int64_t nPeriod, std::int64_t nKind) {
  ParamArray params{IntParam("c_strPeriodoDeCalculoDaMediaMovel", nPeriod), IntParam("c_strTipoDeMedia", nKind)};
  const char* weights[] = {"c_strSombrasIguaisOuSuperiorMaior",
                           "c_strSombraInferiorMaiorQueSuperior",
                           "c_strPesoCorpoCor",
                           "c_strPesoCorpoPequeno",
                           "c_strPesoCorpoMedio",
                           "c_strPesoCorpoGrande",
                           "c_strPesosSombraSuperiorSem",
                           "c_strPesosSombraSuperiorPequena",
                           "c_strPesosSombraSuperiorMedia",
                           "c_strPesosSombraSuperiorGrande",
                           "c_strPesosSombraInferiorSem",
                           "c_strPesosSombraInferiorPequena",
                           "c_strPesosSombraInferiorMedia",
                           "c_strPesosSombraInferiorGrande"};
  std::int64_t nWeight = 1;
  for (const char* name : weights) params.push_back(IntParam(name, nWeight++ * 3 % 17));
  return params;
}

TEST_F(EveryCalculator, TickByTickEqualsAFullCalculation) {
  const TAssetIdentifier index{"ITUB4", 'B'};
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, OtherBars(90));
    LoadAsset<DailyQuoteRec>(c_Vale, TSerieLevel::lvDay, ReferenceDays(90));
    std::vector<QuoteRec> indexBars = OtherBars(85);
    for (QuoteRec& bar : indexBars) bar.dClose = bar.dClose / 2 + 3;
    LoadAsset<QuoteRec>(index, TSerieLevel::lvMinute, indexBars);
    // A future and its coin's spot pair, the spot missing some minutes of its own.
    LoadAsset<QuoteRec>({"BITFUT", 'F'}, TSerieLevel::lvMinute, OtherBars(88));
    std::vector<QuoteRec> spotBars = OtherBars(86);
    std::erase_if(spotBars, [&](const QuoteRec& bar) { return std::fmod(bar.dClose, 1) < 0.1; });
    for (QuoteRec& bar : spotBars) bar.dClose -= 1.5;
    LoadAsset<QuoteRec>({"BTC/BRL", 16}, TSerieLevel::lvMinute, spotBars);
    std::vector<DailyQuoteRec> futureDays = ReferenceDays(70);
    std::erase_if(futureDays, [](const DailyQuoteRec& day) { return static_cast<int>(day.dClose * 10) % 4 == 0; });
    LoadAsset<DailyQuoteRec>({"BITFUT", 'F'}, TSerieLevel::lvDay, futureDays);
    // The same dividends on the chart's asset and on the one that computes from scratch.
    for (const TAssetIdentifier& AssetID : {c_Petr, c_Vale}) {
      std::vector<TAdjustmentRec> events;
      for (int month = 0; month < 6; ++month) {
        events.push_back({.AssetID = AssetID,
                          .atTipo = AdjustType::ajtDividendo,
                          .dValue = 0.2 + 0.05 * month,
                          .dtAjuste = IncMonth(DayDate(0), -8 + month * 2) + 3,
                          .bAfetaPreco = true});
      }
      Loader().GetAsset(AssetID)->CalcData()->AdjustAsset()->AddAdjustList(events, ListChecksum(events));
    }
  });
  const TFeedCase cases[] = {
      {"Asset price overlay, at or after", itAssetPriceOverlay, Overlay(3)},
      {"Price comparison", itComparePrice, {IntParam(c_Vale.ToString(), 0)}},
      {"Index pair", itIndexPair, {IntParam(c_Vale.ToString(), 0), IntParam(index.ToString(), 1)}},
      {"Bitcoin future and spot prices", itBTCPrice, {}},
      {"Bitcoin spread", itBTCSpread, {IntParam("SignalType", 0)}},
      {"Volume evolution by exchange",
       itExchangeEvolution,
       {IntParam("vType", 0), IntParam(c_Vale.ToString(), 0), IntParam("BITFUT_F_0", 0)},
       TSerieLevel::lvDay},
      {"Crypto market dominance",
       itCriptoMarketDominance,
       {IntParam(c_Vale.ToString(), 0), IntParam("BITFUT_F_0", 0), IntParam("ITUB4_B_0", -1)},
       TSerieLevel::lvDay},
      {"Crypto metric, daily", itCriptoHashRate, {IntParam(c_Vale.ToString(), 0)}, TSerieLevel::lvDay},
      {"Crypto metric, intraday", itCriptoMarketCap, {IntParam(c_Vale.ToString(), 0)}},
      {"Dividend yield", itDividendYield, {}, TSerieLevel::lvDay},
      {"Dividend yield, annualised", itDividendYield, {IntParam("TypeTime", 2)}, TSerieLevel::lvDay},
      {"Beta index", itBetaIndex, {IntParam("Period", 6), IntParam(c_Vale.ToString(), 0)}, TSerieLevel::lvDay},
      {"Darvas box", itDarvasBox, {}},
      {"Linear regression channel", itLinearRegressionChannel, {IntParam("Length", 20)}},
      {"Linear regression channel, two points and excursions",
       itLinearRegressionChannel,
       {IntParam("Length", 12), IntParam("TwoPoints", 1), IntParam("UseUpperDev", 0), IntParam("UseLowerDev", 0)}},
      {"Candle code, arithmetic", itCandleCodeIndicator, CandleCode(3, 0)},
      {"Candle code, exponential", itCandleCodeIndicator, CandleCode(4, 1)},
      {"Candle code, Welles", itCandleCodeIndicator, CandleCode(3, 2)},
      {"Candle code, weighted", itCandleCodeIndicator, CandleCode(5, 3)},
      {"Candle code, ADX", itCandleCodeIndicator, CandleCode(3, 4)},
      {"Candle code, Mirto", itCandleCodeIndicator, CandleCode(2, 5)},
      {"Candle code, one bar", itCandleCodeIndicator, CandleCode(1, 1)},
      {"Bottom finder", itBottomFinder, {}},
      {"Pullback finder", itPullbackFinder, {IntParam("nPeriod", 5), IntParam("Periodo", 6)}},
      {"Regression, line", itRegression, {IntParam("nPeriod", 12)}},
      {"Regression, quadratic, highs",
       itRegression,
       {IntParam("nPeriod", 20), IntParam("Type", 4), IntParam("vType", 2)}},
  };
  constexpr int c_nBars = 80;
  constexpr int c_nTicks = 3;
  std::int32_t nMainID = 1;
  for (const TFeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnCalc([&] {
      const auto Bar = [&](int i, int k) {
        TTestBar bar = FeedBar(i, k);
        if (c.level == TSerieLevel::lvDay) bar.dtDate = DayDate(i);
        return bar;
      };
      TBarCalcSerie& serie = Serie({Bar(0, 0)}, c.level);
      TCalcIndicatorData* live = Request(nMainID, serie, c.type, c.params);
      ASSERT_NE(live, nullptr);
      const auto expectFull = [&](const std::string& where) {
        ExpectLines(live->Values(), FullLines(serie, c.type, c.params, c.level), where);
      };
      bool bAnyValue = false;
      FeedTickByTick(serie, {.nBars = c_nBars, .nTicks = c_nTicks}, Bar, expectFull);
      for (const std::vector<double>& line : live->Values()) {
        for (const double value : line) bAnyValue = bAnyValue || (value != 0 && value != NoValue);
      }
      // The table proves nothing for a calculator that never computed.
      EXPECT_TRUE(bAnyValue) << c.name;
      Manager().UnrequestIndicatorDataSerie(nMainID++);
    });
  }
}

// Minute bar i of the real series after tick k: the prices and volumes above with the aggressors' quantities, thirty
// bars a day from Monday the 8th.
QuoteRec RealBar(int i, int k) {
  const TTestBar b = FeedBar(i, k);
  QuoteRec bar = TSerieFixture::Bar(June(8 + i / 30, 10, i % 30), b.dOpen, b.dHigh, b.dLow, b.dClose, b.dVolume);
  bar.nQtd = static_cast<std::int64_t>(b.dQuantity);
  bar.nAgrQtdBuy = static_cast<std::int64_t>(b.dAggressorQuantity) + 3 * (i % 5);
  bar.nAgrQtdSell = static_cast<std::int64_t>(b.dAggressorQuantity) + 2 * (i % 7) + k;
  return bar;
}

// The days of the real series with their settlements; the last one is not published.
std::vector<DailyQuoteRec> RealDays() {
  std::vector<DailyQuoteRec> days;
  for (const auto& [nDay, dAjuste] : {std::pair{5, 99.5}, {8, 100.25}, {9, 101.5}, {10, 0.0}}) {
    DailyQuoteRec day = TSerieFixture::Day(June(nDay), 100, 104, 96, 101, 50'000);
    day.sAjuste = dAjuste;
    days.push_back(day);
  }
  return days;
}

struct TRealCase {
  const char* name;
  IndicatorType type;
  ParamArray params;
  bool bValues = true;        // false for a calculator whose lines hold only 0
  bool bEarlierEdits = true;  // false where a bar left unchanged keeps what an earlier bar's old state gave it
};

// The same rule over the asset's own minute series, for the calculators that read more than a bar's prices: each
// tick, cancellation and edit arrives as the series' own item, and a calculation over the same bars of the other
// asset is the reference.
TEST_F(EveryCalculator, TickByTickOverRealMinutesEqualsAFullCalculation) {
  const TRealCase cases[] = {
      {"Settlement line", itGraficoAjuste, {}},
      {"Implied volatility of a series that is no option's", itImplicitVolatility, {}, false},
      {"Bottom finder over the shared minutes", itBottomFinder, {}},
      {"Pullback finder over the shared minutes", itPullbackFinder, {IntParam("nPeriod", 5), IntParam("Periodo", 6)}},
      {"Candle code over the shared minutes", itCandleCodeIndicator, CandleCode(3, 1)},
      // The partners' calculators over the shared minutes. The Zorvik force only with its defaults: the volatility
      // mode reads a bar's own old state and the power meter filter counts only in updates.
      {"Zorvik force", itZorvikForce, {}},
      {"Qzv 0800", itQzv0800, {}, true, false},
      {"Qzv 1300", itQzv1200, {}, true, false},
      {"Qzv 1800", itQzv1800, {}, true, false},
      {"Qzv Alaska Square", itQzvAlaskaSquare, {}, true, false},
      {"Qzv robot", itQzvRobot, {}, true, false},
      {"Ulvane robot",
       itUlvaneRobot,
       {IntParam("nUlvaneKeltnerPeriod", 6), FloatParam("dUlvaneKeltnerDeviation", 0.8)}},
      {"Ulvane robot on the channel",
       itUlvaneRobot,
       {IntParam("urcmCloseMode", 1), IntParam("nUlvaneKeltnerPeriod", 5), FloatParam("dUlvaneKeltnerDeviation", 0.5),
        IntParam("nUlvaneAveragePeriod", 4)}},
      {"Morvane robot", itMorvaneRobot, {IntParam("nKeltnerInterval", 6), IntParam("nEntryCandle", 2)}},
      {"Drusk arithmetic", itDrusk, {IntParam("nPeriod1", 3), IntParam("nPeriod2", 8), IntParam("nPeriodRef", 5)}},
      {"Drusk exponential and weighted",
       itDrusk,
       {IntParam("nPeriod1", 4), IntParam("kaType1", Ord(RuvAverageType::kaExponential)), IntParam("nPeriod2", 5),
        IntParam("kaType2", Ord(RuvAverageType::kaWeighted)), IntParam("nPeriodRef", 7),
        IntParam("kaTypeRef", Ord(RuvAverageType::kaWelles))}},
      {"Drusk ADX and Mirto",
       itDrusk,
       {IntParam("nPeriod1", 3), IntParam("kaType1", Ord(RuvAverageType::kaADX)), IntParam("nPeriod2", 6),
        IntParam("kaType2", Ord(RuvAverageType::kaMirto)), IntParam("nPeriodRef", 4)}},
      {"Mirto", itMirto, {}},
      {"Wendro", itWendro, {IntParam("nPeriod", 6), IntParam("sFirstMultiplier", 618)}},
      {"Wendro double",
       itWendroDouble,
       {IntParam("nPeriod", 4), IntParam("sFirstMultiplier", 382), IntParam("sSecondMultiplier", 786)}},
      {"Wendro series", itWendroSerie, {IntParam("nPeriod", 7)}},
      {"Yarvo", itYarvoSossegado, {}},
      {"Kesh VIX-Fix rank",
       itKeshImplicitVolatility,
       {IntParam("VixFix", 1), IntParam("VixFixLength", 10), IntParam("VixFixRank", 12), IntParam("DaysToExpire", 3)}},
      {"Kesh VIX-Fix skew",
       itKeshImplicitVolatility,
       {IntParam("VixFix", 1), IntParam("VixFixLength", 8), IntParam("DaysToExpire", 3),
        IntParam("VolatilityChoice", 3)}},
      {"Kesh model percentile",
       itKeshImplicitVolatility,
       {IntParam("DaysToExpire", 5), IntParam("ModelIVRank", 9), IntParam("VolatilityChoice", 2)}},
      {"Kesh model skew", itKeshImplicitVolatility, {IntParam("DaysToExpire", 4), IntParam("VolatilityChoice", 3)}},
      {"Jvx tracker", itJvxRastreador, {}},
      {"Jvx oscillator", itJvxOscilador, {}},
      {"Ecocardiograma reference line, prior close", itEcocardiogramaFreq, {}},
      {"Ecocardiograma reference line, day's open", itEcocardiogramaFreq, {IntParam("PriorCoteType", 1)}},
      {"Ecocardiograma panel with its VWAP line",
       itEcocardiograma,
       {IntParam("ShowIndicator", 1), IntParam("IndicatorVWAP", Ord(itVWAP))}},
  };
  constexpr int c_nBars = 80;
  constexpr int c_nTicks = 3;
  std::int32_t nMainID = 1;
  for (const TRealCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnCalc([&] {
      std::vector<QuoteRec> bars{RealBar(0, 0)};
      for (const TAssetIdentifier& AssetID : {c_Petr, c_Vale}) {
        Load<DailyQuoteRec>(TSerieLevel::lvDay, RealDays(), AssetID);
        Load<QuoteRec>(TSerieLevel::lvMinute, bars, AssetID);
      }
      TCalcIndicatorData* live = RequestMinutes(nMainID, c.type, c.params);
      ASSERT_NE(live, nullptr);
      const auto expectFull = [&](const std::string& where) {
        Load<QuoteRec>(TSerieLevel::lvMinute, bars, c_Vale);
        TCalcIndicatorData* full =
            Other().RequestIndicatorDataSerie(99, TSerieLevel::lvMinute, 1, 1, c.type, c.params, nullptr);
        ASSERT_NE(full, nullptr) << where;
        ExpectLines(live->Values(), full->Values(), where);
        Other().UnrequestIndicatorDataSerie(99);
      };
      const auto arrive = [&](std::size_t i, const QuoteRec& bar) {
        if (i == bars.size()) bars.push_back(bar);
        bars[i] = bar;
        Arrive(TSerieLevel::lvMinute, bar);
      };
      for (int i = 0; i < c_nBars; ++i) {
        for (int k = 0; k < c_nTicks; ++k) {
          const std::string where = std::string(c.name) + " bar " + std::to_string(i) + " tick " + std::to_string(k);
          if (i > 0 || k > 0) arrive(static_cast<std::size_t>(i), RealBar(i, k));
          expectFull(where);
          // A cancelled trade takes the last bar's high back; an edited one changes a bar two back.
          if (k == 1 && i % 4 == 2) {
            QuoteRec bar = bars.back();
            bar.dMax = std::max(bar.dOpen, bar.dClose);
            bar.nAgrQtdBuy -= 5;
            arrive(bars.size() - 1, bar);
            expectFull(where + " cancelled");
          }
          if (c.bEarlierEdits && k == 2 && i % 5 == 3) {
            QuoteRec bar = bars[static_cast<std::size_t>(i - 2)];
            bar.dClose += 0.4;
            bar.dMin -= 1;
            bar.nQtd += 50;
            arrive(static_cast<std::size_t>(i - 2), bar);
            expectFull(where + " edited");
          }
        }
      }
      bool bAnyValue = false;
      for (const std::vector<double>& line : live->Values()) {
        for (const double value : line) bAnyValue = bAnyValue || (value != 0 && value != NoValue);
      }
      EXPECT_EQ(bAnyValue, c.bValues) << c.name;
      Manager().UnrequestIndicatorDataSerie(nMainID++);
      // Nothing that it requested stays behind.
      EXPECT_EQ(Manager().IndicatorCount(), 0);
    });
  }
}

}  // namespace
}  // namespace velmar::test

// The candle quantifier's classes and weights, worked out by hand, and the candle code calculator over it: its
// window, its smoothing, and its updates of the last bar.
#include <gtest/gtest.h>

#include "indicators/market/candle_code_calc_sgdb.h"
#include "indicators/market/candle_quantification.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// Weights that tell the parts of a score apart.
const TPesosDoji c_Doji{.SombrasIguaisOuSuperiorMaior = 9, .SombraInferiorMaiorQueSuperior = 11};
const TPesosDoCorpo c_Body{.Cor = 1, .CorpoPequeno = 2, .CorpoMedio = 4, .CorpoGrande = 8};
const TPesosDasSombras c_Upper{.SemSombra = 16, .SombraPequena = 32, .SombraMedia = 64, .SombraGrande = 128};
const TPesosDasSombras c_Lower{.SemSombra = 5, .SombraPequena = 7, .SombraMedia = 100, .SombraGrande = 200};

TQuantificaCandles Quantifier(std::vector<TCandlestick> candles) {
  return TQuantificaCandles(std::move(candles), c_Doji, c_Body, c_Upper, c_Lower);
}

struct TScoreCase {
  const char* name;
  std::vector<TCandlestick> window;  // open, high, low, close; the newest last
  double dCode;
};

TEST(CandleQuantification, ScoresTheNewestCandle) {
  const TScoreCase cases[] = {
      // Bodies 0.5, 0.2, 2: limits 0.9 -+ 0.48, a large rising body. No upper shadow; the lower limit 0.135 is not
      // negative, so no lower shadow also counts as small: 1 + 8 + 16 + 5 + 7.
      {"rising, large, no shadows", {{10, 11, 9, 10.5}, {10, 10.6, 9.8, 10.2}, {10, 12, 10, 12}}, 37},
      // A large falling body scores 0, the upper shadow 0.2 is medium (limits 0.089, 0.211) and the lower one of 1
      // large (upper limit 0.54): only the medium upper weight.
      {"falling, large, medium upper, large lower",
       {{10, 10.4, 9.9, 10.1}, {10, 10.15, 9.95, 10.1}, {10, 10.15, 9.9, 10.1}, {12, 12.2, 9, 10}},
       64},
      // Open equal to close with shadows of 1 each: colour and the equal-shadow weight, a large upper shadow (upper
      // limit 0.70) and a lower one above its upper limit 0.76, which scores nothing.
      {"doji, equal shadows", {{10, 10.5, 9.5, 10.2}, {10, 10.2, 9.9, 10.1}, {10, 11, 9, 10}}, 1 + 9 + 128},
      // A longer lower shadow takes the other doji weight; the upper shadow 0.2 is large (upper limit 0.16), the
      // lower 0.5 medium (limits 0.35, 0.65), which scores the constant 1.
      {"doji, longer lower shadow",
       {{10, 10.3, 9.8, 10.2}, {10, 10.2, 9.2, 10.1}, {10, 10.2, 9.5, 10}},
       1 + 11 + 128 + 1},
      // Equal candles have no deviation: both limits are the mean, so every body and shadow is small.
      {"equal candles", {{10, 11, 9.5, 11}, {10, 11, 9.5, 11}, {10, 11, 9.5, 11}}, 1 + 2 + 16 + 7},
      // A small falling body (limits 2.7 -+ 1.13) takes the medium body weight; equal upper shadows are small, and
      // the lower 0.4 is small too (lower limit 0.73).
      {"falling, small", {{10, 14.5, 8, 14}, {10, 10.5, 5, 6}, {10, 10.5, 9.5, 9.9}}, 4 + 32 + 7},
  };
  for (const TScoreCase& c : cases) EXPECT_EQ(Quantifier(c.window).ObterValor(), c.dCode) << c.name;
}

TEST(CandleQuantification, SlidesAndReplacesTheNewestCandle) {
  const TCandlestick a{10, 11, 9, 10.5};
  const TCandlestick b{10, 10.6, 9.8, 10.2};
  const TCandlestick c{10, 12, 10, 12};
  const TCandlestick d{12, 12.2, 9, 10};
  TQuantificaCandles q = Quantifier({a, b, c});
  // The window b, c, d scores as one built from them.
  EXPECT_EQ(q.AdicionarNovoCandle(d), Quantifier({b, c, d}).ObterValor());
  EXPECT_EQ(q.Candles().size(), 3u);
  q.AtualizarUltimoCandle(c);
  EXPECT_EQ(q.ObterValor(), Quantifier({b, c, c}).ObterValor());
  EXPECT_EQ(q.Candles().back().Fechamento(), 12);
}

TEST(CandleQuantification, RefusesAWindowOfOneCandle) {
  TQuantificaCandles q = Quantifier({{10, 11, 9, 10.5}, {10, 12, 10, 12}});
  const double before = q.ObterValor();
  try {
    q.DefinirValores({{10, 10, 10, 10}});
    FAIL() << "no exception";
  } catch (const EQuantificaCandles& e) {
    EXPECT_STREQ(e.what(), "O parâmetro \"ACandlestickList\" deve conter no mínimo 2 elementos");
  }
  EXPECT_EQ(q.Candles().size(), 2u);
  EXPECT_EQ(q.ObterValor(), before);
  EXPECT_THROW(Quantifier({}), EQuantificaCandles);
}

using CandleCode = TMarketTest;

// The period, the kind and the weights above.
ParamArray Code(std::int64_t nPeriod, RuvAverageType kind) {
  return {IntParam("c_strPeriodoDeCalculoDaMediaMovel", nPeriod),
          IntParam("c_strTipoDeMedia", static_cast<std::int64_t>(kind)),
          IntParam("c_strSombrasIguaisOuSuperiorMaior", c_Doji.SombrasIguaisOuSuperiorMaior),
          IntParam("c_strSombraInferiorMaiorQueSuperior", c_Doji.SombraInferiorMaiorQueSuperior),
          IntParam("c_strPesoCorpoCor", c_Body.Cor),
          IntParam("c_strPesoCorpoPequeno", c_Body.CorpoPequeno),
          IntParam("c_strPesoCorpoMedio", c_Body.CorpoMedio),
          IntParam("c_strPesoCorpoGrande", c_Body.CorpoGrande),
          IntParam("c_strPesosSombraSuperiorSem", c_Upper.SemSombra),
          IntParam("c_strPesosSombraSuperiorPequena", c_Upper.SombraPequena),
          IntParam("c_strPesosSombraSuperiorMedia", c_Upper.SombraMedia),
          IntParam("c_strPesosSombraSuperiorGrande", c_Upper.SombraGrande),
          IntParam("c_strPesosSombraInferiorSem", c_Lower.SemSombra),
          IntParam("c_strPesosSombraInferiorPequena", c_Lower.SombraPequena),
          IntParam("c_strPesosSombraInferiorMedia", c_Lower.SombraMedia),
          IntParam("c_strPesosSombraInferiorGrande", c_Lower.SombraGrande)};
}

// Bars of one candle each: open, high, low, close.
std::vector<TTestBar> Candles(std::size_t nCount, const TCandlestick& candle) {
  std::vector<TTestBar> bars;
  for (std::size_t i = 0; i < nCount; ++i) {
    bars.push_back({.dtDate = TBarCalcSerie::MinuteDate(i),
                    .dOpen = candle.Abertura(),
                    .dHigh = candle.Maximo(),
                    .dLow = candle.Minimo(),
                    .dClose = candle.Fechamento()});
  }
  return bars;
}

TEST_F(CandleCode, ReadsItsKeysAndScoresFromTheFiftyFifthBar) {
  OnCalc([&] {
    // 56 equal rising candles: with P = 1 bars 54 and 55 score 26 each.
    TBarCalcSerie& serie = Serie(Candles(56, {10, 11, 9.5, 11}));
    auto* code =
        dynamic_cast<TCandleCodeCalcSGDB*>(Request(1, serie, itCandleCodeIndicator, Code(1, RuvAverageType::kaWelles)));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Period(), 1);
    EXPECT_EQ(code->Kind(), RuvAverageType::kaWelles);
    EXPECT_EQ(code->PesosDoji().SombraInferiorMaiorQueSuperior, 11);
    EXPECT_EQ(code->PesosDoCorpo().CorpoGrande, 8);
    EXPECT_EQ(code->PesosDaSombraSuperior().SombraMedia, 64);
    EXPECT_EQ(code->PesosDaSombraInferior().SombraGrande, 200);
    ExpectLines(code->Values(), {{26, 26}}, "two codes");
    // The last bar becomes a large rising candle without shadows against 55 equal ones: limits 1 + (1.5 / 55) -+
    // a deviation's half, body 2.5 large; no upper shadow, no lower one and a lower limit above 0.
    serie.ChangeBar(55,
                    {.dtDate = TBarCalcSerie::MinuteDate(55), .dOpen = 10, .dHigh = 12.5, .dLow = 10, .dClose = 12.5});
    ExpectLines(code->Values(), {{26, 1 + 8 + 16 + 5 + 7}}, "the last bar");
    Manager().UnrequestIndicatorDataSerie(1);

    // With P = 3, 57 bars give one mean of three codes; 56 give none.
    TBarCalcSerie& three = Serie(Candles(57, {10, 11, 9.5, 11}));
    ExpectLines(Request(2, three, itCandleCodeIndicator, Code(3, RuvAverageType::kaArithmetic))->Values(), {{26}},
                "period 3");
    Manager().UnrequestIndicatorDataSerie(2);
    TBarCalcSerie& short_ = Serie(Candles(56, {10, 11, 9.5, 11}));
    ExpectLines(Request(3, short_, itCandleCodeIndicator, Code(3, RuvAverageType::kaArithmetic))->Values(), {{}},
                "too few bars");
  });
}

TEST_F(CandleCode, PeriodZeroAndUpdatesFromOlderBars) {
  OnCalc([&] {
    // A period of 0 computes nothing and updates nothing.
    TBarCalcSerie& serie = Serie(Candles(60, {10, 11, 9.5, 11}));
    TCalcIndicatorData* none = Request(1, serie, itCandleCodeIndicator, Code(0, RuvAverageType::kaArithmetic));
    ExpectLines(none->Values(), {{}}, "period 0");
    EXPECT_EQ(none->Progress(), 100);
    EXPECT_EQ(none->CreateIndicatorValuesRT(59), -1);
    Manager().UnrequestIndicatorDataSerie(1);

    // A change reported before the window's first bar recomputes everything, as there are bars enough.
    TCalcIndicatorData* code = Request(2, serie, itCandleCodeIndicator, Code(2, RuvAverageType::kaExponential));
    ExpectLines(code->Values(), {{26, 26, 26, 26, 26}}, "full");
    EXPECT_EQ(code->CreateIndicatorValuesRT(10), 0);
    ExpectLines(code->Values(), {{26, 26, 26, 26, 26}}, "again");
  });
}

TEST_F(CandleCode, OnlyAnUnknownKindRaisesInAnUpdate) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Candles(58, {10, 11, 9.5, 11}));
    TCalcIndicatorData* code = Request(1, serie, itCandleCodeIndicator, Code(2, static_cast<RuvAverageType>(6)));
    ASSERT_EQ(code->Values()[0].size(), 3u);
    try {
      code->CreateIndicatorValuesRT(57);
      FAIL() << "no exception";
    } catch (const ECandleCodeCalcSGDB& e) {
      EXPECT_STREQ(e.what(), "Tipo de média não suportada");
    }
  });
}

}  // namespace
}  // namespace velmar::test

/*
 * Keeps a window of candles and three running sums, one for each measured part of a candle, and
 * derives from them the limits that split bodies and shadows into small, medium and large. A
 * change to the window first brings the sums and the deque up to date and then recomputes the
 * limits, because the limits divide a sum by the current window size. Scoring only reads that
 * state: the newest candle is classed against limits it helped to shape, and its three weights are
 * added. The window is set with at least two candles and afterwards keeps its length.
 */
#include "indicators/market/candle_quantification.h"

#include <algorithm>
#include <cmath>

namespace velmar {
namespace {

// The mean of one measure of the window and its limits at half a sample deviation either side.
struct TLimits {
  double dLower;
  double dUpper;
};

// The sum comes from the caller's running total, so it must match the candles in the deque
// exactly. With measures 2, 4 and 6 the mean is 4, the squares add up to 8, the deviation is
// sqrt(8 / 2) = 2 and the limits are 3 and 5.
template <class Measure>
TLimits LimitsOf(const std::deque<TCandlestick>& candles, double dSum, Measure&& measure) {
  const auto n = static_cast<double>(candles.size());
  const double dMean = dSum / n;
  double dSquares = 0;
  for (const TCandlestick& candle : candles) {
    const double d = measure(candle) - dMean;
    dSquares += d * d;
  }
  // Dividing by n - 1 is why the window needs two candles: with one, this would be 0 / 0 and the
  // limits would be NaN.
  const double dDeviation = std::sqrt(dSquares / (n - 1));
  return {dMean - 0.5 * dDeviation, dMean + 0.5 * dDeviation};
}

}  // namespace

// The derived measures are fixed at construction and use the parameters, not the members, so
// member order does not matter. Open 10, high 15, low 8 and close 12 give a body of 2, an upper
// shadow of 3 and a lower shadow of 2.
TCandlestick::TCandlestick(double a_nAbertura, double a_nMaximo, double a_nMinimo, double a_nFechamento)
    : m_nAbertura(a_nAbertura),
      m_nFechamento(a_nFechamento),
      m_nMaximo(a_nMaximo),
      m_nMinimo(a_nMinimo),
      m_nCorpo(std::abs(a_nAbertura - a_nFechamento)),
      m_nSompraSuperior(a_nMaximo - std::max(a_nAbertura, a_nFechamento)),
      m_nSompraInferior(std::min(a_nAbertura, a_nFechamento) - a_nMinimo) {}

TQuantificaCandles::TQuantificaCandles(std::vector<TCandlestick> ACandlestickList, const TPesosDoji& a_PesosDoji,
                                       const TPesosDoCorpo& a_PesosDoCorpo,
                                       const TPesosDasSombras& a_PesosDaSombraSuperior,
                                       const TPesosDasSombras& a_PesosDaSombraInferior) {
  // Throws on a short list, in which case no object comes into being. The weights can follow
  // because the limits do not depend on them; for the same reason the weight setters need no
  // recalculation.
  DefinirValores(std::move(ACandlestickList));
  m_psPesosDoji = a_PesosDoji;
  m_psPesosDoCorpo = a_PesosDoCorpo;
  m_psPesosDaSombraSuperior = a_PesosDaSombraSuperior;
  m_psPesosDaSombraInferior = a_PesosDaSombraInferior;
}

void TQuantificaCandles::DefinirValores(std::vector<TCandlestick> ACandlestickList) {
  if (ACandlestickList.size() < 2) {
    throw EQuantificaCandles("O parâmetro \"ACandlestickList\" deve conter no mínimo 2 elementos");
  }
  m_lstCandlestickList.assign(ACandlestickList.begin(), ACandlestickList.end());
  // Somar only accumulates, so the totals of the former window have to be cleared first.
  m_nSomaDosValoresDoCorpo = m_nSomaDosValoresDaSombraSuperior = m_nSomaDosValoresDaSombraInferior = 0;
  for (const TCandlestick& candle : m_lstCandlestickList) Somar(candle, 1);
  CalcularEstatisticas();
}

// A sign of 1 enters a candle into the sums and -1 takes it out, which spares summing the whole
// window again on each change.
void TQuantificaCandles::Somar(const TCandlestick& ACandlestick, double dSign) {
  m_nSomaDosValoresDoCorpo += dSign * ACandlestick.Corpo();
  m_nSomaDosValoresDaSombraSuperior += dSign * ACandlestick.SombraSuperior();
  m_nSomaDosValoresDaSombraInferior += dSign * ACandlestick.SombraInferior();
}

double TQuantificaCandles::AdicionarNovoCandle(const TCandlestick& ACandlestick) {
  // The oldest candle has to leave the sums while it is still at the front; after the pop its
  // measures are gone.
  Somar(m_lstCandlestickList.front(), -1);
  Somar(ACandlestick, 1);
  m_lstCandlestickList.pop_front();
  m_lstCandlestickList.push_back(ACandlestick);
  CalcularEstatisticas();
  return ObterValor();
}

void TQuantificaCandles::AtualizarUltimoCandle(const TCandlestick& ACandlestick) {
  // The old version of the last candle is subtracted before it is overwritten. The window keeps
  // its length, and the new code has to be asked for with ObterValor.
  Somar(m_lstCandlestickList.back(), -1);
  Somar(ACandlestick, 1);
  m_lstCandlestickList.back() = ACandlestick;
  CalcularEstatisticas();
}

void TQuantificaCandles::CalcularEstatisticas() {
  // Only the means profit from the running sums; the squared distances depend on the mean, so each
  // measure walks the window again.
  const TLimits body =
      LimitsOf(m_lstCandlestickList, m_nSomaDosValoresDoCorpo, [](const TCandlestick& c) { return c.Corpo(); });
  const TLimits upper = LimitsOf(m_lstCandlestickList, m_nSomaDosValoresDaSombraSuperior,
                                 [](const TCandlestick& c) { return c.SombraSuperior(); });
  const TLimits lower = LimitsOf(m_lstCandlestickList, m_nSomaDosValoresDaSombraInferior,
                                 [](const TCandlestick& c) { return c.SombraInferior(); });
  m_nLimiteInferiorDoCorpo = body.dLower;
  m_nLimiteSuperiorDoCorpo = body.dUpper;
  m_nLimiteInferiorDaSombraSuperior = upper.dLower;
  m_nLimiteSuperiorDaSombraSuperior = upper.dUpper;
  m_nLimiteInferiorDaSombraInferior = lower.dLower;
  m_nLimiteSuperiorDaSombraInferior = lower.dUpper;
}

std::int32_t TQuantificaCandles::PesoDoCorpo(const TCandlestick& ACandlestick) const {
  const double open = ACandlestick.Abertura();
  const double close = ACandlestick.Fechamento();
  const TPesosDoCorpo& w = m_psPesosDoCorpo;
  // A candle without a body still earns the colour weight, plus a doji weight chosen by its
  // shadows; equal shadows take the first doji weight.
  if (open == close) {
    return w.Cor + (ACandlestick.SombraInferior() > ACandlestick.SombraSuperior()
                        ? m_psPesosDoji.SombraInferiorMaiorQueSuperior
                        : m_psPesosDoji.SombrasIguaisOuSuperiorMaior);
  }
  const double body = ACandlestick.Corpo();
  // Both limits belong to the class below them. With limits 3 and 5, colour 4 and body weights 1,
  // 2 and 3, a rising body of 4 is medium and scores 4 + 2 = 6; a falling body of 2 scores 2, one
  // of 4 scores 1 and one of 6 scores 0.
  const bool bSmall = body <= m_nLimiteInferiorDoCorpo;
  const bool bMedium = !bSmall && body <= m_nLimiteSuperiorDoCorpo;
  if (open < close) return w.Cor + (bSmall ? w.CorpoPequeno : bMedium ? w.CorpoMedio : w.CorpoGrande);
  // A falling candle scores lower the larger its body.
  return bSmall ? w.CorpoMedio : bMedium ? w.CorpoPequeno : 0;
}

std::int32_t TQuantificaCandles::PesoDaSombraSuperior(const TCandlestick& ACandlestick) const {
  const double shadow = ACandlestick.SombraSuperior();
  const TPesosDasSombras& w = m_psPesosDaSombraSuperior;
  // Tested first, because a zero shadow would otherwise pass as small whenever the lower limit is
  // not negative.
  if (shadow == 0) return w.SemSombra;
  if (shadow <= m_nLimiteInferiorDaSombraSuperior) return w.SombraPequena;
  if (shadow <= m_nLimiteSuperiorDaSombraSuperior) return w.SombraMedia;
  return w.SombraGrande;
}

// The lower shadow's medium class scores a constant 1, and its large class nothing.
std::int32_t TQuantificaCandles::PesoDaSombraInferior(const TCandlestick& ACandlestick) const {
  const double shadow = ACandlestick.SombraInferior();
  const TPesosDasSombras& w = m_psPesosDaSombraInferior;
  // Here the weight of a missing shadow is added to that of its class. With a lower limit of 0.5,
  // SemSombra 2 and SombraPequena 1, a shadow of 0 scores 3. A negative lower limit, possible when
  // the deviation is more than twice the mean, puts it in the medium class instead.
  std::int32_t weight = shadow == 0 ? w.SemSombra : 0;
  if (shadow <= m_nLimiteInferiorDaSombraInferior) {
    weight += w.SombraPequena;
  } else if (shadow <= m_nLimiteSuperiorDaSombraInferior) {
    weight += 1;
  }
  return weight;
}

double TQuantificaCandles::ObterValor() const {
  const TCandlestick& newest = m_lstCandlestickList.back();
  return PesoDoCorpo(newest) + PesoDaSombraInferior(newest) + PesoDaSombraSuperior(newest);
}

}  // namespace velmar

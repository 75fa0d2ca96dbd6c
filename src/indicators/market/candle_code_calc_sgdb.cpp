/*
 * Scores candles into codes and smooths the codes into one line. A full calculation runs
 * MontarCodigos over the whole series and averages the result in place; an update only corrects or
 * appends the last value, and falls back to the full calculation for any other change. The
 * quantifier lives on between calls and holds the latest candles, so an update relies on the
 * previous calculation having left it at the end of the series.
 */
#include "indicators/market/candle_code_calc_sgdb.h"

#include <utility>

#include "indicators/classic/calc_support.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/classic/wma_calc.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

TCandleCodeCalcSGDB::TCandleCodeCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itCandleCodeIndicator, a_pdbData, std::move(lstParams), 1, 0, false) {}

TCandleCodeCalcSGDB::~TCandleCodeCalcSGDB() = default;

void TCandleCodeCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("c_strPeriodoDeCalculoDaMediaMovel")) {
    // The cast keeps 16 bits, so 65536 becomes 0, which turns the calculation off.
    m_nPeriodoDeCalculoDaMediaMovel = static_cast<std::uint16_t>(p->AsInteger());
  }
  if (const ParamRec* p = FindParam("c_strTipoDeMedia")) {
    m_atTipoDeMedia = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->AsInteger()));
  }
  const std::pair<const char*, std::uint8_t*> weights[] = {
      {"c_strSombrasIguaisOuSuperiorMaior", &m_psPesosDoji.SombrasIguaisOuSuperiorMaior},
      {"c_strSombraInferiorMaiorQueSuperior", &m_psPesosDoji.SombraInferiorMaiorQueSuperior},
      {"c_strPesoCorpoCor", &m_psPesosDoCorpo.Cor},
      {"c_strPesoCorpoPequeno", &m_psPesosDoCorpo.CorpoPequeno},
      {"c_strPesoCorpoMedio", &m_psPesosDoCorpo.CorpoMedio},
      {"c_strPesoCorpoGrande", &m_psPesosDoCorpo.CorpoGrande},
      {"c_strPesosSombraSuperiorSem", &m_psPesosDaSombraSuperior.SemSombra},
      {"c_strPesosSombraSuperiorPequena", &m_psPesosDaSombraSuperior.SombraPequena},
      {"c_strPesosSombraSuperiorMedia", &m_psPesosDaSombraSuperior.SombraMedia},
      {"c_strPesosSombraSuperiorGrande", &m_psPesosDaSombraSuperior.SombraGrande},
      {"c_strPesosSombraInferiorSem", &m_psPesosDaSombraInferior.SemSombra},
      {"c_strPesosSombraInferiorPequena", &m_psPesosDaSombraInferior.SombraPequena},
      {"c_strPesosSombraInferiorMedia", &m_psPesosDaSombraInferior.SombraMedia},
      {"c_strPesosSombraInferiorGrande", &m_psPesosDaSombraInferior.SombraGrande},
  };
  // A key that is absent leaves its weight unchanged, and a value above 255 wraps: 300 is stored
  // as 44. The quantifier receives the weights only when MontarCodigos next runs.
  for (const auto& [strKey, field] : weights) {
    if (const ParamRec* p = FindParam(strKey)) *field = static_cast<std::uint8_t>(p->AsInteger());
  }
}

void TCandleCodeCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                    std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

// Bar k needs W bars up to and including itself: a period of 9 makes W = 63, so bar 62 is the
// first that qualifies.
bool TCandleCodeCalcSGDB::TemCandlesSuficientes(std::int32_t k) {
  const std::int32_t W = Window();
  return m_pdbData && m_pdbData->GetSize() >= W && k + 1 >= W;
}

TCandlestick TCandleCodeCalcSGDB::CandleAt(TCustomCalcSGDB& serie, std::int32_t nBar) {
  const std::vector<TBarOHLC> bar = ReadPrices(serie, nBar, nBar + 1);
  // A bar that cannot be read becomes a candle of four zeros.
  if (bar.empty()) return {0, 0, 0, 0};
  return {bar[0].dOpen, bar[0].dHigh, bar[0].dLow, bar[0].dClose};
}

void TCandleCodeCalcSGDB::MontarCodigos(std::int32_t k, std::vector<double>& lstTarget) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t W = Window();
  const std::int32_t S = serie.GetSize();
  m_lstListaDeCandles.clear();
  lstTarget.clear();
  // Starts W - 1 bars before k, so that averaging the codes leaves bar k as the first value. With
  // P = 9 and S = 100, k = 62 reads all 100 bars and yields 46 codes, which the average shortens
  // to 38 values.
  const std::vector<TBarOHLC> bars = ReadPrices(serie, k - W + 1, S);
  const auto candle = [&](std::size_t j) {
    const TBarOHLC& b = bars[j];
    return TCandlestick(b.dOpen, b.dHigh, b.dLow, b.dClose);
  };
  // The first 55 bars are taken without a check of the count, so callers must have made sure of W
  // bars.
  for (std::size_t j = 0; j < static_cast<std::size_t>(c_nCandles); ++j) m_lstListaDeCandles.push_back(candle(j));
  // An existing quantifier is reused, but gets the weights again, as LoadParams may have changed
  // them, and a fresh set of candles in place of the old.
  if (m_Quantifica) {
    m_Quantifica->SetPesosDoji(m_psPesosDoji);
    m_Quantifica->SetPesosDoCorpo(m_psPesosDoCorpo);
    m_Quantifica->SetPesosDaSombraSuperior(m_psPesosDaSombraSuperior);
    m_Quantifica->SetPesosDaSombraInferior(m_psPesosDaSombraInferior);
    m_Quantifica->DefinirValores(m_lstListaDeCandles);
  } else {
    m_Quantifica = std::make_unique<TQuantificaCandles>(m_lstListaDeCandles, m_psPesosDoji, m_psPesosDoCorpo,
                                                        m_psPesosDaSombraSuperior, m_psPesosDaSombraInferior);
  }
  lstTarget.push_back(m_Quantifica->ObterValor());
  // Progress only in the full calculation, which starts at the first bar that can be scored.
  TPercentProgress progress(k + 1 == W ? this : nullptr);
  for (std::size_t j = c_nCandles; j < bars.size(); ++j) {
    // Each further candle moves the quantifier on by one bar, so it ends at the last bar of the
    // series, where the updates expect it.
    lstTarget.push_back(m_Quantifica->AdicionarNovoCandle(candle(j)));
    progress.Report(static_cast<double>(j + 1), S);
  }
}

void TCandleCodeCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  // A period of 0 would divide the updates by 0: nothing is computed.
  if (m_nPeriodoDeCalculoDaMediaMovel == 0 || !TemCandlesSuficientes(Window() - 1)) {
    line.clear();
    return NotificaProgress(100);
  }
  MontarCodigos(Window() - 1, line);
  ApplyMovingAverage(line, m_nPeriodoDeCalculoDaMediaMovel, m_atTipoDeMedia);
  NotificaProgress(100);
}

double TCandleCodeCalcSGDB::Step(double dPrior, double dCode) const {
  using enum RuvAverageType;
  const std::int32_t P = m_nPeriodoDeCalculoDaMediaMovel;
  // Only Welles and ADX take the Welles step; every other kind that arrives here is stepped
  // exponentially.
  if (IsOneOf(m_atTipoDeMedia, kaWelles, kaADX)) return TMovingAverageUtils::MovingWelles(dCode, P, dPrior);
  return TMovingAverageUtils::MovingExponential(dCode, P, dPrior);
}

std::int32_t TCandleCodeCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  if (m_nPeriodoDeCalculoDaMediaMovel == 0 || !m_pdbData) return -1;
  const std::int32_t W = Window();
  const std::int32_t S = m_pdbData->GetSize();
  if (S < W) {
    line.clear();
    return -1;
  }
  const auto C = static_cast<std::int32_t>(line.size());
  // A complete line has S - W + 1 values, so 0 means that the last bar changed and 1 that a bar
  // was added. With S = 101, W = 63 and 38 values in the line, one is missing.
  const std::int32_t nMissing = S - C - W + 1;
  // A change before the last bar, more than one new bar, or no line yet: everything again.
  if (!TemCandlesSuficientes(nStart) || nStart < S - 1 || C == 0 || nMissing > 1 || nMissing < 0) {
    CreateIndicatorValues();
    return 0;
  }
  // Kinds ordered after kaMirto have no step here. The test follows the fallback above, so it does
  // not affect a full calculation.
  if (m_atTipoDeMedia > RuvAverageType::kaMirto) throw ECandleCodeCalcSGDB("Tipo de média não suportada");
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  if (nMissing == 0) {
    UpdateLastValue(serie);
  } else {
    AppendValue(serie);
  }
  return static_cast<std::int32_t>(line.size()) - 1;
}

void TCandleCodeCalcSGDB::UpdateLastValue(TCustomCalcSGDB& serie) {
  using enum RuvAverageType;
  std::vector<double>& line = Lines()[0];
  const double P = m_nPeriodoDeCalculoDaMediaMovel;
  const auto C = line.size();
  double& last = line.back();
  // The old code has to be read before the candle is replaced, since the formulas below take its
  // share out of the average.
  const double OLD = m_Quantifica->ObterValor();
  m_Quantifica->AtualizarUltimoCandle(CandleAt(serie, serie.GetSize() - 1));
  const double NEW = m_Quantifica->ObterValor();
  if (m_atTipoDeMedia == kaWeighted) {
    // The newest code weighs P out of D = P(P + 1) / 2. With P = 3, D is 6, and an average of 10
    // whose last code goes from 6 to 12 becomes (36 + 60 - 18) / 6 = 13.
    const double D = P * (P + 1) / 2;
    last = (NEW * P + last * D - OLD * P) / D;
  } else if (m_atTipoDeMedia == kaArithmetic || C == 1) {
    // The first value of the recursive kinds is a plain mean as well.
    last = (NEW + P * last - OLD) / P;
  } else {
    // Steps again from the value before the last; starting from the last would count the same bar
    // twice.
    last = Step(line[C - 2], NEW);
  }
}

void TCandleCodeCalcSGDB::AppendValue(TCustomCalcSGDB& serie) {
  using enum RuvAverageType;
  std::vector<double>& line = Lines()[0];
  const std::int32_t S = serie.GetSize();
  if (IsOneOf(m_atTipoDeMedia, kaArithmetic, kaWeighted)) {
    // The window of the last W bars yields P codes, and their average.
    MontarCodigos(S - 1, m_lstAuxiliar);
    ApplyMovingAverage(m_lstAuxiliar, m_nPeriodoDeCalculoDaMediaMovel, m_atTipoDeMedia);
    line.push_back(m_lstAuxiliar.front());
    return;
  }
  // The recursive kinds need only the new code and the last average, so one candle is added and no
  // window is read again.
  const double dCode = m_Quantifica->AdicionarNovoCandle(CandleAt(serie, S - 1));
  line.push_back(Step(line.back(), dCode));
}

}  // namespace velmar

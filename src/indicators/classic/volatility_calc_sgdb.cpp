#include "indicators/classic/volatility_calc_sgdb.h"

#include <cmath>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/calc_support.h"

namespace velmar {
namespace {

// 252 trading days a year, whatever the bar period, in percent.
const double c_dAnnual = std::sqrt(252.0) * 100;

// The logarithm needs a positive ratio, so a close of zero or below counts as no change. From 100
// to 101 the return is about 0.00995.
double Return(double dClose, double dPrior) { return dClose > 0 && dPrior > 0 ? std::log(dClose / dPrior) : 0; }

// The sample deviation of n returns.
double SampleDeviation(const double* r, std::int32_t n) {
  double sum = 0;
  for (std::int32_t k = 0; k < n; ++k) sum += r[k];
  const double mean = sum / n;
  double squares = 0;
  for (std::int32_t k = 0; k < n; ++k) squares += (r[k] - mean) * (r[k] - mean);
  // Needs n of at least 2, which RaisePeriods ensures before either calculation. Returns of 0.01
  // and -0.01 give sqrt(0.0002 / 1), about 0.0141.
  return std::sqrt(squares / (n - 1));
}

}  // namespace

TVolatilityCalcSGDB::TVolatilityCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, bool)
    : TCalcIndicatorData(nID, IndicatorType::itVolatility, a_pdbData, std::move(lstParams), 2, 0, false) {}

void TVolatilityCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nAvgPeriod")) m_nAvgPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaType"))
    m_kaType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->Value));
  if (const ParamRec* p = FindParam("kaAvgType")) {
    m_kaAvgType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->Value));
  }
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
}

bool TVolatilityCalcSGDB::GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) {
  if (IsAverage() && GetActualValueIndex(0) < m_nAvgPeriod - 1) {
    a_sValue = 0;
    return false;
  }
  return TCalcIndicatorData::GetValue(Sender, a_sValue);
}

// The sample deviation needs two returns, the average two values.
void TVolatilityCalcSGDB::RaisePeriods() {
  // The members themselves are raised, so Period() and AvgPeriod() report the raised values after
  // a calculation.
  m_nPeriod = std::max(m_nPeriod, 2);
  m_nAvgPeriod = std::max(m_nAvgPeriod, 2);
}

bool TVolatilityCalcSGDB::EnoughBars(std::int32_t N) const {
  // With periods 22 and 21 the average type needs 45 bars, since 44 < N; the plain type needs 24.
  return IsAverage() ? m_nPeriod + m_nAvgPeriod + 1 < N : m_nPeriod + 1 < N;
}

double TVolatilityCalcSGDB::Shown(std::int32_t i) {
  if (!IsAverage()) return Lines()[1][i];
  return TAverageCalcSGDB::CalcAverageAt(Lines()[1], i, m_nAvgPeriod, m_kaAvgType, i > 0 ? Lines()[0][i - 1] : 0);
}

double TVolatilityCalcSGDB::Step(double dPrior, double r) const {
  const double n = m_nPeriod;
  // A larger period gives the past more weight: for 22, kaWelles keeps 21/22 of the old variance
  // and the other types 22/23.
  const double lambda = m_kaType == RuvAverageType::kaWelles ? (n - 1) / n : n / (n + 1);
  // The stored value is annualised percent, so it is brought back to the scale of one return
  // before squaring. With n = 9, a type other than kaWelles, a prior of 15.87 and r = 0.02, the
  // variance is 0.9 * 0.0001 + 0.1 * 0.0004 = 0.00013, which gives about 18.1.
  const double sigma = dPrior / c_dAnnual;
  return std::sqrt(lambda * sigma * sigma + (1 - lambda) * r * r) * c_dAnnual;
}

// Value i belongs to bar i + n and reads the returns of bars i + 1 .. i + n.
void TVolatilityCalcSGDB::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  RaisePeriods();
  const std::int32_t n = m_nPeriod;
  const std::int32_t N = serie.GetSize();
  std::vector<double>& shown = Lines()[0];
  std::vector<double>& volatility = Lines()[1];
  if (!EnoughBars(N)) {
    shown.clear();
    volatility.clear();
    return NotificaProgress(100);
  }
  const std::vector<double> closes = ReadValues(serie, bar::Close, 0, N);
  std::vector<double> returns(static_cast<std::size_t>(N));
  // Element 0 has no earlier close and stays 0; no window reads it, as the first one starts at
  // returns[1].
  for (std::int32_t k = 1; k < N; ++k) returns[k] = Return(closes[k], closes[k - 1]);
  const std::int32_t L = N - n;
  volatility.assign(static_cast<std::size_t>(L), 0);
  shown.assign(static_cast<std::size_t>(L), 0);
  TPercentProgress progress(this);
  for (std::int32_t i = 0; i < L; ++i) {
    // Entry 0 has no predecessor, so the recursive types also start from a sample deviation.
    if (i == 0 || m_kaType == RuvAverageType::kaArithmetic) {
      volatility[i] = SampleDeviation(&returns[i + 1], n) * c_dAnnual;
    } else {
      volatility[i] = Step(volatility[i - 1], returns[i + n]);
    }
    shown[i] = Shown(i);
    progress.Report(i, L);
  }
  NotificaProgress(100);
}

std::int32_t TVolatilityCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  RaisePeriods();
  const std::int32_t n = m_nPeriod;
  const std::int32_t N = serie.GetSize();
  if (!EnoughBars(N)) {
    Lines()[0].clear();
    Lines()[1].clear();
    return -1;
  }
  // A change in the first window, or nothing to go on from.
  if (nStart <= n || Lines()[1].empty() || nStart - n > std::ssize(Lines()[1])) {
    CreateIndicatorValues();
    return 0;
  }
  // Resizing keeps the entries before nStart - n, the last of which the recursive step reads
  // first.
  Lines()[1].resize(static_cast<std::size_t>(N - n));
  Lines()[0].resize(static_cast<std::size_t>(N - n));
  // The guard above makes nStart - n - 1 at least 0. The arithmetic type needs the n returns
  // ending at nStart, and each return needs the close before it.
  const std::vector<double> closes = ReadValues(serie, bar::Close, nStart - n - 1, N);
  std::vector<double> returns(closes.size());
  for (std::size_t k = 1; k < closes.size(); ++k) returns[k] = Return(closes[k], closes[k - 1]);
  // returns[k] is the return of bar nStart - n - 1 + k.
  for (std::int32_t t = nStart; t < N; ++t) {
    const std::int32_t i = t - n;
    // At t = nStart, k is n + 1, so the arithmetic window covers returns[2] to returns[n + 1], the
    // bars nStart - n + 1 to nStart.
    const std::int32_t k = t - (nStart - n - 1);
    if (m_kaType == RuvAverageType::kaArithmetic) {
      Lines()[1][i] = SampleDeviation(&returns[k - n + 1], n) * c_dAnnual;
    } else {
      Lines()[1][i] = Step(Lines()[1][i - 1], returns[k]);
    }
    Lines()[0][i] = Shown(i);
  }
  // Gives the first recomputed entry, without comparing old and new values.
  return nStart - n;
}

}  // namespace velmar

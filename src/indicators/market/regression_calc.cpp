/*
 * Fits five curves by least squares to the N bars before the last one and writes the chosen curve,
 * its error band and a nine-item record. A first pass over the bars gathers sums with x running
 * from 1 to N, from which the coefficients follow; a second pass over the saved values draws the
 * curve and measures the errors. Each call starts its sums afresh, but the choice of the best kind
 * also uses the quadratic's correlation from the call before.
 */
#include "indicators/market/regression_calc.h"

#include <cmath>
#include <limits>

#include "platform/date_time.h"

namespace velmar {
namespace {

constexpr double c_dE = 2.718281828;
constexpr double c_dNaN = std::numeric_limits<double>::quiet_NaN();

// Items nAt to nAt + 2 of the record: the whole days of a date-time, its fraction of the day, its millisecond.
void WriteDate(std::vector<double>& record, std::size_t nAt, TDateTime date) {
  record[nAt] = std::trunc(date);
  record[nAt + 1] = date - record[nAt];
  record[nAt + 2] = MilliSecondOf(date);
}

}  // namespace

TRegressionCalc::TRegressionCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itRegression, a_pdbData, std::move(lstParams), 4, 0, false) {}

void TRegressionCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& p : Params()) {
    if (p.Name == "nPeriod") {
      m_nPeriod = p.AsInteger();
    } else if (p.Name == "Type") {
      m_kaType = static_cast<RuvRegressionType>(p.AsInteger());
    } else if (p.Name == "vType") {
      m_vtType = static_cast<TSerieValueType>(p.AsInteger());
    } else if (p.Name == "bUseBest") {
      m_bUseBest = p.AsInteger() != 0;
    }
  }
  // The lines get their length only here, and Recompute writes by index into them, so a new period
  // has to come through LoadParams.
  const auto N = static_cast<std::size_t>(std::max(m_nPeriod, 0));
  for (std::size_t line = 0; line < 3; ++line) Lines()[line].assign(N, 0);
  // Nine items: three for each of two dates, then slope, correlation and kind.
  Lines()[3].assign(9, 0);
}

double TRegressionCalc::GetInclination() const {
  using enum RuvRegressionType;
  if (m_kaType == krQuad) return m_dRegressionC;
  // The kinds count from 0 but the fits from 1, so krLog, which is 2, reads item 3.
  if (m_kaType <= krPower) return m_arRegressionB[static_cast<std::size_t>(m_kaType) + 1];
  return 0;
}

double TRegressionCalc::GetCorrelation() const {
  using enum RuvRegressionType;
  if (m_kaType == krQuad) return m_dCorCoefQuad;
  if (m_kaType <= krPower) return m_arCorCoefR[static_cast<std::size_t>(m_kaType) + 1];
  return 0;
}

double TRegressionCalc::PointValue(TCustomCalcSGDB& serie) {
  if (IsPriceSerie(&serie)) return serie.GetValueByType(m_vtType);
  double value = 0;
  serie.GetValue(this, value);
  return value;
}

void TRegressionCalc::CreateIndicatorValues() { CreateIndicatorValuesRT(0); }

// Every call fits the whole window again; the cursor comes back to where it was.
std::int32_t TRegressionCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::int32_t nResult = -1;
  if (m_pdbData && !Lines()[0].empty()) {
    TCustomCalcSGDB& serie = *m_pdbData;
    const std::int32_t N = m_nPeriod;
    // Below two points a fit divides 0 by 0.
    if (N >= 2 && N < serie.GetSize()) {
      const std::int32_t nBack = serie.GetActualIndex();
      Recompute(serie);
      serie.GoToIndex(nBack);
      // The whole curve was rewritten, so the change starts at row 0; -1 means that nothing was
      // calculated.
      nResult = 0;
    }
  }
  if (nStart == 0) NotificaProgress(100);
  return nResult;
}

void TRegressionCalc::Recompute(TCustomCalcSGDB& serie) {
  using enum RuvRegressionType;
  const std::int32_t N = m_nPeriod;
  const double n = N;
  std::vector<double>& curve = Lines()[0];
  std::vector<double>& record = Lines()[3];
  serie.NextAll();
  // From the last bar N steps back: with 10 bars and N = 3 the window is bars 6, 7 and 8.
  serie.PriorN(N);
  WriteDate(record, 0, serie.GetDate());

  // The sums are members, so without this they would carry over from the previous call.
  m_arCalcXY = m_arCalcX = m_arCalcY = m_arCalcX2 = m_arCalcY2 = TFits{};
  m_dCalcX2Y = m_dCalcX3 = m_dCalcX4 = 0;
  bool bPositive = true;  // the logarithms of the values exist
  std::vector<double> ys;
  ys.reserve(static_cast<std::size_t>(N));
  for (std::int32_t x = 1; x <= N; ++x) {
    const double y = PointValue(serie);
    ys.push_back(y);
    bPositive = bPositive && y > 0;
    const double lx = std::log(static_cast<double>(x));
    // The NaN spreads through the sums of fits 2 and 4 only; fits 1 and 3 use y itself and stay
    // valid.
    const double ly = y > 0 ? std::log(y) : c_dNaN;
    // Taking logarithms makes each curve a straight line: y = A * e^(B * x) becomes ln y = ln A +
    // B * x, and y = A * x^B becomes ln y = ln A + B * ln x. Item 0 is unused.
    m_arCoordX = {0, static_cast<double>(x), static_cast<double>(x), lx, lx};
    m_arCoordY = {0, y, ly, y, ly};
    for (std::size_t f = 1; f <= 4; ++f) {
      m_arCalcXY[f] += m_arCoordX[f] * m_arCoordY[f];
      m_arCalcX[f] += m_arCoordX[f];
      m_arCalcY[f] += m_arCoordY[f];
      m_arCalcX2[f] += m_arCoordX[f] * m_arCoordX[f];
      m_arCalcY2[f] += m_arCoordY[f] * m_arCoordY[f];
    }
    const double x2 = static_cast<double>(x) * x;
    m_dCalcX2Y += x2 * y;
    m_dCalcX3 += x2 * x;
    m_dCalcX4 += x2 * x2;
    if (!serie.Next()) break;
  }
  for (std::size_t f = 1; f <= 4; ++f) {
    const double D = n * m_arCalcXY[f] - m_arCalcX[f] * m_arCalcY[f];
    const double E = n * m_arCalcX2[f] - m_arCalcX[f] * m_arCalcX[f];
    // For the values 3, 5, 7 at x = 1, 2, 3, D is 3 * 34 - 6 * 15 = 12 and E is 3 * 14 - 6 * 6 =
    // 6, so B is 2 and A is (15 - 12) / 3 = 1.
    m_arRegressionB[f] = D / E;
    m_arRegressionA[f] = (m_arCalcY[f] - m_arCalcX[f] * m_arRegressionB[f]) / n;
    m_arCorCoefR[f] = D / (std::sqrt(E) * std::sqrt(n * m_arCalcY2[f] - m_arCalcY[f] * m_arCalcY[f]));
  }
  {
    const double D = n * m_arCalcXY[1] - m_arCalcX[1] * m_arCalcY[1];
    const double E = n * m_arCalcX2[1] - m_arCalcX[1] * m_arCalcX[1];
    const double M = n * m_dCalcX4 - m_arCalcX2[1] * m_arCalcX2[1];
    const double O = n * m_dCalcX2Y - m_arCalcX2[1] * m_arCalcY[1];
    const double Q = n * m_dCalcX3 - m_arCalcX2[1] * m_arCalcX[1];
    // The divisor of the quadratic's equations. Two points give E = 1, M = 9, Q = 3 and T = 0, so
    // this curve needs at least three.
    const double T = E * M - Q * Q;
    m_dRegressionB = (D * M - O * Q) / T;
    m_dRegressionC = (E * O - D * Q) / T;
    m_dRegressionA = (m_arCalcY[1] - m_arCalcX[1] * m_dRegressionB - m_arCalcX2[1] * m_dRegressionC) / n;
  }
  // Fits 2 and 4 found the logarithm of the factor; this turns it back into the factor itself.
  m_arRegressionA[2] = std::pow(c_dE, m_arRegressionA[2]);
  m_arRegressionA[4] = std::pow(c_dE, m_arRegressionA[4]);
  if (!bPositive) {
    // A value at or below 0 has no logarithm: those two fits have no result.
    for (const std::size_t f : {std::size_t{2}, std::size_t{4}}) {
      m_arRegressionA[f] = m_arRegressionB[f] = m_arCorCoefR[f] = c_dNaN;
    }
  }
  // The loop's last Next has left the window, so the end date is that of the bar after it: bar 9
  // in a window of bars 6 to 8.
  WriteDate(record, 3, serie.GetDate());

  if (m_bUseBest) {
    const TFits& R = m_arCorCoefR;
    // Comparisons with NaN are false, so fit 2 needs the explicit test to be passed over, while
    // fit 4 drops out by itself.
    std::size_t m = R[1] >= R[2] || std::isnan(R[2]) ? 1 : 2;
    if (R[m] < R[3]) m = 3;
    if (R[m] < R[4]) m = 4;
    // The quadratic's correlation is worked out only further down, so this one is from the
    // previous call, or 0 on the first.
    m_kaType = R[m] >= m_dCorCoefQuad ? static_cast<RuvRegressionType>(m - 1) : krQuad;
  }

  double SRES = 0;
  double SQUAD = 0;
  double STOT = 0;
  const double mean = m_arCalcY[1] / n;
  // The array below has five items, for krLinear to krQuad; a kind beyond them must not index it,
  // and the curve then keeps what it held.
  const bool bDrawn = m_kaType <= krQuad;
  for (std::int32_t k = 0; k < std::ssize(ys); ++k) {
    const double x = k + 1;
    const double y = ys[static_cast<std::size_t>(k)];
    const double quad = m_dRegressionA + m_dRegressionB * x + m_dRegressionC * x * x;
    const double fitted[] = {m_arRegressionA[1] + m_arRegressionB[1] * x,
                             m_arRegressionA[2] * std::pow(c_dE, m_arRegressionB[2] * x),
                             m_arRegressionA[3] + m_arRegressionB[3] * std::log(x),
                             m_arRegressionA[4] * std::pow(x, m_arRegressionB[4]), quad};
    if (bDrawn) curve[static_cast<std::size_t>(k)] = fitted[static_cast<std::size_t>(m_kaType)];
    const double drawn = curve[static_cast<std::size_t>(k)];
    SRES += (y - drawn) * (y - drawn);
    SQUAD += (y - quad) * (y - quad);
    STOT += (y - mean) * (y - mean);
  }
  // Errors of 1, -1, 1 and -1 over four bars give a band of 1 on either side of the curve.
  const double RMS = std::sqrt(SRES / n);
  m_dCorCoefQuad = std::sqrt(1 - SQUAD / STOT);
  // Slope and correlation are read after m_dCorCoefQuad is set, since GetCorrelation returns that
  // field for the quadratic.
  record[6] = GetInclination();
  record[7] = GetCorrelation();
  record[8] = static_cast<double>(m_kaType);
  for (std::size_t k = 0; k < curve.size(); ++k) {
    // A curve without a result is drawn as empty, with its band.
    if (std::isnan(curve[k])) curve[k] = NoValue;
    Lines()[1][k] = curve[k] == NoValue || std::isnan(RMS) ? NoValue : curve[k] + RMS;
    Lines()[2][k] = curve[k] == NoValue || std::isnan(RMS) ? NoValue : curve[k] - RMS;
  }
}

}  // namespace velmar

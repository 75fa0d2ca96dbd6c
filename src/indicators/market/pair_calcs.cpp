/*
 * Compares two price series over a window of bars that ends just before the chart's last bar. The
 * base class opens the series and thins out notifications; the derived classes load their
 * parameters and write one value per line. A calculation moves the chart to its last bar, brings
 * both series to that date, steps them back n + 1 bars and reads forward, usually twice: first for
 * the means, then for the deviations from them. The helpers work on the current cursor positions,
 * so each pass has to leave the series where the next one expects them.
 */
#include "indicators/market/pair_calcs.h"

#include <cmath>
#include <limits>

namespace velmar {
namespace {

// The counter starts at 11 and a recalculation leaves it at 1, so notifications 1, 12 and 23
// recalculate and the ten between are only counted.
constexpr std::int32_t c_nThrottle = 10;

// Steps both series back together; false when either could not go the whole way.
bool BothBack(TCustomCalcPriceSGDB& A, TCustomCalcPriceSGDB& B, std::int32_t n) {
  // Two separate statements, so B is stepped even when A falls short. After a failure the two may
  // stand on different dates, and the callers go back to the chart's date.
  const bool bA = A.PriorN(n) == n;
  const bool bB = B.PriorN(n) == n;
  return bA && bB;
}

void BothNext(TCustomCalcPriceSGDB& A, TCustomCalcPriceSGDB& B) {
  A.Next();
  B.Next();
}

// Steps both series back to the bar before a window of n bars, reads its closes and steps on to the window's first
// bar; false when either could not go back the whole way, a close read is 0 or the window is empty.
bool OpenWindow(TCustomCalcPriceSGDB& A, TCustomCalcPriceSGDB& B, std::int32_t n, double& pa, double& pb) {
  // The extra bar supplies the divisor of the first return. With n = 20 and both series at bar
  // 100, this reads bar 79 and stops on bar 80; the window is then bars 80 to 99, and twenty steps
  // lead back to bar 100.
  if (!BothBack(A, B, n + 1)) return false;
  pa = A.Close();
  pb = B.Close();
  BothNext(A, B);
  return pa != 0 && pb != 0 && n != 0;
}

// The same value, a not-a-number on either side counting as a difference.
bool Same(double a, double b) { return a == b; }

}  // namespace

// The pair base.

TPairCalcBase::TPairCalcBase(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                             std::int32_t nLines, std::int32_t nPriority)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), nLines, nPriority, false) {}

// Releases the series while this object is still whole, before its members and base are destroyed.
TPairCalcBase::~TPairCalcBase() { m_lstPriceSGBD.clear(); }

void TPairCalcBase::LoadPair() {
  m_lstPriceSGBD = OpenNamedSeries(Params(), m_pdbData, this);
  if (const ParamRec* p = FindParam("bRealTime")) m_bRealTime = p->AsBoolean();
}

void TPairCalcBase::MoveToBaseDate() {
  const TDateTime date = m_pdbData->GetDate();
  A().GoToDate(date);
  B().GoToDate(date);
}

// History that arrives later comes as a full notification or from bar 0, which is never held back.
void TPairCalcBase::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                              std::int32_t a_nExtra) {
  // A recalculation sets the counter to 0 and the increment below, which runs in both cases, makes
  // it 1.
  if (m_bRealTime || m_nCountTicks > c_nThrottle || a_nStart == 0 || a_atType == TDataChangeAction::caFull) {
    m_nCountTicks = 0;
    TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
  }
  ++m_nCountTicks;
}

// Correlation.

TCorrelationCalc::TCorrelationCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                   std::int32_t nLines, std::int32_t nPriority)
    : TPairCalcBase(nID, IndicatorType::itCorrelation, a_pdbData, std::move(lstParams), nLines, nPriority) {}

void TCorrelationCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The default is set before reading, so a parameter that is no longer given does not leave its
  // former value behind.
  m_nPeriod = 20;
  m_lstPriceSGBD.clear();
  LoadPair();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
}

void TCorrelationCalc::CreateIndicatorValues() {
  // Progress is reported first, so the early returns below report it as well.
  NotificaProgress(100);
  // A() and B() index the list directly, so two series must exist before either is used.
  if (m_lstPriceSGBD.size() < 2 || !m_pdbData) return;
  m_pdbData->NextAll();
  const std::int32_t i = m_pdbData->GetActualIndex();
  std::vector<double>& line = Lines()[0];
  line.resize(1, 0);
  MoveToBaseDate();
  // The window needs n + 1 bars before the last one: with a period of 20 the first value comes at
  // index 21.
  if (i < m_nPeriod + 1 || A().Close() == 0 || B().Close() == 0) {
    line[0] = NaN;
    return;
  }
  const double r = Correlation();
  if (!Same(r, line[0])) line[0] = r;
}

// B follows A by date, A steps bar by bar; the returns end at the bar before the chart's date.
double TCorrelationCalc::Correlation() {
  const std::int32_t n = m_nPeriod;
  // Puts both series back on the chart's date, since a failure can leave them anywhere in the
  // window.
  const auto failed = [&] {
    MoveToBaseDate();
    return NaN;
  };
  TCustomCalcPriceSGDB& a_ = A();
  TCustomCalcPriceSGDB& b_ = B();
  double pa = 0;
  double pb = 0;
  if (!OpenWindow(a_, b_, n, pa, pb)) return failed();
  double sa = 0;
  double sb = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    // Searching by date keeps the two closes on the same day when one series lacks a bar that the
    // other has.
    b_.GoToDate(a_.Date());
    const double a = a_.Close();
    const double b = b_.Close();
    if (a == 0 || b == 0) return failed();
    a_.Next();
    sa += a / pa - 1;
    sb += b / pb - 1;
    pa = a;
    pb = b;
  }
  const double ma = sa / n;
  const double mb = sb / n;
  // B followed A by date and stands one bar behind it: it starts the second pass at A's date again, or its first
  // return there would be taken from the bar before the window.
  a_.PriorN(n + 1);
  b_.GoToDate(a_.Date());
  pa = a_.Close();
  pb = b_.Close();
  BothNext(a_, b_);
  double sxy = 0;
  double sxx = 0;
  double syy = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    b_.GoToDate(a_.Date());
    const double a = a_.Close();
    const double b = b_.Close();
    const double da = (a / pa - 1) - ma;
    const double db = (b / pb - 1) - mb;
    a_.Next();
    sxy += da * db;
    sxx += da * da;
    syy += db * db;
    pa = a;
    pb = b;
  }
  // The sums are not divided by n, because that factor would cancel in the quotient. d is 0 when
  // the returns of either asset do not vary, and then there is no correlation.
  const double d = std::sqrt(sxx * syy);
  if (d == 0) return NaN;
  // To three decimals, ties to even.
  return std::nearbyint(sxy / d * 1000) / 1000;
}

// Long-short pair.

TLSPairCalc::TLSPairCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nLines,
                         std::int32_t nPriority)
    : TPairCalcBase(nID, IndicatorType::itLSPair, a_pdbData, std::move(lstParams), nLines, nPriority) {}

void TLSPairCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Ties a parameter name to the member it sets, so that the defaults and the reading below share
  // one table. A new filter needs a row here as well as its test in Signal.
  struct TFlag {
    const char* key;
    bool TLSPairCalc::*field;
    bool bDefault;
  };
  struct TNumber {
    const char* key;
    double TLSPairCalc::*field;
    double dDefault;
  };
  static constexpr TFlag c_Flags[] = {
      {"bUseZScoreLeft", &TLSPairCalc::m_bUseZScoreLeft, true},
      {"bUseZScoreRight", &TLSPairCalc::m_bUseZScoreRight, true},
      {"bUseMinCorrelation", &TLSPairCalc::m_bUseMinCorrelation, true},
      {"bUseMaxCorrelation", &TLSPairCalc::m_bUseMaxCorrelation, true},
      {"bUseMinRatio", &TLSPairCalc::m_bUseMinRatio, true},
      {"bUseMaxRatio", &TLSPairCalc::m_bUseMaxRatio, true},
      {"bUseCointegration", &TLSPairCalc::m_bUseCointegration, true},
      {"bUseMaxHalfLife", &TLSPairCalc::m_bUseMaxHalfLife, true},
      {"bUseMinDifferential", &TLSPairCalc::m_bUseMinDifferential, true},
      {"bUseMaxDifferential", &TLSPairCalc::m_bUseMaxDifferential, true},
  };
  static constexpr TNumber c_Numbers[] = {
      {"dZScoreLeft", &TLSPairCalc::m_dZScoreLeft, -0.1},
      {"dZScoreRight", &TLSPairCalc::m_dZScoreRight, 0.1},
      {"dMinCorrelation", &TLSPairCalc::m_dMinCorrelation, 0.5},
      {"dMaxCorrelation", &TLSPairCalc::m_dMaxCorrelation, 1.0},
      {"dMinRatio", &TLSPairCalc::m_dMinRatio, -10},
      {"dMaxRatio", &TLSPairCalc::m_dMaxRatio, 10},
      {"dMaxHalfLife", &TLSPairCalc::m_dMaxHalfLife, 100},
      {"dMinDifferential", &TLSPairCalc::m_dMinDifferential, -100},
      {"dMaxDifferential", &TLSPairCalc::m_dMaxDifferential, 100},
  };
  m_nPeriod = 20;
  m_nConfidenceInterval = 90;
  for (const TFlag& flag : c_Flags) this->*flag.field = flag.bDefault;
  for (const TNumber& number : c_Numbers) this->*number.field = number.dDefault;
  m_lstPriceSGBD.clear();
  LoadPair();
  for (const ParamRec& param : Params()) {
    // Asset entries were handled by LoadPair and are not compared with the keys. If a key occurs
    // twice, the later entry wins.
    if (NamesAsset(param.Name)) continue;
    if (param.Name == "nPeriod") m_nPeriod = param.AsInteger();
    if (param.Name == "nConfidenceInterval") m_nConfidenceInterval = param.AsInteger();
    for (const TFlag& flag : c_Flags) {
      if (param.Name == flag.key) this->*flag.field = param.AsBoolean();
    }
    for (const TNumber& number : c_Numbers) {
      if (param.Name == number.key) this->*number.field = param.AsDouble();
    }
  }
  // Has to come after the loop, as the row is chosen by the period just read.
  ChooseCriticalValues();
}

void TLSPairCalc::ChooseCriticalValues() {
  struct TRow {
    std::int32_t nUpTo;
    double d99;
    double d95;
    double d90;
  };
  static constexpr TRow c_Rows[] = {{20, -4.14, -3.15, -2.71},
                                    {50, -3.57, -2.92, -2.6},
                                    {100, -3.5, -2.89, -2.58},
                                    {std::numeric_limits<std::int32_t>::max(), -3.46, -2.87, -2.57}};
  // The first row whose bound is not below the period applies: 20 takes the first row, 21 the
  // second, 101 the last. The bound of the last row is the largest integer, so a row is always
  // found.
  for (const TRow& row : c_Rows) {
    if (m_nPeriod > row.nUpTo) continue;
    m_dCriticalValue99 = row.d99;
    m_dCriticalValue95 = row.d95;
    m_dCriticalValue90 = row.d90;
    return;
  }
}

void TLSPairCalc::CreateIndicatorValues() {
  NotificaProgress(100);
  if (!m_pdbData) return;
  m_pdbData->NextAll();
  const std::int32_t i = m_pdbData->GetActualIndex();
  TDoubleListArray& lines = Lines();
  for (std::vector<double>& line : lines) line.resize(1, 0);
  const bool bPair = m_lstPriceSGBD.size() >= 2;
  if (bPair) MoveToBaseDate();
  // bPair is tested first, so A() and B() are not reached with fewer than two series.
  if (!bPair || i < m_nPeriod + 1 || A().Close() == 0 || B().Close() == 0) {
    for (std::vector<double>& line : lines) line[0] = NaN;
    return;
  }
  TStatistics stats = Statistics();
  // Relies on Statistics leaving both series on the chart's bar, whether it succeeds or fails. The
  // differential is therefore set even when the other values are not-a-number.
  stats.dDifferential = A().Close() - B().Close();
  const double values[] = {stats.dRatio,    stats.dZScore, stats.dCorrelation,  stats.dTestStatistic, stats.dConfidence,
                           stats.dHalfLife, stats.dBeta,   stats.dDifferential, stats.dStdDev};
  bool bSame = true;
  for (std::size_t k = 0; k < std::size(values); ++k) bSame = bSame && Same(lines[k + 1][0], values[k]);
  // A not-a-number among the values counts as a difference, so the lines and the signal are then
  // written again.
  if (bSame) return;
  for (std::size_t k = 0; k < std::size(values); ++k) lines[k + 1][0] = values[k];
  // Signal reads the lines, so it must follow the loop that stores them.
  lines[0][0] = Signal();
}

TLSPairCalc::TStatistics TLSPairCalc::Statistics() {
  const std::int32_t n = m_nPeriod;
  // Everything starts as not-a-number, and a part that cannot be computed simply stays so.
  TStatistics stats{NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN};
  const auto failed = [&] {
    MoveToBaseDate();
    return stats;
  };
  TCustomCalcPriceSGDB& a_ = A();
  TCustomCalcPriceSGDB& b_ = B();
  double pa = 0;
  double pb = 0;
  if (!OpenWindow(a_, b_, n, pa, pb)) return failed();
  double Sa = 0, Sb = 0, Ra = 0, Rb = 0, Sr = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const double a = a_.Close();
    const double b = b_.Close();
    if (a == 0 || b == 0) return failed();
    // Both series step bar by bar here, so closes are paired by position from the common start,
    // not by date as in Correlation.
    BothNext(a_, b_);
    Sb += b;
    Sa += a;
    Rb += b / pb - 1;
    Ra += a / pa - 1;
    pb = b;
    pa = a;
    Sr += a / b;
  }
  const double mb = Sb / n;
  const double ma = Sa / n;
  const double mRb = Rb / n;
  const double mRa = Ra / n;
  const double mr = Sr / n;
  // The result needs no test: OpenWindow has already gone back the same distance from the same
  // bar.
  BothBack(a_, b_, n + 1);
  pa = a_.Close();
  pb = b_.Close();
  BothNext(a_, b_);
  double Sbb = 0, Sab = 0, SdB = 0, SdA = 0, SAB = 0, Sq = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const double a = a_.Close();
    const double b = b_.Close();
    const double dq = a / b - mr;
    const double dA = (a / pa - 1) - mRa;
    const double dB = (b / pb - 1) - mRb;
    const double eb = b - mb;
    BothNext(a_, b_);
    Sbb += eb * eb;
    Sab += eb * (a - ma);
    SdB += dB * dB;
    SdA += dA * dA;
    SAB += dA * dB;
    Sq += dq * dq;
    pa = a;
    pb = b;
  }
  // After n steps both series stand on the chart's bar again, so this ratio is the current one,
  // while mr and sd come from the bars before it. A ratio of 1.2 against a mean of 1.0 and a
  // deviation of 0.1 gives a z-score of 2.
  stats.dRatio = a_.Close() / b_.Close();
  if (const double sd = std::sqrt(Sq / n); sd != 0) {
    stats.dZScore = (stats.dRatio - mr) / sd;
    stats.dStdDev = sd;
  }
  if (const double d = std::sqrt(SdB * SdA); d != 0) stats.dCorrelation = SAB / d;
  // The cross products over n - 1, the squared deviations over n; one return gives no beta.
  if (n > 1 && SdB / n != 0) stats.dBeta = (SAB / (n - 1)) / (SdB / n);
  if (Sbb != 0) {
    // This is the slope of A's closes on B's closes, used for the residuals only; the reported
    // dBeta comes from returns. With means of 30 and 10 and a slope of 2, alpha is 30 - 10 * 2 =
    // 10.
    const double beta = Sab / Sbb;
    Cointegration(ma - mb * beta, beta, stats);
  } else {
    // B's closes are equal throughout the window, yet the step from the bar before it may have
    // produced a beta above, which is withdrawn here.
    stats.dBeta = NaN;
  }
  return stats;
}

// Reads both series where they stand. With alpha 10 and beta 2, closes of 33 and 10 leave 33 - (10
// + 20) = 3.
double TLSPairCalc::Residual(double dAlpha, double dBeta) { return A().Close() - (dAlpha + dBeta * B().Close()); }

// Measures how strongly the residual returns to its mean: gamma is the least-squares slope of its
// change to the next bar on its level. The series must stand on the chart's bar at entry and stand
// there again at the end.
void TLSPairCalc::Cointegration(double dAlpha, double dBeta, TStatistics& Stats) {
  const std::int32_t n = m_nPeriod;
  TCustomCalcPriceSGDB& a_ = A();
  TCustomCalcPriceSGDB& b_ = B();
  // Each step of the window, from the bar before it: the residual there and at the next bar.
  const auto steps = [&](auto&& Step) {
    BothBack(a_, b_, n + 1);
    double e = Residual(dAlpha, dBeta);
    BothNext(a_, b_);
    for (std::int32_t k = 0; k < n; ++k) {
      const double next = Residual(dAlpha, dBeta);
      BothNext(a_, b_);
      Step(e, next);
      e = next;
    }
  };
  double S1 = 0, S2 = 0, Sd = 0;
  steps([&](double e, double next) {
    S1 += e * e;
    S2 += e;
    Sd += next - e;
  });
  const double s = std::sqrt(S1 / n);
  double Syy = 0, Sxy = 0;
  // A second run is needed because the deviations use the means S2 / n and Sd / n, known only
  // after the first.
  steps([&](double e, double next) {
    const double y = e - S2 / n;
    Syy += y * y;
    Sxy += y * ((next - e) - Sd / n);
  });
  // A residual that never varies has no slope; half-life, test statistic and confidence stay
  // not-a-number.
  if (Syy == 0) return;
  const double gamma = Sxy / Syy;
  Stats.dHalfLife = HalfLifeOf(gamma);
  if (s == 0) return;
  const double t = gamma / s;
  Stats.dTestStatistic = t;
  Stats.dConfidence = ConfidenceOf(t);
}

// The common logarithm, as the half-life has always been shown.
double TLSPairCalc::HalfLifeOf(double gamma) {
  // A gamma of -0.5, a residual that loses half its distance per bar, gives 0.30103 / 0.5, about
  // 0.602.
  return gamma == 0 ? std::numeric_limits<double>::quiet_NaN() : -std::log10(2.0) / gamma;
}

double TLSPairCalc::ConfidenceOf(double t) const {
  // Tested from the strictest value down, since a statistic below the 99 mark is below the others
  // too. For a period of 20, -3.5 is not below -4.14 but is below -3.15, which gives 95. A
  // not-a-number passes no test and is returned as not-a-number.
  if (t < m_dCriticalValue99) return 99;
  if (t < m_dCriticalValue95) return 95;
  if (t < m_dCriticalValue90) return 90;
  return std::numeric_limits<double>::quiet_NaN();
}

double TLSPairCalc::Signal() {
  if (m_pdbData->GetActualIndex() < 1) return 0;
  const TDoubleListArray& lines = Values();
  const auto at = [&](std::size_t line) { return lines[line][0]; };
  const double ratio = at(1), z = at(2), correlation = at(3), confidence = at(5), halfLife = at(6),
               differential = at(8);
  // Without a ratio the signal is 0, whatever filters are enabled.
  bool ok = !std::isnan(ratio);
  if (ok && (m_bUseZScoreLeft || m_bUseZScoreRight)) {
    // One enabled side is enough. With the defaults a z-score of -0.3 or 0.3 passes and 0.05 does
    // not.
    ok = !std::isnan(z) && ((m_bUseZScoreLeft && z < m_dZScoreLeft) || (m_bUseZScoreRight && z > m_dZScoreRight));
  }
  // A not-a-number fails every comparison.
  const auto check = [&](bool bOn, bool bPasses) {
    // Once ok is false no later check can set it again, and a disabled filter leaves it alone.
    if (ok && bOn) ok = bPasses;
  };
  check(m_bUseMinCorrelation, correlation > m_dMinCorrelation);
  check(m_bUseMaxCorrelation, correlation < m_dMaxCorrelation);
  check(m_bUseMinRatio, ratio > m_dMinRatio);
  check(m_bUseMaxRatio, ratio < m_dMaxRatio);
  // The confidence is 99, 95, 90 or not-a-number, so an interval of 90 accepts the three levels
  // and 95 only the upper two.
  check(m_bUseCointegration, confidence >= m_nConfidenceInterval);
  // The half-life limit counts only while the cointegration filter is on as well.
  check(m_bUseCointegration && m_bUseMaxHalfLife, halfLife < m_dMaxHalfLife);
  check(m_bUseMinDifferential, differential > m_dMinDifferential);
  check(m_bUseMaxDifferential, differential < m_dMaxDifferential);
  return ok ? 1 : 0;
}

}  // namespace velmar

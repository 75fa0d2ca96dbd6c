/*
 * Turns the stored mean and standard deviation of the base class into Bollinger bands, their width
 * and the position of the close between them. No line is added here: each reader takes the mean
 * and deviation at the cursor and applies the multipliers on the spot. The base class holds the
 * shared steps, namely loading the upper multiplier, fetching the pair and reading an item at a
 * given bar.
 */
#include "indicators/classic/bollinger_calc_sgdb.h"

#include <cmath>

namespace velmar {
namespace {

constexpr TSerieValueType c_vtClose = 0;

// "sDevsLower" falls back on "sDevs" only when the list has no entry of its own.
double DevsLowerOf(const ParamRec* p, double dDevs) { return p ? p->AsDouble() : dDevs; }

}  // namespace

TBollingerBaseCalcSGDB::TBollingerBaseCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                               ParamArray lstParams)
    : TStdDevCalcSGDB(nID, a_itType, a_pdbData, std::move(lstParams)) {}

void TBollingerBaseCalcSGDB::LoadParams() {
  TStdDevCalcSGDB::LoadParams();
  if (const ParamRec* p = FindParam("sDevs")) m_dDevs = p->AsDouble();
}

bool TBollingerBaseCalcSGDB::MeanAndDeviation(double& m, double& s) {
  m = 0;
  s = 0;
  // The mean decides whether there is a value at all. A missing deviation counts as 0, which puts
  // both bands on the mean.
  if (!GetMean(m)) return false;
  // The qualified call is needed: the subclasses override GetValue and call this method from it,
  // so a virtual call would never end.
  if (!TStdDevCalcSGDB::GetValue(nullptr, s)) s = 0;
  return true;
}

// By default the item number is ignored and the calculator's single value is given; the bands have
// their own version, which picks a side.
bool TBollingerBaseCalcSGDB::ItemAtCursor(std::int64_t, double& dValue) { return GetValue(nullptr, dValue); }

bool TBollingerBaseCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  // The readers work at the cursor, so the reference has to move before the item is read.
  if (!MoveReferenceTo(nPos)) return false;
  if (ItemAtCursor(nItemIndex, dValue)) return true;
  dValue = 0;
  return false;
}

// Bands.

TBollingerBandsCalcSGDB::TBollingerBandsCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TBollingerBaseCalcSGDB(nID, IndicatorType::itBollingerBands, a_pdbData, std::move(lstParams)) {
  SetDoubleValued(true);
}

void TBollingerBandsCalcSGDB::LoadParams() {
  TBollingerBaseCalcSGDB::LoadParams();
  // The base must load first, because without an entry of its own the lower multiplier copies
  // m_dDevs as just read.
  m_dDevsLower = DevsLowerOf(FindParam("sDevsLower"), m_dDevs);
}

bool TBollingerBandsCalcSGDB::GetIndicatorValue(const TCustomCalcSGDB*, double& a_dValue1, double& a_dValue2,
                                                double& a_dValue3) {
  double m = 0, s = 0;
  if (!MeanAndDeviation(m, s)) return false;
  // With a mean of 100, a deviation of 2 and multipliers of 2 and 1.5, the results are 104, 97 and
  // 100.
  a_dValue1 = m + m_dDevs * s;
  a_dValue2 = m - m_dDevsLower * s;
  a_dValue3 = m;
  return true;
}

bool TBollingerBandsCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_dValue) {
  double m = 0, s = 0;
  // On failure a_dValue keeps what the caller had in it.
  if (!MeanAndDeviation(m, s)) return false;
  a_dValue = m + m_dDevs * s;
  return true;
}

bool TBollingerBandsCalcSGDB::GetDoubleValue(const TCustomCalcSGDB*, double& a_dValue1, double& a_dValue2) {
  double m = 0, s = 0;
  if (!MeanAndDeviation(m, s)) return false;
  a_dValue1 = m + m_dDevs * s;
  a_dValue2 = m - m_dDevsLower * s;
  return true;
}

bool TBollingerBandsCalcSGDB::GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) {
  double upper = 0, lower = 0, m = 0;
  if (!GetIndicatorValue(Sender, upper, lower, m)) return false;
  // The order is upper, lower, mean; on failure the caller's vector is left as it was.
  a_arValues = {upper, lower, m};
  return true;
}

bool TBollingerBandsCalcSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  a_sValue = 0;
  if (Lines().empty() || Lines()[0].empty() || !ReferenceSerie()) return false;
  double upper = 0, lower = 0;
  if (!GetDoubleValue(Sender, upper, lower)) return false;
  // The midpoint of the bands is the mean only when both multipliers are equal: 104 and 97 around
  // 100 give 100.5.
  a_sValue = (upper + lower) / 2;
  return true;
}

bool TBollingerBandsCalcSGDB::ItemAtCursor(std::int64_t nItemIndex, double& dValue) {
  double upper = 0, lower = 0;
  if (!GetDoubleValue(nullptr, upper, lower)) return false;
  // Any item other than 0 gives the lower band.
  dValue = nItemIndex == 0 ? upper : lower;
  return true;
}

// Band width.

TBollingerBandWidthCalcSGDB::TBollingerBandWidthCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                         ParamArray lstParams)
    : TBollingerBaseCalcSGDB(nID, IndicatorType::itBollingerBandWidth, a_pdbData, std::move(lstParams)) {}

void TBollingerBandWidthCalcSGDB::LoadParams() {
  TBollingerBaseCalcSGDB::LoadParams();
  m_dDevsLower = DevsLowerOf(FindParam("sDevsLower"), m_dDevs);
  if (const ParamRec* p = FindParam("sRawWidth")) m_bRawWidth = p->AsBoolean();
}

bool TBollingerBandWidthCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_dValue) {
  double m = 0, s = 0;
  if (!MeanAndDeviation(m, s)) return false;
  // The distance between the bands without computing either, as the mean cancels out: (2 + 1.5) ·
  // 2 = 7.
  const double dWidth = (m_dDevs + m_dDevsLower) * s;
  if (m_bRawWidth) {
    a_dValue = dWidth;
  } else {
    // As a percentage of the mean, a width of 7 at a mean of 50 is 14. A mean of 0 gives 0 instead
    // of a division by zero.
    a_dValue = m != 0 ? dWidth * 100 / m : 0;
  }
  return true;
}

bool TBollingerBandWidthCalcSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  return GetValue(Sender, a_sValue);
}

// %B.

TBollingerBPercentCalcSGDB::TBollingerBPercentCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                       ParamArray lstParams)
    : TBollingerBaseCalcSGDB(nID, IndicatorType::itBollingerBPercent, a_pdbData, std::move(lstParams)) {}

bool TBollingerBPercentCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_dValue) {
  double m = 0, s = 0;
  if (!MeanAndDeviation(m, s)) return false;
  // One multiplier serves both sides here; there is no separate lower one.
  const double dLower = m - m_dDevs * s;
  const double dUpper = m + m_dDevs * s;
  const double dSpan = dUpper - dLower;
  // The bands coincide when the deviation is 0, as with equal inputs, or the multiplier is 0. The
  // close then has no position between them, and 100 is given.
  if (dSpan == 0) {
    a_dValue = 100;
    return true;
  }
  const double dClose = ReferenceSerie()->GetValueByType(c_vtClose);
  // Between 96 and 104 a close of 102 gives 75. The result is not limited to 0 to 100: a close of
  // 106 gives 125.
  a_dValue = (dClose - dLower) * 100 / dSpan;
  return true;
}

bool TBollingerBPercentCalcSGDB::GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) {
  double value = 0;
  if (!GetValue(Sender, value)) return false;
  a_arValues = {value};
  return true;
}

bool TBollingerBPercentCalcSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  return GetValue(Sender, a_sValue);
}

}  // namespace velmar

/*
 * Fits a straight line to the latest bars and writes it with an upper and a lower line. Each
 * calculation calls Fit, which reads the window backwards and returns the two ends of each line;
 * CreateIndicatorValues spreads them over the bars and blanks the bars that left the window. In
 * two-point mode the bars go to a separate list and the output lines hold just the ends. The
 * real-time call repeats all of this and reports from where listeners must read again.
 */
#include "indicators/market/linear_regression_channel_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"

namespace velmar {
namespace {

// One bar of the window, read once, so that the second pass over the deviations need not move the
// series' cursor again.
struct TFitBar {
  double x = 0;  // places before the last bar, plus one
  double v = 0;
  double dHigh = 0;
  double dLow = 0;
};

}  // namespace

TLinearRegressionChannelCalcSGDB::TLinearRegressionChannelCalcSGDB(std::int32_t a_nID, TCustomCalcSGDB* a_pdbData,
                                                                   ParamArray a_lstParams)
    : TCalcIndicatorData(a_nID, IndicatorType::itLinearRegressionChannel, a_pdbData, std::move(a_lstParams), 4, 0,
                         false) {}

void TLinearRegressionChannelCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Only the low byte of the parameter names the value type.
  if (const ParamRec* p = FindParam("Source")) m_vtSource = static_cast<TSerieValueType>(p->Value & 0xFF);
  if (const ParamRec* p = FindParam("Length")) m_nLength = p->AsInteger();
  if (const ParamRec* p = FindParam("UseUpperDev")) m_bUseUpperDev = p->AsBoolean();
  if (const ParamRec* p = FindParam("UpperMult")) m_dUpperMult = p->AsDouble();
  if (const ParamRec* p = FindParam("UseLowerDev")) m_bUseLowerDev = p->AsBoolean();
  if (const ParamRec* p = FindParam("LowerMult")) m_dLowerMult = p->AsDouble();
  if (const ParamRec* p = FindParam("TwoPoints")) m_bTwoPoints = p->AsBoolean();
}

// Needs a window of at least 2: with one bar the slope's divisor is 1 * 1 - 1 * 1 = 0. The caller
// checks this first.
bool TLinearRegressionChannelCalcSGDB::Fit(std::int32_t nValid, TChannel& Channel) {
  const std::int32_t N = m_nLength;
  // Valid bars are the last ones of the series: with 500 bars of which 480 are valid, the first
  // valid one is at 20 and the walk starts at 499.
  const std::int32_t nFirst = m_pdbData->GetSize() - nValid;
  const bool bPrices = IsPriceSerie(m_pdbData);
  std::vector<TFitBar> bars;  // k = 0 first
  bars.reserve(static_cast<std::size_t>(N));
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  for (std::int32_t k = 0; k < N; ++k) {
    if (!m_pdbData->GoToIndex(nFirst + nValid - 1 - k)) continue;
    TFitBar bar{.x = k + 1.0};
    if (bPrices) {
      bar.v = m_pdbData->GetValueByType(m_vtSource);
      bar.dHigh = m_pdbData->GetValueByType(bar::High);
      bar.dLow = m_pdbData->GetValueByType(bar::Low);
    } else {
      if (!m_pdbData->GetValue(this, bar.v)) continue;  // a bar without a value takes no part
      // Without highs and lows the excursions are measured from the value itself.
      bar.dHigh = bar.dLow = bar.v;
    }
    bars.push_back(bar);
  }
  // Restored before the empty check, so that the cursor is back on either way out.
  m_pdbData->GoToIndex(nBack);
  if (bars.empty()) return false;

  double Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
  for (const TFitBar& b : bars) {
    Sx += b.x;
    Sy += b.v;
    Sxx += b.x * b.x;
    Sxy += b.x * b.v;
  }
  const double n = N;
  // For values 10, 12, 14 from oldest to latest, x runs 3, 2, 1: Sx = 6, Sy = 36, Sxx = 14, Sxy =
  // 68, and the slope is (204 - 216) / 6 = -2. A rising series thus has a negative slope. The
  // intercept becomes 12 + 4 - 2 = 14, the latest value, and the start 14 - 4 = 10.
  const double slope = (n * Sxy - Sx * Sy) / (n * Sxx - Sx * Sx);
  const double average = Sy / n;
  // x grows into the past: the intercept is the line at the last bar, the slope its change per bar going back.
  const double intercept = average - slope * Sx / n + slope;
  const double start = intercept + (n - 1) * slope;
  const double end = intercept;

  // Over the latest N - 1 bars: the first bar of the window is not visited.
  const double M = intercept + (n - 1) * slope / 2;
  // The excursions start at 0, so a side on which no bar goes beyond the line gets a width of 0,
  // never a negative one.
  double upDev = 0, dnDev = 0, SSres = 0, SSv = 0, SSl = 0, SSvl = 0;
  for (const TFitBar& b : bars) {
    if (b.x > n - 1) continue;
    const double L = intercept + (b.x - 1) * slope;
    upDev = std::max(upDev, b.dHigh - L);
    dnDev = std::max(dnDev, L - b.dLow);
    SSres += (b.v - L) * (b.v - L);
    SSv += (b.v - average) * (b.v - average);
    SSl += (L - M) * (L - M);
    SSvl += (b.v - average) * (L - M);
  }
  const double stdDev = std::sqrt(SSres / std::max(n - 1, 1.0));
  // A flat series or a flat line would divide by zero, so the coefficient is 0. Otherwise its sign
  // follows the drawn direction: a rising fit gives a positive value although the slope is
  // negative.
  Channel.dPearson = SSv == 0 || SSl == 0 ? 0 : SSvl / std::sqrt(SSv * SSl);
  // Each side chooses on its own between the multiple of the deviation and the largest excursion.
  const double up = m_bUseUpperDev ? m_dUpperMult * stdDev : upDev;
  const double down = m_bUseLowerDev ? m_dLowerMult * stdDev : dnDev;
  Channel.dStart[0] = start;
  Channel.dEnd[0] = end;
  Channel.dStart[1] = start + up;
  Channel.dEnd[1] = end + up;
  Channel.dStart[2] = start - down;
  Channel.dEnd[2] = end - down;
  return true;
}

void TLinearRegressionChannelCalcSGDB::CreateIndicatorValues() {
  m_bChanged = true;
  TDoubleListArray& lines = Lines();
  const std::int32_t N = m_nLength;
  const std::int32_t count = m_pdbData ? m_pdbData->GetValidSize() : 0;
  TChannel channel;
  // A window below 2 bars fits no line.
  if (N < 2 || count < N || !Fit(count, channel)) {
    if (m_bTwoPoints) {
      m_lstValues.clear();
    } else {
      for (auto& line : lines) line.clear();
    }
    if (m_bNotifProg) NotificaProgress(100);
    return;
  }
  // Positions count valid bars, not bars of the series: position 0 is the first valid bar.
  const auto nCount = static_cast<std::size_t>(count);
  const std::size_t nFrom = nCount - static_cast<std::size_t>(N);
  double step[3];
  for (int j = 0; j < 3; ++j) step[j] = (channel.dEnd[j] - channel.dStart[j]) / N;  // drawn one step short
  // This writer and the reader below hide where a bar's three values live, so the filling and
  // blanking steps serve both modes.
  const auto write = [&](std::size_t i, int j, double value) {
    if (m_bTwoPoints) {
      double* slot[3] = {&m_lstValues[i].dLineSlope1, &m_lstValues[i].dLineSlope2, &m_lstValues[i].dLineSlope3};
      *slot[j] = value;
    } else {
      lines[static_cast<std::size_t>(j)][i] = value;
    }
  };
  const auto read = [&](std::size_t i, int j) {
    if (!m_bTwoPoints) return lines[static_cast<std::size_t>(j)][i];
    const TRegressionValue& r = m_lstValues[i];
    return j == 0 ? r.dLineSlope1 : j == 1 ? r.dLineSlope2 : r.dLineSlope3;
  };
  if (m_bTwoPoints) {
    // Resizing keeps the earlier values and gives new bars NoValue, which the blanking step relies
    // on to know where to stop.
    m_lstValues.resize(nCount, {NoValue, NoValue, NoValue});
  } else {
    for (int j = 0; j < 3; ++j) lines[static_cast<std::size_t>(j)].resize(nCount, NoValue);
  }
  for (std::size_t i = nFrom; i < nCount; ++i)
    for (int j = 0; j < 3; ++j) write(i, j, channel.dStart[j] + static_cast<double>(i - nFrom) * step[j]);
  // The bars that left the window lose their values; older ones already have none.
  for (std::size_t i = nFrom; i-- > 0;) {
    if (read(i, 0) == NoValue && read(i, 1) == NoValue && read(i, 2) == NoValue) break;
    for (int j = 0; j < 3; ++j) write(i, j, NoValue);
  }
  if (m_bTwoPoints) {
    double ends[6] = {};
    if (static_cast<std::size_t>(N) < m_lstValues.size()) {
      for (int j = 0; j < 3; ++j) {
        ends[2 * j] = read(nFrom, j);
        ends[2 * j + 1] = read(nCount - 1, j);
      }
    }
    // Set true on entry, the flag is decided here by comparison, so an update that moves nothing
    // can stay silent in this mode.
    m_bChanged = false;
    for (int j = 0; j < 3; ++j) {
      std::vector<double>& line = lines[static_cast<std::size_t>(j)];
      const std::vector<double> now{ends[2 * j], ends[2 * j + 1]};
      if (line != now) m_bChanged = true;
      line = now;
    }
  }
  std::vector<double>& pearson = lines[3];
  // The coefficient is a single value for the whole window, and a change of it alone counts as a
  // change.
  if (pearson.size() != 1 || pearson[0] != channel.dPearson) m_bChanged = true;
  pearson.assign(1, channel.dPearson);
  if (m_bNotifProg) NotificaProgress(100);
}

// The start is ignored, since one new bar shifts the whole fit.
std::int32_t TLinearRegressionChannelCalcSGDB::CreateIndicatorValuesRT(std::int32_t) {
  m_bNotifProg = false;
  try {
    CreateIndicatorValues();
  } catch (...) {
    // Restored on failure too, or later full calculations would never report their end.
    m_bNotifProg = true;
    throw;
  }
  m_bNotifProg = true;
  if (m_bTwoPoints) return m_bChanged ? 0 : -1;
  // The position just before the window, which may have lost its value; the whole line when the window is all.
  const std::int32_t count = m_pdbData ? m_pdbData->GetValidSize() : 0;
  // With 500 valid bars and a window of 100 this gives 399, the bar just before the window's first
  // at 400.
  return std::max(count - m_nLength - 1, 0);
}

}  // namespace velmar

/*
 * Computes one volatility figure per bar by walking the bars in ascending order. A full pass
 * clears the history lists and starts at bar 0; an update cuts them back to the first changed bar
 * and goes on from there. ComputeFrom loads the closes and lows that the windows need, and ValueOf
 * picks one of four calculations by the source and by whether the skew is wanted. These append to
 * the history lists as they go, so the lists in use must hold exactly t entries when bar t is
 * reached. Bars therefore cannot be skipped, repeated or taken out of order.
 */
#include "indicators/partner/kesh_implicit_volatility_calc_sgbd.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "indicators/classic/calc_support.h"

namespace velmar {
namespace {

// Mean and population deviation of the last n values of a list.
void MeanDeviation(std::span<const double> values, double& dMean, double& dDeviation) {
  dMean = 0;
  dDeviation = 0;
  // An empty span leaves both results at 0 and never reaches the divisions by its size.
  if (values.empty()) return;
  for (const double x : values) dMean += x;
  dMean /= static_cast<double>(values.size());
  double dSquares = 0;
  for (const double x : values) dSquares += (x - dMean) * (x - dMean);
  // The squares are divided by the count itself, not by one less: 1 and 3 give a mean of 2 and a
  // deviation of 1.
  dDeviation = std::sqrt(dSquares / static_cast<double>(values.size()));
}

std::span<const double> Last(const std::vector<double>& List, std::int32_t n) {
  // The count is clamped because last() on a span requires one no larger than the span. Asking for
  // 5 of a list of 3 gives all 3, and a negative n gives an empty span.
  const auto k = static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, std::ssize(List)));
  return std::span<const double>(List).last(k);
}

double Mean3(const double (&arValues)[3]) { return (arValues[0] + arValues[1] + arValues[2]) / 3; }

// A figure over a zero denominator is 0.
double Ratio(double dNumerator, double dDenominator) { return dDenominator == 0 ? 0 : dNumerator / dDenominator; }

}  // namespace

TKeshImplicitVolatilityCalcSGBD::TKeshImplicitVolatilityCalcSGBD(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                                 ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itKeshImplicitVolatility, a_pdbData, std::move(lstParams), 1, 0, false) {}

// A parameter that is absent leaves its member as it stands. For the used days, 1500 minutes and
// 30 hours make 3300 / 1440 = 2.29, floored to 2, so with 45 days the model works on 47 returns.
void TKeshImplicitVolatilityCalcSGBD::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("VixFix")) m_bVixFix = p->AsBoolean();
  if (const ParamRec* p = FindParam("MinutesToExpire")) m_nMinutesToExpire = p->AsInteger();
  if (const ParamRec* p = FindParam("HoursToExpire")) m_nHoursToExpire = p->AsInteger();
  if (const ParamRec* p = FindParam("DaysToExpire")) m_nDaysToExpire = p->AsInteger();
  if (const ParamRec* p = FindParam("ModelIVRank")) m_nModelIVRank = p->AsInteger();
  if (const ParamRec* p = FindParam("VixFixLength")) m_nVixFixLength = p->AsInteger();
  if (const ParamRec* p = FindParam("VixFixRank")) m_nVixFixRank = p->AsInteger();
  if (const ParamRec* p = FindParam("VolatilityChoice")) {
    m_vVolatilityChoice = static_cast<TVolatilityType>(static_cast<std::uint8_t>(p->Value));
  }
  // Minutes and hours count only in whole days.
  m_nUsedDays =
      static_cast<std::int32_t>(std::floor((m_nMinutesToExpire + 60.0 * m_nHoursToExpire) / 1440.0)) + m_nDaysToExpire;
  m_dExpiry = m_nDaysToExpire / 365.0;
}

// A pass from bar 0 appends every entry anew, so anything left here would shift the entries away
// from their bars.
void TKeshImplicitVolatilityCalcSGBD::ClearHistory() {
  m_lstLogs.clear();
  m_lstVixFixData.clear();
  for (auto& list : m_arUp) list.clear();
  for (auto& list : m_arDn) list.clear();
}

// Drops the entries of bar n and later, so that computing those bars again appends each one once.
// Without the cut, a window taken by Last would count both the old and the new entry of a bar.
void TKeshImplicitVolatilityCalcSGBD::CutHistory(std::size_t n) {
  if (m_vVolatilityChoice == TVolatilityType::volSkewIndex) {
    for (auto& list : m_arUp) list.resize(n, 0.0);
    for (auto& list : m_arDn) list.resize(n, 0.0);
  } else {
    m_lstLogs.resize(n, 0.0);
    m_lstVixFixData.resize(n, 0.0);
  }
}

double TKeshImplicitVolatilityCalcSGBD::PriceDeviation(const TPrices& prices, std::int32_t n, bool bLow,
                                                       std::int32_t t) {
  // Bar n - 1 already closes a full window but still answers 0; the first deviation comes at bar
  // n.
  if (t < n || n < 1) return 0;
  const auto& values = bLow ? prices.arLow : prices.arClose;
  // Turns bar numbers into positions in the loaded arrays. With nFirst 745, t 1000 and n 45, nEnd
  // is 256 and the window covers positions 211 to 255, which are bars 956 to 1000.
  const auto nEnd = static_cast<std::size_t>(t - prices.nFirst + 1);
  double dMean = 0;
  double dDeviation = 0;
  MeanDeviation(
      std::span<const double>(values).subspan(nEnd - static_cast<std::size_t>(n), static_cast<std::size_t>(n)), dMean,
      dDeviation);
  return dDeviation;
}

double TKeshImplicitVolatilityCalcSGBD::Shown(double dVolatility, std::int32_t w) const {
  const std::vector<double>& history = m_lstVixFixData;
  switch (m_vVolatilityChoice) {
    case TVolatilityType::volIVRank: {
      // The history already ends with the value of this bar, so the window includes it. Fewer than
      // w values give 0, not a rank over a shorter window.
      if (std::ssize(history) < w || w < 1) return 0;
      const auto window = Last(history, w);
      const auto [lowest, highest] = std::ranges::minmax_element(window);
      // A flat window has no range to divide by.
      if (*highest == *lowest) return 0;
      // A window of 10, 40, 20, 25 ranks its last value at (25 - 10) / (40 - 10) * 100 = 50.
      return (window.back() - *lowest) / (*highest - *lowest) * 100;
    }
    case TVolatilityType::volIVPercentile: {
      if (std::ssize(history) < w || w < 2) return 0;
      const auto window = Last(history, w);
      const double x = window.back();
      const auto below = std::ranges::count_if(window.first(window.size() - 1), [&](double v) { return v < x; });
      // Only the w - 1 earlier values are compared but the division is by w, so the figure stays
      // below 100. In 10, 40, 20, 25 two values lie below 25, giving 2 / 4 * 100 = 50; a new high
      // would give 75.
      return static_cast<double>(below) / w * 100;
    }
    // Every choice without a case of its own, volImplied among them, shows the volatility itself.
    default: return dVolatility * 100;
  }
}

// The return of the bar before, not of bar t.
double TKeshImplicitVolatilityCalcSGBD::ModelImplied(const TPrices& prices, std::int32_t t) {
  const std::int32_t N = m_nUsedDays;
  // ValueOf sends only bars from 2 on to this method, so t - 2 is never negative.
  const double dBefore = prices.Close(t - 2);
  m_lstLogs.push_back(dBefore == 0 ? 0 : std::log(prices.Close(t - 1) / dBefore));
  double dIV = 0;
  if (std::ssize(m_lstLogs) >= N && N > 0) {
    double mu = 0;
    double sigma = 0;
    MeanDeviation(Last(m_lstLogs, N), mu, sigma);
    // U and D are the growth factors over N returns, one deviation up and one down. With N 45, mu
    // 0 and sigma 0.01 the exponents are +0.067 and -0.067. Half the gap between the two prices,
    // divided by the close and by the root of 45 / 365, is 0.0671 / 0.351, about 0.191.
    const double U = std::exp(N * mu + std::sqrt(N) * sigma);
    const double D = std::exp(N * mu - std::sqrt(N) * sigma);
    const double C = prices.Close(t);
    dIV = (C * U - C * D) / 2;
    const double dScale = C * std::sqrt(N / 365.0);
    if (dScale != 0) dIV /= dScale;
    // A model value above 1 is halved once.
    if (dIV > 1 || std::isnan(dIV)) dIV /= 2;
  }
  // Bars with fewer than N returns store 0 too. That keeps one entry per bar, and those zeros
  // count in the rank and percentile windows.
  m_lstVixFixData.push_back(dIV);
  return dIV;
}

double TKeshImplicitVolatilityCalcSGBD::VixFix(const TPrices& prices, std::int32_t t) {
  const std::int32_t n = m_nVixFixLength;
  double dVF = 0;
  if (t >= n && n >= 1) {
    double H = prices.Close(t);
    for (std::int32_t b = t - n + 1; b <= t; ++b) H = std::max(H, prices.Close(b));
    // A highest close of 50 and a low of 45 give (50 - 45) / 50 * 100 = 10.
    dVF = Ratio(H - prices.Low(t), H) * 100;
  }
  m_lstVixFixData.push_back(dVF);
  return dVF;
}

double TKeshImplicitVolatilityCalcSGBD::ModelSkew(const TPrices& prices, std::int32_t t) {
  const std::int32_t N = m_nUsedDays;
  const double T = m_dExpiry;
  double arDev[3];
  // Bars t - 2, t - 1 and t are each pushed by the deviation of their own window, so a pushed
  // return differs from the plain one. Closes 100 and 102 with deviations 2 and 3 become 102 and
  // 105 one deviation up.
  for (std::int32_t b = 0; b < 3; ++b) arDev[b] = PriceDeviation(prices, N, false, t - 2 + b);
  double vUp[3];
  double vDown[3];
  for (std::int32_t k = 1; k <= 3; ++k) {
    for (const bool bUp : {true, false}) {
      const double sign = bUp ? 1 : -1;
      double shifted[3];
      for (std::int32_t b = 0; b < 3; ++b) shifted[b] = prices.Close(t - 2 + b) + sign * k * arDev[b];
      // Each of the six combinations of direction and distance keeps its own list of pushed
      // returns, one entry per bar.
      std::vector<double>& list = (bUp ? m_arUp : m_arDn)[static_cast<std::size_t>(k - 1)];
      double dV = 0;
      if (shifted[0] != 0) {
        list.push_back(std::log(shifted[1] / shifted[0]));
        // While sigma is 0 the two exponentials below are equal, so a list with fewer than N
        // returns yields 0 whatever mu is.
        double mu = -1;
        double sigma = 0;
        if (std::ssize(list) >= N) MeanDeviation(Last(list, N), mu, sigma);
        // No time to expiry in whole days, or a pushed price of 0, leaves nothing to divide by.
        dV = Ratio(std::exp(T * mu + std::sqrt(T) * sigma) * shifted[2] -
                       std::exp(T * mu - std::sqrt(T) * sigma) * shifted[2],
                   std::sqrt(T / 365) * 4 * shifted[2]) *
             100;
      } else {
        list.push_back(0);
      }
      (bUp ? vUp : vDown)[k - 1] = dV;
    }
  }
  return Mean3(vUp) - Mean3(vDown);
}

double TKeshImplicitVolatilityCalcSGBD::VixFixSkew(const TPrices& prices, std::int32_t t) {
  const std::int32_t n = m_nVixFixLength;
  // The zeros keep each list at one entry per bar until the window is long enough.
  if (t < n || n < 1) {
    for (auto& list : m_arUp) list.push_back(0);
    for (auto& list : m_arDn) list.push_back(0);
    return 0;
  }
  const double sc = PriceDeviation(prices, n, false, t);
  const double sl = PriceDeviation(prices, n, true, t);
  const double C = prices.Close(t);
  const double L = prices.Low(t);
  double vUp[3];
  double vDown[3];
  for (std::int32_t k = 1; k <= 3; ++k) {
    std::vector<double>& up = m_arUp[static_cast<std::size_t>(k - 1)];
    // The highest value is searched among closes that were pushed by the deviation of their own
    // bar, which is why they are stored and not derived again from today's deviation.
    up.push_back(C + k * sc);
    const double Hu = std::ranges::max(Last(up, n));
    // With Hu 102, a low of 98 and a low deviation of 1, the first step gives (102 - 99) / 102 *
    // 100, about 2.94.
    vUp[k - 1] = Ratio(Hu - (L + k * sl), Hu) * 100;
    std::vector<double>& down = m_arDn[static_cast<std::size_t>(k - 1)];
    down.push_back(C - k * sc);
    const double Hd = std::ranges::max(Last(down, n));
    vDown[k - 1] = Ratio(Hd - (L - k * sl), Hd) * 100;
  }
  return Mean3(vUp) - Mean3(vDown);
}

double TKeshImplicitVolatilityCalcSGBD::ValueOf(const TPrices& prices, std::int32_t t) {
  const bool bSkew = m_vVolatilityChoice == TVolatilityType::volSkewIndex;
  if (m_bVixFix) return bSkew ? VixFixSkew(prices, t) : Shown(VixFix(prices, t), m_nVixFixRank);
  // The model reads the close two bars back, which bars 0 and 1 do not have. They still append to
  // the lists, so that entry t goes on belonging to bar t.
  if (t < 2) {
    m_lstLogs.push_back(0);
    m_lstVixFixData.push_back(0);
    for (auto& list : m_arUp) list.push_back(0);
    for (auto& list : m_arDn) list.push_back(0);
    return 0;
  }
  return bSkew ? ModelSkew(prices, t) : Shown(ModelImplied(prices, t), m_nModelIVRank);
}

void TKeshImplicitVolatilityCalcSGBD::ComputeFrom(std::int32_t nFrom, bool bProgress) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  // The valid values are the last nValid bars of the series: value t sits at series index s0 + t.
  const std::int32_t s0 = serie.GetSize() - nValid;
  // The windows reach back at most this many bars, which a look-back near the largest Integer takes past it.
  const std::int64_t nReach = std::max<std::int64_t>({m_nUsedDays, m_nVixFixLength, 0}) + 3;
  TPrices prices;
  // With 45 used days and a VIX-Fix length of 252 the reach is 255, so an update from bar 1000
  // loads from bar 745. The 3 extra bars cover the skew, whose oldest window ends at t - 2.
  prices.nFirst = static_cast<std::int32_t>(std::max<std::int64_t>(nFrom - nReach, 0));
  const auto values = ReadValues(serie, {bar::Close, bar::Low}, s0 + prices.nFirst, s0 + nValid);
  prices.arClose = values[0];
  prices.arLow = values[1];
  std::vector<double>& line = Lines()[0];
  TPercentProgress progress(bProgress ? this : nullptr);
  for (std::int32_t t = nFrom; t < nValid; ++t) {
    line[static_cast<std::size_t>(t)] = ValueOf(prices, t);
    progress.Report(t, nValid);
  }
}

// The pass waits for as many bars as the model's returns, whatever the source.
void TKeshImplicitVolatilityCalcSGBD::CreateIndicatorValues() {
  const std::int32_t nValid = m_pdbData ? PriceSerieOf(m_pdbData).GetValidSize() : 0;
  // With too few bars the line and the history stay untouched, yet progress still ends at 100.
  if (m_nUsedDays < nValid) {
    ClearHistory();
    Lines()[0].assign(static_cast<std::size_t>(nValid), 0);
    ComputeFrom(0, true);
  }
  NotificaProgress(100);
}

// The update answers the first value it rewrote, so that every rewritten value reaches the main side.
std::int32_t TKeshImplicitVolatilityCalcSGBD::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  if (line.empty() || nStart == 0) {
    CreateIndicatorValues();
    return 0;
  }
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  // The emptied line makes the next update take the full pass above.
  if (nValid < m_nUsedDays) {
    line.clear();
    return -1;
  }
  line.resize(static_cast<std::size_t>(nValid), 0);
  // A series of 1000 bars with 990 valid ones has its first value at index 10, so an nStart of 995
  // means value 985. A start before the first value is taken as 0.
  const std::int32_t nFirst = std::max(nStart - (serie.GetSize() - nValid), 0);
  // Must run before ComputeFrom, which appends from bar nFirst on.
  CutHistory(static_cast<std::size_t>(nFirst));
  if (nFirst >= nValid) return -1;
  ComputeFrom(nFirst, false);
  return nFirst;
}

}  // namespace velmar

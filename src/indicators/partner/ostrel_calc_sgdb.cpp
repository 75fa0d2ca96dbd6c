/*
 * Computes two indicators over a price series: six levels built from the day's extremes and an
 * average daily range, and a one-line colour value built from how far the VWAP has moved within
 * its session. Each has a full pass that fills its lines from the first valid bar and a realtime
 * pass that recomputes the tail and returns the first bar it changed, or -1. Prices, dates and
 * sub-indicators are read at the series' shared cursor, so a bar must be selected before any
 * helper runs. The full pass leaves the position, and for the colour rule the VWAP extremes, from
 * which the realtime pass resumes.
 */
#include "indicators/partner/ostrel_calc_sgdb.h"

#include "indicators/framework/serie_cursor.h"

#include <algorithm>
#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "indicators/classic/calc_support.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/partner/partner_support.h"
#include "model/market/exchange_manager.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Serves two limits: the number of prior days averaged, and the number of first bars that use the
// per-bar average instead.
constexpr std::int32_t c_nRangeDays = 5;

double RangeOf(TCustomCalcSGDB& Serie) { return Serie.GetValueByType(bar::High) - Serie.GetValueByType(bar::Low); }

}  // namespace

// The NCNV levels.

TOstrelNCNVCalcSGDB::TOstrelNCNVCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itOstrelNCNV, a_pdbData, std::move(lstParams), 6, 0, false) {
  // The id is kept so that the destructor can find the manager without touching the source series.
  if (a_pdbData) m_AssetID = a_pdbData->AssetID();
  if (TCalcIndicatorManager* manager = a_pdbData ? FindCalcIndicatorManager(m_AssetID) : nullptr) {
    m_DailyPriceSGDB = manager->RequestPriceSGDB(TSerieLevel::lvDay, 1, 1, nullptr, false);
  }
}

// Gives the daily series back to the manager, which is looked up again by asset id; when none is
// found, nothing is returned.
TOstrelNCNVCalcSGDB::~TOstrelNCNVCalcSGDB() {
  if (!m_DailyPriceSGDB) return;
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID)) {
    manager->UnrequestPriceSGDB(m_DailyPriceSGDB);
  }
}

bool TOstrelNCNVCalcSGDB::DailyHasBars() const { return m_DailyPriceSGDB && m_DailyPriceSGDB->GetSize() > 0; }

// Takes its date from the source's current bar, so that cursor must be set first. A session
// without a market date falls back to the bar's calendar date.
void TOstrelNCNVCalcSGDB::PlaceDailyCursor() {
  const TMarketSession session = m_pdbData->GetMarketSession();
  const TDateTime dtMarket = session.dtMarket != 0 ? session.dtMarket : DateOf(m_pdbData->GetDate());
  m_DailyPriceSGDB->GoToDate(dtMarket);
}

// Averages the days before the current one, which is itself left out. The steps forward match the
// steps back, so the daily cursor ends where it began. With three earlier days the sum is divided
// by 3; with none, R keeps its value.
void TOstrelNCNVCalcSGDB::FiveDayRange(TPass& pass) {
  const std::int32_t nMoved = m_DailyPriceSGDB->PriorN(c_nRangeDays);
  if (nMoved == 0) return;
  double dSum = 0;
  for (std::int32_t k = 0; k < nMoved; ++k) {
    dSum += RangeOf(*m_DailyPriceSGDB);
    m_DailyPriceSGDB->Next();
  }
  pass.R = dSum / nMoved;
}

// Moves the daily cursor on by at most one day per bar, and restarts H and L from the bar that
// opens the new day. From the sixth bar on, R changes at a new day; the realtime pass begins with
// R at zero and so asks for it to be computed at once.
bool TOstrelNCNVCalcSGDB::NextDay(std::int32_t i, TPass& pass, bool bRecomputeWhileZero) {
  const TMarketSession session = m_pdbData->GetMarketSession();
  const TDateTime dtMarket = session.dtMarket != 0 ? session.dtMarket : DateOf(m_pdbData->GetDate());
  bool bNewDay = false;
  if (CompareDateTimeMS(m_DailyPriceSGDB->GetDate(), dtMarket) < 0) {
    pass.H = m_pdbData->GetValueByType(bar::High);
    pass.L = m_pdbData->GetValueByType(bar::Low);
    m_DailyPriceSGDB->Next();
    bNewDay = true;
  }
  // The first bars average the daily ranges seen so far, counted per bar.
  if (i < c_nRangeDays) {
    pass.dSum += RangeOf(*m_DailyPriceSGDB);
    pass.R = pass.dSum / (i + 1);
  } else if (bNewDay || (bRecomputeWhileZero && pass.R == 0)) {
    FiveDayRange(pass);
  }
  return bNewDay;
}

// Three levels rise from the low and three fall from the high. With H = 110, L = 100 and R = 20, k
// is 6: the first three are 114, 120 and 126, the others 96, 90 and 84.
void TOstrelNCNVCalcSGDB::Levels(const TPass& pass, double (&arValues)[6]) {
  const double k = 0.3 * pass.R;
  arValues[0] = pass.L + pass.R - k;
  arValues[1] = pass.L + pass.R;
  arValues[2] = pass.L + pass.R + k;
  arValues[3] = pass.H - (pass.R - k);
  arValues[4] = pass.H - pass.R;
  arValues[5] = pass.H - (pass.R + k);
}

void TOstrelNCNVCalcSGDB::CreateIndicatorValues() {
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  if (DailyHasBars() && nValid > 0) {
    TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
    const std::int32_t s0 = serie.GetSize() - nValid;
    TSerieCursorKeeper keep(serie);
    const bool bDaily = serie.GetLevel() == TSerieLevel::lvDay;
    // The first valid bar must be selected before the daily cursor is placed and the pass seeded,
    // as both read the current bar.
    serie.GoToIndex(s0);
    PlaceDailyCursor();
    TDoubleListArray& lines = Lines();
    for (auto& line : lines) line.assign(static_cast<std::size_t>(nValid), 0);
    TPass pass{.H = serie.GetValueByType(bar::High), .L = serie.GetValueByType(bar::Low)};
    TPercentProgress progress(this);
    for (std::int32_t i = 0; i < nValid; ++i) {
      serie.GoToIndex(s0 + i);
      NextDay(i, pass, false);
      const double dHigh = serie.GetValueByType(bar::High);
      const double dLow = serie.GetValueByType(bar::Low);
      // A daily bar already spans its day; on other intervals the extremes grow bar by bar until
      // NextDay restarts them.
      pass.H = bDaily ? dHigh : std::max(pass.H, dHigh);
      pass.L = bDaily ? dLow : std::min(pass.L, dLow);
      double values[6];
      Levels(pass, values);
      for (std::size_t n = 0; n < 6; ++n) lines[n][static_cast<std::size_t>(i)] = values[n];
      progress.Report(i, nValid);
    }
  }
  // Marks the last computed bar, by which the realtime pass tells a tail update from a change
  // further back.
  m_nLastStart = nValid - 1;
  NotificaProgress(100);
}

std::int32_t TOstrelNCNVCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!DailyHasBars() || nStart < 0 || !m_pdbData) return -1;
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  const std::int32_t s0 = serie.GetSize() - nValid;
  // Turns a series index into a position among the valid bars: with 120 bars of which 100 are
  // valid, s0 is 20 and index 119 becomes 99. A start before the valid bars is raised to 0.
  const std::int32_t nFirst = std::max(nStart - s0, 0);
  if (nFirst >= nValid) return -1;
  TSerieCursorKeeper keep(serie);
  const bool bDaily = serie.GetLevel() == TSerieLevel::lvDay;
  serie.GoToIndex(s0 + nFirst);
  TPass pass{.H = serie.GetValueByType(bar::High), .L = serie.GetValueByType(bar::Low)};
  PlaceDailyCursor();
  TDoubleListArray& lines = Lines();
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nValid), 0);
  // With the last computed bar at 99, a start at 99 or 100 reads the extremes from the daily bar,
  // while a start at 98 accumulates them from the bars walked.
  const bool bOlderChanged = nFirst < m_nLastStart;
  std::int32_t nResult = -1;
  for (std::int32_t i = nFirst; i < nValid; ++i) {
    serie.GoToIndex(s0 + i);
    NextDay(i, pass, true);
    if (bOlderChanged) {
      const double dHigh = serie.GetValueByType(bar::High);
      const double dLow = serie.GetValueByType(bar::Low);
      pass.H = bDaily ? dHigh : std::max(pass.H, dHigh);
      pass.L = bDaily ? dLow : std::min(pass.L, dLow);
    } else {
      // The daily bar holds the day's range so far.
      pass.H = m_DailyPriceSGDB->GetValueByType(bar::High);
      pass.L = m_DailyPriceSGDB->GetValueByType(bar::Low);
    }
    double values[6];
    Levels(pass, values);
    const auto k = static_cast<std::size_t>(i);
    // A bar whose first and fourth levels are unchanged keeps its stored values and does not count
    // as the first change.
    if (lines[0][k] == values[0] && lines[3][k] == values[3]) continue;
    for (std::size_t n = 0; n < 6; ++n) lines[n][k] = values[n];
    if (nResult < 0) nResult = i;
  }
  m_nLastStart = nValid - 1;
  return nResult;
}

// The colour rule.

TOstrelColorRuleCalcSGDB::TOstrelColorRuleCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itOstrelColorRule, a_pdbData, std::move(lstParams), 1, 3, false) {}

void TOstrelColorRuleCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Without the parameter, the member keeps the value it had.
  if (const ParamRec* p = FindParam("Points")) m_nPoints = p->AsInteger();
  // A VWAP that restarts every day.
  m_VWAPSGDB =
      RequestSubCalculator(IndicatorType::itVWAP, {IntegerParam("IntervalType", 2), IntegerParam("IntradayPeriod", 1),
                                                   BooleanParam("BarMode", false), BooleanParam("FromTime", false)});
  m_AverageSGDB = RequestSubCalculator(
      IndicatorType::itAverage, {IntegerParam("nDays", 20), IntegerParam("kaType", Ord(RuvAverageType::kaArithmetic))});
}

// Without the asset's hours, a session is the day.
bool TOstrelColorRuleCalcSGDB::InSessionOf(TDateTime dtPrior, TDateTime dtDate) {
  TCalcAsset* asset = FindCalcAsset(m_pdbData->AssetID(), false);
  if (asset) {
    const TMarketSession session = asset->GetMarketSession(dtPrior, false);
    if (session.GetOpenTime() != 0 || session.GetCloseTime() != 0) return session.IsInSession(dtDate);
  }
  return DateOf(dtPrior) == DateOf(dtDate);
}

// A and B are the highest and lowest VWAP of the session before this bar. The result is U,
// negative, after a rise from the low with the close above the VWAP, W, positive, after a fall
// from the high with the close below it, and 0.5 otherwise. With 10 points, a tick of 0.01, B at
// 20.00 and V at 20.15, U is -15; a close of 20.30 over an average of 20.10 yields -15. False
// means no VWAP, with the pass untouched.
bool TOstrelColorRuleCalcSGDB::Evaluate(TPass& pass, double& dValue, double& V) {
  if (!m_VWAPSGDB->GetValue(nullptr, V)) return false;
  TCustomCalcSGDB& serie = *m_pdbData;
  const double C = serie.GetValueByType(bar::Close);
  const TDateTime dtDate = serie.GetDate();
  // A new session starts both extremes at its own VWAP, so both distances are zero on that bar.
  if (!InSessionOf(pass.dtPrior, dtDate)) pass.A = pass.B = V;
  double U = pass.B - V;
  double W = pass.A - V;
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (!exchanges || !exchanges->IsBMF(serie.AssetID().nBolsa)) {
    // Elsewhere the distances count ticks.
    TCalcAsset* asset = FindCalcAsset(serie.AssetID(), false);
    const double dIncrement = asset && asset->CalcData() ? asset->CalcData()->GetPriceIncrement() : 1;
    if (dIncrement != 0) {
      U /= dIncrement;
      W /= dIncrement;
    }
  }
  double dAverage = 0;
  const bool bAverage = m_AverageSGDB->GetValue(nullptr, dAverage);
  dValue = 0.5;
  // The average must also lie below the close, or above it in the opposite case; when it has no
  // value, this condition is dropped.
  if (U <= -m_nPoints && V < C) dValue = bAverage && !(dAverage < C) ? 0.5 : U;
  if ((W >= m_nPoints || std::isnan(W)) && (V > C || std::isnan(V) || std::isnan(C))) {
    dValue = bAverage && !(dAverage > C) ? 0.5 : W;
  }
  // Updated after the distances, which are thus measured against earlier bars. In this argument
  // order a NaN V leaves numeric extremes as they were.
  pass.A = std::max(pass.A, V);
  pass.B = std::min(pass.B, V);
  pass.dtPrior = dtDate;
  return true;
}

void TOstrelColorRuleCalcSGDB::CreateIndicatorValues() {
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  TPass pass;
  if (nValid > 0 && m_VWAPSGDB && m_AverageSGDB && IsPriceSerie(m_pdbData)) {
    TCustomCalcSGDB& serie = *m_pdbData;
    const std::int32_t s0 = serie.GetSize() - nValid;
    TSerieCursorKeeper keep(serie);
    std::vector<double>& line = Lines()[0];
    line.resize(static_cast<std::size_t>(nValid), 0);
    serie.GoToIndex(s0);
    double V = 0;
    if (!m_VWAPSGDB->GetValue(nullptr, V)) V = 0;
    pass = {.A = V, .B = V, .dtPrior = serie.GetDate()};
    TPercentProgress progress(this);
    for (std::int32_t i = 0; i < nValid; ++i) {
      serie.GoToIndex(s0 + i);
      double dValue = 0;
      if (Evaluate(pass, dValue, V)) line[static_cast<std::size_t>(i)] = dValue;
      progress.Report(i, nValid);
    }
  }
  NotificaProgress(100);
  // The extremes already include the last bar's VWAP; the realtime pass carries on from them.
  m_dMinVwap = pass.B;
  m_dMaxVwap = pass.A;
  m_nLastIndex = nValid - 1;
}

// Changes further back than the last evaluated bar are not computed again.
std::int32_t TOstrelColorRuleCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  if (nValid == 0 || nStart < 0 || !m_VWAPSGDB || !m_AverageSGDB || !IsPriceSerie(m_pdbData)) return -1;
  TCustomCalcSGDB& serie = *m_pdbData;
  const std::int32_t s0 = serie.GetSize() - nValid;
  const std::int32_t nAsked = nStart - s0;
  // With the last index at 99, requests for 99 and 100 are taken as they are, while 40 or 103 both
  // start at 99.
  const std::int32_t s = std::max(nAsked == m_nLastIndex || nAsked == m_nLastIndex + 1 ? nAsked : m_nLastIndex, 0);
  std::vector<double>& line = Lines()[0];
  line.resize(static_cast<std::size_t>(nValid), 0);
  if (s >= nValid) return -1;
  TSerieCursorKeeper keep(serie);
  TPass pass{.A = m_dMaxVwap, .B = m_dMinVwap};
  serie.GoToIndex(s0 + s);
  pass.dtPrior = serie.GetDate();
  double dPriorVwap = 0;
  bool bPriorVwap = false;
  // The prior bar's date lets Evaluate notice that bar s opens a new session, even when that bar
  // is evaluated again.
  if (s > 0) {
    serie.GoToIndex(s0 + s - 1);
    if (m_VWAPSGDB->GetValue(nullptr, dPriorVwap)) {
      bPriorVwap = true;
      pass.dtPrior = serie.GetDate();
    }
  }
  std::int32_t nResult = -1;
  for (std::int32_t j = s; j < nValid; ++j) {
    serie.GoToIndex(s0 + j);
    double V = 0;
    if (!m_VWAPSGDB->GetValue(nullptr, V)) continue;
    // The prior bar's VWAP may have moved since it was last evaluated, so its current value is
    // folded in before a newer bar is judged. This precedes Evaluate, whose session reset then
    // discards it where a new session begins.
    if (j != m_nLastIndex && bPriorVwap) {
      pass.A = std::max(pass.A, dPriorVwap);
      pass.B = std::min(pass.B, dPriorVwap);
    }
    double dValue = 0;
    Evaluate(pass, dValue, V);
    double& dStored = line[static_cast<std::size_t>(j)];
    // Written as a negated equality so that NaN, which equals nothing, is stored and reported as a
    // change.
    if (!(dStored == dValue)) {
      dStored = dValue;
      if (nResult < 0) nResult = j;
    }
    dPriorVwap = V;
    bPriorVwap = true;
    // Advances past evaluated bars; one skipped for lack of a VWAP does not move it.
    m_nLastIndex = j;
  }
  m_dMinVwap = pass.B;
  m_dMaxVwap = pass.A;
  return nResult;
}

}  // namespace velmar

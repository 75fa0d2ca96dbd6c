/*
 * Calculates lines drawn from prices: the values of each bar, the last close, the open of a day,
 * the running all-time extreme, and the chart's close beside that of a second ticker. The first
 * and third of these have entries just for the valid bars at the end of the series, so they
 * convert bar indexes; the extreme and the bid and ask lines have one entry per bar. Three
 * calculators also hold a second series that notifies them, and their OnNewData decides by sender
 * what such a change recalculates.
 */
#include "indicators/classic/price_line_calc_sgdb.h"

#include <algorithm>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"
#include "model/market/exchange_manager.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// The value codes of the six lines, in their order.
constexpr TSerieValueType c_arHLCKinds[] = {bar::Open, bar::High, bar::Low, bar::Close, bar::Typical, 11};

}  // namespace

THLCCalcSGDB::THLCCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itHLC, a_pdbData, std::move(lstParams), 6, 0, false) {}

// nFrom counts line entries, not bars. With 100 bars of which 90 are valid, nFirst is 10 and entry
// 0 belongs to bar 10.
std::int32_t THLCCalcSGDB::CalcFrom(std::int32_t nFrom, bool bFull) {
  const std::int32_t v = m_pdbData->GetValidSize();
  const std::int32_t nFirst = m_pdbData->GetSize() - v;
  for (auto& line : Lines()) line.resize(static_cast<std::size_t>(v), 0);
  const auto values =
      ReadValues(*m_pdbData, {std::begin(c_arHLCKinds), std::end(c_arHLCKinds)}, nFirst + nFrom, nFirst + v);
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  // The values were read from entry nFrom on, so k runs from 0 while i runs from nFrom. The outer
  // index of values follows c_arHLCKinds, which makes it the line number too.
  for (std::int32_t i = nFrom, k = 0; i < v; ++i, ++k) {
    for (std::size_t line = 0; line < values.size(); ++line) changes.Write(line, i, values[line][k]);
    progress.Report(i, v);
  }
  return changes.Result();
}

void THLCCalcSGDB::CreateIndicatorValues() {
  if (!m_pdbData || m_pdbData->GetValidSize() == 0) {
    for (auto& line : Lines()) line.clear();
  } else {
    CalcFrom(0, true);
  }
  NotificaProgress(100);
}

// nStart is a bar index and is converted to an entry index. With 10 bars before the valid ones,
// start 95 becomes 85, and start 5 becomes 0 instead of a negative index.
std::int32_t THLCCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (Lines()[0].empty() || !m_pdbData) {
    CreateIndicatorValues();
    return 0;
  }
  return CalcFrom(std::max(nStart - (m_pdbData->GetSize() - m_pdbData->GetValidSize()), 0), false);
}

TPriceGuideCalcSGDB::TPriceGuideCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itPriceGuide, a_pdbData, std::move(lstParams), 0, 0, false) {}

// Nothing is stored in lines for this indicator; the close is read straight from the series on
// each call. An empty or absent series gives false and 0.
bool TPriceGuideCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  if (!m_pdbData || m_pdbData->GetSize() == 0) return false;
  a_sValue = m_pdbData->GetValueByType(bar::Close);
  return true;
}

// Open of the day.

TOpenDailyCalcSGDB::TOpenDailyCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itOpenDaily, a_pdbData, std::move(lstParams), 1, 0, false) {}

// Released in the body, while the object is still a whole TOpenDailyCalcSGDB, because the daily
// series was created with this calculator as its listener.
TOpenDailyCalcSGDB::~TOpenDailyCalcSGDB() { m_pdbDaily.Release(); }

void TOpenDailyCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("DaysBack")) m_nDaysBack = std::max(p->AsInteger(), 0);
  // The daily series is created once and survives later calls, which then change just m_nDaysBack.
  // For a chart that is no price series it stays null.
  if (!m_pdbDaily && IsPriceSerie(m_pdbData)) m_pdbDaily.Create(m_pdbData, TSerieLevel::lvDay, 1, this);
}

void TOpenDailyCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                   std::int32_t a_nExtra) {
  // A change inside the daily series is ignored; one that starts at 0 goes on to the base class.
  if (m_pdbDaily && Sender == m_pdbDaily.get() && a_nStart != 0) return;
  TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
}

// A bar whose day has no daily bar repeats the entry before it.
void TOpenDailyCalcSGDB::CalcFrom(std::int32_t nFrom, bool bFull) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t v = m_pdbData->GetValidSize();
  const std::int32_t nFirst = m_pdbData->GetSize() - v;
  line.resize(static_cast<std::size_t>(v), 0);
  TCustomCalcPriceSGDB* daily = m_pdbDaily.get();
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t i = std::max(nFrom, 0); i < v; ++i) {
    TQuoteIdentifier qid;
    m_pdbData->GetBasicQuoteID(nFirst + i, qid);
    // Entry 0 has no predecessor and falls back on its own content, which is 0 after the first
    // resize.
    double value = i > 0 ? line[static_cast<std::size_t>(i - 1)] : line[0];
    // The floor drops the time of day, so every intraday bar of one date looks up the same daily
    // bar.
    if (daily && daily->GoToDate(std::floor(qid.dtDate))) {
      // The step back counts daily bars, not calendar days: with DaysBack 1 a Monday takes
      // Friday's open if the series has no weekend bars.
      daily->PriorN(m_nDaysBack);
      value = daily->Open();
    }
    line[static_cast<std::size_t>(i)] = value;
    progress.Report(i, v);
  }
}

void TOpenDailyCalcSGDB::CreateIndicatorValues() {
  if (m_pdbData) CalcFrom(0, true);
  NotificaProgress(100);
}

std::int32_t TOpenDailyCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  // Converts the bar index to an entry index. A start before the first valid bar gives a negative
  // number, which CalcFrom raises to 0.
  if (m_pdbData) CalcFrom(nStart - (m_pdbData->GetSize() - m_pdbData->GetValidSize()), false);
  return nStart;
}

// All-time high and low.

TAllTimeCalc::TAllTimeCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                           bool bHighest)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), 1, 90, false), m_bHighest(bHighest) {
  if (a_pdbData) m_assetID = a_pdbData->AssetID();
}

TAllTimeCalc::~TAllTimeCalc() { m_DailyPdbData.Release(); }

// A change of the daily series can alter the starting value, which every entry of the line may
// carry. It is therefore passed on as a full change of the chart's own series.
void TAllTimeCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                             std::int32_t a_nExtra) {
  if (m_DailyPdbData && Sender == m_DailyPdbData.get()) {
    return TCalcIndicatorData::OnNewData(m_pdbData, 0, TDataChangeAction::caFull, a_nExtra);
  }
  TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
}

// Finds the extreme that precedes an intraday chart, from daily bars. The caller must have put the
// chart's cursor on its first bar, since the quote identifier and date read here come from that
// cursor. Charts of daily or longer bars start from their own first value.
double TAllTimeCalc::StartingValue(double dFirst) {
  const TSerieLevel level = m_pdbData->GetLevel();
  if (IsOneOf(level, TSerieLevel::lvDay, TSerieLevel::lvWeek, TSerieLevel::lvMonth, TSerieLevel::lvYear)) {
    return dFirst;
  }
  // Created on first need, so daily and longer charts never load this series. Later full
  // calculations reuse it without another request.
  if (!m_DailyPdbData) {
    FindCalcAsset(m_assetID, true);
    TCustomCalcPriceSGDB* daily = m_DailyPdbData.Create(m_pdbData, TSerieLevel::lvDay, 1, this);
    if (!daily) return dFirst;
    daily->RequestSerieValues(m_pdbData->GetQuoteID(), TQuoteIdentifier{0, 0},
                              m_bHighest ? "TAllTimehighCalc" : "TAllTimeLowCalc", 2'147'483'647);
  }
  // While the daily series has no bars, the chart's first value stands in; the series'
  // notification later triggers a full calculation through OnNewData.
  if (!m_DailyPdbData || m_DailyPdbData->GetSize() == 0) return dFirst;
  TCustomCalcPriceSGDB& daily = *m_DailyPdbData.get();
  const TDateTime dtFirst = m_pdbData->GetDate();
  // The first daily bar seeds the value, and the walk ends at the first later bar that is not
  // dated before the chart's first bar. Highs of 10, 14 and 12 before it give 14.
  daily.PriorAll();
  double value = BarValue(daily);
  while (daily.Next() && CompareDateTimeMS(daily.GetDate(), dtFirst) < 0) value = Extreme(value, BarValue(daily));
  return value;
}

void TAllTimeCalc::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (s == 0) return line.clear();
  // Puts the cursor on the first bar, as both BarValue and StartingValue need.
  m_pdbData->PriorAll();
  const double dFirst = BarValue(*m_pdbData);
  double value = Extreme(StartingValue(dFirst), dFirst);
  line.assign(static_cast<std::size_t>(s), 0);
  const std::vector<double> values = ReadValues(*m_pdbData, m_bHighest ? bar::High : bar::Low, 0, s);
  for (std::int32_t i = 0; i < s; ++i) {
    // Each entry carries the extreme so far. For the highest, a start of 14 and highs of 12, 13
    // and 15 give 14, 14 and 15.
    value = Extreme(value, values[static_cast<std::size_t>(i)]);
    line[static_cast<std::size_t>(i)] = value;
  }
}

std::int32_t TAllTimeCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (!m_pdbData || nStart <= 0 || line.empty()) {
    CreateIndicatorValues();
    return 0;
  }
  line.resize(static_cast<std::size_t>(s), 0);
  const std::vector<double> values = ReadValues(*m_pdbData, m_bHighest ? bar::High : bar::Low, nStart, s);
  // The entry before nStart must already be calculated. It holds the extreme of all that came
  // before, daily start included, so the changed bars are redone without StartingValue and a high
  // that was lowered in them leaves no trace.
  double value = line[static_cast<std::size_t>(nStart - 1)];
  for (std::int32_t i = nStart; i < s; ++i) {
    value = Extreme(value, values[static_cast<std::size_t>(i - nStart)]);
    line[static_cast<std::size_t>(i)] = value;
  }
  return nStart;
}

// Bid and ask.

TBidAskCalc::TBidAskCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itBidAsk, a_pdbData, std::move(lstParams), 3, 0, false) {}

TBidAskCalc::~TBidAskCalc() { ReleaseAsk(); }

// Unregisters before the series is destroyed. Without a series it does nothing, so the destructor
// and LoadParams can both call it at any time.
void TBidAskCalc::ReleaseAsk() {
  if (m_AskSGDB) m_AskSGDB->RemoveNotifiable(this, true);
  m_AskSGDB.reset();
}

// The ask series is the ".V" ticker of the asset, on the source exchange of a replay.
void TBidAskCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Comes before the early returns, so a reload that finds no ask ticker does not keep the series
  // of the previous parameters.
  ReleaseAsk();
  if (!m_pdbData) return;
  TAssetIdentifier askID = m_pdbData->AssetID();
  if (const TExchangeManager* exchanges = g_ExchangeManager; exchanges && exchanges->IsReplay(askID)) {
    askID.nBolsa = exchanges->GetReplayOrigExchange(askID.nBolsa);
  }
  askID.strTicker += ".V";
  TCalcAsset* asset = FindCalcAsset(askID, true);
  const TSerieLevel level = m_pdbData->GetLevel();
  const bool bLevel = IsOneOf(level, TSerieLevel::lvMinute, TSerieLevel::lvDay, TSerieLevel::lvWeek,
                              TSerieLevel::lvMonth, TSerieLevel::lvYear, TSerieLevel::lvSecond);
  // On this return m_AskSGDB stays null, and CalcFrom then uses the chart's close for both lines.
  if (!asset || !asset->CalcData() || !bLevel) return;
  // The cast gives null for a chart that is no price series; the ask series then takes the
  // real-time frequency.
  auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  m_AskSGDB = std::make_unique<TCustomCalcPriceSGDB>(
      *asset->CalcData(), false, chart ? chart->GetCurrentFrequency() : TFrequencySerieUpdate::fsuRealTime, nullptr,
      m_pdbData->GetFactor(), m_pdbData->GetOffset(), level);
  m_AskSGDB->AddNotifiable(this, 0);
}

void TBidAskCalc::CalcFrom(std::int32_t nFrom, bool bFull) {
  TDoubleListArray& lines = Lines();
  const std::int32_t s = m_pdbData->GetSize();
  for (std::size_t k = 0; k < 2; ++k) lines[k].resize(static_cast<std::size_t>(s), 0);
  const std::vector<double> closes = ReadValues(*m_pdbData, bar::Close, nFrom, s);
  TProgressSteps progress(bFull ? this : nullptr, 0, 50);
  for (std::int32_t i = std::max(nFrom, 0); i < s; ++i) {
    // closes begins at nFrom, hence the shifted index.
    const double close = closes[static_cast<std::size_t>(i - nFrom)];
    TDateTime dtBar = 0;
    m_pdbData->GetBasicDate(i, dtBar, false, false);
    lines[0][i] = close;
    // The two series are matched by date, not by index, as their bar counts can differ. Without an
    // ask bar for the date the ask equals the bid, a spread of 0.
    lines[1][i] = m_AskSGDB && m_AskSGDB->GoToDate(dtBar) ? m_AskSGDB->Close() : close;
    progress.Report(i, s);
  }
}

void TBidAskCalc::CreateIndicatorValues() {
  if (m_pdbData) CalcFrom(0, true);
  NotificaProgress(100);
}

std::int32_t TBidAskCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_pdbData) return -1;
  CalcFrom(nStart, false);
  return nStart;
}

// A change of the ask series counts from the chart's bar of the same date.
void TBidAskCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                            std::int32_t a_nExtra) {
  const bool bAsk = m_AskSGDB && Sender == m_AskSGDB.get();
  // Any of these conditions makes the change a full one in the name of the chart's series,
  // whichever series sent it.
  if (a_nStart == 0 || Lines()[0].empty() || a_atType == TDataChangeAction::caFull || !m_pdbData) {
    return TCalcIndicatorData::OnNewData(m_pdbData, 0, TDataChangeAction::caFull, a_nExtra);
  }
  std::int32_t nStart = a_nStart;
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (bAsk && !(exchanges && exchanges->IsReplay(m_pdbData->AssetID()))) {
    // An index of the ask series means nothing on the chart, so it is translated through the date:
    // if ask bar 40 has the date of chart bar 55, the start becomes 55. The lower limit of 1 keeps
    // the change partial, since 0 stands for a full calculation. Both cursors move.
    m_AskSGDB->GoToIndex(a_nStart);
    m_pdbData->GoToDate(m_AskSGDB->GetDate());
    nStart = std::max(m_pdbData->GetActualIndex(), 1);
  }
  TCalcIndicatorData::OnNewData(m_pdbData, nStart, a_atType, a_nExtra);
}

}  // namespace velmar

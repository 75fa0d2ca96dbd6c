/*
 * Projects reference prices of each day around its low or high and places the results on the day's
 * last intraday bar. Two series feed it: the chart decides where a day ends, and an owned daily
 * series supplies the day's prices, matched by date. Full and partial calculations share one fill
 * routine. Changes of the daily series are first translated into chart bars, because the partial
 * calculation counts in those.
 */
#include "indicators/classic/daily_projections_calc_sgdb.h"

#include "calc/calc_adjustment_data.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

TPNBCalcSGDB::TPNBCalcSGDB(std::int32_t a_nID, TCustomCalcSGDB* a_pdbData, ParamArray a_lstParams)
    : TCalcIndicatorData(a_nID, IndicatorType::itPNB, a_pdbData, std::move(a_lstParams), 8, 0, false) {
  // Without a chart series there is no daily one either; Computes then stays false and the lines
  // stay empty.
  if (a_pdbData) m_pdbDaily.Create(a_pdbData, TSerieLevel::lvDay, 1, this);
  if (TCalcIndicatorManager* manager = a_pdbData ? FindCalcIndicatorManager(a_pdbData->AssetID()) : nullptr) {
    manager->RequestAdjustmentData();
    // The flag makes the destructor withdraw a request only if one was made.
    m_bAdjustmentRequested = true;
  }
}

TPNBCalcSGDB::~TPNBCalcSGDB() {
  if (m_bAdjustmentRequested) {
    if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(AssetID())) manager->UnRequestAdjustmentData();
  }
  m_pdbDaily.Release();
}

bool TPNBCalcSGDB::Computes() {
  return m_pdbDaily && m_pdbData && !IsDailyOrLongerLevel(m_pdbData->GetLevel()) && m_pdbDaily->GetValidSize() >= 2 &&
         m_pdbData->GetValidSize() >= 2;
}

TDateTime TPNBCalcSGDB::MarketDateAt(std::int32_t nPos) {
  TDateTime dtDate = 0;
  m_pdbData->GetBasicDate(nPos, dtDate, false, false);
  // Only a price series can map a time to its market day; for others the time of day is simply cut
  // off.
  auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  return chart ? chart->DateOfMarket(dtDate) : DateOf(dtDate);
}

// Lines 2m and 2m + 1 mirror reference m around the low and around the high.
TPNBCalcSGDB::TDayValues TPNBCalcSGDB::DayValues(std::int32_t d) {
  TCustomCalcPriceSGDB& daily = *m_pdbDaily.get();
  TDayValues values;
  values.fill(NoValue);
  if (d < 0 || d >= daily.GetSize()) return values;
  double dPriorClose = NoValue;
  if (d > 0) {
    daily.GoToIndex(d - 1);
    dPriorClose = daily.GetClose();
  }
  daily.GoToIndex(d);
  const double low = daily.GetMin();
  const double high = daily.GetMax();
  const double close = daily.GetClose();
  double settlement = daily.Ajuste();
  if (d == daily.GetSize() - 1) {
    const TCalcIndicatorManager* manager = FindCalcIndicatorManager(AssetID());
    // A settlement of 0 counts as not yet known. Only the newest daily bar may borrow the
    // manager's preview; older days without one skip that reference.
    if (const TCalcAdjustmentData* preview = manager ? manager->AdjustmentData() : nullptr) {
      if (settlement == 0) settlement = preview->Adjustment();
    }
  }
  const double quantity = static_cast<double>(daily.Quantidade());
  const double multiplier = daily.GetAsset() ? daily.ContractMult() : 1;
  const double volume = daily.Volume();
  const double average = volume != 0 && quantity != 0 && multiplier != 0 ? volume / quantity / multiplier : NoValue;
  const std::array<double, 4> references{daily.GetOpen(), dPriorClose, settlement != 0 ? settlement : NoValue, average};
  for (std::size_t m = 0; m < references.size(); ++m) {
    const double X = references[m];
    if (X == NoValue) continue;
    // With low 10, close 15 and X = 12 the level is 14; with high 20 and X = 18 the next line gets
    // 16. The comparisons are strict, so a reference equal to the close fills neither line.
    if (low < X && X < close && 2 * X - low != 0) values[2 * m] = 2 * X - low;
    if (close < X && X < high && 2 * X - high != 0) values[2 * m + 1] = 2 * X - high;
  }
  return values;
}

// The last bar of each day carries the day's values, every other bar the empty value.
std::int32_t TPNBCalcSGDB::Fill(std::int32_t nFrom, bool bFull) {
  TCustomCalcSGDB& chart = *m_pdbData;
  TCustomCalcPriceSGDB& daily = *m_pdbDaily.get();
  const std::int32_t nSize = chart.GetSize();
  // Line entries start at the first valid bar: with 100 bars of which 90 are valid, entry 0 is bar
  // 10.
  const std::int32_t nFirstValid = nSize - chart.GetValidSize();
  const auto L = static_cast<std::size_t>(std::max(chart.GetValidSize() - m_nStartOffset, 0));
  for (auto& line : Lines()) line.resize(L, NoValue);
  TLineChanges changes(Lines());
  TPercentProgress progress(bFull ? this : nullptr);
  TDateTime dtDay = -1;
  TDayValues values{};
  for (std::int32_t j = std::max(nFrom, 0); j < static_cast<std::int32_t>(L); ++j) {
    const std::int32_t nPos = nFirstValid + m_nStartOffset + j;
    const TDateTime dtBar = MarketDateAt(nPos);
    // The size test comes first so that the bar after the last one is never read.
    const bool bLast = nPos == nSize - 1 || MarketDateAt(nPos + 1) != dtBar;
    if (bLast && dtBar != dtDay) {
      dtDay = dtBar;
      const std::int32_t d = FirstBarFrom(daily, dtBar);
      TDateTime dtDaily = -1;
      if (d < daily.GetSize()) daily.GetBasicDate(d, dtDaily, false, false);
      values.fill(NoValue);
      // The bar found may belong to a later day or not exist at all; the values then stay empty.
      if (DateOf(dtDaily) == dtBar) values = DayValues(d);
    }
    // Empty values are written as well, which clears a bar that was its day's last until another
    // bar followed.
    for (std::size_t line = 0; line < values.size(); ++line) changes.Write(line, j, bLast ? values[line] : NoValue);
    progress.Report(j, static_cast<double>(L));
  }
  return changes.Result();
}

void TPNBCalcSGDB::CreateIndicatorValues() {
  // Clearing first makes the resize in Fill set every entry to the empty value.
  for (auto& line : Lines()) line.clear();
  m_nStartOffset = 0;
  if (Computes()) Fill(0, true);
  NotificaProgress(100);
}

// Only the bar before the change can have stopped being the last of its day.
std::int32_t TPNBCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!Computes() || Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t nFirstValid = m_pdbData->GetSize() - m_pdbData->GetValidSize();
  // Converts a chart bar to a line entry: with 10 invalid bars, nStart = 50 gives entry 39, which
  // is bar 49. Fill raises a negative result to 0.
  return Fill(nStart - nFirstValid - m_nStartOffset - 1, false);
}

// A change of the daily series reaches the last bar of that day on the chart, and what follows it.
void TPNBCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                             std::int32_t a_nExtra) {
  const bool bUpdate = a_nStart > 0 && !Lines()[0].empty() && Computes();
  // The chart is named as the sender even if the daily series changed, since a full calculation
  // starts from the chart.
  if (!bUpdate) return TCalcIndicatorData::OnNewData(m_pdbData, 0, TDataChangeAction::caFull, a_nExtra);
  if (Sender != m_pdbDaily.get()) return TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
  TDateTime dtDay = 0;
  m_pdbDaily->GetBasicDate(a_nStart, dtDay, false, false);
  // a_nStart counts daily bars, so it is carried over by date. If the next day begins at chart bar
  // 120, the recalculation starts at bar 119, the changed day's last.
  const std::int32_t nNextDay = FirstBarFrom(*m_pdbData, DateOf(dtDay) + 1);
  TCalcIndicatorData::OnNewData(m_pdbData, std::max(nNextDay - 1, 1), TDataChangeAction::caEdited, a_nExtra);
}

}  // namespace velmar

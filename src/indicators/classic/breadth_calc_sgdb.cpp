/*
 * Keeps a running sum of how many component series rose minus how many fell at each chart date,
 * and reads open interest straight from the base series. LoadParams builds the components with the
 * chart's own bar settings, and CreateIndicatorValues falls back to the chart itself when there
 * are none. Both passes collect the chart's dates first, then walk the component cursors forward
 * through CountAt, so the cursors must be placed before the first count. The real-time pass adds
 * to the value before its start and rebuilds the whole line when there is none.
 */
#include "indicators/classic/breadth_calc_sgdb.h"

#include <cmath>

#include "calc/calc_asset.h"
#include "indicators/classic/calc_support.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/line_changes.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Dates compare to the millisecond.
std::int64_t Milliseconds(TDateTime dtDate) { return std::llround(dtDate * 86'400'000.0); }

bool HasData(const TAssetIdentifier& AssetID) {
  const TCalcAsset* asset = FindCalcAsset(AssetID, false);
  return asset && asset->CalcData();
}

}  // namespace

// The advance/decline line.

TLineAdvDecCalc::TLineAdvDecCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itLineAdvDec, a_pdbData, std::move(lstParams), 1, 0, false) {}

TLineAdvDecCalc::~TLineAdvDecCalc() { m_lstSGDB.clear(); }

// Every other key names a component asset; its value is not read.
void TLineAdvDecCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Without a price series as chart there are no bar settings to copy, so no component is made and
  // the full pass counts the chart alone.
  auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (!chart) return;
  for (const ParamRec& param : Params()) {
    if (param.Name == "IndicatorMode" || param.Name == "BaseIndicatorID") continue;
    const TAssetIdentifier AssetID = TAssetIdentifier::FromString(param.Name);
    TCalcAsset* asset = FindCalcAsset(AssetID, false);
    if (!asset || !asset->CalcData()) continue;
    // Built with the chart's frequency, factor, offset and level, so that its bars can carry the
    // same dates as the chart's; CountAt counts only bars whose dates match.
    auto serie =
        std::make_unique<TCustomCalcPriceSGDB>(*asset->CalcData(), false, chart->GetCurrentFrequency(), nullptr,
                                               chart->GetFactor(), chart->GetOffset(), chart->GetLevel());
    // Taken before the move below, which leaves serie null.
    TCustomCalcSGDB* raw = serie.get();
    m_lstSGDB.push_back({raw, std::move(serie)});
  }
}

void TLineAdvDecCalc::DropComponents() {
  // An entry without Owned is the chart's own series and stays; the others are tested at each
  // pass, before their cursors are used.
  std::erase_if(m_lstSGDB,
                [](const TComponent& c) { return c.Owned && (!c.Owned->Data() || !HasData(c.Owned->AssetID())); });
}

double TLineAdvDecCalc::CountAt(TDateTime dtBar) {
  double count = 0;
  const std::int64_t nBar = Milliseconds(dtBar);
  for (TComponent& c : m_lstSGDB) {
    TCustomCalcSGDB& serie = *c.Serie;
    // Steps forward only, so calls must come in ascending date order. With component bars at 10:00
    // and 10:10, a chart bar at 10:05 leaves the cursor on 10:10, which counts once the chart gets
    // there.
    while (Milliseconds(serie.GetDate()) < nBar && serie.Next()) {
    }
    const std::int32_t k = serie.GetActualIndex();
    // A component with no bar at this date adds nothing, nor does its first bar, which has no
    // earlier close to compare with.
    if (Milliseconds(serie.GetDate()) != nBar || k == 0) continue;
    const double close = serie.GetValueByType(bar::Close);
    // BarValueAt puts the cursor back on k, so the forward walk goes on undisturbed.
    const double before = BarValueAt(serie, k - 1, bar::Close);
    count += close > before ? 1 : close == before ? 0 : -1;
  }
  return count;
}

void TLineAdvDecCalc::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  line.clear();
  if (!m_pdbData || m_pdbData->GetValidSize() < 1) return NotificaProgress(100);
  TCustomCalcSGDB& chart = PriceSerieOf(m_pdbData);
  // The chart alone, which stays its manager's.
  if (m_lstSGDB.empty()) m_lstSGDB.push_back({&chart, nullptr});
  DropComponents();
  const std::int32_t nSize = chart.GetSize();
  line.resize(static_cast<std::size_t>(nSize));
  std::vector<TDateTime> dates(static_cast<std::size_t>(nSize));
  for (std::int32_t i = 0; i < nSize; ++i) chart.GetBasicDate(i, dates[i], false, false);
  // CountAt cannot step back, so every cursor returns to the beginning before the first date is
  // counted.
  for (TComponent& c : m_lstSGDB) c.Serie->PriorAll();
  TPercentProgress progress(this);
  for (std::int32_t i = 0; i < nSize; ++i) {
    // Counts of 2, -1 and 0 give a line of 2, 1, 1.
    line[i] = (i > 0 ? line[i - 1] : 0) + CountAt(dates[i]);
    progress.Report(i, nSize);
  }
  NotificaProgress(100);
}

std::int32_t TLineAdvDecCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  DropComponents();
  std::vector<double>& line = Lines()[0];
  // The step needs the value just before nStart. A line of 10 values can go on from 10 but not
  // from 11, which would leave a gap.
  if (nStart <= 0 || line.empty() || m_lstSGDB.empty() || !m_pdbData || nStart > std::ssize(line)) {
    CreateIndicatorValues();
    return 0;
  }
  TCustomCalcSGDB& chart = PriceSerieOf(m_pdbData);
  const std::int32_t nSize = chart.GetSize();
  line.resize(static_cast<std::size_t>(nSize));
  std::vector<TDateTime> dates(static_cast<std::size_t>(nSize - nStart));
  for (std::int32_t i = nStart; i < nSize; ++i) chart.GetBasicDate(i, dates[i - nStart], false, false);
  // Each component from its first bar at or after the start's date.
  for (TComponent& c : m_lstSGDB)
    c.Serie->GoToIndex(std::min(FirstBarFrom(*c.Serie, dates[0]), c.Serie->GetSize() - 1));
  TLineChanges changes(Lines());
  // Reads line[i - 1] after the previous write, so a changed count carries into every later bar.
  // The dates begin at nStart: with a start of 5, bar 7 is dates[2].
  for (std::int32_t i = nStart; i < nSize; ++i) changes.Write(0, i, line[i - 1] + CountAt(dates[i - nStart]));
  return changes.Result();
}

// The open interest.

TContratosAbertosCalcSGDB::TContratosAbertosCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                                     std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, IndicatorType::itContratosAbertos, a_pdbData, std::move(lstParams), nArrayValuesQtd, 0,
                         false) {}

bool TContratosAbertosCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  if (!m_pdbData || m_pdbData->GetSize() == 0) return false;
  a_sValue = m_pdbData->GetValueByType(bar::OpenInterest);
  // A base that is not a price series gives a null cast and keeps the raw figure. For a crypto
  // asset, 500 with an increment of 0.001 becomes 0.5.
  if (auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData); price && price->IsCripto()) {
    a_sValue *= price->QtdIncrement();
  }
  return true;
}

bool TContratosAbertosCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t) {
  dValue = 0;
  if (!m_pdbData || nPos < 0 || nPos >= m_pdbData->GetValidSize()) return false;
  // Positions count from the first valid bar: with 100 bars of which 80 are valid, position 0 is
  // bar 20 and position 79 is bar 99. The cursor stays there, since GetValue reads the bar under
  // it.
  m_pdbData->GoToIndex(m_pdbData->GetSize() - m_pdbData->GetValidSize() + nPos);
  return GetValue(nullptr, dValue);
}

}  // namespace velmar

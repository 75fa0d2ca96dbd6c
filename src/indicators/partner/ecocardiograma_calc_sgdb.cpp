/*
 * Compares several assets on the bars of one chart: a line per asset holds its percentage change
 * from a reference close, and the last line does the same for a VWAP. LoadParams builds an own
 * series and requests a reference series per asset; the two lists run in step, and an index in
 * them is also the line. A pass lines the cursors up with the chart's bar, then alternates between
 * computing a row and moving the cursors on. Full calculations and real-time updates share these
 * steps, and news from an asset's series leads to a real-time update.
 */
#include "indicators/partner/ecocardiograma_calc_sgdb.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "core/globals.h"
#include "indicators/classic/calc_support.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/serie_cursor.h"
#include "indicators/partner/partner_support.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nGraceNs = 2'000'000'000;
constexpr std::int64_t c_nContinueMs = 200;
// A fourth inconsistent series holds the calculation back however long it has waited.
constexpr std::int32_t c_nMostInconsistent = 3;
// A notification that reaches this many bars beyond its start is a reload.
constexpr std::int32_t c_nFarStart = 10;

// The underscore is what tells an asset from an option, so an option's name must not contain one.
bool IsAssetParam(const ParamRec& p) { return p.Name.find('_') != std::string::npos; }

std::int32_t CountAssets(const ParamArray& lstParams) {
  return static_cast<std::int32_t>(std::ranges::count_if(lstParams, IsAssetParam));
}

bool DailyOrLonger(TSerieLevel Level) {
  return IsOneOf(Level, TSerieLevel::lvDay, TSerieLevel::lvWeek, TSerieLevel::lvMonth, TSerieLevel::lvYear);
}

// 102.5 against 100 gives 2.5; a reference of 0 gives 0 without a division.
double Percent(double dClose, double dReference) {
  return dReference == 0 ? 0 : RoundTo((dClose / dReference - 1) * 100, -2);
}

}  // namespace

// The base gets a copy of the parameters: the order in which arguments are evaluated is open, and
// a move could empty the list before CountAssets reads it. There is a line per asset parameter, at
// least one, and one more for the VWAP.
TEcocardiogramaCalcSGDB::TEcocardiogramaCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itEcocardiograma, a_pdbData, ParamArray(lstParams),
                         std::max(CountAssets(lstParams), 1) + 1, 0, false),
      m_nDelayConsistent(GetNanoTickCount() - 5'000'000'000) {
  if (a_pdbData) m_ChartAssetID = a_pdbData->AssetID();
}

TEcocardiogramaCalcSGDB::~TEcocardiogramaCalcSGDB() {
  ReleaseSubCalculator(std::exchange(m_VWAP, nullptr));
  ReleaseSeries();
}

// Loading.

bool TEcocardiogramaCalcSGDB::ReferenceYearly() const {
  // A yearly reference makes the change run from the previous year's close, a daily one from the
  // previous day's or, with a custom date, from the close before that date.
  return m_pdbData && DailyOrLonger(m_pdbData->GetLevel()) && !m_bUseCustomDate;
}

void TEcocardiogramaCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // A second load would otherwise add its series to those of the first.
  ReleaseSeries();
  // The custom date decides which reference series the assets take, so it is read first.
  for (const ParamRec& p : Params()) {
    if (p.Name == "UseCustomDate") m_bUseCustomDate = p.AsBoolean();
    if (p.Name == "CustomDate") m_dtCustomDate = p.AsDouble();
    if (p.Name == "ShowIndicator") m_bShowIndicator = p.AsBoolean();
    if (p.Name == "IndicatorVWAP") m_nIndicatorLine = p.AsInteger();
  }
  auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  for (const ParamRec& p : Params()) {
    if (!IsAssetParam(p) || !m_pdbData) continue;
    const TAssetIdentifier AssetID = TAssetIdentifier::FromString(p.Name);
    TCalcAsset* asset = FindCalcAsset(AssetID, true);
    if (!asset || !asset->CalcData() || !asset->IndicatorManager()) continue;
    // The series takes the chart's factor, offset and level, so that its bars can be matched with
    // the chart's.
    auto serie = std::make_unique<TCustomCalcPriceSGDB>(
        *asset->CalcData(), false, chart ? chart->GetCurrentFrequency() : TFrequencySerieUpdate::fsuRealTime, nullptr,
        m_pdbData->GetFactor(), m_pdbData->GetOffset(), m_pdbData->GetLevel());
    serie->AddNotifiable(this, 0);
    TCustomCalcPriceSGDB* reference = asset->IndicatorManager()->RequestPriceSGDB(
        ReferenceYearly() ? TSerieLevel::lvYear : TSerieLevel::lvDay, 1, 1, nullptr, false);
    if (!reference) {
      // The series is destroyed when the loop goes on, so the registration is taken back first.
      serie->RemoveNotifiable(this, true);
      continue;
    }
    // The flag asks for a full calculation once the first reference has bars.
    if (reference->GetSize() == 0) m_bShouldReload = true;
    m_lstSGBDs.push_back(std::move(serie));
    m_IntervalPriceSGDBs.push_back(reference);
  }
  ReleaseSubCalculator(std::exchange(m_VWAP, nullptr));
  if (m_bShowIndicator) {
    const bool bMonthly = m_nIndicatorLine == Ord(IndicatorType::itVWAPMonthly);
    m_VWAP = RequestSubCalculator(
        static_cast<IndicatorType>(m_nIndicatorLine),
        {IntegerParam("IntervalType", bMonthly ? 4 : 2), IntegerParam("IntradayPeriod", 1),
         BooleanParam("BarMode", false), BooleanParam("FromTime", false), DoubleParam("FromDateTime", 0.0)});
    if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_ChartAssetID)) {
      m_DailySGBDInterval = manager->RequestPriceSGDB(TSerieLevel::lvDay, 1, 1, nullptr, false);
    }
  }
  m_nDelayConsistent = GetNanoTickCount();
}

void TEcocardiogramaCalcSGDB::ReleaseAsset(std::size_t i) {
  // Copied first, since the erase destroys the series it comes from and the manager is looked up
  // afterwards.
  const TAssetIdentifier AssetID = m_lstSGBDs[i]->AssetID();
  m_lstSGBDs[i]->RemoveNotifiable(this, true);
  m_lstSGBDs.erase(m_lstSGBDs.begin() + static_cast<std::ptrdiff_t>(i));
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(AssetID)) {
    manager->UnrequestPriceSGDB(m_IntervalPriceSGDBs[i]);
  }
  m_IntervalPriceSGDBs.erase(m_IntervalPriceSGDBs.begin() + static_cast<std::ptrdiff_t>(i));
}

void TEcocardiogramaCalcSGDB::ReleaseSeries() {
  if (m_DailySGBDInterval) {
    if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_ChartAssetID)) {
      manager->UnrequestPriceSGDB(m_DailySGBDInterval);
    }
    m_DailySGBDInterval = nullptr;
  }
  while (!m_lstSGBDs.empty()) ReleaseAsset(m_lstSGBDs.size() - 1);
}

// An asset whose data went is given back like every other, so that no series of it is left listened to.
void TEcocardiogramaCalcSGDB::DropAssetsWithoutData() {
  // From the end down, because ReleaseAsset shifts the assets after i.
  for (std::size_t i = m_lstSGBDs.size(); i-- > 0;) {
    TCalcAsset* asset = FindCalcAsset(m_lstSGBDs[i]->AssetID(), false);
    if (!asset || !asset->CalcData()) ReleaseAsset(i);
  }
}

// One to three inconsistent series are tolerated once more than two seconds have passed since the
// parameters were loaded; four are not. With none the answer is yes at once.
bool TEcocardiogramaCalcSGDB::IsDataReady() const {
  std::int32_t nInconsistent = 0;
  for (const auto& serie : m_lstSGBDs) {
    if (!serie->ConsistentData() && ++nInconsistent > c_nMostInconsistent) return false;
  }
  return nInconsistent == 0 || GetNanoTickCount() - m_nDelayConsistent > c_nGraceNs;
}

void TEcocardiogramaCalcSGDB::SerieFrequencyChanged() {
  auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (!chart) return;
  for (const auto& serie : m_lstSGBDs) serie->SetCurrentFrequency(chart->GetCurrentFrequency());
}

// Bars.

bool TEcocardiogramaCalcSGDB::IsInBarWindow(TDateTime dtDate, TDateTime dtStart, TDateTime dtEnd) {
  // Equal ends mean a bar known by its date. Otherwise the window takes its earlier end and leaves
  // out the later, whichever way round they come: 10:00 to 10:05 holds 10:04 but not 10:05.
  if (CompareDateTimeMS(dtStart, dtEnd) == 0) return DateOf(dtDate) == dtStart;
  if (CompareDateTimeMS(dtStart, dtEnd) < 0) {
    return CompareDateTimeMS(dtStart, dtDate) <= 0 && CompareDateTimeMS(dtDate, dtEnd) < 0;
  }
  return CompareDateTimeMS(dtEnd, dtDate) <= 0 && CompareDateTimeMS(dtDate, dtStart) < 0;
}

TDateTime TEcocardiogramaCalcSGDB::GetBarStart(std::int32_t nOffset, TDateTime dtDate, TDateTime dtOpen) {
  // At least 1, so that the division below cannot be by zero.
  const std::int32_t n = std::max(nOffset, 1);
  // Rounded, as a time kept as a fraction of a day can miss the whole minute by a hair. With an
  // open of 10:00 and bars of 15 minutes, 10:37 is 37 minutes on, which goes down to 30: the bar
  // starts at 10:30 and GetBarEnd gives 10:45.
  const auto nMinutes = static_cast<std::int64_t>(std::nearbyint(std::abs(dtDate - dtOpen) * 1440));
  // Down to a whole bar of n minutes.
  return dtOpen + static_cast<double>(nMinutes / n * n) / 1440;  // NOLINT(bugprone-integer-division)
}

TDateTime TEcocardiogramaCalcSGDB::GetBarEnd(std::int32_t nOffset, TDateTime dtDate, TDateTime dtOpen) {
  return GetBarStart(nOffset, dtDate, dtOpen) + static_cast<double>(std::max(nOffset, 1)) / 1440;
}

TQuoteIdentifier TEcocardiogramaCalcSGDB::ToAssetTime(std::size_t i) {
  const TQuoteIdentifier qid = m_pdbData->GetQuoteID();
  const std::uint8_t nChart = m_pdbData->AssetID().nBolsa;
  const std::uint8_t nAsset = m_lstSGBDs[i]->AssetID().nBolsa;
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  if (nChart == nAsset || !zones) return qid;
  return zones->AdjustTimeZone(qid, nChart, nAsset, false);
}

bool TEcocardiogramaCalcSGDB::IsChartAsset(std::size_t i) const {
  return m_IntervalPriceSGDBs[i]->AssetID() == m_ChartAssetID;
}

double TEcocardiogramaCalcSGDB::PriorClose(TCustomCalcSGDB& Serie) {
  // The first bar has none before it, and its open stands in.
  if (!Serie.Prior()) return Serie.GetValueByType(bar::Open);
  const double dClose = Serie.GetValueByType(bar::Close);
  Serie.Next();
  return dClose;
}

void TEcocardiogramaCalcSGDB::ResizeLines() {
  const std::int32_t nValid = m_pdbData->GetValidSize();
  // With a custom date, row 0 is the first bar from that date: 500 valid bars and a skip of 120
  // leave 380 rows. m_nSkip therefore has to be set before this runs.
  const std::int32_t nRows = std::max(m_bUseCustomDate ? nValid - m_nSkip : nValid, 0);
  for (auto& line : Lines()) line.resize(static_cast<std::size_t>(nRows), 0);
}

void TEcocardiogramaCalcSGDB::PlaceReferences(std::vector<TAssetWalk>& Walks, bool bRealTime) {
  const bool bLastBar = !m_pdbData->HasNext();
  m_nChartAsset = -1;
  m_dChartReference = 1.0;
  Walks.assign(m_lstSGBDs.size(), {});
  for (std::size_t i = 0; i < m_lstSGBDs.size(); ++i) {
    TCustomCalcPriceSGDB& serie = *m_lstSGBDs[i];
    TCustomCalcPriceSGDB& reference = *m_IntervalPriceSGDBs[i];
    TAssetWalk& walk = Walks[i];
    const TQuoteIdentifier converted = ToAssetTime(i);
    walk.bOtherExchange = serie.AssetID().nBolsa != m_pdbData->AssetID().nBolsa;
    // In days, to be added to a chart time to get the asset's: an asset two hours ahead has 2/24.
    walk.dTimeZoneDif = converted.dtDate - m_pdbData->GetDate();
    // At the chart's last bar, an asset whose converted time is later is read at its newest bar.
    walk.bLater = bRealTime && bLastBar && converted > m_pdbData->GetQuoteID();
    if (walk.bLater) {
      serie.NextAll();
    } else if (!serie.GoToQuoteID(converted)) {
      serie.Next();
    }
    if (m_bUseCustomDate) {
      if (!reference.GoToDate(m_dtCustomDate)) reference.Next();
    } else {
      reference.GoToDate(bRealTime ? converted.dtDate : serie.GetQuoteID().dtDate);
    }
    if (IsChartAsset(i)) {
      m_nChartAsset = static_cast<std::int32_t>(i);
      // Read now because the chart asset's reference may be the chart itself, whose cursor moves
      // with the rows.
      if (m_bUseCustomDate) m_dChartReference = PriorClose(reference);
    }
  }
}

bool TEcocardiogramaCalcSGDB::CalcVWAPLine(std::int32_t nRow) {
  std::vector<double>& line = Lines().back();
  const double dOld = line[static_cast<std::size_t>(nRow)];
  double dValue = 0;
  double dVwap = 0;
  // Without a VWAP value at this bar the row gets 0. It also does without daily bars, as Percent
  // then has a reference of 0.
  if (m_VWAP && m_VWAP->GetValue(nullptr, dVwap)) {
    double dReference = 0;
    if (m_DailySGBDInterval && m_DailySGBDInterval->GetSize() > 0) {
      TSerieCursorKeeper keep(*m_DailySGBDInterval);
      m_DailySGBDInterval->GoToDate(m_VWAP->GetDate());
      dReference = PriorClose(*m_DailySGBDInterval);
    }
    dValue = Percent(dVwap, dReference);
  }
  line[static_cast<std::size_t>(nRow)] = dValue;
  return !(dOld == dValue);
}

// Writes one row and tells whether a value in it changed. The cursors have to stand on the row's
// bar already: PlaceReferences sees to that for the first row and MoveOn for those after it.
bool TEcocardiogramaCalcSGDB::ComputeRow(std::int32_t nRow, std::vector<TAssetWalk>& Walks, bool bRealTime,
                                         TDateTime dtPrior) {
  TCustomCalcSGDB& chart = *m_pdbData;
  const TDateTime dtBar = chart.GetDate();
  const std::int32_t nOffset = chart.GetOffset();
  // A daily or longer bar keeps equal ends, which IsInBarWindow compares by date.
  TDateTime dtStart = dtBar;
  TDateTime dtEnd = dtBar;
  if (!DailyOrLonger(chart.GetLevel())) {
    const TDateTime dtOpen = chart.GetMarketSession().GetDisplayOpenTime();
    dtStart = GetBarStart(nOffset, dtBar, dtOpen);
    dtEnd = GetBarEnd(nOffset, dtBar, dtOpen);
  }
  const bool bLastBar = !chart.HasNext();
  TDoubleListArray& lines = Lines();
  bool bChanged = false;
  const auto row = static_cast<std::size_t>(nRow);
  for (std::size_t i = 0; i < m_lstSGBDs.size() && i + 1 < lines.size(); ++i) {
    TCustomCalcPriceSGDB& serie = *m_lstSGBDs[i];
    TCustomCalcPriceSGDB& reference = *m_IntervalPriceSGDBs[i];
    const TAssetWalk& walk = Walks[i];
    TRuvTimeZoneManager* zones = g_TimeZoneManager;
    const TDateTime dtAsset = serie.GetDate();
    // The asset's time as the chart's exchange has it. The full pass takes off the difference
    // found at its first bar; a real-time row of another exchange converts the date afresh when
    // there is a time zone manager.
    const TDateTime d = bRealTime && walk.bOtherExchange && zones
                            ? zones->AdjustTimeZone(dtAsset, serie.AssetID().nBolsa, chart.AssetID().nBolsa)
                            : dtAsset - walk.dTimeZoneDif;
    bool bValue = serie.GetSize() > 0;
    // The last real-time row of an asset that runs ahead takes the newest bar without a test of
    // its time.
    if (!(bRealTime && bLastBar && walk.bLater)) {
      const TDateTime dtClose = serie.GetMarketSession().GetCloseTime();
      // Without the asset's hours the close does not limit the bar.
      const bool bBeforeClose = dtClose == 0 || CompareDateTimeMS(dtAsset + nOffset / 1440.0, dtClose) <= 0;
      bValue = bValue && IsInBarWindow(d, dtStart, dtEnd) && reference.GetSize() > 0 && bBeforeClose;
    }
    double dValue = 0;
    if (bValue) {
      double dReference = PriorClose(reference);
      // A reference that is the chart itself has moved away from the custom date by now, so the
      // close read at the start is used.
      if (static_cast<std::int32_t>(i) == m_nChartAsset && DailyOrLonger(chart.GetLevel()) && m_bUseCustomDate) {
        dReference = m_dChartReference;
      }
      dValue = Percent(serie.GetValueByType(bar::Close), dReference);
    } else if (nRow >= 2 && (DateOf(dtPrior) == DateOf(dtBar) || m_bUseCustomDate)) {
      // An asset without a bar here repeats its last value within the day, or across days with a
      // custom date; otherwise the row gets 0. Rows 0 and 1 are not filled this way.
      dValue = lines[i][row - 1];
    }
    double& dStored = lines[i][row];
    if (!(dStored == dValue)) bChanged = true;
    dStored = dValue;
  }
  // The VWAP line comes first in the expression, or a change in an asset would skip its
  // calculation.
  return CalcVWAPLine(nRow) || bChanged;
}

void TEcocardiogramaCalcSGDB::MoveOn(std::vector<TAssetWalk>& Walks, bool bRealTime) {
  TCustomCalcSGDB& chart = *m_pdbData;
  chart.Next();
  const TDateTime dtChart = chart.GetDate();
  for (std::size_t i = 0; i < m_lstSGBDs.size(); ++i) {
    TCustomCalcPriceSGDB& serie = *m_lstSGBDs[i];
    TCustomCalcPriceSGDB& reference = *m_IntervalPriceSGDBs[i];
    if (bRealTime) {
      const TDateTime d = ToAssetTime(i).dtDate;
      if (CompareDateTimeMS(serie.GetDate(), d) < 0 && !serie.GoToDate(d)) serie.Next();
      if (!m_bUseCustomDate) reference.GoToDate(d);
      continue;
    }
    const TDateTime dtTarget = dtChart + Walks[i].dTimeZoneDif;
    // The cursor goes forward alone and stops at the last bar, so a full pass crosses the series
    // once at most.
    while (CompareDateTimeMS(serie.GetDate(), dtTarget) < 0 && serie.Next()) {
    }
    if (!m_bUseCustomDate) {
      while (DateOf(reference.GetDate()) < DateOf(dtTarget) && reference.Next()) {
      }
    }
  }
}

// Calculation.

void TEcocardiogramaCalcSGDB::CreateIndicatorValues() {
  if (Lines().empty() || !m_pdbData) return;
  m_nSkip = 0;
  // The lines keep what they had, and the daemon is asked to continue this indicator later.
  if (!IsDataReady()) {
    SetContinueCalc(true);
    if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AddContinueSerie(ID(), m_pdbData->AssetID(), c_nContinueMs, false);
    return;
  }
  if (m_bShouldReload && !m_IntervalPriceSGDBs.empty() && m_IntervalPriceSGDBs[0]->GetSize() > 0) {
    m_bShouldReload = false;
  }
  DropAssetsWithoutData();
  TCustomCalcSGDB& chart = *m_pdbData;
  TSerieCursorKeeper keep(chart);
  chart.PriorAll();
  if (m_bUseCustomDate && chart.GetSize() > 0 && CompareDateTimeMS(chart.GetDate(), m_dtCustomDate) < 0) {
    m_nSkip = FirstBarFrom(chart, m_dtCustomDate);
    // The clamp keeps the cursor on a bar if none reaches the custom date.
    chart.GoToIndex(std::min(m_nSkip, chart.GetSize() - 1));
  }
  std::vector<TAssetWalk> walks;
  PlaceReferences(walks, false);
  ResizeLines();
  const auto nRows = static_cast<std::int32_t>(Lines()[0].size());
  TProgressSteps progress(this, 0, 50);
  TDateTime dtPrior = 0;
  for (std::int32_t r = 0; r < nRows; ++r) {
    ComputeRow(r, walks, false, dtPrior);
    progress.Report(r, nRows);
    dtPrior = chart.GetDate();
    MoveOn(walks, false);
  }
  // A calculation that had to wait ends outside the call that first asked for it, so the listeners
  // are told here that the values are new in full.
  if (ContinueCalc()) {
    NotifyNewValues(0, 0, 0, TDataChangeAction::caFull);
    SetContinueCalc(false);
  }
  NotificaProgress(100);
}

void TEcocardiogramaCalcSGDB::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  CreateIndicatorValues();
}

std::int32_t TEcocardiogramaCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (Lines().empty() || !m_pdbData) return -1;
  TCustomCalcSGDB& chart = *m_pdbData;
  TSerieCursorKeeper keep(chart);
  chart.PriorAll();
  chart.NextN(nStart);
  const bool bBeforeCustom = m_bUseCustomDate && CompareDateTimeMS(chart.GetDate(), m_dtCustomDate) < 0;
  const bool bReload = m_bShouldReload && !m_IntervalPriceSGDBs.empty() && m_IntervalPriceSGDBs[0]->GetSize() > 0;
  // A partial update needs rows before its start that still hold. A start at the first bar, a bar
  // before the custom date or a reference that has just filled calls for the whole calculation.
  if (Lines()[0].empty() || nStart <= 0 || bBeforeCustom || bReload) {
    CreateIndicatorValues();
    return 0;
  }
  DropAssetsWithoutData();
  std::vector<TAssetWalk> walks;
  PlaceReferences(walks, true);
  // The chart asset's daily series may be the chart itself.
  chart.PriorAll();
  chart.NextN(nStart);
  ResizeLines();
  const auto nRows = static_cast<std::int32_t>(Lines()[0].size());
  // The row of bar nStart: with 500 bars, 480 of them valid, and no custom date, bar 499 is row
  // 479, the last.
  const std::int32_t nFirst = nStart - (chart.GetSize() - chart.GetValidSize()) - (m_bUseCustomDate ? m_nSkip : 0);
  std::int32_t nResult = -1;
  for (std::int32_t r = std::max(nFirst, 0); r < nRows; ++r) {
    TDateTime dtPrior = 0;
    if (chart.Prior()) {
      dtPrior = chart.GetDate();
      chart.Next();
    }
    // ComputeRow stands first so that it runs for every row, also after the first change is known.
    if (ComputeRow(r, walks, true, dtPrior) && nResult < 0) nResult = r;
    MoveOn(walks, true);
  }
  return nResult;
}

// News of the chart goes on through the base. News of an asset carries an index of that asset's
// series, which is turned into the chart's bar before the update runs here.
void TEcocardiogramaCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                        std::int32_t a_nExtra) {
  const bool bChart = !Sender || Sender == m_pdbData;
  // These cases start over from bar 0. A chart of 120 bars with a start at 100 is one of them, as
  // 120 is more than 110.
  if (!m_pdbData || a_nStart == 0 || Lines().empty() || Lines()[0].empty() || a_atType == TDataChangeAction::caFull ||
      (bChart && m_pdbData->GetSize() > a_nStart + c_nFarStart)) {
    return TCalcIndicatorData::OnNewData(Sender, 0, a_atType, a_nExtra);
  }
  if (bChart) return TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
  std::int32_t nStart = a_nStart;
  const auto found = std::ranges::find_if(m_lstSGBDs, [&](const auto& serie) { return serie.get() == Sender; });
  if (found != m_lstSGBDs.end()) {
    // The chart bar of the asset's bar.
    TCustomCalcPriceSGDB& serie = **found;
    TSerieCursorKeeper keepAsset(serie);
    TSerieCursorKeeper keepChart(*m_pdbData);
    serie.GoToIndex(a_nStart);
    TDateTime dtDate = serie.GetDate();
    TRuvTimeZoneManager* zones = g_TimeZoneManager;
    if (zones && serie.AssetID().nBolsa != m_pdbData->AssetID().nBolsa) {
      dtDate = zones->AdjustTimeZone(dtDate, serie.AssetID().nBolsa, m_pdbData->AssetID().nBolsa);
    }
    m_pdbData->GoToDate(dtDate);
    nStart = m_pdbData->GetActualIndex();
  }
  const std::int32_t nResult = CreateIndicatorValuesRT(nStart);
  // A result of -1 means that no row changed, and the listeners are not told.
  if (nResult >= 0) NotifyNewValues(nResult, nResult, nStart, a_atType);
}

}  // namespace velmar

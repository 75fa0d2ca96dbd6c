/*
 * Turns the daily bar before the current one into four value lists and draws one chosen number
 * from them as a flat line over the chart. LoadParams builds the daily series first and requests
 * the profile after it; OnNewData then translates daily changes into chart changes, and
 * CreateIndicatorValuesRT decides whether a tick needs a new pass. A pass fills the lists, logs,
 * and last overwrites list 0 with the chosen value, so with a line chosen the day's raw prices
 * stand there just between those steps. The table of top values outlives the passes; its decision
 * marks are derived again from the whole table.
 */
#include "indicators/flow/tr_decision_points_calc_sgdb.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "calc/calc_asset.h"
#include "indicators/classic/calc_support.h"
#include "indicators/classic/heikin_ashi_calc_sgdb.h"
#include "indicators/flow/volume_profile_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Five seconds in nanoseconds, the least time between two log lines.
constexpr std::int64_t c_nLogEveryNs = 5'000'000'000;
constexpr double c_dBand = 0.01;

ParamRec IntParam(std::string Name, std::int64_t Value) {
  return {.Name = std::move(Name), .ParamType = TLanguageDataType::dtInteger, .Value = Value};
}
// The date travels as the bit pattern of its floating-point value in the integer field, so a
// reader has to cast the bits back; a numeric conversion would lose the time of day.
ParamRec DateParam(std::string Name, TDateTime Value) {
  return {
      .Name = std::move(Name), .ParamType = TLanguageDataType::dtFloat, .Value = std::bit_cast<std::int64_t>(Value)};
}

// An index past the end reads as 0, so SelectedValue may run on lists that are still short or
// empty.
double At(const std::vector<double>& line, std::size_t i) { return i < line.size() ? line[i] : 0; }

}  // namespace

TTRDecisionPointsCalcSGDBU::TTRDecisionPointsCalcSGDBU(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                       ParamArray lstParams, std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, IndicatorType::itTRDecisionPoints, a_pdbData, std::move(lstParams), nArrayValuesQtd, 1,
                         false) {}

// The profile goes back first, because its manager is found through the asset of the daily series.
// That series is then told to forget this listener before it is destroyed.
TTRDecisionPointsCalcSGDBU::~TTRDecisionPointsCalcSGDBU() {
  if (m_vpVolumProfile) {
    TCalcAsset* asset = m_GreaterSGDB ? FindCalcAsset(m_GreaterSGDB->AssetID(), false) : nullptr;
    if (asset && asset->IndicatorManager()) asset->IndicatorManager()->UnrequestIndicatorDataSerie(m_vpVolumProfile);
    m_vpVolumProfile = nullptr;
  }
  if (m_GreaterSGDB) m_GreaterSGDB->RemoveNotifiable(this, true);
  m_GreaterSGDB.reset();
}

void TTRDecisionPointsCalcSGDBU::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("itType")) m_VisualType = p->AsInteger();
  if (const ParamRec* p = FindParam("lnLine")) m_LineType = p->AsInteger();
  auto* chart = m_pdbData ? dynamic_cast<TCustomCalcPriceSGDB*>(&PriceSerieOf(m_pdbData)) : nullptr;
  // Built once: a later LoadParams keeps the series and the listener registered on it.
  if (!m_GreaterSGDB && chart && chart->Data()) {
    m_GreaterSGDB = std::make_unique<TCustomCalcPriceSGDB>(*chart->Data(), false, chart->GetCurrentFrequency(), nullptr,
                                                           1, 1, TSerieLevel::lvDay);
    m_GreaterSGDB->AddNotifiable(this, 1);
  }
  // Must follow the creation of the daily series, which supplies the dates of the request; without
  // it RequestProfile returns at once.
  if (IsOneOf(m_VisualType, 1, 2)) RequestProfile();
  SetLastValue(false);
}

// The previous day in one period, of its cross and auction trades alone.
void TTRDecisionPointsCalcSGDBU::RequestProfile() {
  if (m_vpVolumProfile || !m_GreaterSGDB) return;
  TCustomCalcPriceSGDB& daily = *m_GreaterSGDB;
  TDateTime dtEnd = 0;
  TDateTime dtStart = 0;
  // The range runs from the last daily bar but one to the last. With a single bar the start stays
  // 0, with none both dates do.
  if (const std::int32_t nSize = daily.GetSize(); nSize > 0) {
    daily.GetBasicDate(nSize - 1, dtEnd, false, false);
    if (nSize > 1) daily.GetBasicDate(nSize - 2, dtStart, false, false);
  }
  ParamArray params{IntParam("Interval", 2),
                    IntParam("Offset", 1),
                    IntParam("ShowCross", 1),
                    IntParam("ShowComposite", 0),
                    IntParam("ShowAuction", 1),
                    DateParam("EndDate", dtEnd),
                    DateParam("StartDate", dtStart),
                    IntParam("MinutesInterval", 0),
                    IntParam("ShowStandard", 0),
                    IntParam("AgentFilter", -1),
                    ParamRec{.Name = "MonitoredAgents",
                             .ParamType = TLanguageDataType::dtInteger,
                             .ValueList = std::make_shared<const std::vector<std::int32_t>>()},
                    IntParam("TradeType", 0)};
  TCalcAsset* asset = FindCalcAsset(daily.AssetID(), false);
  TCalcIndicatorManager* manager = asset ? asset->IndicatorManager() : nullptr;
  // The pointer stays null here, so the next LoadParams in a profile mode tries again.
  if (!manager) return;
  TCalcIndicatorData* profile = nullptr;
  // On a Heikin Ashi chart the request is made on the chart's own series, otherwise on the level,
  // offset and factor of the daily one.
  if (auto* heikin = dynamic_cast<TCustomCalcHeikinAshiSGDB*>(m_pdbData)) {
    profile = manager->RequestIndicatorDataSerie(-1, *heikin, IndicatorType::itVolumeProfile, std::move(params),
                                                 AssetIndexerOf(heikin));
  } else {
    profile =
        manager->RequestIndicatorDataSerie(-1, daily.GetLevel(), daily.GetOffset(), daily.GetFactor(),
                                           IndicatorType::itVolumeProfile, std::move(params), daily.AssetIndexer());
  }
  m_vpVolumProfile = dynamic_cast<TVolumeProfileCalc*>(profile);
  // A series of another type is given back at once: the destructor releases just m_vpVolumProfile
  // and would never return this one.
  if (profile && !m_vpVolumProfile) manager->UnrequestIndicatorDataSerie(profile);
}

void TTRDecisionPointsCalcSGDBU::SerieFrequencyChanged() {
  auto* chart = m_pdbData ? dynamic_cast<TCustomCalcPriceSGDB*>(&PriceSerieOf(m_pdbData)) : nullptr;
  if (m_GreaterSGDB && chart) m_GreaterSGDB->SetCurrentFrequency(chart->GetCurrentFrequency());
}

// The daily series decides: a change of it recomputes from the chart's last bar, or in full.
void TTRDecisionPointsCalcSGDBU::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                           std::int32_t a_nExtra) {
  if (!Sender || Sender != m_GreaterSGDB.get())
    return TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
  // An index of the daily series means nothing on the chart, so it is replaced: a change at daily
  // bar 250 on a chart of 9000 bars is passed on as an edit of bar 8999. A chart with fewer than
  // two bars takes the full pass.
  const std::int32_t nLast = m_pdbData ? m_pdbData->GetSize() - 1 : 0;
  if (a_nStart != 0 && a_atType != TDataChangeAction::caFull && nLast > 0) {
    return TCalcIndicatorData::OnNewData(m_pdbData, nLast, TDataChangeAction::caEdited, a_nExtra);
  }
  TCalcIndicatorData::OnNewData(m_pdbData, 0, TDataChangeAction::caFull, a_nExtra);
}

// While the daily series holds only the current day there is nothing to draw, and a tick changes nothing.
std::int32_t TTRDecisionPointsCalcSGDBU::CreateIndicatorValuesRT(std::int32_t) {
  if (!HasCompletedDay()) return -1;
  TCustomCalcPriceSGDB& daily = *m_GreaterSGDB;
  const std::int32_t nSize = daily.GetSize();
  if (daily.GoToIndex(nSize - 2)) {
    // The same previous day gives the same prices, so a tick can be skipped once list 0 is filled.
    // The profile modes go on recomputing until a list of levels has been read once, since the
    // profile may arrive after the daily bars.
    const bool bSameDay = daily.GetMarketSession() == m_msLastCalc && !Lines().empty() && !Lines()[0].empty();
    if (bSameDay && (!IsOneOf(m_VisualType, 1, 2) || !m_bTopValuesNeedUpdate)) return -1;
  }
  CreateIndicatorValues();
  return 0;
}

// The last daily bar counts as the current day, so a completed one needs at least two bars.
bool TTRDecisionPointsCalcSGDBU::HasCompletedDay() {
  return m_GreaterSGDB && m_GreaterSGDB->GetValidSize() > 0 && m_GreaterSGDB->GetSize() >= 2;
}

void TTRDecisionPointsCalcSGDBU::CreateIndicatorValues() {
  // The log reads the open and close from list 0, so it has to run before that list is overwritten
  // below.
  ComputeLines();
  LogCalculation();
  // Without a completed day the line keeps what it held: there is no value to draw, and 0 is no price.
  if (m_LineType != -1 && HasCompletedDay() && m_pdbData && !Lines().empty()) {
    // Taken before the assignment, because the default mode reads its value from the very list
    // being replaced.
    const double dValue = SelectedValue();
    Lines()[0].assign(static_cast<std::size_t>(std::max(m_pdbData->GetSize(), 0)), dValue);
  }
  NotificaProgress(100);
}

// The previous, completed day: the last daily bar but one.
void TTRDecisionPointsCalcSGDBU::ComputeLines() {
  // Lists 0 to 3 are all written below; with fewer, or without a completed day, the pass leaves
  // them as they were.
  if (!m_GreaterSGDB || Lines().size() < 4) return;
  TCustomCalcPriceSGDB& daily = *m_GreaterSGDB;
  const std::int32_t nSize = daily.GetSize();
  if (nSize < 2 || !daily.GoToIndex(nSize - 2)) return;
  TDoubleListArray& lines = Lines();
  const double dClose = daily.Close();
  // m_LineType indexes this order in SelectedValue: 0 is the open, 3 the close, 4 the settlement.
  lines[0] = {daily.Open(), daily.Max(), daily.Min(), dClose, daily.Ajuste()};
  // CreateIndicatorValuesRT compares against this session to notice that the previous day has
  // moved on.
  m_msLastCalc = daily.GetMarketSession();
  // The table is brought up to date before the marks, which depend on all ten entries.
  UpdateTopValuesFromProfile();
  MarkDecisionPoints();
  // Three cells per level: price, quantity and decision flag. The third level starts at cell 6,
  // and the tenth cell stays 0.
  lines[1].assign(10, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    lines[1][i * 3] = m_arTopValues[i].dPrice;
    lines[1][i * 3 + 1] = static_cast<double>(m_arTopValues[i].nQtd);
    lines[1][i * 3 + 2] = m_arTopValues[i].bDecision ? 1.0 : 0.0;
  }
  // Follows the order of the table, so the first element is the decision point with the largest
  // quantity.
  lines[2].clear();
  for (const TTopValue& top : m_arTopValues) {
    if (top.bDecision) lines[2].push_back(top.dPrice);
  }
  // A close of 100 gives 98, 99, 101 and 102.
  lines[3] = {dClose * (1 - 2 * c_dBand), dClose * (1 - c_dBand), dClose * (1 + c_dBand), dClose * (1 + 2 * c_dBand)};
}

void TTRDecisionPointsCalcSGDBU::UpdateTopValuesFromProfile() {
  const std::vector<VolumePriceRec>* levels = m_vpVolumProfile ? m_vpVolumProfile->LstVolume() : nullptr;
  // Without levels the update flag stays raised, and a later tick tries again.
  if (!levels) return;
  m_bTopValuesNeedUpdate = false;
  for (const VolumePriceRec& level : *levels) InsertTopValue(level.curPrice, level.nQtd);
}

// The table stays in descending order of quantity and is never cleared: a price already there takes the new
// quantity and moves up past the smaller ones; a new price goes before the first smaller entry, the tenth falling
// out.
void TTRDecisionPointsCalcSGDBU::InsertTopValue(double dPrice, std::int64_t nQtd) {
  // Equal quantities are passed over, so a newcomer lands behind the entries it ties with.
  const auto firstSmaller = [&](std::size_t nEnd) {
    std::size_t i = 0;
    while (i < nEnd && m_arTopValues[i].nQtd >= nQtd) ++i;
    return i;
  };
  const auto same = std::ranges::find(m_arTopValues, dPrice, &TTopValue::dPrice);
  if (same != m_arTopValues.end()) {
    const auto nAt = static_cast<std::size_t>(same - m_arTopValues.begin());
    same->nQtd = nQtd;
    const std::size_t nTo = firstSmaller(nAt);
    // Quantities 90, 70, 50 with the last raised to 80: nTo is 1, and the rotation gives 90, 80,
    // 70 while the others keep their order.
    if (nTo < nAt) std::rotate(m_arTopValues.begin() + nTo, same, same + 1);
    return;
  }
  const std::size_t nTo = firstSmaller(m_arTopValues.size());
  // All ten entries hold at least this quantity, so the level is dropped.
  if (nTo >= m_arTopValues.size()) return;
  std::shift_right(m_arTopValues.begin() + nTo, m_arTopValues.end(), 1);
  m_arTopValues[nTo] = {.dPrice = dPrice, .nQtd = nQtd};
}

// Every entry is marked again, since one level entering or leaving the table can change the answer
// for its neighbours.
void TTRDecisionPointsCalcSGDBU::MarkDecisionPoints() {
  for (TTopValue& top : m_arTopValues) top.bDecision = IsDecisionPoint(top.dPrice);
}

// Two large neighbours above, two below, or one on each side. Prices are compared rounded to the asset's digits,
// since a sum of Doubles such as 10.01 + 0.01 is seldom the level's own Double.
bool TTRDecisionPointsCalcSGDBU::IsDecisionPoint(double dPrice) {
  if (!m_GreaterSGDB) return false;
  const double t = m_GreaterSGDB->PriceIncrement();
  // RoundTo takes a negative power of ten: two decimals become -2, which rounds to 0.01.
  const int nDigits = -std::clamp(m_GreaterSGDB->FloatDigits(), 0, 15);
  const auto has = [&](double dAt) {
    const double dRounded = RoundTo(dAt, nDigits);
    return std::ranges::any_of(m_arTopValues,
                               [&](const TTopValue& top) { return RoundTo(top.dPrice, nDigits) == dRounded; });
  };
  // With an increment of 0.01 and 10.00, 10.01 and 10.02 in the table, all three are decision
  // points: the first by a and b, the second by a and c, the third by c and d. Two adjacent prices
  // alone mark neither.
  const bool a = has(dPrice + t);
  const bool b = has(dPrice + 2 * t);
  const bool c = has(dPrice - t);
  const bool d = has(dPrice - 2 * t);
  return (a && b) || (c && d) || (a && c);
}

double TTRDecisionPointsCalcSGDBU::SelectedValue() {
  const TDoubleListArray& lines = Lines();
  switch (m_VisualType) {
    case 1: return IsOneOf(m_LineType, 0, 1, 2) ? At(lines[1], static_cast<std::size_t>(m_LineType) * 3) : 0;
    // m_LineType does not matter here, and without a decision point the value is 0.
    case 2: return At(lines[2], 0);
    case 3: return m_LineType >= 0 && m_LineType <= 3 ? At(lines[3], static_cast<std::size_t>(m_LineType)) : 0;
    // Mode 0 and modes above 3 draw the day's own prices.
    default:
      if (m_VisualType < 0) return 0;
      return m_LineType >= 0 && m_LineType <= 4 ? At(lines[0], static_cast<std::size_t>(m_LineType)) : 0;
  }
}

void TTRDecisionPointsCalcSGDBU::LogCalculation() {
  if (Lines().empty() || Lines()[0].empty() || !m_GreaterSGDB) return;
  const std::int64_t nNow = GetNanoTickCount();
  if (nNow - m_nLastLog < c_nLogEveryNs) return;
  m_nLastLog = nNow;
  TDateTime dtDate = 0;
  // The date of the same bar that ComputeLines reads.
  if (const std::int32_t nSize = m_GreaterSGDB->GetSize(); nSize >= 2) {
    m_GreaterSGDB->GetBasicDate(nSize - 2, dtDate, false, false);
  }
  AppendLogVelmar("TTRDecisionPointsCalcSGDBU.CreateIndicatorValues: Asset={} Date={} Open={} Close={}",
                  AssetID().ToString(), DateTimeToStr(dtDate), FloatToStr(Lines()[0][0]),
                  FloatToStr(At(Lines()[0], 3)));
}

}  // namespace velmar

/*
 * Walks the bars of the chart's series and writes, per exchange, a running sum of the chosen
 * measure, with the other exchanges' series moved along beside it. LoadParams opens those series,
 * AlignSeries places them at the starting bar, and then WriteBar and StepSeries alternate as the
 * base advances. All of them work on the shared cursors, so the base must be positioned before
 * AlignSeries and advanced before StepSeries. OnNewData chooses between a full calculation and one
 * from the first affected bar, and notifies listeners of the result.
 */
#include "indicators/market/exchange_evolution_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "assets/custom_asset.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "loaders/calc_data_loader.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/clock.h"

namespace velmar {
namespace {

// Counts asset parameters before LoadParams has run, because the base constructor needs the number
// of lines. Assets on the same exchange are counted separately.
std::int32_t NamedAssets(const ParamArray& Params) {
  return static_cast<std::int32_t>(std::ranges::count_if(Params, [](const ParamRec& p) { return NamesAsset(p.Name); }));
}

TRuvTimeZoneManager* Zones() {
  TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->TimeZoneManager() : nullptr;
}

// A NaN on either side counts as different.
bool DifferentValue(double a, double b) { return a != b || std::isnan(a) || std::isnan(b); }

}  // namespace

// One line per asset parameter plus the availability line. The parameters are copied, not moved,
// because the same argument list also reads them in NamedAssets and the order of evaluation is
// unspecified.
TExchangeEvolutionCalcSGDB::TExchangeEvolutionCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                       ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itExchangeEvolution, a_pdbData, lstParams, NamedAssets(lstParams) + 1, 1,
                         false),
      m_InitialDateTime(Now()) {}

// Releases the series from the last opened to the first, while the calculator they were opened
// with is still whole.
TExchangeEvolutionCalcSGDB::~TExchangeEvolutionCalcSGDB() {
  while (!m_lstSGDBs.empty()) m_lstSGDBs.pop_back();
}

void TExchangeEvolutionCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Both lists are rebuilt from nothing, so loading again does not add the same series twice.
  m_lstExchanges.clear();
  m_lstSGDBs.clear();
  for (const ParamRec& param : Params()) {
    if (param.Name == "vType") {
      m_VolType = static_cast<TExEvolVolType>(static_cast<std::uint8_t>(param.Value));
    } else if (param.Name == "bAccumulate") {
      m_bAccumulate = param.AsBoolean();
    } else if (param.Name == "dInitialDate") {
      m_InitialDateTime = static_cast<TDateTime>(param.Value);
    } else if (NamesAsset(param.Name)) {
      const TAssetIdentifier AssetID = TAssetIdentifier::FromString(param.Name);
      // Recorded before the asset is looked up, so an asset that yields no series still takes its
      // place and the line numbers of those after it do not shift.
      m_lstExchanges.push_back(AssetID.nBolsa);
      TCalcAsset* asset = GetOtherAsset(AssetID);
      if (asset && asset->CalcData()) m_lstSGDBs.push_back(OpenSerie(*asset, m_pdbData, ShapeOf(m_pdbData), this));
    }
  }
}

bool TExchangeEvolutionCalcSGDB::TPeriod::Holds(TDateTime d) const {
  // The comparison with the whole day is exact, so a period with equal ends matches only if
  // dtStart carries no time of day.
  if (CompareDateTimeMS(dtStart, dtEnd) == 0) return std::floor(d) == dtStart;
  return CompareDateTimeMS(dtStart, d) <= 0 && CompareDateTimeMS(d, dtEnd) < 0;
}

// The session of an intraday bar, the calendar year of any other.
TExchangeEvolutionCalcSGDB::TPeriod TExchangeEvolutionCalcSGDB::PeriodOfBar() {
  if (!IsDailyOrLongerLevel(m_pdbData->GetLevel())) {
    const TMarketSession session = m_pdbData->GetMarketSession();
    return {session.GetOpenTime(), session.GetCloseTime()};
  }
  // A bar of 15 March 2023 gets the period from 1 January 2023 up to, but not including, 1 January
  // 2024.
  const int year = YearOf(m_pdbData->GetDate());
  return {EncodeDate(year, 1, 1), EncodeDate(year + 1, 1, 1)};
}

std::size_t TExchangeEvolutionCalcSGDB::LineOf(TCustomCalcPriceSGDB& Serie) const {
  const auto found = std::ranges::find(m_lstExchanges, Serie.AssetID().nBolsa);
  return static_cast<std::size_t>(found - m_lstExchanges.begin());
}

double TExchangeEvolutionCalcSGDB::Measure(TCustomCalcPriceSGDB& Serie) {
  switch (m_VolType) {
    case TExEvolVolType::avtFinanc: return Serie.Volume();
    case TExEvolVolType::avtQtd: {
      const auto quantity = static_cast<double>(Serie.Quantidade());
      // The increment is that of the chart's asset, whichever series is measured: 1500 units at an
      // increment of 0.001 count as 1.5.
      const TCustomAsset* asset = m_pdbData->GetAsset();
      return asset && asset->IsCripto() ? quantity * asset->QtdIncrement() : quantity;
    }
    case TExEvolVolType::avtNegocios: return static_cast<double>(Serie.Negocios());
  }
  // Reached when the type parameter, cast from a plain number, matches none of the enumerators.
  return 0;
}

// Without a time-zone manager no date moves.
TDateTime TExchangeEvolutionCalcSGDB::ToBase(TCustomCalcPriceSGDB& Serie, TDateTime d) const {
  const std::uint8_t nFrom = Serie.AssetID().nBolsa;
  const std::uint8_t nTo = m_pdbData->AssetID().nBolsa;
  TRuvTimeZoneManager* zones = Zones();
  return zones && nFrom != nTo ? zones->AdjustTimeZone(d, nFrom, nTo) : d;
}

// The opposite direction of ToBase: searches in another series use this one, comparisons with the
// chart's bar use ToBase.
TDateTime TExchangeEvolutionCalcSGDB::ToSerie(TCustomCalcPriceSGDB& Serie, TDateTime d) const {
  const std::uint8_t nFrom = m_pdbData->AssetID().nBolsa;
  const std::uint8_t nTo = Serie.AssetID().nBolsa;
  TRuvTimeZoneManager* zones = Zones();
  return zones && nFrom != nTo ? zones->AdjustTimeZone(d, nFrom, nTo) : d;
}

// This line is indexed by exchange, not by bar, so its length differs from the others and the
// loops over ValueLines leave it out.
void TExchangeEvolutionCalcSGDB::BuildAvailability() {
  std::vector<double>& line = Lines().back();
  line.assign(m_lstExchanges.size(), 0);
  TCalcDaemon* daemon = g_CalcDaemon;
  for (auto it = m_lstSGDBs.rbegin(); it != m_lstSGDBs.rend(); ++it) {
    TCustomCalcPriceSGDB& serie = **it;
    const std::size_t nPos = LineOf(serie);
    if (nPos >= line.size()) continue;
    TCalcAsset* asset = daemon ? daemon->AssetManager().GetAsset(serie.AssetID()) : nullptr;
    line[nPos] = asset && asset->CalcData() && serie.GetSize() > 0 ? 1.0 : 0;
  }
}

// A failed search leaves the series on the bar before, which steps on, or on its first bar when every bar is later,
// which is the one to take.
void TExchangeEvolutionCalcSGDB::AlignSeries() {
  const TQuoteIdentifier qid = m_pdbData->GetQuoteID();
  for (const TListenedSerie& S : m_lstSGDBs) {
    // Only the date is converted; the quote number is searched as it stands.
    const TQuoteIdentifier q{ToSerie(*S, qid.dtDate), qid.nQuoteNumber};
    if (!S->GoToQuoteID(q) && S->QuoteID() < q) S->Next();
  }
}

// Expects the base on bar k and the other series aligned to it. Bars must be written in ascending
// order, as each sum builds on the value stored at k - 1.
void TExchangeEvolutionCalcSGDB::WriteBar(std::int32_t k, TDateTime dtPrev, bool bOnlyChanges, std::int32_t& nFirst) {
  TCustomCalcSGDB& B = *m_pdbData;
  const TPeriod period = PeriodOfBar();
  // dtPrev is the date of the bar before; if it falls outside this bar's period, accumulation
  // starts again here.
  const bool bNewPeriod = !period.Holds(dtPrev);
  const TDateTime dtBase = B.GetDate();
  // On weekly bars without accumulation, dates less than seven days apart count as the same bar,
  // so weeks that two exchanges date by different days still meet.
  const bool bWeekly = B.GetLevel() == TSerieLevel::lvWeek;
  const auto at = static_cast<std::size_t>(k);
  for (const TListenedSerie& S : m_lstSGDBs) {
    const std::size_t o = LineOf(*S);
    if (o >= static_cast<std::size_t>(ValueLines())) continue;
    std::vector<double>& line = Lines()[o];
    const TDateTime d = ToBase(*S, S->Date());
    const double v = Measure(*S);
    const double before = k >= 1 ? line[at - 1] : NoValue;
    double value = 0;
    // A bar outside the period leaves NoValue, and the next bar that counts then starts from its
    // own measure instead of adding to it.
    if (!period.Holds(d)) {
      value = NoValue;
    } else if (CompareDateTimeMS(d, dtBase) != 0 && !(!m_bAccumulate && bWeekly && DaysBetween(d, dtBase) < 7)) {
      // The other exchange has no bar at this one's moment: the sum so far stands.
      value = before;
    } else if (m_bAccumulate) {
      // Measures of 100, 50 and 30, with the third bar opening a new period, are stored as 100,
      // 150 and 30.
      value = bNewPeriod || k == 0 || before == NoValue ? v : v + before;
    } else {
      // Bars up to and including the initial date hold just their own measure, and the sum grows
      // from there across periods: 100, 50 and 30 with the initial date on the second bar give
      // 100, 50 and 80.
      value = k == 0 || before == NoValue || dtBase <= m_InitialDateTime ? v : v + before;
    }
    if (!bOnlyChanges) {
      line[at] = value;
    } else if (DifferentValue(line[at], value)) {
      line[at] = value;
      // One nFirst serves all lines and later bars never lower it, so it stays at the earliest
      // changed bar.
      if (nFirst < 0) nFirst = k;
    }
  }
}

void TExchangeEvolutionCalcSGDB::StepSeries() {
  const bool bWeekly = m_pdbData->GetLevel() == TSerieLevel::lvWeek;
  for (const TListenedSerie& S : m_lstSGDBs) {
    const TDateTime t = ToSerie(*S, m_pdbData->GetDate());
    // A series already at or past the base's date waits there, and an exact hit needs no further
    // step.
    if (!(S->Date() < t) || S->GoToDate(t)) continue;
    const TDateTime p = S->Date();
    S->Next();
    // Takes the nearer week: with the earlier bar two days from t and the next one five days from
    // it, the series goes back.
    if (!m_bAccumulate && bWeekly && DaysBetween(p, t) < DaysBetween(S->Date(), t)) S->Prior();
  }
}

void TExchangeEvolutionCalcSGDB::CreateIndicatorValues() {
  if (!m_pdbData) return NotificaProgress(100);
  TCustomCalcSGDB& B = *m_pdbData;
  BuildAvailability();
  // Must come before AlignSeries, which reads the quote at the base's cursor.
  B.PriorAll();
  AlignSeries();
  const std::int32_t nSize = std::max(B.GetValidSize(), 0);
  for (std::int32_t line = 0; line < ValueLines(); ++line) Lines()[line].assign(static_cast<std::size_t>(nSize), 0);
  TDateTime dtPrev = 0;
  std::int32_t nSent = 0;
  std::int32_t nUnused = -1;
  for (std::int32_t k = 0; k < nSize; ++k) {
    WriteBar(k, dtPrev, false, nUnused);
    // The walk reports 50 at most, bar 100 of 200 giving 25; the 100 follows after the loop.
    const auto p = static_cast<std::int32_t>(std::nearbyint(k * 50.0 / nSize));
    if (p > nSent && nSent < 100) {
      nSent = p;
      NotificaProgress(p);
    }
    dtPrev = B.GetDate();
    B.Next();
    StepSeries();
  }
  NotificaProgress(100);
}

std::int32_t TExchangeEvolutionCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_pdbData) return -1;
  TCustomCalcSGDB& B = *m_pdbData;
  MoveTo(B, nStart);
  // Without earlier values there is no sum to continue, so everything is calculated and index 0 is
  // returned.
  if (Lines()[0].empty() || nStart == 0) {
    CreateIndicatorValues();
    return 0;
  }
  BuildAvailability();
  AlignSeries();
  const std::int32_t nSize = std::max(B.GetValidSize(), 0);
  for (std::int32_t line = 0; line < ValueLines(); ++line) Lines()[line].resize(static_cast<std::size_t>(nSize), 0);
  TDateTime dtPrev = B.GetDate();
  // Tells WriteBar whether a new period begins at nStart. If the bar before cannot be read, the
  // date of nStart itself is used.
  if (TDateTime dtBefore = 0; B.GetBasicDate(nStart - 1, dtBefore, false, false)) dtPrev = dtBefore;
  std::int32_t nFirst = -1;
  for (std::int32_t k = nStart; k < nSize; ++k) {
    WriteBar(k, dtPrev, true, nFirst);
    dtPrev = B.GetDate();
    B.Next();
    StepSeries();
  }
  return nFirst;
}

void TExchangeEvolutionCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                           std::int32_t) {
  if (!m_pdbData) return;
  std::int32_t r = 0;
  if (a_nStart == 0 || Lines()[0].empty() || a_atType == TDataChangeAction::caFull) {
    CreateIndicatorValues();
  } else if (IsOneOfSeries(m_lstSGDBs, Sender)) {
    // The cast holds because Sender was just found among the price series.
    auto& S = static_cast<TCustomCalcPriceSGDB&>(*Sender);
    MoveTo(S, a_nStart);
    // a_nStart is an index in the sender's series, so the chart's bar is found by date, in the
    // chart's time zone.
    m_pdbData->GoToDate(ToBase(S, S.Date()));
    r = CreateIndicatorValuesRT(m_pdbData->GetActualIndex());
  } else {
    // Taken before the lines are resized. New positions start at 0, so a computed 0 would not
    // count as a change: growing from 100 to 101 bars still reports 100 at the latest.
    const auto nFormer = static_cast<std::int32_t>(Lines()[0].size());
    r = CreateIndicatorValuesRT(a_nStart);
    // New positions go out whatever they hold.
    if (std::ssize(Lines()[0]) > nFormer) r = r < 0 ? nFormer : std::min(r, nFormer);
  }
  if (r < 0) return;
  if (const std::int32_t nMapped = MapCustomValues(r, r); nMapped >= 0) NotifyNewValues(r, nMapped, r, a_atType);
}

}  // namespace velmar

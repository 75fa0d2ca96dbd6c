/*
 * Turns the bars of a longer series into a step line over the chart: without a custom date, each
 * chart bar is matched by market date to a longer bar and shows a value of the bar before that
 * one. LoadParams comes first, since it settles the options from which CreateGreater picks and
 * opens the longer series. Full and incremental calculations both end in Fill; the full one sets
 * m_nStartOffset, which the incremental one needs to turn chart positions into line indexes.
 * OnNewData decides which of the two a change calls for.
 */
#include "indicators/classic/prior_levels_calc_sgdb.h"

#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/line_changes.h"
#include "series/calc_adjust_asset.h"

namespace velmar {
namespace {

using enum TSerieLevel;

TCalcAdjustManager* AdjustManagerOf(const TAssetIdentifier& AssetID) {
  TCalcAsset* asset = FindCalcAsset(AssetID, false);
  return asset ? asset->Daemon().AdjustManager() : nullptr;
}

}  // namespace

TPriorCoteCalcSGDB::TPriorCoteCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itPriorCote, a_pdbData, std::move(lstParams), 1, 0, false) {}

// The adjust asset is not owned and holds this object as a subscriber, so the subscription has to
// end before the object does.
TPriorCoteCalcSGDB::~TPriorCoteCalcSGDB() {
  m_GreaterSGDB.Release();
  if (m_AdjustAsset) std::exchange(m_AdjustAsset, nullptr)->RemoveAdjustListSubscriber(this);
}

void TPriorCoteCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("PriorCoteType"))
    m_Tipo = static_cast<TPriorType>(static_cast<std::uint8_t>(p->Value));
  if (const ParamRec* p = FindParam("PriorCotePriorInterval")) {
    m_PriorInterval = static_cast<TSerieLevel>(static_cast<std::uint8_t>(p->Value));
  }
  if (const ParamRec* p = FindParam("PriorCoteShowAllLines")) m_bShowAllLines = p->AsBoolean();
  if (const ParamRec* p = FindParam("UseCustomDate")) m_bUseCustomDate = p->AsBoolean();
  if (const ParamRec* p = FindParam("CustomDate")) m_dtCustomDate = p->AsDouble();
  if (const ParamRec* p = FindParam("PriorCoteItType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
  if (m_pdbData && !m_pdbData->AssetID().strTicker.empty()) {
    if (TCalcAdjustManager* adjusts = AdjustManagerOf(m_pdbData->AssetID())) {
      m_AdjustAsset = adjusts->GetAdjustAsset(m_pdbData->AssetID());
      if (m_AdjustAsset) m_AdjustAsset->AddAdjustListSubscriber(this);
    }
  }
  // Comes last because the level and the factor depend on the parameters read above.
  CreateGreater();
}

// The previous period of a longer time frame than the chart's.
TSerieLevel TPriorCoteCalcSGDB::EffectiveLevel() const {
  const TSerieLevel chart = m_pdbData->GetLevel();
  const std::int32_t nOffset = m_pdbData->GetOffset();
  const TSerieLevel L = m_PriorInterval;
  if (chart == lvMonth || chart == lvYear) return lvYear;
  // lvMinute stands for an automatic choice: day for intraday charts, week for daily ones with an
  // offset below 6, month beyond that and for weekly ones.
  if (L == lvMinute) {
    if (chart == lvDay) return nOffset < 6 ? lvWeek : lvMonth;
    return chart == lvWeek ? lvMonth : lvDay;
  }
  if (chart == lvDay) {
    if (L == lvMonth || L == lvYear) return L;
    // A chosen day or week is not taken as it stands on a daily chart: offset 4 gives the week,
    // offset 5 the month.
    if (L == lvDay || L == lvWeek) return nOffset <= 4 ? lvWeek : lvMonth;
    return lvWeek;
  }
  if (chart == lvWeek) return L == lvMonth || L == lvYear ? L : lvMonth;
  return L;
}

void TPriorCoteCalcSGDB::CreateGreater() {
  if (!m_pdbData) return;
  // A custom date always works on single daily bars, whatever interval was chosen.
  if (m_bUseCustomDate) {
    m_GreaterSGDB.Create(m_pdbData, lvDay, 1, this);
    return;
  }
  const TSerieLevel level = EffectiveLevel();
  std::int32_t nFactor = 1;
  if (const TCalcAdjustManager* adjusts = AdjustManagerOf(m_pdbData->AssetID())) {
    nFactor = adjusts->GetAdjustFactor(TDataSerieIdentifier(m_pdbData->AssetID(), level, 1, m_pdbData->GetFactor()));
  }
  m_GreaterSGDB.Create(m_pdbData, level, nFactor, this);
}

void TPriorCoteCalcSGDB::SerieFrequencyChanged() {
  if (auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData); chart && m_GreaterSGDB) {
    m_GreaterSGDB->SetCurrentFrequency(chart->GetCurrentFrequency());
  }
}

// The full notification goes out only after the longer series is rebuilt, so the recalculation
// already refers to the new one.
void TPriorCoteCalcSGDB::AdjustListChange(TCustomAdjustAsset& a_Sender) {
  TCalcIndicatorData::AdjustListChange(a_Sender);
  m_GreaterSGDB.Release();
  CreateGreater();
  OnNewData(nullptr, 0, TDataChangeAction::caFull, 0);
}

// Two longer bars are the least that give one period and its predecessor.
bool TPriorCoteCalcSGDB::HasEnoughBars() {
  return m_GreaterSGDB && m_pdbData && m_GreaterSGDB->GetValidSize() >= 2 && m_pdbData->GetValidSize() >= 2;
}

// Moves the cursor of the longer series to g and leaves it there.
double TPriorCoteCalcSGDB::ValueOf(std::int32_t g) {
  TCustomCalcPriceSGDB& greater = *m_GreaterSGDB.get();
  greater.GoToIndex(g);
  switch (m_Tipo) {
    case TPriorType::ptClose: return greater.GetClose();
    case TPriorType::ptOpen: return greater.GetOpen();
    case TPriorType::ptMax: return greater.GetMax();
    case TPriorType::ptMin: return greater.GetMin();
    case TPriorType::ptAjuste: return greater.Ajuste();
    default: return 0;
  }
}

TDateTime TPriorCoteCalcSGDB::MarketDateAt(std::int32_t nPos) {
  TDateTime dtDate = 0;
  m_pdbData->GetBasicDate(nPos, dtDate, false, false);
  // A price series maps the time to its market day, which may differ from the calendar date used
  // for other series.
  auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  return chart ? chart->DateOfMarket(dtDate) : DateOf(dtDate);
}

// A bar of longer period g shows the value of period g - 1; from a custom date on, every bar shows that of the day
// before it.
std::int32_t TPriorCoteCalcSGDB::Fill(std::int32_t j0, bool bFull) {
  TCustomCalcSGDB& chart = *m_pdbData;
  TCustomCalcPriceSGDB& greater = *m_GreaterSGDB.get();
  const std::int32_t nFirstValid = chart.GetSize() - chart.GetValidSize();
  const std::int32_t nPeriods = greater.GetSize();
  const auto dateOf = [&](std::int32_t g) {
    TDateTime dtDate = 0;
    greater.GetBasicDate(g, dtDate, false, false);
    return DateOf(dtDate);
  };
  std::int32_t nCustom = 0;  // the longer bar of the custom date
  if (m_bUseCustomDate) {
    nCustom = FirstBarFrom(greater, m_dtCustomDate);
    // The custom date needs a longer bar before it to take the value from; without one the line
    // stays empty.
    if (nCustom <= 0 || nCustom >= nPeriods) {
      Lines()[0].clear();
      return bFull ? 0 : -1;
    }
  }
  if (bFull) {
    // Longer bar 0 has no predecessor, so the line begins at the first chart bar dated on or after
    // longer bar 1.
    const TDateTime dtFirst = dateOf(m_bUseCustomDate ? nCustom : 1);
    m_nStartOffset = 0;
    while (m_nStartOffset < chart.GetValidSize() && MarketDateAt(nFirstValid + m_nStartOffset) < dtFirst) {
      ++m_nStartOffset;
    }
    if (m_bUseCustomDate && IsDailyOrLongerLevel(chart.GetLevel()) && m_nStartOffset > 0) --m_nStartOffset;
    j0 = 0;
  }
  // Line index j belongs to chart bar nFirstValid + m_nStartOffset + j.
  const auto L = std::max(chart.GetValidSize() - m_nStartOffset, 0);
  Lines()[0].resize(static_cast<std::size_t>(L));
  // Negative when the change begins before the first value: with no invalid bars and an offset of
  // 40, a change at bar 30 gives -10 and the line is written from 0.
  j0 = std::max(j0, 0);
  if (j0 >= L) return -1;
  TLineChanges changes(Lines());
  TPercentProgress progress(bFull ? this : nullptr);
  if (m_bUseCustomDate) {
    const double value = ValueOf(nCustom - 1);
    for (std::int32_t j = j0; j < L; ++j) changes.Write(0, j, value);
    return changes.Result();
  }
  // The longer bar of the first bar to write: the last whose date is not after the bar's market date.
  TDateTime dtBar = MarketDateAt(nFirstValid + m_nStartOffset + j0);
  // The search starts at 1 so that g - 1 exists. The middle is rounded up because nLow moves to
  // it: between 4 and 5 it tries 5, where rounding down would try 4 forever.
  std::int32_t nLow = 1;
  std::int32_t nHigh = nPeriods - 1;
  while (nLow < nHigh) {
    const std::int32_t nMiddle = nLow + (nHigh - nLow + 1) / 2;
    if (dtBar < dateOf(nMiddle)) {
      nHigh = nMiddle - 1;
    } else {
      nLow = nMiddle;
    }
  }
  std::int32_t g = nLow;
  double value = ValueOf(g - 1);
  for (std::int32_t j = j0; j < L; ++j) {
    dtBar = MarketDateAt(nFirstValid + m_nStartOffset + j);
    // Several longer bars can be passed at once. With longer bars dated the 10th, 11th and 14th, a
    // chart bar of the 14th moves g to the third and shows the value of the 11th.
    if (g + 1 < nPeriods && !(dtBar < dateOf(g + 1))) {
      while (g + 1 < nPeriods && !(dtBar < dateOf(g + 1))) ++g;
      value = ValueOf(g - 1);
    }
    changes.Write(0, j, value);
    progress.Report(j, L);
  }
  return changes.Result();
}

void TPriorCoteCalcSGDB::CreateIndicatorValues() {
  Lines()[0].clear();
  if (HasEnoughBars()) Fill(0, true);
  NotificaProgress(100);
}

std::int32_t TPriorCoteCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!HasEnoughBars() || Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t nFirstValid = m_pdbData->GetSize() - m_pdbData->GetValidSize();
  // Converts a chart position to a line index: with 500 bars, 480 of them valid, and an offset of
  // 30, bar 499 becomes 499 - 20 - 30 = 449, the last of 450 entries.
  return Fill(nStart - nFirstValid - m_nStartOffset, false);
}

// A change of the longer series reaches the chart bars from its own period's first on.
void TPriorCoteCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                   std::int32_t a_nExtra) {
  if (Lines().empty()) return;
  const bool bUpdate = a_nStart > 0 && !Lines()[0].empty() && HasEnoughBars();
  // Whatever series sent it, the change is passed on as a full one of the chart series.
  if (!bUpdate) return TCalcIndicatorData::OnNewData(m_pdbData, 0, TDataChangeAction::caFull, a_nExtra);
  if (Sender != m_GreaterSGDB.get()) return TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
  // All entries share the value of one longer bar, so a change there can touch the whole line.
  if (m_bUseCustomDate) return TCalcIndicatorData::OnNewData(m_pdbData, 0, TDataChangeAction::caFull, a_nExtra);
  TDateTime dtPeriod = 0;
  m_GreaterSGDB->GetBasicDate(a_nStart, dtPeriod, false, false);
  // Bars of the changed period show the period before it, but those of later periods depend on it;
  // starting at its first bar covers them.
  const std::int32_t nChartStart = FirstBarFrom(*m_pdbData, DateOf(dtPeriod));
  if (nChartStart < m_pdbData->GetSize()) {
    // The start is held at 1 or more, since 0 is what full changes are sent with.
    TCalcIndicatorData::OnNewData(m_pdbData, std::max(nChartStart, 1), TDataChangeAction::caEdited, a_nExtra);
  }
}

}  // namespace velmar

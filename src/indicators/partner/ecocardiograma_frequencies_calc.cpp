/*
 * Fills one line with a reference price per bar of the chart. LoadParams requests either the VWAP
 * or the prior-period calculator, plus the opening price series in both cases; a pass then moves
 * the chart's cursor from bar to bar and ValueOfBar reads the source that applies. Full
 * calculations and updates share CreateIndicatorValuesRT, which rewrites from a start bar and
 * returns the first bar to refresh. The sources belong to the asset's manager and go back to it
 * before new ones are requested.
 */
#include "indicators/partner/ecocardiograma_frequencies_calc.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/serie_cursor.h"
#include "indicators/partner/partner_support.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// The period of the opening prices: weekly, monthly or yearly, any other level daily.
TSerieLevel OpenLevel(std::uint8_t nInterval) {
  const auto level = static_cast<TSerieLevel>(nInterval);
  return IsOneOf(level, TSerieLevel::lvWeek, TSerieLevel::lvMonth, TSerieLevel::lvYear) ? level : TSerieLevel::lvDay;
}

}  // namespace

TEcocardiogramaFrequenciesCalc::TEcocardiogramaFrequenciesCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                               ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itEcocardiogramaFreq, a_pdbData, std::move(lstParams), 1, 0, false) {
  // Kept as a copy so that ReleaseOpenSerie can find the manager without going through the series.
  if (a_pdbData) m_AssetID = a_pdbData->AssetID();
}

TEcocardiogramaFrequenciesCalc::~TEcocardiogramaFrequenciesCalc() { ReleaseOpenSerie(); }

void TEcocardiogramaFrequenciesCalc::ReleaseOpenSerie() {
  if (!m_OpenSGBDInterval) return;
  // The manager is looked up again at release; if it is gone, the pointer is just dropped.
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID)) {
    manager->UnrequestPriceSGDB(m_OpenSGBDInterval);
  }
  m_OpenSGBDInterval = nullptr;
}

void TEcocardiogramaFrequenciesCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  std::uint8_t nInterval = 2;
  m_ptType = 0;
  bool bShowAllLines = true;
  std::int64_t nItType = Ord(IndType());
  m_bUseCustomDate = false;
  m_dtCustomDate = Now();
  bool bUseVWAP = false;
  if (const ParamRec* p = FindParam("PriorCotePriorInterval")) nInterval = static_cast<std::uint8_t>(p->Value);
  if (const ParamRec* p = FindParam("PriorCoteType")) m_ptType = static_cast<std::uint8_t>(p->Value);
  if (const ParamRec* p = FindParam("PriorCoteShowAllLines")) bShowAllLines = p->AsBoolean();
  if (const ParamRec* p = FindParam("PriorCoteItType")) nItType = p->AsInteger();
  if (const ParamRec* p = FindParam("UseCustomDate")) m_bUseCustomDate = p->AsBoolean();
  if (const ParamRec* p = FindParam("CustomDate")) m_dtCustomDate = p->AsDouble();
  if (const ParamRec* p = FindParam("UseVWAP")) bUseVWAP = p->AsBoolean();
  // What an earlier load requested goes back first.
  ReleaseSubCalculator(std::exchange(m_VWAP, nullptr));
  // The member is null before the release runs. Since one calculator at most is requested below,
  // the other stays null, and ValueOfBar chooses its branch by that.
  ReleaseSubCalculator(std::exchange(m_PriorCote, nullptr));
  ReleaseOpenSerie();
  if (bUseVWAP) {
    m_VWAP = RequestSubCalculator(
        IndicatorType::itVWAP,
        {IntegerParam("IntervalType", 2), IntegerParam("IntradayPeriod", 1), BooleanParam("BarMode", false),
         BooleanParam("FromTime", false), DoubleParam("FromDateTime", 0)},
        TSerieLevel::lvDay, 1, 1, AssetIndexerOf(m_pdbData));
  } else {
    m_PriorCote = RequestSubCalculator(
        IndicatorType::itPriorCote,
        {IntegerParam("PriorCoteType", m_ptType), IntegerParam("PriorCotePriorInterval", nInterval),
         BooleanParam("PriorCoteShowAllLines", bShowAllLines), IntegerParam("PriorCoteItType", nItType),
         BooleanParam("UseCustomDate", m_bUseCustomDate), DoubleParam("CustomDate", m_dtCustomDate)});
  }
  // Requested even when the VWAP or the prior-period value is shown, because a pass leaves the
  // line empty without this series.
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID)) {
    m_OpenSGBDInterval = manager->RequestPriceSGDB(OpenLevel(nInterval), 1, 1, nullptr, false);
  }
}

double TEcocardiogramaFrequenciesCalc::ValueOfBar() {
  const TDateTime dtBar = m_pdbData->GetDate();
  // Whole days are compared: with a custom date of the 10th at 15:00, a bar of the 10th at 10:00
  // is already anchored.
  const bool bAnchor = m_bUseCustomDate && DateOf(m_dtCustomDate) <= DateOf(dtBar);
  if (m_VWAP && m_VWAP->DataSource()) {
    TCustomCalcSGDB& daily = *m_VWAP->DataSource();
    TSerieCursorKeeper keep(daily);
    // The VWAP runs on a daily series with a cursor of its own, which has to be placed here.
    // Anchored bars all read the custom date; earlier ones read their own day.
    daily.GoToDate(bAnchor ? m_dtCustomDate : EndOfTheDay(dtBar));
    double dVwap = 0;
    if (!m_VWAP->GetValue(nullptr, dVwap)) return 0;
    return RoundTo(dVwap, -m_pdbData->GetFloatDigits());
  }
  if (m_ptType != 1) {
    double dValue = 0;
    if (!m_PriorCote || !m_PriorCote->GetValue(nullptr, dValue)) return 0;
    return dValue;
  }
  if (!m_OpenSGBDInterval || m_OpenSGBDInterval->GetSize() == 0) return 0;
  // Bars before the anchor day have no opening price to show, whereas the VWAP above still follows
  // them day by day.
  if (m_bUseCustomDate && !bAnchor) return 0;
  TSerieCursorKeeper keep(*m_OpenSGBDInterval);
  m_OpenSGBDInterval->GoToDate(m_bUseCustomDate ? m_dtCustomDate : DateOf(dtBar));
  return m_OpenSGBDInterval->GetValueByType(bar::Open);
}

void TEcocardiogramaFrequenciesCalc::CreateIndicatorValues() { CreateIndicatorValuesRT(0); }

std::int32_t TEcocardiogramaFrequenciesCalc::FirstValuedBar() const {
  if (!m_PriorCote || !m_pdbData) return 0;
  // With 500 bars on the chart and 480 valid values the first valued bar is 20; if the valid
  // values grow to 490 it moves back to 10.
  return m_pdbData->GetSize() - m_PriorCote->GetValidSize();
}

std::int32_t TEcocardiogramaFrequenciesCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  if (line.empty()) nStart = 0;
  const std::int32_t nFirstValued = FirstValuedBar();
  // Bars that have just gained a value still hold an old 0. When the first valued bar moves from
  // 20 to 10, an update asked for bar 499 starts at 10 instead.
  if (nFirstValued < m_nFirstValuedBar) nStart = std::min(nStart, std::max(nFirstValued, 0));
  m_nFirstValuedBar = nFirstValued;
  const auto nOld = static_cast<std::int32_t>(line.size());
  // Without the calculator or the series that it reads, the line stays empty.
  const bool bSources = (m_VWAP || m_PriorCote) && m_OpenSGBDInterval;
  const std::int32_t nSize = m_pdbData && bSources ? m_pdbData->GetSize() : 0;
  line.resize(static_cast<std::size_t>(nSize), 0);
  // A full calculation with nothing to compute still reports 100, so that whoever waits for its
  // progress is not left waiting.
  if (line.empty() || nStart < 0 || nStart >= nSize) {
    if (nStart == 0) NotificaProgress(100);
    return -1;
  }
  TSerieCursorKeeper keep(*m_pdbData);
  const bool bAll = nStart == 0;
  // A changed size is reported from nStart even if the values are equal, since a new bar may
  // rightly hold the 0 that resize gave it. With the size unchanged, -1 stands until a value
  // differs.
  std::int32_t nResult = bAll ? 0 : (nSize != nOld ? nStart : -1);
  TPercentProgress progress(bAll ? this : nullptr);
  for (std::int32_t i = nStart; i < nSize; ++i) {
    m_pdbData->GoToIndex(i);
    const double dValue = ValueOfBar();
    double& dStored = line[static_cast<std::size_t>(i)];
    // An update from bar 498 in which bar 499 alone differs returns 499.
    if (!bAll && dStored == dValue) continue;
    dStored = dValue;
    if (nResult < 0) nResult = i;
    progress.Report(i, nSize);
  }
  if (bAll) NotificaProgress(100);
  return nResult;
}

}  // namespace velmar

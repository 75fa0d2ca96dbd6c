/*
 * Reads the activity of single bars through the cursor of a series: GetValue takes the bar under
 * the cursor, and GetBasicItem first moves the cursor and then calls it. Both calculations of the
 * volume line go through GetBasicItem, so a stored value and a queried one follow the same choice
 * between the plain and the projected volume. The cursor is not put back afterwards; it stays on
 * the bar last asked for.
 */
#include "indicators/classic/volume_calc_sgdb.h"

#include <algorithm>

#include "assets/custom_asset.h"
#include "calc/calc_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_data.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/framework/projected_volume.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {

using enum IndicatorType;

TVolumeCalcSGDB::TVolumeCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                 ParamArray lstParams)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TVolumeCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("bAggress")) m_bOnlyAgressors = p->AsBoolean();
  if (const ParamRec* p = FindParam("bVolProj")) m_bShowVolProj = p->AsBoolean();
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
}

// Financial volume for the volume types, quantities for the others; the aggressors' quantities are not converted.
bool TVolumeCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  if (!m_pdbData || m_pdbData->GetSize() == 0) return false;
  const bool bFinancial = IsOneOf(IndType(), itVolume, itVolumeComCor);
  const TSerieValueType kind = bFinancial ? (m_bOnlyAgressors ? bar::AggressorVolume : bar::Volume)
                                          : (m_bOnlyAgressors ? bar::AggressorQuantity : bar::Quantity);
  a_sValue = m_pdbData->GetValueByType(kind);
  return true;
}

bool TVolumeCalcSGDB::GetVolProj(double& a_sValue) {
  a_sValue = 0;
  auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (!price || price->GetSize() == 0 || !price->Data()) return false;
  auto* asset = dynamic_cast<TCalcAsset*>(&price->Data()->ParentAsset());
  if (!asset) return false;
  // The projection is measured at the time of the asset's quote, not at the clock's.
  const TDateTime dtReference = asset->Quote().QuoteID().dtDate;
  const TMarketSession session = asset->GetMarketSession(dtReference, true);
  // A bar of a session before the quote's is complete, so there is nothing left to project and the
  // caller falls back to the plain value.
  if (price->GetMarketSession().LessThan(session)) return false;
  const int nStartHour = HourOf(asset->GetStartDateDisplay(dtReference));
  const int nEndHour = HourOf(asset->GetFinalDateDisplay(dtReference));
  double value = 0;
  // The series was found to have bars above, so the result of GetValue needs no test.
  GetValue(nullptr, value);
  a_sValue = GetProjectedVolume(price->AssetID(), price->GetLevel(), nStartHour, nEndHour, value, dtReference);
  return a_sValue != 0;
}

bool TVolumeCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t) {
  dValue = 0;
  if (!m_pdbData || nPos < 0 || nPos >= m_pdbData->GetValidSize()) return false;
  // GetValue and GetVolProj take no position, so the cursor has to be on the bar before either is
  // called.
  m_pdbData->PriorAll();
  m_pdbData->NextN(nPos);
  double value = 0;
  const bool bValid = GetValue(nullptr, value);
  double projected = 0;
  // A projection that fails or comes to 0 gives way to the bar's own value. The return tells only
  // whether that own value could be read.
  dValue = m_bShowVolProj && GetVolProj(projected) ? projected : bValid ? value : 0;
  return bValid;
}

void TVolumeCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  line.assign(static_cast<std::size_t>(std::max(v, 0)), NoValue);
  const bool bPrice = IsPriceSerie(m_pdbData);
  TProgressSteps progress(this, 0, 50);
  for (std::int32_t i = 0; i < v; ++i) {
    double value = 0;
    // The test of bPrice comes first, so a series without prices is not walked at all and its
    // entries keep NoValue.
    if (bPrice && GetBasicItem(i, value, 0)) line[static_cast<std::size_t>(i)] = value;
    progress.Report(i, v);
  }
  NotificaProgress(100);
}

std::int32_t TVolumeCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  if (v < 1) return -1;
  std::vector<double>& line = Lines()[0];
  // Another calculator has no volumes: its bars stay empty, as in the full calculation.
  if (!IsPriceSerie(m_pdbData)) {
    CreateIndicatorValues();
    return 0;
  }
  TLineChanges changes(Lines());
  line.resize(static_cast<std::size_t>(v), 0);
  // nStart counts the bars of the whole series while the line has entries for the valid ones only,
  // matched at the end. With 100 bars, 98 of them valid, a start at bar 99 becomes entry 97, the
  // last one.
  for (std::int32_t i = std::max(nStart - m_pdbData->GetSize() + v, 0); i < v; ++i) {
    double value = 0;
    if (!GetBasicItem(i, value, 0)) value = 0;
    changes.Write(0, i, value);
  }
  return changes.Result();
}

// The trade count.

TNegociosCalcSGDB::TNegociosCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                     std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, itNegocios, a_pdbData, std::move(lstParams), nArrayValuesQtd, 0, false) {}

bool TNegociosCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  TCustomCalcSGDB* serie = Serie();
  if (!serie || serie->GetSize() == 0) return false;
  a_sValue = serie->GetValueByType(bar::Trades);
  return true;
}

bool TNegociosCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t) {
  dValue = 0;
  TCustomCalcSGDB* serie = Serie();
  if (!serie || nPos < 0 || nPos >= serie->GetValidSize()) return false;
  serie->PriorAll();
  serie->NextN(nPos);
  // GetValue looks up Serie() again and so reads the same series whose cursor was just moved.
  return GetValue(nullptr, dValue);
}

}  // namespace velmar

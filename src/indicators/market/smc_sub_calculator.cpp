/*
 * Borrows a calculator from the asset's indicator manager, reads it bar by bar and gives it back
 * by ID. The manager is looked up again on release instead of being kept as a pointer, since it
 * may be gone by then.
 */
#include "indicators/market/smc_sub_calculator.h"

#include "calc/calc_asset.h"
#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/calc_indicator_manager.h"

namespace velmar {
namespace {

TCalcIndicatorManager* ManagerOf(const TAssetIdentifier& AssetID) {
  TCalcAsset* asset = FindCalcAsset(AssetID, false);
  return asset && asset->CalcData() ? asset->IndicatorManager() : nullptr;
}

}  // namespace

TSMCSubCalculator::TSMCSubCalculator(TCustomCalcSGDB& a_pdbData, IndicatorType a_itType, ParamArray a_lstParams)
    : m_pdbData(a_pdbData), m_AssetID(a_pdbData.AssetID()) {
  TCalcIndicatorManager* manager = ManagerOf(m_AssetID);
  if (!manager) return;
  // Over the series itself, which the manager shares only with calculators over the same series.
  m_Calculator =
      manager->RequestIndicatorDataSerie(-1, a_pdbData, a_itType, std::move(a_lstParams), AssetIndexerOf(&a_pdbData));
  if (m_Calculator) m_nID = m_Calculator->ID();
}

TSMCSubCalculator::~TSMCSubCalculator() {
  if (!m_Calculator) return;
  if (TCalcIndicatorManager* manager = ManagerOf(m_AssetID)) manager->UnrequestIndicatorDataSerie(m_nID);
}

// A failure at any step reads as 0, which callers cannot tell from a real 0. The cursor stays at
// nPos, so a caller that needs its old position must restore it.
double TSMCSubCalculator::ValueAt(std::int32_t nPos) const {
  double dValue = 0;
  if (!m_Calculator || !m_pdbData.GoToIndex(nPos) || !m_Calculator->GetValue(&m_pdbData, dValue)) return 0;
  return dValue;
}

}  // namespace velmar

#include "indicators/market/smc_sub_calculator.h"

#include <typeinfo>

#include "calc/calc_asset.h"
#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "series/custom_calc_price_sgdb.h"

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
  // Only the manager's own price series are shared by identity; a view derived from one is a series of its own.
  const auto* price = dynamic_cast<const TCustomCalcPriceSGDB*>(&a_pdbData);
  const bool bShared = price && typeid(*price) == typeid(TCustomCalcPriceSGDB);
  m_Calculator = bShared ? manager->RequestIndicatorDataSerie(-1, a_pdbData.GetLevel(), a_pdbData.GetOffset(),
                                                              a_pdbData.GetFactor(), a_itType, std::move(a_lstParams),
                                                              price->AssetIndexer())
                         : manager->RequestIndicatorDataSerie(-1, a_pdbData, a_itType, std::move(a_lstParams),
                                                              AssetIndexerOf(&a_pdbData));
  if (m_Calculator) m_nID = m_Calculator->ID();
}

TSMCSubCalculator::~TSMCSubCalculator() {
  if (!m_Calculator) return;
  if (TCalcIndicatorManager* manager = ManagerOf(m_AssetID)) manager->UnrequestIndicatorDataSerie(m_nID);
}

double TSMCSubCalculator::ValueAt(std::int32_t nPos) const {
  double dValue = 0;
  if (!m_Calculator || !m_pdbData.GoToIndex(nPos) || !m_Calculator->GetValue(&m_pdbData, dValue)) return 0;
  return dValue;
}

}  // namespace velmar

// The smart-money-concepts detectors are plain objects, not calculators: each takes the sub-calculator it reads from
// the indicator manager of its base series' asset, with no main-side counterpart, and gives it back when it goes.
// Only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "model/market/asset_identifier.h"
#include "model/market/indicator_type.h"
#include "model/market/param_rec.h"

namespace velmar {

class TCalcIndicatorData;
class TCustomCalcSGDB;

class TSMCSubCalculator {
 public:
  // Over the base series, shared with the calculators of the manager over that same series; none when the asset, its
  // data or its manager is missing.
  TSMCSubCalculator(TCustomCalcSGDB& a_pdbData, IndicatorType a_itType, ParamArray a_lstParams);
  ~TSMCSubCalculator();
  TSMCSubCalculator(const TSMCSubCalculator&) = delete;
  TSMCSubCalculator& operator=(const TSMCSubCalculator&) = delete;

  TCalcIndicatorData* Get() const { return m_Calculator; }
  // Its value at bar nPos of the base series, whose cursor moves there; 0 when it has none.
  double ValueAt(std::int32_t nPos) const;

 private:
  TCustomCalcSGDB& m_pdbData;
  TCalcIndicatorData* m_Calculator = nullptr;
  std::int32_t m_nID = -1;  // given back by its ID, which finds nothing once the manager freed it
  TAssetIdentifier m_AssetID;
};

}  // namespace velmar

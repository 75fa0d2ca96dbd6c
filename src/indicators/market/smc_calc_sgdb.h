// The smart-money-concepts indicator: over the base price series it finds swing points, internal and swing-level
// market structure (breaks of structure and changes of character), order blocks, fair-value gaps, equal highs and
// lows, the previous day's, week's and month's highs and lows, the current strong and weak high and low and the
// premium/discount zone, and after every notification sends all of it to the main side as one record. It has no
// output lines. A change of the asset's corporate-event adjustments recomputes it. The indicator manager of the asset
// owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/smc_equal_hl.h"
#include "indicators/market/smc_fair_value_gap.h"
#include "indicators/market/smc_market_structure.h"
#include "indicators/market/smc_order_block.h"
#include "indicators/market/smc_premium_discount.h"
#include "indicators/market/smc_previous_hl.h"
#include "indicators/market/smc_swing_detector.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TSMCCalcSGDB final : public TCalcIndicatorData {
 public:
  TSMCCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TSMCCalcSGDB() override;

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  // Its own asset's adjustments recompute everything; those of a custom asset go to the base.
  void AdjustListChange(TCustomAdjustAsset& a_Sender) override;

  // The record that a notification sends.
  TSMCResult AssembleResult() const;

  const TSMCSwingDetector* SwingDetector() const { return m_SwingDetector.get(); }
  const TSMCSwingDetector* InternalDetector() const { return m_InternalDetector.get(); }
  const TSMCMarketStructure* SwingStructure() const { return m_SwingStructure.get(); }
  const TSMCMarketStructure* InternalStructure() const { return m_InternalStructure.get(); }
  const TSMCOrderBlockDetector* SwingOBDetector() const { return m_SwingOBDetector.get(); }
  const TSMCOrderBlockDetector* InternalOBDetector() const { return m_InternalOBDetector.get(); }
  const TSMCFairValueGapDetector* FVGDetector() const { return m_FVGDetector.get(); }
  const TSMCEqualHLDetector* EqualHLDetector() const { return m_EqualHLDetector.get(); }
  const TSMCPreviousHLDetector* PreviousHLDetector() const { return m_PreviousHLDetector.get(); }
  const TSMCPremiumDiscountCalc* PremiumDiscountCalc() const { return m_PremiumDiscountCalc.get(); }
  TCustomCalcPriceSGDB* DailyPriceSGDB() const { return m_DailyPriceSGDB; }
  TCalcAdjustAsset* AdjustAsset() const { return m_AdjustAsset; }
  std::int32_t SwingLength() const { return m_nSwingLength; }
  std::int32_t FVGExtend() const { return m_nFVGExtend; }

 private:
  void Pass(std::int32_t s, bool bProgress);
  void RequestDaily();
  void ReleaseDaily();
  void LeaveAdjustments();

  std::unique_ptr<TSMCSwingDetector> m_SwingDetector;
  std::unique_ptr<TSMCSwingDetector> m_InternalDetector;  // swing length 5
  std::unique_ptr<TSMCMarketStructure> m_SwingStructure;
  std::unique_ptr<TSMCMarketStructure> m_InternalStructure;
  std::unique_ptr<TSMCOrderBlockDetector> m_SwingOBDetector;
  std::unique_ptr<TSMCOrderBlockDetector> m_InternalOBDetector;
  std::unique_ptr<TSMCFairValueGapDetector> m_FVGDetector;
  std::unique_ptr<TSMCEqualHLDetector> m_EqualHLDetector;
  std::unique_ptr<TSMCPreviousHLDetector> m_PreviousHLDetector;
  std::unique_ptr<TSMCPremiumDiscountCalc> m_PremiumDiscountCalc;
  TCustomCalcPriceSGDB* m_DailyPriceSGDB = nullptr;  // requested; null when unavailable
  TCalcAdjustAsset* m_AdjustAsset = nullptr;         // followed; null for crypto assets
  std::int32_t m_nSwingLength = 50;
  std::int32_t m_nMaxSwingOB = 5;
  std::int32_t m_nMaxInternalOB = 5;
  std::int32_t m_nFVGExtend = 1;  // kept, with no effect on the calculation
  std::int32_t m_nEqualHLBars = 3;
  double m_dEqualHLThreshold = 0.1;
  TSMCOBFilter m_OBFilter = TSMCOBFilter::obfATR;
  TSMCOBMitigation m_OBMitigation = TSMCOBMitigation::obmHighLow;
  bool m_bFVGAutoThreshold = true;
  bool m_bConfluenceFilter = false;
};

}  // namespace velmar

// The yield of the base asset's corporate-event payments over the twelve months up to each bar: the amounts of the
// selected event types over a price, in percent, or an annual amount estimated from the average payment and how often
// payments come. The events are those of the asset's adjustment record on the calculation side. The indicator manager
// of the chart's asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <map>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/adjustments.h"

namespace velmar {

// The rule: the sum over the current close, over the close twelve months earlier, or annualised over the current.
VELMAR_ENUM(TTypeTime, std::uint8_t, ttActual, ttPast, ttIntelligent);

class TDividendYieldCalcSGDB final : public TCalcIndicatorData {
 public:
  TDividendYieldCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  TTypeTime TypeTime() const { return m_TypeTime; }
  // Whether the type counts; types outside the filter never do.
  bool Counts(AdjustType a_Type) const;

  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void CreateIndicatorValues() override;
  // The first index that changed, or -1.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // Line 0 of bar k, the base series standing on it; line 1 is written on the way.
  double ValueOfBar(std::int32_t k);
  void SizeLines();

  TTypeTime m_TypeTime = TTypeTime::ttActual;
  std::map<AdjustType, bool> m_dctEventTypes;
};

}  // namespace velmar

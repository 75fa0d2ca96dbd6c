// The relative strength index of the base series, in Welles Wilder's variant (smoothed gains and losses) or over simple
// moving sums. It keeps, per output, the accumulators as they stood before it, so that a tick recomputes only from the
// last settled bar. The indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

VELMAR_ENUM(RuvRSIType, std::uint8_t, krsiClassic, krsiSimple);

class TRsiCalcSGDB final : public TCalcIndicatorData {
 public:
  TRsiCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  RuvRSIType RSIType() const { return m_krsiType; }
  std::int32_t Period() const { return m_nPeriod; }
  // The last bar whose state is settled: -1 while a full calculation runs, size - 2 after any calculation.
  std::int32_t OptIndex() const { return m_nOptIndex; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The gains and losses as they stand between two outputs.
  struct TAccumulators {
    double dGain = 0;
    double dLoss = 0;
  };

  // The input of the bar under the cursor; 0 when a calculator base has none there.
  double CurrentValue();
  double ValueAtBar(std::int32_t nPos);
  std::int32_t OutputCount(std::int32_t nSize) const;
  void Resize(std::size_t nCount);
  // One step from the change into the bar under the cursor; gives output j.
  double ClassicStep(TAccumulators& acc, double dChange) const;
  double SimpleStep(TAccumulators& acc, std::int32_t j, double dChange);

  RuvRSIType m_krsiType = RuvRSIType::krsiClassic;
  std::int32_t m_nPeriod = 9;
  std::vector<double> m_lstHighs;  // per output, the gain accumulator before it was computed
  std::vector<double> m_lstLows;   // per output, the loss accumulator before it was computed
  std::int32_t m_nOptIndex = 0;
};

}  // namespace velmar

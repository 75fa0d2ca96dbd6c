// The Nerav band: envelopes around eleven Nerav lines of growing intervals, as wide as a smoothed distance between an
// exponential average of the highs and one of the lows times a multiplier that grows with the interval, and flags of
// where the longer envelopes lie beyond the shorter ones. The indicator manager of the asset owns it and what it
// requests; only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

// The intervals of the eleven Nerav lines.
inline constexpr std::array<std::int32_t, 11> NeravBandPeriods{2, 4, 8, 17, 34, 72, 144, 305, 610, 1292, 2584};
// The envelope multipliers of sub-lines 1 to 10; sub-line 0 has no envelope.
inline constexpr std::array<double, 10> NeravBandMultipliers{0.5, 1.2, 1.8, 2.7, 3.9, 5.6, 8.2, 11.8, 17, 24};

class TNeravBandCalcSGDB final : public TCalcIndicatorData {
 public:
  TNeravBandCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  struct TBands {
    std::array<double, 11> arUpper{};  // positions 1 to 10
    std::array<double, 11> arLower{};
  };

  bool Ready() const;
  void PrepareLines();
  void CalcWidths();
  TBands CalcBands(std::int32_t a, const std::vector<std::int32_t>& WarmUps);
  void ComputeBar(std::int32_t a, const std::vector<std::int32_t>& WarmUps);
  std::vector<std::int32_t> WarmUps();

  std::vector<TCalcIndicatorData*> m_lstNeravs;       // the manager's, in the order of the intervals
  TCalcIndicatorData* m_ExpAverageMaxSGDB = nullptr;  // the manager's
  TCalcIndicatorData* m_ExpAverageMinSGDB = nullptr;
  std::vector<TCustomCalcSGDB*> Sources() const;

  std::vector<double> m_lstBlocks;  // the envelope width, smoothed
  TWarmUpWatch m_WarmUps;
};

}  // namespace velmar

// Average prices: three bands above and three below the volume-weighted average price of a VWAP calculator, and the
// time-weighted average price of each day. The indicator manager of the asset owns each calculator and the VWAP
// calculator; only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

using TLineMultArray = std::array<double, 3>;

// Lines 0 to 2 the upper bands, nearest first; 3 to 5 the lower ones.
class TVWAPBandsCalcSGDB final : public TCalcIndicatorData {
 public:
  TVWAPBandsCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  const TLineMultArray& PlusMult() const { return m_arrLinesPlusMult; }
  const TLineMultArray& MinusMult() const { return m_arrLinesMinusMult; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  TCalcIndicatorData* m_VWAPSGDB = nullptr;  // the manager's
  TLineMultArray m_arrLinesPlusMult{1.003333, 1.006666, 1.01};
  TLineMultArray m_arrLinesMinusMult{0.996667, 0.993334, 0.99};
  TLineMultArray m_arrLevels{0.332, 0.664, 1.0};  // read, and part of no value
  std::int32_t m_nArrayOffset = 1;
  std::int32_t m_nLead = 0;  // the valid bars before the first with a VWAP
};

// Σ (mean price × duration) / Σ duration since the first bar of the day; a bar without trades weighs nothing.
class TTWAPCalcSGDB final : public TCalcIndicatorData {
 public:
  TTWAPCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t CalcFrom(std::int32_t nFrom, bool bFull);

  std::vector<double> m_lstSum;
  std::vector<std::int64_t> m_lstTime;  // seconds
};

}  // namespace velmar

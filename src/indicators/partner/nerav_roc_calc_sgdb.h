// The Nerav oscillator: the distance of the Nerav line from its 4-period exponential trigger; six of them at the
// fractal intervals bar by bar; and one of them with eleven Nerav-style smoothings of it. The indicator manager of the
// asset owns each calculator and what it requests; only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "indicators/framework/smoothed_update_calc.h"
#include "indicators/partner/nerav_calc_sgdb.h"

namespace velmar {

// The intervals of the smoothings of the oscillator.
inline constexpr std::array<std::int32_t, 11> RocNeravPeriods{2, 4, 8, 17, 34, 72, 144, 305, 610, 1292, 2584};

class TNeravRocCalcSGDB final : public TSmoothedUpdateCalc {
 public:
  TNeravRocCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  std::int32_t m_nPeriod = 1;
  TCalcIndicatorData* m_NeravSGDB = nullptr;  // the manager's
  double m_dLastTrigger = 0;                  // at the next-to-last bar computed
  double m_dActualTrigger = 0;                // at the last
  std::int32_t m_nCalculatedValues = 0;       // the base series' valid size after the last pass
};

class TNeravRocSerieCalcSGDB final : public TNeravLadderSerie {
 public:
  TNeravRocSerieCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
      : TNeravLadderSerie(nID, IndicatorType::itNeravRocSerie, a_pdbData, std::move(lstParams), 4,
                          IndicatorType::itNeravRoc) {}
};

class TRocNeravCalcSGDB final : public TCalcIndicatorData {
 public:
  TRocNeravCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  void SizeLists();
  // Lines 0 to 11 at bar i, from the smoothings at bar i - 1.
  void ComputeBar(std::int32_t i, std::int32_t nWarmUp);
  // The smoothing k at bar i of an oscillator value, or of none.
  double StepNerav(std::size_t k, std::int32_t i, bool bValue, double dValue);

  std::int32_t m_nPeriod = 72;
  TCalcIndicatorData* m_NeravRocBase = nullptr;                       // the manager's
  std::array<std::vector<double>, RocNeravPeriods.size()> m_arHFMA1;  // the slow averages, bar by bar
  std::array<std::vector<double>, RocNeravPeriods.size()> m_arHFMA2;  // the fast averages
};

}  // namespace velmar

// The Vessak band and the Vessak decision: the Vessak line smoothed three times into its fractal line, a fast line and
// two bands over the fractal, with signal lines where the fractal turns on the right side of the bands' midpoint
// (itVessakBanda), or the Nerav lines of the lows and highs shown where bands, fast line and fractal agree
// (itVessakDecisao). The indicator manager of the asset owns it and what it requests; only the calculation thread
// touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/partner/nerav_calc_sgdb.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

class THalvetVessakBandaCalcSGDB final : public TCalcIndicatorData {
 public:
  THalvetVessakBandaCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                             std::int32_t nArrayValuesQtd);

  std::int32_t FastPeriod() const { return m_nPeriodVessakNerav; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  // The lines derived at one bar of an update.
  struct TStep {
    double dFractal = 0;
    double dFast = 0;
    double dBand1 = 0;
    double dBand2 = 0;
  };

  bool IsDecision() const { return IndType() == IndicatorType::itVessakDecisao; }
  std::vector<NeravAverageState*> States();
  // Before bar i is smoothed: a bar seen before starts again from the states before it, a new bar moves them on.
  void RollStates(std::int32_t i);
  TStep StepBar(double v);
  void FullBand(std::int32_t nValid);
  // The fast line is not kept: the decision reads it here, and in updates from its states.
  void FullDecision(std::int32_t nValid, const std::vector<double>& Fast);
  std::int32_t UpdateBand(std::int32_t a_nStart);
  std::int32_t UpdateDecision(std::int32_t a_nStart);
  std::int32_t SmoothedCount(std::int32_t n) const;

  TCalcIndicatorData* m_Vessak = nullptr;  // the manager's
  TCalcIndicatorData* m_NeravHigh = nullptr;
  TCalcIndicatorData* m_NeravLow = nullptr;
  std::int32_t m_nFractal = 17;
  std::int32_t m_nBand1 = 17;
  std::int32_t m_nBand2 = 72;
  std::int32_t m_nPeriodVessakNerav = 1;
  std::vector<double> m_arVessakFractal;
  std::vector<double> m_arBand1;  // the decision's
  std::vector<double> m_arBand2;
  NeravAverageState m_arLastAvgFirstVF;
  NeravAverageState m_arLastAvgSecondVF;
  NeravAverageState m_arLastAvgThirdVF;
  NeravAverageState m_arLastAvgVessakNerav;
  NeravAverageState m_arLastAvgBand1;
  NeravAverageState m_arLastAvgBand2;
  std::int32_t m_nCalculatedValues = 0;
  TWarmUpWatch m_WarmUps;
  bool m_bSeeded = false;  // every smoothing has two values, so that its states are those of its last two bars
};

}  // namespace velmar

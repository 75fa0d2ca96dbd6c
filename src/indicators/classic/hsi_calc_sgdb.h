// The HSI strength index: a relative-strength value of each bar's change, a state machine of overbought and oversold
// setups on it whose terminal bars place two price levels, the close's position between those levels smoothed into
// the index, and a five-weight average of the index as the one line. The state of the whole series is kept as it stood
// before the last bar, so that a tick on that bar or a new bar steps on from there. The indicator manager of the asset
// owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class THsiCalcSGDB final : public TCalcIndicatorData {
 public:
  THsiCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~THsiCalcSGDB() override;

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // Everything that one bar carries to the next.
  struct TState {
    double m_fLastClose = 0;
    double m_fClose = 0;
    double m_fLevelClose = 0;
    double m_var0 = 0;
    double m_lastVar0 = 0;
    double m_var1 = 0;
    double m_lastVar1 = 0;
    double m_var2 = 0;
    double m_var3 = 0;
    double m_fObLocalHigh = 0;
    double m_fOsLocalLow = -501;
    double m_fLastLocalHigh = 0;
    double m_fLastLocalLow = 0;
    double m_fObLastCSH = 0;
    double m_fOsLastCSL = -501;
    double m_fObPrevLastCSH = 0;
    double m_fOsPrevLastCSL = 0;
    double m_fSupport = 0;
    double m_fResistance = 0;
    double m_fHighValue = 0;
    double m_fLowValue = 0;
    double m_fHsi = 0;
    double m_fWidth = 0;
    std::int32_t m_nObCount = 0;
    std::int32_t m_nOsCount = 0;
    std::int32_t m_nTCountOb = 0;
    std::int32_t m_nTCountOs = 0;
    std::int32_t m_nLastTCountOb = 0;
    std::int32_t m_nLastTCountOs = 0;
    std::int32_t m_nPotentialCsOb = 0;
    std::int32_t m_nPotentialCsOs = 0;
    std::int32_t m_nSGDBsize = 0;
    std::int32_t m_nBarIndex = 0;
    bool m_bConfCsOb = false;
    bool m_bConfCsOs = false;
    bool m_bConfirmedCsOb = false;
    bool m_bConfirmedCsOs = false;
    bool m_bLastConfirmedCsOb = false;
    bool m_bLastConfirmedCsOs = false;
    bool m_bActiveCsOb = false;
    bool m_bActiveCsOs = false;
    bool m_bLastActiveCsOb = false;
    bool m_bLastActiveCsOs = false;
    bool m_bTerminalBull = false;
    bool m_bTerminalBear = false;
    std::vector<double> m_lstRS;
    std::vector<double> m_lstPercentage;
    std::vector<double> m_lstHsiValues;
  };

  // Steps the bar under the cursor, whose value, previous value, high and low are given, and gives its output.
  double BarStep(double dValue, double dPrevious, double dHigh, double dLow);
  void SetupsStep();
  void LevelsStep(double dValue, double dHigh, double dLow);
  void Trim();
  // Steps bars nFrom to the last, appending from line entry nFrom - 51 on or writing where the value changed; the
  // state before the last bar is kept.
  std::int32_t StepBars(std::int32_t nFrom, bool bFull);

  TState m_State;
  TState m_SavedState;            // as it stood before bar m_nSavedBar was stepped
  std::int32_t m_nSavedBar = -1;  // -1: nothing kept
};

}  // namespace velmar

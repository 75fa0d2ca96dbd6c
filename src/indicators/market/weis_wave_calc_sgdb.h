// The waves between the tops and bottoms of the top and bottom detector, which it requests of the asset's indicator
// manager. itWeisWave draws, inside each wave, the aggressor imbalance of its bars as a ramp to the wave's total,
// signed by the wave's direction; itWeisWaveForm keeps a table of the three latest rising and the three latest
// falling waves with their quantity (line 0) and price travel (line 1). The indicator manager of the asset owns it;
// only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TCustomCalcPriceSGDB;
class TTopBottomDetectorCalcSGDB;

class TWeisWaveCalcSGDB final : public TCalcIndicatorData {
 public:
  // The factory gives one line to itWeisWave and three to itWeisWaveForm.
  TWeisWaveCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nLines);
  ~TWeisWaveCalcSGDB() override;

  std::int32_t Period() const { return m_nPeriod; }
  // The pivots it reads; null when the manager could not give them.
  const TTopBottomDetectorCalcSGDB* Detector() const { return m_ToposFundosSGDB; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The pivot price at the bar under the shared cursor; false where there is none.
  bool PivotAt(double& dPrice);
  // A wave's price travel from the open of its first bar to its newer pivot: in points on the futures exchanges,
  // else in price increments.
  double Travel(TCustomCalcPriceSGDB& serie, double dOpen, double dPivot) const;

  void CalcWaveLine(TCustomCalcPriceSGDB& serie);
  std::int32_t UpdateWaveLine(TCustomCalcPriceSGDB& serie);
  void CalcWaveTable(TCustomCalcPriceSGDB& serie);
  std::int32_t UpdateWaveTable(TCustomCalcPriceSGDB& serie, std::int32_t nStart);
  // Step 4 of both wave-line passes: the bars from the cursor on, each wave drawn as a ramp to its sum. With bFull
  // the wave's sign follows the last two pivot prices; otherwise it flips at every pivot. The result is the first
  // bar written, or -1.
  std::int32_t WalkWaves(TCustomCalcPriceSGDB& serie, bool bFull);

  TTopBottomDetectorCalcSGDB* m_ToposFundosSGDB = nullptr;  // the manager's; given back by the base
  double m_sCurrTopBot = 0;
  double m_sLastTopBot = 0;
  double m_sPrevTopBot = 0;
  double m_sLastTopBotSerie = 0;  // the newest pivot that the table was built from
  std::int32_t m_nX0 = 0;         // first bar of the open wave
  std::int32_t m_nPeriod = 3;
  bool m_bRTLock = true;  // until the first full calculation ends
  std::int32_t m_nFactor = 1;
};

}  // namespace velmar

// Price movement weighed by traded volume: the cumulative money flow, the money flow index, the market facilitation
// index and the Williams accumulation/distribution line. The indicator manager of the asset owns each calculator;
// only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Entry i belongs to bar i + 1: the running sum of the change of the bars' mid prices times their volume.
class TMoneyFlowCalcSGDB final : public TCalcIndicatorData {
 public:
  TMoneyFlowCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  bool Volume() const { return m_bVolume; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // Writes the entries of bars nFromBar to the last, from the entry before them.
  std::int32_t CalcFrom(std::int32_t nFromBar, bool bFull);

  bool m_bVolume = false;  // financial volume; else the converted quantity in thousands
};

// Entry i belongs to bar i + period: 100 - 100 / (1 + rising flows / falling flows) over the period's bars.
class TMoneyFlowIndexCalcSGDB final : public TCalcIndicatorData {
 public:
  TMoneyFlowIndexCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }

  void LoadParams() override;
  void CreateIndicatorValues() override { CreateIndicatorValuesRT(0); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t m_nPeriod = 0;
  TSerieValueType m_vtType = 10;
  std::vector<double> m_arMoneyFlow;  // the signed flows of the period's bars, slot (bar - 1) mod period
};

// The range of a bar per unit of volume, scaled by a power of ten that the last bar with a range sets.
class TMfiCalcSGDB final : public TCalcIndicatorData {
 public:
  TMfiCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double Scale() const { return m_dScale; }

  void CreateIndicatorValues() override { CreateIndicatorValuesRT(0); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  double ChooseScale();

  double m_dScale = 0;  // of the stored line; 0 before the first calculation
};

// The running sum of each close's distance from the true range's far end, signed by the close's move.
class TWADCalcSGDB final : public TCalcIndicatorData {
 public:
  TWADCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t CalcFrom(std::int32_t nFromBar, bool bFull);
};

}  // namespace velmar

// Wilder's directional indicators: +DI, -DI and, on request, the DI oscillator, each a smoothed movement over the
// average true range, which a shared true-range calculator of the asset's indicator manager supplies. The indicator
// manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Lines 0 +DI, 1 -DI, 2 the oscillator (empty unless asked for).
class TDICalcSGDB final : public TCalcIndicatorData {
 public:
  TDICalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }
  // The true-range calculator, null without a calculation asset, manager or data.
  TCalcIndicatorData* TrueRange() const { return m_TR; }

  // Two values, or three with the oscillator, at the cursor.
  bool GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) override;
  // Their mean; false when one is missing.
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The movements of bar k against bar k - 1.
  struct TMovement {
    double dPlus = 0;
    double dMinus = 0;
    double dOscillator = 0;
  };

  TMovement MovementAt(std::int32_t k);
  // The average true range at bar k; 0 where there is none.
  double TrueRangeAt(std::int32_t k);
  std::size_t LineCount() const { return m_bCalcDISOC ? 3 : 2; }
  void Clear();

  TCalcIndicatorData* m_TR = nullptr;  // owned by the indicator manager; given back by the base
  std::vector<double> m_arDMPlus;      // per bar from bar n, smoothed
  std::vector<double> m_arDMMinus;
  std::vector<double> m_arDIOSC;  // only with the oscillator
  bool m_bIsMirto = false;        // each movement counts whenever it is not negative
  std::int32_t m_nPeriod = 0;
  bool m_bCalcDISOC = false;
};

}  // namespace velmar

// The running sum of every bar's aggressor balance (bought minus sold by aggressors, as financial volume, quantity or
// trades), restarted at each market session or run from a fixed date on, and optionally restarted after a number of
// active bars. In alarm mode it holds only the last bar's balance. The indicator manager of the asset owns each
// calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TVolumeAgressorAccCalc final : public TCalcIndicatorData {
 public:
  enum class TAgressAccVolType : std::uint8_t { accFinanc, accQtd, accNegocios };

  TVolumeAgressorAccCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double QtdIncrement() const { return m_dQtdIncrement; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;

 private:
  void ResetBrake() { m_nBrakeCount = 0; }
  // The bar restarts the sum.
  bool CheckBrake(bool bActive);
  // The first bar of the session, or of the fixed-date range, that holds bar nIndex.
  std::int32_t GetRangeStart(std::int32_t nIndex);
  // Bars nFirst to the end, each from the value of the bar before it.
  void Accumulate(std::int32_t nFirst);
  // The balance of the bar at the base cursor, and whether either side of it is not 0.
  double Balance(bool& bActive);
  double QtdBalance();
  bool IsDailyType();
  bool BeforeFixedDate();
  // The value of a range's first bar, at the base cursor.
  double FirstValue();

  TAgressAccVolType m_avtVolType = TAgressAccVolType::accQtd;
  bool m_bFixedDate = false;
  TDateTime m_dtDate = 0;
  bool m_bTrevaneAlarm = false;
  bool m_bLastValueDaily = false;
  double m_dQtdIncrement = 1;
  std::int32_t m_nBrakePeriod = 0;
  std::int32_t m_nBrakeCount = 0;
  TCustomCalcPriceSGDB* m_PriceSGDB = nullptr;  // the base series as a price series; not owned
};

}  // namespace velmar

// The PVPC range levels: for several look-back windows at once, the levels at 78.6 % and 21.4 % of the range between
// the lowest low and the highest high, gathered from one Wendro range-level calculator per window. The indicator
// manager of the asset owns it and what it requests; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// itPVPC has three windows and six lines, itPVPCFull eight windows and sixteen lines.
class THalvetPVPCCalcSGDB final : public TCalcIndicatorData {
 public:
  THalvetPVPCCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nArrayValuesQtd);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  bool Ready() const;
  TCalcIndicatorData* RequestWendro(std::int32_t nPeriod);

  std::vector<TCalcIndicatorData*> m_lstWendros;  // the manager's, in the order of the windows
};

}  // namespace velmar

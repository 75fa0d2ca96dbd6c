// The Tillson T3 average of the close: six exponential averages chained one on the other, combined with coefficients
// of a volume factor. It keeps the six averages after every bar, so that an update restarts the chain from the bar
// before the first changed one. The indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// The six chained averages after one bar.
struct TTillsonAverages {
  double dEma1 = 0;
  double dEma2 = 0;
  double dEma3 = 0;
  double dEma4 = 0;
  double dEma5 = 0;
  double dEma6 = 0;
};

// Line 0 has valid size - n entries; the chain starts from the mean of the n closes from the first bar of the line.
class TTillsonMACalcSGDB final : public TCalcIndicatorData {
 public:
  TTillsonMACalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }
  double Factor() const { return m_dFactor; }
  const std::vector<TTillsonAverages>& LastEma() const { return m_lstLastEma; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // One step of the chain on the close c; gives T3.
  double Step(TTillsonAverages& State, double c) const;

  std::int32_t m_nPeriod = 1;
  double m_dFactor = 1.0;
  std::vector<TTillsonAverages> m_lstLastEma;  // the state after the bar of each entry
};

}  // namespace velmar

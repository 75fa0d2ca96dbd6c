// Two single-line oscillators: Williams' percent range, the place of the close within the high-low range of a window,
// and Chande's range action verification index, the distance of a fast from a slow simple average in percent of the
// slow one. The indicator manager of the asset owns each; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TWilliamsRCalcSGDB final : public TCalcIndicatorData {
 public:
  TWilliamsRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  std::int32_t m_nPeriod = 0;
};

class TRaviCalcSGDB final : public TCalcIndicatorData {
 public:
  TRaviCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t FastPeriod() const { return m_nFastPeriod; }
  std::int32_t SlowPeriod() const { return m_nSlowPeriod; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  bool Computes(std::int32_t nSize) const;

  std::int32_t m_nFastPeriod = 0;
  std::int32_t m_nSlowPeriod = 0;
  std::int32_t m_nLead = 0;  // leading bars of a calculator base that have no value
};

}  // namespace velmar

// The activity of each bar: its financial volume or traded quantity, optionally only what aggressors traded and
// optionally projected onto the whole period for the bar still open, and its number of trades, which is read from the
// series whenever asked and never stored. The indicator manager of the asset owns each calculator; only the
// calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TVolumeCalcSGDB final : public TCalcIndicatorData {
 public:
  TVolumeCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  bool OnlyAgressors() const { return m_bOnlyAgressors; }
  bool ShowVolProj() const { return m_bShowVolProj; }

  // The bar under the cursor; false when the series is empty.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  // The bar at nPos from the first, projected when asked and possible; the line argument is not used.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;
  // The value of the bar under the cursor projected onto its whole period; true when that is not 0.
  bool GetVolProj(double& a_sValue);
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  bool m_bOnlyAgressors = false;
  bool m_bShowVolProj = false;
};

class TNegociosCalcSGDB final : public TCalcIndicatorData {
 public:
  TNegociosCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nArrayValuesQtd);

  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;
  // Nothing is stored: the values are read when asked.
  void CreateIndicatorValues() override {}
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override { return nStart; }

 private:
  // The custom-asset series when there is one, else the data series.
  TCustomCalcSGDB* Serie() const { return CustomSGDB() ? m_pdbBase : m_pdbData; }
};

}  // namespace velmar

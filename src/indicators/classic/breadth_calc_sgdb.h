// Two calculators outside the single-series pattern: the advance/decline line, which counts bar by bar how many
// assets of a list rose and how many fell, over price series of its own, and the open interest, which holds no line
// and answers with the open contracts of the bar asked for. The indicator manager of the asset owns each; only the
// calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TLineAdvDecCalc final : public TCalcIndicatorData {
 public:
  TLineAdvDecCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TLineAdvDecCalc() override;

  // The component series: the listed assets', or the chart's alone.
  std::size_t ComponentCount() const { return m_lstSGDB.size(); }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // A component, and whether the calculator created it.
  struct TComponent {
    TCustomCalcSGDB* Serie = nullptr;
    std::unique_ptr<TCustomCalcPriceSGDB> Owned;
  };

  // Drops the components whose asset left the calculation thread or has no calculation data.
  void DropComponents();
  // +1 for each component that rose into the chart bar's date, -1 for each that fell.
  double CountAt(TDateTime dtBar);

  std::vector<TComponent> m_lstSGDB;
};

class TContratosAbertosCalcSGDB final : public TCalcIndicatorData {
 public:
  TContratosAbertosCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                            std::int32_t nArrayValuesQtd);

  // The open contracts of the bar under the base series' cursor, in the asset's quantity increments for a crypto asset.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void CreateIndicatorValues() override {}
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;
};

}  // namespace velmar

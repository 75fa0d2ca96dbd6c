// An on-chain or market metric of a crypto asset (hash rate, market capitalisation, active addresses, exchange flows
// and the like) under the chart. Each metric is the close of a series of its own asset, which the parameters name; the
// calculator opens that series and copies its closes, day by day onto the bars of an intraday chart. It serves every
// crypto-metric type. The indicator manager of the chart's asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"

namespace velmar {

class TCriptoCalcSGDB final : public TCalcIndicatorData {
 public:
  TCriptoCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TCriptoCalcSGDB() override;

  // Null without the metric's asset with data.
  TCustomCalcPriceSGDB* MetricSerie() const { return m_pdbDataCripto.get(); }
  bool IsIntraday() const { return m_bIsIntraday; }

  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  void LoadParams() override;

  // Whether the type is one of the metrics this class serves: 207 to 261 and 274 to 380.
  static bool IsMetricType(IndicatorType a_itType);

 private:
  // Puts both cursors where the line begins and sizes it.
  void Align();
  double StepValue(bool bAdvanced);
  bool Advance();
  // From the notification's bar, of the metric series when bFromMetric; the first changed index, or -1.
  std::int32_t UpdateFrom(std::int32_t nStart, bool bFromMetric);

  TListenedSerie m_pdbDataCripto;
  bool m_bIsIntraday = false;
};

}  // namespace velmar

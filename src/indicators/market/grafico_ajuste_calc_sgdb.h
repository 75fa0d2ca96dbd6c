// The settlement price of the trading day of every bar, as published for futures. An intraday chart reads it from the
// asset's shared daily series, which it requests of the asset's indicator manager; a daily chart reads each bar's own.
// A settlement not yet published shows the one before. Weekly and longer charts draw nothing. The indicator manager of
// the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "model/ports/market_data_feed.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TGraficoAjusteCalcSGDB final : public TCalcIndicatorData {
 public:
  TGraficoAjusteCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TGraficoAjusteCalcSGDB() override;

  // The daily series it reads; null on a daily chart or without the asset's manager.
  const TCustomCalcPriceSGDB* DailySerie() const { return m_DailyPriceSGDB; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  bool NothingToDraw();
  // Places the daily cursor on a session's market day and, past an unpublished settlement, on the day before; the
  // step back over a settlement of 0 is made only when the day was found, unless bAlwaysBack.
  void PositionDaily(const TMarketSession& session, bool bAlwaysBack);
  // The settlement for the bar under the base cursor: the daily cursor's, or the bar's own (the bar before's when the
  // bar's is not yet published). The session remembered follows the bar.
  double SettlementAt(TMarketSession& remembered);

  TCustomCalcPriceSGDB* m_DailyPriceSGDB = nullptr;  // the manager's, given back by the destructor
};

}  // namespace velmar

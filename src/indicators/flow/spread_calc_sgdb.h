// The spread of an asset against a reference asset: one line that holds, for every bar of the base series, its close
// minus the close of the matching bar of the reference asset, read through a price series of the same kind of bars.
// It keeps the reference asset subscribed to market data while it lives. The indicator manager of the asset owns it,
// and it owns the reference series; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/asset_listeners.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TSpreadCalcSGDB final : public TCalcIndicatorData, public ICalcAssetCotationNotifiable {
 public:
  TSpreadCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TSpreadCalcSGDB() override;

  // Null until the parameters name a reference asset that has calculation data.
  TCustomCalcPriceSGDB* Reference() const { return m_pdbRef.get(); }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  // The spread at the base series' cursor, so that a calculator built on this one reads it as its input.
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  // The parameter whose value is 999 names the reference asset in its Name; of several, the last wins.
  void LoadParams() override;

  // ICalcAssetCotationNotifiable: the subscription only keeps the reference asset's market data coming.
  void CalcAssetTinyBookChange(TCalcAssetQuote&) override {}
  void CalcAssetCotationChange(TCalcAssetQuote&) override {}
  void CalcAssetTheoreticalChange(TCalcAssetQuote&) override {}

 private:
  void ReleaseReference();
  // Puts the reference cursor on the bar that matches the base bar at the base cursor.
  void AlignReference();
  double BaseClose();

  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbRef;
};

}  // namespace velmar

// The implied volatility of an option's price series. It gathers what a model needs (the model and its settings, the
// option's strike and expiry, a price series of the underlying asset, and the interest-rate reference asset "RTDI1",
// whose quote it hears) and keeps its one line the length of the series, but computes no volatility: every value is
// 0. On any other series the line stays empty. The indicator manager of the asset owns it; only the calculation
// thread touches one.
#pragma once

#include <cstdint>
#include <memory>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/asset_listeners.h"
#include "model/market/asset_types.h"

namespace velmar {

class TCalcAsset;
class TCustomCalcPriceSGDB;

class TImplicitVolatilityCalcSGDB final : public TCalcIndicatorData, public ICalcAssetCotationNotifiable {
 public:
  TImplicitVolatilityCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TImplicitVolatilityCalcSGDB() override;

  TOptionTheoreticalModel TheoreticalModel() const { return m_tmTheoreticalModel; }
  std::uint8_t OptionType() const { return m_otOptionType; }
  std::uint16_t BinomialDepth() const { return m_nBinomialDepth; }
  // The underlying's series; null on a series that is not an option's, or without the underlying's data.
  const TCustomCalcPriceSGDB* StockSerie() const { return m_pdbStockSGDB.get(); }
  const TCalcAsset* SelicAsset() const { return m_SelicAsset; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  // Only lengthens the line: the result is always -1.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

  // ICalcAssetCotationNotifiable: the rate asset's price changed.
  void CalcAssetTinyBookChange(TCalcAssetQuote&) override {}
  void CalcAssetCotationChange(TCalcAssetQuote& Sender) override;
  void CalcAssetTheoreticalChange(TCalcAssetQuote&) override {}

 private:
  void ReadOptionData();
  void ReleaseStockSerie();
  bool CalculationPossible();
  void FillFrom(std::int32_t nIndex);

  TOptionTheoreticalModel m_tmTheoreticalModel = TOptionTheoreticalModel::tmBlackAndScholes;
  std::uint8_t m_otOptionType = 'A';  // the exercise style's code
  std::uint16_t m_nBinomialDepth = 50;
  bool m_bJaCalculouAlgumValor = false;
  TAtivoType m_atTipoAtivo = TAtivoType::atAtivo;
  double m_nStrike = 0;
  TDateTime m_dtVencimentoDaOpcao = 0;
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbStockSGDB;
  TCalcAsset* m_SelicAsset = nullptr;  // the calculation thread's
};

}  // namespace velmar

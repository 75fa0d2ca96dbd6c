// The candle code of every bar, scored by the candle quantifier over a window of the 55 latest candles, smoothed by a
// moving average of a chosen kind and period. The line is right-aligned to the series: its last value is the last
// bar's. All weights, the period and the kind come from the parameter list. The indicator manager of the asset owns
// it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/candle_quantification.h"
#include "platform/exceptions.h"

namespace velmar {

// An averaging kind that the update cannot step.
VELMAR_EXCEPTION(ECandleCodeCalcSGDB, Exception);

class TCandleCodeCalcSGDB final : public TCalcIndicatorData {
 public:
  // Candles that score the first code.
  static constexpr std::int32_t c_nCandles = 55;

  TCandleCodeCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TCandleCodeCalcSGDB() override;

  std::int32_t Period() const { return m_nPeriodoDeCalculoDaMediaMovel; }
  RuvAverageType Kind() const { return m_atTipoDeMedia; }
  const TPesosDoji& PesosDoji() const { return m_psPesosDoji; }
  const TPesosDoCorpo& PesosDoCorpo() const { return m_psPesosDoCorpo; }
  const TPesosDasSombras& PesosDaSombraSuperior() const { return m_psPesosDaSombraSuperior; }
  const TPesosDasSombras& PesosDaSombraInferior() const { return m_psPesosDaSombraInferior; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  // Changes only the last value: the result is its index, or -1.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The bars that the first smoothed value needs: 55 candles and P - 1 further codes.
  std::int32_t Window() const { return m_nPeriodoDeCalculoDaMediaMovel + c_nCandles - 1; }
  bool TemCandlesSuficientes(std::int32_t k);
  // The codes of bar k and of every bar after it, into lstTarget.
  void MontarCodigos(std::int32_t k, std::vector<double>& lstTarget);
  TCandlestick CandleAt(TCustomCalcSGDB& serie, std::int32_t nBar);
  void UpdateLastValue(TCustomCalcSGDB& serie);
  void AppendValue(TCustomCalcSGDB& serie);
  // The step of the recursive kinds from the prior average; kaADX steps as kaWelles, kaMirto as kaExponential.
  double Step(double dPrior, double dCode) const;

  std::uint16_t m_nPeriodoDeCalculoDaMediaMovel = 0;
  RuvAverageType m_atTipoDeMedia{};
  std::unique_ptr<TQuantificaCandles> m_Quantifica;
  std::vector<TCandlestick> m_lstListaDeCandles;
  std::vector<double> m_lstAuxiliar;
  TPesosDoji m_psPesosDoji;
  TPesosDoCorpo m_psPesosDoCorpo;
  TPesosDasSombras m_psPesosDaSombraSuperior;
  TPesosDasSombras m_psPesosDaSombraInferior;
};

}  // namespace velmar

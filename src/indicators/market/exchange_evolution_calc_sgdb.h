// How the traded volume of one instrument evolves on several exchanges: for every bar of the chart and each exchange,
// the financial volume, quantity or trades accumulated over the bar's period (its session intraday, its calendar year
// otherwise), or from a chosen date on. Each asset parameter names the instrument on one exchange and gets a price
// series of its own like the chart's; assets on one exchange share its line, the later one winning. The last line says
// which exchanges have data. The indicator manager of the chart's asset owns it; only the calculation thread touches
// one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"

namespace velmar {

// The measure of a bar: financial volume, quantity or number of trades.
VELMAR_ENUM(TExEvolVolType, std::uint8_t, avtFinanc, avtQtd, avtNegocios);

class TExchangeEvolutionCalcSGDB final : public TCalcIndicatorData {
 public:
  TExchangeEvolutionCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TExchangeEvolutionCalcSGDB() override;

  // The exchange of every asset parameter, in their order, also of those without data.
  const std::vector<std::uint8_t>& Exchanges() const { return m_lstExchanges; }
  std::size_t SerieCount() const { return m_lstSGDBs.size(); }

  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // A date's period: [start, end), or its day when both are equal.
  struct TPeriod {
    TDateTime dtStart = 0;
    TDateTime dtEnd = 0;
    bool Holds(TDateTime d) const;
  };

  TPeriod PeriodOfBar();
  std::size_t LineOf(TCustomCalcPriceSGDB& Serie) const;
  double Measure(TCustomCalcPriceSGDB& Serie);
  TDateTime ToBase(TCustomCalcPriceSGDB& Serie, TDateTime d) const;
  TDateTime ToSerie(TCustomCalcPriceSGDB& Serie, TDateTime d) const;
  void BuildAvailability();
  void AlignSeries();
  // One bar of every line; with bOnlyChanges a value is stored only where it differs, and the first such index kept.
  void WriteBar(std::int32_t k, TDateTime dtPrev, bool bOnlyChanges, std::int32_t& nFirst);
  void StepSeries();
  std::int32_t ValueLines() const { return static_cast<std::int32_t>(Values().size()) - 1; }

  std::vector<TListenedSerie> m_lstSGDBs;
  TExEvolVolType m_VolType = TExEvolVolType::avtQtd;
  std::vector<std::uint8_t> m_lstExchanges;
  bool m_bAccumulate = true;
  TDateTime m_InitialDateTime = 0;
};

}  // namespace velmar

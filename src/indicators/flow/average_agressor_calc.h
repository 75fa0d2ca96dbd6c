// The average size of the large aggressor prints that started in each bar of about the last month: buy prints, sell
// prints, both, or buy and sell side by side, with a mark where the average has fallen for a number of bars in a
// row. The prints come from a large-print detector requested from the asset's manager. The indicator manager of the
// asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TBoletadaCalc;

class TAverageAgressorCalc final : public TCalcIndicatorData {
 public:
  enum class TAgressVolType : std::uint8_t { avtFinanc, avtQtd, avtNegocios };
  enum class TAgressBuySell : std::uint8_t { absBuySell, absBuyDiv, absBuyMinus };

  TAverageAgressorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                       std::int32_t nArrayValuesQtd);
  ~TAverageAgressorCalc() override;

  TBoletadaCalc* Boletada() const { return m_Boletada; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;

 private:
  struct TCounters {
    std::int32_t nFall = 0;
    std::int32_t nSide = 0;
  };
  bool IsBuySell() const { return IndType() == IndicatorType::itAvgAgressBuySell; }
  // The averages of bar i from print nPrint on, which moves to the first print of a later bar.
  void BarAverages(std::size_t& nPrint, const TQuoteIdentifier& qidNext, bool bLast, double& dBuy, double& dSell);
  // Bar i: its averages, its marks and, side by side, the combination of the two.
  void WriteBar(std::int32_t i, std::size_t& nPrint, const TQuoteIdentifier& qidNext, bool bLast, TCounters& Counters,
                std::int32_t& nFirstChanged, bool bClearMarks);
  // The counters as a walk from the window's first bar would have left them before bar i.
  TCounters CountersBefore(std::int32_t i) const;

  TAgressVolType m_avtVolType = TAgressVolType::avtQtd;
  TAgressBuySell m_absBuySell = TAgressBuySell::absBuySell;
  TBoletadaCalc* m_Boletada = nullptr;  // requested from the asset's manager
  TQuoteIdentifier m_qidStart;
  TDateTime m_dtEnd = 0;
  std::int32_t m_nNumVar = 1;
  std::int32_t m_nMinBoletada = 0;
  bool m_bFullCalc = false;
  std::int32_t m_nWindowStart = 0;  // the first bar of the full calculation's window
};

}  // namespace velmar

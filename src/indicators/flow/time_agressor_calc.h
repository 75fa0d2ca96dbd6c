// The average number of seconds between consecutive large aggressor prints of one side inside each bar of about the
// last month, with a mark where it has risen for a number of bars in a row: a rising value means the aggressors are
// slowing down. The prints come from a large-print detector requested from the asset's manager. The indicator
// manager of the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TBoletadaCalc;

class TTimeAgressorCalc final : public TCalcIndicatorData {
 public:
  TTimeAgressorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nArrayValuesQtd);
  ~TTimeAgressorCalc() override;

  TBoletadaCalc* Boletada() const { return m_Boletada; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;

 private:
  struct TCounters {
    std::int32_t nFirst = 0;
    std::int32_t nSecond = 0;
  };
  bool HasTwoSides() const;
  // Bar i from print nPrint on, which moves to the first print of a later bar; its marks follow the counters.
  void WriteBar(std::int32_t i, std::size_t& nPrint, const TQuoteIdentifier& qidNext, bool bLast, TCounters& Counters,
                bool bClearMarks);
  // The counters as a walk from the window's first bar would have left them before bar i.
  TCounters CountersBefore(std::int32_t i, std::int32_t nWindowStart) const;

  TBoletadaCalc* m_Boletada = nullptr;  // requested from the asset's manager
  TQuoteIdentifier m_qidStart;
  TDateTime m_dtEnd = 0;
  std::int32_t m_nNumVar = 1;
  std::int32_t m_nMinBoletada = 0;
  std::int32_t m_nWindowStart = 0;  // the first bar of the full calculation's window
};

}  // namespace velmar

// The Sepkin composite signal, a robot calculator: a score from four exponential averages with optional ATR stop and
// VWAP votes, a trend state confirmed over the bars that a risk filter asks and refused by up to seven filters, an ATR
// stop signal, and the bar's date and close. The indicator manager of the asset owns it and what it requests; only
// the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/partner/partner_support.h"
#include "indicators/partner/robot_types.h"
#include "platform/date_time.h"

namespace velmar {

class TSepkinCalc final : public TCalcIndicatorData {
 public:
  TSepkinCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // Whether the RSI filter lets a sell (31 to below 70) or a buy (above 31 to 70) pass.
  static bool RsiPasses(bool bSell, double dRsi) { return bSell ? dRsi >= 31 && dRsi < 70 : dRsi > 31 && dRsi <= 70; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  static constexpr std::size_t c_nLines = 7;
  using TBarValues = std::array<double, c_nLines>;

  void ReadParams();
  void RequestCalculators();
  // The seven values of bar i, under the cursor.
  TBarValues ComputeBar(std::int32_t i);
  // The entry state of the averages, the stop and the VWAP: 1 sell, 0 buy, 4 none.
  std::int32_t EntryState(double c0);
  std::int32_t Filter(std::int32_t nState, double c0);
  // The state at bar i - k, from line 1; 4 where there is none.
  std::int32_t StateBack(std::int32_t i, std::int32_t k) const;
  std::vector<TCustomCalcSGDB*> Sources() const;

  TRiskFilter m_rfRisk = TRiskFilter::rfNone;
  bool m_bUseVWAP = false;
  std::int32_t m_nIntervalType = 1;
  std::int32_t m_nIntradayPeriod = 0;
  bool m_bBarMode = false;
  bool m_bFromTime = false;
  TDateTime m_dtFromDateTime = 0;
  bool m_bCloseATR = false;
  double m_dDevs = 2.0;
  std::int32_t m_nKaType = 0;
  std::int32_t m_nSmoothPeriod = 20;
  bool m_bUseAvg = false;
  std::int32_t m_nAvgPeriod = 21;
  std::int32_t m_nKaAvgCalcMode = 0;
  bool m_bUsePriorCote = false;
  std::int32_t m_nPriorType = 0;
  std::int32_t m_nPriorInterval = 2;
  bool m_bUseHILO = false;
  std::int32_t m_nHiLoPeriod = 21;
  bool m_bUseMACD = false;
  std::int32_t m_nFastMACD = 26;  // the fast default is the longer one, as the partner set it
  std::int32_t m_nSlowMACD = 12;
  std::int32_t m_nTriggerMACD = 9;
  bool m_bUseIFR = false;
  std::int32_t m_nPeriodIFR = 9;
  bool m_bUseTRTotal = false;
  bool m_bUseTRBuySell = false;

  TCalcIndicatorData* m_VWAP = nullptr;  // the manager's
  TCalcIndicatorData* m_StopATR = nullptr;
  std::array<TCalcIndicatorData*, 4> m_arAverages{};  // 17, 34, 72 and 144
  TCalcIndicatorData* m_UserAverage = nullptr;
  TCalcIndicatorData* m_PriorCote = nullptr;
  TCalcIndicatorData* m_HiLoP = nullptr;
  TCalcIndicatorData* m_MACD = nullptr;
  TCalcIndicatorData* m_IFR = nullptr;
  TCalcIndicatorData* m_AccAgressQtd = nullptr;
  TCalcIndicatorData* m_AccAgressFinanc = nullptr;
  TWarmUpWatch m_WarmUps;
};

}  // namespace velmar

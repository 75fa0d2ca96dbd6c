// Calculators that describe the bars rather than prices: how many seconds each bar lasted, the open last bar measured
// against the server's clock, and the bar's number within its day, its year or the whole series. The indicator
// manager of the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "model/calendar/time_zone_manager.h"

namespace velmar {

class TTimeCandleCalc final : public TCalcIndicatorData {
 public:
  TTimeCandleCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // Whole seconds from B to A, capped at the bar's length on minute bars; 0 when it cannot be told.
  double DurationBetween(TDateTime dtA, TDateTime dtB);
  // The duration of bar i, from its date to the next bar's or the session's end; the last bar to the clock.
  double BarDuration(std::int32_t i, TDateTime dtNow);
  TDateTime SessionEnd(TDateTime dtDate);
  TDateTime ReferenceClock();
};

// Counts from 1 at each trading day (intraday bars), each year (daily, weekly and monthly bars) or never (yearly).
class TContadorCandleCalcSGDBU final : public TCalcIndicatorData, public ITimeZoneNotifiable {
 public:
  TContadorCandleCalcSGDBU(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TContadorCandleCalcSGDBU() override;

  // ITimeZoneNotifiable: the whole line again.
  void OnChangeLocalTime() override;

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The bar's date as shown: in local time when the manager shows it and the asset trades abroad.
  TDateTime ShownDate(std::int32_t i);
  std::int32_t YearCount(std::int32_t i);

  TRuvTimeZoneManager* m_TimeZoneManager = nullptr;  // not owned
};

}  // namespace velmar

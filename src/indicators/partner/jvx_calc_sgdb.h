// Two calculators of one partner that turn standard sub-calculators into a per-bar code for the candle colours: the
// trend tracker (up when a fast and a slow exponential average and a HiLo activator agree, with two lines around the
// close spaced by the distance of the averages) and the exhaustion oscillator (a close beyond a Bollinger band with
// an extreme RSI; on the index futures a band-width filter too). Each computes only once all its sub-calculators have
// finished, and hears them as well as its series. The indicator manager of the asset owns each; only the calculation
// thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TJvxCalc : public TCalcIndicatorData {
 public:
  TJvxCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
           std::int32_t nLines);

  using TCalcIndicatorData::OnNewData;
  // Passed on only once every sub-calculator has finished its own calculation.
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 protected:
  // Requests a sub-calculator and listens to it, until the base gives it back.
  TCalcIndicatorData* RequestHeard(IndicatorType a_itType, ParamArray a_lstParams);
  // The lines of value i at the bar under the cursor.
  virtual void Step(std::int32_t i) = 0;

 private:
  // The common count of the series and the sub-calculators.
  std::int32_t ValueCount();

  std::vector<TCalcIndicatorData*> m_lstHeard;  // the manager's
  std::size_t m_nRequested = 0;                 // of which some may not have been had
  std::int32_t m_nComputedSize = -1;            // the series' size at the last pass
  std::int32_t m_nPendingStart = -1;            // what sub-calculators told of while the series was ahead
};

class TJvxRastreadorCalcSGDB final : public TJvxCalc {
 public:
  // The priority argument is not used: the tracker hears its series after its sub-calculators.
  TJvxRastreadorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                         std::int32_t nPriority = 1);

  void LoadParams() override;

 protected:
  void Step(std::int32_t i) override;

 private:
  TCalcIndicatorData* m_AvgExp1 = nullptr;
  TCalcIndicatorData* m_AvgExp2 = nullptr;
  TCalcIndicatorData* m_HiLoActivator = nullptr;
};

class TJvxOsciladorCalcSGDB final : public TJvxCalc {
 public:
  TJvxOsciladorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nPriority = 1);

  void LoadParams() override;
  bool BBFilter() const { return m_bBBFilter; }

 protected:
  void Step(std::int32_t i) override;

 private:
  TCalcIndicatorData* m_BollingerBands = nullptr;
  TCalcIndicatorData* m_Rsi = nullptr;
  bool m_bBBFilter = false;
};

}  // namespace velmar

// The Vyk calculators: the MACD line with an exponential signal line of its own, the volume of the waves that follow
// the close, the cloud of two wide Keltner channels, two adaptive averages and classic pivots, and the zones of a
// pivot of 21 ratios. The indicator manager of the asset owns each calculator and what it requests; only the
// calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/smoothed_update_calc.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

// Serves itMACDVyk and itMACDVykIntraday alike.
class TMACDVykCalcSGDB final : public TSmoothedUpdateCalc {
 public:
  TMACDVykCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nArrayValuesQtd);

  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override {
    return GetValue(Sender, a_sValue);
  }
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  // A trigger below 2 counts as 1: the signal is the line itself.
  std::int32_t Trigger() const { return m_nTriggerPeriod < 2 ? 1 : m_nTriggerPeriod; }

  std::int32_t m_nFastPeriod = 0;
  std::int32_t m_nSlowPeriod = 0;
  std::int32_t m_nTriggerPeriod = 0;
  TCalcIndicatorData* m_MacD = nullptr;  // the manager's
  TWarmUpWatch m_WarmUps;
};

// Line 0, from bar 2 on: the financial volume of the running wave, positive while it rises.
class TVykVolFrequencyCalcSGDB final : public TCalcIndicatorData {
 public:
  TVykVolFrequencyCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;

 private:
  // What runs from one bar to the next.
  struct TWaveState {
    std::int32_t nLastDirection = 0;
    std::int32_t nTrend = 0;
    std::int32_t nWave = 0;
    double dAccumulated = 0;
  };

  bool CanCalculate();
  void Clear();
  void Resize(std::size_t nCount);
  // Value i from the close of bar i + 2 under the cursor and the previous close; false when it stayed.
  bool StepValue(std::int32_t i, double dPrevious, TWaveState& State);

  std::int32_t m_nPeriod = 2;
  std::vector<std::int32_t> m_lstTrend;  // after each value
  std::vector<std::int32_t> m_lstWave;
};

// Lines 0 to 3 the bands of two Keltner channels, 4 and 5 two adaptive averages, 6 to 12 the classic pivots; -1 where a
// source has no value.
class TVykCloudCalcSGDB final : public TCalcIndicatorData {
 public:
  TVykCloudCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TVykCloudCalcSGDB() override;

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  void FreeOwnCalculators() override;
  bool Ready() const;
  std::vector<TCustomCalcSGDB*> Sources() const;
  void PrepareLines();
  // The bar under the cursor at position i; bFull writes -1 where a source has none, else such a source is left.
  bool ComputeBar(std::int32_t i, bool bFull);

  TCalcIndicatorData* m_Keltner12SGDB = nullptr;  // the manager's
  TCalcIndicatorData* m_Keltner9SGDB = nullptr;
  TCalcIndicatorPtr m_ADPAverage34SGDB;  // its own
  TCalcIndicatorPtr m_ADPAverage72SGDB;
  TCalcIndicatorData* m_PivotNormalSGDB = nullptr;  // the manager's
  TWarmUpWatch m_WarmUps;
};

// The 43 lines of a pivot of 21 ratios; -1 where it has no value.
class TVykZonesCalcSGDB final : public TCalcIndicatorData {
 public:
  TVykZonesCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  void PrepareLines();

  bool m_bNormal = true;
  TCalcIndicatorData* m_PivotSGDB = nullptr;  // the manager's
  TWarmUpWatch m_WarmUps;
};

}  // namespace velmar

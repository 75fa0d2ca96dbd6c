// Price weighed by traded volume, in three single lines: Chaikin's accumulation/distribution, the volume-weighted
// moving average and the price-volume trend. The indicator manager of the asset owns each; only the calculation
// thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// A running total from the first bar: each bar adds its contribution to the value of the bar before.
class TRunningTotalCalc : public TCalcIndicatorData {
 public:
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 protected:
  TRunningTotalCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // The fewest bars that give a line.
  virtual std::int32_t MinimumBars() const = 0;
  // What bar k adds; the cursor is on it.
  virtual double Contribution(std::int32_t k) = 0;
};

class TAcDistCalcSGDB final : public TRunningTotalCalc {
 public:
  TAcDistCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  bool WeighsVolume() const { return m_bVolume; }
  void LoadParams() override;

 private:
  std::int32_t MinimumBars() const override { return 1; }
  // The close location in the range, times the weight; nothing without a range.
  double Contribution(std::int32_t k) override;

  bool m_bVolume = false;  // weigh by financial volume, else by converted quantity / 1000
};

class TPriceVolumeTrendCalc final : public TRunningTotalCalc {
 public:
  TPriceVolumeTrendCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

 private:
  std::int32_t MinimumBars() const override { return 3; }
  // The close's change in proportion to the close before, times the volume; bar 0 and a close before of 0 add none.
  double Contribution(std::int32_t k) override;
};

class TVWMACalc final : public TCalcIndicatorData {
 public:
  TVWMACalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  double Price();

  std::int32_t m_nPeriod = 1;
  TSerieValueType m_vtType = 0;  // 1 open, 2 high, 3 low, else the close
  std::vector<double> m_arAux;   // the volumes, during a full calculation
};

}  // namespace velmar

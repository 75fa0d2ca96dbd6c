// Raw per-bar oscillators of the price series smoothed by a moving average of a chosen period and kind: momentum,
// rate of change, balance of power and force index, and the stochastic %K. Each keeps its raw line, so that an update
// computes the raw values of the changed bars alone and smooths only the outputs whose windows hold them. The
// indicator manager of the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/classic/classic_bars.h"
#include "indicators/classic/smooth_calc_indicator.h"

namespace velmar {

// What the four oscillators share: the raw value of bar t stands at raw index t - Lead().
class TSmoothedOscillator : public TSmoothCalcIndicator {
 public:
  TSmoothedOscillator(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                      std::int32_t nPeriod);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 protected:
  // The bars before the first raw value.
  virtual std::int32_t Lead() const = 0;
  // The bars beside the smoothing that a calculation needs beyond its smoothed window.
  virtual std::int32_t Warmup() const = 0;
  // The raw values of bars nFrom (at least Lead()) to the last.
  virtual std::vector<double> RawValues(std::int32_t nFrom) = 0;

 private:
  bool CanCalculate();
};

// v(t) - v(t - period), v the value of the bar chosen by "vType".
class TMomentumCalcSGDB final : public TSmoothedOscillator {
 public:
  TMomentumCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;

 private:
  std::int32_t Lead() const override { return m_nPeriod; }
  std::int32_t Warmup() const override { return m_nPeriod + 1; }
  std::vector<double> RawValues(std::int32_t nFrom) override;

  TSerieValueType m_vtType = 0;
};

// The change over the period in percent of the value the period began with; 0 when that is 0.
class TRocCalcSGDB final : public TSmoothedOscillator {
 public:
  TRocCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;

 private:
  std::int32_t Lead() const override { return m_nPeriod; }
  std::int32_t Warmup() const override { return m_nPeriod; }
  std::vector<double> RawValues(std::int32_t nFrom) override;

  TSerieValueType m_vtType = 0;
};

// (close - open) / (high - low), 0 for a bar without range.
class TBalancePowerCalcSGDB final : public TSmoothedOscillator {
 public:
  TBalancePowerCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

 private:
  std::int32_t Lead() const override { return 0; }
  std::int32_t Warmup() const override { return 0; }
  std::vector<double> RawValues(std::int32_t nFrom) override;
};

// The close's change times the bar's volume, or its converted quantity in thousands.
class TForceIndexCalcSGDB final : public TSmoothedOscillator {
 public:
  TForceIndexCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;

 private:
  std::int32_t Lead() const override { return 1; }
  std::int32_t Warmup() const override { return 1; }
  std::vector<double> RawValues(std::int32_t nFrom) override;

  bool m_bVolume = false;
};

// %K over "nPeriod" bars: where the close stands between the window's lowest low and highest high, or for the
// momentum stochastic around the middle of the range; the extremes come from monotonic queues.
class TFullStochasticCalcSGDB final : public TSmoothCalcIndicator {
 public:
  TFullStochasticCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // The raw %K of the bar under the cursor, which stays; false when fewer than the period's bars end there.
  bool GetOriginalValue(double& Value);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The raw values of the windows that end at bars nFromBar (at least period - 1) to the last.
  std::vector<double> RawValues(std::int32_t nFromBar);
  double RawK(double dClose, double dHighest, double dLowest) const;
};

}  // namespace velmar

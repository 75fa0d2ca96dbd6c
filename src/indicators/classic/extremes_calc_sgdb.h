// The extremes of a price series over a moving window of bars: the lowest low, the highest high, and the Donchian
// channel with both and their midpoint. Before a window fills, the extremes are those of the bars seen so far. The
// indicator manager of the asset owns each; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TLineChanges;

// What the three share: each line is the running extreme of one bar value over the window.
class TWindowExtremesCalc : public TCalcIndicatorData {
 public:
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 protected:
  TWindowExtremesCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                      std::int32_t nLines);

  // The window in bars; below 1 the lines stay empty.
  virtual std::int32_t Window() const = 0;
  // Line nLine is the highest (else the lowest) of the bar value kind.
  virtual bool IsHighest(std::size_t nLine) const = 0;
  // The bar value of the cursor's bar.
  virtual double BarExtreme(std::size_t nLine);

  std::int32_t m_nLastIdx = 0;  // the last value computed

 private:
  // Writes line nLine from valid bar nFrom to the end; every window that holds a written bar is taken again.
  void Extend(std::size_t nLine, std::int32_t nFrom, TLineChanges* Changes);
};

class TLowestCalcSGDB final : public TWindowExtremesCalc {
 public:
  TLowestCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }
  void LoadParams() override;

 private:
  std::int32_t Window() const override { return m_nPeriod == 0 ? 20 : m_nPeriod; }
  bool IsHighest(std::size_t) const override { return false; }

  std::int32_t m_nPeriod = 1;
};

class THighestCalcSGDB final : public TWindowExtremesCalc {
 public:
  THighestCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }
  void LoadParams() override;

 private:
  std::int32_t Window() const override { return m_nPeriod == 0 ? 20 : m_nPeriod; }
  bool IsHighest(std::size_t) const override { return true; }

  std::int32_t m_nPeriod = 1;
};

// Line 0 the upper channel (highest high), line 1 the lower (lowest low).
class TDonchianCalcSGDB final : public TWindowExtremesCalc {
 public:
  TDonchianCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Days() const { return m_nDays; }
  void LoadParams() override;
  // Item 1 the upper channel, 2 the lower, 0 the midpoint (the upper with bRaw), any other the upper, at bar nPos.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex, bool bRaw);
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override {
    return GetBasicItem(nPos, dValue, nItemIndex, false);
  }

 private:
  std::int32_t Window() const override { return m_nDays; }
  bool IsHighest(std::size_t nLine) const override { return nLine == 0; }
  // A channel needs a price series.
  double BarExtreme(std::size_t nLine) override;

  std::int32_t m_nDays = 1;
};

}  // namespace velmar

// The Wendro levels: over a rolling window of bars, the highest high H and the lowest low L, and lines at
// L + (H - L) x r for chosen ratios r. The Wendro line has one or two ratios of its parameters; the Wendro series
// shows H, L and five fixed levels between them. Each keeps its window in arrival order and sorted, so that H and L
// are the ends of sorted lists and a tick patches the window instead of scanning it. The indicator manager of the
// asset owns each; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// The highs and lows of the bars of a window, in arrival order (oldest first) and ascending.
class TWendroWindow {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(m_lstMaxPricePeriod.size()); }
  void Clear();
  void Add(double dHigh, double dLow);
  // Drops the oldest bar and adds the new one.
  void Slide(double dHigh, double dLow);
  // The newest bar was seen again: its entry takes the bar's range, which a cancelled trade may also narrow.
  void Replace(double dHigh, double dLow);
  double Highest() const { return m_lstSortedMax.back(); }
  double Lowest() const { return m_lstSortedMin.front(); }

 private:
  static void Insert(std::vector<double>& Sorted, double dValue);
  static void Remove(std::vector<double>& Sorted, double dValue);

  std::vector<double> m_lstMaxPricePeriod;
  std::vector<double> m_lstMinPricePeriod;
  std::vector<double> m_lstSortedMax;
  std::vector<double> m_lstSortedMin;
};

// What both calculators share: the window, its full pass and its tail update.
class TWendroRangeCalc : public TCalcIndicatorData {
 public:
  TWendroRangeCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                   std::int32_t nLines);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

  std::int32_t Period() const { return m_nPeriod; }

 protected:
  // The lines of value i from the window's extremes; the compared lines go through Changes, the others are stored.
  virtual void WriteLevels(std::int32_t i, double H, double L, bool bCompare, std::int32_t& nFirstChanged) = 0;
  // The Wendro line computes nothing while the window is not shorter than the series.
  virtual bool SkipsFullPass(std::int32_t) const { return false; }
  virtual bool EmptiesWhenShort() const { return false; }
  // Writes value i, comparing the lines that count for the result.
  static void Store(std::vector<double>& Line, std::int32_t i, double dValue, bool bCompare, std::int32_t& nFirst);

  std::int32_t m_nPeriod = 1;

 private:
  // The bar under the cursor into the window: a bar seen again only changes its own entry.
  void TakeBar(bool bSeenAgain);

  TWendroWindow m_Window;
  std::int32_t m_nLastIndex = 0;  // the last value index computed
};

// itWendro has one line at the first ratio; itWendroDouble a second at the second ratio.
class TWendroCalcSGDB final : public TWendroRangeCalc {
 public:
  TWendroCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nArrayValuesQtd);

  void LoadParams() override;
  double FirstMultiplier() const { return m_sFirstMultiplier; }
  double SecondMultiplier() const { return m_sSecondMultiplier; }

 protected:
  void WriteLevels(std::int32_t i, double H, double L, bool bCompare, std::int32_t& nFirstChanged) override;
  bool SkipsFullPass(std::int32_t nValid) const override { return m_nPeriod >= nValid; }
  bool EmptiesWhenShort() const override { return true; }

 private:
  bool Double() const;

  double m_sFirstMultiplier = 0.5;
  double m_sSecondMultiplier = 0.5;
};

// Line 0 H, line 1 L, lines 2 to 6 the levels at 0.214, 0.382, 0.5, 0.618 and 0.786 of the range.
class TWendroSerieCalcSGDB final : public TWendroRangeCalc {
 public:
  TWendroSerieCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;

 protected:
  void WriteLevels(std::int32_t i, double H, double L, bool bCompare, std::int32_t& nFirstChanged) override;
};

}  // namespace velmar

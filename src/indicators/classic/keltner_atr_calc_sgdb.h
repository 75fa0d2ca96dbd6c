// Two calculators that put the smoothed true range of a sub-calculator next to the base series: the Keltner channel,
// an average with a band of a multiple of the true range on each side, and the ATR trailing stop, which follows the
// close at a multiple of the true range and changes side when the close crosses it. The indicator manager of the
// asset owns each, and each holds its true range from that manager until it goes; only the calculation thread touches
// one.
#pragma once

#include <cstdint>

#include "indicators/classic/average_calc_sgdb.h"

namespace velmar {

// Line 0 the average, line 1 the smoothed true range of the same bar; the bands are worked out when read.
class TKeltnerCalcSGDB final : public TAverageCalcSGDB {
 public:
  TKeltnerCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double Mult() const { return m_dMult; }
  TCalcIndicatorData* TrueRange() const { return m_TR; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  // Upper and lower band.
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_dValue1, double& a_dValue2) override;
  // Item 2 the average, item 0 the upper band, any other the lower band, at position nPos.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

 private:
  TCalcIndicatorData* m_TR = nullptr;  // from the manager
  double m_dMult = 0;
};

// Line 0 the stop, line 1 the side: 1 when the stop lies above the price, 0 below.
class TATRCalcSGDB final : public TAverageCalcSGDB {
 public:
  TATRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double Devs() const { return m_dDevs; }
  TCalcIndicatorData* TrueRange() const { return m_TR; }
  // The side of the bar before the bar under the cursor; false, with a_bResult true, before the second stop.
  bool GetIsAbove(const TCustomCalcSGDB* Sender, bool& a_bResult);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  // The stop of the bar before the bar under the cursor.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  // Item 1 the side, any other the stop, at position nPos.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

 private:
  // The stop and side of entry i from the entry before, for the value v and the true range t of its bar.
  void StopAt(std::size_t i, double v, double t, double& dStop, double& dAbove) const;
  // The index in line 0 of the bar before the cursor's bar, plus one.
  std::int32_t IndexAtCursor();
  double TrueRangeAtCursor();

  TCalcIndicatorData* m_TR = nullptr;  // from the manager
  double m_dDevs = 0;
  std::vector<double>* m_arAboveATR = nullptr;  // line 1
};

}  // namespace velmar

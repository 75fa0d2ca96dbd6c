// The Bollinger family over the average and deviation lines of the standard-deviation calculator: the bands, their
// width and the place of the close inside them. They keep no lines of their own: each value is worked out from the
// two lines when it is read. The indicator manager of the asset owns each; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/classic/average_calc_sgdb.h"

namespace velmar {

// What the three share: the deviations of the bands, and the average and deviation under the cursor.
class TBollingerBaseCalcSGDB : public TStdDevCalcSGDB {
 public:
  double Devs() const { return m_dDevs; }
  void LoadParams() override;
  // Each value at position nPos of the series (the custom asset's when the calculator runs on one).
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

 protected:
  TBollingerBaseCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  // The average m and the deviation s (0 when absent) of the bar under the cursor; false without an average.
  bool MeanAndDeviation(double& m, double& s);
  // The item that GetBasicItem gives with the cursor on its position.
  virtual bool ItemAtCursor(std::int64_t nItemIndex, double& dValue);

  double m_dDevs = 0;
};

// Upper band m + k·s, lower band m - kl·s.
class TBollingerBandsCalcSGDB final : public TBollingerBaseCalcSGDB {
 public:
  TBollingerBandsCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double DevsLower() const { return m_dDevsLower; }
  // Upper, lower and average.
  bool GetIndicatorValue(const TCustomCalcSGDB* Sender, double& a_dValue1, double& a_dValue2, double& a_dValue3);

  void LoadParams() override;
  // The upper band.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_dValue1, double& a_dValue2) override;
  // [upper, lower, average].
  bool GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) override;
  // The middle of the bands.
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;

 protected:
  bool ItemAtCursor(std::int64_t nItemIndex, double& dValue) override;

 private:
  double m_dDevsLower = 0;
};

// The distance between the bands, (k + kl)·s, in percent of the average unless "sRawWidth"; 0 over a zero average.
class TBollingerBandWidthCalcSGDB final : public TBollingerBaseCalcSGDB {
 public:
  TBollingerBandWidthCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double DevsLower() const { return m_dDevsLower; }
  bool RawWidth() const { return m_bRawWidth; }

  void LoadParams() override;
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;

 private:
  double m_dDevsLower = 0;
  bool m_bRawWidth = false;
};

// Where the close stands between the bands m ± k·s, in percent; 100 when they coincide.
class TBollingerBPercentCalcSGDB final : public TBollingerBaseCalcSGDB {
 public:
  TBollingerBPercentCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  bool GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) override;
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;
};

}  // namespace velmar

// The averaging family: the moving average, the percentage envelope around it and the standard deviation, with the
// static averaging routines that nearly every smoothed calculator uses. The indicator manager of the asset owns each
// calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TAverageCalcSGDB : public TCalcIndicatorData {
 public:
  TAverageCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                   std::int32_t nArrayValuesQtd, std::int32_t nPriority);

  std::int32_t Days() const { return m_nDays; }
  std::int32_t ParentOffset() const { return m_nParentOffset; }
  RuvAverageType AverageType() const { return m_kaType; }

  // Replaces the list by its moving average of period n, in place: the first n - 1 inputs have no output, and the
  // outputs stay aligned to the end. Target, when given, hears the progress from 50 to 100.
  static void CalcAverageList(std::vector<double>& List, std::int32_t n, RuvAverageType Kind,
                              TCalcIndicatorData* Target);
  // One average at position i of the list; `prior` is the average at i - 1 for the recursive kinds.
  static double CalcAverageAt(const std::vector<double>& List, std::int32_t i, std::int32_t n, RuvAverageType Kind,
                              double prior);
  static double MovingExponential(double dValue, std::int32_t nInterval, double dAverageMovingExponentialPrior);
  static double MovingWelles(double dValue, std::int32_t nInterval, double dAverageMovingWellesPrior);

  // TCalcIndicatorData.
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 protected:
  // The input of the bar under the data series' cursor: a value of the bar of a price series, or the averaged value
  // of a calculator, NoValue when it has none.
  double GetCurrentValue();
  // The input of bar nPos; the cursor comes back to where it was.
  double ValueAtBar(std::int32_t nPos);

  std::int32_t m_nDays = 1;
  std::int32_t m_nParentOffset = 0;  // leading valid bars of the base that gave no input
  RuvAverageType m_kaType = RuvAverageType::kaArithmetic;
  TSerieValueType m_vtType = 0;

 private:
  // The seed of output j: the mean, or for kaWeighted the weighted mean, of the n inputs that end at bar nEnd.
  double Seed(std::int32_t nEnd, std::int32_t n, bool bWeighted);
  void UpdateWeighted(std::int32_t j0, std::int32_t nStart, std::int32_t L,
                      const std::function<void(std::int32_t, double)>& write);
};

// The average with a band of fPercent above and below it.
class TEnvelopeCalcSGDB final : public TAverageCalcSGDB {
 public:
  TEnvelopeCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double Percent() const { return m_fPercent; }

  // The upper band.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  // The upper and the lower band.
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) override;
  void LoadParams() override;
  // Item 0 the average, item 2 the lower band, any other the upper band, at bar nPos.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

 private:
  double m_fPercent = 0;
};

// Line 0 the average (the mean), line 1 the population standard deviation of each window around it.
class TStdDevCalcSGDB : public TAverageCalcSGDB {
 public:
  TStdDevCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  // For the calculators that read the two lines their own way.
  TStdDevCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // The mean at the cursor.
  bool GetMean(double& a_sValue);
  // The deviation at the cursor's bar.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  // What a calculator built on this one reads: the virtual GetValue, so that a subclass gives its own value.
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The deviation's input of the bar under the cursor.
  double DeviationInput();
  std::int32_t CalcDeviationFrom(std::int32_t a);
  std::int32_t AdvanceDeviation(std::int32_t r);

  // With L means and period n each holds L + n entries; the window of output j covers m_lstValues j .. j + n - 1
  // and its sums stand at j + n - 1.
  std::vector<double> m_lstValues;
  std::vector<double> m_lstValuesSum;
  std::vector<double> m_lstSquaresSum;
};

}  // namespace velmar

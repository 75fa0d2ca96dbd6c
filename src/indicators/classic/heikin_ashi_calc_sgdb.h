// The Heikin-Ashi candles of a price series, optionally smoothed by a moving average, and the price view that shows
// them as bars so that other calculators compute over them. The calculator keeps its unsmoothed candles, so that an
// update computes the candles of the changed bars and smooths only the windows that hold them. The indicator manager
// of the asset owns the calculator; the last subscriber of a view frees it. Only the calculation thread touches
// either.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {

class TCalcData;

// Lines 0 open, 1 close, 2 high, 3 low. Without smoothing a candle per bar; with period N the lines hold S - N + 1.
class THeikinAshiCalcSGDB final : public TCalcIndicatorData {
 public:
  THeikinAshiCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t SmoothPeriod() const { return m_nSmoothPeriod; }
  RuvAverageType AverageKind() const { return m_kaType; }
  // The unsmoothed open of every bar.
  const std::vector<double>& OpenCleanValues() const { return m_arOpenCleanValues; }

  // The candle of the bar under the base series' cursor (the last candle beyond them); false before the first candle
  // or without candles, the outputs left as they were.
  bool GetValues(double& dOpen, double& dClose, double& sHigh, double& sLow);
  // The values of GetValues, 0 when it fails.
  double Open();
  double Max();
  double Min();
  double Close();

  // The bars that have a candle: S + 1 - N, never below 0.
  std::int32_t GetValidSize() override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  // The unsmoothed candle of the bar under the cursor, bar i, into the kept candles.
  void CleanCandle(std::int32_t i);

  std::int32_t m_nSmoothPeriod = 1;
  RuvAverageType m_kaType = RuvAverageType::kaArithmetic;
  // The unsmoothed candle values of line l: the clean open, the close, the high and the low.
  std::vector<double>& Clean(std::size_t l) { return l == 0 ? m_arOpenCleanValues : m_arCleanCandles[l - 1]; }

  std::vector<double> m_arOpenCleanValues;              // the unsmoothed open of every bar
  std::array<std::vector<double>, 3> m_arCleanCandles;  // the unsmoothed close, high and low
};

// The Heikin-Ashi candles as a price series: the cursor moves its own series and the calculator's together, and the
// prices are the candles'. Volumes, dates and the rest are the asset's own series'.
class TCustomCalcHeikinAshiSGDB final : public TCustomCalcPriceSGDB,
                                        public ICalcSGDBNotifiable,
                                        public ICalculatorPriceView {
 public:
  // The view over the calculation data of the calculator's asset; null when the asset has none.
  static std::unique_ptr<TCustomCalcSGDB> Create(TCalcIndicatorData& Base);

  TCustomCalcHeikinAshiSGDB(TCalcData& a_Data, THeikinAshiCalcSGDB& a_pdbData);
  ~TCustomCalcHeikinAshiSGDB() override;

  // ICalculatorPriceView.
  TCalcIndicatorData* pdbData() const override { return &m_HACalc; }

  // ICalcSGDBNotifiable: the candles changed, and the view's subscribers hear it.
  void OnNewData(TCustomCalcSGDB& Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void OnNewProgress(std::int32_t nProgress) override { TCustomCalcPriceSGDB::OnNewProgress(nProgress); }
  void OnDataConsistent(TCustomCalcSGDB&, bool) override {}
  void FullProgress() override { TCustomCalcPriceSGDB::FullProgress(); }

  // Changes of the asset's own bars reach the subscribers through the candles; only a complete one goes at once.
  void NotificaNewData(std::int32_t a_nStart, std::int32_t a_nUnused, TDataChangeAction a_atType,
                       std::int32_t a_nExtra) override;
  std::int32_t GetSize() override;
  std::int32_t GetValidSize() override;
  void SetRange(std::int32_t Value) override;
  std::int32_t GetRange() override;
  void SetFirstIndex(std::int32_t Value) override;
  std::int32_t GetFirstIndex() override;
  std::int32_t GetActualIndex() override;
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) override;
  void NextAll() override;
  void PriorAll() override;
  void First() override;
  bool HasNext() override;
  bool Next() override;
  bool Prior() override;
  std::int32_t PriorN(std::int32_t a_nOffset) override;
  std::int32_t NextN(std::int32_t a_nOffset) override;
  bool GoToIndex(std::int32_t nIndex) override;
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override;
  double GetOpen() override { return m_HACalc.Open(); }
  double GetMax() override { return m_HACalc.Max(); }
  double GetMin() override { return m_HACalc.Min(); }
  double GetClose() override { return m_HACalc.Close(); }

 private:
  // The calculator's cursor on the view's own position.
  void AlignCalculator();

  THeikinAshiCalcSGDB& m_HACalc;  // not owned
};

}  // namespace velmar

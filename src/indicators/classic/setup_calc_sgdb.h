// Trading setups over averages: the nine-period exponential average setup, whose short average arms a buy or a sell on
// its turns and fires it on a bar that breaks the previous bar's high or low, beside a long average of the same span on
// a longer time frame; and the RSI(2) setup, a 2-period relative strength index with trend averages, filters and
// signal codes. The indicator manager of the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// The price that the RSI(2) setup averages.
VELMAR_ENUM(TValueType, std::uint8_t, vtClose, vtOpen, vtMax, vtMin);

// Lines: 0 long average, 1 short average, 2 short below long, 3 state code, 4 slope of the short average.
class TMediaMovel9ExpCalcSGDB final : public TCalcIndicatorData {
 public:
  TMediaMovel9ExpCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t ShortPeriod() const { return m_nShortPeriod; }
  std::int32_t LongPeriod() const { return m_nLongPeriod; }

  // The close of the bar under the cursor, once the state line reaches back to it.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  // The short and the long average, m_nOffSet bars back.
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override {
    OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
  }
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  struct TCandle {
    double dHigh;
    double dLow;
  };

  void DeriveLongPeriod();
  // The valid index of the bar under the reference series' cursor, capped at line 3, less the offset.
  std::int32_t CursorEntry();
  // Lines 2 to 4 from entry nFrom of line 0 and line 1's entry nFromShort on; Bars holds the valid bars from
  // nFirstBar, highs and lows already as compared.
  void WriteStates(std::int32_t nFromLong, std::int32_t nFromShort, const std::vector<TCandle>& Bars,
                   std::int32_t nFirstBar);

  std::int32_t m_nShortPeriod = 9;
  std::int32_t m_nLongPeriod = 0;
  std::int32_t m_nOffSet = 0;
  RuvAverageType m_kaShortType = RuvAverageType::kaExponential;
  RuvAverageType m_kaLongType = RuvAverageType::kaExponential;
  TSerieValueType m_vtType = 0;
};

// Lines: 0 trend average, 1 short-trend average, 2 signal code, 3 trend filter, 4 short-trend slope. Every update
// computes everything again.
class TIFR2Calc final : public TCalcIndicatorData {
 public:
  TIFR2Calc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  const std::vector<double>& IFR() const { return m_arIFR; }

  // The trend average at the cursor, m_nOffset bars back.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  // The trend and the short-trend average.
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override {
    OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
  }
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t) override {
    CreateIndicatorValues();
    return 0;
  }

 private:
  void CalcIFR(const std::vector<double>& Closes);
  // The entry of a line at the cursor, nPeriod - 1 entries behind its bar; false when there is none.
  bool EntryAtCursor(std::size_t nLine, std::int32_t nPeriod, double& a_sValue);

  TValueType m_vtType = TValueType::vtClose;
  std::int32_t m_nTrendPeriod = 0;
  RuvAverageType m_kaTrendType = RuvAverageType::kaArithmetic;
  std::int32_t m_nShortTrendPeriod = 0;
  RuvAverageType m_kaShortTrendType = RuvAverageType::kaArithmetic;
  std::int32_t m_nIFRPeriod = 0;
  std::int32_t m_nIFRAveragePeriod = 0;
  RuvAverageType m_kaIFRAverageType = RuvAverageType::kaArithmetic;
  double m_sIRFbands = 0;  // the lower band; the upper is 100 - band
  bool m_bFiltred = false;
  std::int32_t m_nOffset = 0;
  std::vector<double> m_arIFR;
  std::vector<double> m_arIFRAverage;
};

}  // namespace velmar

// Calculators that repeat prices rather than transform them: the open of the day, the highest high and lowest low of
// the whole history, the bar prices as six lines, the close as a plain value, and the bid and ask closes side by side.
// The indicator manager of the asset owns each calculator, and each the series it opens; only the calculation thread
// touches one.
#pragma once

#include <cstdint>

#include <memory>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Lines: open, high, low, close, (high + low + close) / 3, (open + high + low + close) / 4.
class THLCCalcSGDB final : public TCalcIndicatorData {
 public:
  THLCCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t CalcFrom(std::int32_t nFrom, bool bFull);
};

// No line: the close of the bar under the cursor is read when asked.
class TPriceGuideCalcSGDB final : public TCalcIndicatorData {
 public:
  TPriceGuideCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void CreateIndicatorValues() override { NotificaProgress(100); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t) override { return -1; }
};

// The open of the bar's day in a daily series of its own, "DaysBack" daily bars back.
class TOpenDailyCalcSGDB final : public TCalcIndicatorData {
 public:
  TOpenDailyCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TOpenDailyCalcSGDB() override;

  TCustomCalcPriceSGDB* DailySerie() const { return m_pdbDaily.get(); }

  // The daily series' own ticks are ignored; a reload of it is a full calculation.
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  void CalcFrom(std::int32_t nFrom, bool bFull);

  std::int32_t m_nDaysBack = 0;
  TOwnedPriceSerie m_pdbDaily;
};

// The running extreme of the highs (or lows) of the history; intraday series start from the daily bars before theirs.
class TAllTimeCalc : public TCalcIndicatorData {
 public:
  TAllTimeCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
               bool bHighest);
  ~TAllTimeCalc() override;

  // Any notification of the daily series is a full calculation.
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  double Extreme(double a, double b) const { return m_bHighest ? std::max(a, b) : std::min(a, b); }
  double BarValue(TCustomCalcSGDB& Serie) const { return Serie.GetValueByType(m_bHighest ? bar::High : bar::Low); }
  // From the daily bars before the first bar of the series; the first bar's own value for daily and longer bars.
  double StartingValue(double dFirst);

  bool m_bHighest;
  TAssetIdentifier m_assetID;
  TOwnedPriceSerie m_DailyPdbData;  // created on first need
};

class TAllTimehighCalc final : public TAllTimeCalc {
 public:
  TAllTimehighCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
      : TAllTimeCalc(nID, IndicatorType::itAllTimeHigh, a_pdbData, std::move(lstParams), true) {}
};

class TAllTimeLowCalc final : public TAllTimeCalc {
 public:
  TAllTimeLowCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
      : TAllTimeCalc(nID, IndicatorType::itAllTimeLow, a_pdbData, std::move(lstParams), false) {}
};

// Line 0 the close, line 1 the close of the ".V" ask series at the bar's date, the close again without one.
class TBidAskCalc final : public TCalcIndicatorData {
 public:
  TBidAskCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TBidAskCalc() override;

  TCustomCalcPriceSGDB* AskSerie() const { return m_AskSGDB.get(); }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  void ReleaseAsk();
  void CalcFrom(std::int32_t nFrom, bool bFull);

  std::unique_ptr<TCustomCalcPriceSGDB> m_AskSGDB;
};

}  // namespace velmar

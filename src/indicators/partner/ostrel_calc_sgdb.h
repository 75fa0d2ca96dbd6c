// Two intraday calculators of one partner. The NCNV levels: six lines per bar, three above the day's low and three
// below its high, at 70, 100 and 130 % of the average daily range of the five days before, from the asset's daily
// series. The colour rule: per bar, neutral (0.5) or the distance in ticks that the day's VWAP has travelled from its
// session extreme, when the close confirms the move against the VWAP and a 20-bar average. The indicator manager of
// the asset owns each; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "platform/date_time.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TOstrelNCNVCalcSGDB final : public TCalcIndicatorData {
 public:
  TOstrelNCNVCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TOstrelNCNVCalcSGDB() override;

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

  // The asset's daily series; null without calculation data.
  TCustomCalcPriceSGDB* DailySerie() const { return m_DailyPriceSGDB; }

 private:
  // What a pass carries from bar to bar.
  struct TPass {
    double H = 0;
    double L = 0;
    double dSum = 0;
    double R = 0;
  };

  bool DailyHasBars() const;
  // The daily cursor to the bar of the market day of the base bar under the cursor.
  void PlaceDailyCursor();
  // The new-day step and the average range of bar i; true on a new day.
  bool NextDay(std::int32_t i, TPass& pass, bool bRecomputeWhileZero);
  // The mean range of the five daily bars before the daily cursor; R unchanged when there are none.
  void FiveDayRange(TPass& pass);
  static void Levels(const TPass& pass, double (&arValues)[6]);

  TAssetIdentifier m_AssetID;                        // whose manager gave the daily series
  TCustomCalcPriceSGDB* m_DailyPriceSGDB = nullptr;  // the manager's
  std::int32_t m_nLastStart = -1;
};

class TOstrelColorRuleCalcSGDB final : public TCalcIndicatorData {
 public:
  TOstrelColorRuleCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The session extremes of the VWAP and the bar before, carried from bar to bar.
  struct TPass {
    double A = 0;  // highest VWAP of the session so far
    double B = 0;  // lowest
    TDateTime dtPrior = 0;
  };

  // The value of bar i under the cursor, into dValue; false where the VWAP has none, and then V is unset.
  bool Evaluate(TPass& pass, double& dValue, double& V);
  bool InSessionOf(TDateTime dtPrior, TDateTime dtDate);

  TCalcIndicatorData* m_VWAPSGDB = nullptr;     // the manager's
  TCalcIndicatorData* m_AverageSGDB = nullptr;  // the manager's
  std::int32_t m_nPoints = 10;
  double m_dMaxVwap = 0.0;
  double m_dMinVwap = 0.0;
  std::int32_t m_nLastIndex = 0;
};

}  // namespace velmar

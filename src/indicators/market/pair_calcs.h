// Two assets compared over the last bars of the chart: the Pearson correlation of their bar-to-bar returns, and the
// long-short pair statistics (ratio and z-score, correlation, residual cointegration with its confidence and
// half-life, beta, differential, and a signal when every enabled filter passes). Both read the first two named
// assets through price series of their own like the chart's, compute one value per line at the last bar, and are
// recalculated on every eleventh notification unless asked for every one. The indicator manager of the chart's asset
// owns them; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"

namespace velmar {

// What both pair calculators share: the two series and the throttle of their notifications.
class TPairCalcBase : public TCalcIndicatorData {
 public:
  ~TPairCalcBase() override;

  std::size_t SerieCount() const { return m_lstPriceSGBD.size(); }
  std::int32_t CountTicks() const { return m_nCountTicks; }

  // Recalculates on the first notification and every eleventh, always with bRealTime, and for a full one.
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;

 protected:
  TPairCalcBase(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                std::int32_t nLines, std::int32_t nPriority);

  // Opens the series of the named assets and reads "bRealTime"; call from LoadParams after the base's.
  void LoadPair();
  TCustomCalcPriceSGDB& A() const { return *m_lstPriceSGBD[0]; }
  TCustomCalcPriceSGDB& B() const { return *m_lstPriceSGBD[1]; }
  // Both series at the chart's date.
  void MoveToBaseDate();

  std::vector<TListenedSerie> m_lstPriceSGBD;
  std::int32_t m_nCountTicks = 11;
  bool m_bRealTime = false;
};

class TCorrelationCalc final : public TPairCalcBase {
 public:
  TCorrelationCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nLines,
                   std::int32_t nPriority);

  void CreateIndicatorValues() override;
  void LoadParams() override;

 private:
  double Correlation();

  std::int32_t m_nPeriod = 20;
};

class TLSPairCalc final : public TPairCalcBase {
 public:
  // Lines: signal, ratio, z-score, correlation, test statistic, confidence, half-life, beta, differential, deviation.
  static constexpr std::int32_t c_nLines = 10;

  TLSPairCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nLines,
              std::int32_t nPriority);

  void CreateIndicatorValues() override;
  void LoadParams() override;

  // The confidence level of a test statistic by the critical values of the period: 99, 95, 90 or not-a-number.
  double ConfidenceOf(double t) const;
  // The half-life of the residuals' mean reversion, in the common logarithm; not-a-number for a gamma of 0.
  static double HalfLifeOf(double gamma);

 private:
  // Lines 1 to 9.
  struct TStatistics {
    double dRatio;
    double dZScore;
    double dCorrelation;
    double dTestStatistic;
    double dConfidence;
    double dHalfLife;
    double dBeta;
    double dDifferential;
    double dStdDev;
  };

  TStatistics Statistics();
  void Cointegration(double dAlpha, double dBeta, TStatistics& Stats);
  double Residual(double dAlpha, double dBeta);
  double Signal();
  void ChooseCriticalValues();

  std::int32_t m_nPeriod = 20;
  bool m_bUseZScoreLeft = true;
  double m_dZScoreLeft = -0.1;
  bool m_bUseZScoreRight = true;
  double m_dZScoreRight = 0.1;
  bool m_bUseMinCorrelation = true;
  double m_dMinCorrelation = 0.5;
  bool m_bUseMaxCorrelation = true;
  double m_dMaxCorrelation = 1.0;
  bool m_bUseMinRatio = true;
  double m_dMinRatio = -10;
  bool m_bUseMaxRatio = true;
  double m_dMaxRatio = 10;
  bool m_bUseCointegration = true;
  std::int32_t m_nConfidenceInterval = 90;
  bool m_bUseMaxHalfLife = true;
  double m_dMaxHalfLife = 100;
  bool m_bUseMinDifferential = true;
  double m_dMinDifferential = -100;
  bool m_bUseMaxDifferential = true;
  double m_dMaxDifferential = 100;
  double m_dCriticalValue99 = -4.14;
  double m_dCriticalValue95 = -3.15;
  double m_dCriticalValue90 = -2.71;
};

}  // namespace velmar

// The robot indicators, which turn the state of other calculators into per-bar signal codes for an automated trader
// or a chart: the Qzv robot combines the four Qzv setups; the Ulvane robot trades back into a Keltner channel; the
// Morvane robot follows closes that break out of one and gives entry and target levels for the last bar. Each follows
// its codes with the bar's day, time of day and milliseconds. They listen to their series after their sub-calculators,
// so the values of a bar exist when they read them. The indicator manager of the asset owns each; only the
// calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/partner/robot_types.h"

namespace velmar {

class TRobotSignalCalc : public TCalcIndicatorData {
 public:
  TRobotSignalCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                   std::int32_t nLines);

  // From bar nStart: a bar is written whole when any of its values differs.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 protected:
  // The values of bar i, whose cursor the series is on, one per line; the cursor ends where it started.
  virtual void ComputeBar(std::int32_t i, std::vector<double>& arValues) = 0;
  // Whether every sub-calculator it reads could be had; without them the lines stay empty.
  virtual bool HasSubCalculators() const = 0;
  // The first bar to compute when the series grew from nOld bars and was notified from nStart.
  virtual std::int32_t FirstBar(std::int32_t nStart, std::int32_t) const { return nStart; }
  // The day, time of day and milliseconds of the bar under the cursor into three values from nFirst.
  void WriteDate(std::vector<double>& arValues, std::size_t nFirst);
};

class TQzvRobotCalc final : public TRobotSignalCalc {
 public:
  TQzvRobotCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;

 protected:
  void ComputeBar(std::int32_t i, std::vector<double>& arValues) override;
  bool HasSubCalculators() const override { return m_qzv0800 && m_qzv1200 && m_qzv1800 && m_qzvAlaskaSquare; }

 private:
  TCalcIndicatorData* m_qzv0800 = nullptr;  // the manager's, as are the three others
  TCalcIndicatorData* m_qzv1200 = nullptr;
  TCalcIndicatorData* m_qzv1800 = nullptr;
  TCalcIndicatorData* m_qzvAlaskaSquare = nullptr;
  bool m_bUse0800 = true;
  bool m_bUse1300 = true;
  bool m_bUse1800 = true;
  bool m_bUseAlaskaSquare = true;
};

class TUlvaneRobotCalc final : public TRobotSignalCalc {
 public:
  TUlvaneRobotCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;

 protected:
  void ComputeBar(std::int32_t i, std::vector<double>& arValues) override;
  bool HasSubCalculators() const override { return m_KeltnerCh && m_ExpMean; }

 private:
  TCalcIndicatorData* m_KeltnerCh = nullptr;  // the manager's
  TCalcIndicatorData* m_ExpMean = nullptr;    // the manager's
  TUlvaneRobotMode m_urmMode = TUlvaneRobotMode::urmContraTendencia;
  TUlvaneRobotCloseMode m_urcmCloseMode = TUlvaneRobotCloseMode::urcmAverage;
  double m_dKeltnerDeviation = 2.2;
  std::int32_t m_nKeltnerPeriod = 20;
  RuvAverageType m_katKeltnerMode = RuvAverageType::kaExponential;
  std::int32_t m_nAveragePeriod = 20;
  RuvAverageType m_katAverageMode = RuvAverageType::kaExponential;
};

class TMorvaneRobotCalc final : public TRobotSignalCalc {
 public:
  TMorvaneRobotCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;

 protected:
  void ComputeBar(std::int32_t i, std::vector<double>& arValues) override;
  // The levels belong to the last bar alone, so the bar that was last is computed again when the series grows.
  std::int32_t FirstBar(std::int32_t nStart, std::int32_t nOld) const override;
  bool HasSubCalculators() const override { return m_KeltnerCh != nullptr; }

 private:
  // 1 above the upper band, 2 below the lower one, else 0, for the bar under the cursor; false without bands.
  std::int32_t BreakoutSide(bool& bBands);
  // The lowest low and the highest high of nCount bars that end nBack bars before the cursor.
  void Extremes(std::int32_t nBack, std::int32_t nCount, double& dLowest, double& dHighest);

  TCalcIndicatorData* m_KeltnerCh = nullptr;  // the manager's
  RuvAverageType m_kaType = RuvAverageType::kaExponential;
  double m_dDeviation = 0.7;
  std::int32_t m_nPeriod = 21;
  std::int32_t m_nEntryCandle = 1;
  std::int32_t m_nTargetCandle = 2;
  std::int32_t m_nRobotID = -1;
};

}  // namespace velmar

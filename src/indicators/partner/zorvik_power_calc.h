// The Zorvik power: a power average tells for every bar whether the close of the coarser minute bar that holds it
// stands above an average of highs (+1), below an average of lows (-1) or between them (0); the power is the common
// value of three power averages of different minute periods, 0 when they differ. A power average holds a minute
// series of its asset and two averages over it; it tells its power, through a link that does not own it, when that
// series brings new bars. The indicator manager of the asset owns both and what they request; only the calculation
// thread touches one.
#pragma once

#include <array>
#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/asset_keys.h"

namespace velmar {

class TCustomCalcPriceSGDB;
class TZorvikForceCalc;
class TZorvikPowerCalc;

class TZorvikPowerAverageCalc final : public TCalcIndicatorData {
 public:
  TZorvikPowerAverageCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TZorvikPowerAverageCalc() override;

  // +1 above the upper average, -1 below the lower one, else 0; an average without a value is not compared.
  static double PowerValue(double dClose, bool bUpper, double dUpper, bool bLower, double dLower);

  // The minute series; null without one.
  TCustomCalcPriceSGDB* PriceSerie() const { return m_pdbPrice; }
  // The power that requested it, by its calculator ID (-1: none), which finds nothing once the power has gone.
  void SetParent(std::int32_t a_nParentID) { m_nParentID = a_nParentID; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  void ReleasePrices();
  TZorvikPowerCalc* Parent() const;

  TCustomCalcPriceSGDB* m_pdbPrice = nullptr;   // the manager's
  TCalcIndicatorData* m_HighAverage = nullptr;  // the manager's
  TCalcIndicatorData* m_LowAverage = nullptr;
  TAssetIdentifier m_AssetID;  // whose manager gave them
  bool m_bPricesLoaded = false;
  std::int32_t m_nOffset = 0;
  std::int32_t m_nAverage = 0;
  std::int32_t m_nVTypeH = 2;
  std::int32_t m_nVTypeL = 3;
  std::int32_t m_nParentID = -1;
};

class TZorvikPowerCalc final : public TCalcIndicatorData {
 public:
  TZorvikPowerCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // The three averages' common value, else 0.
  static double PowerValue(double a1, double a2, double a3) { return a1 == a2 && a1 == a3 ? a1 : 0; }

  bool ForceCalculated() const { return m_bForceCalculated; }
  // Its three power averages, first to third; the manager's.
  const std::array<TZorvikPowerAverageCalc*, 3>& Averages() const { return m_arAverages; }
  // The force that requested it, by its calculator ID (-1: none), which finds nothing once the force has gone.
  void SetParent(std::int32_t a_nParentID) { m_nParentID = a_nParentID; }
  std::int32_t ParentID() const { return m_nParentID; }
  TZorvikForceCalc* Parent() const;

  // Its base series' data became consistent: the force may calculate from now on.
  void OnDataConsistent(TCustomCalcSGDB* Sender, bool bConsistent) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  std::int32_t m_nParentID = -1;
  std::int32_t m_nFirstPeriod = 0;
  std::int32_t m_nSecondPeriod = 0;
  std::int32_t m_nThirdPeriod = 0;
  std::int32_t m_nAvgPeriod = 0;
  std::int32_t m_nVTypeH = 2;
  std::int32_t m_nVTypeL = 3;
  std::array<TZorvikPowerAverageCalc*, 3> m_arAverages{};  // the manager's: first, second and third
  bool m_bForceCalculated = false;
};

}  // namespace velmar

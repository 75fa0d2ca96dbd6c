// Reference lines for the current day taken from the previous one: the previous daily bar's open, high, low, close
// and settlement, the three largest levels of the previous day's volume profile of cross and auction trades, the
// decision points (those of the ten largest levels that sit among large neighbours) and bands of 1 % and 2 % around
// the previous close; a display mode draws one of them over every bar of the chart. It owns a daily series of the
// chart's asset and, for the profile modes, requests a volume profile from the asset's manager. The indicator manager
// of the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/market_session.h"

namespace velmar {

class TCustomCalcPriceSGDB;
class TVolumeProfileCalc;

class TTRDecisionPointsCalcSGDBU final : public TCalcIndicatorData {
 public:
  // One of the largest levels of the profile.
  struct TTopValue {
    double dPrice = 0;
    std::int64_t nQtd = 0;
    bool bDecision = false;
  };
  using TTopValues = std::array<TTopValue, 10>;

  TTRDecisionPointsCalcSGDBU(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                             std::int32_t nArrayValuesQtd);
  ~TTRDecisionPointsCalcSGDBU() override;

  TCustomCalcPriceSGDB* GreaterSerie() const { return m_GreaterSGDB.get(); }
  TVolumeProfileCalc* VolumeProfile() const { return m_vpVolumProfile; }
  // Largest quantity first.
  const TTopValues& TopValues() const { return m_arTopValues; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void SerieFrequencyChanged() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  void RequestProfile();
  // The daily series holds a day before the current one.
  bool HasCompletedDay();
  void ComputeLines();
  void UpdateTopValuesFromProfile();
  void InsertTopValue(double dPrice, std::int64_t nQtd);
  void MarkDecisionPoints();
  bool IsDecisionPoint(double dPrice);
  double SelectedValue();
  void LogCalculation();

  std::unique_ptr<TCustomCalcPriceSGDB> m_GreaterSGDB;
  TTopValues m_arTopValues{};
  TVolumeProfileCalc* m_vpVolumProfile = nullptr;  // requested from the asset's manager
  std::int32_t m_VisualType = 0;
  std::int32_t m_LineType = -1;
  TMarketSession m_msLastCalc = TMarketSession::Create(32);
  bool m_bTopValuesNeedUpdate = true;
  std::int64_t m_nLastLog = 0;
};

}  // namespace velmar

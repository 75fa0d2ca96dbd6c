// The bars of a second asset copied onto the bars of the chart's series, so that its prices, volumes and settlement
// values can be drawn over the chart: merged by time, taken at or after each bar, or aligned from the last bar back.
// It opens a price series of its own on the other asset and opens it again when that asset's corporate events change.
// The indicator manager of the chart's asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"

namespace velmar {

class TCalcAdjustAsset;
class TCalcAsset;

class TAssetPriceOverlayCalc final : public TCalcIndicatorData {
 public:
  // Lines: open, close, high, low, financial volume, converted quantity, trades, open interest, settlement, date.
  static constexpr std::int32_t c_nLines = 10;

  TAssetPriceOverlayCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TAssetPriceOverlayCalc() override;

  // Null without the other asset's series.
  TCustomCalcPriceSGDB* AssetSerie() const { return m_AssetSGDB.get(); }

  // The close of the bar under the chart's cursor.
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void SerieFrequencyChanged() override;
  void CreateIndicatorValues() override;
  // Always answers the start.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;
  // The other asset's events changed: its series is opened again and everything computed anew.
  void AdjustListChange(TCustomAdjustAsset& a_Sender) override;

 private:
  // Only 1 and 3 are told apart; any other value aligns from the last bar.
  static constexpr std::uint8_t c_apoMerge = 1;
  static constexpr std::uint8_t c_apoAtOrAfter = 3;
  static constexpr std::uint8_t c_nNoInterval = 255;

  void LeaveAdjustments();
  void OpenAssetSerie(TFrequencySerieUpdate Frequency);
  std::int32_t FactorCode() const;
  TFrequencySerieUpdate AssetFrequency() const;
  void SizeLines(std::int32_t N);
  void WriteBar(std::int32_t i);
  void WriteEmpty(std::int32_t i);
  void FoldBar(std::int32_t j);
  void ReportProgress(double dDone);
  void MergeByTime(std::int32_t N);
  void AtOrAfter(std::int32_t N);
  void FromLast(std::int32_t N);
  // Puts the other series on the bar for the chart's bar under its cursor.
  void MatchAtOrAfter();
  std::int32_t UpdateMerge(std::int32_t nStart, std::int32_t N);

  TListenedSerie m_AssetSGDB;
  std::uint8_t m_apoMode = 0;
  std::uint8_t m_itInterval = c_nNoInterval;
  std::int32_t m_nItvOffset = 0;
  std::int32_t m_nFactor = 1;
  TCalcAsset* m_Asset = nullptr;              // not owned
  TCalcAdjustAsset* m_AdjustAsset = nullptr;  // not owned; this calculator hears its list
  TAssetIdentifier m_AssetID;
  std::int32_t m_nLastProgress = 0;
};

}  // namespace velmar

// The market dominance of crypto assets within a named set: for each selected asset and each daily bar of the chart,
// its close as a percentage of the sum of the closes of every named asset that has a bar that day. Every named asset
// gets a daily price series of its own; values come only on a daily chart. The indicator manager of the chart's asset
// owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"

namespace velmar {

class TMarketDominanceCalc final : public TCalcIndicatorData {
 public:
  TMarketDominanceCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TMarketDominanceCalc() override;

  std::size_t SerieCount() const { return m_lstSGDBs.size(); }
  // Series i, for a notification of its own; null beyond the list.
  TCustomCalcPriceSGDB* SerieAt(std::size_t i) const { return i < m_lstSGDBs.size() ? m_lstSGDBs[i].get() : nullptr; }
  const std::vector<double>& CandleSums() const { return m_arCandleSums; }

  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  // The sums and lines from the bar before the start; the result is the first index that changed, or -1.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  static constexpr std::int32_t c_nNoStart = -1;

  void Prune();
  TDateTime SerieDate(TCustomCalcPriceSGDB& Serie) const;
  bool SerieGoTo(TCustomCalcPriceSGDB& Serie, TDateTime dtBase) const;
  void SizeLines();
  void ComputeSums(std::int32_t nStart);
  // With bOnlyChanges a value is stored only where it differs, and the first such index kept in nFirst.
  void ComputeLines(std::int32_t nStart, bool bOnlyChanges, std::int32_t& nFirst);

  std::vector<TListenedSerie> m_lstSGDBs;
  std::vector<double> m_arCandleSums;
  std::vector<TAssetIdentifier> m_lstCriptos;
};

}  // namespace velmar

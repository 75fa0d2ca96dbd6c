// The beta of the chart's asset against a reference index on daily and longer bars: over the last Period bar returns,
// the covariance of the asset's simple returns with the index's over the variance of the index's. The reference is
// read at the date of each bar through a price series of its own, and is "IBOV" when the named one has no data. On
// intraday bars it computes nothing. The indicator manager of the chart's asset owns it; only the calculation thread
// touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"

namespace velmar {

class TBetaIndexCalc final : public TCalcIndicatorData {
 public:
  TBetaIndexCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TBetaIndexCalc() override;

  // Null on intraday bars and without a reference with data.
  TCustomCalcPriceSGDB* ReferenceSerie() const { return m_PriceSGDB.get(); }
  const TAssetIdentifier& ReferenceAsset() const { return m_ReferenceID; }

  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  // nStart is a bar of the chart; the result is the first line position that changed, or -1.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // Where the line begins: s0, the chart's bar before its first position, and how many positions it has.
  struct TAlignment {
    bool bOverlap = false;
    std::int32_t s0 = 0;
    std::int32_t nCount = 0;
  };

  bool TooFewBars();
  void TakeLastReference();
  TAlignment Align();
  // Writes the positions of bars nFirst to the last; the result is the first position that changed, or -1.
  std::int32_t WriteFrom(const TAlignment& Alignment, std::int32_t nFirst, bool bProgress);
  double BaseClose();

  std::int32_t m_nPeriod = 20;
  TListenedSerie m_PriceSGDB;
  bool m_bHasCalcFull = true;
  TQuoteIdentifier m_qidStart;
  std::int32_t m_nStart = 0;
  TQuoteIdentifier m_qidLastRef;
  bool m_bUseDaily = false;
  TAssetIdentifier m_ReferenceID;
};

}  // namespace velmar

// Renko bricks (level 11) and range bars (level 12), built from the asset's trade series on the calculation thread.
// Both keep a price band in the bar-building state and close the bar when a trade falls outside it. A renko brick
// advances by one step R in the trend and needs 2R to turn; a range bar is at most R from its low to its high. The
// identifier's Offset is R in price ticks plus one. The asset's calculation data owns the series.
#pragma once

#include "series/custom_data_serie.h"

namespace velmar {

class TRenkoDataSerie : public TCustomDataSerie {
 public:
  // BasicDataSerie is the asset's trade series, or null for a series that the server fills.
  TRenkoDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                  std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override;
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                         TDataserieAdjustType a_datType) override;
  std::int32_t RebuildSerie(std::int32_t nIndex) override;
  void RebuildConfig() override;
  void DeleteSerieFiles() override;

  // Closes the bar on a price outside the band and moves the band.
  virtual void FinalizeCandle(QuoteRec& pBar, double dPrice);

 protected:
  TRenkoDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel, TFrequencySerieUpdate a_fsuMainFrequency,
                  std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  // The step R, rounded to the price digits.
  double Step() const;
  bool InBand(double dPrice) const { return m_Config.sMinCandlePrice <= dPrice && dPrice <= m_Config.sMaxCandlePrice; }

 private:
  void Anchor(double dPrice);
  QuoteRec InitBrick(TDateTime dtDate);
  // The bar's number within its session; a new session counts from 0.
  std::uint32_t NextQuoteNumber(TDateTime dtDate);
  // So many empty bricks in a row stop a run, but for an index.
  bool TooManyEmpty(std::int32_t nEmpty) const;
  void ReportSideBySide(const QuoteRec& brick);
  std::string ConfigText() const;
};

class TRangeDataSerie : public TRenkoDataSerie {
 public:
  TRangeDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                  std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  // The band follows the bar: no more than R from its low up, or from its high down.
  void AddTradeToCandle(QuoteRec& pCandle, const IntraSignal& pTrade) override;
  void RebuildConfig() override;
  void DeleteSerieFiles() override;
  void FinalizeCandle(QuoteRec& pBar, double dPrice) override;
};

}  // namespace velmar

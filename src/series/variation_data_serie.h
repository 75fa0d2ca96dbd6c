// Bars that close on a price movement counted in ticks of the asset, built from its trade series on the calculation
// thread: variation bars (level 8) close Offset ticks away from their anchor, variation-inversion bars (level 16) do
// so only on a trade whose aggressor is against the move, and inversion bars (level 9) close when the price turns
// Offset ticks back from the extreme of the bar's move, so rising and falling bars alternate. The asset's
// calculation data owns the series.
#pragma once

#include "series/session_bar_data_serie.h"

namespace velmar {

class TVariationDataSerie : public TCustomDataSerie {
 public:
  // BasicDataSerie is the asset's trade series, or null for a series that the server fills.
  TVariationDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                      std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override;
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                         TDataserieAdjustType a_datType) override;
  void RebuildConfig() override;
  void DeleteSerieFiles() override;

  // Whether a trade at that distance from the anchor, in ticks, closes the bar.
  virtual bool IsOffsetReached(const IntraSignal& trade, std::int64_t nDistance) const;

 protected:
  TVariationDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel, TFrequencySerieUpdate a_fsuMainFrequency,
                      std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

 private:
  std::int64_t DistanceOf(const IntraSignal& trade) const;
  // Closes the bar Offset ticks from its anchor, toward the price.
  void CloseBar(QuoteRec& bar, double dPrice);
  QuoteRec NewBar(const IntraSignal& trade);
};

class TVariationInversionDataSerie : public TVariationDataSerie {
 public:
  TVariationInversionDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                               std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  bool IsOffsetReached(const IntraSignal& trade, std::int64_t nDistance) const override;
};

class TInversionDataSerie : public TSessionBarDataSerie {
 public:
  TInversionDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                      std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  // The state of the last bar.
  void RebuildConfig() override;
  // The direction and reversal of stored bar nIndex, advanced to the next bar's when it is not the last.
  void RebuildConfig(std::int32_t nIndex);
  void DeleteSerieFiles() override;

 private:
  bool Reversed() const { return m_Config.nInvCount >= m_DataSerieID.Offset; }
  std::int32_t Ticks(double dMove) const;
  void CountReversal(double dPrice);
  // A new bar at the trade, with the direction of the bar that follows the last one.
  QuoteRec OpenBar(const IntraSignal& trade);
  QuoteRec InitCandle(const IntraSignal& trade);

  // A session's first bar has no direction yet.
  void StartSession() override { m_Config.itLastInv = TInversionType::itUnknown; }
  // An after-market bar has no direction.
  QuoteRec NewBarOf(const IntraSignal& trade, bool bAfterMarket) override {
    return bAfterMarket ? InitCandle(trade) : OpenBar(trade);
  }
  void TakeRegularTrade(const IntraSignal& trade, bool bJoined) override;
  bool Closes(const QuoteRec&) const override { return Reversed(); }
};

}  // namespace velmar

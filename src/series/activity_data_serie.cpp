/*
 * Gives the session-bar builder of the base class its measures, so that a bar ends by what was
 * traded and not by the clock. The constructors only pass on a fixed level and the settings.
 * Quantity and lot bars carry their measure in m_Config.nLoteCount, which a new bar sets to zero
 * and each regular trade then raises, while aggressor bars compute it from the bar's own totals.
 * RebuildConfig takes the running count back from the last stored bar, so that building can go on
 * inside it.
 */
#include "series/activity_data_serie.h"

#include "assets/custom_asset.h"
#include "series/bar_building.h"

namespace velmar {

TActivityDataSerie::TActivityDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel,
                                       TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                                       std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TSessionBarDataSerie(a_Data, BasicDataSerie, a_nLevel, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

TQtdDataSerie::TQtdDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                             std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TQtdDataSerie(a_Data, TSerieLevel::lvQtd, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TQtdDataSerie::TQtdDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel, TFrequencySerieUpdate a_fsuMainFrequency,
                             std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TActivityDataSerie(a_Data, a_nLevel, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TLoteDataSerie::TLoteDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                               std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TQtdDataSerie(a_Data, TSerieLevel::lvLot, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TTradeQuoteDataSerie::TTradeQuoteDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                           std::int32_t a_nFactor, std::int32_t a_nOffset,
                                           TCustomDataSerie* BasicDataSerie)
    : TActivityDataSerie(a_Data, TSerieLevel::lvTrade, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TAgressorDataSerie::TAgressorDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                       std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TActivityDataSerie(a_Data, TSerieLevel::lvAggressor, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

void TActivityDataSerie::DeleteSerieFiles() { DeleteLocalFiles(".dat"); }

bool TAgressorDataSerie::IsClosedByMeasure(const QuoteRec& bar) const {
  // The sign only says which side was stronger; the size closes the bar. With 700 bought and 1200
  // sold the imbalance is -500, which closes a bar whose Offset is 500.
  const std::int64_t imbalance = bar.nAgrQtdBuy - bar.nAgrQtdSell;
  return (imbalance < 0 ? -imbalance : imbalance) >= m_DataSerieID.Offset;
}

std::int64_t TQtdDataSerie::AccumulateQuantity(const IntraSignal& trade) {
  m_Config.nLoteCount += trade.nQtd;
  return m_Config.nLoteCount;
}

std::int64_t TLoteDataSerie::AccumulateQuantity(const IntraSignal& trade) {
  // Whole lots are counted trade by trade: with a lot of 100, a trade of 250 adds 2. The lower
  // bound of 1 keeps an asset without a lot size from dividing by zero.
  m_Config.nLoteCount += trade.nQtd / std::max<std::int64_t>(m_Asset.Lote(), 1);
  return m_Config.nLoteCount;
}

void TQtdDataSerie::RebuildConfig() {
  ResetConfig();
  if (m_DataSerie->Count() > 0 && m_Asset.Lote() > 0) {
    m_Config.nLoteCount = ItemOf<QuoteRec>(*m_DataSerie, m_DataSerie->Count() - 1).nQtd;
  }
}

void TLoteDataSerie::RebuildConfig() {
  ResetConfig();
  // With no bar to read, or no positive lot size to divide by, the count stays as ResetConfig left
  // it.
  if (m_DataSerie->Count() > 0 && m_Asset.Lote() > 0) {
    m_Config.nLoteCount = ItemOf<QuoteRec>(*m_DataSerie, m_DataSerie->Count() - 1).nQtd / m_Asset.Lote();
  }
}

// After-market bars start a measure of their own too, which nothing reads.
QuoteRec TActivityDataSerie::NewBarOf(const IntraSignal& trade, bool) {
  QuoteRec bar;
  bar.dtDate = trade.dtDate;
  bar.nQuoteNumber = trade.nTradeNumber;
  // All four prices start at the trade's own, so a bar of a single trade is already a complete
  // candle.
  bar.dOpen = bar.dMax = bar.dMin = bar.dClose = trade.dPrice;
  // This only clears the running count; the trade's quantity enters it through TakeRegularTrade.
  StartMeasure();
  AddTradeToCandle(bar, trade);
  return bar;
}

}  // namespace velmar

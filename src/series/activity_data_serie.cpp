#include "series/activity_data_serie.h"

#include <optional>

#include "assets/custom_asset.h"
#include "series/bar_building.h"

namespace velmar {

TActivityDataSerie::TActivityDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel,
                                       TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                                       std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TCustomDataSerie(a_Data, BasicDataSerie, a_nLevel, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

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
  const std::int64_t imbalance = bar.nAgrQtdBuy - bar.nAgrQtdSell;
  return (imbalance < 0 ? -imbalance : imbalance) >= m_DataSerieID.Offset;
}

std::int64_t TQtdDataSerie::AccumulateQuantity(const IntraSignal& trade) {
  m_Config.nLoteCount += trade.nQtd;
  return m_Config.nLoteCount;
}

std::int64_t TLoteDataSerie::AccumulateQuantity(const IntraSignal& trade) {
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
  if (m_DataSerie->Count() > 0 && m_Asset.Lote() > 0) {
    m_Config.nLoteCount = ItemOf<QuoteRec>(*m_DataSerie, m_DataSerie->Count() - 1).nQtd / m_Asset.Lote();
  }
}

QuoteRec TActivityDataSerie::InitActivityCandle(const IntraSignal& trade) {
  QuoteRec bar;
  bar.dtDate = trade.dtDate;
  bar.nQuoteNumber = trade.nTradeNumber;
  bar.dOpen = bar.dMax = bar.dMin = bar.dClose = trade.dPrice;
  StartMeasure();
  AddTradeToCandle(bar, trade);
  return bar;
}

std::int32_t TActivityDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TBuildProgress progress(*this);
  TPageDataSerie* base = BaseToBuildFrom(GetBaseSerie(), m_DataSerie.get(), progress);
  if (!base) return 0;
  TPageDataSerie& own = *m_DataSerie;
  const std::int32_t result = nStart != 0 ? own.Count() - 1 : 0;
  if (nStart == 0) {
    ResetConfig();
  } else if (KeepsRunningMeasure()) {
    RebuildConfig();
  }
  const std::int32_t count = base->Count();
  const std::int32_t first = std::clamp(nStart, 0, count - 1);
  TMarketSession session = m_Data.GetMarketSession(ItemOf<IntraSignal>(*base, first).dtDate);
  // The open bar and its index.
  std::optional<std::pair<std::int32_t, QuoteRec>> open;
  const auto writeBack = [&] {
    if (open) own.PutItem(open->first, open->second);
    open.reset();
  };
  const auto openNew = [&](const IntraSignal& trade) {
    const QuoteRec bar = InitActivityCandle(trade);
    open.emplace(own.Add(bar), bar);
  };
  const auto closeByMeasure = [&] {
    if (open && IsClosedByMeasure(open->second)) writeBack();
  };
  for (std::int32_t i = first; i < count; ++i) {
    const IntraSignal trade = ItemOf<IntraSignal>(*base, i);
    if (!session.IsInSession(trade.dtDate)) {
      writeBack();
      session = m_Data.GetMarketSession(trade.dtDate);
      openNew(trade);
      if (!session.IsInAfterMarket(trade.dtDate)) {
        Accumulate(trade);
        closeByMeasure();
      }
    } else if (session.IsInAfterMarket(trade.dtDate)) {
      if (open && !session.IsInAfterMarket(open->second.dtDate)) writeBack();
      if (open) {
        AddTradeToCandle(open->second, trade);
      } else {
        openNew(trade);
      }
    } else {
      if (open) {
        AddTradeToCandle(open->second, trade);
      } else {
        openNew(trade);
      }
      Accumulate(trade);
      closeByMeasure();
    }
    progress.Step(i, count);
  }
  writeBack();
  ResetLastAccessedQuote();
  progress.Done();
  return result;
}

std::int32_t TActivityDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  TTradeToAdd added;
  if (const std::int32_t read = ReadTradeToAdd(GetBaseSerie(), m_DataSerie.get(), m_Data, nIndex, added); read <= 0) {
    return read;
  }
  TPageDataSerie& own = *m_DataSerie;
  auto& [trade, session, last] = added;
  bool bJoins = false;
  if (!session.IsInAfterMarket(trade.dtDate)) {
    bJoins = last && !IsClosedByMeasure(*last) && session.IsInSession(last->dtDate);
  } else {
    bJoins = last && session.IsInAfterMarket(last->dtDate);
  }
  if (bJoins) {
    AddTradeToCandle(*last, trade);
    own.PutItem(own.Count() - 1, *last);
  } else {
    own.Add(InitActivityCandle(trade));
  }
  Accumulate(trade);
  ResetLastAccessedQuote();
  return own.Count() - 1;
}

}  // namespace velmar

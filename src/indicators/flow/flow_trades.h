// Reading trades of a trade series on the calculation thread: a trade by index or at the cursor, a page of trades at
// once, the index of a quote or a date, the earlier version of a trade that a notification under way edited or deleted,
// and the aggressor runs that the agent tables count.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "indicators/flow/flow_slices.h"
#include "model/market/serie_items.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {

// The quote that stands for none: a start before the first trade.
inline bool IsZeroQuote(const TQuoteIdentifier& qid) { return qid.dtDate == 0 && qid.nQuoteNumber == 0; }

// The trade at an index of the series; none outside it or without a series.
inline std::optional<IntraSignal> TradeAt(TCustomCalcPriceSGDB* Serie, std::int32_t nIndex) {
  if (!Serie || !Serie->DataSerie() || nIndex < 0 || nIndex >= Serie->GetSize()) return std::nullopt;
  TByteSpan item;
  if (!Serie->DataSerie()->GetData(nIndex, item) || item.size() < sizeof(IntraSignal)) return std::nullopt;
  IntraSignal trade;
  std::memcpy(static_cast<void*>(&trade), item.data(), sizeof(IntraSignal));
  return trade;
}

// The index of the first trade at or after a quote, which may be the series' size; 0 for the zero quote and for an
// empty series. Moves the cursor.
inline std::int32_t IndexOfQuote(TCustomCalcPriceSGDB* Serie, const TQuoteIdentifier& qid) {
  if (!Serie || Serie->GetSize() == 0 || IsZeroQuote(qid)) return 0;
  Serie->GoToQuoteID(qid);
  std::int32_t nIndex = Serie->CurrIndex();
  if (Serie->GetQuoteID() < qid) ++nIndex;
  return nIndex;
}

// The index of the first trade at or after a date, to the millisecond; 0 for an empty series. Moves the cursor.
inline std::int32_t IndexOfDate(TCustomCalcPriceSGDB* Serie, TDateTime dtDate) {
  if (!Serie || Serie->GetSize() == 0) return 0;
  Serie->GoToQuoteID({dtDate, 0});
  std::int32_t nIndex = Serie->CurrIndex();
  if (CompareDateTimeMS(Serie->GetDate(), dtDate) < 0) ++nIndex;
  return nIndex;
}

// A trade's aggressor and price, against which the next trade is told to continue its run: the same agent buying at a
// higher price, or selling at a lower one. A trade without an aggressor starts no run.
struct TAggressorRun {
  double dPrice = 0;
  std::int32_t nAggressor = 0;

  static TAggressorRun Of(const IntraSignal& Trade) {
    const std::int32_t nAggressor = Trade.TradeType == TTradeType::ttBuyer    ? Trade.nBuyAgent
                                    : Trade.TradeType == TTradeType::ttSeller ? Trade.nSellAgent
                                                                              : 0;
    return {Trade.dPrice, nAggressor};
  }

  bool ContinuedBy(const IntraSignal& Trade) const {
    if (nAggressor == 0) return false;
    if (Trade.TradeType == TTradeType::ttBuyer) return Trade.nBuyAgent == nAggressor && Trade.dPrice > dPrice;
    if (Trade.TradeType == TTradeType::ttSeller) return Trade.nSellAgent == nAggressor && Trade.dPrice < dPrice;
    return false;
  }
};

// The trades of the page that holds the cursor's trade, with the cursor's place in it.
struct TTradePage {
  TByteSpan Items;
  std::int32_t nPos = 0;
  std::int32_t nCount = 0;

  IntraSignal At(std::int32_t i) const {
    IntraSignal trade;
    std::memcpy(static_cast<void*>(&trade), Items.data() + static_cast<std::size_t>(i) * sizeof(IntraSignal),
                sizeof trade);
    return trade;
  }
};

inline TTradePage CursorPage(TCustomCalcPriceSGDB& Serie) {
  TTradePage page;
  page.Items = Serie.GetQuoteFrame(page.nPos, page.nCount);
  if (page.Items.size() < static_cast<std::size_t>(page.nCount) * sizeof(IntraSignal)) page = {};
  return page;
}

// How a walk over the trades ended.
enum class TTradeWalk : std::uint8_t {
  twDone,   // at the series' end, or stopped by the trade at hand
  twSpent,  // the slice's time ran out at a page's end, with trades left
};

// Walks the trades from index i page by page: OnTrade(trade) for each, which returns false to stop before that trade;
// OnPage() after each page, once the slice counted it. i is left at the first trade not taken.
template <class FTrade, class FPage>
TTradeWalk WalkTradePages(TCustomCalcPriceSGDB& Serie, std::int32_t& i, TFlowSlice& Slice, FTrade&& OnTrade,
                          FPage&& OnPage) {
  const std::int32_t nSize = Serie.GetSize();
  bool bSpent = false;
  while (i < nSize) {
    if (bSpent) return TTradeWalk::twSpent;
    Serie.SetCurrIndex(i);
    std::int32_t nPos = 0;
    std::int32_t nCount = 0;
    const TByteSpan frame = Serie.GetQuoteFrame(nPos, nCount);
    if (nCount <= 0 || nPos >= nCount) break;
    const std::size_t nItemSize = frame.size() / static_cast<std::size_t>(nCount);
    if (nItemSize < sizeof(IntraSignal)) break;
    const std::int32_t nPageStart = i;
    bool bStopped = false;
    for (; nPos < nCount && i < nSize; ++nPos, ++i) {
      IntraSignal trade;
      std::memcpy(static_cast<void*>(&trade), frame.data() + static_cast<std::size_t>(nPos) * nItemSize, sizeof trade);
      if (!OnTrade(trade)) {
        bStopped = true;
        break;
      }
    }
    bSpent = Slice.PageDone(i - nPageStart);
    OnPage();
    if (bStopped) break;
  }
  return TTradeWalk::twDone;
}

// The trade under the cursor; none outside the series.
inline std::optional<IntraSignal> CursorTrade(TCustomCalcPriceSGDB& Serie) {
  const TTradePage page = CursorPage(Serie);
  if (page.nCount <= 0 || page.nPos < 0 || page.nPos >= page.nCount) return std::nullopt;
  return page.At(page.nPos);
}

// The earlier version of the trade that the notification under way edited or deleted; none at any other time, and
// none from a series of anything but trades.
inline std::optional<IntraSignal> NotifiedOldTrade(const TCustomCalcPriceSGDB& Serie) {
  const TCustomDataSerie* data = Serie.DataSerie();
  if (!data || !data->DataSerieID().IsTradeSerie() || data->NotifiedOldItem().size() < sizeof(IntraSignal)) {
    return std::nullopt;
  }
  return ItemAs<IntraSignal>(data->NotifiedOldItem());
}
// The same for the series that sent a notification; none from a calculator.
inline std::optional<IntraSignal> NotifiedOldTrade(const TCustomCalcSGDB* Sender) {
  const auto* serie = dynamic_cast<const TCustomCalcPriceSGDB*>(Sender);
  return serie ? NotifiedOldTrade(*serie) : std::nullopt;
}

}  // namespace velmar

/*
 * Turns the base series' trades into bars, either in one pass from a given trade to the end or one
 * trade at a time. Both paths call the same hooks: StartSession ahead of a new session's first
 * bar, NewBarOf to open a bar, TakeRegularTrade once a regular trade is in it. The pass asks
 * Closes right after such a trade, while the single step asks it of the stored last bar when the
 * next trade comes, so a subclass must answer alike at both moments.
 */
#include "series/session_bar_data_serie.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "series/bar_building.h"

namespace velmar {

std::int32_t TSessionBarDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TBuildProgress progress(*this);
  TPageDataSerie* base = BaseToBuildFrom(GetBaseSerie(), m_DataSerie.get(), progress);
  if (!base) return 0;
  TPageDataSerie& own = *m_DataSerie;
  // Taken before any bar is added: a later build over 8 stored bars returns 7.
  const std::int32_t result = nStart != 0 ? own.Count() - 1 : 0;
  if (nStart == 0) {
    ResetConfig();
  } else if (RestoresStateToBuildOn()) {
    RebuildConfig();
  }
  const std::int32_t count = base->Count();
  const std::int32_t first = std::clamp(nStart, 0, count - 1);
  TMarketSession session = m_Data.GetMarketSession(ItemOf<IntraSignal>(*base, first).dtDate);
  // The open bar and its index; it reaches the series when it closes.
  std::optional<std::pair<std::int32_t, QuoteRec>> open;
  const auto writeBack = [&] {
    if (open) own.PutItem(open->first, open->second);
    open.reset();
  };
  const auto openNew = [&](const IntraSignal& trade, bool bAfterMarket) {
    const QuoteRec bar = NewBarOf(trade, bAfterMarket);
    // The bar is stored at once with its first trade, which fixes its index; later trades reach
    // just the local copy until writeBack stores it again.
    open.emplace(own.Add(bar), bar);
  };
  for (std::int32_t i = first; i < count; ++i) {
    const IntraSignal trade = ItemOf<IntraSignal>(*base, i);
    if (!session.IsInSession(trade.dtDate)) {
      StartSession();
      writeBack();
      session = m_Data.GetMarketSession(trade.dtDate);
    }
    if (session.IsInAfterMarket(trade.dtDate)) {
      // The first after-market trade ends the regular bar even if Closes has not.
      if (open && !session.IsInAfterMarket(open->second.dtDate)) writeBack();
      if (open) {
        AddTradeToCandle(open->second, trade);
      } else {
        openNew(trade, true);
      }
    } else {
      const bool bJoined = open.has_value();
      if (open) {
        AddTradeToCandle(open->second, trade);
      } else {
        openNew(trade, false);
      }
      TakeRegularTrade(trade, bJoined);
      if (Closes(open->second)) writeBack();
    }
    progress.Step(i, count);
  }
  // The last bar may still be open; without this its later trades would be missing from the
  // series.
  writeBack();
  ResetLastAccessedQuote();
  progress.Done();
  return result;
}

std::int32_t TSessionBarDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  TTradeToAdd added;
  if (const std::int32_t read = ReadTradeToAdd(GetBaseSerie(), m_DataSerie.get(), m_Data, nIndex, added); read <= 0) {
    return read;
  }
  TPageDataSerie& own = *m_DataSerie;
  auto& [trade, session, last] = added;
  const bool bAfterMarket = session.IsInAfterMarket(trade.dtDate);
  bool bJoins = false;
  if (bAfterMarket) {
    bJoins = last && session.IsInAfterMarket(last->dtDate);
  } else {
    const bool bOutside = !last || !session.IsInSession(last->dtDate);
    if (bOutside) StartSession();
    bJoins = !bOutside && !Closes(*last);
  }
  if (bJoins) {
    AddTradeToCandle(*last, trade);
    own.PutItem(own.Count() - 1, *last);
  } else {
    own.Add(NewBarOf(trade, bAfterMarket));
  }
  if (!bAfterMarket) TakeRegularTrade(trade, bJoins);
  ResetLastAccessedQuote();
  return own.Count() - 1;
}

}  // namespace velmar

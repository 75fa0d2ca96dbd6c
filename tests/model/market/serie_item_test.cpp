#include <gtest/gtest.h>

#include <utility>

#include "model/market/serie_items.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

const IntraSignal c_Trade{.dtDate = 46'385.5, .nTradeNumber = 7, .dPrice = 31.25, .nQtd = 300, .sVol = 9'375};
DailyQuoteRec Day() {
  DailyQuoteRec day;
  day.dtDate = 46'385;
  day.dClose = 31.25;
  day.dCloseAfter = 31.5;
  return day;
}
const DailyQuoteRec c_Day = Day();

// A trade is kept in place and a daily bar on the heap: both ways must keep the bytes through copies and moves.
TEST(SerieItem, KeepsItsRecordThroughCopiesAndMoves) {
  TSerieItem trade(c_Trade), day(c_Day);
  EXPECT_EQ(trade.Bytes().size(), 45u);
  EXPECT_EQ(day.Bytes().size(), sizeof(DailyQuoteRec));

  TSerieItem tradeCopy = trade, dayCopy = day;
  EXPECT_EQ(tradeCopy.As<IntraSignal>(), c_Trade);
  EXPECT_EQ(dayCopy.As<DailyQuoteRec>(), c_Day);

  TSerieItem movedTrade = std::move(tradeCopy), movedDay = std::move(dayCopy);
  EXPECT_EQ(movedTrade.As<IntraSignal>(), c_Trade);
  EXPECT_EQ(movedDay.As<DailyQuoteRec>(), c_Day);
  EXPECT_FALSE(tradeCopy);  // NOLINT(bugprone-use-after-move): a moved-from item is empty
  EXPECT_FALSE(dayCopy);    // NOLINT(bugprone-use-after-move)

  // Assigning across the two ways leaves only the new record.
  movedTrade = day;
  EXPECT_EQ(movedTrade.As<DailyQuoteRec>(), c_Day);
  movedDay = std::move(trade);
  EXPECT_EQ(movedDay.Bytes().size(), 45u);
  EXPECT_EQ(movedDay.As<IntraSignal>(), c_Trade);
  EXPECT_THROW(movedDay.As<DailyQuoteRec>(), EInvalidCast);
}

TEST(SerieItem, TakesRawBytesOfAnySize) {
  EXPECT_FALSE(TSerieItem());
  EXPECT_FALSE(TSerieItem(TBytes{}));
  const TSerieItem small(TBytes{1, 2, 3}), large(TBytes(200, 9));
  EXPECT_EQ(TBytes(small.Bytes().begin(), small.Bytes().end()), (TBytes{1, 2, 3}));
  EXPECT_EQ(TBytes(large.Bytes().begin(), large.Bytes().end()), TBytes(200, 9));
  EXPECT_THROW(small.As<IntraSignal>(), EInvalidCast);
}

}  // namespace
}  // namespace velmar

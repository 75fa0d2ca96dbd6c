/*
 * Checks that bars and trades keep their bytes, in the records themselves and in the item that
 * holds them. The first test gives the daily bar's fields distinct values, copies the bar into a
 * plain byte buffer and reads each value back at its expected offset. The others put records or
 * raw bytes into a TSerieItem, copy, move and overwrite it, then look at it through Bytes, As and
 * its test for empty. Two constant records, a trade and a daily bar, serve as shared input.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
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

// Copies the bytes out with memcpy because an offset need not suit the alignment of T. T must be
// trivially copyable, and the caller keeps offset plus sizeof(T) inside the buffer: the last count
// read below starts at 292 and ends at 296, the size of the bar.
template <class T>
T ReadAt(const std::uint8_t* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof(T));
  return value;
}

// The bars are stored raw in the page files: each field sits at its own byte offset, little-endian.
TEST(SerieRecords, BarsKeepTheLayoutOfThePageFiles) {
  DailyQuoteRec day;
  // Every field its own value, so that a field at another place reads wrong.
  double next = 1;
  // Hands out 1, 2, 3 and so on in the order of the statements: dtDate gets 1, nContOpen 17, the
  // doubles 18 to 32 and the counts 33 to 44. Whole numbers this small convert to the integer
  // types without loss.
  const auto number = [&] { return next++; };
  day.dtDate = number();
  day.nQuoteNumber = static_cast<std::uint32_t>(number());
  day.dOpen = number();
  day.dMax = number();
  day.dMin = number();
  day.dClose = number();
  day.sVolume = number();
  day.nQtd = static_cast<std::int64_t>(number());
  day.nNegocios = static_cast<std::uint32_t>(number());
  day.qtType = TQuoteType::qtAfterMarket;
  day.sAgrVolBuy = number();
  day.sAgrVolSell = number();
  day.nAgrQtdBuy = static_cast<std::int64_t>(number());
  day.nAgrQtdSell = static_cast<std::int64_t>(number());
  day.nAgrNegBuy = static_cast<std::uint32_t>(number());
  day.nAgrNegSell = static_cast<std::uint32_t>(number());
  day.sAjuste = number();
  day.nContOpen = static_cast<std::int64_t>(number());
  double* const doubles[] = {&day.dMarkPrice, &day.dOpenPre,       &day.dHighPre,       &day.dLowPre,
                             &day.dClosePre,  &day.dVolPre,        &day.dVolBuyerPre,   &day.dVolSellerPre,
                             &day.dOpenAfter, &day.dHighAfter,     &day.dLowAfter,      &day.dCloseAfter,
                             &day.dVolAfter,  &day.dVolBuyerAfter, &day.dVolSellerAfter};
  for (double* field : doubles) *field = number();
  std::uint32_t* const counts[] = {&day.nQtdPre,         &day.nNegociosPre,        &day.nQtdBuyerPre,
                                   &day.nQtdSellerPre,   &day.nNegociosBuyerPre,   &day.nNegociosSellerPre,
                                   &day.nQtdAfter,       &day.nNegociosAfter,      &day.nQtdBuyerAfter,
                                   &day.nQtdSellerAfter, &day.nNegociosBuyerAfter, &day.nNegociosSellerAfter};
  for (std::uint32_t* field : counts) *field = static_cast<std::uint32_t>(number());
  std::array<std::uint8_t, sizeof(DailyQuoteRec)> bytes{};
  std::memcpy(bytes.data(), &day, sizeof(day));
  const std::uint8_t* b = bytes.data();
  // QuoteRec, the first 128 bytes.
  EXPECT_EQ(ReadAt<double>(b, 0), day.dtDate);
  // The number ends at 12 and dOpen starts at 16, so four bytes of padding lie between them; three
  // more follow the one-byte type at 68. Padding is not compared.
  EXPECT_EQ(ReadAt<std::uint32_t>(b, 8), day.nQuoteNumber);
  const std::pair<std::size_t, double> bar[] = {{16, day.dOpen},       {24, day.dMax},    {32, day.dMin},
                                                {40, day.dClose},      {48, day.sVolume}, {72, day.sAgrVolBuy},
                                                {80, day.sAgrVolSell}, {112, day.sAjuste}};
  for (const auto& [offset, value] : bar) EXPECT_EQ(ReadAt<double>(b, offset), value) << offset;
  const std::pair<std::size_t, std::int64_t> wide[] = {
      {56, day.nQtd}, {88, day.nAgrQtdBuy}, {96, day.nAgrQtdSell}, {120, day.nContOpen}};
  for (const auto& [offset, value] : wide) EXPECT_EQ(ReadAt<std::int64_t>(b, offset), value) << offset;
  const std::pair<std::size_t, std::uint32_t> narrow[] = {
      {64, day.nNegocios}, {104, day.nAgrNegBuy}, {108, day.nAgrNegSell}};
  for (const auto& [offset, value] : narrow) EXPECT_EQ(ReadAt<std::uint32_t>(b, offset), value) << offset;
  EXPECT_EQ(b[68], 3);  // qtAfterMarket
  // The day's pre-market and after-market values after it.
  const std::pair<std::size_t, double> extra[] = {
      {128, day.dMarkPrice}, {136, day.dOpenPre},       {144, day.dHighPre},       {152, day.dLowPre},
      {160, day.dClosePre},  {168, day.dVolPre},        {184, day.dVolBuyerPre},   {192, day.dVolSellerPre},
      {216, day.dOpenAfter}, {224, day.dHighAfter},     {232, day.dLowAfter},      {240, day.dCloseAfter},
      {248, day.dVolAfter},  {264, day.dVolBuyerAfter}, {272, day.dVolSellerAfter}};
  for (const auto& [offset, value] : extra) EXPECT_EQ(ReadAt<double>(b, offset), value) << offset;
  // The four-byte counts come in pairs, which keeps the doubles on multiples of 8 without a gap:
  // 15 doubles and 12 counts make 168 bytes, and 128 + 168 gives the 296 expected below.
  const std::pair<std::size_t, std::uint32_t> extraCounts[] = {
      {176, day.nQtdPre},         {180, day.nNegociosPre},        {200, day.nQtdBuyerPre},
      {204, day.nQtdSellerPre},   {208, day.nNegociosBuyerPre},   {212, day.nNegociosSellerPre},
      {256, day.nQtdAfter},       {260, day.nNegociosAfter},      {280, day.nQtdBuyerAfter},
      {284, day.nQtdSellerAfter}, {288, day.nNegociosBuyerAfter}, {292, day.nNegociosSellerAfter}};
  for (const auto& [offset, value] : extraCounts) EXPECT_EQ(ReadAt<std::uint32_t>(b, offset), value) << offset;
  EXPECT_EQ(sizeof(QuoteRec), 128U);
  EXPECT_EQ(sizeof(DailyQuoteRec), 296U);
}

// A trade is kept in place and a daily bar on the heap: both ways must keep the bytes through copies and moves.
TEST(SerieItem, KeepsItsRecordThroughCopiesAndMoves) {
  TSerieItem trade(c_Trade), day(c_Day);
  // A trade has no padding: its last field, TradeType, is one byte at offset 44. Rounded up to a
  // multiple of 8 it would take 48.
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
  // This crosses the other way, from a heap record to one kept in place. The trade item is not
  // read again after the move.
  movedDay = std::move(trade);
  EXPECT_EQ(movedDay.Bytes().size(), 45u);
  EXPECT_EQ(movedDay.As<IntraSignal>(), c_Trade);
  // 45 bytes cannot fill a 296-byte bar, so As throws instead of reading past the end.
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

// A newer item copied over a kept one, of the same size or another, in place or not, leaves only the newer bytes.
TEST(SerieItem, CopiesANewerItemOverItsOwnOfAnySize) {
  // One item lives through the whole loop, so each copy meets what the previous one left: an equal
  // size, growth from 200 to 300, and shrinking to 49 and 3 before growing again. Each fill value
  // is new, so a leftover byte or a stale length would show.
  TSerieItem item(TBytes(200, 1));
  for (const TBytes& bytes :
       {TBytes(200, 2), TBytes(300, 3), TBytes(300, 4), TBytes(49, 5), TBytes(3, 6), TBytes(200, 7)}) {
    item.CopyFrom(bytes);
    EXPECT_EQ(TBytes(item.Bytes().begin(), item.Bytes().end()), bytes) << bytes.size();
  }
}

}  // namespace
}  // namespace velmar

/*
 * Checks that packed records and length-prefixed texts end up in the right bytes, and that input
 * cut short throws, leaving a reader set to Stay where it was. The record tests share one
 * template, which fills a buffer with a pattern and describes the expected item as a list of byte
 * moves. The other tests put single values at fixed offsets of an item or message and read them
 * back.
 */
#include "model/market/packed_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "model/market/serie_identifier.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

// A run of packed bytes and where it belongs in the item.
struct TMove {
  std::size_t nFrom;
  std::size_t nTo;
  std::size_t nCount;
};

// Reads a record whose neighbouring bytes all differ, and expects nothing but the moves in the item: all else is 0.
template <class Record>
void ExpectMapping(Record (*read)(TByteReader&), std::size_t size, std::initializer_list<TMove> moves,
                   TDateTime date = 0) {
  TBytes packed(size);
  // The pattern runs from 1 to 101 and starts over, so it holds no 0: a 0 in the item is a byte
  // that the reader did not fill from the record.
  for (std::size_t at = 0; at < size; ++at) packed[at] = at % 101 + 1;
  // The item starts with the date, for a record whose packed form carries none. Moves to offset 0
  // overwrite it.
  TBytes expected = ToBytes(RecordBytes(date));
  expected.resize(sizeof(Record));
  for (const TMove& move : moves) std::copy_n(packed.begin() + move.nFrom, move.nCount, expected.begin() + move.nTo);

  TByteReader in(packed);
  EXPECT_EQ(ToBytes(RecordBytes(read(in))), expected);
  EXPECT_EQ(in.Position(), size);

  TByteReader cut(TByteSpan(packed).first(size - 1), TShortRead::Stay);
  EXPECT_THROW(read(cut), EReadError);
  EXPECT_EQ(cut.Position(), 0U);
}

TEST(PackedItems, FillTheirFieldsAndRefuseACutRecord) {
  // The volume record has no packed date, so it must take day 45000 from this clock and drop the
  // half day.
  const test::TTestClock clock(45000.5);
  // These agent numbers are far beyond a million.
  ExpectMapping(ReadIntraSignal, 45, {{0, 0, 36}, {44, 44, 1}});
  // Packed byte 12 lands at 16, which leaves four zero bytes before the 8-byte fields. The last
  // packed byte, 104, goes back to 68, in front of the block at 72.
  ExpectMapping(ReadQuoteRec, 105, {{0, 0, 12}, {12, 16, 52}, {64, 72, 40}, {104, 68, 1}});
  ExpectMapping(ReadDailyQuoteRec, 285,
                {{0, 0, 8}, {8, 16, 52}, {60, 112, 16}, {76, 72, 40}, {116, 128, 168}, {284, 68, 1}});
  ExpectMapping(ReadPriceActionRec, 74, {{0, 0, 12}, {12, 16, 24}, {36, 40, 2}, {38, 48, 32}, {70, 80, 4}});
  ExpectMapping(ReadVolumeQuoteRec, 112, {{0, 8, 4}, {4, 16, 28}, {32, 48, 20}, {52, 72, 20}, {72, 96, 40}}, 45000);
}

TEST(PackedItems, KeepAgentsUpToAMillion) {
  for (const int sign : {1, -1}) {
    // The limit goes by magnitude and is inclusive: 1,000,001 becomes 0 and 1,000,000 is kept,
    // with either sign.
    const IntraSignal sent{.nBuyAgent = sign * 1'000'001, .nSellAgent = sign * 1'000'000};
    TByteReader in(RecordBytes(sent));
    const IntraSignal trade = ReadIntraSignal(in);
    EXPECT_EQ(trade.nBuyAgent, 0);
    EXPECT_EQ(trade.nSellAgent, sign * 1'000'000);
  }
}

TEST(PackedItems, AVolumeItemsTotalsReadAVolumeAQuantityAndACount) {
  TBytes item(136);
  // The totals are groups of 24 bytes with volume, quantity and trades: standard at 24, cross at
  // 48, auction at 72. So 56 is the cross quantity, 80 the auction quantity and 40 the standard
  // trade count.
  const double dCross = 1234.5;
  const std::int64_t nAuction = -7;
  std::memcpy(&item[48], &dCross, 8);
  item[56] = 9;
  std::memcpy(&item[80], &nAuction, 8);
  item[40] = 3;
  VolumeQuoteRec read;  // as a stored item holds it
  std::memcpy(&read, item.data(), sizeof read);
  EXPECT_EQ(read.Cross().Volume(), 1234.5);
  EXPECT_EQ(read.Cross().Quantity(), 9);
  EXPECT_EQ(read.Auction().Quantity(), -7);
  EXPECT_EQ(read.Standard().Trades(), 3u);
  EXPECT_EQ(read.Standard().Volume(), 0);
}

TEST(PackedItems, CountAVolumeItemsTradesFromItsThreeCounters) {
  TBytes item(136);
  // 1, 2 and 4 give a different sum for each choice of counters, so 7 shows that none was left
  // out.
  item[40] = 1;
  item[64] = 2;
  item[88] = 4;
  EXPECT_EQ((TDataSerieIdentifier{{}, TSerieLevel::lvVolume, 1}.GetItemTradeCount(item)), 7);
}

TEST(PackedItems, FindTheServerTimeInAnAliveMessage) {
  // The time is a double that starts at byte 2, and F8 3F as its top bytes makes 1.5. Nine bytes
  // cut off its last one.
  const TBytes payload{9, 9, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  EXPECT_EQ(AliveServerTime(payload), 1.5);
  EXPECT_THROW(AliveServerTime(TByteSpan(payload).first(9)), EReadError);
}

TEST(PackedTexts, CountBytesAndSurviveBadInput) {
  TByteWriter out;
  BufferWriteString2UTF8(out, "ç");
  // A 16-bit length ends at 65,535. The refusal must come before any byte is written, since Take
  // then finds the first text alone.
  EXPECT_THROW(BufferWriteString2UTF8(out, std::string(65'536, 'a')), EWriteError);
  EXPECT_EQ(out.Take(), (TBytes{2, 0, 0xC3, 0xA7}));

  const TLogCapture log;
  const TBytes message{2, 0, 0xC3, 0xA7, 1, 0, 0xFF, 3, 0, 'a', 'b'};
  TByteReader in(message, TShortRead::Stay);
  EXPECT_EQ(BufferReadString2UTF8(in), "ç");
  // The lone 0xFF is not UTF-8, so it gives an empty text and a log line. Its byte is still
  // consumed, and the next text starts at 7.
  EXPECT_EQ(BufferReadString2UTF8(in), "");
  EXPECT_TRUE(log.Contains("#Silent#BufferReadString2UTF8: nStart: 6 | ")) << log.Text();
  EXPECT_THROW(BufferReadString2UTF8(in), EReadError);
  EXPECT_EQ(in.Position(), 7U);
  // One byte is left from here, half of a length.
  in.Seek(10);
  EXPECT_THROW(BufferReadString2UTF8(in), EReadError);
}

}  // namespace
}  // namespace velmar

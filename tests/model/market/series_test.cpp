/*
 * Pins down what stored series depend on: where the fields of a record lie, how quote identifiers
 * sort, step and are read from bytes, and which item size and file extension a series gets. The
 * series identifier ties these together, since its level and offset decide how raw item bytes are
 * measured, compared, cloned and read. Further tests hold hashes to the same rule as equality, and
 * the last two fix the texts written for identifiers, requests, trades and quotes. Dates are
 * doubles counted in days, and identifiers compare them by the millisecond.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_set>

#include "core/translator.h"
#include "logging/structured_log.h"
#include "model/market/asset_keys.h"
#include "model/market/iv_rank.h"
#include "model/market/serie_item_texts.h"
#include "model/market/serie_requests.h"
#include "platform/exceptions.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

using enum TSerieLevel;

const TAssetIdentifier c_Petr{"PETR4", 'B'};
constexpr TDateTime c_dtNoon = 45000.5;  // 15 March 2023

// Subtracts the record's address from that of each field, in the order given. The fields must be
// members of that same record object, passed by reference; a copy would give a meaningless
// distance.
template <class Record, class... Fields>
std::vector<std::ptrdiff_t> Offsets(const Record& record, const Fields&... fields) {
  return {(reinterpret_cast<const char*>(&fields) - reinterpret_cast<const char*>(&record))...};
}

TEST(SerieItems, LieAsInThePageFiles) {
  using TOffsets = std::vector<std::ptrdiff_t>;
  // The eight-byte fields start at 12, 20 and 28, off their natural alignment, so an ordinary
  // reference must not be bound to them. That is why offsetof is used here and not the helper
  // above.
  EXPECT_EQ((TOffsets{offsetof(IntraSignal, nTradeNumber), offsetof(IntraSignal, dPrice), offsetof(IntraSignal, nQtd),
                      offsetof(IntraSignal, sVol), offsetof(IntraSignal, nBuyAgent), offsetof(IntraSignal, nSellAgent),
                      offsetof(IntraSignal, TradeType)}),
            (TOffsets{8, 12, 20, 28, 36, 40, 44}));

  // The first 296 bytes match DailyQuoteRec; the signal only adds TradeType, nLastTradeQnt and
  // bIsUpdate behind them.
  const DailyQuoteSignalRec d;
  EXPECT_EQ(Offsets(d, d.dtDate, d.nQuoteNumber, d.dOpen, d.dMax, d.dMin, d.dClose, d.sVolume, d.nQtd, d.nNegocios,
                    d.qtType, d.sAgrVolBuy, d.sAgrVolSell, d.nAgrQtdBuy, d.nAgrQtdSell, d.nAgrNegBuy, d.nAgrNegSell,
                    d.sAjuste, d.nContOpen, d.dMarkPrice),
            (TOffsets{0, 8, 16, 24, 32, 40, 48, 56, 64, 68, 72, 80, 88, 96, 104, 108, 112, 120, 128}));
  EXPECT_EQ(
      Offsets(d, d.dOpenPre, d.dHighPre, d.dLowPre, d.dClosePre, d.dVolPre, d.nQtdPre, d.nNegociosPre, d.dVolBuyerPre,
              d.dVolSellerPre, d.nQtdBuyerPre, d.nQtdSellerPre, d.nNegociosBuyerPre, d.nNegociosSellerPre),
      (TOffsets{136, 144, 152, 160, 168, 176, 180, 184, 192, 200, 204, 208, 212}));
  EXPECT_EQ(Offsets(d, d.dOpenAfter, d.dHighAfter, d.dLowAfter, d.dCloseAfter, d.dVolAfter, d.nQtdAfter,
                    d.nNegociosAfter, d.dVolBuyerAfter, d.dVolSellerAfter, d.nQtdBuyerAfter, d.nQtdSellerAfter,
                    d.nNegociosBuyerAfter, d.nNegociosSellerAfter, d.TradeType, d.nLastTradeQnt, d.bIsUpdate),
            (TOffsets{216, 224, 232, 240, 248, 256, 260, 264, 272, 280, 284, 288, 292, 296, 304, 312}));

  // arBuyHeat takes the 35 bytes from 120 to 155, and arBuyPrice the 280 bytes from 192 to 472.
  // Another 280 for arSellPrice ends at 752, the item size expected of lvBookMap below.
  const BMCotacao m;
  EXPECT_EQ(Offsets(m, m.dOpen, m.dMax, m.dMin, m.dClose, m.sVolume, m.nQtd, m.nNegocios, m.sAgrVolBuy, m.sAgrVolSell,
                    m.nAgrQtdBuy, m.nAgrQtdSell, m.nAgrNegBuy, m.nAgrNegSell, m.sBuyPrice, m.sSellPrice, m.arBuyHeat,
                    m.arSellHeat, m.arBuyPrice, m.arSellPrice),
            (TOffsets{8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 100, 104, 112, 120, 155, 192, 472}));
}

TEST(QuoteIdentifier, OrdersByMillisecondThenUnsignedNumber) {
  EXPECT_EQ((TQuoteIdentifier{c_dtNoon, 7}), (TQuoteIdentifier{c_dtNoon + 0.3 * OneMillisecond, 7}));
  // As a signed number 0x80000000 would be negative and sort before 1.
  EXPECT_LT((TQuoteIdentifier{c_dtNoon, 1}), (TQuoteIdentifier{c_dtNoon, 0x80000000}));
  EXPECT_GT((TQuoteIdentifier{c_dtNoon + OneMillisecond, 0}), (TQuoteIdentifier{c_dtNoon, 0xFFFFFFFF}));
  // The identifiers are equal here, so the asset decides: VALE3 sorts after PETR4.
  EXPECT_EQ(CompareQuoteIDAndAsset({c_dtNoon}, {c_dtNoon}, {"VALE3", 'B'}, c_Petr), 1);
}

// A date from outside may be no number; the identifiers must still sort and key a set.
TEST(QuoteIdentifier, ADateThatIsNoNumberKeepsTheOrderStrict) {
  // With a plain "less than", NaN would seem equivalent to each date and break the strict order
  // std::set relies on. It is therefore equal to itself and above a real date, so the set below
  // keeps one NaN, noon and the invalid identifier.
  const TQuoteIdentifier nan{std::numeric_limits<double>::quiet_NaN(), 3};
  const TQuoteIdentifier noon{c_dtNoon, 3};
  EXPECT_EQ(CompareQuoteID(nan, nan), 0);
  EXPECT_EQ(CompareQuoteID(nan, noon), 1);
  EXPECT_EQ(CompareQuoteID(noon, nan), -1);
  EXPECT_EQ(std::set({nan, noon, nan, TQuoteIdentifier::Invalid()}).size(), 3u);
}

TEST(QuoteIdentifier, StepsAcrossMilliseconds) {
  const TQuoteIdentifier first{c_dtNoon, 0};
  // Number 0 has nothing below it in its millisecond, so Prior borrows one and goes to the highest
  // unsigned number there; Next carries back the same way.
  EXPECT_EQ(first.Prior(), (TQuoteIdentifier{c_dtNoon - OneMillisecond, 0xFFFFFFFF}));
  EXPECT_EQ(first.Prior().Next(), first);
  EXPECT_EQ(first.Next().Prior(), first);
  // At date 0.5 there is no such borrowing: the result is the default identifier.
  EXPECT_EQ((TQuoteIdentifier{0.5, 0}.Prior()), TQuoteIdentifier{});
}

TEST(QuoteIdentifier, IsReadFromTheHeadOfAStoredItem) {
  // 45000.5 as a little-endian double, then 7, then a field of the item that is not part of the identifier.
  const std::uint8_t item[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0xF9, 0xE5, 0x40, 0x07, 0x00, 0x00, 0x00, 0xAA};
  EXPECT_EQ(StoredQuoteID(item), (TQuoteIdentifier{c_dtNoon, 7}));
  // An identifier needs 8 bytes of date and 4 of number, so 11 bytes are one too few.
  EXPECT_THROW(StoredQuoteID(TByteSpan(item).first(11)), EReadError);
}

TEST(SerieIdentifier, ChoosesItemAndFileByLevel) {
  // The level alone does not settle the size: lvTrade with offset 1 holds raw trades of 45 bytes,
  // with offset 5 bars of 128. An unknown level such as 99 falls back to 128 and ".non".
  const std::tuple<TSerieLevel, int, std::size_t, std::string> cases[] = {
      {lvTrade, 1, 45, ".trd"},   {lvTrade, 5, 128, ".trd"},      {lvMinute, 1, 128, ".min"},
      {lvWeek, 2, 296, ".wekV1"}, {lvPriceAction, 9, 88, ".prc"}, {lvVolume, 1, 136, ".non"},
      {lvVolume, 2, 128, ".non"}, {lvBookMap, 3, 752, ".bkm"},    {TSerieLevel{99}, 1, 128, ".non"}};
  for (const auto& [level, offset, size, extension] : cases) {
    const TDataSerieIdentifier id{c_Petr, level, offset};
    EXPECT_EQ(id.GetItemSize(), size) << id.ToString();
    EXPECT_EQ(id.GetFileExtension(), extension) << id.ToString();
  }
}

TEST(Keys, HashOnlyWhatTheyCompare) {
  const TDataSerieIdentifier plain{c_Petr, lvMinute, 5};
  // Three go in and two stay: the entry ending in false, true counts as the same key as plain,
  // while a 2 in the fourth place makes another key.
  const std::unordered_set<TDataSerieIdentifier> series{
      plain, {c_Petr, lvMinute, 5, 1, false, true}, {c_Petr, lvMinute, 5, 2}};
  EXPECT_EQ(series.size(), 2U);

  const TDateTime nearly = c_dtNoon + 0.3 * OneMillisecond;
  EXPECT_TRUE((std::unordered_set<TAssetDate>{{c_Petr, c_dtNoon}}.contains({c_Petr, nearly})));
  const auto maturity = TIVRankSubscribeType::stMaturity;
  // Dates 0.3 ms apart compare equal, so they must hash equal too. Hashing the raw double would
  // put equal keys in different buckets, and lookups would miss them.
  EXPECT_EQ(std::hash<TIVRankKey>{}({maturity, c_dtNoon}), std::hash<TIVRankKey>{}({maturity, nearly}));
  EXPECT_EQ(std::hash<TAssetDate>{}({c_Petr, c_dtNoon}), std::hash<TAssetDate>{}({c_Petr, nearly}));
  EXPECT_EQ(std::hash<TDataSerieIdentifier>{}(plain),
            std::hash<TDataSerieIdentifier>{}({c_Petr, lvMinute, 5, 1, false, true}));
}

TEST(SerieItems, AreTheSameByTheirSeriesRule) {
  const auto daily = TDataSerieIdentifier::CreateDailySerie(c_Petr);
  const TDataSerieIdentifier minutes{c_Petr, lvMinute, 1};
  DailyQuoteRec a;
  a.dtDate = c_dtNoon;
  DailyQuoteRec b = a;
  b.dtDate += 0.3 * OneMillisecond;
  // A byte-by-byte comparison would fail on this padding byte and on the shifted date, though the
  // items mean the same.
  b.Padding1.arBytes[0] = 0xCC;
  EXPECT_TRUE(minutes.SameItem(RecordBytes(a), RecordBytes(b)));

  // Open contracts, at offset 120, count for a minute bar but not for a daily one. The
  // after-market count changed next lies at 292, past the 128 bytes of a minute item, and does
  // count for the daily bar.
  b.nContOpen = 9;
  EXPECT_TRUE(daily.SameItem(RecordBytes(a), RecordBytes(b)));
  EXPECT_FALSE(minutes.SameItem(RecordBytes(a), RecordBytes(b)));
  b.nNegociosSellerAfter = 1;
  EXPECT_FALSE(daily.SameItem(RecordBytes(a), RecordBytes(b)));

  const IntraSignal noPrice{.dPrice = NaN};
  // Prices compare as numbers, so a NaN price makes a trade differ even from itself.
  EXPECT_FALSE(SameItem(noPrice, noPrice));
}

TEST(SerieItems, AreCopiedAndReadWithinTheirSize) {
  const auto trades = TDataSerieIdentifier::CreateTradeSerie(c_Petr);
  const IntraSignal trade{.dPrice = 31.5};
  const auto quote = TDataSerieQuote::Create(trades, RecordBytes(trade), true);
  EXPECT_EQ(trades.GetItemClose(quote.pQuote.Bytes()), 31.5);
  EXPECT_EQ(trades.GetItemTradeCount(quote.pQuote.Bytes()), 1);
  EXPECT_THROW(quote.pQuote.As<QuoteRec>(), EInvalidCast);
  EXPECT_THROW(TDataSerieIdentifier::CreateDailySerie(c_Petr).CloneItem(RecordBytes(trade)), EInvalidCast);
  EXPECT_FALSE(TDataSerieQuote::Create(trades, {}, false).pQuote);
  // No bytes read as a close of 0, without an exception.
  EXPECT_EQ(trades.GetItemClose({}), 0);
}

TEST(SerieTexts, HaveTheirFixedForms) {
  UseLanguage(TVelmarLanguage::EN_US);
  const TDataSerieIdentifier id{{"BTC/USDT", '+'}, lvMinute, 5};
  EXPECT_EQ(id.ToString(), "[BTC/USDT_+_0][5, 1 Minute AF NA]");
  // The key text replaces the slash with "$2F", 2F being its character code in hexadecimal; the
  // two other texts keep the slash.
  EXPECT_EQ(id.ToKeyText(), "BTC$2FUSDT_+_0_1_5_1_1_0");
  EXPECT_EQ(DataSerieKeyToStr(id).ToString(), " [BTC/USDT_+_0][5, 1 1 AF NA]");
  EXPECT_EQ(LevelToDisplayStr(lvBookMap), "Flow Map");
  EXPECT_EQ(LevelToDisplayStr(lvVolume), "None");

  DataSerieRequest request{id, {c_dtNoon, 3}, TQuoteIdentifier::Invalid(), 20};
  EXPECT_EQ(DataSerieRangeToStr(request), id.ToString() + "[03/15/2023 12:00:00.000(3) - 01/01/1001(-1)][20]");
  request.lstBatches.emplace(3);
  EXPECT_TRUE(DataSerieRangeToStr(request).ends_with("][20/3]"));

  // 4,000,000,000 is beyond a signed 32-bit number and would print as -294967296. The short text
  // writes 7 ms as ".7" without leading zeros, and the long one leaves the milliseconds out.
  const IntraSignal trade{c_dtNoon + 7 * OneMillisecond, 4'000'000'000, 31.5, 100, 3150, 8, 3,
                          TTradeType::ttOffExchangeBuyer};
  EXPECT_EQ(TradeRecToStr(trade), "[Trade: (03/15/2023 12:00:00.7 | 4000000000 | 31.5 | 100 | 3150)]");
  const std::string text =
      " dtDate=03/15/2023 12:00:00 nTradeNumber=4000000000 dPrice=31.5 nQtd=100 sVol=3150 nBuyAgent=8"
      " nSellAgent=3 TradeType=Buyer";
  EXPECT_EQ(IntraSignalToStr(trade), text);
  // A trade lies where its page puts it, at any address: its fields are read without a reference to them.
  alignas(IntraSignal) std::array<unsigned char, sizeof(IntraSignal) + 1> page{};
  // One byte past an aligned start is an odd address; the array has one spare byte so that the
  // trade still fits.
  std::memcpy(page.data() + 1, &trade, sizeof trade);
  EXPECT_EQ(IntraSignalToStr(*reinterpret_cast<const IntraSignal*>(page.data() + 1)), text);
  EXPECT_EQ(QuoteRecToStr({.dtDate = NaN}), "[Quote: (NAN.0(0) 0 | 0 | 0 | 0 | 0 | 0 | 0)]");
}

TEST(SerieTexts, LogAFullQuoteAsOneStructuredEntry) {
  const TLogCapture log;
  DailyQuoteSignalRec signal;
  signal.dtDate = c_dtNoon;
  signal.dOpen = 1.5;
  signal.nLastTradeQnt = 5'000'000'000;
  signal.bIsUpdate = true;
  signal.nNegociosSellerAfter = 9;
  // The percent sign must come out as it went in, not be taken for a format. 5,000,000,000 needs
  // more than 32 bits, and the last field set shows that the entry is not cut short.
  LogFullQuoteSignal(signal, "Daily: ", "100%", 2);
  EXPECT_TRUE(log.Contains("Daily: [2] 100%: dtDate=2023/03/15 12:00:00.000 nQuoteNumber=0 dOpen=1.5 ")) << log.Text();
  EXPECT_TRUE(log.Contains(" TradeType=0 nLastTradeQnt=5000000000 bIsUpdate=1 dMarkPrice=0 ")) << log.Text();
  EXPECT_TRUE(log.Contains(" nNegociosSellerAfter=9")) << log.Text();
}

}  // namespace
}  // namespace velmar

// The layouts of series items and closes, field by field.

#include "marketdata/protocol_asset.h"

#include <map>

#include "model/market/field_decoder.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using enum TBookSide;
using testing::FieldsAre;
using testing::Optional;

class ProtocolAsset : public testing::Test {
 protected:
  ProtocolAsset() { m_Asset.SetScales(100, 2); }

  TProtocolFieldDecoder& Payload(TFields fields) {
    m_Bytes = fields.U8(sandbox::kEtx).Bytes();
    m_Decoder.Reset(m_Bytes);
    return m_Decoder;
  }

  TSerieSignal Quote(std::uint8_t level, std::uint8_t type, std::optional<std::int64_t> mask, const TFields& fields) {
    const SerieQuote quote{
        .nMask = mask.value_or(0), .Serie = {.nLevel = level}, .nType = type, .bFull = !mask, .Fields = fields};
    return m_Asset.ProcessDataSerieQuote(Payload(quote.Payload()), GetNanoTickCount());
  }

  // Each field holds its own number, so a field that is read out of place shows.
  static TFields Numbers(int first, int last) {
    TFields fields;
    for (int value = first; value <= last; ++value) fields.VarInt(value);
    return fields;
  }

  static TFields Date() { return TFields().VarInt(c_nNowCode); }

  static constexpr std::nullopt_t c_Full = std::nullopt;
  TLogCapture m_Log;
  TTestClock m_Clock{c_dtNow};
  TZephelProtocolAsset m_Asset{{}, 7, PETR4, PETR4, {}};
  TBytes m_Bytes;
  TProtocolFieldDecoder m_Decoder;
};

TEST_F(ProtocolAsset, ABarAndItsUpdates) {
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Quote(1, 2, 0, {}).Item));
  EXPECT_TRUE(m_Log.Contains("ProcessQuote : Quote NOT found"));

  QuoteRec expected{.dtDate = c_dtNow,
                    .nQuoteNumber = 1,
                    .dOpen = .02,
                    .dMax = .03,
                    .dMin = .04,
                    .dClose = .05,
                    .sVolume = .06,
                    .nQtd = 7,
                    .nNegocios = 8,
                    .qtType = TQuoteType::qtRegular,
                    .sAgrVolBuy = .09,
                    .sAgrVolSell = .10,
                    .nAgrQtdBuy = 11,
                    .nAgrQtdSell = 12,
                    .nAgrNegBuy = 13,
                    .nAgrNegSell = 14};
  EXPECT_EQ(std::get<QuoteRec>(Quote(1, 2, c_Full, Date().Append(Numbers(1, 14)).U8(2).Append(Date())).Item), expected);

  // The date, the close and the count of trades, which wraps; the stored values outlive a reset.
  m_Asset.Reset();
  const auto update = TFields().Raw(FromHex("81 83 FB"));
  Quote(1, 2, 0x10900, update);
  expected.dtDate = EncodeDateTime(2024, 1, 31, 10, 0, 0, 2);
  expected.dClose = .11;
  expected.nNegocios = 0xFFFFFFFE;
  EXPECT_EQ(std::get<QuoteRec>(Quote(1, 2, 0x10900, update).Item), expected);
}

// A date that the difference makes no date ends the message with an error; what was added before it stays.
TEST_F(ProtocolAsset, AnUpdateThatFailsKeepsWhatItAddedBeforeTheFailure) {
  Quote(1, 2, c_Full, MinuteBar{.nDate = c_nNowCode}.Fields());
  EXPECT_THROW(Quote(1, 2, 0x801, Numbers(1, 1).VarInt(61'000)), EConvertError);
  EXPECT_TRUE(
      m_Log.Contains(fmt::format("TZephelProtocolAsset.ProcessQuote :   PrevDate={} LastDate=0 DataSerieID={} "
                                 "DataType=Quote Full=False Found=True Error=",
                                 c_nNowCode, TDataSerieIdentifier{PETR4, TSerieLevel::lvMinute, 1}.ToString())));
  EXPECT_EQ(std::get<QuoteRec>(Quote(1, 2, 0, {}).Item).dClose, .06);
}

// The wire's "no value" is kept as it came, so a later difference adds to it.
TEST_F(ProtocolAsset, AMissingPriceStaysTheBaseOfTheNextDifference) {
  constexpr std::int64_t c_nNoValue = std::numeric_limits<std::int64_t>::min();
  Quote(1, 2, c_Full, MinuteBar{.nDate = c_nNowCode, .nClose = c_nNoValue}.Fields());
  EXPECT_EQ(std::get<QuoteRec>(Quote(1, 2, 0, {}).Item).dClose, INVALID_PRICE);
  EXPECT_EQ(std::get<QuoteRec>(Quote(1, 2, 0x800, TFields().VarInt(100)).Item).dClose,
            static_cast<double>(c_nNoValue + 100) / 100);
}

TEST_F(ProtocolAsset, TheDailySeriesHasTwoFieldsMoreThanOtherDailyBars) {
  const auto head = Date().Append(Numbers(1, 15)).U8(3);
  const auto tail = Numbers(16, 42).U8(2).Append(Date());
  const auto full = Quote(2, 1, c_Full, TFields(head).VarInt(500).U8(1).Append(tail));
  const auto bar = *std::get<const DailyQuoteSignalRec*>(full.Item);
  EXPECT_TRUE(full.bIsUpdate);
  EXPECT_EQ(std::tie(bar.dOpen, bar.dClose, bar.nQtd, bar.nContOpen, bar.sAjuste, bar.sAgrVolBuy, bar.nAgrNegSell),
            std::tuple(.01, .04, 6, 8, .09, .10, 15U));
  EXPECT_EQ(std::tie(bar.TradeType, bar.nLastTradeQnt, bar.dMarkPrice), std::tuple(TTradeType::ttSeller, 500, .16));
  EXPECT_EQ(std::tie(bar.dOpenPre, bar.nQtdPre, bar.dVolBuyerPre, bar.nNegociosSellerPre),
            std::tuple(.17, 22U, .24, 29U));
  EXPECT_EQ(std::tie(bar.dOpenAfter, bar.nQtdAfter, bar.nNegociosSellerAfter), std::tuple(.30, 35U, 42U));

  const auto weekly = *std::get<const DailyQuoteSignalRec*>(Quote(3, 1, c_Full, TFields(head).Append(tail)).Item);
  EXPECT_EQ(static_cast<const DailyQuoteRec&>(weekly), bar);

  // The mark price has the same bit in both, and the close does not.
  for (const auto& [level, closeBit] : {std::pair(2, 43), std::pair(3, 41)}) {
    const auto update = Quote(level, 1, std::int64_t{1} << closeBit | 1 << 28, Numbers(1, 2));
    const auto& changed = *std::get<const DailyQuoteSignalRec*>(update.Item);
    EXPECT_EQ(std::tie(changed.dClose, changed.dMarkPrice), std::tuple(.05, .18));
    EXPECT_FALSE(update.bIsUpdate);
  }
}

TEST_F(ProtocolAsset, WhatAnUpdateLeavesOutKeepsItsValueUntilTheScaleChanges) {
  const auto bar = [&](std::int64_t mask, const TFields& fields) {
    return *std::get<const DailyQuoteSignalRec*>(Quote(2, 1, mask, fields).Item);
  };
  Quote(2, 1, c_Full,
        Date().Append(Numbers(1, 15)).U8(3).VarInt(500).U8(0).Append(Numbers(16, 42)).U8(2).Append(Date()));
  constexpr std::int64_t c_nDate = std::int64_t{1} << 47;
  constexpr std::int64_t c_nClose = std::int64_t{1} << 43;

  const auto closed = bar(c_nClose, Numbers(2, 2));
  EXPECT_EQ(std::tie(closed.dtDate, closed.dOpen, closed.dClose, closed.dMarkPrice, closed.dCloseAfter),
            std::tuple(c_dtNow, .01, .06, .16, .33));

  // A second later, and then a trade that leaves the date out.
  const TDateTime later = EncodeDateTime(2024, 1, 31, 10, 0, 1, 0);
  EXPECT_EQ(bar(c_nDate, TFields().VarInt(1'000)).dtDate, later);
  const auto traded = bar(c_nClose, Numbers(1, 1));
  EXPECT_EQ(std::tie(traded.dtDate, traded.dOpen, traded.dClose), std::tuple(later, .01, .07));

  // Thousandths from now on: the prices that the update leaves out are read again.
  m_Asset.SetScales(100, 3);
  const auto rescaled = bar(c_nClose, Numbers(1, 1));
  EXPECT_EQ(std::tie(rescaled.dtDate, rescaled.dOpen, rescaled.dClose, rescaled.dMarkPrice, rescaled.dCloseAfter),
            std::tuple(later, .001, .008, .016, .033));
  EXPECT_EQ(std::tie(rescaled.sVolume, rescaled.nQtd, rescaled.nLastTradeQnt), std::tuple(.005, 6, 500));
}

// An update reads only what it carries, and its bar is the bar that a full message of the same values gives.
TEST_F(ProtocolAsset, AnUpdatedDailyBarIsTheFullBarOfItsValues) {
  // Each field holds its number but those given; the flag, field 18, is set or not.
  const auto fullDaily = [](std::map<int, int> changed, bool flag) {
    const auto value = [&](int field) { return changed.contains(field) ? changed[field] : field; };
    auto fields = Date();
    for (int field = 1; field <= 15; ++field) fields.VarInt(value(field));
    fields.U8(3).VarInt(value(17)).U8(flag);
    for (int field = 19; field <= 45; ++field) fields.VarInt(value(field));
    return fields.U8(2).Append(Date());
  };
  const auto fullBar = [&](std::map<int, int> changed, bool flag) {
    TZephelProtocolAsset asset{{}, 7, PETR4, PETR4, {}};
    asset.SetScales(100, 2);
    const SerieQuote quote{.Serie = {.nLevel = 2}, .nType = 1, .Fields = fullDaily(changed, flag)};
    const auto bytes = quote.Payload().U8(sandbox::kEtx).Bytes();
    TProtocolFieldDecoder decoder;
    decoder.Reset(bytes);
    return *std::get<const DailyQuoteSignalRec*>(asset.ProcessDataSerieQuote(decoder, GetNanoTickCount()).Item);
  };
  const auto expectBar = [](const TSerieSignal& signal, const DailyQuoteSignalRec& expected) {
    const auto& bar = *std::get<const DailyQuoteSignalRec*>(signal.Item);
    EXPECT_EQ(static_cast<const DailyQuoteRec&>(bar), static_cast<const DailyQuoteRec&>(expected));
    EXPECT_EQ(std::tie(bar.TradeType, bar.nLastTradeQnt, bar.bIsUpdate),
              std::tie(expected.TradeType, expected.nLastTradeQnt, expected.bIsUpdate));
  };
  const auto bit = [](int field) { return std::int64_t{1} << (47 - field); };
  Quote(2, 1, c_Full, fullDaily({}, false));

  // A price and an integer of the first group, one of the second, the trade's quantity and the last field of all.
  const auto update = Quote(2, 1, bit(4) | bit(7) | bit(13) | bit(17) | bit(25) | bit(45), Numbers(1, 6));
  const std::map<int, int> changed{{4, 5}, {7, 9}, {13, 16}, {17, 21}, {25, 30}, {45, 51}};
  expectBar(update, fullBar(changed, false));
  expectBar(Quote(2, 1, 0, {}), fullBar(changed, false));

  // The flag marks the message that carries it, and stays in the bar.
  const auto flagged = Quote(2, 1, bit(18), TFields().U8(1));
  EXPECT_TRUE(flagged.bIsUpdate);
  expectBar(flagged, fullBar(changed, true));
  const auto after = Quote(2, 1, bit(33), Numbers(1, 1));
  EXPECT_FALSE(after.bIsUpdate);
  auto more = changed;
  more[33] = 34;
  expectBar(after, fullBar(more, true));
}

TEST_F(ProtocolAsset, TheDailyBarIsLoggedOnceInFiveMinutesAtMost) {
  auto full = Date();
  for (int field = 1; field <= 15; ++field) full.VarInt(field);
  full.U8(3).VarInt(17).U8(0);
  for (int field = 19; field <= 45; ++field) full.VarInt(field);
  Quote(2, 1, c_Full, full.U8(2).Append(Date()));
  const auto logged = [&] { return m_Log.Count("TZephelProtocolAsset.ProcessDaily: [0] "); };
  EXPECT_EQ(logged(), 0);  // less than five minutes after the asset was made

  m_Clock.Advance(std::chrono::minutes(5));
  Quote(2, 1, 0, {});
  EXPECT_EQ(logged(), 1);
  Quote(2, 1, 0, {});
  m_Clock.Advance(std::chrono::seconds(299));
  Quote(2, 1, 0, {});
  EXPECT_EQ(logged(), 1);
  m_Clock.Advance(std::chrono::seconds(1));
  Quote(2, 1, 0, {});
  EXPECT_EQ(logged(), 2);
}

TEST_F(ProtocolAsset, SeriesThatTakeTurnsEachBuildOnTheirOwnValues) {
  const auto daily = [&](std::int64_t mask, const TFields& fields) {
    return *std::get<const DailyQuoteSignalRec*>(Quote(2, 1, mask, fields).Item);
  };
  const auto weekly = [&](std::int64_t mask, const TFields& fields) {
    return *std::get<const DailyQuoteSignalRec*>(Quote(3, 1, mask, fields).Item);
  };
  const auto bar = [&](std::int64_t mask, const TFields& fields) {
    return std::get<QuoteRec>(Quote(1, 2, mask, fields).Item);
  };
  const auto fullDaily = [](int first) {
    return Date()
        .Append(Numbers(first, first + 14))
        .U8(3)
        .VarInt(500)
        .U8(0)
        .Append(Numbers(16, 42))
        .U8(2)
        .Append(Date());
  };
  Quote(2, 1, c_Full, fullDaily(1));
  Quote(3, 1, c_Full, Date().Append(Numbers(11, 25)).U8(3).Append(Numbers(26, 52)).U8(2).Append(Date()));
  Quote(1, 2, c_Full, MinuteBar{.nDate = c_nNowCode}.Fields());

  // Each close is the fourth price of its series; the weekly bar's is two fields nearer the end.
  constexpr std::int64_t c_nDailyClose = std::int64_t{1} << 43;
  constexpr std::int64_t c_nWeeklyClose = std::int64_t{1} << 41;
  constexpr std::int64_t c_nBarClose = std::int64_t{1} << 11;
  for (const auto& [step, dailyClose, weeklyClose, barClose] :
       {std::tuple(2, .06, .16, .07), std::tuple(1, .07, .17, .08)}) {
    EXPECT_EQ(daily(c_nDailyClose, Numbers(step, step)).dClose, dailyClose);
    const auto week = weekly(c_nWeeklyClose, Numbers(step, step));
    EXPECT_EQ(std::tie(week.dOpen, week.dClose, week.dMarkPrice), std::tuple(.11, weeklyClose, .26));
    const auto quote = bar(c_nBarClose, Numbers(step, step));
    EXPECT_EQ(std::tie(quote.dOpen, quote.dClose), std::tuple(.02, barClose));
  }

  // A full bar replaces what was stored, and the next update adds to it.
  EXPECT_EQ(daily(0, TFields()).dClose, .07);
  Quote(2, 1, c_Full, fullDaily(31));
  const auto updated = daily(c_nDailyClose, Numbers(1, 1));
  EXPECT_EQ(std::tie(updated.dOpen, updated.dClose, updated.nLastTradeQnt), std::tuple(.31, .35, 500));
  EXPECT_EQ(weekly(0, TFields()).dClose, .17);
}

TEST_F(ProtocolAsset, PriceActionItemsTradesAndUnknownTypes) {
  const PriceActionRec item{.dtDate = c_dtNow,
                            .nQuoteNumber = 1,
                            .dPrice = .02,
                            .sVolume = .03,
                            .nQtd = 4,
                            .nNegocios = 5,
                            .sAgrVolBuy = .06,
                            .sAgrVolSell = .07,
                            .nAgrQtdBuy = 8,
                            .nAgrQtdSell = 9,
                            .nAgrNegBuy = 10,
                            .nAgrNegSell = 11};
  EXPECT_EQ(std::get<PriceActionRec>(Quote(15, 3, c_Full, Date().Append(Numbers(1, 11)).Append(Date())).Item), item);

  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(std::get<IntraSignal>(Quote(0, 0, c_Full, Date().Append(Numbers(1, 6)).U8(2).Append(Date())).Item),
              (IntraSignal{c_dtNow, 1, .02, 4, .0003, 5, 6, TTradeType::ttBuyer}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Quote(18, 4, c_Full, {}).Item));
  }
  EXPECT_EQ(m_Log.Count("Trade on ProcessQuote (082)"), 1);
  EXPECT_EQ(m_Log.Count("Do not Support DataSerieType"), 1);
}

TEST_F(ProtocolAsset, ATradeUpdateAddsWhatItsFlagsNameToTheLastTrade) {
  bool first = false;
  const auto trade = [&](std::uint32_t flags, const TFields& fields) {
    return m_Asset.ProcessDataSerieTrade(Payload(SerieTradeUpdate{.nFlags = flags, .Fields = fields}.Payload()), first);
  };
  // Agents beyond a million are no agents.
  const SerieFullTrade full{.nDate = c_nNowCode,
                            .nNumber = 1,
                            .nPrice = 2,
                            .nVolume = 3,
                            .nQuantity = 4,
                            .nBuyAgent = 2'000'000,
                            .nSellAgent = -1'000'001,
                            .nTradeType = 2};
  IntraSignal expected{c_dtNow, 1, .02, 400, .0003, 0, 0, TTradeType::ttBuyer};
  EXPECT_THAT(m_Asset.ProcessDataSerieTrade(Payload(full.Payload()), first), Optional(expected));
  EXPECT_TRUE(first);
  EXPECT_THAT(trade(0, {}), Optional(expected));
  EXPECT_FALSE(first);

  // Quantities already in the asset's units, and then in lots of 100.
  expected.nQtd = 405;
  EXPECT_THAT(trade(0x8008, TFields().VarInt(5)), Optional(expected));
  expected.nQtd = 905;
  EXPECT_THAT(trade(0x0008, TFields().VarInt(5)), Optional(expected));
  expected.nBuyAgent = 7;
  expected.nSellAgent = -3;
  EXPECT_THAT(trade(0x06, TFields().VarInt(7).VarInt(-3)), Optional(expected));
  // The date alone: five thousandths later.
  expected.dtDate = EncodeDateTime(2024, 1, 31, 10, 0, 0, 5);
  EXPECT_THAT(trade(0x80, TFields().VarInt(5)), Optional(expected));
  // The trade type wraps at a byte: 2 + 255 is 1.
  expected.TradeType = TTradeType{1};
  expected.dPrice = .01;
  EXPECT_THAT(trade(0x21, TFields().VarInt(-1).U8(255)), Optional(expected));
}

// A price's difference takes one to ten bytes, and may end the message or have more bytes behind it; the trade type
// read after it shows where the difference ended.
TEST_F(ProtocolAsset, ATradePriceAddsADifferenceOfEveryLength) {
  bool first = false;
  const auto trade = [&](const SerieFullTrade& full) {
    return m_Asset.ProcessDataSerieTrade(Payload(full.Payload()), first);
  };
  const auto update = [&](std::int64_t difference, bool more) {
    TFields fields = TFields().VarInt(difference).U8(1);
    if (more) fields.U32(0).U32(0);
    return m_Asset.ProcessDataSerieTrade(Payload(SerieTradeUpdate{.nFlags = 0x21, .Fields = fields}.Payload()), first);
  };
  ASSERT_TRUE(trade({.nPrice = 2, .nTradeType = 0}));
  std::uint64_t units = 2;  // the stored price wraps, as the wire's differences do
  std::uint8_t type = 0;
  // Each pair is the largest of its length and the first of the next one, of both signs.
  for (const std::int64_t difference : {std::int64_t{1},
                                        std::int64_t{-1},
                                        std::int64_t{63},
                                        std::int64_t{-64},
                                        std::int64_t{64},
                                        std::int64_t{-65},
                                        std::int64_t{8'191},
                                        std::int64_t{-8'192},
                                        std::int64_t{8'192},
                                        std::int64_t{-8'193},
                                        std::int64_t{1} << 20,
                                        -(std::int64_t{1} << 20),
                                        (std::int64_t{1} << 27) - 1,
                                        -(std::int64_t{1} << 27),
                                        std::int64_t{1} << 27,
                                        (std::int64_t{1} << 34) - 1,
                                        -(std::int64_t{1} << 34),
                                        (std::int64_t{1} << 41) - 1,
                                        std::int64_t{1} << 41,
                                        (std::int64_t{1} << 48) - 1,
                                        -(std::int64_t{1} << 48),
                                        (std::int64_t{1} << 55) - 1,
                                        -(std::int64_t{1} << 55),
                                        std::int64_t{1} << 55,
                                        -(std::int64_t{1} << 55) - 1,
                                        std::int64_t{1} << 62,
                                        -(std::int64_t{1} << 62)}) {
    for (const bool more : {false, true}) {
      units += static_cast<std::uint64_t>(difference);
      ++type;
      const auto next = update(difference, more);
      ASSERT_TRUE(next) << difference;
      EXPECT_DOUBLE_EQ(next->dPrice, static_cast<double>(static_cast<std::int64_t>(units)) / 100)
          << difference << " more=" << more;
      EXPECT_EQ(next->TradeType, TTradeType{type}) << difference << " more=" << more;
    }
  }

  // Differences that lead to the wire's "no value" and to the exchanges' marker, and from the marker to a price.
  for (const bool more : {false, true}) {
    ASSERT_TRUE(trade({.nPrice = std::numeric_limits<std::int64_t>::min() + 5, .nTradeType = 0}));
    EXPECT_EQ(update(-5, more)->dPrice, INVALID_PRICE) << more;
    ASSERT_TRUE(trade({.nPrice = -99'990, .nTradeType = 0}));
    EXPECT_EQ(update(-9, more)->dPrice, INVALID_PRICE) << more;
    EXPECT_EQ(update(1, more)->dPrice, -999.98) << more;
    EXPECT_EQ(update(-9'000, more)->dPrice, -1'089.98) << more;
  }
}

TEST_F(ProtocolAsset, ATradeDateThatLeadsNowhereDropsTheStoredTrade) {
  bool first = false;
  const auto trade = [&](const TFields& fields) { return m_Asset.ProcessDataSerieTrade(Payload(fields), first); };
  const auto full = [](int firstNumber) {
    return SerieFullTrade{.nDate = c_nNowCode,
                          .nNumber = firstNumber,
                          .nPrice = firstNumber + 1,
                          .nVolume = firstNumber + 2,
                          .nQuantity = firstNumber + 3,
                          .nBuyAgent = firstNumber + 4,
                          .nSellAgent = firstNumber + 5,
                          .nTradeType = 2}
        .Payload();
  };
  ASSERT_TRUE(trade(full(1)));
  EXPECT_TRUE(trade(SerieTradeUpdate{}.Payload()));

  // 61 seconds: the sum is no date, so the stored trade can no longer be built on.
  std::optional<IntraSignal> desynchronised;
  EXPECT_NO_THROW(desynchronised =
                      trade(SerieTradeUpdate{.nFlags = 0x80, .Fields = TFields().VarInt(61'000)}.Payload()));
  EXPECT_FALSE(desynchronised);
  EXPECT_TRUE(m_Log.Contains("[DateDesync]") && m_Log.Contains("[FORCE REMOVING]"));
  EXPECT_FALSE(trade(SerieTradeUpdate{.nFlags = 0x40, .Fields = TFields().VarInt(1)}.Payload()));
  EXPECT_TRUE(m_Log.Contains("ProcessDataSerieTrade : Quote NOT found"));

  // A full trade starts the series again, and updates build on it.
  EXPECT_THAT(trade(full(11)), Optional(testing::Field(&IntraSignal::nTradeNumber, 11U)));
  EXPECT_EQ(m_Log.Count("ProcessDataSerieTrade: [FirstQuoteSubscribe]"), 2);
  const auto next = trade(SerieTradeUpdate{.nFlags = 0xC0, .Fields = TFields().VarInt(1).VarInt(1)}.Payload());
  ASSERT_TRUE(next);
  EXPECT_EQ(std::tie(next->dtDate, next->nTradeNumber, next->dPrice),
            std::tuple(EncodeDateTime(2024, 1, 31, 10, 0, 0, 1), 12U, .12));
}

TEST_F(ProtocolAsset, ACloseMessageMayEndAfterAnyGroup) {
  auto fields = Numbers(101, 110);
  auto close = m_Asset.ProcessAssetClose(Payload(fields));
  EXPECT_EQ(std::tie(close.dLastDayClose, close.dAdjustedLast12MonthsClose, close.dtToday, close.dLastTriClose),
            std::tuple(1.01, .0110, DateOf(c_dtNow), 0.));

  close = m_Asset.ProcessAssetClose(Payload(fields.Append(Date()).Append(Numbers(111, 118))));
  EXPECT_EQ(std::tie(close.dtToday, close.dLastTriClose, close.dAdjustedLast6MonthsClose, close.dLastClose),
            std::tuple(c_dtNow, 1.11, .0118, 0.));
  EXPECT_EQ(std::tie(close.dAdjustedLastClose, close.dtLastTrade, close.dAfterLastClose, close.dAdjustedAfterLastClose),
            std::tuple(0., 0., INVALID_PRICE, INVALID_PRICE));

  close = m_Asset.ProcessAssetClose(Payload(fields.VarInt(123456).VarInt(120).Append(Date())));
  EXPECT_EQ(std::tie(close.dLastClose, close.dtLastTrade, close.dAfterLastClose),
            std::tuple(12.3456, c_dtNow, INVALID_PRICE));

  close = m_Asset.ProcessAssetClose(Payload(fields.Append(Numbers(121, 122))));
  EXPECT_EQ(std::tie(close.dAfterLastClose, close.dAdjustedAfterLastClose), std::tuple(1.21, .0122));
}

// A replayed asset: its records carry the name that the library asked by, except the tunnel, which keeps the server's.
TEST_F(ProtocolAsset, SingleEventsCarryTheTranslatedAssetAndTheTunnelTheServers) {
  const TAssetIdentifier served{"PETR4_17", 'I'};
  TZephelProtocolAsset asset({}, 8, served, PETR4, {.bIsReplay = true});
  asset.SetScales(100, 2);
  const auto payload = [&](const TFields& fields) -> TProtocolFieldDecoder& { return Payload(fields); };

  // Only the low 32 bits of the trade number.
  EXPECT_THAT(asset.ProcessTradeCancel(payload(Date().VarInt(0x1'0000'0009))), FieldsAre(c_dtNow, 9U, PETR4));
  EXPECT_THAT(asset.ProcessAssetState(payload(AssetState{.nState = 4, .nSince = c_nNowCode, .nReason = 2}.Payload())),
              FieldsAre(PETR4, TTickerState::tsAuctioned, c_dtNow, TStateChangeReason::scrT2));
  EXPECT_EQ(asset.ProcessAssetClose(payload(Numbers(101, 110))).AssetID, PETR4);

  // The auction's quantity is not in lots; its price is rounded to the asset's digits and checked for the marker.
  for (const auto& [raw, price] : {std::pair<std::int64_t, double>(1000, 10.0),
                                   {-99999, INVALID_PRICE},
                                   {-99998, -999.98},
                                   {std::numeric_limits<std::int64_t>::min(), INVALID_PRICE}}) {
    EXPECT_THAT(asset.ProcessTheoreticalPrice(payload(TFields().VarInt(raw).VarInt(5))), FieldsAre(PETR4, price, 5))
        << raw;
  }

  const auto tunnel = asset.ProcessTunnel(payload(TFields().Double(9.5).Double(11.5).Double(10.5)));
  EXPECT_THAT(tunnel, FieldsAre(served, 9.5, 11.5, 10.5));
  // After two doubles only the end byte is left: the third reads as 0, and nothing past the payload is read.
  EXPECT_THAT(asset.ProcessTunnel(payload(TFields().Double(9.5).Double(11.5))), FieldsAre(served, 9.5, 11.5, 0.));
}

TEST_F(ProtocolAsset, ATinyBookDifferenceWaitsForAFullOneOfItsSideAndMayGoBelowZero) {
  const auto tiny = [&](int side, std::int64_t price, std::int64_t lots, std::optional<int> full) {
    const TinyBook book{
        .bBuy = side == 1, .nPrice = price, .nLots = lots, .bFull = full ? std::optional<bool>(*full) : std::nullopt};
    return m_Asset.ProcessTinyBook(Payload(book.Payload()));
  };
  EXPECT_FALSE(tiny(1, 5, 2, 0));
  EXPECT_EQ(m_Log.Count("#Silent#TZephelProtocolAsset.ProcessTinyBook : Received Tiny Diff Buy and Not Full "), 1);
  EXPECT_TRUE(m_Log.Contains(" LastPrice=0 LastQtd=0 Price=0.05 Qtd=200"));
  EXPECT_EQ(m_Asset.RcvdQtdBuy(), 0);

  EXPECT_THAT(tiny(1, 1000, 3, 1), Optional(FieldsAre(PETR4, 10.00, 300, bsBuy, false)));
  // Without the last byte, a difference; the full book of the other side does not count.
  EXPECT_FALSE(tiny(0, 5, 2, std::nullopt));
  EXPECT_EQ(m_Log.Count("Received Tiny Diff Sell and Not Full "), 1);
  EXPECT_THAT(tiny(1, 5, -4, std::nullopt), Optional(FieldsAre(PETR4, 10.05, -100, bsBuy, false)));
  EXPECT_EQ(m_Log.Count("TZephelProtocolAsset.ProcessTinyBook : Negative sum : Ticker=PETR4 Side=Buy Qtd=-100 "
                        "LastQtd=300"),
            1);
  EXPECT_EQ(m_Asset.RcvdQtdBuy(), 2);
  EXPECT_EQ(m_Asset.RcvdQtdSell(), 0);

  EXPECT_THAT(tiny(0, -99999, 1, 1), Optional(FieldsAre(PETR4, INVALID_PRICE, 100, bsSell, false)));
}

// What a reset forgets: both sides of the tiny book, the offer book and the processor's notes. The series keep
// their last values (ABarAndItsUpdates).
TEST_F(ProtocolAsset, AResetForgetsTheTinyBookTheOfferBookAndTheNotesOfTheProcessor) {
  const auto tiny = [&](int side, std::optional<int> full) {
    const TinyBook book{
        .bBuy = side == 1, .nPrice = 1000, .nLots = 3, .bFull = full ? std::optional<bool>(*full) : std::nullopt};
    return m_Asset.ProcessTinyBook(Payload(book.Payload()));
  };
  const auto offer = [&] {
    return m_Asset.ProcessBookAddOffer(Payload(BookAddOffer{.bAbsolute = true, .nPosition = 0}.Payload()));
  };
  ASSERT_TRUE(tiny(1, 1));
  ASSERT_TRUE(tiny(0, 1));
  m_Asset.Watch() = {.nDailyLog = 1, .nTinyLog = 2, .nLastTinyReceived = 3, .nLastTradeReceived = 4};
  EXPECT_FALSE(offer());
  m_Asset.AddOfferBook();
  EXPECT_TRUE(offer());

  m_Asset.Reset();
  EXPECT_EQ(std::pair(m_Asset.RcvdQtdBuy(), m_Asset.RcvdQtdSell()), std::pair(0L, 0L));
  const auto& watch = m_Asset.Watch();
  EXPECT_EQ(std::tie(watch.nDailyLog, watch.nTinyLog, watch.nLastTinyReceived, watch.nLastTradeReceived),
            std::tuple(0, 0, 0, 0));
  EXPECT_FALSE(offer());
  // A difference on either side waits for a full tiny book again.
  EXPECT_FALSE(tiny(1, std::nullopt));
  EXPECT_FALSE(tiny(0, std::nullopt));
  EXPECT_THAT(tiny(0, 1), Optional(FieldsAre(PETR4, 10.00, 300, bsSell, false)));
}

TEST_F(ProtocolAsset, OnlyTheMostTradedFuturesAreWatchedForALaggingFeed) {
  for (const auto& [ticker, watched] : {std::pair("WINJ24", true),
                                        {"WDOF24", true},
                                        {"DOLF24", true},
                                        {"winj24", false},
                                        {"PETR4", false},
                                        {"XWIN", false}}) {
    EXPECT_EQ(TZephelProtocolAsset({}, 1, {ticker, 'F'}, {ticker, 'F'}, {}).CheckTiny(), watched) << ticker;
  }
}

TEST_F(ProtocolAsset, AnIVRankIsLoggedOnceUntilItIsClearedAndEachKeyOnItsOwn) {
  const TIVRankKey maturity{TIVRankSubscribeType::stMaturity, 3};
  const TIVRankKey rank{TIVRankSubscribeType::stIVRank, 0};
  EXPECT_FALSE(m_Asset.GetIVRankLogged(maturity));
  m_Asset.SetIVRankLogged(maturity, true);
  EXPECT_TRUE(m_Asset.GetIVRankLogged(maturity));
  EXPECT_FALSE(m_Asset.GetIVRankLogged(rank));
  m_Asset.SetIVRankLogged(maturity, false);
  EXPECT_FALSE(m_Asset.GetIVRankLogged(maturity));
}

// The last item of a series is kept for each kind of item, so an update of another kind finds nothing to build on.
TEST_F(ProtocolAsset, TheLastItemOfASeriesIsKeptApartForEachKindOfItem) {
  Quote(1, 2, c_Full, MinuteBar{.nDate = c_nNowCode}.Fields());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Quote(1, 3, 0x100, Numbers(1, 1)).Item));
  EXPECT_TRUE(std::holds_alternative<QuoteRec>(Quote(1, 2, 0x100, Numbers(1, 1)).Item));
}

TEST(ProtocolPrices, TheWiresNoValueAndTheExchangesMarkerAreNoPrice) {
  const TPriceScale cents(2);
  EXPECT_EQ(cents.Price(std::numeric_limits<std::int64_t>::min()), INVALID_PRICE);
  EXPECT_EQ(cents.Price(-99999), -999.99);
  EXPECT_EQ(CheckedPrice(cents.Price(-99999)), INVALID_PRICE);
  EXPECT_EQ(CheckedPrice(-999.994), INVALID_PRICE);
  for (const double price : {-999.98, -999.996, 999.99, -99.999}) EXPECT_EQ(CheckedPrice(price), price) << price;
  EXPECT_EQ(TPriceScale(3).Price(-99999), -99.999);
}

}  // namespace
}  // namespace velmar::test

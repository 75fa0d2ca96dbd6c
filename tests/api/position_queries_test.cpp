// The exports that read an account's positions, against an account that the test builds on the connector thread and a
// custody list that the test hands the routing manager as the routing client would.
#include <cstdlib>
#include <functional>
#include <limits>

#include "api/connector_thread.h"
#include "api/routing_globals.h"
#include "core/byte_reader.h"
#include "model/routing/position_records.h"
#include "routing_library.h"

namespace velmar::test {
namespace {

// Kept in 64 bits so that one above the greatest and one below the least 32-bit value can be
// computed without overflow.
constexpr std::int64_t c_nMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t c_nMin = std::numeric_limits<std::int32_t>::min();

// The account starts without any position. Each test hands in what it needs through the manager's
// intake, as reports, and then reads it back through the exports.
class PositionQueries : public TRoutingLibrary {
 protected:
  void SetUp() override {
    StartRouting();
    RunOn(g_nConnectorThreadID, [this] {
      // Taken on the connector thread and kept for the test's own thread, which makes the intake
      // calls. The fixture does not own the manager.
      m_Manager = g_Roteamento;
      // The account is there before any report that names 77 and "1001" is handed in.
      AddAccount(*AddBroker(77, "Corretora Setenta e Sete"), "1001", "Ana Lima");
    });
  }

  void TearDown() override { DLLFinalize(); }

  // Hands over a list of one. Broker and account stand on the list, so the custody record itself
  // needs only its asset and quantities.
  void GiveCustody(const KrovanAccountPositionRec& custody) {
    m_Manager->Intake().SafeAddAccountPositionList({.nBrokerID = 77, .strAccountID = "1001", .lstPosition = {custody}});
    // The intake is fed from the test's thread while the connector thread does the work, so a test
    // has to settle before it reads.
    Settle(g_nConnectorThreadID);
  }

  // An open position as the routing client hands it over: intraday, consolidated and the last event.
  void GiveOpenPosition(const std::string& ticker, std::int32_t hedge, std::int64_t eventID) {
    // The two positions differ in side, quantity and price, so a result shows which of them was
    // read: 100 bought at 30 intraday, 400 sold at 25 consolidated. Both quantities are given as
    // positive numbers, with the direction in the side.
    m_Manager->Intake().SafeAddOpenPosition(
        {.nBrokerID = 77,
         .strAccountID = "1001",
         .AssetID = {ticker, 'B'},
         .apIntraday = {.Side = TOrderSide::bosBuy, .nQtd = 100, .dAvgPrice = 30.0},
         .apConsolidated = {.Side = TOrderSide::bosSell, .nQtd = 400, .dAvgPrice = 25.0},
         .nHedgeID = hedge,
         .nLastEventID = eventID});
    Settle(g_nConnectorThreadID);
  }

  // Broker 78 stands for an account that does not exist. The account text is a literal, so the
  // returned pointer stays good.
  static TConnectorAccountIdentifier Account(std::int32_t broker = 77) {
    return {.Version = 0, .BrokerID = broker, .AccountID = u"1001", .SubAccountID = nullptr, .Reserved = 0};
  }

  TRoteamentoManager* m_Manager = nullptr;  // its SafeAdd calls may come from any thread
};

// The record's version and position type choose what is read; EventID is written by version 2 alone.
TEST_F(PositionQueries, TheSecondGenerationReadsThePositionTypeItsVersionNames) {
  GiveOpenPosition("PETR4", 0, 9001);
  struct TCase {
    const char* strName;
    std::uint8_t nVersion, nType;
    std::int32_t nResult;
    std::int64_t nQuantity, nEventID;
    double dPrice;
    std::uint8_t nSide;
  };
  // The first row asks for type 2 and still gets the intraday 100, because version 0 does not look
  // at the type. With version 1 the same type gives the consolidated sale, 400 turned into -400
  // with side 2. In the refused rows the expected values are the ones the record was filled with
  // beforehand.
  const TCase cases[] = {
      {"version 0 reads the intraday position", 0, 2, BV_OK, 100, -7, 30.0, 1},
      {"version 1, consolidated: a sale is a negative quantity", 1, 2, BV_OK, -400, -7, 25.0, 2},
      {"version 1, intraday", 1, 1, BV_OK, 100, -7, 30.0, 1},
      {"version 2 adds the event", 2, 2, BV_OK, -400, 9001, 25.0, 2},
      {"custody (0) is no type of the record", 1, 0, BV_OUT_OF_RANGE, -1, -7, -1, 9},
      {"nor is 3", 2, 3, BV_OUT_OF_RANGE, -1, -7, -1, 9},
      {"version 3", 3, 1, BV_VERSION_NOT_SUPPORTED, -1, -7, -1, 9},
  };
  for (const TCase& c : cases) {
    // The ticker is in lower case with blanks around it and still has to find PETR4. The values
    // -1, 9 and -7 are ones that the position does not have, so an untouched field can be
    // recognised.
    TConnectorTradingAccountPosition position{.Version = c.nVersion,
                                              .AccountID = Account(),
                                              .AssetID = {.Version = 0, .Ticker = u" petr4 ", .Exchange = u"B"},
                                              .OpenQuantity = -1,
                                              .OpenAveragePrice = -1,
                                              .OpenSide = 9,
                                              .PositionType = c.nType,
                                              .EventID = -7};
    EXPECT_EQ(GetPositionV2(&position), c.nResult) << c.strName;
    EXPECT_EQ(position.OpenQuantity, c.nQuantity) << c.strName;
    // Exact comparison works because 30 and 25 have exact binary forms and are expected back
    // unchanged.
    EXPECT_EQ(position.OpenAveragePrice, c.dPrice) << c.strName;
    EXPECT_EQ(position.OpenSide, c.nSide) << c.strName;
    EXPECT_EQ(position.EventID, c.nEventID) << c.strName;
  }
}

// The day's trades and the custody, as the server reported them, beside the open position.
TEST_F(PositionQueries, TheSecondGenerationCarriesTheDayAndTheCustody) {
  GiveOpenPosition("PETR4", 0, 1);
  // Buy and sell differ in both quantity and price, so sides that were swapped on the way would
  // show.
  m_Manager->Intake().SafeAddDailyPosition({.nBrokerID = 77,
                                            .strAccountID = "1001",
                                            .AssetID = {"PETR4", 'B'},
                                            .nIntradayBuyQtd = 150,
                                            .nIntradaySellQtd = 50,
                                            .dIntradayBuyAvgPrice = 29.5,
                                            .dIntradaySellAvgPrice = 31.0});
  Settle(g_nConnectorThreadID);
  // Every quantity is different, so each one can be traced to a single field of the record read
  // below.
  GiveCustody({.AssetID = {"PETR4", 'B'},
               .nQtd = 900,
               .nQtdD1 = 1,
               .nQtdD2 = 2,
               .nQtdD3 = 3,
               .nQtdBlocked = 4,
               .nQtdPending = 5,
               .nQtdAlloc = 6,
               .nQtdProvision = 7});
  TConnectorTradingAccountPosition position{
      .Version = 1, .AccountID = Account(), .AssetID = {.Ticker = u"PETR4", .Exchange = u"B"}, .PositionType = 1};
  ASSERT_EQ(GetPositionV2(&position), BV_OK);
  EXPECT_EQ(position.DailySellQuantity, 50);
  EXPECT_EQ(position.DailyAverageSellPrice, 31.0);
  EXPECT_EQ(position.DailyBuyQuantity, 150);
  EXPECT_EQ(position.DailyAverageBuyPrice, 29.5);
  // Listed in the order of the custody fields above, except that the total, 900, comes last.
  const std::int64_t custody[] = {position.DailyQuantityD1,        position.DailyQuantityD2,
                                  position.DailyQuantityD3,        position.DailyQuantityBlocked,
                                  position.DailyQuantityPending,   position.DailyQuantityAlloc,
                                  position.DailyQuantityProvision, position.DailyQuantity};
  EXPECT_THAT(custody, testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 900));
}

TEST_F(PositionQueries, TheSecondGenerationNamesWhatItCannotFind) {
  GiveOpenPosition("PETR4", 0, 1);
  struct TCase {
    const char* strName;
    TConnectorAccountIdentifier Account;
    const char16_t* pTicker;
    std::int32_t nResult;
  };
  // Each row has one thing wrong. The unknown broker is paired with the asset that is held, and
  // the asset that is not held with the known account, so the two answers cannot be confused.
  const TCase cases[] = {
      {"an unknown broker", Account(78), u"PETR4", BV_NOT_FOUND},
      {"an asset the account does not hold", Account(), u"VALE3", BV_NO_POSITION},
  };
  for (const TCase& c : cases) {
    TConnectorTradingAccountPosition position{
        .Version = 2, .AccountID = c.Account, .AssetID = {.Ticker = c.pTicker, .Exchange = u"B"}, .PositionType = 1};
    EXPECT_EQ(GetPositionV2(&position), c.nResult) << c.strName;
  }
  EXPECT_EQ(GetPositionV2(nullptr), BV_INVALID_ARGS);
}

// What one enumeration of assets delivered. It is passed by address through param and has to live
// until the export returns.
struct TOffered {
  std::vector<std::string> lstAssets;
  // The default lets every asset through; 1 stops after the first, as the size is compared once
  // the asset has been added.
  std::size_t nStopAfter = SIZE_MAX;
};

// Writes ticker, exchange, feed type and version as one text, "PETR4/B/0/0", and returns 0 when
// the host wants no more. It needs a real record behind param.
std::int32_t Offer(const TConnectorAssetIdentifier* asset, intptr_t param) {
  auto& offered = *reinterpret_cast<TOffered*>(param);
  offered.lstAssets.push_back(
      fmt::format("{}/{}/{}/{}", Narrow(asset->Ticker), Narrow(asset->Exchange), asset->FeedType, asset->Version));
  return offered.lstAssets.size() < offered.nStopAfter ? 1 : 0;
}

TEST_F(PositionQueries, TheAssetsOfAPositionAreOfferedUntilTheHostSaysStop) {
  GiveOpenPosition("PETR4", 0, 1);
  GiveOpenPosition("VALE3", 0, 2);
  const auto account = Account();
  TOffered all;
  EXPECT_EQ(EnumerateAllPositionAssets(&account, 0, reinterpret_cast<intptr_t>(&all), Offer), BV_OK);
  // Sorted first, so the test does not depend on the sequence in which the assets are offered.
  std::ranges::sort(all.lstAssets);
  EXPECT_THAT(all.lstAssets, testing::ElementsAre("PETR4/B/0/0", "VALE3/B/0/0"));

  TOffered first{.nStopAfter = 1};
  EXPECT_EQ(EnumerateAllPositionAssets(&account, 0, reinterpret_cast<intptr_t>(&first), Offer), BV_OK);
  // Only the number is checked, since either asset may come first. Stopping early is a success,
  // not an error.
  EXPECT_EQ(first.lstAssets.size(), 1U);

  const auto unknown = Account(78);
  TOffered none;
  EXPECT_EQ(EnumerateAllPositionAssets(&unknown, 0, reinterpret_cast<intptr_t>(&none), Offer), BV_NOT_FOUND);
  EXPECT_EQ(EnumerateAllPositionAssets(nullptr, 0, reinterpret_cast<intptr_t>(&none), Offer), BV_NOT_FOUND);
  // The account is valid here, so the answer is down to the missing callback.
  EXPECT_EQ(EnumerateAllPositionAssets(&account, 0, 0, nullptr), BV_INVALID_ARGS);
  EXPECT_TRUE(none.lstAssets.empty());
}

// The record's version and those of its identifiers are looked at before the account and the asset they name.
TEST_F(PositionQueries, ARecordOrIdentifierOfALaterVersionIsRefusedFirst) {
  GiveOpenPosition("PETR4", 0, 1);
  // A record that succeeds as it stands, which the end of the test confirms. Each refusal is
  // therefore due to the change made to the copy.
  const TConnectorTradingAccountPosition held{
      .Version = 2, .AccountID = Account(), .AssetID = {.Ticker = u"PETR4", .Exchange = u"B"}, .PositionType = 1};
  // Some changes spoil the account or the asset as well. Were those looked up first, broker 78
  // would give BV_NOT_FOUND and VALE3 BV_NO_POSITION. The last change wipes the whole record,
  // leaving only a version.
  const std::function<void(TConnectorTradingAccountPosition&)> laters[] = {
      [](auto& p) { p.Version = 3; },
      [](auto& p) { p.Version = 3, p.AccountID = Account(78); },
      [](auto& p) { p.Version = 200, p.AssetID.Ticker = u"VALE3"; },
      [](auto& p) { p.AccountID.Version = 1; },
      [](auto& p) { p.AssetID.Version = 200; },
      [](auto& p) { p = {}, p.Version = 200; },
  };
  for (std::size_t i = 0; i < std::size(laters); ++i) {
    TConnectorTradingAccountPosition position = held;
    laters[i](position);
    // Set after the change, because the one that wipes the record would wipe this mark too.
    position.OpenQuantity = -7;
    EXPECT_EQ(GetPositionV2(&position), BV_VERSION_NOT_SUPPORTED) << i;
    EXPECT_EQ(position.OpenQuantity, -7) << i;
  }
  TConnectorTradingAccountPosition position = held;
  EXPECT_EQ(GetPositionV2(&position), BV_OK);

  // The enumeration applies the same rule to the identifier: the account exists, and only its
  // version is refused.
  auto later = Account();
  later.Version = 1;
  TOffered none;
  EXPECT_EQ(EnumerateAllPositionAssets(&later, 0, reinterpret_cast<intptr_t>(&none), Offer), BV_VERSION_NOT_SUPPORTED);
  EXPECT_TRUE(none.lstAssets.empty());
}

// A host that follows positions asset by asset hears which asset changed, and its last event.
TEST_F(PositionQueries, APositionChangeNamesItsAssetAndLastEventToAHostThatFollowsAssets) {
  // Registered before the positions are handed in, so that both changes are heard.
  SetAssetPositionListCallback(THost::Record<"positions">);
  GiveOpenPosition("PETR4", 0, 11);
  GiveOpenPosition("VALE3", 0, 12);
  // One call for each change, in the order given, with the event that came with that position. The
  // slash after 1001 is followed by an empty sub-account.
  EXPECT_THAT(host.Texts("positions"),
              testing::ElementsAre("positions 77/1001/ PETR4/B/0 11", "positions 77/1001/ VALE3/B/0 12"));
}

// The first generation answers no buffer at all for what it cannot even look up.
TEST_F(PositionQueries, TheFirstGenerationAnswersNothingForTextsThatNameNoAccountOrAsset) {
  // PETR4 is held, so a null answer below comes from the texts and not from a missing position.
  GiveOpenPosition("PETR4", 0, 1);
  struct TCase {
    const char* strName;
    const char16_t *pAccount, *pBroker, *pTicker, *pExchange;
  };
  // Each row spoils one text of a call that would otherwise succeed. The exchange "0" is the
  // digit, a text of one character, and is refused just as the blank is.
  const TCase cases[] = {
      {"no account", nullptr, u"77", u"PETR4", u"B"},
      {"an empty broker", u"1001", u"", u"PETR4", u"B"},
      {"no ticker", u"1001", u"77", nullptr, u"B"},
      {"an empty exchange", u"1001", u"77", u"PETR4", u""},
      {"exchange blank", u"1001", u"77", u"PETR4", u" "},
      {"exchange 0", u"1001", u"77", u"PETR4", u"0"},
      {"a broker that is no number", u"1001", u"x", u"PETR4", u"B"},
      {"an unknown account", u"1002", u"77", u"PETR4", u"B"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GetPosition(c.pAccount, c.pBroker, c.pTicker, c.pExchange), nullptr) << c.strName;

  // Held: 91 bytes and the three texts, "1001", "Ana Lima" and "PETR4".
  void* buffer = GetPosition(u"1001", u"77", u"petr4", u"b");
  // The lower-case ticker and exchange were enough to find the position.
  ASSERT_NE(buffer, nullptr);
  std::int32_t header[2];
  // Copied out rather than read through a cast pointer, since the buffer is plain bytes.
  std::memcpy(header, buffer, sizeof header);
  EXPECT_EQ(header[0], 1);
  // 91 + 4 + 8 + 5 = 108 bytes. The size counts the whole buffer, header included.
  EXPECT_EQ(header[1], 91 + 4 + 8 + 5);
  // The buffer is given back with the size that it states about itself, so the header has to be
  // read first.
  FreePointer(buffer, header[1]);
}

// The first generation's buffer holds 32-bit quantities: one beyond that range is given as the nearest end, not as its
// low half, which would read as a small or negative quantity.
TEST_F(PositionQueries, TheFirstGenerationsBufferGivesAQuantityBeyondThirtyTwoBitsAsTheNearestEnd) {
  // The values lie on or around both ends of the range. The low half of 4,294,967,396 would read
  // as 100, and that of 2,147,483,748 as -2,147,483,548. The last one is within range and has to
  // come through unchanged.
  const KrovanAccountPositionRec custody{.AssetID = {"PETR4", 'B'},
                                         .nQtd = 4'294'967'396,
                                         .nQtdD1 = c_nMax,
                                         .nQtdD2 = c_nMax + 1,
                                         .nQtdD3 = c_nMin,
                                         .nQtdBlocked = c_nMin - 1,
                                         .nQtdPending = -4'294'967'396,
                                         .nQtdAlloc = 2'147'483'748,
                                         .nQtdProvision = -2'147'483'548};
  // No open position is handed in; the custody alone is enough for GetPosition to return a buffer.
  GiveCustody(custody);

  void* buffer = GetPosition(u"1001", u"77", u"PETR4", u"B");
  ASSERT_NE(buffer, nullptr);
  std::int32_t size = 0;
  // The size stands in the second four bytes and is needed before the reader can be given its
  // bounds.
  std::memcpy(&size, static_cast<const std::uint8_t*>(buffer) + 4, sizeof size);
  TByteReader in(TByteSpan(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(size)));
  EXPECT_EQ(in.Int32(), 1);
  in.Skip(4);                                               // the size
  EXPECT_EQ(in.Int32(), 77);                                // the broker
  // Each text is a length word followed by that many bytes, so reading the word and skipping its
  // value lands on the next text.
  for (int text = 0; text < 3; ++text) in.Skip(in.Word());  // account, holder, ticker
  // These 36 bytes have to match the layout exactly, or every quantity after them would be read
  // from the wrong place.
  in.Skip(4 + 8 + 8 + 4 + 8 + 4);                           // the open and the day's quantities and prices
  // The rows stand in the order of the buffer, not of the custody record: the total is the
  // record's first quantity but the buffer's last.
  const struct {
    const char* strName;
    std::int32_t nExpected;
  } cases[] = {
      {"D1, the greatest 32-bit value", 2'147'483'647},         {"D2, one above it", 2'147'483'647},
      {"D3, the least 32-bit value", -2'147'483'648},           {"blocked, one below it", -2'147'483'648},
      {"pending, 2^32 + 100 below zero", -2'147'483'648},       {"allocated, 2^31 + 100", 2'147'483'647},
      {"provisioned, 100 more than the least", -2'147'483'548}, {"total, 2^32 + 100", 2'147'483'647},
  };
  // Each read moves on by four bytes, so rows cannot be left out or rearranged. A failed row does
  // not stop the loop, and the later ones are still read from their own places.
  for (const auto& test : cases) EXPECT_EQ(in.Int32(), test.nExpected) << test.strName;
  // The reader looks into this buffer, so it is released only after the last read.
  FreePointer(buffer, size);
}

}  // namespace
}  // namespace velmar::test

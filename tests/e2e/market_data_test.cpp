// A host follows the market through the public header, against the loopback servers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <tuple>

#include "host.h"
#include "sandbox/sandbox.h"

namespace velmar::test {
namespace {

using sandbox::TStream;
using sandbox::TZephelServer;
using testing::ElementsAre;
using testing::IsEmpty;

const char16_t* const c_Petr4 = u"PETR4";
const char16_t* const c_Bovespa = u"B";

// The last trade pointer a callback was given, as a careless host would keep it.
std::atomic<const void*> g_pKeptTrade = nullptr;

// Reads the trade back through the library, as a host that keeps none of its layout would.
void OnTradeV2(const TConnectorAssetIdentifier* asset, const void* trade, uint32_t flags) {
  // The pointer is stored on the library's thread and read by the test's thread, hence the atomic.
  g_pKeptTrade = trade;
  TConnectorTrade fields{};
  const int32_t result = TranslateTrade(trade, &fields);
  // The tests pick these eight values by position, 0 for the asset up to 7 for the flags. If the
  // translation fails, the fields keep the zeros they were initialised with.
  THost::Record<"trade2">(asset, result, fields.TradeNumber, fields.Price, fields.Quantity, fields.BuyAgent,
                          fields.SellAgent, flags);
}

class MarketData : public testing::Test {
 protected:
  ~MarketData() override { EXPECT_THAT(m_Sandbox.Faults(), IsEmpty()); }

  void SetUp() override {
    // These callbacks are set while the library starts, before a test can subscribe to anything,
    // so no trade or book goes by unrecorded. Waiting for the after-login call below means that
    // each test begins with a logged-in library.
    m_Host.On("initialized", [](const THostCall&) {
      SetInitializedAfterLoginCallback(THost::Record<"afterLogin">);
      SetTradeCallbackV2(OnTradeV2);
      SetOfferBookCallbackV2(THost::Record<"offerBook2">);
    });
    ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
    ASSERT_TRUE(m_Host.WaitFor("afterLogin")) << m_Host.Text();
  }

  // A date as the exports read it, that many days before the server's today.
  static std::u16string DaysAgo(int days) {
    double now = 0;
    int32_t year, month, day, hour, minute, second, millisecond;
    EXPECT_EQ(GetServerClock(&now, &year, &month, &day, &hour, &minute, &second, &millisecond), BV_OK);
    // The server's clock decides what today is, not the host's. Counting in sys_days carries over
    // months and leap years: 31 days before 1 March 2024 gives "30/01/2024 00:00:00.000".
    const auto date = std::chrono::sys_days(std::chrono::year_month_day(std::chrono::year(year) / month / day)) -
                      std::chrono::days(days);
    const std::chrono::year_month_day parts(date);
    return Wide(fmt::format("{:02}/{:02}/{:04} 00:00:00.000", unsigned(parts.day()), unsigned(parts.month()),
                            int(parts.year())));
  }

  sandbox::TSandbox m_Sandbox;
  THost m_Host;
};

TEST_F(MarketData, TradesArriveInOrderOnTheConnectorThreadUntilUnsubscribed) {
  // The names are given in lower case on purpose: the server must see PETR4, and the callbacks
  // must report PETR4/B/0.
  ASSERT_EQ(SubscribeTicker(u"petr4", u"b"), BV_OK);
  m_Sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades);
  for (int i = 0; i < 450; ++i) {
    // Price and quantity follow from the index, so a lost or swapped trade shows up below. The
    // last one, i = 449, has number 450, price 10.01 and quantity 549.
    m_Sandbox.Zephel().AddTrade("PETR4", {.dPrice = 10 + (i % 7) * 0.01, .nQuantity = 100 + i, .nBuyAgent = 3});
  }
  ASSERT_TRUE(m_Host.WaitFor("trade2", 450)) << m_Host.Text();
  // Both generations of the trade callback are fed by the same stream, so each has to reach 450
  // before its records are compared.
  ASSERT_TRUE(m_Host.WaitFor("trade", 450));

  const auto trades = m_Host.Calls("trade2");
  const auto firstGeneration = m_Host.Calls("trade PETR4/B/0");
  ASSERT_EQ(firstGeneration.size(), 450u);
  for (std::size_t i = 0; i < trades.size(); ++i) {
    // The asset, TranslateTrade's result, number, price, quantity, agents and flags.
    const auto& fields = trades[i].lstArguments;
    ASSERT_THAT(fields, testing::SizeIs(8));
    EXPECT_EQ(fields[0], "PETR4/B/0");
    EXPECT_EQ(fields[1], "0");
    EXPECT_EQ(fields[2], std::to_string(i + 1));
    EXPECT_NEAR(std::stod(fields[3]), 10 + static_cast<int>(i % 7) * 0.01, 1e-9) << i;
    EXPECT_EQ(fields[4], std::to_string(100 + i));
    EXPECT_EQ(fields[5] + " " + fields[6] + " " + fields[7], "3 8 0");
    // The asset, date, number, price, volume, quantity, agents, type and the edit flag.
    EXPECT_EQ(firstGeneration[i].lstArguments[2], std::to_string(i + 1));
    EXPECT_EQ(firstGeneration[i].lstArguments[5], std::to_string(100 + i));
    EXPECT_EQ(firstGeneration[i].lstArguments.back(), "0");
    EXPECT_NE(trades[i].Thread, std::this_thread::get_id());
    // One thread for all the trades is what keeps them in order. The check before it shows that
    // this is not the thread that subscribed.
    EXPECT_EQ(trades[i].Thread, trades[0].Thread);
  }

  // A new connection begins with the last trade again: the same one, so an edit that is not earlier.
  m_Sandbox.Zephel().DropConnections();
  ASSERT_TRUE(m_Host.WaitFor("trade2", 451)) << m_Host.Text();
  // The repeated trade is told differently to the two generations: the newer callback gets flag 1,
  // while the edit flag of the older one stays 0.
  EXPECT_EQ(m_Host.Calls("trade2").back().lstArguments.back(), "1");
  ASSERT_TRUE(m_Host.WaitFor("trade", 451));
  EXPECT_EQ(m_Host.Calls("trade PETR4/B/0").back().lstArguments.back(), "0");

  ASSERT_EQ(UnsubscribeTicker(c_Petr4, c_Bovespa), BV_OK);
  // The trade below must be added after the server has taken the unsubscription, or it could still
  // be sent rightly.
  m_Sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades, false);
  m_Sandbox.Zephel().AddTrade("PETR4", {.dPrice = 11, .nQuantity = 100});
  // A trade of another asset that arrives shows that none of the first came before it.
  ASSERT_EQ(SubscribeTicker(u"VALE3", c_Bovespa), BV_OK);
  m_Sandbox.Zephel().WaitForSubscription("VALE3", TStream::stTrades);
  m_Sandbox.Zephel().AddTrade("VALE3", {.dPrice = 50, .nQuantity = 100});
  ASSERT_TRUE(m_Host.WaitFor("trade2 VALE3/B/0")) << m_Host.Text();
  // The 450 trades and the one repeated after the reconnection, without the trade at 11.
  EXPECT_EQ(m_Host.Count("trade2 PETR4/B/0"), 451u);
}

TEST_F(MarketData, AFullOfferBookComesInChunksOf610Offers) {
  std::map<std::int64_t, std::pair<double, std::int64_t>> added;
  for (int i = 0; i < 1500; ++i) {
    const sandbox::TOffer offer{.dPrice = 9.99 - (i % 100) * 0.01, .nQuantity = 100 + i, .nAgent = 3};
    // The id that the server gives an offer is the key by which each entry of the book is checked
    // later.
    added[m_Sandbox.Zephel().AddOffer("PETR4", offer)] = {offer.dPrice, offer.nQuantity};
  }
  ASSERT_EQ(SubscribeOfferBook(c_Petr4, c_Bovespa), BV_OK);
  ASSERT_TRUE(m_Host.WaitFor("offerBook2", 3)) << m_Host.Text();
  ASSERT_TRUE(m_Host.WaitFor("offerBook", 3));

  struct TGeneration {
    std::string strName;
    std::size_t nEntry;
    std::size_t nQuantity;
  };
  // The two generations differ only in the width of the quantity. An entry is price 8, quantity 4
  // or 8, agent 4, id 8, date length 2 and 23 characters of date: 49 or 53 bytes. The name
  // "offerBook" does not match calls of "offerBook2", because the host compares whole words.
  for (const auto& [name, entrySize, quantitySize] :
       {TGeneration{"offerBook PETR4/B/0", 49, 4}, TGeneration{"offerBook2 PETR4/B/0", 53, 8}}) {
    const auto calls = m_Host.Calls(name);
    ASSERT_EQ(calls.size(), 3u) << name;
    std::set<std::int64_t> seen;
    const std::size_t counts[] = {610, 610, 280};
    // The first chunk carries 2, the middle one 0 and the last one 1, so a host can tell where a
    // book begins and ends.
    const std::int32_t flags[] = {2, 0, 1};
    for (std::size_t call = 0; call < 3; ++call) {
      // Sell side first, then buy.
      ASSERT_THAT(calls[call].lstArrays, testing::SizeIs(2));
      // The host records a null array as an empty string. No sell offer was added, so that side is
      // null in each chunk.
      EXPECT_EQ(calls[call].lstArrays[0], "");
      const std::string& buy = calls[call].lstArrays[1];
      // The 12 extra bytes are the header of two words and the trailing flags. A full chunk has
      // 610 * 49 + 12 = 29902 bytes in the first generation and 610 * 53 + 12 = 32342 in the
      // second.
      ASSERT_EQ(buy.size(), entrySize * counts[call] + 12) << name << call;
      std::int32_t header[2], trailer;
      std::memcpy(header, buy.data(), sizeof header);
      std::memcpy(&trailer, buy.data() + buy.size() - 4, sizeof trailer);
      EXPECT_EQ(header[0], static_cast<std::int32_t>(counts[call]));
      EXPECT_EQ(header[1], static_cast<std::int32_t>(buy.size()));
      EXPECT_EQ(trailer, flags[call]) << name << call;
      for (std::size_t entry = 0; entry < counts[call]; ++entry) {
        const char* at = buy.data() + 8 + entry * entrySize;
        double price;
        // The quantity starts at zero because the first generation fills only its lower 4 bytes,
        // on a little-endian machine.
        std::int64_t quantity = 0, id;
        std::int32_t agent;
        std::uint16_t dateLength;
        std::memcpy(&price, at, 8);
        std::memcpy(&quantity, at + 8, quantitySize);
        std::memcpy(&agent, at + 8 + quantitySize, 4);
        std::memcpy(&id, at + 12 + quantitySize, 8);
        std::memcpy(&dateLength, at + 20 + quantitySize, 2);
        ASSERT_TRUE(added.contains(id)) << id;
        // The set lives across the three chunks, so an offer repeated in a later chunk fails here.
        // With the final count of 1500, each offer has come exactly once.
        EXPECT_TRUE(seen.insert(id).second) << id;
        EXPECT_DOUBLE_EQ(price, added[id].first);
        EXPECT_EQ(quantity, added[id].second);
        EXPECT_EQ(agent, 3);
        ASSERT_EQ(dateLength, 23);
        const std::string date(at + 22 + quantitySize, dateLength);
        EXPECT_EQ(date.substr(2, 1) + date.substr(5, 1) + date.substr(10, 1), "// ") << date;
      }
    }
    EXPECT_EQ(seen.size(), 1500u) << name;
  }
}

TEST_F(MarketData, HistoryGoesBackThirtyDaysAndMiniContractsTenAtMost) {
  EXPECT_EQ(GetHistoryTrades(c_Petr4, c_Bovespa, DaysAgo(31).c_str(), DaysAgo(0).c_str()), BV_HISTORY_PERIOD_LIMIT);
  EXPECT_EQ(GetHistoryTrades(u"WDOF30", u"F", DaysAgo(12).c_str(), DaysAgo(0).c_str()), BV_INVALID_ARGS);
  EXPECT_EQ(GetHistoryTrades(c_Petr4, c_Bovespa, u"yesterday", DaysAgo(0).c_str()), BV_INVALID_ARGS);
  // Exactly 30 days is still accepted, where 31 was refused. This request comes last, so once its
  // frame arrives, a single frame shows that the refused ones sent nothing.
  EXPECT_EQ(GetHistoryTrades(c_Petr4, c_Bovespa, DaysAgo(30).c_str(), DaysAgo(0).c_str()), BV_OK);
  m_Sandbox.Zephel().WaitForFrame(TZephelServer::rqHistory);
  EXPECT_EQ(m_Sandbox.Zephel().Received(TZephelServer::rqHistory).size(), 1u);
}

// Only the trade of the callback under way can be taken apart: a kept pointer may name freed memory.
TEST_F(MarketData, ATradeCanBeTakenApartOnlyDuringItsCallback) {
  ASSERT_EQ(SubscribeTicker(c_Petr4, c_Bovespa), BV_OK);
  m_Sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades);
  m_Sandbox.Zephel().AddTrade("PETR4", {.dPrice = 10, .nQuantity = 100, .nBuyAgent = 3});
  ASSERT_TRUE(m_Host.WaitFor("trade2")) << m_Host.Text();
  EXPECT_EQ(m_Host.Calls("trade2")[0].lstArguments[1], "0");

  TConnectorTrade fields{};
  const std::array<char, 64> stackBytes{};
  // Neither pointer names the trade of a callback under way: the first was valid during an earlier
  // one, the second never was a trade.
  for (const void* trade : {g_pKeptTrade.load(), static_cast<const void*>(stackBytes.data())}) {
    EXPECT_EQ(TranslateTrade(trade, &fields), BV_INVALID_ARGS);
  }
  TConnectorTrade newer{.Version = 1};
  // With a bad pointer and a newer version together, the answer is about the arguments and not the
  // version.
  EXPECT_EQ(TranslateTrade(stackBytes.data(), &newer), BV_INVALID_ARGS);
  // A refused call leaves the record as it was. Real trades are numbered from 1 here, so 0 means
  // that nothing was written.
  EXPECT_EQ(fields.TradeNumber, 0u);
}

TEST_F(MarketData, ArgumentsAreCheckedBeforeAnythingIsAsked) {
  EXPECT_EQ(SubscribeTicker(c_Petr4, u"0"), BV_INVALID_ARGS);
  EXPECT_EQ(SubscribeTicker(u"", c_Bovespa), BV_INVALID_ARGS);
  EXPECT_EQ(SubscribeTicker(nullptr, c_Bovespa), BV_INVALID_ARGS);
  // These two answer BV_NOT_INITIALIZED although the library runs and other exports accept the
  // same asset.
  EXPECT_EQ(SubscribeAdjustHistory(c_Petr4, c_Bovespa), BV_NOT_INITIALIZED);
  EXPECT_EQ(RequestTickerInfo(c_Petr4, c_Bovespa), BV_NOT_INITIALIZED);
  EXPECT_EQ(SubscribePriceDepth(nullptr), BV_INVALID_ARGS);
  TConnectorTrade trade{};
  EXPECT_EQ(TranslateTrade(nullptr, &trade), BV_INVALID_ARGS);
  const TConnectorAssetIdentifier unknown{.Ticker = u"NONE3", .Exchange = c_Bovespa};
  TConnectorPriceGroup group{};
  EXPECT_EQ(GetPriceGroup(&unknown, 0, 0, &group), BV_NOT_FOUND);
}

// For what the library does on its own threads and tells no callback of, such as taking in a file.
[[nodiscard]] bool Eventually(const std::function<bool()>& condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The condition runs on the calling thread, at least once, and the limit is looked at only after
  // it has failed. A condition that blocks would therefore outlast the 30 seconds.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(MarketData, ThePriceBookIsReadThroughTheExports) {
  // Four offers make three price levels, as the two buys at 9.99 join into one with a count of 2
  // and a quantity of 150 + 250 = 400. They are added before the subscription, so the first book
  // already holds them all.
  for (const auto& [side, price, quantity] : {std::tuple{sandbox::TSide::sdBuy, 10.0, 100},
                                              {sandbox::TSide::sdBuy, 9.99, 150},
                                              {sandbox::TSide::sdBuy, 9.99, 250},
                                              {sandbox::TSide::sdSell, 10.01, 300}}) {
    m_Sandbox.Zephel().AddOffer("PETR4", {.Side = side, .dPrice = price, .nQuantity = quantity});
  }
  SetPriceDepthCallback(THost::Record<"depth">);
  const TConnectorAssetIdentifier petr4{.Ticker = c_Petr4, .Exchange = c_Bovespa};
  ASSERT_EQ(SubscribePriceDepth(&petr4), BV_OK);
  // The book is read only after this call, since the subscription returns before the offers have
  // to be there.
  ASSERT_TRUE(m_Host.WaitFor("depth PETR4/B/0 0 0 4")) << m_Host.Text();

  EXPECT_EQ(GetPriceDepthSideCount(&petr4, 0), 2);
  EXPECT_EQ(GetPriceDepthSideCount(&petr4, 1), 1);
  // Side 0 is the buy side and 1 the sell side, and position 0 is the best price of either.
  const auto level = [&](uint8_t side, int32_t position) {
    TConnectorPriceGroup group{};
    EXPECT_EQ(GetPriceGroup(&petr4, side, position, &group), BV_OK);
    return fmt::format("{} {} {} {}", group.Price, group.Count, group.Quantity, group.PriceGroupFlags);
  };
  EXPECT_EQ(level(0, 0), "10 1 100 0");
  EXPECT_EQ(level(0, 1), "9.99 2 400 0");
  EXPECT_EQ(level(1, 0), "10.01 1 300 0");
  // A position behind the last level is no error: the call still returns BV_OK, with an empty
  // group.
  EXPECT_EQ(level(0, 2), "0 0 0 0");
  TConnectorPriceGroup newer{.Version = 1};
  EXPECT_EQ(GetPriceGroup(&petr4, 0, 0, &newer), BV_VERSION_NOT_SUPPORTED);
  double price = -1;
  int64_t quantity = -1;
  EXPECT_EQ(GetTheoreticalValues(&petr4, &price, &quantity), BV_OK);
  EXPECT_EQ(GetTheoreticalValues(&petr4, nullptr, &quantity), BV_INVALID_ARGS);
  ASSERT_EQ(UnsubscribePriceDepth(&petr4), BV_OK);
}

TEST_F(MarketData, AgentNamesComeFromTheFileOfTheInfoServer) {
  // The file is taken in some time after the login and no callback tells of it, so the test polls
  // for the 15 characters of "Alder Brokerage".
  ASSERT_TRUE(Eventually([] { return GetAgentNameLength(3, 0) == 15; }));
  EXPECT_EQ(Narrow(GetAgentNameByID(3)), "Alder Brokerage");
  EXPECT_EQ(Narrow(GetAgentShortNameByID(8)), "Birch");
  // An unknown agent's name is its number as text, while the length call reports that it was not
  // found.
  EXPECT_EQ(Narrow(GetAgentNameByID(99)), "99");
  EXPECT_EQ(GetAgentNameLength(99, 0), BV_NOT_FOUND);

  char16_t buffer[8] = u"xxxxxxx";
  // Room for 3 is too little for the 5 characters of "Alder": the call returns the length needed
  // and leaves the buffer untouched.
  EXPECT_EQ(GetAgentName(3, 3, buffer, VELMAR_AGENT_SHORT_NAME), 5);
  EXPECT_EQ(Narrow(buffer), "xxxxxxx");
  EXPECT_EQ(GetAgentName(5, 3, buffer, VELMAR_AGENT_SHORT_NAME), 5);
  // No NUL follows the name.
  EXPECT_EQ(Narrow(buffer), "Alderxx");
}

TEST_F(MarketData, TheLastCloseWaitsForTheQuote) {
  double close = -1;
  EXPECT_EQ(GetLastDailyClose(u"VALE3", c_Bovespa, &close, 0), BV_WAITING_SERVER);
  EXPECT_EQ(GetLastDailyClose(u"VALE3", c_Bovespa, nullptr, 0), BV_INVALID_ARGS);
  // Neither the early answer nor the refusal writes to the output.
  EXPECT_EQ(close, -1);
  ASSERT_EQ(SubscribeTicker(u"VALE3", c_Bovespa), BV_OK);
  // The day's quote alone makes the answer BV_OK. The previous close comes right behind it: in the sandbox VALE3
  // closed at 60 the day before, and the adjusted close is the same.
  const auto lastClose = [](int32_t adjusted) {
    double value = -1;
    return GetLastDailyClose(u"VALE3", c_Bovespa, &value, adjusted) == BV_OK ? value : -1;
  };
  // This waits for the value and not just for BV_OK, which can come before the close does. Until
  // then the lambda gives something other than 60.
  EXPECT_TRUE(Eventually([&] { return lastClose(0) == 60; })) << lastClose(0);
  EXPECT_EQ(lastClose(1), 60);
}

}  // namespace
}  // namespace velmar::test

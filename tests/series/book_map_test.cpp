// The book map: slots of 50 ms over the trade series, with the heat of the price book.
#include "assets/book.h"
#include "series/book_map_data_serie.h"
#include "series/series_test_support.h"
#include "series/trade_data_serie.h"

namespace velmar::test {
namespace {

constexpr TDateTime c_dtMs = OneMillisecond;

class BookMap : public testing::Test {
 protected:
  // The map is built over the trade series, so m_Trades has to exist first. The 4 is the window's
  // reach in price steps either side of a price, as the first test checks.
  explicit BookMap(const TSerieAssetInfo& info = {}) : m_Fixture({"PETR4", 'B'}, info) {
    m_Trades = m_Fixture.Create<TTradeDataSerie>();
    m_Map = m_Fixture.Create<TBookMapDataSerie>(m_Trades.get(), 4, 1, TFrequencySerieUpdate::fsuRealTime);
  }
  // The map is fed by the trade series it points to, so it goes first.
  ~BookMap() override {
    m_Map.reset();
    m_Trades.reset();
  }

  // The number rises with each call, so a trade is new to the series and not an edit of an earlier
  // one. Once the map is filled, the trade reaches it through m_Trades; the tests do not pass it
  // on themselves.
  void Trade(TDateTime date, double price, std::int64_t quantity = 100, TTradeType type = TTradeType::ttNone) {
    m_Trades->AddQuote(RecordBytes(TSerieFixture::Trade(date, ++m_nNumber, price, quantity, type)), true);
  }
  // The result is dereferenced unchecked: nIndex must lie below Size().
  const BMCotacao& Item(std::int32_t nIndex) { return *m_Map->GetBookMapCote(nIndex); }
  // Levels given best first.
  void Book(const std::vector<BookPriceGroup>& buy, const std::vector<BookPriceGroup>& sell) {
    // The signal carries each side worst level first, so the lists are reversed: 10.0, 9.99 is
    // sent as 9.99, 10.0.
    m_Fixture.Asset().AddPriceUpdateList(
        std::vector{BookPriceDepthUpdateSignal{.Action = TActionType::atFullBook,
                                               .lstBuy = std::vector(buy.rbegin(), buy.rend()),
                                               .lstSell = std::vector(sell.rbegin(), sell.rend())}});
  }

  // At 11:00 the ten minutes of the first fill reach back to 10:50. The clock, log and fixture are
  // declared before the series, so they outlive them.
  TTestClock m_Clock{InJune(10, 11)};
  TLogCapture m_Log;
  TSerieFixture m_Fixture;
  std::unique_ptr<TTradeDataSerie> m_Trades;
  std::unique_ptr<TBookMapDataSerie> m_Map;
  std::uint32_t m_nNumber = 0;
};

TEST_F(BookMap, StartsFromTheLastTenMinutesOfTrades) {
  Trade(InJune(10, 10, 40), 9);  // more than ten minutes ago
  Trade(InJune(10, 10, 55), 10, 100, TTradeType::ttBuyer);
  m_Map->CreateSerieValues(TQuoteIdentifier{});
  EXPECT_TRUE(m_Map->TimerEnabled());
  EXPECT_EQ(m_Map->LoadingProgress(), 100);
  // One slot only: the 10:40 trade is left out, and no empty slots are added between 10:55 and the
  // clock's 11:00.
  ASSERT_EQ(m_Map->Size(), 1);
  const BMCotacao& first = Item(0);
  EXPECT_EQ(DateTimeToMilliseconds(first.dtDate), DateTimeToMilliseconds(InJune(10, 10, 55) + 50 * c_dtMs));
  EXPECT_EQ(first.dOpen, 10);
  EXPECT_EQ(first.dClose, 10);
  EXPECT_NEAR(first.dMax, 10.04, 1e-9);  // four steps of 0.01 either side
  EXPECT_NEAR(first.dMin, 9.96, 1e-9);
  EXPECT_EQ(first.nNegocios, 1U);
  EXPECT_EQ(first.nAgrQtdBuy, 100);
  EXPECT_EQ(first.arBuyHeat[0], 0);  // the book of the past is unknown
}

TEST_F(BookMap, ATradeJoinsItsSlotOrOpensTheNextOnes) {
  Trade(InJune(10, 10, 55), 10);
  m_Map->CreateSerieValues(TQuoteIdentifier{});
  const TDateTime slot = Item(0).dtDate;

  Trade(slot + 20 * c_dtMs, 10.5, 200, TTradeType::ttSeller);
  ASSERT_EQ(m_Map->Size(), 1);
  // The close follows the trade even though 10.5 lies outside the slot's first window of 9.96 to
  // 10.04.
  EXPECT_EQ(Item(0).dClose, 10.5);
  EXPECT_EQ(Item(0).nNegocios, 2U);
  EXPECT_EQ(Item(0).nAgrQtdSell, 200);

  // 170 ms holds three whole slots of 50 ms, so slots open at +50, +100 and +150, and the last
  // takes the trade.
  Trade(slot + 170 * c_dtMs, 11);
  ASSERT_EQ(m_Map->Size(), 4);
  for (std::int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(DateTimeToMilliseconds(Item(i).dtDate), DateTimeToMilliseconds(slot + i * 50 * c_dtMs)) << i;
  }
  EXPECT_EQ(Item(1).nNegocios, 0U);
  EXPECT_EQ(Item(2).nNegocios, 0U);
  EXPECT_EQ(Item(3).nNegocios, 1U);
  EXPECT_EQ(Item(3).dClose, 11);
  EXPECT_EQ(Item(3).nQtd, 100);
}

TEST_F(BookMap, HeatsEachLevelByItsQuantityAgainstTheBook) {
  // Both sides share one mean: 10, 30, 50 and 70 average 40, and their squared distances sum to
  // 2000, which over four levels gives 500.
  Book({{10.0, 10, 1}, {9.99, 30, 1}}, {{10.01, 50, 1}, {10.02, 70, 1}});
  THeatMapArray buyHeat{}, sellHeat{};
  TPriceMapArray buyPrice{}, sellPrice{};
  m_Map->FillHeatMaps(buyHeat, sellHeat, buyPrice, sellPrice, false);
  // Mean 40 and deviation the root of 500: z of -1.34, -0.45, 0.45 and 1.34.
  EXPECT_EQ(buyHeat[0], 40);
  EXPECT_EQ(buyHeat[1], 70);
  EXPECT_EQ(sellHeat[0], 120);
  EXPECT_EQ(sellHeat[1], 150);
  EXPECT_EQ(buyHeat[2], 0);
  EXPECT_EQ(buyPrice[1], 9.99);
  EXPECT_EQ(sellPrice[0], 10.01);
  // The arrays still hold the first call's values, so the zeros show that this call clears the
  // sell side and does not merely skip it.
  m_Map->FillHeatMaps(buyHeat, sellHeat, buyPrice, sellPrice, true);
  EXPECT_EQ(sellHeat[0], 0);
  EXPECT_EQ(sellPrice[0], 0);
}

TEST_F(BookMap, EqualLevelsAllHaveTheMiddleHeat) {
  // Equal quantities have a deviation of 0, by which no z can be divided; the heat is then a fixed
  // 90.
  Book({{10.0, 100, 1}, {9.99, 100, 1}}, {{10.01, 100, 1}});
  THeatMapArray buyHeat{}, sellHeat{};
  TPriceMapArray buyPrice{}, sellPrice{};
  m_Map->FillHeatMaps(buyHeat, sellHeat, buyPrice, sellPrice, false);
  EXPECT_EQ(buyHeat[0], 90);
  EXPECT_EQ(buyHeat[1], 90);
  EXPECT_EQ(sellHeat[0], 90);
}

// Outside the session the map shows its last four minutes, and the trades come after them.
TEST_F(BookMap, OutsideTheSessionTheMapStaysInTimeOrder) {
  m_Clock.SetLocal(InJune(10, 18, 35));
  Trade(InJune(10, 18, 30), 10);
  m_Map->CreateSerieValues(false);
  // Four minutes of 50 ms are 4,800 slots, and the trade needs at least one more.
  ASSERT_GT(m_Map->Size(), 4'800);
  for (std::int32_t i = 1; i < m_Map->Size(); ++i) {
    // The comparison is strict, so two slots of the same time fail as well.
    ASSERT_LT(DateTimeToMilliseconds(Item(i - 1).dtDate), DateTimeToMilliseconds(Item(i).dtDate)) << i;
  }
  EXPECT_EQ(DateTimeToMilliseconds(Item(0).dtDate), DateTimeToMilliseconds(InJune(10, 18, 31)));
  // The trade of 18:30 is older than the first slot, 18:31, yet it is counted in the last one.
  EXPECT_EQ(Item(m_Map->Size() - 1).nNegocios, 1U);
}

// The server keeps no book maps: a rebuild, as the first fill, is made here.
TEST_F(BookMap, ARebuildFromTheFirstTradeStartsTheMapAgainHere) {
  Trade(InJune(10, 10, 55), 10);
  m_Map->CreateSerieValues(false);
  ASSERT_EQ(m_Map->Size(), 1);
  EXPECT_FALSE(m_Map->Updating());
  m_Trades->DeleteQuote(0, false);
  Trade(InJune(10, 10, 56), 10.2);
  m_Map->OnNewData(*m_Trades, 0, TDataChangeAction::caFull, {});
  // Had the map gone on from its 10:55 slot, the minute to 10:56 would have added some 1,200
  // slots; a size of 1 shows that it began again.
  ASSERT_EQ(m_Map->Size(), 1);
  EXPECT_EQ(Item(0).dClose, 10.2);
  EXPECT_FALSE(m_Map->Updating());
  // The rebuilt map must still take live trades.
  Trade(InJune(10, 10, 56) + 10 * c_dtMs, 10.3);
  EXPECT_EQ(Item(0).dClose, 10.3);
}

TEST_F(BookMap, ItsWindowComesFromItsOffsetAndItsStep) {
  EXPECT_NEAR(m_Map->PriceIncrement(), 0.01, 1e-12);
  // A step of 0 would give the window no height, so 0.01 is expected in its place.
  const TSerieAssetInfo noStep{.dPriceBookInc = 0};
  TSerieFixture fixture({"VALE3", 'B'}, noStep);
  auto trades = fixture.Create<TTradeDataSerie>();
  auto map = fixture.Create<TBookMapDataSerie>(trades.get(), 4, 1, TFrequencySerieUpdate::fsuRealTime);
  EXPECT_NEAR(map->PriceIncrement(), 0.01, 1e-12);
  TSerieFixture index({"IBOV", 'B'});
  auto indexTrades = index.Create<TTradeDataSerie>();
  auto indexMap = index.Create<TBookMapDataSerie>(indexTrades.get(), 4, 1, TFrequencySerieUpdate::fsuRealTime);
  // An index steps by whole points, where the share above with default settings steps by 0.01.
  EXPECT_EQ(indexMap->PriceIncrement(), 1);
}

}  // namespace
}  // namespace velmar::test

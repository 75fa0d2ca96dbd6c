// Agent trades: the store of one agent's trades, its series, and the manager on the real calculation thread.
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/player_trade_history.h"
#include "calc/player_trade_manager.h"
#include "core/safe_post.h"
#include "engine.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

constexpr std::int32_t c_nAgent = 3;

TPlayerTrade Trade(TDateTime date, std::uint32_t number, const TAssetIdentifier& asset = c_Petr,
                   std::int32_t nBuyer = c_nAgent, std::int32_t nSeller = 8) {
  return {.AssetID = asset,
          .qidQuoteID = {date, number},
          .dPrice = 10,
          .nQtd = 100,
          .sVol = 1'000,
          .nBuyAgent = nBuyer,
          .nSellAgent = nSeller};
}

class PlayerTradeHistory : public testing::Test {
 protected:
  // Trades numbered from `first`, one a second from 10:00 of the day.
  void Fill(int day, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t n = 0; n < count; ++n) {
      ASSERT_GE(m_Store.Add(Trade(June(day, 10) + (first + n) / 86'400.0, first + n)), 0);
    }
  }
  std::uint32_t NumberAt(std::int32_t nIndex) { return m_Store.GetItem(nIndex)->qidQuoteID.nQuoteNumber; }

  TLogCapture m_Log;
  TPlayerTradeHistory m_Store{{c_nAgent, 'B'}};
};

TEST_F(PlayerTradeHistory, KeepsADaysTradesInFramesOf4096) {
  Fill(10, 0, 4'097);
  EXPECT_EQ(m_Store.Count(), 4'097);
  EXPECT_EQ(NumberAt(4'095), 4'095U);
  EXPECT_EQ(NumberAt(4'096), 4'096U);
  EXPECT_EQ(m_Store.GetItem(-1), nullptr);
  EXPECT_EQ(m_Store.GetItem(4'097), nullptr);
  EXPECT_FALSE(m_Log.Contains("TPlayerTradeHistory.GetItem"));

  std::int32_t nPos = -1;
  EXPECT_TRUE(m_Store.Find(c_Petr, {June(10, 10) + 4'096 / 86'400.0, 4'096}, nPos));
  EXPECT_EQ(nPos, 4'096);
  EXPECT_TRUE(m_Store.Find(c_Petr, {June(10, 10) + 2'000 / 86'400.0, 2'000}, nPos));
  EXPECT_EQ(nPos, 2'000);
  EXPECT_TRUE(m_Store.Find(c_Petr, {June(10, 10) + 4'095 / 86'400.0, 4'095}, nPos));
  EXPECT_EQ(nPos, 4'095);

  // Deleting across the frames moves the later trades down.
  m_Store.Delete(4'000);
  EXPECT_EQ(m_Store.Count(), 4'096);
  EXPECT_EQ(NumberAt(4'000), 4'001U);
  EXPECT_EQ(NumberAt(4'095), 4'096U);
}

TEST_F(PlayerTradeHistory, GroupsByDayAndRefusesAnEarlierDay) {
  Fill(10, 0, 3);
  Fill(12, 10, 2);
  EXPECT_EQ(m_Store.DayCount(), 3);  // the 11th is empty
  EXPECT_EQ(m_Store.Add(Trade(June(11, 12), 99)), -1);
  EXPECT_EQ(m_Store.Count(), 5);
  EXPECT_TRUE(
      m_Log.Contains("TPlayerTradeHistory.Add: 3_B | Tentativa de adicionar quote no fim da lista com data "
                     "menor que o último"))
      << m_Log.Text();
  EXPECT_EQ(m_Store.Add(Trade(June(12, 11), 20)), 5);  // the same day goes on
}

TEST_F(PlayerTradeHistory, FindsATradeOrTheOneBeforeIt) {
  Fill(10, 0, 3);
  Fill(12, 10, 3);
  struct TCase {
    TQuoteIdentifier qid;
    bool bFound;
    std::int32_t nPos;
  };
  const TCase cases[] = {
      {{June(12, 10) + 11 / 86'400.0, 11}, true, 4},
      {{June(12, 10) + 11.5 / 86'400.0, 11}, false, 4},  // between two trades of the day
      {{June(12, 9), 0}, false, 2},                      // before the day's first trade
      {{June(11, 12), 0}, false, 2},                     // an empty day
      {{June(13, 12), 0}, false, 5},                     // past the last day
      {{June(9, 12), 0}, false, -1},                     // before the first day
      {{June(10, 10) + 2 / 86'400.0, 2}, true, 2},
  };
  for (const TCase& c : cases) {
    std::int32_t nPos = 99;
    EXPECT_EQ(m_Store.Find(c_Petr, c.qid, nPos), c.bFound) << c.qid.ToString();
    EXPECT_EQ(nPos, c.nPos) << c.qid.ToString();
  }
  // Ties of identifier go by the asset.
  std::int32_t nPos = -1;
  EXPECT_FALSE(m_Store.Find(c_Vale, {June(12, 10) + 11 / 86'400.0, 11}, nPos));
}

// Across three frames of one day: the frame by its first trade, then the trade within it.
TEST_F(PlayerTradeHistory, FindsATradeAcrossTheFramesOfADay) {
  Fill(10, 0, 8'193);
  const auto at = [](double second, std::uint32_t number) {
    return TQuoteIdentifier{June(10, 10) + second / 86'400.0, number};
  };
  struct TCase {
    TQuoteIdentifier qid;
    bool bFound;
    std::int32_t nPos;
  };
  const TCase cases[] = {
      {at(0, 0), true, 0},                 // the first trade of the first frame
      {at(4'096, 4'096), true, 4'096},     // the first trade of a middle frame
      {at(8'192, 8'192), true, 8'192},     // the only trade of the last frame
      {at(6'000, 6'000), true, 6'000},     // inside a middle frame
      {at(4'095.5, 4'095), false, 4'095},  // between two frames
      {at(5'000.5, 5'000), false, 5'000},  // between two trades of a frame
      {at(9'000, 9'000), false, 8'192},    // after the day's last trade
      {{June(10, 9), 0}, false, -1},       // before the first day's first trade
      {TQuoteIdentifier::Invalid(), false, -1},
  };
  for (const TCase& c : cases) {
    std::int32_t nPos = 99;
    EXPECT_EQ(m_Store.Find(c_Petr, c.qid, nPos), c.bFound) << c.qid.ToString();
    EXPECT_EQ(nPos, c.nPos) << c.qid.ToString();
  }
}

TEST_F(PlayerTradeHistory, DeletingEmptiesDaysFromEitherEnd) {
  Fill(10, 0, 1);
  Fill(12, 10, 2);
  Fill(14, 20, 1);
  EXPECT_EQ(m_Store.DayCount(), 5);

  m_Store.Delete(1);  // the middle of the 12th lowers what follows
  EXPECT_EQ(m_Store.Count(), 3);
  EXPECT_EQ(NumberAt(1), 11U);
  EXPECT_EQ(NumberAt(2), 20U);

  m_Store.Delete(2);  // the only trade of the last day
  EXPECT_EQ(m_Store.DayCount(), 3);
  m_Store.Delete(0);  // the only trade of the first day
  EXPECT_EQ(m_Store.DayCount(), 1);
  EXPECT_EQ(NumberAt(0), 11U);
  std::int32_t nPos = -1;
  EXPECT_TRUE(m_Store.Find(c_Petr, {June(12, 10) + 11 / 86'400.0, 11}, nPos));
  EXPECT_EQ(nPos, 0);
  // Each day freed is named by an identity of eight hexadecimal digits.
  EXPECT_THAT(m_Log.Text(), testing::ContainsRegex("TPlayerTradeHistory.DeleteFile: 3_B \\| [0-9A-F]{8}\n"));
  EXPECT_EQ(m_Log.Count("TPlayerTradeHistory.DeleteFile: 3_B | "), 2) << m_Log.Text();
}

TEST_F(PlayerTradeHistory, ACopyHoldsTheSameTrades) {
  Fill(10, 0, 2);
  Fill(11, 5, 1);
  const std::unique_ptr<TPlayerTradeHistory> copy = m_Store.Clone();
  m_Store.Delete(0);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->GetItem(0)->qidQuoteID.nQuoteNumber, 0U);
  EXPECT_EQ(copy->GetItem(2)->qidQuoteID.nQuoteNumber, 5U);
  EXPECT_EQ(copy->PlayerSerieID().ToString(), "3_B");
}

// A series and what it tells the connector thread.
class PlayerTradeSerie : public testing::Test {
 protected:
  PlayerTradeSerie() { g_PlayerTradeReceiver = &m_Receiver; }
  ~PlayerTradeSerie() override { g_PlayerTradeReceiver = nullptr; }

  std::vector<TPlayerSerieUpdate> Take(TMessageQueueHandler<TPlayerSerieUpdate>& queue) {
    std::vector<TPlayerSerieUpdate> updates;
    while (auto update = queue.Get()) updates.push_back(std::move(*update));
    return updates;
  }

  TLogCapture m_Log;
  TRecordingWindow m_Window;
  TPlayerTradeReceiver m_Receiver{m_Window.Handle()};
  TPlayerTradeSerie m_Serie{c_nAgent, 'B'};
};

TEST_F(PlayerTradeSerie, KeepsTheAgentsTradesOnceEach) {
  EXPECT_TRUE(m_Serie.IsTradeInFilter(Trade(June(10, 10), 1, c_Petr, c_nAgent, c_nAgent)));
  EXPECT_TRUE(m_Serie.IsTradeInFilter(Trade(June(10, 10), 1, c_Petr, 8, c_nAgent)));
  EXPECT_FALSE(m_Serie.IsTradeInFilter(Trade(June(10, 10), 1, c_Petr, 8, 9)));
  EXPECT_FALSE(m_Serie.IsTradeInFilter(Trade(June(10, 10), 1, {"PETR4", 'F'})));

  m_Serie.UpdatePlayer(Trade(June(10, 10), 1));
  m_Serie.UpdatePlayer(Trade(June(10, 10), 1));  // delivered twice
  EXPECT_EQ(m_Serie.Trades().Count(), 1);
  EXPECT_EQ(m_Serie.CountDuplicates(), 1);
  EXPECT_TRUE(
      m_Log.Contains("TPlayerTradeSerie.UpdatePlayer : DUPLICATES : nTotal=1 PlayerSerieID=3_B ptTrade.AssetID=PETR4"))
      << m_Log.Text();

  // Only the newest trade of the asset counts: an older one comes back.
  m_Serie.UpdatePlayer(Trade(June(10, 10, 1), 2));
  m_Serie.UpdatePlayer(Trade(June(10, 10, 1), 7, c_Vale));
  m_Serie.UpdatePlayer(Trade(June(10, 10), 1));
  EXPECT_EQ(m_Serie.Trades().Count(), 4);
}

TEST_F(PlayerTradeSerie, LogsTheFirstDuplicateAndEvery500thAfterIt) {
  m_Serie.UpdatePlayer(Trade(June(10, 10), 1));
  for (int n = 0; n < 501; ++n) m_Serie.UpdatePlayer(Trade(June(10, 10), 1));
  EXPECT_EQ(m_Serie.Trades().Count(), 1);
  EXPECT_EQ(m_Serie.CountDuplicates(), 501);
  EXPECT_EQ(m_Log.Count("TPlayerTradeSerie.UpdatePlayer : DUPLICATES : "), 2) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("DUPLICATES : nTotal=501 PlayerSerieID=3_B"));
}

// Without a receiver the notices wait, and the first one sent then carries everything.
TEST_F(PlayerTradeSerie, KeepsItsNoticesWhileNoReceiverIsThere) {
  g_PlayerTradeReceiver = nullptr;
  m_Serie.UpdatePlayer(Trade(June(10, 10), 1));
  m_Serie.UpdatePlayer(Trade(June(10, 10, 1), 2));
  m_Serie.NotifyMainNew();
  m_Serie.CancelTrade({.AssetID = c_Petr, .nAgent = c_nAgent, .qidQuoteID = {June(10, 10), 1}});
  m_Serie.NotifyMainCancel();
  EXPECT_TRUE(m_Serie.HasPendingNotify());

  g_PlayerTradeReceiver = &m_Receiver;
  m_Serie.NotifyMainNew();
  const std::vector<TPlayerSerieUpdate> updates = Take(m_Receiver.NewTrades());
  ASSERT_EQ(updates.size(), 1U);
  ASSERT_NE(updates[0].History, nullptr);
  EXPECT_EQ(updates[0].History->Count(), 1);
  EXPECT_EQ(updates[0].History->GetItem(0)->qidQuoteID.nQuoteNumber, 2U);
  EXPECT_FALSE(m_Serie.HasPendingNotify());
}

TEST_F(PlayerTradeSerie, TellsFirstEverythingAndThenWhatChanged) {
  m_Serie.NotifyMainNew();  // nothing yet
  EXPECT_TRUE(Take(m_Receiver.NewTrades()).empty());
  m_Serie.UpdatePlayer(Trade(June(10, 10), 1));
  m_Serie.UpdatePlayer(Trade(June(10, 10, 1), 2));
  m_Serie.NotifyMainNew();
  std::vector<TPlayerSerieUpdate> updates = Take(m_Receiver.NewTrades());
  ASSERT_EQ(updates.size(), 1U);
  ASSERT_NE(updates[0].History, nullptr);
  EXPECT_EQ(updates[0].History->Count(), 2);
  EXPECT_FALSE(updates[0].lstTrades);
  EXPECT_EQ(updates[0].nIndex, -1);
  EXPECT_FALSE(m_Serie.HasPendingNotify());

  m_Serie.UpdatePlayer(Trade(June(10, 10, 2), 3));
  m_Serie.NotifyMainNew();
  updates = Take(m_Receiver.NewTrades());
  ASSERT_EQ(updates.size(), 1U);
  EXPECT_EQ(updates[0].History, nullptr);
  ASSERT_TRUE(updates[0].lstTrades);
  ASSERT_EQ(updates[0].lstTrades->size(), 1U);
  EXPECT_EQ(updates[0].lstTrades->front().qidQuoteID.nQuoteNumber, 3U);

  m_Serie.CancelTrade({.AssetID = c_Petr, .nAgent = c_nAgent, .qidQuoteID = {June(10, 10, 1), 2}});
  m_Serie.CancelTrade({.AssetID = c_Petr, .nAgent = c_nAgent, .qidQuoteID = {June(10, 10, 1), 9}});  // not held
  EXPECT_EQ(m_Serie.Trades().Count(), 2);
  EXPECT_TRUE(m_Serie.HasPendingNotify());
  m_Serie.NotifyMainCancel();
  updates = Take(m_Receiver.Cancels());
  ASSERT_EQ(updates.size(), 1U);
  EXPECT_EQ(updates[0].nIndex, 1);
  EXPECT_FALSE(m_Serie.HasPendingNotify());
}

// The manager on the calculation thread.
class PlayerTradeManager : public TEngineTest {
 protected:
  PlayerTradeManager() { g_PlayerTradeReceiver = &m_Receiver; }
  ~PlayerTradeManager() override { g_PlayerTradeReceiver = nullptr; }

  static IPlayerTradeManager& Manager() { return *Daemon().GetPlayerTradeManager(); }
  static TPlayerTradeManager& Own() { return static_cast<TPlayerTradeManager&>(Manager()); }
  void Follow(std::int32_t nAgent) {
    SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_NEW, TPlayerSerieIdentifier{nAgent, 'B'});
    Flush();
  }

  TRecordingWindow m_Window;
  TPlayerTradeReceiver m_Receiver{m_Window.Handle()};
};

TEST_F(PlayerTradeManager, FollowsAnAgentAndAsksToSubscribeIt) {
  Follow(c_nAgent);
  Follow(c_nAgent);
  OnCalc([] { EXPECT_EQ(Own().SerieCount(), 1U); });
  EXPECT_EQ(m_Window.TakeIDs(), std::vector<TMessageID>{WM_PLAYER_SUBSCRIBE});

  m_Feed.Take();
  SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_REMOVE, TPlayerSerieIdentifier{8, 'B'});  // not followed
  SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_REMOVE, TPlayerSerieIdentifier{c_nAgent, 'B'});
  Flush();
  OnCalc([] { EXPECT_EQ(Own().SerieCount(), 0U); });
  EXPECT_EQ(m_Feed.Take(), std::vector<std::string>{"-player 3_B"});
}

// A market-data client makes a live agent trade for the manager only while it follows an agent. From the moment a
// follow request is posted it does, so a trade given after the post, while the request still waits, reaches the
// series that the request makes; and it stops once the last series goes.
TEST_F(PlayerTradeManager, FollowsAgentsFromTheFollowRequestsPostUntilItsLastSerieGoes) {
  const auto give = [](const TPlayerTrade& trade) {  // as the client does
    if (Manager().FollowsAgents()) Manager().AddNewPlayerTrade(trade);
  };
  EXPECT_FALSE(Manager().FollowsAgents());
  give(Trade(June(10, 10), 1));
  {
    const TThreadPause pause(Daemon().ThreadID());
    SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_NEW, TPlayerSerieIdentifier{c_nAgent, 'B'});
    EXPECT_TRUE(Manager().FollowsAgents());
    give(Trade(June(10, 10, 1), 2));
  }
  Flush();
  OnCalc([] { EXPECT_EQ(Own().GetPlayerTrade(c_nAgent, 'B', false)->Trades().Count(), 1); });

  // A second request for the same agent, and a stop for one that nobody follows, change nothing.
  Follow(c_nAgent);
  SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_REMOVE, TPlayerSerieIdentifier{8, 'B'});
  Flush();
  EXPECT_TRUE(Manager().FollowsAgents());
  Follow(8);
  SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_REMOVE, TPlayerSerieIdentifier{c_nAgent, 'B'});
  Flush();
  EXPECT_TRUE(Manager().FollowsAgents());
  SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_REMOVE, TPlayerSerieIdentifier{8, 'B'});
  Flush();
  EXPECT_FALSE(Manager().FollowsAgents());
  OnCalc([] { EXPECT_EQ(Own().SerieCount(), 0U); });
}

TEST_F(PlayerTradeManager, DrainsAHundredTradesAWakeUp) {
  Follow(c_nAgent);
  {
    const TThreadPause pause(Daemon().ThreadID());
    for (std::uint32_t n = 0; n < 250; ++n) {
      Manager().AddNewPlayerTrade(Trade(June(10, 10) + n / 86'400.0, n));
      Manager().AddNewPlayerTrade(Trade(June(10, 10) + n / 86'400.0, n, c_Vale, 8, 9));  // another agent's
    }
  }
  Flush();
  std::vector<std::size_t> sizes;
  while (auto update = m_Receiver.NewTrades().Get()) {
    sizes.push_back(update->History ? static_cast<std::size_t>(update->History->Count()) : update->lstTrades->size());
  }
  // Each wake-up takes a hundred of the 500 queued: half of them are the agent's.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 50, 50, 50, 50}));
}

TEST_F(PlayerTradeManager, TakesAHistoryOnlyForAFollowedAgent) {
  const auto post = [](std::int32_t nAgent) {
    PlayerHistory history{.nAgent = nAgent, .nBolsa = 'B', .lstTrades = {Trade(June(10, 10), 1, c_Petr, nAgent)}};
    SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_SERVER_HISTORY, std::move(history));
  };
  post(c_nAgent);
  Flush();
  OnCalc([] { EXPECT_EQ(Own().SerieCount(), 0U); });
  EXPECT_EQ(m_Receiver.NewTrades().Count(), 0U);

  Follow(c_nAgent);
  post(c_nAgent);
  Flush();
  const std::optional<TPlayerSerieUpdate> update = m_Receiver.NewTrades().Get();
  ASSERT_TRUE(update);
  ASSERT_NE(update->History, nullptr);
  EXPECT_EQ(update->History->Count(), 1);
}

// A history is completed with the agent's trades of today that the calculation side already holds.
TEST_F(PlayerTradeManager, CompletesAHistoryWithTodaysHeldTrades) {
  const TCalcDataRefusalLifted lifted;
  AddStock(c_Petr);
  std::unique_ptr<TCustomCalcPriceSGDB> held;
  OnCalc([&] {
    Loader().CreateData(*Loader().GetAsset(c_Petr));
    held =
        std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(c_Petr)->CalcData(), false,
                                               TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1, TSerieLevel::lvTrade);
    const auto trade = [](TDateTime date, std::uint32_t number, std::int32_t nBuyer, std::int32_t nSeller) {
      IntraSignal signal = TSerieFixture::Trade(date, number, 10.5, 300, TTradeType::ttSeller);
      signal.nBuyAgent = nBuyer;
      signal.nSellAgent = nSeller;
      return signal;
    };
    TSerieFixture::Load<IntraSignal>(
        *held->DataSerie(),
        std::vector{trade(June(9, 16), 1, c_nAgent, 8),                                         // yesterday
                    trade(June(10, 10, 30), 2, 8, c_nAgent), trade(June(10, 10, 40), 3, 8, 9),  // another agent's
                    trade(June(10, 10, 50), 4, c_nAgent, 9)});
    held->RefreshData();
  });
  Follow(c_nAgent);
  PlayerHistory history{.nAgent = c_nAgent, .nBolsa = 'B', .lstTrades = {Trade(June(10, 9), 1, c_Vale)}};
  SafePostMessage(g_PlayerTradeManagerHandle.load(), WM_PLAYER_SERVER_HISTORY, std::move(history));
  Flush();
  const std::optional<TPlayerSerieUpdate> update = m_Receiver.NewTrades().Get();
  ASSERT_TRUE(update);
  ASSERT_NE(update->History, nullptr);
  ASSERT_EQ(update->History->Count(), 3);
  EXPECT_EQ(update->History->GetItem(0)->AssetID, c_Vale);
  const TPlayerTrade& sold = *update->History->GetItem(1);
  EXPECT_EQ(sold.AssetID, c_Petr);
  EXPECT_EQ(sold.qidQuoteID, (TQuoteIdentifier{June(10, 10, 30), 2}));
  EXPECT_EQ(sold.dPrice, 10.5);
  EXPECT_EQ(sold.nQtd, 300);
  EXPECT_EQ(sold.nBuyAgent, 8);
  EXPECT_EQ(sold.nSellAgent, c_nAgent);
  EXPECT_EQ(sold.TradeType, TTradeType::ttSeller);
  EXPECT_EQ(update->History->GetItem(2)->qidQuoteID.nQuoteNumber, 4U);
  OnCalc([&] { held.reset(); });
}

TEST_F(PlayerTradeManager, RemovesCancelledTrades) {
  Follow(c_nAgent);
  Manager().AddNewPlayerTrade(Trade(June(10, 10), 1));
  Manager().AddNewPlayerTrade(Trade(June(10, 10, 1), 2));
  Flush();
  Manager().AddPlayerTradeCancel({.AssetID = c_Petr, .nAgent = c_nAgent, .qidQuoteID = {June(10, 10), 1}});
  Flush();
  const std::optional<TPlayerSerieUpdate> cancel = m_Receiver.Cancels().Get();
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->nIndex, 0);
  OnCalc([] { EXPECT_EQ(Own().GetPlayerTrade(c_nAgent, 'B', false)->Trades().Count(), 1); });
}

}  // namespace
}  // namespace velmar::test

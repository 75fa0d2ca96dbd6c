/*
 * Checks how a single asset prices market orders, expires, and tells its listeners of books and
 * icons. Each test adds an asset to the fixture's market, sets its quote, offers or clock by hand,
 * and then reads the asset's answer or the log. The replay clock, the exchange list and the icon
 * manager are shared beyond one asset, so the tests that change them put them back at the end.
 */
#include "core/globals.h"
#include "main_loader_fixture.h"
#include "model/ports/icon_manager.h"
#include "support/idle_calc_engine.h"
#include "support/idle_market_data_feed.h"

namespace velmar::test {
namespace {

using enum TOrderSide;
using LiveAsset = TMainLoaderTest;

TEST_F(LiveAsset, MarketOrdersGetALimitAroundTheClose) {
  TAsset& stock = market.AddStock("PETR4");
  market.SetPrice(stock, 10.00);
  // The limit lies 15 percent beyond the close, above it for a buyer and below it for a seller:
  // 10.00 gives 11.50 and 8.50.
  EXPECT_NEAR(stock.PriceForMarketOrder(bosBuy), 11.50, 1e-9);
  EXPECT_NEAR(stock.PriceForMarketOrder(bosSell), 8.50, 1e-9);
  EXPECT_TRUE(log.Contains("TAsset.GetRefPriceForMarketOrder : AssetID=PETR4_B_0 Close=10 ")) << log.Text();
}

TEST_F(LiveAsset, ACoinRoundsToItsStepAndAReplayIgnoresAnOldClose) {
  auto coin = market.PairInfo("BTC/USDT", 'Q');
  // The coin's orders move in steps of 0.5, so neither raw limit below is a valid price until it
  // is brought to a step.
  coin.dMinOrderIncrement = 0.5;
  TAsset& btc = market.Add(coin);
  market.SetPrice(btc, 100.2);
  EXPECT_DOUBLE_EQ(btc.PriceForMarketOrder(bosBuy), 100.5);  // 100.7 to the step
  EXPECT_DOUBLE_EQ(btc.PriceForMarketOrder(bosSell), 99.5);  // 99.7

  // Must live while the replayed asset is used, because it makes a replay count as active.
  const TActiveReplay replay;
  AddReplayExchange(200, 'B');
  auto info = market.StockInfo("PETR4");
  info.AssetID.nBolsa = 200;
  TAsset& replayed = market.Add(info);
  market.SetLastClose(replayed, 9.50);
  SetReplayClock({.dtReplay = Day(17, 11)});
  auto yesterday = market.QuoteOf(replayed.AssetID(), 10.00);
  // The replay stands at day 17, so a quote of day 16 belongs to the past. Its 10.00 must not be
  // taken, and the last close of 9.50 serves instead.
  yesterday.dtDate = Day(16, 12);
  replayed.Quote().AddQuote(yesterday);
  EXPECT_EQ(replayed.GetRefPriceForMarketOrder(bosBuy), 9.50);
  market.SetPrice(replayed, 10.00);
  EXPECT_EQ(replayed.GetRefPriceForMarketOrder(bosBuy), 10.00);
  // The clock is not part of the asset, so it would carry over into whatever runs next.
  SetReplayClock({});
}

TEST_F(LiveAsset, TheReferencePriceFallsBackStepByStep) {
  TAsset& stock = market.AddStock("PETR4");
  // With no trade, offer or last close, the lowest price of 0.01 is what remains.
  EXPECT_DOUBLE_EQ(stock.GetRefPriceForMarketOrder(bosBuy), 0.01);
  EXPECT_TRUE(log.Contains("Ativo sem trades anteriores"));
  // 15 percent below 0.01 would be 0.0085, so the limit is held at the smallest price.
  EXPECT_GE(stock.PriceForMarketOrder(bosSell), 0.01);

  market.SetLastClose(stock, 9.50);
  // There is a buyer at 9.90 and no seller. A sell order refers to the buyer's price; a buy order
  // finds 0 on the other side and falls back to the last close.
  market.SetBestOffers(stock, 9.90, 0);
  EXPECT_EQ(stock.GetRefPriceForMarketOrder(bosSell), 9.90);
  EXPECT_EQ(stock.GetRefPriceForMarketOrder(bosBuy), 9.50);

  // In an auction the last trade says less than the theoretical price.
  auto auction = market.QuoteOf(stock.AssetID(), 10.00);
  auction.AssetState = TTickerState::tsAuctioned;
  stock.Quote().AddQuote(auction);
  stock.Quote().AddTheoreticalInfo({stock.AssetID(), 10.40, 500});
  // The theoretical 10.40 comes before both the last trade at 10.00 and the buyer at 9.90.
  EXPECT_EQ(stock.GetRefPriceForMarketOrder(bosSell), 10.40);
  EXPECT_EQ(stock.GetIconDecoration(), TIconDecoration::idAuction);
}

TEST_F(LiveAsset, ExpiresTheDayAfterItsValidity) {
  // The return type is spelled out because plain deduction would return a copy instead of the
  // market's own asset.
  const auto withValidity = [&](TDateTime validity) -> TAsset& {
    auto info = market.FutureInfo("WING24", 5, 0.2);
    info.dtValidity = validity;
    return market.Add(info);
  };
  // A contract remains good through the whole day of its validity: day 17 still holds where day 16
  // has expired.
  EXPECT_FALSE(withValidity(Day(17)).IsExpired());
  EXPECT_TRUE(withValidity(Day(16)).IsExpired());

  TAsset& unknownToServer = withValidity(Day(31));
  // The server's refusal is enough by itself, even with the validity still ahead.
  unknownToServer.SetIsValid(false);
  EXPECT_TRUE(unknownToServer.IsExpired());

  // Without a validity only the server's word counts, and a negative one is worth a line unless it is for painting.
  EXPECT_FALSE(withValidity(0).IsExpired());
  EXPECT_FALSE(log.Contains("TAsset.IsExpired"));
  TAsset& negative = withValidity(-1);
  EXPECT_FALSE(negative.IsExpired(/*bIsPaint=*/true));
  EXPECT_FALSE(log.Contains("TAsset.IsExpired"));
  EXPECT_FALSE(negative.IsExpired());
  EXPECT_TRUE(log.Contains("TAsset.IsExpired: Asset Validity=0 AssetID=WING24_F_0"));

  // A replay goes on with the contract that has expired since.
  const TActiveReplay replay;
  AddReplayExchange(201, 'F');
  auto info = market.FutureInfo("WINZ23", 5, 0.2);
  info.AssetID.nBolsa = 201;
  // The same day 16 that counted as expired above; the replayed exchange makes the difference.
  info.dtValidity = Day(16);
  EXPECT_FALSE(market.Add(info).IsExpired());
}

TEST_F(LiveAsset, APriceBookChangeAtTheTopReachesTheQuoteListeners) {
  const TIdleMarketDataFeed feed;
  const TIdleDataManager calc;
  TAsset& stock = market.AddStock("PETR4");
  TBookSubscriber bookUser;
  // The book keeps the address of this local object, so it is taken off again before the test
  // ends.
  stock.PriceBook().AddBookSubscriber(&bookUser);
  const TQuoteWatcher watcher(stock);

  const BookPriceDepthUpdateSignal full{.AssetID = stock.AssetID(),
                                        .Action = TActionType::atFullBook,
                                        .lstBuy = {{{9.90, 100, 1}}},
                                        .lstSell = {{{10.10, 200, 1}}}};
  stock.AddPriceUpdateList({&full, 1});
  EXPECT_EQ(watcher.nTinyBooks, 1);
  // The same book again leaves the best prices as they were, so the listeners must not be called a
  // second time.
  stock.AddPriceUpdateList({&full, 1});
  EXPECT_EQ(watcher.nTinyBooks, 1);
  stock.PriceBook().RemoveBookSubscriber(&bookUser);
}

TEST_F(LiveAsset, LeavesNoRegistrationBehind) {
  // A starting count is compared, not zero, so assets that exist already do not matter.
  const std::int64_t before = TAsset::LiveCount();
  TAsset& stock = market.AddStock("PETR4");
  stock.OfferBookLimits();  // listens to the quote
  // A deferred exchange gives the asset one more thing to follow, on top of the quote that the
  // offer book listens to.
  g_ExchangeManager.load()->AddExchangeInfo({.nExchange = 'B', .bIsDeferred = true, .nDeferringSeconds = 900});
  EXPECT_TRUE(stock.IsDeferred());

  market->RemoveAsset(stock.AssetID(), {}, false);
  // The count returns to its start only if none of those registrations still keeps the asset
  // alive.
  EXPECT_EQ(TAsset::LiveCount(), before);
  // The exchange manager outlives the asset, so its entry for 'B' is made undeferred again.
  g_ExchangeManager.load()->AddExchangeInfo({.nExchange = 'B'});
  EXPECT_FALSE(log.Contains("#Silent#")) << log.Text();
}

TEST_F(LiveAsset, OnlyItsOwnIconsConcernItsListeners) {
  struct : IAssetIconNotifiable {
    void AssetIconChange(TAsset&) override { ++nCalls; }
    int nCalls = 0;
  } listener;
  TAsset& stock = market.AddStock("PETR4");
  stock.AddIconSubscriber(&listener);

  TIconIdentifier own;
  ASSERT_TRUE(stock.GetIconID(own));
  stock.UpdateIconChange(own.WithDecoration(TIconDecoration::idDelay));
  stock.UpdateIconChange(TIconIdentifier::CreateExchange('B'));
  stock.UpdateIconChange(TIconIdentifier::CreateExchange('F'));
  // Two of the three changes count: the asset's own icon in another decoration, and the icon of
  // its exchange 'B'. Exchange 'F' is not its own.
  EXPECT_EQ(listener.nCalls, 2);
  // Exchanges are written by character code, and 66 is the letter B.
  EXPECT_TRUE(log.Contains("[Exchange] AssetID=PETR4_B_0 IconID=Exchange66 | Exchange | 16x16 | PNG | Normal"));
}

// An asset follows its icons for as long as the icon manager exists.
TEST_F(LiveAsset, AnAssetListensToTheIconManagerWhileItLives) {
  struct TIcons final : IIconManager {
    void AddSubscriber(IIconNotifiable* a_Subscriber) override { lstListeners.push_back(a_Subscriber); }
    void RemoveSubscriber(const IIconNotifiable* a_Subscriber) override { std::erase(lstListeners, a_Subscriber); }
    void EnqueueIcon(TNotifyIcon) override {}
    void NotifyNoLogo(const TIconIdentifier&) override {}
    std::vector<const IIconNotifiable*> lstListeners;
  } icons;
  // Set before the stock is added, because the asset subscribes while it is being created.
  g_IconManager = &icons;
  TAsset& stock = market.AddStock("VALE3");
  ASSERT_EQ(icons.lstListeners.size(), 1U);
  // Compared as the listener interface, since that base may lie at another address than the asset
  // itself.
  EXPECT_EQ(icons.lstListeners[0], static_cast<const IIconNotifiable*>(&stock));
  EXPECT_EQ(stock.IconDesc().ImageIndex, -1);
  EXPECT_FALSE(stock.IconDefault());
  market->RemoveAsset(stock.AssetID(), {}, false);
  EXPECT_TRUE(icons.lstListeners.empty());
  // `icons` is a local object, so the global pointer must let go of it before the test returns.
  g_IconManager = nullptr;
}

}  // namespace
}  // namespace velmar::test

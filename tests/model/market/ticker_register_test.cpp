/*
 * Tests how a ticker's register tracks its series and IV rank subscriptions when they are dropped
 * and must be renewed. Dropping changes the state of entries but keeps them, with their frequency,
 * so that they can be requested again. The remaining tests cover state names and the order of the
 * renewal list.
 */
#include "model/market/ticker_register.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmar {
namespace {

using enum TSubscriptionState;

TEST(TickerRegister, ADisconnectionLeavesEverythingWantedToBeRenewed) {
  TTickerRegister ticker{{"PETR4", 'B'}};
  EXPECT_FALSE(ticker.IsSubscribedToAny());
  EXPECT_TRUE(ticker.CanSubscribeAll());

  const auto daily = TDataSerieIdentifier::CreateDailySerie(ticker.AssetID);
  const TIVRankKey wanted{TIVRankSubscribeType::stTicker};
  const TIVRankKey dropped{TIVRankSubscribeType::stIVRank};
  ticker.Series[daily] = {daily, true, TFrequencySerieUpdate::fsuDelay100};
  ticker.IVRanks = {{wanted, ssSubscribed}, {dropped, ssInactive}};
  EXPECT_FALSE(ticker.CanSubscribeAll());

  ticker.UnsubscribeAllSeries();
  EXPECT_TRUE(ticker.CanSubscribeAll());
  // The entry must still be there: had it been removed, operator[] would quietly create a new one
  // with a default frequency.
  EXPECT_EQ(ticker.Series[daily].fsuFrequency, TFrequencySerieUpdate::fsuDelay100);
  // The IV rank is still subscribed, which counts here but does not hold back CanSubscribeAll.
  EXPECT_TRUE(ticker.IsSubscribedToAny());

  ticker.UnsubscribeAllIVRank();
  EXPECT_FALSE(ticker.IsSubscribedToAny());
  EXPECT_EQ(ticker.IVRanks[wanted], ssUnsubscribed);
  // Only a subscribed rank becomes unsubscribed. An inactive one stays inactive, so it is not
  // mistaken for one to renew.
  EXPECT_EQ(ticker.IVRanks[dropped], ssInactive);
}

TEST(TickerRegister, StatesAreNamedForTheLogsAndUnknownOnesByTheirNumber) {
  EXPECT_EQ(SubscriptionStateToStr(ssSubscribed), "Subscribed");
  EXPECT_EQ(SubscriptionStateToStr(ssUnsubscribed), "Unsubscribed");
  EXPECT_EQ(SubscriptionStateToStr(ssInactive), "Inactive");
  EXPECT_EQ(SubscriptionStateToStr(TSubscriptionState{7}), "7");
}

TEST(TickerRegister, TheRenewalListSortsByFrequency) {
  std::vector<TSubscribeActionRec> list;
  for (const std::uint8_t frequency : {3, 0, 10}) list.push_back({.fsuFrequency = TFrequencySerieUpdate{frequency}});
  std::ranges::sort(list, TSubscribeActionRecFrequencyComparer{.bDescending = true});
  EXPECT_EQ(Ord(list.front().fsuFrequency), 10);
  EXPECT_EQ(Ord(list.back().fsuFrequency), 0);
}

}  // namespace
}  // namespace velmar

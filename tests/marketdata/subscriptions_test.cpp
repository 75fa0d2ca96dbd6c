// What the client asks for, at what pace, and again after a new login.

#include <fmt/format.h>

#include <algorithm>

#include "model/market/zephel_manager.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using enum TFrequencySerieUpdate;
using ZephelSubscriptions = TZephelFixture;

TAssetIdentifier Stock(int number) { return {fmt::format("S{}", number), 'B'}; }
TDataSerieIdentifier Trades(const TAssetIdentifier& asset) { return TDataSerieIdentifier::CreateTradeSerie(asset); }

// "77 PETR4" for each request.
std::vector<std::string> Describe(const std::vector<TBytes>& frames) {
  std::vector<std::string> texts;
  for (const auto& frame : frames) {
    auto in = ReadZephelRequest(frame);
    const int id = frame[1];
    in.Skip(id == 77 ? 2 : id == 100 ? 0 : 1);
    texts.push_back(fmt::format("{} {}", id, id < 77 ? in.Text8() : in.Text16()));
  }
  return texts;
}

TBytes SubscribeAnswer(const TBytes& serieRequest, std::uint8_t result = 0) {
  const auto id = sandbox::TFieldReader(TByteSpan(serieRequest).last(10)).I64();
  return SubscribeResponse{.nRequestID = id, .nResult = result}.Bytes();
}

TEST_F(ZephelSubscriptions, ThirtySeriesAreOutstandingAndTheNewestWaitingOneGoesNext) {
  LogIn();
  for (int i = 1; i <= 45; ++i) m_Client->SubscribeDataSerie(Trades(Stock(i)), fsuRealTime);
  const auto first = Sent();
  ASSERT_EQ(first.size(), 30U);

  Push({SubscribeAnswer(first[0])});
  EXPECT_THAT(Describe(Sent()), ElementsAre("77 S45"));

  Pass(1999ms);
  EXPECT_THAT(Sent(), IsEmpty());
  Pass(1ms);
  const auto rest = Describe(Sent());
  ASSERT_EQ(rest.size(), 14U);
  EXPECT_EQ(rest.front(), "77 S44");
  EXPECT_EQ(rest.back(), "77 S31");

  Push({SubscribeAnswer(first[1])});
  EXPECT_TRUE(m_Log.Contains("Done: [DataSerie] | [Timeout] |"));
}

// Stands in for the calculation thread, which learns from the client that a series will bring no first item.
class TSubscribeFailures {
 public:
  TSubscribeFailures() { g_CalcDaemonThreadID = m_Thread.ThreadID(); }
  ~TSubscribeFailures() { g_CalcDaemonThreadID = 0; }

  // The series told of so far, which are then forgotten.
  std::vector<TDataSerieIdentifier> Take() {
    std::vector<TDataSerieIdentifier> series;
    m_Thread.Run([&] { series = std::exchange(m_lstSeries, {}); });
    return series;
  }

 private:
  std::vector<TDataSerieIdentifier> m_lstSeries;
  TLoopThread m_Thread{[this](TMessage& message) {
    if (message.ID() != WM_SUBSCRIBE_FAIL) return;
    const auto& [asset, serie] = message.Get<TAssetIdentifier, std::optional<TDataSerieIdentifier>>();
    if (serie && serie->AssetID == asset) m_lstSeries.push_back(*serie);
  }};
};

// Only an answer of the known layout to an outstanding request completes it, and ends the series' wait for data.
TEST_F(ZephelSubscriptions, AnAnswerOfAnotherLayoutOrToNoRequestCompletesNothing) {
  TSubscribeFailures failures;
  LogIn();
  for (int i = 1; i <= 31; ++i) m_Client->SubscribeDataSerie(Trades(Stock(i)), fsuRealTime);
  const auto first = Sent();
  ASSERT_EQ(first.size(), 30U);

  auto otherLayout = SubscribeAnswer(first[0]);
  otherLayout[4] = 1;
  const auto noRequest = SubscribeResponse{.nRequestID = 1'000'000}.Bytes();
  Push({otherLayout, noRequest});
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_THAT(failures.Take(), IsEmpty());

  Push({SubscribeAnswer(first[0], 2)});
  EXPECT_THAT(Describe(Sent()), ElementsAre("77 S31"));
  EXPECT_THAT(failures.Take(), ElementsAre(Trades(Stock(1))));
}

// The server has said that it does not know the asset: its series are not asked for, and take no room.
TEST_F(ZephelSubscriptions, ASeriesOfAnInvalidAssetIsDoneWithoutBeingSent) {
  TSubscribeFailures failures;
  LogIn();
  m_Client->SubscribeDataSerie(Trades(PETR4), fsuRealTime);
  Push({SubscribeAnswer(Sent().at(0), 1)});
  EXPECT_THAT(failures.Take(), ElementsAre(Trades(PETR4)));

  const auto daily = TDataSerieIdentifier::CreateDailySerie(PETR4);
  m_Client->SubscribeDataSerie(daily, fsuRealTime);
  // Only its ticker information is asked for, which would tell that the server knows the asset again.
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::TickerInfo)));
  EXPECT_THAT(failures.Take(), ElementsAre(daily));
  for (int i = 1; i <= 30; ++i) m_Client->SubscribeDataSerie(Trades(Stock(i)), fsuRealTime);
  EXPECT_EQ(Sent().size(), 30U);
}

TEST_F(ZephelSubscriptions, BooksGoOutInBatchesOfThirtyNewestFirst) {
  LogIn();
  RunOn(m_Client->ThreadID(), [&] {
    for (int i = 1; i <= 45; ++i) m_Client->SubscribePriceBook(Stock(i));
  });
  const auto first = Describe(Sent());
  ASSERT_EQ(first.size(), 30U);
  EXPECT_EQ(first.front(), "52 S45");
  EXPECT_TRUE(m_Log.Contains("TZephelClient.HandleSubscribePriceBook Count=15"));
  Pass(100ms);
  EXPECT_EQ(Sent().size(), 15U);
}

// Whole rankings cost the server little, so only the assets count towards the thirty of a wake-up.
TEST_F(ZephelSubscriptions, OnlyTheAssetsOfAgentRankingsCountTowardsABatch) {
  LogIn();
  RunOn(m_Client->ThreadID(), [&] {
    for (int i = 1; i <= 35; ++i) m_Client->SubscribeTrevaneRanking(Stock(i));
    for (int i = 0; i < 20; ++i) m_Client->SubscribeTrevaneRanking();
  });
  constexpr int wholeRanking = Id(TRequest::TrevaneRanking);
  constexpr int assetRanking = Id(TRequest::TrevaneRankingAsset);
  const auto first = IdsOf(Sent());
  EXPECT_EQ(std::ranges::count(first, assetRanking), 30);
  EXPECT_GT(std::ranges::count(first, wholeRanking), 0);
  EXPECT_TRUE(m_Log.Contains("TZephelClient.HandleSubscribeTrevaneRanking Count=5"));
  Pass(100ms);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(assetRanking, assetRanking, assetRanking, assetRanking, assetRanking));
}

// Requests that wait together for the client thread: a series asked for twice goes once, with the last frequency;
// one taken back and asked for again is subscribed with the others first, since subscriptions travel apart.
TEST_F(ZephelSubscriptions, SeriesRequestsThatWaitTogetherAreHandedOnInTheirOwnOrder) {
  LogIn();
  RunOn(m_Client->ThreadID(), [&] {
    m_Client->SubscribeDataSerie(Trades(PETR4), fsuDelay100);
    m_Client->SubscribeDataSerie(Trades(PETR4), fsuRealTime);
    m_Client->UnSubscribeDataSerie(Trades(VALE3));
    m_Client->SubscribeDataSerie(Trades(VALE3), fsuRealTime);
  });
  const auto sent = Sent();
  EXPECT_THAT(Describe(sent), ElementsAre("77 PETR4", "77 VALE3", "77 VALE3"));
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(sent[2][4], 0) << "an unsubscription last";
  EXPECT_FALSE(m_Log.Contains("Got Unsupported Frequency"));
}

// A request for no asset, or one made after the thread was asked to end, is not handed over.
TEST_F(ZephelSubscriptions, RequestsForNoAssetOrAfterTheEndAreNotHandedOver) {
  const TAssetIdentifier none{"", 'B'};
  LogIn();
  m_Client->SubscribeTinyBook(none);
  m_Client->SubscribePriceBook(none);
  m_Client->SubscribeOfferBook(none);
  m_Client->SubscribeTunnel(none);
  m_Client->SubscribeIVRank({none, true, TIVRankSubscribeType::stTicker});
  m_Client->RequestNewInfoTickerDynamic(none);
  EXPECT_THAT(Sent(), IsEmpty());

  m_Client->Release();
  m_Client->RequestDataSerieChecksumFix(Trades(PETR4), c_dtNow - 1, c_dtNow, 7);
  EXPECT_TRUE(m_Log.Contains("TZephelClient.RequestDataSerieChecksumFix: ERRO=Terminated :[PETR4_B_0][1, 1 Trade"));
}

TEST_F(ZephelSubscriptions, ASeriesIsAskedForOnceAndAlwaysInRealTime) {
  LogIn();
  m_Client->SubscribeDataSerie(Trades(PETR4), fsuDelay200);
  const auto request = Sent().at(0);
  // Up to the request's id, which the client picks: in real time, frequency 0.
  EXPECT_EQ(sandbox::ToHex(TByteSpan(request).first(23)),
            sandbox::ToHex(TByteSpan(SerieSubscription{.nFrequency = 0}.Bytes()).first(23)));
  EXPECT_TRUE(m_Log.Contains("Got Unsupported Frequency"));
  Push({SubscribeAnswer(request)});

  m_Client->SubscribeDataSerie(Trades(PETR4), fsuRealTime);
  m_Client->SubscribeDataSerie({PETR4, TSerieLevel::lvVolume, 1}, fsuRealTime);
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("[SameFrequency]"));

  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateDailySerie(PETR4), fsuRealTime);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(77, 84));
}

TEST_F(ZephelSubscriptions, ANewLoginRenewsWhatIsStillWantedInOrder) {
  const TAssetIdentifier gone{"GONE3", 'B'};
  LogIn();
  for (const auto& asset : {PETR4, VALE3, gone}) {
    m_Client->SubscribeOfferBook(asset);
    m_Client->SubscribePriceBook(asset);
    m_Client->SubscribeTinyBook(asset);
    m_Client->SubscribeDataSerie(Trades(asset), fsuRealTime);
    Settle(m_Client->ThreadID());
  }
  ASSERT_EQ(Sent().size(), 12U);
  Pass(2s);

  DropConnection();
  m_Client->UnsubscribeTinyBook(VALE3);
  m_Client->UnsubscribePriceBook(VALE3);
  m_Client->UnsubscribeOfferBook(gone);
  m_Client->UnsubscribePriceBook(gone);
  m_Client->UnsubscribeTinyBook(gone);
  m_Client->UnSubscribeDataSerie(Trades(gone));
  LogInAgain();
  EXPECT_THAT(Describe(Sent()), ElementsAre("77 PETR4", "79 PETR4", "77 VALE3", "52 PETR4", "48 PETR4", "48 VALE3"));
}

// Neither the wait for room nor the renewal after the login sends it a second time.
TEST_F(ZephelSubscriptions, WhatIsAskedForDuringAnOutageGoesOutOnceAfterTheLogin) {
  LogIn();
  m_Client->SubscribeDataSerie(Trades(PETR4), fsuRealTime);
  ASSERT_THAT(Describe(Sent()), ElementsAre("77 PETR4"));
  DropConnection();
  m_Client->SubscribeDataSerie(Trades(VALE3), fsuRealTime);
  m_Client->SubscribeTinyBook(VALE3);
  m_Client->SubscribeTunnel(VALE3);
  Settle(m_Client->ThreadID());
  LogInAgain();
  Pass(2s);
  Pass(2s);
  EXPECT_THAT(Describe(Sent()), testing::UnorderedElementsAre("77 PETR4", "77 VALE3", "79 VALE3", "100 VALE3"));
}

TEST_F(ZephelSubscriptions, AnUnansweredRequestThatIsTakenBackDuringAnOutageStaysAway) {
  LogIn();
  for (const auto& asset : {PETR4, VALE3}) {
    m_Client->SubscribeDataSerie(Trades(asset), fsuRealTime);
    m_Client->SubscribeTinyBook(asset);
  }
  Sent();
  DropConnection();
  m_Client->UnSubscribeAllDataSeries(VALE3);
  m_Client->UnsubscribeTinyBook(VALE3);
  LogInAgain();
  Pass(2s);
  EXPECT_THAT(Describe(Sent()), ElementsAre("77 PETR4", "79 PETR4"));
}

// Whatever state a request was in when the series or the tiny book was taken back, the next login does not send it.
TEST_F(ZephelSubscriptions, WhatWasTakenBackIsNotSentAfterTheNextLogin) {
  const auto subscribe = [&](const TAssetIdentifier& asset) {
    m_Client->SubscribeDataSerie(Trades(asset), fsuRealTime);
    m_Client->SubscribeTinyBook(asset);
  };
  const auto takeBack = [&](const TAssetIdentifier& asset) {
    m_Client->UnSubscribeDataSerie(Trades(asset));
    m_Client->UnsubscribeTinyBook(asset);
  };
  LogIn();
  subscribe(PETR4);
  // Sent and unanswered when it is taken back, and the connection drops before the answer.
  subscribe(VALE3);
  ASSERT_THAT(Describe(Sent()), testing::UnorderedElementsAre("77 PETR4", "79 PETR4", "77 VALE3", "79 VALE3"));
  takeBack(VALE3);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(77, 80));
  DropConnection();
  // Asked for and taken back during the outage.
  subscribe(Stock(1));
  takeBack(Stock(1));
  LogInAgain();
  Pass(2s);
  EXPECT_THAT(Describe(Sent()), testing::UnorderedElementsAre("77 PETR4", "79 PETR4"));
}

// The room that a withdrawn request leaves goes to one that is still wanted.
TEST_F(ZephelSubscriptions, ASeriesTakenBackWhileItWaitsForRoomIsNotSent) {
  LogIn();
  m_Client->SubscribeDataSerie(Trades(VALE3), fsuRealTime);
  for (int i = 1; i <= 29; ++i) m_Client->SubscribeDataSerie(Trades(Stock(i)), fsuRealTime);
  ASSERT_EQ(Sent().size(), 30U);
  m_Client->SubscribeDataSerie(Trades(Stock(30)), fsuRealTime);
  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateDailySerie(VALE3), fsuRealTime);
  m_Client->SubscribeDataSerie(Trades(Stock(31)), fsuRealTime);
  m_Client->UnSubscribeDataSerie(Trades(Stock(31)));
  EXPECT_THAT(Sent(), IsEmpty());

  // The outstanding trades and the waiting daily values alike; the trades' place goes to S30.
  m_Client->UnSubscribeAllDataSeries(VALE3);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(sent[0][4], 0) << "an unsubscription first";
  EXPECT_THAT(Describe(sent), ElementsAre("77 VALE3", "77 S30"));
  Pass(2s);
  EXPECT_THAT(Describe(Sent()), IsEmpty());
}

TEST_F(ZephelSubscriptions, TunnelsAndLivingIVRanksAreRenewedWithoutAnySeries) {
  const auto ivRank = [](TDateTime maturity) {
    return TIVRankRequest{PETR4, true, TIVRankSubscribeType::stMaturity, maturity};
  };
  LogIn();
  m_Client->SubscribeTunnel(PETR4);
  m_Client->SubscribeIVRank(ivRank(DateOf(c_dtNow) - 1));
  m_Client->SubscribeIVRank(ivRank(DateOf(c_dtNow)));
  m_Client->RequestHistoryIVRank(ivRank(0));
  m_Client->RequestHistoryIVRank(ivRank(0));
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(100, 91, 91, 92));

  DropConnection();
  LogInAgain();
  // The history that the outage left unanswered can be asked for again.
  m_Client->RequestHistoryIVRank(ivRank(0));
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(91, 100, 92));
}

TEST_F(ZephelSubscriptions, AnAssetThatTheServerDoesNotKnowBecomesInvalid) {
  LogIn();
  m_Client->SubscribeDataSerie(Trades(PETR4), fsuRealTime);
  Push({SubscribeAnswer(Sent().at(0), 1)});
  EXPECT_EQ(m_Recorder.TakeOne<TInvalidTicker>().AssetID, PETR4);

  // Removed by name this time; the host already knows.
  Push({AssetRemove{.nAsset = -1, .nExchange = 'B', .strTicker = "PETR4"}.Bytes()});
  EXPECT_THAT(m_Recorder.Take<TInvalidTicker>(), IsEmpty());
  m_Client->SubscribeTinyBook(PETR4);
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("SubscribeTinyBook: [InvalidAsset] | PETR4_B_0"));
}

TEST_F(ZephelSubscriptions, ABookAskedForTwiceIsListedOnceAndRenewedOnce) {
  LogIn();
  m_Client->SubscribeOfferBook(PETR4);
  m_Client->SubscribeOfferBook(PETR4);
  EXPECT_THAT(Describe(Sent()), ElementsAre("48 PETR4"));
  DropConnection();
  LogInAgain();
  EXPECT_THAT(Describe(Sent()), ElementsAre("48 PETR4"));
}

// A tiny book that is already subscribed is not asked for again, and its request does not wait for another turn.
TEST_F(ZephelSubscriptions, ATinyBookAskedForAgainWhileSubscribedIsDropped) {
  LogIn();
  m_Client->SubscribeTinyBook(PETR4);
  const auto request = Sent().at(0);
  const auto id = sandbox::TFieldReader(TByteSpan(request).last(9)).I64();
  Push({SubscribeResponse{.nRequestID = id}.Bytes()});
  m_Client->SubscribeTinyBook(PETR4);
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("SubscribeTinyBook: [Failed] | PETR4_B_0"));
  EXPECT_TRUE(m_Log.Contains("| bCancel=True |"));
  Pass(4s);
  EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(ZephelSubscriptions, IVRanksAreTakenBackOnlyWhereTheyWereWantedAndRenewedWhereTheyStillAre) {
  const auto ivRank = [](const TAssetIdentifier& asset, bool bSubscribe, TDateTime maturity) {
    return TIVRankRequest{asset, bSubscribe, TIVRankSubscribeType::stMaturity, maturity};
  };
  const auto flags = [](const std::vector<TBytes>& frames) {
    std::vector<int> subscribe;
    for (const auto& frame : frames) subscribe.push_back(frame.at(1) == 91 ? frame.at(5) : -1);
    return subscribe;
  };
  LogIn();
  m_Client->SubscribeIVRank(ivRank(PETR4, false, 3));
  EXPECT_THAT(Sent(), IsEmpty());
  m_Client->SubscribeIVRank(ivRank(PETR4, true, 3));
  m_Client->SubscribeIVRank(ivRank(PETR4, true, 4));
  m_Client->SubscribeIVRank(ivRank(PETR4, true, 4));
  EXPECT_THAT(flags(Sent()), ElementsAre(1, 1));
  m_Client->UnsubscribeAllIVRanks(PETR4);
  EXPECT_THAT(flags(Sent()), ElementsAre(0, 0));
  m_Client->UnsubscribeAllIVRanks(PETR4);
  EXPECT_THAT(Sent(), IsEmpty());

  // Asked for while the connection is down, it is sent once the next login is through.
  DropConnection();
  m_Client->SubscribeIVRank(ivRank(VALE3, true, DateOf(c_dtNow)));
  LogInAgain();
  const auto renewed = Sent();
  EXPECT_THAT(flags(renewed), ElementsAre(1));
  EXPECT_EQ(ReadZephelRequest(renewed.at(0)).Skip(2).Text16(), "VALE3");
}

// Asked for no asset, an asset that the server does not know, or one subscribed already, a tunnel sends nothing.
TEST_F(ZephelSubscriptions, ATunnelIsAskedForOnceAndOnlyForAKnownAsset) {
  LogIn();
  m_Client->UnsubscribeTunnel(VALE3);
  m_Client->SubscribeTunnel(PETR4);
  m_Client->SubscribeTunnel(PETR4);
  EXPECT_THAT(Describe(Sent()), ElementsAre("100 PETR4"));
  EXPECT_TRUE(m_Log.Contains("UnSubscribeTunnel: [TickerNotFound] | VALE3_B_0"));

  Push({AssetRemove{.nAsset = -1, .nExchange = 'B', .strTicker = "VALE3"}.Bytes()});
  m_Client->SubscribeTunnel(VALE3);
  m_Client->SubscribeIVRank({VALE3, true, TIVRankSubscribeType::stIVRank, 0});
  EXPECT_THAT(Sent(), IsEmpty());
  // Taken back, a tunnel keeps the asset's register, and so its validity.
  m_Client->UnsubscribeTunnel(PETR4);
  m_Client->UnsubscribeTunnel(PETR4);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(100));
}

TEST_F(ZephelSubscriptions, ARequestThatDoesNotFitItsLengthFieldIsLoggedAndNotSent) {
  const TAssetIdentifier asset{std::string(256, 'A'), 'B'};
  LogIn();
  m_Client->SubscribeOfferBook(asset);
  m_Client->UnsubscribeOfferBook(asset);
  m_Client->SubscribePriceBook(asset);
  m_Client->UnsubscribePriceBook(asset);
  m_Client->RequestNewInfoTickerDynamic(asset);
  m_Client->SubscribeIcebergInfo(asset);
  m_Client->SubscribeAdjustHistory(asset, 0, false);
  m_Client->RequestIndexComposition(std::string(251, 'A'));
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_EQ(m_Log.Count("[TooLong]"), 8);

  m_Client->RequestIndexComposition(std::string(250, 'A'));
  EXPECT_EQ(Sent().at(0).size(), 255U);
}

TEST_F(ZephelSubscriptions, RequestsHaveTheLayoutsThatTheServerExpects) {
  using TCall = void (*)(TZephelClient&);
  static const TAssetIdentifier lower{"ab", 'F'};
  // Written out byte by byte, as these are what the test is about: each request's width and byte order of its length,
  // the place of the exchange and the form of the ticker (upper-cased by some, not by others) differ from the next's.
  // 2.0 is 0000000000000040, and 4.0 is 0000000000001040.
  const std::pair<TCall, std::string_view> cases[] = {
      {[](auto& c) { c.SubscribeOfferBook(lower); }, "02 30 08 46 02 4142 03"},
      {[](auto& c) { c.UnsubscribePriceBook({"AB"}); }, "02 35 08 20 02 4142 03"},
      {[](auto& c) { c.SubscribeTunnel(lower); }, "02 64 000B 0200 6162 46 01 03"},
      {[](auto& c) { c.UnsubscribeTunnel(lower); }, "02 64 000B 0200 6162 46 00 03"},
      {[](auto& c) { c.SubscribeIcebergInfo(lower); }, "02 6F 0A00 46 02 6162 01 03"},
      {[](auto& c) { c.SubscribeMarketTotals('B'); }, "02 6D 0800 01 42 01 03"},
      {[](auto& c) {
         c.RequestAssetStateListSubscription({{'B', 'F'}, TTickerState::tsAuctioned, true, false});
       },
       "02 6C 0C00 04 01 0200 4246 00 03"},
      {[](auto& c) {
         c.RequestAssetStateListSubscription({{}, TTickerState::tsAuctioned, false, true});
       },
       "02 6C 0A00 04 00 0000 01 03"},
      {[](auto& c) {
         c.SubscribeIVRank({lower, true, TIVRankSubscribeType::stMaturity, 2});
       },
       "02 5B 0014 01 01 0200 6162 46 0000000000000040 03"},
      {[](auto& c) { c.UnsubscribeAllIVRanks(lower); }, "02 5B 0014 01 00 0200 6162 46 0000000000000040 03"},
      {[](auto& c) { c.SubscribePlayer('B', 1982, 2, 4); }, "02 18 42 07BE 0000000000000040 0000000000001040 03"},
      {[](auto& c) { c.UnsubscribePlayer('B', 1982); }, "02 19 42 BE07 03"},
      {[](auto& c) { c.SubscribeAgentSummary('B', 2, 4); }, "02 1A 42 0000000000000040 0000000000001040 03"},
      {[](auto& c) { c.UnsubscribeAgentSummary('B'); }, "02 1B 42 03"},
      {[](auto& c) { c.RequestIndexList(); }, "02 21 42 03"},
      {[](auto& c) { c.RequestIndexComposition("IBOV"); }, "02 22 09 42 49424F56 03"},
      {[](auto& c) { c.SubscribeAdjustHistory(lower, 2, true); }, "02 28 11 02 6162 46 0000000000000040 01 03"},
      {[](auto& c) { c.RequestDataSerieChecksum(Trades(lower), 2.5, 1, 0); },
       "02 4A 001B 46 0200 6162 0000000000000040 00 01000000 01000000 03"},
      {[](auto& c) {
         c.RequestQuoteSerie({{lower, TSerieLevel::lvMinute, 5}, {2, 7}, {4, 9}, -1});
       },
       "02 4C 0034 46 0200 4142 01 05000000 01000000 0000000000000040 07000000 0000000000001040 09000000 "
       "FFFFFFFFFFFFFFFF 00 03"},
      {[](auto& c) {
         c.RequestTickerList("ABCDEFGHIJKLMNOPQRSTUVWXY", 9, TSecurityType::stStock, TSecuritySubType::ssGold,
                             "1,2,3,4,5,6,7,8,9,10", "BR", TSearchResultType::rtSoft);
       },
       "02 12 2B 16 4142434445464748494A4B4C4D4E4F50515253545556 01 09 05 01 00 42 01 07 01020304050607 01 03"},
  };
  LogIn();
  for (const auto& [call, expected] : cases) {
    call(*m_Client);
    EXPECT_THAT(Sent(), ElementsAre(FromHex(expected))) << expected;
  }
}

// A replayed asset that the replay server has given no name of its own is not asked for.
TEST_F(ZephelSubscriptions, AReplayedAssetWithoutATranslationIsNotAskedFor) {
  const TAssetIdentifier asked{"VALE3", 'I'};
  LogIn();
  m_Client->AddExchangeInfo({.strName = "Replay", .nExchange = 'I', .bReplay = true, .nReplayOriginalExchange = 'B'});
  m_Client->SubscribeDataSerie(Trades(asked), fsuRealTime);
  m_Client->SubscribeTinyBook(asked);
  m_Client->SubscribeIVRank({asked, true, TIVRankSubscribeType::stIVRank, 0});
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("TZephelClientProcessor.SubscribeDataSerie: " + Trades(asked).ToString() +
                             " | Não foi possível traduzir o ativo de replay: VALE3_I_0"))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(
      "TZephelClientProcessor.SubscribeTinyBook : Não foi possível traduzir o ativo de replay : VALE3_I_0"))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(
      "TZephelClientProcessor.SubscribeIVRank : Não foi possível traduzir o ativo de replay : VALE3_I_0"))
      << m_Log.Text();
}

TEST_F(ZephelSubscriptions, AReplayedAssetIsTranslatedInBothDirections) {
  const TAssetIdentifier asked{"PETR4", 'I'};
  const TAssetIdentifier served{"PETR4_17", 'I'};
  LogIn();
  m_Client->AddExchangeInfo({.strName = "Replay", .nExchange = 'I', .bReplay = true, .nReplayOriginalExchange = 'B'});
  g_ZephelManager.load()->AddAssetIDTranslation(served, asked, nullptr, 1);
  m_Client->SubscribePriceBook(asked);
  EXPECT_THAT(Describe(Sent()), ElementsAre("52 PETR4_17"));

  // The newer number silences the older.
  Announce(served, 1);
  Announce(served, 2);
  Push({BookDeletion{.nAsset = 1, .nPosition = 0}.Bytes(TReply::PriceDeletePrice),
        BookDeletion{.nAsset = 2, .nPosition = 5}.Bytes(TReply::PriceDeletePrice)});
  const auto deletion = m_Recorder.TakeOne<BookPriceDepthUpdateSignal>();
  EXPECT_EQ(deletion.AssetID, asked);
  EXPECT_EQ(deletion.nPosition, 5);
}

}  // namespace
}  // namespace velmar::test

// The trade series: real-time deliveries, cancellations, history answers and the getters.
#include "bar_series_support.h"
#include "model/market/serie_files.h"
#include "platform/files.h"

namespace velmar::test {
namespace {

class TTradeSerieTest : public TBarSerieTest {
 protected:
  static IntraSignal At(int second, std::uint32_t number, double price) {
    return TSerieFixture::Trade(InJune(10, 10, 0, second), number, price);
  }
  static QuoteAssetSignal Signal(const IntraSignal& trade) {
    return {.QuoteType = TQuoteSignalKind::qskTrade, .Signal = trade};
  }
  static QuoteAssetSignal Cancel(const IntraSignal& trade) {
    return {.QuoteType = TQuoteSignalKind::qskCancel,
            .Signal = TradeCancel{.dtDate = trade.dtDate, .nTradeNumber = trade.nTradeNumber}};
  }
  std::int32_t Deliver(std::vector<QuoteAssetSignal> signals) { return m_Trades->AddQuotes(signals, true); }

  // What the listener heard, from a series built over the trades.
  TRecordingListener& Listen() {
    m_Trades->AddNotifiable(&m_Listener);
    return m_Listener;
  }
  std::vector<std::string> Heard() { return std::exchange(m_Listener.lstCalls, {}); }

  std::vector<std::pair<std::uint32_t, double>> Stored() {
    std::vector<std::pair<std::uint32_t, double>> trades;
    for (int i = 0; i < m_Trades->Count(); ++i) {
      const IntraSignal trade = ItemAs<IntraSignal>(m_Trades->Serie()->GetItem(i));
      trades.emplace_back(trade.nTradeNumber, trade.dPrice);
    }
    return trades;
  }

  void TearDown() override {
    if (m_Trades) m_Trades->RemoveNotifiable(&m_Listener);
  }

  TRecordingListener m_Listener;
};

using Pairs = std::vector<std::pair<std::uint32_t, double>>;

TEST_F(TTradeSerieTest, ABurstIsAppendedAndToldOnce) {
  struct TCase {
    std::vector<IntraSignal> delivery;
    Pairs stored;
  };
  const TCase cases[] = {
      {{At(10, 3, 12), At(11, 4, 13), At(12, 5, 14)}, {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}}},
      // Out of order among themselves, but all after the stored trades.
      {{At(12, 5, 14), At(11, 4, 13), At(10, 3, 12)}, {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}}},
      // A trade twice in one delivery is stored once, as its later copy.
      {{At(10, 3, 12), At(11, 4, 13), At(10, 3, 12.5)}, {{1, 10}, {2, 11}, {3, 12.5}, {4, 13}}},
  };
  for (const TCase& c : cases) {
    Start({At(0, 1, 10), At(1, 2, 11)});
    Listen();
    std::vector<QuoteAssetSignal> signals;
    for (const IntraSignal& trade : c.delivery) signals.push_back(Signal(trade));
    EXPECT_EQ(Deliver(signals), 2);
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_THAT(Heard(), ElementsAre("Added 2"));
    m_Trades->RemoveNotifiable(&m_Listener);
  }
}

TEST_F(TTradeSerieTest, AnEqualTradeChangesNothingAndAnotherPriceEditsIt) {
  Start({At(0, 1, 10), At(1, 2, 11), At(2, 3, 12)});
  Listen();
  EXPECT_EQ(m_Trades->AddTrade(At(1, 2, 11), true), -1);
  EXPECT_EQ(m_Trades->AddTrade(At(2, 3, 12), true), -1);
  EXPECT_THAT(Heard(), IsEmpty());
  EXPECT_EQ(m_Trades->AddTrade(At(1, 2, 11.5), true), 1);
  EXPECT_EQ(m_Trades->AddTrade(At(2, 3, 12.5), true), 2);
  // Between two stored trades, one that is not there goes in.
  EXPECT_EQ(m_Trades->AddTrade(At(1, 5, 11.2), true), 2);
  EXPECT_THAT(Heard(), ElementsAre("Edited 1", "Edited 2", "Inserted 2"));
  EXPECT_EQ(Stored(), (Pairs{{1, 10}, {2, 11.5}, {5, 11.2}, {3, 12.5}}));
}

TEST_F(TTradeSerieTest, ACancellationRemovesTheTradeOrNothing) {
  Start({At(0, 1, 10), At(1, 2, 11)});
  Listen();
  EXPECT_EQ(m_Trades->DelTrade({.dtDate = InJune(10, 10, 0, 5), .nTradeNumber = 9}), -1);
  EXPECT_THAT(Heard(), IsEmpty());
  EXPECT_EQ(Deliver({Cancel(At(0, 1, 10))}), 0);
  EXPECT_THAT(Heard(), ElementsAre("Deleted 0"));
  EXPECT_EQ(Stored(), (Pairs{{2, 11}}));
}

// A correction from the feed is told at its own index with the trade it replaced, so that a listener can take that
// version back; a trade that was not there is told as inserted at its place. Edits after one that changes nothing are
// still told, and a delivery that changes nothing is not.
TEST_F(TTradeSerieTest, EachCorrectionIsToldAtItsIndexWithTheTradeItReplaced) {
  Start({At(0, 1, 10), At(1, 2, 11), At(2, 3, 12), At(3, 4, 13)});
  Listen();
  EXPECT_EQ(Deliver({Signal(At(3, 4, 13)), Signal(At(1, 2, 11.5)), Signal(At(2, 3, 12.25))}), 1);
  EXPECT_THAT(Heard(), ElementsAre("Edited 1", "Edited 2"));
  ASSERT_EQ(m_Listener.lstOldItems.size(), 2U);
  EXPECT_EQ(ItemAs<IntraSignal>(m_Listener.lstOldItems[0]).dPrice, 11);
  EXPECT_EQ(ItemAs<IntraSignal>(m_Listener.lstOldItems[1]).dPrice, 12);
  m_Listener.lstOldItems.clear();
  EXPECT_EQ(Deliver({Signal(At(0, 1, 9)), Signal(At(1, 7, 11.75))}), 0);
  EXPECT_THAT(Heard(), ElementsAre("Edited 0", "Inserted 2"));
  ASSERT_EQ(m_Listener.lstOldItems.size(), 2U);
  EXPECT_EQ(ItemAs<IntraSignal>(m_Listener.lstOldItems[0]).dPrice, 10);
  EXPECT_EQ(Stored(), (Pairs{{1, 9}, {2, 11.5}, {7, 11.75}, {3, 12.25}, {4, 13}}));
  // Nothing changed: nothing is told.
  EXPECT_EQ(Deliver({Signal(At(2, 3, 12.25))}), -1);
  EXPECT_THAT(Heard(), IsEmpty());
}

// The appended trades are told first, then each edit, then each cancellation.
TEST_F(TTradeSerieTest, AMixedDeliveryAppendsThenEditsThenCancels) {
  Start({At(0, 1, 10), At(1, 2, 11), At(2, 3, 12), At(3, 4, 13)});
  Listen();
  EXPECT_EQ(Deliver({Signal(At(4, 5, 14)), Signal(At(1, 2, 11.5)), Cancel(At(0, 1, 10)), Signal(At(5, 6, 15))}), 0);
  EXPECT_THAT(Heard(), ElementsAre("Added 4", "Edited 1", "Deleted 0"));
  EXPECT_EQ(Stored(), (Pairs{{2, 11.5}, {3, 12}, {4, 13}, {5, 14}, {6, 15}}));
}

TEST_F(TTradeSerieTest, OtherKindsAreDiscardedAndCounted) {
  Start({At(0, 1, 10)});
  EXPECT_EQ(Deliver({{.QuoteType = TQuoteSignalKind::qskQuote}, {.QuoteType = TQuoteSignalKind::qskQuote}}), -1);
  EXPECT_TRUE(m_Log.Contains("TTradeDataSerie.AddQuotes: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Type=Quote Discarded=2")) << m_Log.Text();
}

TEST_F(TTradeSerieTest, ATradeBeforeTheOpenIsIgnoredFirstButKeptInReplay) {
  const IntraSignal early = TSerieFixture::Trade(InJune(10, 8), 1, 10);
  Start({});
  EXPECT_EQ(Deliver({Signal(early)}), -1);
  EXPECT_EQ(m_Trades->Count(), 0);
  EXPECT_TRUE(m_Log.Contains("TTradeDataSerie.AddQuotes: IgnoreSubscribeTrade: [PETR4")) << m_Log.Text();

  m_Trades.reset();
  m_Fixture->bReplay = true;
  m_Trades = TTradeDataSerie::Create(*m_Fixture);
  EXPECT_EQ(Deliver({Signal(early)}), 0);
  EXPECT_EQ(m_Trades->Count(), 1);
}

// The trade from before the open answers the subscription: the wait for the first trade is over, so a refusal of the
// subscription that comes later is no longer taken as one, and the next early trade is kept.
TEST_F(TTradeSerieTest, ATradeBeforeTheOpenStillEndsTheWaitForTheFirstTrade) {
  Start({});
  EXPECT_EQ(Deliver({Signal(TSerieFixture::Trade(InJune(10, 8), 1, 10))}), -1);
  EXPECT_EQ(m_Trades->Count(), 0);
  EXPECT_TRUE(m_Log.Contains("| First Trade Subscribe | Quote=")) << m_Log.Text();
  m_Log.Take();
  m_Trades->SubscribeFail();
  EXPECT_FALSE(m_Log.Contains("TCustomDataSerie.SubscribeFail")) << m_Log.Text();
  EXPECT_EQ(Deliver({Signal(TSerieFixture::Trade(InJune(10, 8, 30), 2, 10.5))}), 0);
  EXPECT_EQ(Stored(), (Pairs{{2, 10.5}}));
}

// Shuffled, repeated and cancelled trades, then a history answer that overlaps them: one ordered series without
// copies, with the real-time tail kept.
TEST_F(TTradeSerieTest, RealTimeAndAnOverlappingHistoryMakeOneOrderedSeries) {
  Start({At(0, 1, 10), At(1, 2, 11), At(2, 3, 12)});
  Deliver({Signal(At(5, 6, 15)), Signal(At(3, 4, 13)), Signal(At(5, 6, 15.5)), Signal(At(4, 5, 14)),
           Signal(At(1, 2, 11)), Cancel(At(4, 5, 14)), Signal(At(6, 7, 16))});
  EXPECT_EQ(Stored(), (Pairs{{1, 10}, {2, 11}, {3, 12}, {4, 13}, {6, 15.5}, {7, 16}}));
  // The server's answer from trade 2 to trade 6, with trade 5 still in it and another price for trade 4.
  const std::vector<IntraSignal> answer{At(1, 2, 11), At(2, 3, 12), At(3, 4, 13.2), At(4, 5, 14), At(5, 6, 15.5)};
  DataSerieRequest request{.DataSerieID = m_Trades->DataSerieID(), .nCandles = 10'000};
  m_Trades->AddHistory(TSerieFixture::Batch<IntraSignal>(m_Trades->DataSerieID(), answer), request);
  EXPECT_EQ(Stored(), (Pairs{{1, 10}, {2, 11}, {3, 12}, {4, 13.2}, {5, 14}, {6, 15.5}, {7, 16}}));
  EXPECT_TRUE(m_Log.Contains("| Way=2 Size=7 Added=1 New:5")) << m_Log.Text();
}

TEST_F(TTradeSerieTest, AHistoryAnswerJoinsTheStoredTradesByWhereItLies) {
  struct TCase {
    std::vector<IntraSignal> stored;
    std::vector<IntraSignal> answer;
    std::string strWay;
    Pairs result;
  };
  const TCase cases[] = {
      {{}, {At(0, 1, 10), At(1, 2, 11)}, "Empty Serie", {{1, 10}, {2, 11}}},
      // Before the stored trades; the shared trade takes the server's values.
      {{At(2, 3, 12)},
       {At(0, 1, 10), At(1, 2, 11), At(2, 3, 12.5)},
       "Insert - AddBatch",
       {{1, 10}, {2, 11}, {3, 12.5}}},
      {{At(2, 3, 12), At(3, 4, 13), At(4, 5, 14)},
       {At(0, 1, 10)},
       "Insert - InsertBeforeFirst",
       {{1, 10}, {3, 12}, {4, 13}, {5, 14}}},
      // The answer covers the first stored trade: from its end on the stored trades follow.
      {{At(1, 2, 11), At(3, 4, 13)}, {At(0, 1, 10), At(2, 3, 12)}, "Insert with Overlap", {{1, 10}, {3, 12}, {4, 13}}},
  };
  for (const TCase& c : cases) {
    Start(c.stored);
    m_Log.Take();
    DataSerieRequest request{.DataSerieID = m_Trades->DataSerieID(), .nCandles = 10'000};
    m_Trades->AddHistory(TSerieFixture::Batch<IntraSignal>(m_Trades->DataSerieID(), c.answer), request);
    EXPECT_EQ(Stored(), c.result) << c.strWay;
    EXPECT_TRUE(m_Log.Contains("| Way=" + c.strWay + " ")) << m_Log.Text();
  }
}

// A partial answer replaces the stored trades from its first one on, or all of them when it begins at or before
// the first; the series is then known complete up to its last trade.
TEST_F(TTradeSerieTest, APartialAnswerReplacesTheStoredTradesFromItsFirstOn) {
  struct TCase {
    std::vector<IntraSignal> answer;
    std::string strWay;
    Pairs result;
  };
  const TCase cases[] = {
      // The stored trade of second 2 goes although the answer lacks it.
      {{At(1, 2, 11.5), At(3, 4, 13)}, "2", {{1, 10}, {2, 11.5}, {4, 13}}},
      {{At(0, 1, 9.5), At(1, 2, 11)}, "Null Serie", {{1, 9.5}, {2, 11}}},
  };
  for (const TCase& c : cases) {
    Start({At(0, 1, 10), At(1, 2, 11), At(2, 3, 12)});
    m_Log.Take();
    DataSerieRequest request{.DataSerieID = m_Trades->DataSerieID(), .nCandles = 10'000, .bPartial = true};
    m_Trades->AddHistory(TSerieFixture::Batch<IntraSignal>(m_Trades->DataSerieID(), c.answer), request);
    EXPECT_EQ(Stored(), c.result) << c.strWay;
    EXPECT_TRUE(m_Log.Contains("| Way=" + c.strWay + " ")) << m_Log.Text();
    EXPECT_EQ(m_Trades->GetSerieRequestBeginDate(), c.answer.back().QuoteID()) << c.strWay;
  }
}

// The next request begins where the stored trades are known complete, else after the last stored trade, else at the
// day of the first real-time trade, else at the day of the current session's open.
TEST_F(TTradeSerieTest, TheRequestBeginsWhereTheTradesAreKnownComplete) {
  Start({});
  EXPECT_EQ(m_Trades->GetSerieRequestBeginDate(), (TQuoteIdentifier{InJune(10), 0}));
  m_Trades->CreateSerieValues(TQuoteIdentifier{InJune(11, 10, 30), 7});
  EXPECT_EQ(m_Trades->GetSerieRequestBeginDate(), (TQuoteIdentifier{InJune(11), 0}));

  Start({At(0, 1, 10), At(1, 2, 11), At(2, 3, 12)});
  m_Trades->UpdateLastConsistent("test", At(1, 2, 11).QuoteID());
  EXPECT_EQ(m_Trades->GetSerieRequestBeginDate(), At(1, 2, 11).QuoteID());
  m_Trades->ClearLastConsistent("test");
  EXPECT_EQ(m_Trades->GetSerieRequestBeginDate(), At(2, 3, 12).QuoteID());
}

// A trade without quantity, or the first without volume, after the first stored trade is logged as an error.
TEST_F(TTradeSerieTest, ATradeWithoutQuantityOrVolumeIsLogged) {
  Start({});
  const auto logged = [&] { return m_Log.Count("TTradeDataSerie.AddTrade Serie="); };
  m_Trades->AddTrade(TSerieFixture::Trade(InJune(10, 10), 1, 10, 0), true);
  EXPECT_EQ(logged(), 0);
  m_Trades->AddTrade(TSerieFixture::Trade(InJune(10, 10, 0, 1), 2, 10, 0), true);
  EXPECT_TRUE(m_Log.Contains("TTradeDataSerie.AddTrade Serie=[PETR4_B_0][1, 1 Trade AF NA] Volume=0 Qtd=0"))
      << m_Log.Text();
  // Without volume only: said once only.
  m_Trades->AddTrade(TSerieFixture::Trade(InJune(10, 10, 0, 2), 3, 0, 100), true);
  EXPECT_EQ(logged(), 1);
  m_Trades->AddTrade(TSerieFixture::Trade(InJune(10, 10, 0, 3), 4, 10, 0), true);
  EXPECT_EQ(logged(), 2);
  EXPECT_EQ(m_Trades->Count(), 4);
}

TEST_F(TTradeSerieTest, AnEmptyAnswerLeavesTheTrades) {
  Start({At(0, 1, 10)});
  DataSerieRequest request{.DataSerieID = m_Trades->DataSerieID(), .nCandles = 10'000};
  m_Trades->AddHistory(TSerieFixture::Batch<IntraSignal>(m_Trades->DataSerieID(), std::span<const IntraSignal>()),
                       request);
  EXPECT_EQ(Stored(), (Pairs{{1, 10}}));
  EXPECT_TRUE(m_Log.Contains("| Way=No History Size=1 Added=0 New:0")) << m_Log.Text();
}

TEST_F(TTradeSerieTest, TheGettersReadTheTrade) {
  Start({TSerieFixture::Trade(InJune(10, 10), 1, 10, 200, TTradeType::ttSeller),
         TSerieFixture::Trade(InJune(10, 10, 1), 2, 11, 300, TTradeType::ttAuction)});
  TTradeDataSerie& trades = *m_Trades;
  EXPECT_EQ(trades.GetClose(0), 10);
  EXPECT_EQ(trades.GetMax(1), 11);
  EXPECT_EQ(trades.GetQuantidade(0), 200);
  EXPECT_EQ(trades.GetNegocios(0), 1u);
  EXPECT_EQ(trades.GetVolSell(0), 2000);
  EXPECT_EQ(trades.GetNegSell(0), 1);
  // A trade of another kind counts for neither side.
  EXPECT_EQ(trades.GetVolBuy(1), 0);
  EXPECT_EQ(trades.GetQtdSell(1), 0);
  EXPECT_EQ(trades.GetTradeType(1), TTradeType::ttAuction);
  EXPECT_EQ(trades.GetLastQuote(), nullptr);
}

TEST_F(TTradeSerieTest, NoHistoryIsAskedBeforeTheFirstRealTimeTrade) {
  Start({});
  m_Log.Take();
  m_Trades->CreateSerieValues(false);
  EXPECT_TRUE(m_Log.Contains("TTradeDataSerie.NotifyEmptyData: [PETR4")) << m_Log.Text();
  EXPECT_FALSE(m_Trades->Updating());
}

// Pages of recent days are kept, and with them two working days from the oldest one.
TEST_F(TTradeSerieTest, TrimmingKeepsTheRecentDayPages) {
  Start({});
  m_Trades.reset();
  const TDataSerieIdentifier id{m_Fixture->AssetID(), TSerieLevel::lvTrade, 1, 1};
  const std::string folder = TCustomDataSerie::GetFilePath();
  ForceDirectories(folder);
  const TDateTime days[] = {EncodeDate(2026, 5, 27), EncodeDate(2026, 6, 3), EncodeDate(2026, 6, 8),
                            EncodeDate(2026, 6, 10)};
  for (const TDateTime day : days) ReplaceFile(folder + GetDataSerieFileName(id, day), TBytes(45, 0));
  m_Trades = TTradeDataSerie::Create(*m_Fixture);
  EXPECT_FALSE(FileExists(folder + GetDataSerieFileName(id, days[0])));
  for (const TDateTime day : std::span(days).subspan(1))
    EXPECT_TRUE(FileExists(folder + GetDataSerieFileName(id, day)));
  EXPECT_EQ(m_Trades->DaysToRequest(), 0);
  EXPECT_TRUE(m_Log.Contains("TTradeDataSerie.TrimSerie: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Deleted=1 ")) << m_Log.Text();
}

// A request that ended with nothing new reaches the calculation views.
TEST_F(TTradeSerieTest, AnEmptyAnswerIsToldToTheViews) {
  Start({});
  TRecordingView view;
  m_Trades->AddSGDB(&view);
  view.Take();
  // An empty history answer is also for a CSV export; the series' own end of a request is not.
  m_Trades->NotificaNewData(-2, TDataChangeAction::caFull);
  EXPECT_THAT(view.Take(), ElementsAre("empty csv"));
  m_Trades->NotificaNewData(-1, TDataChangeAction::caFull);
  EXPECT_THAT(view.Take(), ElementsAre("empty"));
  m_Trades->RemoveSGDB(&view);
}

// A view that, told of the empty answer, takes another view off the series (an export that ends with its chart):
// the view taken off is not told any more.
class TDetachingView : public TRecordingView {
 public:
  TDetachingView(TCustomDataSerie& serie, IPriceSerieView& other) : m_Serie(serie), m_Other(other) {}

 private:
  void NotifyEmptyData(bool) override { m_Serie.RemoveSGDB(&m_Other); }

  TCustomDataSerie& m_Serie;
  IPriceSerieView& m_Other;
};

TEST_F(TTradeSerieTest, AViewTakenOffDuringTheEmptyAnswerIsNotToldOfIt) {
  Start({});
  TRecordingView later;
  TDetachingView first(*m_Trades, later);
  m_Trades->AddSGDB(&later);
  m_Trades->AddSGDB(&first);
  later.Take();
  m_Trades->NotificaNewData(-2, TDataChangeAction::caFull);
  EXPECT_THAT(later.Take(), IsEmpty());
  EXPECT_EQ(m_Trades->SGDBSubscriberCount(), 1);
  m_Trades->RemoveSGDB(&first);
}

// The views hear of new trades oldest first. The oldest takes the newest off the series while it is told: it is told
// once, the one between is told, and the one taken off is not.
TEST_F(TTradeSerieTest, AViewTakenOffDuringANewTradeCostsNoOtherViewItsReport) {
  Start({At(0, 1, 10), At(1, 2, 11)});
  TRecordingView oldest;
  TRecordingView between;
  TRecordingView newest;
  for (TRecordingView* view : {&oldest, &between, &newest}) m_Trades->AddSGDB(view);
  for (TRecordingView* view : {&oldest, &between, &newest}) view->Take();
  oldest.OnCall = [&] { m_Trades->RemoveSGDB(&newest); };
  m_Trades->NotificaNewData(1, TDataChangeAction::caAdded);
  EXPECT_THAT(oldest.Take(), ElementsAre("index 1 Added"));
  EXPECT_THAT(between.Take(), ElementsAre("index 1 Added"));
  EXPECT_THAT(newest.Take(), IsEmpty());
  EXPECT_EQ(m_Trades->SGDBSubscriberCount(), 2);
  m_Trades->RemoveSGDB(&oldest);
  m_Trades->RemoveSGDB(&between);
}

}  // namespace
}  // namespace velmar::test

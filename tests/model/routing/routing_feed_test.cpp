// The routing requests that do more than become a message: the order statistic and the way of an action.
#include <gmock/gmock.h>

#include "core/messages.h"
#include "core/translator.h"
#include "model/ports/routing_feed.h"
#include "model/routing/algo_requests.h"
#include "model/routing/algo_task.h"
#include "model/routing/back_office_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/leverage_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/simulator_records.h"
#include "support/statistic_capture.h"

namespace velmar {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A hub without a routing client: it drops every request, and notes what the statistics said by then.
class TDroppingFeed final : public IRoutingFeed {
 public:
  // Keeps a reference, so the capture must be declared before the feed and outlive it, as the
  // tests below do.
  explicit TDroppingFeed(const TStatisticCapture& statistics) : m_Statistics(statistics) {}
  // With both answers false, whatever still reaches PostKrovanRequest was posted without asking
  // for a client first.
  bool HasKrovanClient() const override { return false; }
  bool KrovanCanSendMessage() const override { return false; }

  std::vector<TMessageID> lstPosted;
  // Runs parallel to lstPosted: entry i is the number of order statistics that existed when
  // message i was posted.
  std::vector<std::size_t> lstStatisticsAtPost;

 private:
  // Takes its snapshot during the post itself. Reading the statistics after the send call could
  // not tell whether the statistic was written before or after the message left. The request is
  // dropped on return.
  void PostKrovanRequest(TMessage request) override {
    lstPosted.push_back(request.ID());
    lstStatisticsAtPost.push_back(m_Statistics.Of(TVelmarStatisticType::stOrderOrigin).size());
  }

  const TStatisticCapture& m_Statistics;
};

// Shows the order of the two steps inside a send: the message is posted first, then the statistic
// is written. It also shows that having no client stops neither of them.
TEST(RoutingFeed, AnOrderCountsAsUsedOnlyOnceItIsOnItsWayEvenWithoutAClient) {
  TStatisticCapture statistics;
  TDroppingFeed feed(statistics);
  feed.RoteamentoSendOrder(KrovanNewOrderRec{.AssetID = {"PETR4", 'B'}, .ostOrigin = TOrderOrigin::ostDLL});
  KrovanNewOrderRec test{.AssetID = {"WINZ30", 'F'}, .ostOrigin = TOrderOrigin::ostDLL};
  // A test broker turns the last part of the statistic from Real into Simulation. The origin and
  // the asset are reported in the same way for both.
  test.bBrokerIsTest = true;
  feed.RoteamentoSendOrderStrategy(std::move(test), std::nullopt);

  EXPECT_THAT(feed.lstPosted, ElementsAre(WM_KROVAN_NEW_ORDER, WM_OCO_STRATEGY_ORDER));
  // The first post sees 0 statistics and the second sees 1, the one of the first order. Had the
  // statistic been written before the post, this would read 1 and 2.
  EXPECT_THAT(feed.lstStatisticsAtPost, ElementsAre(0U, 1U));
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stOrderOrigin),
              ElementsAre("DLL|PETR4_B_0|Real", "DLL|WINZ30_F_0|Simulation"));
}

// The caption for the broker's origin depends on the language, so the language is fixed before any
// order is sent.
TEST(RoutingFeed, AnOrdersStatisticNamesItsOriginAsItsTextDoes) {
  UseLanguage(TVelmarLanguage::EN_US);
  TStatisticCapture statistics;
  TDroppingFeed feed(statistics);
  // The broker's own origin is a caption; some origins keep their prefix; an unlisted one is its number.
  for (const TOrderOrigin origin : {TOrderOrigin::ostCorretora, TOrderOrigin::ostCopilot, TOrderOrigin{21},
                                    TOrderOrigin::ostDLL, TOrderOrigin::ostCorretora, TOrderOrigin{21}}) {
    feed.RoteamentoSendOrder(KrovanNewOrderRec{.AssetID = {"PETR4", 'B'}, .ostOrigin = origin});
  }
  // The broker, DLL and 21 show three different ways to a text: a translated caption, a name
  // without its prefix, and a bare number. Broker and 21 come twice, with others in between, so a
  // text kept from an earlier order would show.
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stOrderOrigin),
              ElementsAre("Broker|PETR4_B_0|Real", "ostCopilot|PETR4_B_0|Real", "21|PETR4_B_0|Real",
                          "DLL|PETR4_B_0|Real", "Broker|PETR4_B_0|Real", "21|PETR4_B_0|Real"));
}

// The wallet id alone decides the message: 12 leads to the wallet service, the default id to the
// ordinary action. Neither counts as an order, so the order statistic stays empty.
TEST(RoutingFeed, AnActionGoesToTheWalletServiceOnlyWhenItNamesAWallet) {
  TStatisticCapture statistics;
  TDroppingFeed feed(statistics);
  KrovanActionRec wallet;
  wallet.AccDesc.nWalletID = 12;
  feed.SendAction(wallet);
  feed.SendAction(KrovanActionRec{});
  EXPECT_THAT(feed.lstPosted, ElementsAre(WM_WALLET_ACTION, WM_KROVAN_ACTION));
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stOrderOrigin), IsEmpty());
}

// A hub with a routing client that keeps what it was given.
class TKeepingFeed final : public IRoutingFeed {
 public:
  bool HasKrovanClient() const override { return true; }
  bool KrovanCanSendMessage() const override { return true; }

  // Hands over the single message posted since the last call, after checking its id, and empties
  // the list. Call it once after each request; two requests in a row without it fail the size
  // check.
  template <class Record>
  Record Take(TMessageID id) {
    EXPECT_EQ(lstPosted.size(), 1U);
    // An empty list makes at() throw, which ends the test, whereas the size check before it only
    // records a failure and goes on.
    EXPECT_EQ(lstPosted.at(0).ID(), id);
    // The record is taken out before the list is cleared, since clearing destroys the message that
    // holds it.
    Record record = lstPosted.at(0).Take<Record>();
    lstPosted.clear();
    return record;
  }

  std::vector<TMessage> lstPosted;

 private:
  void PostKrovanRequest(TMessage request) override { lstPosted.push_back(std::move(request)); }
};

// Without an exchange a statement is of the first version, for no exchange (a blank); with one, of the second, whose
// final date is the first date when it is 0.
TEST(RoutingFeed, AStatementOfAnExchangeIsOfTheSecondVersion) {
  TKeepingFeed feed;
  // The exchange is 0, so the first version is built and two arguments are overruled: the final
  // date 45'010 becomes 0 and the settlement kind becomes etMovimentacao.
  feed.RoteamentoRequestExtratoCC(12, 7, "A", 45'000, 45'010, 0, TExtratoType::etLiquidacao);
  const auto first = feed.Take<KrovanNotasRequestRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC);
  EXPECT_EQ(first.nVersion, 1);
  EXPECT_EQ(first.nBolsa, 32);
  EXPECT_EQ(first.nExtratoType, TExtratoType::etMovimentacao);
  EXPECT_EQ(first.dtDataFinal, 0);
  EXPECT_EQ(first.dtDate, 45'000);
  EXPECT_EQ(first.strAccountID, "A");

  // The exchange 66 selects the second version, which keeps the kind that was asked for. The final
  // date 0 is filled with the first date, giving a period of one day.
  feed.RoteamentoRequestExtratoCC(12, 7, "A", 45'000, 0, 66, TExtratoType::etLiquidacao);
  const auto second = feed.Take<KrovanNotasRequestRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC);
  EXPECT_EQ(second.nVersion, 2);
  EXPECT_EQ(second.nBolsa, 66);
  EXPECT_EQ(second.nExtratoType, TExtratoType::etLiquidacao);
  EXPECT_EQ(second.dtDataFinal, 45'000);

  // A final date that is given passes through unchanged, so only 0 is replaced.
  feed.RoteamentoRequestExtratoCC(12, 7, "A", 45'000, 45'010, 66, TExtratoType::etMovimentacao);
  EXPECT_EQ(feed.Take<KrovanNotasRequestRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC).dtDataFinal, 45'010);
}

// The flag picks the price: false asks for the open price, true for the average one. The request
// is a subscription although no argument says so.
TEST(RoutingFeed, BuildsPositionAndRiskLimitSubscriptionsFromTheirArguments) {
  TKeepingFeed feed;
  feed.RoteamentoRequestPositions(12, false, 7);
  const auto positions = feed.Take<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE);
  EXPECT_EQ(positions.aptPrice, TAvgPriceType::aptOpenPrice);
  EXPECT_TRUE(positions.bSubscribed);
  feed.RoteamentoRequestPositions(12, true, 7);
  EXPECT_EQ(feed.Take<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).aptPrice, TAvgPriceType::aptAvgPrice);

  // Its message id has 32 bits: the low ones of the argument.
  feed.RoteamentoRiskLimitsSubscribe(12, "A", 0x5'8000'0007, true);
  // 0x5'8000'0007 loses its upper part and keeps 0x8000'0007, which is negative as a signed 32-bit
  // number: -2147483641. The argument was chosen to have its top remaining bit set so that the
  // sign is covered too.
  EXPECT_EQ(feed.Take<KrovanRiskLimitsSubscribeRec>(WM_KROVAN_RISK_LIMITS_SUBSCRIBE).nMessageID,
            static_cast<std::int32_t>(0x8000'0007U));
}

// What an algorithmic task tells the statistics: its kind and strategy, its source, whether it changes a task that
// exists (either of its ids set), a participation's share and a spread's correction, sent with or without a client.
TEST(RoutingFeed, AnAlgorithmicTaskCountsItsKindSourceChangeShareAndCorrection) {
  using enum TVelmarStatisticType;
  TStatisticCapture statistics;
  TDroppingFeed feed(statistics);

  // Neither id is set yet, so this first send counts as a new task and adds nothing to the change
  // statistic.
  TTaskRec spread{.ttType = TAlgoTaskType::ttSpread, .tsSource = TTaskSource::atsSpreadForm};
  spread.NewSpread().crRoutine = TCorrectionRoutine::crNone;
  // A count of -1 means no automatic correction: the statistic says False and reports 0 instead of
  // -1.
  spread.Spread->nAutomatic = -1;
  feed.SendDumbarSpread(spread);
  spread.nTaskID = 41;
  spread.Spread->crRoutine = TCorrectionRoutine::crAsMarket;
  spread.Spread->nAutomatic = 3;
  feed.SendDumbarSpread(spread);
  // The task id is taken back and the other id set, which proves that either of them alone marks a
  // change.
  spread.nTaskID = -1;
  spread.nVelmarID = 7;
  // The routine is none again while the count stays 3. The statistic still says True, so the flag
  // follows the count and not the routine.
  spread.Spread->crRoutine = TCorrectionRoutine::crNone;
  feed.SendDumbarSpread(spread);

  const auto target = SpreadTargetToString(spread.Spread->ssStrategy);
  // A statistic has three parts divided by bars, and a part without a value stays empty, hence the
  // bar at the end.
  EXPECT_THAT(statistics.Of(stAlgoTask),
              ElementsAre("Spread|" + target + "|", "Spread|" + target + "|", "Spread|" + target + "|"));
  EXPECT_THAT(statistics.Of(stAlgoSource), ElementsAre("SpreadForm||", "SpreadForm||", "SpreadForm||"));
  // Three spreads were sent but only two entries appear, because the first had no id.
  EXPECT_THAT(statistics.Of(stAlgoChangeState), ElementsAre("Modify||", "Modify||"));
  EXPECT_THAT(statistics.Of(stAlgoAutoCorrection),
              ElementsAre("False|" + CorrectionRoutineToString(TCorrectionRoutine::crNone) + "|0",
                          "True|" + CorrectionRoutineToString(TCorrectionRoutine::crAsMarket) + "|3",
                          "True|" + CorrectionRoutineToString(TCorrectionRoutine::crNone) + "|3"));

  TTaskRec participation{.ttType = TAlgoTaskType::ttParticipativa, .tsSource = TTaskSource::atsParticipativaForm};
  // The share is a fraction and is reported as a percentage with two decimals: 0.125 becomes
  // 12.50. A share of 0, sent next, is not reported, though the task itself still counts.
  participation.NewParticipativa().dMarketShare = 0.125;
  feed.SendDumbarParticipativa(participation);
  participation.Participativa->dMarketShare = 0;
  feed.SendDumbarParticipativa(participation);
  EXPECT_THAT(statistics.Of(stAlgoAggres), ElementsAre("12.50||"));
  EXPECT_EQ(statistics.Of(stAlgoTask).size(), 5U);

  feed.SendDumbarTaskCancel({});
  feed.SendDumbarTaskPlayPause({});
  // A correction sent on its own has no count, so its last part stays empty, unlike the 0 that a
  // spread without correction reports.
  feed.SendCorrectionRoutine(TFixAttachmentParams{.crRoutine = TCorrectionRoutine::crSameSide});
  EXPECT_THAT(statistics.Of(stAlgoChangeState), ElementsAre("Modify||", "Modify||", "Cancel||", "Pause||"));
  EXPECT_EQ(statistics.Of(stAlgoAutoCorrection).back(),
            "False|" + CorrectionRoutineToString(TCorrectionRoutine::crSameSide) + "|");
  // Three spreads, two participations, a cancel, a pause and a correction make eight posts, all of
  // them without a client.
  EXPECT_EQ(feed.lstPosted.size(), 8U);
}

// The report requests of an account leave the wallet's fields empty, those of a wallet carry them, and a subscription
// asks for no period. Without a routing client none of them, nor the simulator's requests, is posted.
TEST(RoutingFeed, ReportRequestsCarryTheirAccountOrWalletAndGoOnlyToAClient) {
  TKeepingFeed feed;
  feed.RoteamentoRequestPerformanceReport(12, "A", "S", 45'000, 45'010, 7);
  const auto report = feed.Take<RequestPerformance>(WM_PERFORMANCE_REQUEST);
  // The tuple on the right holds character pointers, but the tied members on the left are strings,
  // so the texts are compared by content.
  EXPECT_EQ(std::tie(report.nBrokerID, report.strAccount, report.strSubAccount, report.nMessageID),
            std::tuple(12, "A", "S", 7));
  EXPECT_EQ(std::tie(report.dtStart, report.dtEnd), std::tuple(45'000.0, 45'010.0));
  EXPECT_EQ(std::tie(report.nUserID, report.nWalletID, report.bSubscribe), std::tuple(0, 0, false));

  // 99 is the last report id the caller already has, and travels in nIDLast.
  feed.RoteamentoSubscribeReport(12, "A", "S", 99, 8);
  const auto subscribe = feed.Take<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST);
  EXPECT_EQ(std::tie(subscribe.nIDLast, subscribe.bSubscribe, subscribe.dtStart, subscribe.dtEnd),
            std::tuple(99U, true, 0.0, 0.0));
  // Ending a subscription uses the same message as starting one. Only bSubscribe tells them apart,
  // so a receiver has to look at the flag and not at the id.
  feed.RoteamentoUnsubscribeReport(12, "A", "S", 9);
  const auto unsubscribe = feed.Take<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST);
  EXPECT_EQ(std::tie(unsubscribe.strAccount, unsubscribe.bSubscribe, unsubscribe.nMessageID),
            std::tuple("A", false, 9));

  // The last two arguments are the wallet and the user, in that order. 500 and 600 differ so that
  // a swap would show.
  feed.WalletRequestPerformanceReport(12, TWalletType::wtSignalAdmin, TWalletModel::wmReplay, 7, 45'000, 45'010, 500,
                                      600);
  const auto wallet = feed.Take<RequestPerformance>(WM_WALLET_PERFORMANCE_REQUEST);
  EXPECT_EQ(std::tie(wallet.nWalletID, wallet.nUserID, wallet.wtWallet, wallet.wmModel, wallet.dtStart, wallet.dtEnd),
            std::tuple(500, 600, TWalletType::wtSignalAdmin, TWalletModel::wmReplay, 45'000.0, 45'010.0));
  EXPECT_EQ(wallet.strAccount, "");
  feed.WalletSubscribeReport(12, TWalletType::wtRobot, TWalletModel::wmNormal, 8, 99, 500, 600);
  const auto walletSubscribe = feed.Take<RequestPerformance>(WM_WALLET_PERFORMANCE_SUBSCRIBE);
  EXPECT_EQ(std::tie(walletSubscribe.nIDLast, walletSubscribe.bSubscribe, walletSubscribe.wtWallet),
            std::tuple(99U, true, TWalletType::wtRobot));
  feed.WalletUnsubscribeReport(12, TWalletType::wtRobot, TWalletModel::wmNormal, 9, 500, 600);
  const auto walletUnsubscribe = feed.Take<RequestPerformance>(WM_WALLET_PERFORMANCE_SUBSCRIBE);
  EXPECT_EQ(std::tie(walletUnsubscribe.bSubscribe, walletUnsubscribe.nWalletID, walletUnsubscribe.nUserID),
            std::tuple(false, 500, 600));

  // The same requests again on a feed without a client. Here nothing may be posted, in contrast to
  // orders and algorithmic tasks, which are posted regardless.
  TStatisticCapture statistics;
  TDroppingFeed none(statistics);
  none.RoteamentoRequestPerformanceReport(12, "A", "S", 45'000, 45'010, 7);
  none.RoteamentoSubscribeReport(12, "A", "S", 99, 8);
  none.RoteamentoUnsubscribeReport(12, "A", "S", 9);
  none.WalletRequestPerformanceReport(12, TWalletType::wtRobot, TWalletModel::wmNormal, 7, 0, 0, 500, 600);
  none.WalletSubscribeReport(12, TWalletType::wtRobot, TWalletModel::wmNormal, 8, 99, 500, 600);
  none.WalletUnsubscribeReport(12, TWalletType::wtRobot, TWalletModel::wmNormal, 9, 500, 600);
  none.RoteamentoReportSetTradePrice({});
  none.RoteamentoSubAccountCloseSimulated({});
  none.SimBalanceVariation({});
  none.SimResetAccount({});
  EXPECT_THAT(none.lstPosted, IsEmpty());
}

// A position mode and an account's configuration ask with the same record; only the first names a mode.
TEST(RoutingFeed, APositionModeRequestCarriesEveryArgument) {
  TKeepingFeed feed;
  feed.RoteamentoChangePositionMode(12, "A", true, 7, "PETR4", 'B', TPositionMode::pmBoth);
  const auto mode = feed.Take<TPositionModeRequest>(WM_BACKOFFICE_POSITION_MODE);
  EXPECT_EQ(std::tie(mode.nBrokerID, mode.strAccountID, mode.bSimulator, mode.nMessageID, mode.strTicker, mode.nBolsa),
            std::tuple(12, "A", true, 7, "PETR4", 'B'));
  EXPECT_EQ(mode.pmPositionMode, TPositionMode::pmBoth);
  // Differs from the first request in each argument, so a value left over from it or a fixed one
  // would be caught.
  feed.RoteamentoRequestAccountConfig(13, "C", false, 8, "WINZ30", 'F');
  const auto config = feed.Take<TPositionModeRequest>(WM_BACKOFFICE_ACCOUNT_CONFIG);
  EXPECT_EQ(std::tie(config.nBrokerID, config.strAccountID, config.bSimulator, config.nMessageID, config.strTicker,
                     config.nBolsa),
            std::tuple(13, "C", false, 8, "WINZ30", 'F'));
}

}  // namespace
}  // namespace velmar

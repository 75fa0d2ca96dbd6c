// The routing requests that do more than become a message: the order statistic and the way of an action.
#include <gmock/gmock.h>

#include "core/messages.h"
#include "model/ports/routing_feed.h"
#include "model/routing/back_office_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/position_records.h"
#include "model/routing/risk_records.h"
#include "support/statistic_capture.h"

namespace velmar {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A hub without a routing client: it drops every request, and notes what the statistics said by then.
class TDroppingFeed final : public IRoutingFeed {
 public:
  explicit TDroppingFeed(const TStatisticCapture& statistics) : m_Statistics(statistics) {}
  bool HasKrovanClient() const override { return false; }
  bool KrovanCanSendMessage() const override { return false; }

  std::vector<TMessageID> lstPosted;
  std::vector<std::size_t> lstStatisticsAtPost;

 private:
  void PostKrovanRequest(TMessage request) override {
    lstPosted.push_back(request.ID());
    lstStatisticsAtPost.push_back(m_Statistics.Of(TVelmarStatisticType::stOrderOrigin).size());
  }

  const TStatisticCapture& m_Statistics;
};

TEST(RoutingFeed, AnOrderCountsAsUsedOnlyOnceItIsOnItsWayEvenWithoutAClient) {
  TStatisticCapture statistics;
  TDroppingFeed feed(statistics);
  feed.RoteamentoSendOrder(KrovanNewOrderRec{.AssetID = {"PETR4", 'B'}, .ostOrigin = TOrderOrigin::ostDLL});
  KrovanNewOrderRec test{.AssetID = {"WINZ30", 'F'}, .ostOrigin = TOrderOrigin::ostDLL};
  test.bBrokerIsTest = true;
  feed.RoteamentoSendOrderStrategy(std::move(test), std::nullopt);

  EXPECT_THAT(feed.lstPosted, ElementsAre(WM_KROVAN_NEW_ORDER, WM_OCO_STRATEGY_ORDER));
  EXPECT_THAT(feed.lstStatisticsAtPost, ElementsAre(0U, 1U));
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stOrderOrigin),
              ElementsAre("DLL|PETR4_B_0|Real", "DLL|WINZ30_F_0|Simulation"));
}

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

  template <class Record>
  Record Take(TMessageID id) {
    EXPECT_EQ(lstPosted.size(), 1U);
    EXPECT_EQ(lstPosted.at(0).ID(), id);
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
  feed.RoteamentoRequestExtratoCC(12, 7, "A", 45'000, 45'010, 0, TExtratoType::etLiquidacao);
  const auto first = feed.Take<KrovanNotasRequestRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC);
  EXPECT_EQ(first.nVersion, 1);
  EXPECT_EQ(first.nBolsa, 32);
  EXPECT_EQ(first.nExtratoType, TExtratoType::etMovimentacao);
  EXPECT_EQ(first.dtDataFinal, 0);
  EXPECT_EQ(first.dtDate, 45'000);
  EXPECT_EQ(first.strAccountID, "A");

  feed.RoteamentoRequestExtratoCC(12, 7, "A", 45'000, 0, 66, TExtratoType::etLiquidacao);
  const auto second = feed.Take<KrovanNotasRequestRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC);
  EXPECT_EQ(second.nVersion, 2);
  EXPECT_EQ(second.nBolsa, 66);
  EXPECT_EQ(second.nExtratoType, TExtratoType::etLiquidacao);
  EXPECT_EQ(second.dtDataFinal, 45'000);

  feed.RoteamentoRequestExtratoCC(12, 7, "A", 45'000, 45'010, 66, TExtratoType::etMovimentacao);
  EXPECT_EQ(feed.Take<KrovanNotasRequestRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC).dtDataFinal, 45'010);
}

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
  EXPECT_EQ(feed.Take<KrovanRiskLimitsSubscribeRec>(WM_KROVAN_RISK_LIMITS_SUBSCRIBE).nMessageID,
            static_cast<std::int32_t>(0x8000'0007U));
}

}  // namespace
}  // namespace velmar

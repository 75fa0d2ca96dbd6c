// The routing requests that do more than become a message: the order statistic and the way of an action.
#include <gmock/gmock.h>

#include "core/messages.h"
#include "model/ports/routing_feed.h"
#include "model/routing/krovan_order_requests.h"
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

}  // namespace
}  // namespace velmar

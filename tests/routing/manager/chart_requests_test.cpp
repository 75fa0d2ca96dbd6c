// Changes and cancels that a chart hands the routing manager in batches.
#include <gmock/gmock.h>

#include "core/md5.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_requests.h"
#include "routing/orders/roteamento_order.h"
#include "support/test_loader.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

// Gives every test two confirmed buy orders, C1 and C2, on the same account and asset, and an
// empty feed. What a test then takes from the feed was caused by its own messages.
class ChartRequests : public OrderEntryFixture {
 protected:
  ChartRequests() {
    TTestLoader::SetPrice(m_Stock, 10.00);
    for (const char* clOrdID : {"C1", "C2"}) Confirm(clOrdID);
    // Drops what sending the two orders put into the feed; otherwise the checks for an empty feed
    // would fail.
    m_Feed.Take();
  }
  // Releases the manager while the members of this class and of the base fixture still exist.
  ~ChartRequests() override { ReleaseManager(); }

  // An order of A1 that the server has confirmed under this client order id.
  void Confirm(const std::string& clOrdID) {
    SendOrderRec request{.AccDesc = TAccountDescription(10, "A1"),
                         .AssetID = m_Stock.AssetID(),
                         .strPassword = m_strDigest,
                         .dPrice = 10.00,
                         .dStopPrice = -1,
                         .nQtd = 100,
                         .TipoOrdem = TOrderType::botLimit,
                         .Side = TOrderSide::bosBuy,
                         .bifValidade = TOrderValidity::btfDay,
                         .ostOrderSource = TOrderOrigin{99},
                         .nCallID = -1};
    TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(request);
    // ASSERT needs a function returning void, and it leaves only Confirm, not the constructor that
    // called it.
    ASSERT_NE(order, nullptr) << m_Log.Text();
    // The report names the message id of the request just sent, which ties it to that order. From
    // then on the order can be addressed by the client order id, as the changes and cancels do.
    KrovanOrderRec report{.nBrokerID = 10,
                          .strAccountID = "A1",
                          .AssetID = order->AssetID(),
                          .strClOrdID = clOrdID,
                          .nMessageID = order->GetLastMessageID(),
                          .nVelmarID = -1,
                          .dPrice = 10.00,
                          .nQtd = 100,
                          .TipoOrdem = TOrderType::botLimit,
                          .Side = TOrderSide::bosBuy,
                          .Status = TOrderStatus::bstNew,
                          .nLeavesQtd = 100,
                          .dtCreationDate = Now(),
                          .dtLastUpdate = Now()};
    report.nTaskID = -1;
    m_Manager->Intake().SafeAddFullOrder(std::move(report));
    PumpMessages();
  }

  // Moves the price from 10.00 to 10.10 and gives no other new value: stop, quantity and maximum
  // floor are all -1. The password is a parameter because its place in a batch decides whether the
  // batch is sent.
  ChangeOrderRec Change(const std::string& clOrdID, const std::string& password) const {
    return {.AccDesc = TAccountDescription(10, "A1"),
            .strPassword = password,
            .strClOrdID = clOrdID,
            .dNewPrice = 10.10,
            .dNewStopPrice = -1,
            .nNewQtd = -1,
            .nNewMaxFloor = -1,
            .ostOrderSource = TOrderOrigin{99}};
  }

  void Post(TMessage message) {
    SafePost(m_Manager->GetHandle(), std::move(message));
    PumpMessages();
  }

  // Requests carry the MD5 text of the password, not the password itself. These members are
  // initialised before the constructor's body, which already needs them to send the orders.
  const std::string m_strDigest = GetMD5Text("secret");
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = Broker(10);
};

TEST_F(ChartRequests, ABatchStopsAtTheFirstChangeThatCannotGo) {
  // The password of a change batch is its last request's.
  Post(TMessage(WM_ROT_GRAPHIC_CHANGE,
                std::vector<ChangeOrderRec>{Change("C1", ""), Change("NOPE", ""), Change("C2", m_strDigest)}));
  // C1 goes although its own password is empty. NOPE matches no order and ends the batch, so C2 is
  // not sent even though it exists and carries the digest.
  const auto changes = m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE);
  ASSERT_EQ(changes.size(), 1U) << m_Log.Text();
  EXPECT_EQ(changes[0].strClOrdID, "C1");
}

TEST_F(ChartRequests, WithoutThePasswordNothingIsSent) {
  // The reverse of the batch above: the digest is on the first request and the last has none, so
  // not even C1 is changed.
  Post(TMessage(WM_ROT_GRAPHIC_CHANGE, std::vector<ChangeOrderRec>{Change("C1", m_strDigest), Change("C2", "")}));
  CancelOrderRec cancel{.AccDesc = TAccountDescription(10, "A1"), .strClOrdID = "C1"};
  Post(TMessage(WM_ROT_GRAPHIC_CANCEL, std::vector<CancelOrderRec>{cancel}));
  EXPECT_TRUE(m_Feed.Take().empty());

  // The same cancel goes through once it has the digest, so the password alone held it back.
  cancel.strPassword = m_strDigest;
  CancelOrderRec second = cancel;
  second.strClOrdID = "C2";
  Post(TMessage(WM_ROT_GRAPHIC_CANCEL, std::vector<CancelOrderRec>{cancel, second}));
  EXPECT_EQ(m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL).size(), 2U) << m_Log.Text();
}

TEST_F(ChartRequests, AZeroFromAChartCancelsTheAssetsOrdersFirst) {
  // Without a record in the message there is no account or asset to work on, and nothing is sent.
  Post(TMessage(WM_ROT_GRAPHIC_ZERO_CANCEL));
  EXPECT_TRUE(m_Feed.Take().empty());
  Post(TMessage(WM_ROT_GRAPHIC_ZERO_CANCEL, ZeroOrderRec{.AccDesc = TAccountDescription(10, "A1"),
                                                         .AssetID = m_Stock.AssetID(),
                                                         .strPassword = m_strDigest,
                                                         .ostOrderSource = TOrderOrigin{99}}));
  std::vector<std::string> cancelled;
  for (const auto& cancel : m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL))
    cancelled.push_back(cancel.strClOrdID);
  // Both open orders must be cancelled, but in no particular order.
  EXPECT_THAT(cancelled, testing::UnorderedElementsAre("C1", "C2")) << m_Log.Text();
}

}  // namespace
}  // namespace velmar::test

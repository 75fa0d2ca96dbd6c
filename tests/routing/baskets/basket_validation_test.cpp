/*
 * Checks how a basket judges its orders and whom it tells when a verdict changes. ValidateItem
 * writes the verdict and message into the order and returns whether they differ from before; a
 * theoretical price change runs the same check over a basket's orders and passes on just the
 * differences. The fixture supplies one broker, one account and one stock, and the tests bend a
 * single valid order away from that state. Where notices are tested, orders are added first, then
 * numbered by FixOrdersID, and listeners subscribe before the price event.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "loaders/published_assets.h"
#include "routing/baskets/order_basket.h"
#include "routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

class BasketValidation : public OrderEntryFixture {
 protected:
  BasketValidation() {
    // Order() names exactly this broker, account and stock, so it is valid until a test changes
    // it. Change one side and the other must follow, or the table cases fail for the wrong reason.
    Broker(7, {"A1"});
    m_Market.AddStock("PETR4");
  }

  // A limit buy of one lot of 100.
  static BasketOrdersRec Order() {
    BasketOrdersRec order;
    order.AssetID = {"PETR4", 'B', TFeedType::ftDefault};
    order.AccDesc.nCorretoraID = 7;
    order.AccDesc.strAccountID = "A1";
    order.TipoOrdem = 2;
    order.Side = 1;
    order.Qtd = 100;
    order.Price = 10.25;
    // A limit order has no use for the stop price, but the cases that switch to TipoOrdem 4 start
    // from it and then break just that field.
    order.dStopPrice = 10.5;
    return order;
  }

  // A basket of the manager's baskets, which finds the manager's brokers.
  TOrderBasket m_Basket{m_Manager->GetOrderBasket()};
};

TEST_F(BasketValidation, TheFirstFailingCheckNamesTheOrder) {
  // ValidateItem takes no date, so this day has to agree with the one the validation works with.
  // Midnight is used so that day - 1 and day + 0.5 fall clearly on yesterday and on today.
  const TDateTime today = EncodeDateTime(2026, 12, 28, 0, 0, 0, 0);
  struct TCase {
    const char* name;
    void (*change)(BasketOrdersRec&, TDateTime today);
    std::string message;  // empty when the order is valid
  };
  // The lambdas capture nothing, because they are stored as plain function pointers; that is why
  // the day comes in as a parameter.
  const TCase cases[] = {
      {"plain limit", [](BasketOrdersRec&, TDateTime) {}, ""},
      {"unknown account", [](BasketOrdersRec& o, TDateTime) { o.AccDesc.strAccountID = "ZZ"; }, "Invalid account"},
      {"unknown broker", [](BasketOrdersRec& o, TDateTime) { o.AccDesc.nCorretoraID = 99; }, "Invalid account"},
      {"limit without a price", [](BasketOrdersRec& o, TDateTime) { o.Price = 0; }, "Invalid Price"},
      {"market ignores its price",
       [](BasketOrdersRec& o, TDateTime) {
         o.TipoOrdem = 1;
         o.Price = 0;
       },
       ""},
      {"best offer ignores its price",
       [](BasketOrdersRec& o, TDateTime) {
         o.sotBestOffer = 2;
         o.Price = 0;
       },
       ""},
      {"an infinite price", [](BasketOrdersRec& o, TDateTime) { o.Price = INFINITY; }, "Invalid Price"},
      {"a market order's price still goes out",
       [](BasketOrdersRec& o, TDateTime) {
         // A price of 0 passes for a market order, as the earlier case shows, yet NaN does not:
         // being a number is checked apart from being required.
         o.TipoOrdem = 1;
         o.Price = NAN;
       },
       "Invalid Price"},
      {"a stop of minus infinity",
       [](BasketOrdersRec& o, TDateTime) {
         o.TipoOrdem = 4;
         o.dStopPrice = -INFINITY;
       },
       "Invalid Price"},
      {"a test ticker's price too large to carry",
       [](BasketOrdersRec& o, TDateTime) {
         o.AssetID.strTicker = "TF483";
         o.Qtd = 1;
         // The value is finite, so a test for infinity or NaN alone would let it through; the size
         // of the price is checked too, even for a ticker without an asset.
         o.Price = 1e300;
       },
       "Invalid Price"},
      {"no quantity", [](BasketOrdersRec& o, TDateTime) { o.Qtd = 0; }, "Invalid Qty"},
      {"part of a lot", [](BasketOrdersRec& o, TDateTime) { o.Qtd = 150; }, "Invalid Qty"},
      {"an asset nobody loaded", [](BasketOrdersRec& o, TDateTime) { o.AssetID.strTicker = "NONE3"; }, "Invalid Asset"},
      {"a test ticker needs no asset",
       [](BasketOrdersRec& o, TDateTime) {
         o.AssetID.strTicker = "TF483";
         // One unit is enough here, while PETR4 needs multiples of 100: the lot rule does not
         // reach a test ticker.
         o.Qtd = 1;
       },
       ""},
      {"a test ticker still checks its date",
       [](BasketOrdersRec& o, TDateTime day) {
         o.AssetID.strTicker = "TF483";
         o.Validade = 6;
         o.dtValidityDate = day - 1;
       },
       "Invalid Date"},
      {"price fails before quantity",
       [](BasketOrdersRec& o, TDateTime) {
         // Both fields are wrong, and the single message names the price, which fixes the order of
         // the two checks.
         o.Price = 0;
         o.Qtd = 0;
       },
       "Invalid Price"},
      {"good till yesterday",
       [](BasketOrdersRec& o, TDateTime day) {
         o.Validade = 6;
         o.dtValidityDate = day - 1;
       },
       "Invalid Date"},
      {"good till today",
       [](BasketOrdersRec& o, TDateTime day) {
         o.Validade = 6;
         // Adding 0.5 gives noon of the same day, so the time part must not turn a date of today
         // into a past or a future one.
         o.dtValidityDate = day + 0.5;
       },
       ""},
      {"a date on a day order", [](BasketOrdersRec& o, TDateTime day) { o.dtValidityDate = day + 3; }, "Invalid Date"},
      {"stop limit without a stop price",
       [](BasketOrdersRec& o, TDateTime) {
         o.TipoOrdem = 4;
         o.dStopPrice = 0;
       },
       "Invalid Stop"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    BasketOrdersRec order = Order();
    test.change(order, today);
    // True means that the verdict changed. The valid cases return it as well, since a new record
    // starts out as not valid.
    EXPECT_TRUE(m_Basket.ValidateItem(order));
    EXPECT_EQ(order.bValidOrder, test.message.empty());
    EXPECT_EQ(order.strValidateMsg, test.message);
  }
}

TEST_F(BasketValidation, AQuantityAboveTheConfiguredMaximumIsInvalid) {
  m_Settings.OrderEntry().SetMaxDefaultQtdEnabled(true);
  m_Settings.OrderEntry().SetMaxQtd(500);
  BasketOrdersRec order = Order();
  // 600 is six whole lots and would pass without the maximum, so the failure comes from the limit
  // of 500. The limit itself is still allowed, as the second half shows.
  order.Qtd = 600;
  m_Basket.ValidateItem(order);
  EXPECT_FALSE(order.bValidOrder);
  EXPECT_EQ(order.strValidateMsg, "Invalid Qty");
  order.Qtd = 500;
  m_Basket.ValidateItem(order);
  EXPECT_TRUE(order.bValidOrder);
}

TEST_F(BasketValidation, ASecondRunReportsNoChangeAndAFixedOrderClearsItsMessage) {
  BasketOrdersRec order = Order();
  order.Qtd = 0;
  // The flag was already false in the new record; the message going from empty to "Invalid Qty" is
  // enough to count as a change.
  EXPECT_TRUE(m_Basket.ValidateItem(order));
  EXPECT_FALSE(m_Basket.ValidateItem(order));
  order.Qtd = 200;
  EXPECT_TRUE(m_Basket.ValidateItem(order));
  EXPECT_TRUE(order.bValidOrder);
  EXPECT_EQ(order.strValidateMsg, "");
  EXPECT_FALSE(m_Basket.ValidateItem(order));
}

TEST_F(BasketValidation, ThePasswordIsAskedWhenABrokerOfTheBasketWantsIt) {
  TOrderBasket basket(m_Manager->GetOrderBasket(), "B");
  auto order = std::make_unique<BasketOrdersRec>(Order());
  basket.AddOrder(std::move(order));
  // The broker's setting is switched after the order was added, so the basket has to look it up on
  // each call and not keep an answer from AddOrder.
  Broker(7).Definition().SetAuthenticatePasswd(false);
  EXPECT_FALSE(basket.NeedShowPassword());
  Broker(7).Definition().SetAuthenticatePasswd(true);
  EXPECT_TRUE(basket.NeedShowPassword());
}

struct TChange {
  std::int32_t nItemID;
  std::string strMessage;
  std::uint8_t kind;
};

class TRecordingBasketListener final : public IOrderBasketNotifiable {
 public:
  void BasketOrderChange(std::int32_t nItemID, const BasketOrdersRec& order, std::uint8_t kind) override {
    // Leaving comes before throwing, so with both switches set the basket handles the exception of
    // a listener that is no longer in its list.
    if (pLeave) pLeave->Unsubscribe(this);
    if (bThrow) throw std::runtime_error("listener broke");
    lstChanges.push_back({nItemID, order.strValidateMsg, kind});
  }
  bool bThrow = false;
  TOrderBasket* pLeave = nullptr;  // left during the notice
  std::vector<TChange> lstChanges;
};

TEST_F(BasketValidation, ANewTheoreticalPriceTellsTheListenersOfTheOrdersWhoseVerdictChanged) {
  TOrderBasket basket(m_Manager->GetOrderBasket(), "B");
  for (std::int64_t qtd : {100, 150}) {
    auto order = std::make_unique<BasketOrdersRec>(Order());
    order->Qtd = qtd;
    // Both start as valid: 100 stays so and causes no notice, while 150 is no whole lot and turns
    // invalid, which leaves one notice to expect.
    order->bValidOrder = true;  // as the file left them
    basket.AddOrder(std::move(order));
  }
  // Gives the two orders the numbers 0 and 1; the notice below identifies the invalid one by its
  // number 1.
  basket.FixOrdersID();
  TRecordingBasketListener broken;
  broken.bThrow = true;
  TRecordingBasketListener listener;
  // Subscribed first on purpose, so that its exception comes before the second listener's turn and
  // would cost it the notice if it were not caught.
  basket.Subscribe(&broken);
  basket.Subscribe(&listener);

  TAsset& other = m_Market.AddStock("VALE3");
  // No order of the basket is for VALE3, so nothing is validated again and the order of 150 keeps
  // its outdated verdict for now.
  basket.AssetTheoreticalChange(other.Quote());
  EXPECT_TRUE(listener.lstChanges.empty());

  basket.AssetTheoreticalChange(FindAsset(Order().AssetID)->Quote());
  ASSERT_EQ(listener.lstChanges.size(), 1U);
  EXPECT_EQ(listener.lstChanges[0].nItemID, 1);
  EXPECT_EQ(listener.lstChanges[0].strMessage, "Invalid Qty");
  EXPECT_EQ(listener.lstChanges[0].kind, 2);
  EXPECT_TRUE(m_Log.Contains("TOrderBasket.NotifyBasketOrderChange: nIndex=0 Class=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Exception=\"listener broke\"")) << m_Log.Text();

  // The broken listener is gone, and nothing changed since.
  broken.bThrow = false;
  basket.AssetTheoreticalChange(FindAsset(Order().AssetID)->Quote());
  EXPECT_TRUE(broken.lstChanges.empty());
  EXPECT_EQ(listener.lstChanges.size(), 1U);
}

TEST_F(BasketValidation, AListenerThatLeavesBeforeItFailsTakesNoOtherListenerWithIt) {
  TOrderBasket basket(m_Manager->GetOrderBasket(), "B");
  for (std::int64_t qtd : {100, 150}) {
    auto order = std::make_unique<BasketOrdersRec>(Order());
    order->Qtd = qtd;
    order->bValidOrder = true;
    basket.AddOrder(std::move(order));
  }
  basket.FixOrdersID();
  TRecordingBasketListener leaving;
  leaving.bThrow = true;
  leaving.pLeave = &basket;
  TRecordingBasketListener listener;
  // At index 0 it takes itself out and then throws, and by then the other listener has moved to
  // index 0. Removing the failed one by index would drop the wrong listener.
  basket.Subscribe(&leaving);
  basket.Subscribe(&listener);

  basket.AssetTheoreticalChange(FindAsset(Order().AssetID)->Quote());
  EXPECT_EQ(listener.lstChanges.size(), 1U);
  EXPECT_TRUE(m_Log.Contains("TOrderBasket.NotifyBasketOrderChange: nIndex=0 Class=")) << m_Log.Text();
}

}  // namespace
}  // namespace velmar::test

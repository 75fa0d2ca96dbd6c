// The order-entry exports' checks of what the host gives, in the order in which each export makes them, against a
// broker whose routing connection is not up: nothing that passes them can reach a server.
#include <limits>

#include "routing/orders/roteamento_order.h"
#include "routing_library.h"

namespace velmar::test {
namespace {

class OrderEntryExports : public TRoutingLibrary {
 protected:
  void SetUp() override {
    StartRouting();
    RunOn(g_nConnectorThreadID, [] {
      TRoteamentoAccount& account = *AddAccount(*AddBroker(77, "Corretora Setenta e Sete"), "1001", "Ana Lima");
      File(account, "T1", 1);
      File(account, "", 2);  // not acknowledged by the server yet
    });
  }

  void TearDown() override { DLLFinalize(); }

  static void File(TRoteamentoAccount& account, const std::string& clOrdID, std::int64_t nVelmarID) {
    KrovanOrderRec report{.nBrokerID = 77,
                          .strAccountID = "1001",
                          .AssetID = {"PETR4", 'B'},
                          .strClOrdID = clOrdID,
                          .nVelmarID = nVelmarID,
                          .dPrice = 10,
                          .nQtd = 100,
                          .TipoOrdem = TOrderType::botLimit,
                          .Side = TOrderSide::bosBuy,
                          .Status = TOrderStatus::bstNew};
    account.GetTodayOrders().push_back(std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report));
  }

  static TConnectorAccountIdentifier Account(std::int32_t broker = 77) {
    return {.Version = 0, .BrokerID = broker, .AccountID = u"1001", .SubAccountID = nullptr, .Reserved = 0};
  }

  // The record checks that every second-generation export shares, each with the record it spoils. The versions come
  // first, the record's own and those of the identifiers inside it: nothing else of a later record is read.
  template <class Record>
  static void ExpectSharedChecks(std::int32_t (*send)(Record*), Record valid, std::uint8_t nTooNew) {
    EXPECT_EQ(send(nullptr), BV_INVALID_ARGS);
    Record blank = valid;
    blank.Password = u"   ";
    EXPECT_EQ(send(&blank), BV_NO_PASSWORD);
    Record missing = valid;
    missing.Password = nullptr;
    EXPECT_EQ(send(&missing), BV_NO_PASSWORD);
    Record newer = valid;
    newer.Version = nTooNew;
    EXPECT_EQ(send(&newer), BV_VERSION_NOT_SUPPORTED);
    newer.Password = u"   ";
    newer.AccountID = Account(7);
    EXPECT_EQ(send(&newer), BV_VERSION_NOT_SUPPORTED) << "blank password and unknown account";
    Record zeroed{};
    zeroed.Version = 200;
    EXPECT_EQ(send(&zeroed), BV_VERSION_NOT_SUPPORTED) << "zero-filled";
    Record accountNewer = valid;
    accountNewer.AccountID.Version = 1;
    accountNewer.Password = nullptr;
    EXPECT_EQ(send(&accountNewer), BV_VERSION_NOT_SUPPORTED) << "account identifier";
    if constexpr (requires { valid.AssetID; }) {
      Record assetNewer = valid;
      assetNewer.AssetID.Version = 200;
      EXPECT_EQ(send(&assetNewer), BV_VERSION_NOT_SUPPORTED) << "asset identifier";
    }
    if constexpr (requires { valid.OrderID; }) {
      Record orderNewer = valid;
      orderNewer.OrderID.Version = 1;
      EXPECT_EQ(send(&orderNewer), BV_VERSION_NOT_SUPPORTED) << "order identifier";
    }
    Record elsewhere = valid;
    elsewhere.AccountID = Account(7);
    EXPECT_EQ(send(&elsewhere), BV_NOT_FOUND);
  }

  const char16_t* m_strPassword = u"secret";
};

std::int32_t Low(std::int64_t result) { return static_cast<std::int32_t>(result); }

TEST_F(OrderEntryExports, ChangesAndCancelsOfTheSecondGenerationSayWhyNothingWent) {
  const TConnectorChangeOrder change{.Version = 1,
                                     .AccountID = Account(),
                                     .OrderID = {.Version = 0, .LocalOrderID = -1, .ClOrderID = u"T1"},
                                     .Password = m_strPassword,
                                     .Price = 10.5,
                                     .StopPrice = -1,
                                     .Quantity = 100,
                                     .MessageID = -7};
  ExpectSharedChecks(&SendChangeOrderV2, change, 2);
  const TConnectorCancelOrder cancel{.Version = 1,
                                     .AccountID = Account(),
                                     .OrderID = {.Version = 0, .LocalOrderID = -1, .ClOrderID = u"T1"},
                                     .Password = m_strPassword,
                                     .MessageID = -7};
  ExpectSharedChecks(&SendCancelOrderV2, cancel, 2);

  struct TCase {
    const char* strName;
    TConnectorOrderIdentifier OrderID;
    std::int32_t nResult;
  };
  const TCase cases[] = {
      {"unknown order", {.Version = 0, .LocalOrderID = -1, .ClOrderID = u"NOPE"}, BV_NOT_FOUND},
      {"unknown local id", {.Version = 0, .LocalOrderID = 99, .ClOrderID = nullptr}, BV_NOT_FOUND},
      // Without the server's client order id the order cannot be named to it yet.
      {"not acknowledged", {.Version = 0, .LocalOrderID = 2, .ClOrderID = nullptr}, BV_WAITING_SERVER},
      // The order is known, but its broker has no routing session to send the request through.
      {"no login", {.Version = 0, .LocalOrderID = 1, .ClOrderID = nullptr}, BV_NO_LOGIN},
      {"no login, by client order id", {.Version = 0, .LocalOrderID = -1, .ClOrderID = u"T1"}, BV_NO_LOGIN},
  };
  for (const TCase& c : cases) {
    TConnectorChangeOrder changed = change;
    changed.OrderID = c.OrderID;
    EXPECT_EQ(SendChangeOrderV2(&changed), c.nResult) << "change, " << c.strName;
    EXPECT_EQ(changed.MessageID, -7) << c.strName;
    TConnectorCancelOrder cancelled = cancel;
    cancelled.OrderID = c.OrderID;
    EXPECT_EQ(SendCancelOrderV2(&cancelled), c.nResult) << "cancel, " << c.strName;
    EXPECT_EQ(cancelled.MessageID, -7) << c.strName;
  }

  TConnectorSendOrder order{.Version = 2,
                            .AccountID = Account(),
                            .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                            .Password = m_strPassword,
                            .OrderType = 2,
                            .OrderSide = 1,
                            .Price = 10,
                            .StopPrice = -1,
                            .Quantity = 100,
                            .MessageID = -7};
  EXPECT_EQ(Low(SendOrder(&order)), BV_NO_LOGIN);
  EXPECT_EQ(order.MessageID, -7);
  const auto orderCode = [](TConnectorSendOrder* record) { return Low(SendOrder(record)); };
  ExpectSharedChecks(+orderCode, order, 3);
}

TEST_F(OrderEntryExports, CancelsOfManyOrdersAndZeroingsOfTheSecondGenerationCheckTheirRecords) {
  const TConnectorCancelOrders assetOrders{.Version = 0,
                                           .AccountID = Account(),
                                           .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                                           .Password = m_strPassword};
  ExpectSharedChecks(&SendCancelOrdersV2, assetOrders, 1);
  const TConnectorCancelAllOrders allOrders{.Version = 0, .AccountID = Account(), .Password = m_strPassword};
  ExpectSharedChecks(&SendCancelAllOrdersV2, allOrders, 1);

  const TConnectorZeroPosition zero{.Version = 2,
                                    .AccountID = Account(),
                                    .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                                    .Password = m_strPassword,
                                    .Price = -1,
                                    .PositionType = 1,
                                    .MessageID = -7};
  const auto zeroCode = [](TConnectorZeroPosition* record) { return Low(SendZeroPositionV2(record)); };
  ExpectSharedChecks(+zeroCode, zero, 3);
  for (const std::uint8_t type : {0, 3}) {
    TConnectorZeroPosition typed = zero;
    typed.Version = 1, typed.PositionType = type;
    EXPECT_EQ(Low(SendZeroPositionV2(&typed)), BV_OUT_OF_RANGE) << int(type);
  }
  TConnectorZeroPosition plain = zero;
  plain.Version = 0, plain.PositionType = 0;  // version 0 has no position type to check
  EXPECT_EQ(Low(SendZeroPositionV2(&plain)), BV_NO_POSITION);
  // A price that cannot go out is an invalid argument, as for an order, though no position is held either.
  for (const double price : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
    TConnectorZeroPosition priced = zero;
    priced.Price = price;
    EXPECT_EQ(Low(SendZeroPositionV2(&priced)), BV_INVALID_ARGS) << price;
    EXPECT_EQ(priced.MessageID, -7) << price;
  }
}

TEST_F(OrderEntryExports, TheFirstGenerationNeedsItsTextsAndAKnownAccount) {
  // A change or cancel without its broker or account answers as if nothing were ready.
  struct TCase {
    const char16_t* strAccount;
    const char16_t* strBroker;
    const char16_t* strPassword;
    const char16_t* strClOrdID;
    std::int32_t nResult;
    bool bCancelAll;  // the case says something of the cancel of all orders, which takes no client order id
  };
  const TCase cases[] = {
      {nullptr, u"77", u"secret", u"T1", BV_INVALID_ARGS, true},
      {u"1001", u"", u"secret", u"T1", BV_INVALID_ARGS, true},
      {u"1001", u"77", nullptr, u"T1", BV_INVALID_ARGS, true},
      {u"1001", u"77", u"secret", u"", BV_INVALID_ARGS, false},
      {u"1001", u"x77", u"secret", u"T1", BV_NOT_INITIALIZED, true},
      {u"1001", u"78", u"secret", u"T1", BV_NOT_INITIALIZED, true},
      {u"9999", u"77", u"secret", u"T1", BV_NOT_INITIALIZED, true},
      // Known, but the routing manager sends nothing for a broker that is not connected.
      {u"1001", u"77", u"secret", u"T1", BV_INVALID_ARGS, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SendChangeOrder(c.strAccount, c.strBroker, c.strPassword, c.strClOrdID, 10.5, 100), c.nResult)
        << Narrow(c.strAccount) << "/" << Narrow(c.strBroker) << "/" << Narrow(c.strClOrdID);
    EXPECT_EQ(SendCancelOrder(c.strAccount, c.strBroker, c.strClOrdID, c.strPassword), c.nResult)
        << Narrow(c.strAccount) << "/" << Narrow(c.strBroker) << "/" << Narrow(c.strClOrdID);
    if (c.bCancelAll) {
      EXPECT_EQ(SendCancelAllOrders(c.strAccount, c.strBroker, c.strPassword), c.nResult)
          << Narrow(c.strAccount) << "/" << Narrow(c.strBroker);
    }
  }

  // The cancels of an asset and the zeroings check the asset first, and answer every failure alike.
  struct TAssetCase {
    const char16_t* strAccount;
    const char16_t* strBroker;
    const char16_t* strTicker;
    const char16_t* strExchange;
  };
  const TAssetCase refused[] = {
      {u"1001", u"77", nullptr, u"B"},   {u"1001", u"77", u"", u"B"},      {u"1001", u"77", u"PETR4", u""},
      {u"1001", u"77", u"PETR4", u"0"},  {u"1001", u"77", u"PETR4", u" "}, {nullptr, u"77", u"PETR4", u"B"},
      {u"1001", u"abc", u"PETR4", u"B"}, {u"9999", u"77", u"PETR4", u"B"},
  };
  for (const TAssetCase& c : refused) {
    const std::string name =
        Narrow(c.strAccount) + "/" + Narrow(c.strBroker) + "/" + Narrow(c.strTicker) + "/" + Narrow(c.strExchange);
    EXPECT_EQ(SendCancelOrders(c.strAccount, c.strBroker, u"secret", c.strTicker, c.strExchange), BV_INVALID_ARGS)
        << name;
    EXPECT_EQ(Low(SendZeroPosition(c.strAccount, c.strBroker, c.strTicker, c.strExchange, u"secret", 10)),
              BV_INVALID_ARGS)
        << name;
    EXPECT_EQ(Low(SendZeroPositionAtMarket(c.strAccount, c.strBroker, c.strTicker, c.strExchange, u"secret")),
              BV_INVALID_ARGS)
        << name;
  }
  EXPECT_EQ(SendCancelOrders(u"1001", u"77", nullptr, u"PETR4", u"B"), BV_INVALID_ARGS);
  EXPECT_EQ(Low(SendZeroPosition(u"1001", u"77", u"PETR4", u"B", u"", 10)), BV_INVALID_ARGS);

  // A new order of the first generation is refused alike for a broker that is not there, an account that is not
  // its, and a broker whose routing connection is down; the high half says that it is no order id.
  const std::pair<const char16_t*, const char16_t*> sends[] = {{u"1001", u"abc"}, {u"9999", u"77"}, {u"1001", u"77"}};
  for (const auto& [account, broker] : sends) {
    const std::int64_t result = SendBuyOrder(account, broker, u"secret", u"PETR4", u"B", 10, 100);
    EXPECT_EQ(Low(result), BV_INVALID_ARGS) << Narrow(account) << "/" << Narrow(broker);
    EXPECT_EQ(result >> 32, -1);
    EXPECT_EQ(Low(SendMarketSellOrder(account, broker, u"secret", u"PETR4", u"B", 100)), BV_INVALID_ARGS);
    EXPECT_EQ(Low(SendStopSellOrder(account, broker, u"secret", u"PETR4", u"B", 9.9, 10, 100)), BV_INVALID_ARGS);
  }
}

}  // namespace
}  // namespace velmar::test

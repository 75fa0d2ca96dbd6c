// A host cancels the open orders of its account and closes its position through the public header, against the
// loopback routing server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host.h"
#include "sandbox/sandbox.h"

namespace velmar::test {
namespace {

using sandbox::kAccountID;
using sandbox::kBrokerID;
using sandbox::TOrderHandling;
using sandbox::TOrderState;
using testing::IsEmpty;

// Compared with the OrderStatus that StatusOf reads. Its fallback of 255 equals neither value, so
// a failed lookup never passes for a filled or cancelled order.
constexpr uint8_t c_nFilled = 2;
constexpr uint8_t c_nCanceled = 4;

// Logs a host in against the sandbox and gives the tests helpers that poll the library's view of
// an order. Requests return before the server's answer is visible, so a test sends, waits on
// StatusOf or HasClOrdID, and only then checks what the server holds.
class PositionActions : public testing::Test {
 protected:
  // Runs before the members are destroyed, so the sandbox can still report the faults it gathered
  // during the whole test.
  ~PositionActions() override { EXPECT_THAT(m_Sandbox.Faults(), IsEmpty()); }

  void SetUp() override {
    // The handler has to be in place before Login, since it registers the callbacks whose records
    // the waits below depend on.
    m_Host.On("initialized", [](const THostCall&) {
      SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
      SetOrderCallback(THost::Record<"order">);
      SetAssetPositionListCallback(THost::Record<"position">);
    });
    ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
    // Login returning BV_OK is not enough to send orders; the tests start once the broker's
    // account list has been announced.
    ASSERT_TRUE(m_Host.WaitFor(fmt::format("accountList {} -1", kBrokerID))) << m_Host.Text();
  }

  static TConnectorAccountIdentifier Account() {
    // The record holds a bare pointer to the account text. It stays valid after the return because
    // c_Account is static.
    return {
        .Version = 0, .BrokerID = kBrokerID, .AccountID = c_Account.c_str(), .SubAccountID = nullptr, .Reserved = 0};
  }

  // A resting limit order, once the library knows the server's client order id.
  int64_t RestingOrder(double price) {
    const int64_t localID =
        SendBuyOrder(c_Account.c_str(), c_Broker.c_str(), m_strPassword.c_str(), u"PETR4", u"B", price, 100);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. After a failure the test carries on with the returned number.
    EXPECT_GT(localID, 0) << m_Host.Text();
    EXPECT_TRUE(WaitUntil([&] { return HasClOrdID(localID); })) << m_Host.Text();
    return localID;
  }

  static uint8_t StatusOf(int64_t localOrderID) {
    TConnectorOrderOut out{.Version = 1};
    // The lookup goes by local id alone. While it fails the result is 255, so a polling condition
    // simply stays false and is tried again.
    out.OrderID.LocalOrderID = localOrderID;
    out.AccountID.Version = 0;
    return GetOrderDetails(&out) == BV_OK ? out.OrderStatus : 255;
  }

  bool HasClOrdID(int64_t localOrderID) const {
    // The first argument of a recorded order call starts with the local id, a slash and the client
    // order id. For order 12, "12/" doesn't count yet (size 3, slash at 2, 3 > 3 is false), while
    // "12/A" does. Including the slash in the prefix keeps 12 from matching "123/A".
    for (const THostCall& call : m_Host.Calls("order")) {
      const std::string& text = call.lstArguments[0];
      if (text.starts_with(fmt::format("{}/", localOrderID)) && text.size() > text.find('/') + 1) return true;
    }
    return false;
  }

  bool WaitUntil(const std::function<bool()>& condition, std::string_view callback = "order") const {
    return m_Host.WaitUntil(condition, callback);
  }

  static inline const std::u16string c_Account = Wide(kAccountID);
  static inline const std::u16string c_Broker = Wide(std::to_string(kBrokerID));
  // Declared before the host, and so destroyed after it: the server side outlives its client. The
  // password below is also initialised from it.
  sandbox::TSandbox m_Sandbox;
  THost m_Host;
  std::u16string m_strPassword = Wide(m_Sandbox.User().strRoutingPassword);
};

TEST_F(PositionActions, CancelAllCancelsEveryRestingOrderOfTheAccount) {
  // Set before the first order, so that both stay open until the cancel.
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  const int64_t first = RestingOrder(29.0);
  const int64_t second = RestingOrder(28.0);
  ASSERT_EQ(SendCancelAllOrders(c_Account.c_str(), c_Broker.c_str(), m_strPassword.c_str()), BV_OK);
  // BV_OK above only covers the sending; the cancellations show up later, order by order.
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(first) == c_nCanceled && StatusOf(second) == c_nCanceled; }))
      << m_Host.Text();
  for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) EXPECT_EQ(order.State, TOrderState::osCanceled);
  // Nothing is left open to cancel.
  EXPECT_EQ(SendCancelAllOrders(c_Account.c_str(), c_Broker.c_str(), m_strPassword.c_str()), BV_INVALID_ARGS);
}

TEST_F(PositionActions, CancelOrdersOfOneAssetGoesThroughItsRecord) {
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  const int64_t resting = RestingOrder(29.0);
  TConnectorCancelOrders cancel{.Version = 0,
                                .AccountID = Account(),
                                .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B", .FeedType = 0},
                                .Password = m_strPassword.c_str()};
  ASSERT_EQ(SendCancelOrdersV2(&cancel), BV_OK);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(resting) == c_nCanceled; })) << m_Host.Text();
  // Only the version changes, so the refusal can be put down to it.
  cancel.Version = 1;
  EXPECT_EQ(SendCancelOrdersV2(&cancel), BV_VERSION_NOT_SUPPORTED);
  // A password of a single blank counts as none.
  TConnectorCancelAllOrders all{.Version = 0, .AccountID = Account(), .Password = u" "};
  EXPECT_EQ(SendCancelAllOrdersV2(&all), BV_NO_PASSWORD);
}

TEST_F(PositionActions, AZeroOfAnAssetWithoutPositionSaysSoAndItsRecordIsChecked) {
  // MessageID starts at -7 so that a write to it would show; the refused call must leave it alone.
  TConnectorZeroPosition zero{.Version = 2,
                              .AccountID = Account(),
                              .AssetID = {.Version = 0, .Ticker = u"VALE3", .Exchange = u"B", .FeedType = 0},
                              .Password = m_strPassword.c_str(),
                              .Price = -1,
                              .PositionType = 1,
                              .MessageID = -7};
  EXPECT_EQ(static_cast<int32_t>(SendZeroPositionV2(&zero)), BV_NO_POSITION);
  EXPECT_EQ(zero.MessageID, -7);
  // The asset still has no position, yet the answer changes: the position type is checked before
  // the position is looked up.
  zero.PositionType = 3;
  EXPECT_EQ(static_cast<int32_t>(SendZeroPositionV2(&zero)), BV_OUT_OF_RANGE);
  // The type is still out of range, so this result shows that the version is checked even earlier.
  zero.Version = 3;
  EXPECT_EQ(static_cast<int32_t>(SendZeroPositionV2(&zero)), BV_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(static_cast<int32_t>(
                SendZeroPosition(c_Account.c_str(), c_Broker.c_str(), u"VALE3", u"0", m_strPassword.c_str(), 10.0)),
            BV_INVALID_ARGS);
  // Each refusal happened inside the library; no new order reached the server.
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqNewOrder), 0);
}

TEST_F(PositionActions, ZeroingAFilledBuySendsTheServerASellOfItsSize) {
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  const int64_t bought = RestingOrder(30.0);
  // The server's copy supplies the client order id that FillOrder needs.
  const sandbox::TOrder buy = m_Sandbox.Krovan().WaitForOrder();
  m_Sandbox.Krovan().FillOrder(buy.strClOrdID, 100, 30.0);
  TConnectorTradingAccountPosition held{.Version = 2,
                                        .AccountID = Account(),
                                        .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                                        .PositionType = 1};
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(bought) == c_nFilled; })) << m_Host.Text();
  // The server follows the fill with the position, which the host hears of apart from the order.
  ASSERT_TRUE(WaitUntil([&] { return GetPositionV2(&held) == BV_OK && held.OpenQuantity == 100; }, "position"))
      << m_Host.Text();

  TConnectorZeroPosition zero{.Version = 2,
                              .AccountID = Account(),
                              .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B", .FeedType = 0},
                              .Password = m_strPassword.c_str(),
                              .Price = 29.5,
                              .PositionType = 1,
                              .MessageID = -7};
  const int64_t closing = SendZeroPositionV2(&zero);
  ASSERT_GT(closing, 0) << m_Host.Text();
  EXPECT_GT(zero.MessageID, 0);

  // The second order to arrive, the buy being the first.
  const sandbox::TOrder atServer = m_Sandbox.Krovan().WaitForOrder(2);
  EXPECT_EQ(atServer.nLocalID, closing);
  EXPECT_EQ(atServer.strTicker, "PETR4");
  // The zero record carries neither side nor quantity; both are derived from the held position,
  // long 100.
  EXPECT_EQ(atServer.Terms.Side, sandbox::TSide::sdSell);
  EXPECT_EQ(atServer.Terms.nQuantity, 100);
  // With a price the close goes out as a limit order at that price.
  EXPECT_EQ(atServer.Terms.Kind, sandbox::TOrderKind::okLimit);
  EXPECT_EQ(atServer.Terms.dPrice, 29.5);
  // One buy and one close, so the close wasn't sent twice.
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqNewOrder), 2);
}

// The user's own limit on the value of an order, left in the settings by an earlier run.
class RiskControlledOrders : public PositionActions {
 protected:
  // A constructor rather than SetUp, because the rules must be stored before the inherited SetUp
  // logs in.
  RiskControlledOrders() {
    // The settings root of a host whose folder does not name another installation.
    const std::string rules =
        fmt::format("Software\\Brivanto\\VEZEREZEREDAZ\\1.0\\Roteamento\\ControlRisk\\{}\\{}", kBrokerID, kAccountID);
    m_Sandbox.Setup().WriteStoredText(rules, "EnableBatchQty", "1");
    // Despite its name, the value is compared with price times quantity, not with the quantity
    // alone.
    m_Sandbox.Setup().WriteStoredText(rules, "BatchQty", "1000");
  }
};

TEST_F(RiskControlledOrders, AnOrderWorthTheLimitIsRefusedWithoutAByteToTheServer) {
  // 100 at 30.00 is worth 3,000.00, above the limit of 1,000.00.
  const int64_t refused =
      SendBuyOrder(c_Account.c_str(), c_Broker.c_str(), m_strPassword.c_str(), u"PETR4", u"B", 30.0, 100);
  EXPECT_EQ(refused, BV_INVALID_ARGS) << m_Host.Text();
  // Worth 900.00: below the limit, so it leaves.
  const int64_t sent =
      SendBuyOrder(c_Account.c_str(), c_Broker.c_str(), m_strPassword.c_str(), u"PETR4", u"B", 9.0, 100);
  ASSERT_GT(sent, 0) << m_Host.Text();
  // Had the refused order left, it would have been the first one here and its local id would not
  // match.
  const sandbox::TOrder atServer = m_Sandbox.Krovan().WaitForOrder();
  EXPECT_EQ(atServer.nLocalID, sent);
  EXPECT_EQ(m_Sandbox.Krovan().Orders().size(), 1U);
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqNewOrder), 1);
}

}  // namespace
}  // namespace velmar::test

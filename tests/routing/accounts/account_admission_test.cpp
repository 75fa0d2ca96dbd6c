/*
 * Checks which orders an account's admission lets through, and the message or log line that
 * explains a refusal. The fixture sets up the exchange manager and a broker's access, then each
 * test sends a buy order through one helper and varies the exchange, order type or price. The
 * exchange manager is reached through a global, so the fixture creates it before each test and
 * destroys it afterwards.
 */
#include <gmock/gmock.h>

#include "account_fixture.h"
#include "model/market/exchange_manager.h"
#include "model/routing/order_requests.h"

namespace velmar::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr std::uint8_t c_nLimit = static_cast<std::uint8_t>(TOrderType::botLimit);
constexpr std::uint8_t c_nMarket = static_cast<std::uint8_t>(TOrderType::botMarket);

class AccountAdmission : public AccountFixture {
 protected:
  AccountAdmission() {
    CreateExchangeManager();
    // Exchange '1' replays 'B'. The replay test needs it registered, as the flag that marks it as
    // a replay is set here.
    g_ExchangeManager.load()->AddExchangeInfo(
        {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
    // The starting point for every test: a broker that is not a test one and offers market and
    // limit orders only.
    SetAccessType(TBrokerAccessType::batDMA1, MarketAndLimit());
  }
  ~AccountAdmission() override { DestroyExchangeManager(); }

  bool CanSend(const TRoteamentoAccount& account, const TAssetIdentifier& asset, std::uint8_t type, double price) {
    // Cleared first, so that a reason left by an earlier refusal cannot pass for this call's.
    m_strMessage.clear();
    return account.Admission().CanSendOrder({.AssetID = asset,
                                             .dPrice = price,
                                             .dStopPrice = -1,
                                             .nQtd = 100,
                                             .TipoOrdem = static_cast<TOrderType>(type),
                                             .Side = TOrderSide::bosBuy},
                                            m_strMessage);
  }

  std::string m_strMessage;
};

TEST_F(AccountAdmission, AnOrderTypeThatTheBrokerLacksIsRefusedWithWhatItOffers) {
  const auto account = NewAccount();
  // The price of 10 is valid and 'B' is a home exchange, which leaves the order type as the reason
  // for the refusal.
  EXPECT_FALSE(CanSend(*account, {"PETR4", 'B'}, static_cast<std::uint8_t>(TOrderType::botStopLimit), 10));
  EXPECT_THAT(m_strMessage, StartsWith("For "));
  EXPECT_THAT(m_strMessage, HasSubstr(" assets, the supported orders are of type "));
  EXPECT_THAT(m_strMessage, HasSubstr(" and with validity "));
  EXPECT_TRUE(m_Log.Contains("#Log#Error       TRoteamentoBasicAccount.CanSendOrder : Bolsa= ")) << m_Log.Text();
}

TEST_F(AccountAdmission, OnlyAMarketOrderGoesWithoutAPrice) {
  const auto account = NewAccount();
  EXPECT_FALSE(CanSend(*account, {"PETR4", 'B'}, c_nLimit, -1));
  EXPECT_EQ(m_strMessage, "Invalid price");
  // The same price of -1 that stopped the limit order is accepted here, with no message left
  // behind.
  EXPECT_TRUE(CanSend(*account, {"PETR4", 'B'}, c_nMarket, -1));
  EXPECT_TRUE(m_strMessage.empty());
}

TEST_F(AccountAdmission, AReplayExchangeTakesOrdersOnlyFromATestBroker) {
  const auto account = NewAccount();
  EXPECT_FALSE(CanSend(*account, {"PETR4", '1'}, c_nMarket, 0));
  EXPECT_EQ(m_strMessage,
            "Oops! In the Replay environment, you can only send orders and practice your trades with your simulation "
            "account.");
  // The account made before this change is used again and now gets through, so admission goes by
  // the broker's access at the time of the order, not at the account's creation.
  SetAccessType(TBrokerAccessType::batTeste, MarketAndLimit());
  EXPECT_TRUE(CanSend(*account, {"PETR4", '1'}, c_nMarket, 0));
}

TEST_F(AccountAdmission, OtherExchangesMustBeAllowedUnlessTheListIsEmpty) {
  // The list allows 'N' and 'Y'. The log writes a comma before each entry, hence ",N,Y" in the
  // text expected below.
  const auto restricted = NewAccount("1", TUserType::utOwner, {'N', 'Y'});
  EXPECT_FALSE(CanSend(*restricted, {"AAPL", 'Q'}, c_nMarket, 0));
  EXPECT_EQ(m_strMessage, "No permission to send orders for this asset");
  EXPECT_TRUE(m_Log.Contains("TRoteamentoBasicAccount.CanSendOrder SendingTo=Q AllowedExchanges=,N,Y")) << m_Log.Text();
  EXPECT_TRUE(CanSend(*restricted, {"AAPL", 'N'}, c_nMarket, 0));
  // The home exchanges need no listing.
  EXPECT_TRUE(CanSend(*restricted, {"PETR4", 'B'}, c_nMarket, 0));
  // This account is given no list, and an empty one restricts nothing: 'Q', refused above, is
  // accepted.
  EXPECT_TRUE(CanSend(*NewAccount("2"), {"AAPL", 'Q'}, c_nMarket, 0));
}

}  // namespace
}  // namespace velmar::test

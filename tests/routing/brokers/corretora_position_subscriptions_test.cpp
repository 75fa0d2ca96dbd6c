/*
 * Checks which position requests a broker puts on the routing feed, and when it holds them back.
 * The fixture brings the routing connection up at a fixed login moment and hands out connected
 * brokers whose earlier traffic has been thrown away. Each test then calls the broker's position
 * subscriptions and reads the result from the recorded feed messages, the captured log and the
 * broker's own requested flag. The login moment matters throughout, because a subscription is tied
 * to the connection it was sent on.
 */
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/translator.h"
#include "logging/connection_diagnostics.h"
#include "model/market/exchange_manager.h"
#include "model/routing/position_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/recording_routing_feed.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// No definition is sent for this broker, so its id alone sets it apart from broker 7, whose
// subscription sends no currency request.
constexpr std::int32_t c_nCriptoBrokerID = 88;

// The routing connection as the hub reports it: up since a moment of the server's clock, or down (0).
void RoutingConnectedAt(TDateTime dtLogin) {
  // The server name and the login moment change together, so a connection that is down has
  // neither.
  TConnectionDiagnostics::SetKrovan({.strServer = dtLogin != 0 ? "krovan" : "", .dtLogin = dtLogin});
}

// The fixture sets process-wide state (language, exchange manager, connection diagnostics) and
// undoes it in its destructor. Brokers are locals of the test bodies, so they are gone before
// m_Owner, whose services they were built on.
class CorretoraPositionSubscriptions : public testing::Test {
 protected:
  CorretoraPositionSubscriptions() {
    UseLanguage(TVelmarLanguage::EN_US);
    g_ExchangeManager = &m_Exchanges;
    RoutingConnectedAt(46'000.5);
  }
  ~CorretoraPositionSubscriptions() override {
    // The destructor body runs before the members are destroyed, so the global is cleared while
    // m_Exchanges still exists and never dangles into the next test.
    g_ExchangeManager = nullptr;
    TConnectionDiagnostics::Clear();
    ReleaseTranslator();
  }

  std::unique_ptr<TCorretora> ConnectedBroker(std::int32_t nCorretoraID) {
    auto broker = std::make_unique<TCorretora>(m_Owner.BrokerServices(), nCorretoraID);
    // The second argument is the protocol version.
    broker->ServiceState().ChangeConnectionState(hcsBrokerConnected, 1);
    // Coming up asks for everything; the tests start from a broker that has asked for nothing yet.
    broker->DataRequests().ResetAllAccountRequests();
    // Feed and log are emptied last, so later size and text checks see only what the test itself
    // causes.
    m_Feed.Take();
    m_Log.Take();
    return broker;
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  test::TRoutingOwner m_Owner;
  TExchangeManager m_Exchanges;
  test::TRecordingRoutingFeed m_Feed;
};

// Two separate conditions are tried: a broker that never left its initial state, and a connected
// broker whose feed cannot send. In both cases the requested flag stays false, so a refused
// attempt is not taken for a subscription.
TEST_F(CorretoraPositionSubscriptions, NothingIsSubscribedUnlessBrokerAndConnectionCanSend) {
  TCorretora disconnected(m_Owner.BrokerServices(), 7);
  disconnected.PositionSubscriptions().SubscribePositions();
  EXPECT_FALSE(disconnected.PositionSubscriptions().PositionRequested());

  const auto broker = ConnectedBroker(7);
  m_Feed.SetCanSend(false);
  broker->PositionSubscriptions().SubscribePositions();
  EXPECT_FALSE(broker->PositionSubscriptions().GetPositionRequested());
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_FALSE(m_Log.Contains("TCorretora.SubscribePositions"));
}

TEST_F(CorretoraPositionSubscriptions, AStockBrokerAsksForPositionsOnly) {
  const auto broker = ConnectedBroker(7);
  broker->PositionSubscriptions().SubscribePositions();

  // TakeAll removes just the messages of the given kind. That is why the empty Take further down
  // proves that nothing else went out, a currency request included.
  const auto requests = m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE);
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.nBrokerID, 7);
  EXPECT_TRUE(request.bSubscribed);
  // Without routing preferences the positions come at their open price.
  EXPECT_EQ(request.aptPrice, TAvgPriceType::aptOpenPrice);
  EXPECT_GT(request.nMessageID, 0);
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_TRUE(m_Log.Contains(
      "TCorretora.SubscribePositions : CorretoraID=7 | AvgPositionPrice=False | Requested Currency Position=false"));
  EXPECT_TRUE(broker->PositionSubscriptions().GetPositionRequested());
}

// The same call as for broker 7 now yields two messages. With no routing preferences the currency
// is BRL.
TEST_F(CorretoraPositionSubscriptions, ACriptoBrokerAlsoAsksForItsPositionsInTheViewCurrency) {
  const auto broker = ConnectedBroker(c_nCriptoBrokerID);
  broker->PositionSubscriptions().SubscribePositions();

  EXPECT_EQ(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).size(), 1u);
  const auto currency = m_Feed.TakeAll<KrovanPositionCurrencyRequest>(WM_KROVAN_POSITION_CURRENCY);
  ASSERT_EQ(currency.size(), 1u);
  const auto& request = currency[0];
  EXPECT_EQ(request.nBrokerID, c_nCriptoBrokerID);
  EXPECT_EQ(request.strCurrency, "BRL");
  EXPECT_TRUE(m_Log.Contains("| Requested Currency Position=true"));
}

// m_Owner carries no settings, so this test builds its own owner and repeats the steps of
// ConnectedBroker by hand. Declaring settings, owner and broker in this order makes them go in
// reverse, so the broker never outlives what it reads. Currency 2 comes out as USD and the average
// price replaces the open price.
TEST_F(CorretoraPositionSubscriptions, TheRoutingPreferencesChooseTheAveragePriceAndTheViewCurrency) {
  TRotConfigManager settings;
  settings.Results().SetUpdateAvgPositionPrice(true);
  settings.SetCurrency(2);
  test::TRoutingOwner owner{&settings};
  TCorretora broker{owner.BrokerServices(), c_nCriptoBrokerID};
  broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 1);
  broker.DataRequests().ResetAllAccountRequests();
  m_Feed.Take();
  m_Log.Take();

  broker.PositionSubscriptions().SubscribePositions();
  const auto requests = m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].aptPrice, TAvgPriceType::aptAvgPrice);
  const auto currency = m_Feed.TakeAll<KrovanPositionCurrencyRequest>(WM_KROVAN_POSITION_CURRENCY);
  ASSERT_EQ(currency.size(), 1u);
  EXPECT_EQ(currency[0].strCurrency, "USD");
  // One subscribe call sends both messages, and each gets an id of its own.
  EXPECT_NE(currency[0].nMessageID, requests[0].nMessageID);
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.SubscribePositions : CorretoraID=88 | AvgPositionPrice=True | Requested "
                     "Currency Position=true"));
}

// Nothing is called on the broker between these checks, so PositionRequested must work out its
// answer from the current login moment when asked. Going from 46000.5 to 46000.75 is a login six
// hours later, and the old subscription does not revive with it.
TEST_F(CorretoraPositionSubscriptions, ASubscriptionCountsOnlyForTheConnectionItWasSentOn) {
  const auto broker = ConnectedBroker(7);
  broker->PositionSubscriptions().SubscribePositions();
  EXPECT_TRUE(broker->PositionSubscriptions().PositionRequested());

  RoutingConnectedAt(0);
  EXPECT_FALSE(broker->PositionSubscriptions().PositionRequested());
  RoutingConnectedAt(46'000.75);
  EXPECT_FALSE(broker->PositionSubscriptions().PositionRequested());

  broker->PositionSubscriptions().SubscribePositions();
  EXPECT_TRUE(broker->PositionSubscriptions().PositionRequested());
}

// A definition triggers the subscription itself when none counts for the current login. The
// second, identical definition finds one in place and sends nothing.
TEST_F(CorretoraPositionSubscriptions, ABrokerDefinitionSubscribesThePositionsUnlessTheyAreAlready) {
  const auto broker = ConnectedBroker(7);
  RoutingConnectedAt(46'000.75);  // a new connection: what was asked on the old one no longer counts
  BrokerDesc definition{.strNome = "ALPHA", .nAgenteID = 120};
  broker->UpdateBrokerDefinition(definition);
  EXPECT_EQ(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).size(), 1u);
  EXPECT_TRUE(broker->PositionSubscriptions().PositionRequested());
  broker->UpdateBrokerDefinition(definition);
  EXPECT_TRUE(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).empty());
}

// An explicit currency change goes out even for broker 7, whose plain subscription asks for no
// currency.
TEST_F(CorretoraPositionSubscriptions, ACurrencyChangeIsSentOnlyWhileTheBrokerCanSend) {
  TCorretora disconnected(m_Owner.BrokerServices(), 7);
  disconnected.PositionSubscriptions().RequestChangeCurrency("USD");
  EXPECT_TRUE(m_Feed.Take().empty());

  const auto broker = ConnectedBroker(7);
  broker->PositionSubscriptions().RequestChangeCurrency("USD");
  const auto currency = m_Feed.TakeAll<KrovanPositionCurrencyRequest>(WM_KROVAN_POSITION_CURRENCY);
  ASSERT_EQ(currency.size(), 1u);
  EXPECT_EQ(currency[0].strCurrency, "USD");
}

TEST_F(CorretoraPositionSubscriptions, APairPositionNeedsAnAccountATickerAndAnExchange) {
  const auto broker = ConnectedBroker(7);
  EXPECT_TRUE(broker->PositionSubscriptions().RequestPairPosition("1234", "S1", "BTC/USDT", 39, true));
  const auto sent = m_Feed.TakeAll<KrovanPairPositionRequest>(WM_KROVAN_POSITION_PAIR_SUBSCRIBE);
  ASSERT_EQ(sent.size(), 1u);
  const auto& request = sent[0];
  EXPECT_EQ(request.nBrokerID, 7);
  EXPECT_EQ(request.strAccountID, "1234");
  EXPECT_EQ(request.strSubAccountID, "S1");
  EXPECT_EQ(request.strTicker, "BTC/USDT");
  EXPECT_EQ(request.nBolsa, 39);
  EXPECT_TRUE(request.bSubscribed);

  // Each row spoils one argument: exchange 0, an empty account, an empty ticker. The broker is
  // connected, so the arguments alone cause the refusal.
  struct Refusal {
    std::string account, ticker;
    std::uint8_t exchange;
  };
  for (const auto& [account, ticker, exchange] :
       {Refusal{"1234", "PETR4", 0}, Refusal{"", "PETR4", 'B'}, Refusal{"1234", "", 'B'}}) {
    EXPECT_FALSE(broker->PositionSubscriptions().RequestPairPosition(account, "", ticker, exchange, false)) << ticker;
  }
  EXPECT_TRUE(m_Feed.Take().empty());
  // This text belongs to the first row. It stops at "Bolsa=", so how the exchange is written out
  // is left unchecked.
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.RequestPairPosition: Cannot request | Connection State=hcsBrokerConnected | Account "
                     "ID=1234 | Ticker=PETR4 | Bolsa="));
  EXPECT_EQ(m_Log.Count("TCorretora.RequestPairPosition: Cannot request"), 3);
}

// These arguments would be accepted on a connected broker, so the state is what stops them, and
// the log names it.
TEST_F(CorretoraPositionSubscriptions, APairPositionIsRefusedWhileTheBrokerIsNotConnected) {
  TCorretora disconnected(m_Owner.BrokerServices(), 7);
  EXPECT_FALSE(disconnected.PositionSubscriptions().RequestPairPosition("1234", "", "BTC/USDT", 39, true));
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_TRUE(m_Log.Contains(
      "TCorretora.RequestPairPosition: Cannot request | Connection State=hcsDisconnected | Account ID=1234 | "
      "Ticker=BTC/USDT | Bolsa="));
}

// The account has to be in the broker's list before a position for it is reported. With no waiting
// set, the end-of-all answer returns false and leaves the out-parameter null, so a caller must
// test it before use. The vector would belong to the caller, while its accounts are plain
// pointers.
TEST_F(CorretoraPositionSubscriptions, WithoutAWaitingSetTheEndOfAllAnswersClearsNothing) {
  const auto broker = ConnectedBroker(7);
  std::string message;
  AccountDesc account;
  account.strContaID = "100";
  account.bValid = true;
  ASSERT_TRUE(broker->Accounts().UpdateAccountList({account}, message));
  broker->PositionSubscriptions().SubscribePositions();

  broker->PositionSubscriptions().ReceivedPosition("100");
  std::unique_ptr<std::vector<TRoteamentoAccount*>> cleared;
  EXPECT_FALSE(broker->PositionSubscriptions().ReceivedAllPositions(TKrovanResultType::hrtPositionEndAll, cleared));
  EXPECT_EQ(cleared, nullptr);
  EXPECT_TRUE(m_Log.Contains("TCorretora.ReceivedAllPositions: [Empty] BrokerID=7"));
  // Nothing is checked afterwards: the call just has to return when no set is waiting.
  broker->PositionSubscriptions().SendPositionStatistic();
}

}  // namespace
}  // namespace velmar

// Orders, changes and cancels from the routing manager through the broker to the hub, and the answers of the server
// drained back into the account.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "core/deferred_release.h"
#include "core/engine_lock.h"
#include "core/md5.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/connection_diagnostics.h"
#include "model/routing/krovan_messages.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_requests.h"
#include "routing/brokers/order_validation.h"
#include "routing/common/routing_listeners.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/order_asset_validation.h"
#include "routing/orders/roteamento_order.h"
#include "support/loops.h"
#include "support/quiet_routing_listener.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// Counts the order changes that reach the listeners; each one can take a while.
class TOrderListener final : public TQuietRoutingListener {
 public:
  explicit TOrderListener(TTestClock& clock) : m_Clock(clock) {}

  void OnOrderChange(TCorretora*, TRoteamentoAccount*, TOrderUpdateType, TRoteamentoOrder* Order) override {
    lstChanges.push_back(Order ? Order->ClOrdID() + " " + EnumName(Order->Status()) : "nil");
    if (nCost.count() > 0) m_Clock.Advance(nCost);
  }

  std::vector<std::string> lstChanges;
  std::chrono::nanoseconds nCost{0};

 private:
  TTestClock& m_Clock;
};

class OrderEntryTest : public OrderEntryFixture {
 protected:
  OrderEntryTest() {
    TTestLoader::SetPrice(m_Stock, 10.00);
    m_Manager->Subscribers().AddRoteamentoSubscriber(&m_Listener);
  }
  ~OrderEntryTest() override {
    m_Manager->Subscribers().RemoveRoteamentoSubscriber(&m_Listener);
    ReleaseManager();
  }

  // The host's cancel, with the routing password, of an order of account A1 at a broker.
  std::int64_t Cancel(std::int32_t nBroker, const std::string& strClOrdID, const TConfirmOptions& options) {
    return m_Manager->OrderEntry().SendCancel({.AccDesc = TAccountDescription(nBroker, "A1"),
                                               .strClOrdID = strClOrdID,
                                               .strPassword = m_strDigest,
                                               .ostOrderSource = TOrderOrigin{99}},
                                              options);
  }

  // The host's change, unconfirmed, of an order of account A1 at broker 10 to 200 at 10.20.
  std::int64_t ChangeToBuy200At1020(const std::string& strClOrdID) {
    return m_Manager->OrderEntry().SendOrderChange({.AccDesc = TAccountDescription(10, "A1"),
                                                    .strPassword = m_strDigest,
                                                    .strClOrdID = strClOrdID,
                                                    .dNewPrice = 10.20,
                                                    .dNewStopPrice = -1,
                                                    .nNewQtd = 200,
                                                    .nNewMaxFloor = 0,
                                                    .dtNewDate = 0,
                                                    .ostOrderSource = TOrderOrigin{99}},
                                                   {.bIgnoreConfirmation = true});
  }

  // The routing connection goes and comes back; answers the message id of the day's history that the account then asks
  // for, -1 when it asks for none or for more than one.
  std::int64_t LoseTheConnectionAndComeBack() {
    m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "test")->RequestState().SetCanRequestData(true);
    m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsDisconnected, 3);
    m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
    const auto histories = m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_HISTORY);
    return histories.size() == 1 ? histories[0].nMessageID : -1;
  }

  // The day's history since the last update, naming none of account A1's orders: the server changed none.
  void AnswerAHistoryOfNoChange(std::int64_t nMessageID) {
    KrovanOrderHistoryListRec history;
    history.nBrokerID = 10;
    history.strAccountID = "A1";
    history.ResultType = TKrovanResultType::hrtFinal;
    history.nMessageID = nMessageID;
    m_Manager->Intake().SafeAddOrderHistory(std::move(history));
    PumpMessages();
  }

  SendOrderRec Limit(double dPrice, std::int64_t nQtd = 100, std::int32_t nBrokerID = 10) const {
    return DayLimit(m_Stock.AssetID(), dPrice, nQtd, TOrderSide::bosBuy, nBrokerID);
  }

  // One run of the drain: a result of 3 ms, the order's report of 2 ms and another result of 3 ms, where the
  // listener costs 2 ms a change and the host's callbacks 3 ms.
  void DrainSlowRun(const TRoteamentoOrder& order) {
    m_Listener.nCost = 2ms;
    m_Callbacks.Delay = 3ms;
    m_Manager->Intake().SafeAddOrderResult(Result(424241, TMessageResultCode::mrcAccepted));
    m_Manager->Intake().SafeAddFullOrder(Report(order, "C1", TOrderStatus::bstNew, order.GetLastMessageID(), -1));
    m_Manager->Intake().SafeAddOrderResult(Result(424242, TMessageResultCode::mrcAccepted));
    PumpMessages();
  }

  std::vector<KrovanNewOrderRec> SentOrders() { return m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER); }

  KrovanOrderRec Report(const TRoteamentoOrder& order, std::string clOrdID, TOrderStatus status,
                        std::int64_t nMessageID, std::int64_t nVelmarID) const {
    KrovanOrderRec report;
    report.nBrokerID = 10;
    report.strAccountID = "A1";
    report.AssetID = order.AssetID();
    report.strClOrdID = std::move(clOrdID);
    report.nMessageID = nMessageID;
    report.nVelmarID = nVelmarID;
    report.Side = order.m_Entry.m_Side;
    report.TipoOrdem = order.m_Entry.m_TipoOrdem;
    report.Validade = order.m_Entry.m_Validade;
    report.Status = status;
    report.nQtd = order.Qtd();
    report.nLeavesQtd = status == TOrderStatus::bstFilled ? 0 : order.Qtd();
    report.nCumQtd = order.Qtd() - report.nLeavesQtd;
    report.dPrice = order.Price();
    report.dtCreationDate = Now();
    report.dtLastUpdate = Now() + m_nReportTick++ / 86'400'000.0;
    report.nTaskID = -1;
    report.nEventID = m_nReportTick;
    if (TOrderEvents::IsFinalStatus(status)) report.dtCloseDate = report.dtLastUpdate;
    return report;
  }

  KrovanMessageResultRec Result(std::int64_t nMessageID, TMessageResultCode code) const {
    KrovanMessageResultRec result;
    result.nBrokerID = 10;
    result.nMessageID = nMessageID;
    result.ResultCode = code;
    result.strMessage = "server says " + EnumName(code);
    result.nVelmarID = -1;
    return result;
  }

  const std::string m_strDigest = GetMD5Text("secret");
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = Broker(10);
  TOrderListener m_Listener{m_Clock};
  mutable int m_nReportTick = 1;
};

TEST_F(OrderEntryTest, AnOrderGoesOutOnTheGridWithTheDigestAndARisingVelmarID) {
  const TStatisticCapture statistics;
  TRoteamentoOrder* first = m_Manager->OrderEntry().SendOrder(Limit(10.037));
  ASSERT_NE(first, nullptr) << m_Log.Text();
  TRoteamentoOrder* second = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Status(), TOrderStatus::bstClientCreated);
  EXPECT_EQ(second->VelmarID(), first->VelmarID() + 1);

  const auto sent = SentOrders();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_DOUBLE_EQ(sent[0].dPrice, 10.03);
  EXPECT_EQ(sent[0].strSenha, m_strDigest);
  EXPECT_EQ(sent[0].nVelmarID, first->VelmarID());
  EXPECT_EQ(sent[0].nMessageID, first->GetLastMessageID());
  EXPECT_EQ(sent[0].strClOrdID, "");
  EXPECT_EQ(sent[0].TipoStop, TStopType::sttUnknown);
  EXPECT_DOUBLE_EQ(sent[0].dLossPrice, -1);
  EXPECT_DOUBLE_EQ(sent[0].dStopGainPrice, -1);
  EXPECT_EQ(sent[1].nVelmarID, sent[0].nVelmarID + 1);
  EXPECT_EQ(statistics.Named("WarnToDeveloper").size(), 1u);
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.CheckAndChangePriceOrder : ERRO : Change Price Order : AssetID=PETR4_B_0 "
                     "Price=10.037 NewPrice=10.03"))
      << m_Log.Text();
  // The password is kept as its digest, which no line shows.
  EXPECT_EQ(m_Manager->RoutingPassword().Password(), m_strDigest);
  EXPECT_FALSE(m_Log.Contains(m_strDigest));
}

TEST_F(OrderEntryTest, AStopLimitOrderSendsItsStopAsBothStopPricesAndItsLimitAsTheLoss) {
  SendOrderRec request = Limit(10.50);
  request.TipoOrdem = TOrderType::botStopLimit;
  request.dStopPrice = 10.40;
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(request);
  ASSERT_NE(order, nullptr) << m_Log.Text();
  EXPECT_EQ(order->m_Entry.m_TipoStop, TStopType::sttStopLoss);
  EXPECT_DOUBLE_EQ(order->LossPrice(), 10.50);
  const auto sent = SentOrders();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].TipoStop, TStopType::sttUnknown);
  EXPECT_DOUBLE_EQ(sent[0].dStopPrice, 10.40);
  EXPECT_DOUBLE_EQ(sent[0].dStopLossPrice, 10.40);
  EXPECT_DOUBLE_EQ(sent[0].dLossPrice, 10.50);
}

// Each refusal has a text of its own, reaches the log line of the request, and sends nothing.
TEST_F(OrderEntryTest, RefusedOrdersSendNothingAndSayWhy) {
  StrategyDefinitionRec bracket;
  bracket.bEnabledGain = bracket.bEnabledLoss = true;
  bracket.lstProfitRules = {{.dQtdRatio = 1,
                             .OrderType = TOrderType::botLimit,
                             .dPriceDelta = 0.2,
                             .PriceAdjust = PriceAdjustType::paPercent}};
  bracket.lstLossRules = {{.dQtdRatio = 1,
                           .OrderType = TOrderType::botStopLimit,
                           .dPriceDelta = 0.1,
                           .PriceAdjust = PriceAdjustType::paPercent}};
  struct TCase {
    std::string_view strName;
    std::function<void(SendOrderRec&)> change;
    std::string_view strText;
  };
  const TCase cases[] = {
      {"quantity 0", [](SendOrderRec& r) { r.nQtd = 0; }, "Invalid Qty"},
      {"no password", [](SendOrderRec& r) { r.strPassword.clear(); }, "Password must not be empty"},
      {"no broker", [](SendOrderRec& r) { r.AccDesc.nCorretoraID = 99; }, "Unable to complete trade"},
      {"no account", [](SendOrderRec& r) { r.AccDesc.strAccountID = "B9"; }, "Can not find account"},
      {"short bracket", [&](SendOrderRec& r) { r.ClientDefinition = bracket; },
       "Gain plus Loss must be at least 0.40%"},
  };
  for (const TCase& entry : cases) {
    SendOrderRec request = Limit(10.00);
    entry.change(request);
    EXPECT_EQ(m_Manager->OrderEntry().SendOrder(request), nullptr) << entry.strName;
    EXPECT_TRUE(m_Feed.Take().empty()) << entry.strName;
    EXPECT_TRUE(m_Log.Contains(fmt::format("Route= ERROR={}", entry.strText))) << entry.strName << m_Log.Text();
  }
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.SendOrder : Corretora= BrokerID=99 Conta=A1 ClOrdID= Origem="))
      << m_Log.Text();
}

StrategyDefinitionRec PercentBracket(double dGain, double dLoss) {
  StrategyDefinitionRec bracket;
  bracket.nStrategyID = 5;
  bracket.bEnabledGain = bracket.bEnabledLoss = true;
  bracket.lstProfitRules = {{.dQtdRatio = 1,
                             .OrderType = TOrderType::botLimit,
                             .dPriceDelta = dGain,
                             .PriceAdjust = PriceAdjustType::paPercent}};
  bracket.lstLossRules = {{.dQtdRatio = 1,
                           .OrderType = TOrderType::botStopLimit,
                           .dPriceDelta = dLoss,
                           .PriceAdjust = PriceAdjustType::paPercent}};
  return bracket;
}

// A price or stop that cannot be carried is refused here, before anything rounds it or values the order by it: a new
// order, a stop limit, a change of price or of stop and a bracket's leg alike send nothing and say why.
TEST_F(OrderEntryTest, PricesThatCannotBeCarriedAreRefusedBeforeAnythingGoesOut) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "C1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  m_Feed.Take();
  m_Log.Take();
  const double bad[] = {INFINITY, -INFINITY, NAN, 1e300};
  for (const double value : bad) {
    EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Limit(value)), nullptr) << value;
    SendOrderRec stop = Limit(10.50);
    stop.TipoOrdem = TOrderType::botStopLimit;
    stop.dStopPrice = value;
    EXPECT_EQ(m_Manager->OrderEntry().SendOrder(stop), nullptr) << value;
    SendOrderRec bracketed = Limit(10.00);
    bracketed.ClientDefinition = PercentBracket(0.5, 0.5);
    bracketed.ClientDefinition->lstLossRules[0].dStopDelta = value;
    EXPECT_EQ(m_Manager->OrderEntry().SendOrder(bracketed), nullptr) << value;
    for (const auto& [price, stopPrice] : {std::pair{value, -1.0}, std::pair{10.10, value}}) {
      EXPECT_EQ(m_Manager->OrderEntry().SendOrderChange({.AccDesc = TAccountDescription(10, "A1"),
                                                         .strPassword = m_strDigest,
                                                         .strClOrdID = "C1",
                                                         .dNewPrice = price,
                                                         .dNewStopPrice = stopPrice,
                                                         .nNewQtd = -1,
                                                         .nNewMaxFloor = -1,
                                                         .dtNewDate = -1,
                                                         .ostOrderSource = TOrderOrigin{99}},
                                                        {.bIgnoreConfirmation = true}),
                -1)
          << value;
    }
    EXPECT_TRUE(m_Feed.Take().empty()) << value;
  }
  EXPECT_EQ(m_Log.Count("Route= ERROR=Invalid price"), 12) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("ClOrdID=C1 TaskID=-1 Origem=DLL ERROR=Invalid price Order nil=False"), 8);
  EXPECT_EQ(order->Status(), TOrderStatus::bstNew) << "the order is left as it was";
}

// The exported functions name a stored strategy; it goes with the order where the broker places brackets.
TEST_F(OrderEntryTest, ANamedStrategyIsCheckedAndSentWithTheOrder) {
  m_Manager->SpecialOrderManager()->AddDefinition("Short", PercentBracket(0.2, 0.1), true);
  m_Manager->SpecialOrderManager()->AddDefinition("Wide", PercentBracket(0.5, 0.5), true);
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Limit(10.00), "Short"), nullptr);
  EXPECT_TRUE(m_Log.Contains("ERROR=Gain plus Loss must be at least 0.40%")) << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());

  // Without the broker's OCO support the bracket is dropped and the order goes plain.
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(Limit(10.00), "Wide"), nullptr);
  EXPECT_EQ(SentOrders().size(), 1u);

  BrokerDesc withBrackets = Definition(10);
  withBrackets.bHasOCOSupport = true;
  m_Broker.UpdateBrokerDefinition(withBrackets);
  m_Broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(Limit(10.00), "Wide"), nullptr);
  auto bracketed = m_Feed.TakeAll<KrovanNewOrderRec, std::optional<StrategyDefinitionRec>>(WM_OCO_STRATEGY_ORDER);
  ASSERT_EQ(bracketed.size(), 1u);
  const auto& [order, definition] = bracketed[0];
  ASSERT_TRUE(definition.has_value());
  EXPECT_EQ(definition->nStrategyID, -1);
  EXPECT_DOUBLE_EQ(definition->lstProfitRules.at(0).dPriceDelta, 0.5);
  EXPECT_EQ(order.nQtd, 100);
}

TEST_F(OrderEntryTest, ABrokerWithoutItsRoutingConnectionRefusesByTheStateAndAccess) {
  struct TCase {
    TBrokerConnectionState State;
    TBrokerAccessType Access;
    std::string_view strText;
  };
  const TCase cases[] = {
      {TBrokerConnectionState::hcsBrokerConnecting, TBrokerAccessType::batBRVN_DMA1, "No stock connection"},
      {TBrokerConnectionState::hcsBrokerConnecting, TBrokerAccessType::batBRVN_DMA2, "No stock connection"},
      {TBrokerConnectionState::hcsBrokerConnecting, TBrokerAccessType::batTeste, "No broker connection"},
      {TBrokerConnectionState::hcsConnecting, TBrokerAccessType::batTeste, "No server connection"},
      {TBrokerConnectionState::hcsDisconnected, TBrokerAccessType::batTeste, "No server connection"},
  };
  for (const TCase& entry : cases) {
    m_Broker.UpdateBrokerDefinition(
        {.strNome = "Broker10", .nAgenteID = 308, .batAccessType = entry.Access, .bAuthenticatePasswd = true});
    m_Broker.ServiceState().ChangeConnectionState(entry.State, 3);
    std::string message;
    EXPECT_EQ(m_Broker.OrderRequests().SendOrder(Limit(10.00), message, nullptr), nullptr);
    EXPECT_EQ(message, entry.strText) << EnumName(entry.State) << " " << EnumName(entry.Access);
    EXPECT_TRUE(m_Feed.Take().empty());
  }
}

TEST_F(OrderEntryTest, AWalletOrderNeedsTheWalletServiceAndAPlainOneDoesNot) {
  SendOrderRec request = Limit(10.00);
  request.AccDesc.nWalletID = 7;
  std::string message;
  EXPECT_EQ(m_Broker.OrderRequests().SendOrder(request, message, nullptr), nullptr);
  EXPECT_EQ(message, "No server connection");
  EXPECT_NE(m_Broker.OrderRequests().SendOrder(Limit(10.00), message, nullptr), nullptr) << message;
}

TEST_F(OrderEntryTest, AnOrderStaysClientCreatedUntilAReportNamesItsMessageOrVelmarID) {
  TRoteamentoOrder* byMessage = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  TRoteamentoOrder* byVelmarID = m_Manager->OrderEntry().SendOrder(Limit(10.01));
  ASSERT_TRUE(byMessage && byVelmarID);
  m_Manager->Intake().SafeAddFullOrder(
      Report(*byMessage, "C1", TOrderStatus::bstNew, byMessage->GetLastMessageID(), -1));
  EXPECT_EQ(byMessage->Status(), TOrderStatus::bstClientCreated);
  PumpMessages();
  EXPECT_EQ(byMessage->ClOrdID(), "C1");
  EXPECT_EQ(byMessage->Status(), TOrderStatus::bstNew);
  EXPECT_EQ(byVelmarID->Status(), TOrderStatus::bstClientCreated);

  m_Manager->Intake().SafeAddFullOrder(Report(*byVelmarID, "C2", TOrderStatus::bstNew, -1, byVelmarID->VelmarID()));
  PumpMessages();
  EXPECT_EQ(byVelmarID->ClOrdID(), "C2");
  EXPECT_EQ(m_Listener.lstChanges, (std::vector<std::string>{"C1 bstNew", "C2 bstNew"}));
}

// What the client thread hands over while it handles one block of bytes is taken in the order in which it came. A
// result alone waits for the block's end; a report, which the host waits for, reaches a manager whose loop is awake,
// as this thread's is while the test does not pump it, at once, and brings the results before it along.
TEST_F(OrderEntryTest, AReportHandedOverInAMessageOfTheClientReachesAnAwakeManagerAtOnceAfterTheResultsBeforeIt) {
  TRoteamentoOrder* first = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  TRoteamentoOrder* second = m_Manager->OrderEntry().SendOrder(Limit(10.01));
  ASSERT_TRUE(first && second);
  KrovanOrderRec firstReport = Report(*first, "C1", TOrderStatus::bstNew, first->GetLastMessageID(), -1);
  KrovanOrderRec secondReport = Report(*second, "C2", TOrderStatus::bstNew, second->GetLastMessageID(), -1);
  const std::int64_t nFirstMessageID = first->GetLastMessageID();
  const test::TLoopThread client;
  std::promise<void> resultChecked, reportsChecked;
  std::shared_future<void> toReports = resultChecked.get_future().share();
  std::shared_future<void> toEnd = reportsChecked.get_future().share();
  // A check that ends the test early still lets the client's message end, before the client goes.
  const struct TRelease {
    std::promise<void>& First;
    std::promise<void>& Second;
    ~TRelease() {
      for (std::promise<void>* each : {&First, &Second}) {
        try {
          each->set_value();
        } catch (const std::future_error&) {
        }
      }
    }
  } release{resultChecked, reportsChecked};
  std::atomic<int> handedOver = 0;
  ASSERT_TRUE(PostTask(client.ThreadID(), [&] {
    m_Manager->Intake().SafeAddOrderResult(Result(nFirstMessageID, TMessageResultCode::mrcAccepted));
    handedOver = 1;
    toReports.wait();
    m_Manager->Intake().SafeAddFullOrder(std::move(firstReport));
    m_Manager->Intake().SafeAddFullOrder(std::move(secondReport));
    handedOver = 2;
    toEnd.wait();
  }));
  ASSERT_TRUE(test::WaitUntil([&] { return handedOver.load() == 1; }));
  PumpMessages();
  EXPECT_TRUE(m_Callbacks.lstResults.empty());
  EXPECT_EQ(first->Status(), TOrderStatus::bstClientCreated);

  resultChecked.set_value();
  ASSERT_TRUE(test::WaitUntil([&] { return handedOver.load() == 2; }));
  PumpMessages();
  EXPECT_EQ(m_Callbacks.lstResults, (std::vector<std::int64_t>{nFirstMessageID}));
  EXPECT_EQ(first->Status(), TOrderStatus::bstNew);
  ASSERT_FALSE(m_Listener.lstChanges.empty());
  EXPECT_EQ(m_Listener.lstChanges.back(), "C2 bstNew");

  reportsChecked.set_value();
  test::Settle(client.ThreadID());
  const std::vector<std::string> changes = m_Listener.lstChanges;
  PumpMessages();
  EXPECT_EQ(m_Callbacks.lstResults, (std::vector<std::int64_t>{nFirstMessageID}));
  EXPECT_EQ(m_Listener.lstChanges, changes);
}

TEST_F(OrderEntryTest, ARejectedNewOrderEndsNotCreatedAndTheHostHearsOfEveryResult) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Manager->Intake().SafeAddOrderResult(Result(order->GetLastMessageID(), TMessageResultCode::mrcRejectedKrovan));
  m_Manager->Intake().SafeAddOrderResult(Result(424242, TMessageResultCode::mrcAccepted));
  PumpMessages();
  EXPECT_EQ(order->Status(), TOrderStatus::bstOrderNotCreated);
  EXPECT_EQ(m_Callbacks.lstResults, (std::vector<std::int64_t>{order->GetLastMessageID(), 424242}));
  // The listeners hear of the order that the result changed, which no report has named yet; of the other, nothing.
  EXPECT_EQ(m_Listener.lstChanges, (std::vector<std::string>{" bstOrderNotCreated"}));
}

// A refused wallet transfer names no order: the host reads the server's text and still gets the result.
TEST_F(OrderEntryTest, AnInvalidWalletTransferTellsTheHostWhy) {
  const std::int64_t nMessageID = m_Broker.OrderSupport().GetNewMessageID("A1", 0);
  KrovanMessageResultRec result = Result(nMessageID, TMessageResultCode::mrcInvalidWalletTransfer);
  result.strMessage = "Transferência inválida";
  m_Manager->Intake().SafeAddOrderResult(std::move(result));
  PumpMessages();
  EXPECT_EQ(m_Callbacks.lstTexts, (std::vector<std::string>{"Transferência inválida"}));
  EXPECT_EQ(m_Callbacks.lstResults, (std::vector<std::int64_t>{nMessageID}));
  EXPECT_TRUE(m_Listener.lstChanges.empty());
}

// A drain takes items while less than 200 ms have passed since it began, and leaves the rest for its next run, 100 ms
// later; each item slower than half a millisecond is logged with its kind.
TEST_F(OrderEntryTest, ADrainWorksForTwoHundredMillisecondsAndGoesOnAHundredLater) {
  struct TCase {
    std::chrono::nanoseconds Delay;  // of each item
    std::size_t nFirstRun;           // items handled before the pause
    int nSlow;                       // of those, logged
  };
  // Items of exactly half a millisecond begin at 0, 0.5, ... 199.5 ms and are not slow; items of 90 ms begin at 0, 90
  // and 180 ms, and at 270 ms the run is over.
  for (const TCase& test : {TCase{500us, 400, 0}, TCase{90ms, 3, 3}}) {
    m_Log.Take();
    m_Callbacks.lstResults.clear();
    m_Callbacks.Delay = test.Delay;
    std::vector<std::int64_t> ids;
    // Two more than the first run takes.
    for (std::int64_t id = 1000; id <= 1001 + static_cast<std::int64_t>(test.nFirstRun); ++id) {
      ids.push_back(id);
      m_Manager->Intake().SafeAddOrderResult(Result(id, TMessageResultCode::mrcAccepted));
    }
    PumpMessages();
    EXPECT_EQ(m_Callbacks.lstResults, std::vector<std::int64_t>(ids.begin(), ids.begin() + test.nFirstRun));
    EXPECT_EQ(
        m_Log.Count("#Per#Roteamento  TRoteamentoManager.ProcessOrderFull MessageResultType  |  | Time=90,000 (us)"),
        test.nSlow);

    m_Clock.Advance(99ms);
    PumpMessages();
    EXPECT_EQ(m_Callbacks.lstResults.size(), test.nFirstRun);
    m_Clock.Advance(1ms);
    PumpMessages();
    EXPECT_EQ(m_Callbacks.lstResults, ids);
  }
}

// A slow item's line names its kind and the status of the last report that its run handled, also for a result after
// it; before the first report the status is empty.
TEST_F(OrderEntryTest, ASlowItemIsLoggedWithTheStatusOfTheRunsLastReport) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Log.Take();
  DrainSlowRun(*order);
  EXPECT_EQ(m_Listener.lstChanges, (std::vector<std::string>{"C1 bstNew"}));
  const std::string prefix = "#Per#Roteamento  TRoteamentoManager.ProcessOrderFull ";
  EXPECT_EQ(m_Log.Count(prefix + "MessageResultType  |  | Time=3,000 (us)"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count(prefix + "OrderFullType New |  | Time=2,000 (us)"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count(prefix + "MessageResultType New |  | Time=3,000 (us)"), 1) << m_Log.Text();
}

// The message that woke the drain takes the time of the whole run, from the clock's reading before its first item to
// the one after its last: two results of 3 ms and a report of 2 ms, 8 ms, where a message of a millisecond or more is
// slow. A run whose items take no time leaves no line.
TEST_F(OrderEntryTest, TheDrainsMessageTakesTheTimeOfItsWholeRun) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  PumpMessages();
  const std::string line = "#Per#Roteamento  TRoteamentoManager.ProcessMessage : Message=WM_KROVAN_MSG_RETURN";
  m_Log.Take();
  m_Manager->Intake().SafeAddOrderResult(Result(424240, TMessageResultCode::mrcAccepted));
  PumpMessages();
  EXPECT_EQ(m_Log.Count(line), 0) << m_Log.Text();

  DrainSlowRun(*order);
  EXPECT_EQ(m_Log.Count(line + " | Time=8,000 (us)"), 1) << m_Log.Text();
}

TEST_F(OrderEntryTest, AnItemThatFailsIsReportedAndTheDrainGoesOn) {
  m_Callbacks.nFailingMessageID = 1001;
  m_Manager->Intake().SafeAddOrderResult(Result(1001, TMessageResultCode::mrcAccepted));
  m_Manager->Intake().SafeAddOrderResult(Result(1002, TMessageResultCode::mrcAccepted));
  PumpMessages();
  EXPECT_EQ(m_Callbacks.lstResults, (std::vector<std::int64_t>{1001, 1002}));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessOrderFull : ERROR=host failed")) << m_Log.Text();
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOrderFull : MessageResultType : BrokerID=10 ClOrdID= "
                     "MessageID=1001 Status=Accepted Message=server says mrcAccepted"));
  EXPECT_TRUE(m_Log.Contains("#Silent#TRoteamentoManager.ProcessOrderFull: Exception=host failed"));
}

TEST_F(OrderEntryTest, ARejectedChangeRestoresTheOrder) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "C1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  m_Feed.Take();

  const std::int64_t nChange = ChangeToBuy200At1020("C1");
  ASSERT_NE(nChange, -1) << m_Log.Text();
  const auto changes = m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].strClOrdID, "C1");
  EXPECT_DOUBLE_EQ(changes[0].dPrice, 10.20);
  EXPECT_EQ(changes[0].nQtd, 200);
  EXPECT_EQ(changes[0].nHedgeID, 0);
  EXPECT_EQ(changes[0].strSubAccountID, "");

  m_Manager->Intake().SafeAddOrderResult(Result(nChange, TMessageResultCode::mrcRejectedBroker));
  PumpMessages();
  EXPECT_DOUBLE_EQ(order->Price(), 10.00);
  EXPECT_EQ(order->Qtd(), 100);
}

TEST_F(OrderEntryTest, ACancelOrChangeLostWithTheConnectionEndsAfterTheNewLoginAndIsNotSentAgain) {
  TRoteamentoOrder* cancelled = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  TRoteamentoOrder* changed = m_Manager->OrderEntry().SendOrder(Limit(10.01));
  TRoteamentoOrder* later = m_Manager->OrderEntry().SendOrder(Limit(10.02));
  ASSERT_TRUE(cancelled && changed && later);
  m_Manager->Intake().SafeAddFullOrder(
      Report(*cancelled, "C1", TOrderStatus::bstNew, cancelled->GetLastMessageID(), -1));
  m_Manager->Intake().SafeAddFullOrder(Report(*changed, "C2", TOrderStatus::bstNew, changed->GetLastMessageID(), -1));
  m_Manager->Intake().SafeAddFullOrder(Report(*later, "C3", TOrderStatus::bstNew, later->GetLastMessageID(), -1));
  PumpMessages();
  const TAccountDescription account(10, "A1");
  const std::int64_t nCancel = m_Manager->OrderEntry().SendCancel(
      {.AccDesc = account, .strClOrdID = "C1", .strPassword = m_strDigest, .ostOrderSource = TOrderOrigin{99}},
      {.bIgnoreConfirmation = true});
  const std::int64_t nChange = ChangeToBuy200At1020("C2");
  ASSERT_NE(nCancel, -1) << m_Log.Text();
  ASSERT_NE(nChange, -1) << m_Log.Text();
  PumpMessages();
  ASSERT_EQ(cancelled->Status(), TOrderStatus::bstClientCreated);
  ASSERT_EQ(changed->Status(), TOrderStatus::bstClientCreated);

  // The connection goes with both requests unanswered, and comes back.
  const std::int64_t nHistory = LoseTheConnectionAndComeBack();
  ASSERT_NE(nHistory, -1);
  // A cancel made on the new connection is no request of the old one.
  const std::int64_t nNewCancel = m_Manager->OrderEntry().SendCancel(
      {.AccDesc = account, .strClOrdID = "C3", .strPassword = m_strDigest, .ostOrderSource = TOrderOrigin{99}},
      {.bIgnoreConfirmation = true});
  ASSERT_NE(nNewCancel, -1) << m_Log.Text();
  m_Feed.Take();
  m_Callbacks.lstResults.clear();
  m_Callbacks.lstResultCodes.clear();

  // The day's history since the last update names none of them: the server changed none.
  AnswerAHistoryOfNoChange(nHistory);

  // Both old requests end as not sent: the orders are as they were, and the host hears a result of each.
  EXPECT_EQ(cancelled->Status(), TOrderStatus::bstNew);
  EXPECT_EQ(changed->Status(), TOrderStatus::bstNew);
  EXPECT_DOUBLE_EQ(changed->Price(), 10.01);
  EXPECT_EQ(changed->Qtd(), 100);
  EXPECT_EQ(cancelled->m_Events.LastCopy(), nullptr);
  EXPECT_THAT(m_Callbacks.lstResults, testing::UnorderedElementsAre(nCancel, nChange));
  EXPECT_THAT(m_Callbacks.lstResultCodes, testing::Each(TMessageResultCode::mrcNotConnectedServer));
  // The new one still waits for its answer, and nothing was sent again.
  EXPECT_EQ(later->Status(), TOrderStatus::bstClientCreated);
  EXPECT_TRUE(m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL).empty());
  EXPECT_TRUE(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE).empty());

  // A later history of the day changes nothing of that.
  m_Callbacks.lstResults.clear();
  KrovanOrderHistoryListRec again;
  again.nBrokerID = 10;
  again.strAccountID = "A1";
  again.ResultType = TKrovanResultType::hrtFinal;
  m_Manager->Intake().SafeAddOrderHistory(std::move(again));
  PumpMessages();
  EXPECT_TRUE(m_Callbacks.lstResults.empty());
  EXPECT_EQ(later->Status(), TOrderStatus::bstClientCreated);
}

// At the end of a run, a cancel or change that nothing answered ends as one of a lost connection: the order reads as it
// was, and the host hears a not-sent result of the request, as it does of a new order never acknowledged. A request
// that the server answered, and an order with none out, hear nothing more.
TEST_F(OrderEntryTest, TheEndOfARunEndsEveryRequestThatNothingAnsweredAsNotSent) {
  TRoteamentoOrder* cancelled = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  TRoteamentoOrder* changed = m_Manager->OrderEntry().SendOrder(Limit(10.01));
  TRoteamentoOrder* answered = m_Manager->OrderEntry().SendOrder(Limit(10.02));
  TRoteamentoOrder* quiet = m_Manager->OrderEntry().SendOrder(Limit(10.03));
  TRoteamentoOrder* unacknowledged = m_Manager->OrderEntry().SendOrder(Limit(10.04));
  ASSERT_TRUE(cancelled && changed && answered && quiet && unacknowledged);
  const std::pair<TRoteamentoOrder*, const char*> acknowledged[] = {
      {cancelled, "C1"}, {changed, "C2"}, {answered, "C3"}, {quiet, "C4"}};
  for (const auto& [order, clOrdID] : acknowledged) {
    m_Manager->Intake().SafeAddFullOrder(Report(*order, clOrdID, TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  }
  PumpMessages();
  const std::int64_t nCancel = Cancel(10, "C1", {.bIgnoreConfirmation = true});
  const std::int64_t nChange = ChangeToBuy200At1020("C2");
  const std::int64_t nAnswered = Cancel(10, "C3", {.bIgnoreConfirmation = true});
  ASSERT_NE(nCancel, -1) << m_Log.Text();
  ASSERT_NE(nChange, -1) << m_Log.Text();
  ASSERT_NE(nAnswered, -1) << m_Log.Text();
  // The server's word on one cancel is still in the drain's queue when the run ends.
  m_Manager->Intake().SafeAddFullOrder(Report(*answered, "C3", TOrderStatus::bstCanceled, nAnswered, -1));
  ASSERT_EQ(m_Manager->OrderResults().CountUnansweredRequests(), 4);
  m_Callbacks.lstResults.clear();
  m_Callbacks.lstResultCodes.clear();
  m_Listener.lstChanges.clear();

  m_Manager->OrderResults().EndUnansweredRequests();

  EXPECT_EQ(cancelled->Status(), TOrderStatus::bstNew);
  EXPECT_EQ(changed->Status(), TOrderStatus::bstNew);
  EXPECT_DOUBLE_EQ(changed->Price(), 10.01);
  EXPECT_EQ(changed->Qtd(), 100);
  EXPECT_EQ(answered->Status(), TOrderStatus::bstCanceled);
  EXPECT_EQ(quiet->Status(), TOrderStatus::bstNew);
  EXPECT_EQ(unacknowledged->Status(), TOrderStatus::bstOrderNotCreated);
  EXPECT_THAT(m_Callbacks.lstResults,
              testing::UnorderedElementsAre(nCancel, nChange, unacknowledged->GetLastMessageID()));
  EXPECT_THAT(m_Callbacks.lstResultCodes, testing::Each(TMessageResultCode::mrcNotConnectedServer));
  EXPECT_THAT(m_Listener.lstChanges, testing::IsSupersetOf({"C1 bstNew", "C2 bstNew", "C3 bstCanceled"}));
  EXPECT_EQ(m_Manager->OrderResults().CountUnansweredRequests(), 0);
  for (const std::int64_t id : {nCancel, nChange}) {
    EXPECT_TRUE(m_Log.Contains(
        fmt::format("TRoteamentoManager.EndUnansweredRequests : BrokerID=10 MessageID={} VelmarID=", id)))
        << m_Log.Text();
  }
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.EndUnansweredRequests NotSent=3")) << m_Log.Text();
}

// The count of unanswered requests that the orders keep answers what a walk of every order of the day counts, step by
// step: new orders sent, acknowledged and refused, cancels and changes sent, refused and answered, a lost connection
// and the history after it, the end of a run, and orders that go while they wait.
TEST_F(OrderEntryTest, TheKeptCountOfUnansweredRequestsIsTheWalksCount) {
  const auto expectCount = [&](std::int64_t expected, const char* step) {
    EXPECT_EQ(m_Manager->OrderResults().CountUnansweredRequests(), expected) << step;
    EXPECT_EQ(m_Manager->OrderResults().UnansweredRequests().Count(), expected) << step;
  };
  TRoteamentoOrder* first = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  TRoteamentoOrder* second = m_Manager->OrderEntry().SendOrder(Limit(10.01));
  TRoteamentoOrder* third = m_Manager->OrderEntry().SendOrder(Limit(10.02));
  TRoteamentoOrder* refused = m_Manager->OrderEntry().SendOrder(Limit(10.03));
  ASSERT_TRUE(first && second && third && refused);
  expectCount(4, "four new orders sent");

  const std::pair<TRoteamentoOrder*, const char*> acknowledged[] = {{first, "C1"}, {second, "C2"}, {third, "C3"}};
  for (const auto& [order, clOrdID] : acknowledged) {
    m_Manager->Intake().SafeAddFullOrder(Report(*order, clOrdID, TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  }
  PumpMessages();
  expectCount(1, "three acknowledged");
  m_Manager->Intake().SafeAddOrderResult(Result(refused->GetLastMessageID(), TMessageResultCode::mrcRejectedKrovan));
  PumpMessages();
  ASSERT_EQ(refused->Status(), TOrderStatus::bstOrderNotCreated);
  expectCount(0, "the fourth refused");

  TRoteamentoOrder* unacknowledged = m_Manager->OrderEntry().SendOrder(Limit(10.04));
  ASSERT_NE(unacknowledged, nullptr);
  const std::int64_t nCancel = Cancel(10, "C1", {.bIgnoreConfirmation = true});
  const std::int64_t nChange = ChangeToBuy200At1020("C2");
  ASSERT_NE(nCancel, -1) << m_Log.Text();
  ASSERT_NE(nChange, -1) << m_Log.Text();
  expectCount(3, "a new order, a cancel and a change sent");
  // A second cancel of an order whose cancel is on its way is refused, and counts nothing.
  ASSERT_EQ(Cancel(10, "C1", {.bIgnoreConfirmation = true}), -1) << m_Log.Text();
  expectCount(3, "the first order's cancel refused before it went");

  m_Manager->Intake().SafeAddOrderResult(Result(nChange, TMessageResultCode::mrcRejectedBroker));
  m_Manager->Intake().SafeAddFullOrder(Report(*first, "C1", TOrderStatus::bstCanceled, nCancel, -1));
  PumpMessages();
  ASSERT_EQ(second->Status(), TOrderStatus::bstNew);
  ASSERT_EQ(first->Status(), TOrderStatus::bstCanceled);
  expectCount(1, "the change refused and the cancel answered");

  const std::int64_t nLost = Cancel(10, "C3", {.bIgnoreConfirmation = true});
  ASSERT_NE(nLost, -1) << m_Log.Text();
  expectCount(2, "a cancel sent before the connection goes");
  const std::int64_t nHistory = LoseTheConnectionAndComeBack();
  ASSERT_NE(nHistory, -1);
  expectCount(2, "the connection lost and back");
  ASSERT_NE(Cancel(10, "C2", {.bIgnoreConfirmation = true}), -1) << m_Log.Text();
  expectCount(3, "a cancel sent on the new connection");

  // The day's history names none of the orders: the lost cancel ends as not sent. The new order that went with the
  // connection waits on for a sum of the server to tell, and so does the cancel of the new connection.
  AnswerAHistoryOfNoChange(nHistory);
  ASSERT_EQ(third->Status(), TOrderStatus::bstNew);
  ASSERT_EQ(second->Status(), TOrderStatus::bstClientCreated);
  ASSERT_EQ(unacknowledged->Status(), TOrderStatus::bstClientCreated);
  expectCount(2, "the history after the new login");

  m_Manager->OrderResults().EndUnansweredRequests();
  expectCount(0, "the end of the run");

  // Orders that go while they wait take their requests with them.
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(Limit(10.05)), nullptr);
  ASSERT_NE(Cancel(10, "C3", {.bIgnoreConfirmation = true}), -1) << m_Log.Text();
  expectCount(2, "a new order and a cancel sent");
  m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "test")->FreeTodayOrders();
  expectCount(0, "the day's orders gone");
}

// A freed day of orders leaves the listeners of its asset, in a teardown too, where the orders outlive the account
// until it ends: a change of the asset reaches the listener that stays and none of the orders.
TEST_F(OrderEntryTest, TheDaysOrdersLeaveTheirAssetsListenersAndTheOthersStay) {
  struct TCountingListener final : IAssetInfoNotifiable {
    void AssetInfoChange(TCustomAsset&) override { ++nCalls; }
    int nCalls = 0;
  } staying;
  const auto change = [&] { m_Stock.SetIsValid(!m_Stock.IsValid()); };
  const std::int64_t nLiveBefore = TRoteamentoOrder::LiveCount();
  m_Stock.AddInfoSubscriber(&staying);
  std::vector<TRoteamentoOrder*> orders;
  for (const double price : {10.00, 10.01, 10.02, 10.03, 10.04}) {
    orders.push_back(m_Manager->OrderEntry().SendOrder(Limit(price)));
    ASSERT_NE(orders.back(), nullptr) << m_Log.Text();
  }
  for (TRoteamentoOrder* order : orders) order->m_Entry.m_dTotalValue = -1;
  change();
  for (const TRoteamentoOrder* order : orders) ASSERT_NE(order->TotalValue(), -1) << "each order watches its asset";
  ASSERT_EQ(staying.nCalls, 1);
  {
    const TDeferredRelease teardown;
    m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "test")->FreeTodayOrders();
    ASSERT_EQ(TRoteamentoOrder::LiveCount(), nLiveBefore + 5);
    for (TRoteamentoOrder* order : orders) order->m_Entry.m_dTotalValue = -1;
    change();
    for (const TRoteamentoOrder* order : orders) EXPECT_EQ(order->TotalValue(), -1);
    EXPECT_EQ(staying.nCalls, 2);
  }
  JoinDeferredRelease();
  EXPECT_EQ(TRoteamentoOrder::LiveCount(), nLiveBefore);
  change();
  EXPECT_EQ(staying.nCalls, 3);
  m_Stock.RemoveInfoSubscriber(&staying);
}

TEST_F(OrderEntryTest, AChangeKeepsWhatItDoesNotGive) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "C1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  m_Feed.Take();
  ASSERT_NE(m_Manager->OrderEntry().SendOrderChange({.AccDesc = TAccountDescription(10, "A1"),
                                                     .strPassword = m_strDigest,
                                                     .strClOrdID = "C1",
                                                     .dNewPrice = -1,
                                                     .dNewStopPrice = -1,
                                                     .nNewQtd = -1,
                                                     .nNewMaxFloor = -1,
                                                     .dtNewDate = -1,
                                                     .ostOrderSource = TOrderOrigin{99}},
                                                    {.bIgnoreConfirmation = true}),
            -1);
  const auto changes = m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].nQtd, 100);
  EXPECT_DOUBLE_EQ(changes[0].dPrice, 10.00);
}

TEST_F(OrderEntryTest, ChangesAndCancelsThatCannotGoSayWhy) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "C1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  m_Feed.Take();

  EXPECT_EQ(m_Manager->OrderEntry().SendOrderChange({.AccDesc = TAccountDescription(10, "A1"),
                                                     .strPassword = m_strDigest,
                                                     .strClOrdID = "NOPE",
                                                     .dNewPrice = 10.1,
                                                     .dNewStopPrice = -1,
                                                     .nNewQtd = -1,
                                                     .nNewMaxFloor = -1,
                                                     .dtNewDate = -1,
                                                     .ostOrderSource = TOrderOrigin{99}},
                                                    {.bIgnoreConfirmation = true}),
            -1);
  EXPECT_TRUE(m_Log.Contains("ClOrdID=NOPE TaskID=-1 Origem=DLL ERROR=Unable to send order modify Order nil=True"))
      << m_Log.Text();

  // With confirmations on, a known order's cancel waits for a user that this library never asks.
  m_Settings.Confirmations().SetConfirmCancel(true);
  EXPECT_EQ(Cancel(10, "C1", {.bIgnoreConfirmation = false}), -1);
  EXPECT_TRUE(m_Log.Contains("ClOrdID=C1 TaskID=-1 Origem=DLL ERROR=Trade canceled by user")) << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());
  // An order that nobody here knows goes to the server, which alone can answer.
  Cancel(10, "ELSEWHERE", {.bIgnoreConfirmation = false});
  EXPECT_FALSE(m_Log.Contains("ClOrdID=ELSEWHERE TaskID=-1 Origem=DLL ERROR=Trade canceled by user"));

  const std::int64_t nCancel = Cancel(10, "C1", {.bIgnoreConfirmation = true});
  ASSERT_NE(nCancel, -1) << m_Log.Text();
  const auto cancels = m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL);
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0].nMessageID, nCancel);
  EXPECT_EQ(cancels[0].strSenha, m_strDigest);
  EXPECT_EQ(cancels[0].nWalletID, 0);
}

TEST_F(OrderEntryTest, AStopWhoseStopCannotBeEditedIsNotChanged) {
  SendOrderRec request = Limit(10.50);
  request.TipoOrdem = TOrderType::botStopLimit;
  request.dStopPrice = 10.40;
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(request);
  ASSERT_NE(order, nullptr);
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "S1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  m_Broker.UpdateBrokerDefinition({.strNome = "Broker10",
                                   .nAgenteID = 308,
                                   .batAccessType = TBrokerAccessType::batDMA1,
                                   .lstPermission = {{.bEnabled = true,
                                                      .bEditStop = false,
                                                      .arValidateType = {TOrderValidity::btfDay},
                                                      .arOrderType = {TOrderType::botStopLimit},
                                                      .PermissionGroup = TPermissionGroup::bpgBovespa}}});
  m_Feed.Take();
  EXPECT_EQ(m_Manager->OrderEntry().SendOrderChange({.AccDesc = TAccountDescription(10, "A1"),
                                                     .strPassword = m_strDigest,
                                                     .strClOrdID = "S1",
                                                     .dNewPrice = 10.6,
                                                     .dNewStopPrice = 10.5,
                                                     .nNewQtd = -1,
                                                     .nNewMaxFloor = -1,
                                                     .dtNewDate = -1,
                                                     .ostOrderSource = TOrderOrigin{99}},
                                                    {.bIgnoreConfirmation = true}),
            -1);
  EXPECT_TRUE(m_Log.Contains("ERROR=Changes in this order are not supported by the broker Order nil=True"))
      << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());
}

// A burst that takes longer than one run is finished by the later runs, in the order in which it came.
TEST_F(OrderEntryTest, ABurstOfReportsSpansSeveralRunsAndKeepsItsOrder) {
  constexpr int c_nOrders = 300;
  std::vector<TRoteamentoOrder*> orders;
  for (int i = 0; i < c_nOrders; ++i) orders.push_back(m_Manager->OrderEntry().SendOrder(Limit(10.00)));
  ASSERT_EQ(std::ranges::count(orders, nullptr), 0);
  for (int i = 0; i < c_nOrders; ++i) {
    const TRoteamentoOrder& order = *orders[i];
    m_Manager->Intake().SafeAddFullOrder(
        Report(order, "C" + std::to_string(i), TOrderStatus::bstNew, order.GetLastMessageID(), -1));
  }
  m_Listener.nCost = 1ms;
  PumpMessages();
  // 200 ms of work, each report taking 1 ms, and then a pause.
  EXPECT_GE(m_Listener.lstChanges.size(), 200u);
  EXPECT_LE(m_Listener.lstChanges.size(), 202u);
  m_Clock.RunFor(500ms, 10ms);
  ASSERT_EQ(m_Listener.lstChanges.size(), std::size_t{c_nOrders});
  for (int i = 0; i < c_nOrders; ++i) EXPECT_EQ(m_Listener.lstChanges[i], "C" + std::to_string(i) + " bstNew");
}

TEST_F(OrderEntryTest, AReportForAnAccountThatIsNotThereIsDropped) {
  const TStatisticCapture statistics;
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  KrovanOrderRec report = Report(*order, "C1", TOrderStatus::bstNew, 1, -1);
  report.strAccountID = "GONE";
  m_Manager->Intake().SafeAddFullOrder(std::move(report));
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessOrderFul : Error : AccountNotFound BrokerID=10 Conta=GONE"))
      << m_Log.Text();
  EXPECT_EQ(statistics.Named("RotAccountNotFound"), (std::vector<std::string>{"ProcessOrderFull:OrderFullType|0|0"}));
  EXPECT_TRUE(m_Listener.lstChanges.empty());
}

// A report after a routing login whose positions the broker has not asked for yet asks for them, once.
TEST_F(OrderEntryTest, AReportAfterANewLoginAsksForTheBrokersPositions) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Feed.Take();
  TConnectionDiagnostics::SetKrovan({.strServer = "routing", .dtLogin = Now()});
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "C1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  EXPECT_EQ(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).size(), 1u);
  const std::string text =
      "TRoteamentoManager.ProcessOrderFull : OrderFullType : BrokerID=10 Conta=A1 ERROR=Position not "
      "requested";
  EXPECT_TRUE(m_Log.Contains(text)) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("#Silent#" + text)) << m_Log.Text();
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "C1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  EXPECT_TRUE(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).empty());
  TConnectionDiagnostics::Clear();
}

TEST_F(OrderEntryTest, AChecksumForAnAccountThatIsNotThereIsDropped) {
  const TStatisticCapture statistics;
  m_Manager->Intake().SafeAddOrderChecksum({.nBrokerID = 10, .strAccount = "GONE", .nChecksum = 7, .nOrderCount = 1});
  PumpMessages();
  EXPECT_EQ(statistics.Named("RotAccountNotFound"),
            (std::vector<std::string>{"ProcessOrderFull:OrderHistoryChecksum|0|0"}));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessOrderFull : Error : AccountNotFound BrokerID=10 Conta=GONE"))
      << m_Log.Text();
  EXPECT_TRUE(m_Listener.lstChanges.empty());
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(OrderEntryTest, AHistoryOfEveryAccountClosesEachAccountsDayAndTellsTheHost) {
  const TStatisticCapture statistics;
  Broker(10, {"A1", "A2"});
  KrovanOrderHistoryListRec lost{.nBrokerID = 10, .strAccountID = "GONE", .ResultType = TKrovanResultType::hrtFinal};
  m_Manager->Intake().SafeAddOrderHistory(std::move(lost));
  m_Manager->Intake().SafeAddOrderHistory(
      {.nBrokerID = 10, .ResultType = TKrovanResultType::hrtOrderHistoryEndAll, .bHistory = true});
  PumpMessages();
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOrderFull : Error : AccountNotFound BrokerID=10 WalletID=0 "
                     "Conta=GONE"))
      << m_Log.Text();
  EXPECT_EQ(statistics.Named("RotAccountNotFound"),
            (std::vector<std::string>{"ProcessOrderFull:OrderHistoryType|0|0"}));
  EXPECT_TRUE(m_Log.Contains("TCorretora.OrderHistoryReceived: Broker=10"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessOrderFull: OrderHistoryEndAll | BrokerID=10"));
  EXPECT_EQ(m_Callbacks.lstHistories, (std::vector<std::string>{"GONE", ""}));
}

TEST_F(OrderEntryTest, AConfirmationIsHeldUntilTheLoginHasCompletedAndThenAccepted) {
  g_bStartupComplete = false;
  SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_ORDER_CONFIRMATION,
                  ConfirmationRec{.nBrokerID = 10, .strAccount = "A1", .strResultID = "Q1"});
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessOrderConfirmation : DELAYED : BrokerID=10 Conta=A1 ClOrdID=Q1"))
      << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());

  g_bStartupComplete = true;
  // A question of an unknown account is not answered, and the one after it is answered at once.
  SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_ORDER_CONFIRMATION,
                  ConfirmationRec{.nBrokerID = 10, .strAccount = "B9", .strResultID = "Q2"});
  PumpMessages();
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOrderConfirmation : NOT FOUND : BrokerID=10 Conta=B9 "
                     "ClOrdID=Q2"));
  const auto answers = m_Feed.TakeAll<ConfirmationRec>(WM_KROVAN_CONFIRMATION_RESPONSE);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].strResultID, "Q1");
  EXPECT_TRUE(answers[0].bConfirm);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOrderConfirmation : BrokerID=10 Conta=A1 ClOrdID=Q1 "
                     "Response=True"));
}

// The host's form that says it has loaded lets a held question go on.
TEST_F(OrderEntryTest, TheLoadedFormReleasesAHeldConfirmation) {
  g_bStartupComplete = false;
  SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_ORDER_CONFIRMATION,
                  ConfirmationRec{.nBrokerID = 10, .strAccount = "A1", .strResultID = "Q1"});
  PumpMessages();
  ASSERT_TRUE(m_Feed.Take().empty());
  g_bStartupComplete = true;
  SafePostMessage(m_Manager->GetHandle(), WM_VELMAR_LOADED_FORM);
  PumpMessages();
  const auto answers = m_Feed.TakeAll<ConfirmationRec>(WM_KROVAN_CONFIRMATION_RESPONSE);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::tuple(answers[0].strAccount, answers[0].strResultID, answers[0].bConfirm),
            std::tuple("A1", "Q1", true));
}

// A consent question of a known account is accepted and counted; one of an unknown account is only counted.
TEST_F(OrderEntryTest, AConsentQuestionIsAcceptedForAKnownAccountOnly) {
  TStatisticCapture statistics;
  g_bStartupComplete = true;
  SafePostMessage(m_Manager->GetHandle(), WM_BACKOFFICE_RLP_CONFIRMATION,
                  ConfirmationRec{.nBrokerID = 10, .strAccount = "A1", .strResultID = "R1"});
  SafePostMessage(m_Manager->GetHandle(), WM_BACKOFFICE_RLP_CONFIRMATION,
                  ConfirmationRec{.nBrokerID = 10, .strAccount = "B9", .strResultID = "R2"});
  PumpMessages();
  const auto answers = m_Feed.TakeAll<ConfirmationRec>(WM_BACKOFFICE_RLP_CONFIRMATION_RESP);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::tuple(answers[0].nBrokerID, answers[0].strAccount, answers[0].strResultID, answers[0].bConfirm),
            std::tuple(10, "A1", "R1", true));
  EXPECT_EQ(statistics.Named("RLPClick"), (std::vector<std::string>{"Aceito||"}));
  EXPECT_EQ(statistics.Named("RotAccountNotFound"), (std::vector<std::string>{"ProcessRLPConfirmation|0|0"}));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessRLPConfirmation : Error : AccountNotFound BrokerID=10 Conta=B9"))
      << m_Log.Text();
}

TEST_F(OrderEntryTest, GetOrderAsksNoBrokerForNothing) {
  EXPECT_EQ(m_Manager->GetOrder("", -1), nullptr);
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  TRoteamentoOrder* found = nullptr;
  EXPECT_TRUE(m_Manager->GetOrder("", order->VelmarID(), found));
  EXPECT_EQ(found, order);
}

// Orders are found at whichever broker holds them, the first of the map or a later one.
TEST_F(OrderEntryTest, GetOrderFindsTheOrderOfEachBroker) {
  Broker(11);
  TRoteamentoOrder* first = m_Manager->OrderEntry().SendOrder(Limit(10.00, 100, 10));
  TRoteamentoOrder* second = m_Manager->OrderEntry().SendOrder(Limit(10.00, 100, 11));
  ASSERT_NE(first, nullptr) << m_Log.Text();
  ASSERT_NE(second, nullptr) << m_Log.Text();
  EXPECT_EQ(m_Manager->GetOrder("", first->VelmarID()), first);
  EXPECT_EQ(m_Manager->GetOrder("", second->VelmarID()), second);
  EXPECT_EQ(m_Manager->GetOrder("", second->VelmarID() + 1), nullptr);
}

// A change is valued at its new price and quantity, each of which the order keeps when the change leaves it out; a
// value over the limit is refused before anything goes out.
TEST_F(OrderEntryTest, AChangeIsValuedAtWhatItWillBeAgainstTheLimit) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "C1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  m_Feed.Take();
  struct TCase {
    double dNewPrice;
    std::int64_t nNewQtd;
    bool bSent;
  };
  const TCase cases[] = {
      {30'000'000, -1, false},   // 100 at 30,000,000 is 3,000,000,000
      {-1, 300'000'000, false},  // 300,000,000 at the order's 10.00 is 3,000,000,000 too
      {20'000'000, -1, true},    // 2,000,000,000, within the limit of 2,147,483,647; the order then awaits it
  };
  for (const TCase& entry : cases) {
    m_Log.Take();
    const std::int64_t nChange = m_Manager->OrderEntry().SendOrderChange({.AccDesc = TAccountDescription(10, "A1"),
                                                                          .strPassword = m_strDigest,
                                                                          .strClOrdID = "C1",
                                                                          .dNewPrice = entry.dNewPrice,
                                                                          .dNewStopPrice = -1,
                                                                          .nNewQtd = entry.nNewQtd,
                                                                          .nNewMaxFloor = -1,
                                                                          .dtNewDate = -1,
                                                                          .ostOrderSource = TOrderOrigin{99}},
                                                                         {.bIgnoreConfirmation = true});
    const auto changes = m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE);
    EXPECT_EQ(nChange != -1, entry.bSent) << entry.dNewPrice << " " << entry.nNewQtd << m_Log.Text();
    EXPECT_EQ(changes.size(), entry.bSent ? 1u : 0u) << entry.dNewPrice << " " << entry.nNewQtd;
    if (!entry.bSent) {
      EXPECT_TRUE(m_Log.Contains("ERROR=Total order value exceeds the allowed limit. Order nil=False"))
          << entry.dNewPrice << m_Log.Text();
    }
  }
}

// A named strategy's legs take the stop templates that they name, in the order and on the wire.
TEST_F(OrderEntryTest, ANamedStrategysLegsTakeTheStopTemplatesTheyName) {
  BrokerDesc withBrackets = Definition(10);
  withBrackets.bHasOCOSupport = true;
  m_Broker.UpdateBrokerDefinition(withBrackets);
  m_Broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
  const StopOrderRule trail{.bEnabledTrail = true, .dTrailTrigger = 5, .dTrailOffset = 2, .dTrailFreq = 1};
  m_Manager->SpecialOrderManager()->AddStopDefinition("Trail", StopDefinitionRec{.strName = "Trail", .StopRule = trail},
                                                      true);
  StrategyDefinitionRec bracket = PercentBracket(0.5, 0.5);
  bracket.lstLossRules[0].strStopRule = "Trail";
  m_Manager->SpecialOrderManager()->AddDefinition("Trailed", bracket, true);
  m_Feed.Take();

  const TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00), "Trailed");
  ASSERT_NE(order, nullptr) << m_Log.Text();
  // The order keeps the definition as it went, stop rules and all.
  ASSERT_NE(order->m_OCO.OCOStrategy(), nullptr);
  const StrategyOrderRule& kept = order->m_OCO.OCOStrategy()->lstLossRules.at(0);
  EXPECT_TRUE(kept.bUseStopRule);
  EXPECT_EQ(kept.StopRule.dTrailTrigger, 5.0);
  auto bracketed = m_Feed.TakeAll<KrovanNewOrderRec, std::optional<StrategyDefinitionRec>>(WM_OCO_STRATEGY_ORDER);
  ASSERT_EQ(bracketed.size(), 1u);
  const auto& definition = std::get<1>(bracketed[0]);
  ASSERT_TRUE(definition.has_value());
  const StrategyOrderRule& loss = definition->lstLossRules.at(0);
  EXPECT_TRUE(loss.bUseStopRule);
  EXPECT_EQ(std::tuple(loss.StopRule.bEnabledTrail, loss.StopRule.dTrailTrigger, loss.StopRule.dTrailOffset),
            std::tuple(true, 5.0, 2.0));
  EXPECT_FALSE(definition->lstProfitRules.at(0).bUseStopRule);
}

// A negative apparent quantity is for the broker to judge: it names the refusal only when no order was created.
TEST_F(OrderEntryTest, ANegativeApparentQuantityNamesTheRefusalOnlyWhenNoOrderWasCreated) {
  SendOrderRec request = Limit(10.00);
  request.nMaxFloor = -1;
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(request), nullptr) << m_Log.Text();
  EXPECT_EQ(SentOrders().size(), 1u);
  EXPECT_FALSE(m_Log.Contains("Invalid Apparent Quantity"));

  request.AccDesc.strAccountID = "B9";
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(request), nullptr);
  EXPECT_TRUE(m_Log.Contains("Conta=B9 ClOrdID= Origem=DLL"));
  EXPECT_TRUE(m_Log.Contains("MaxFloor=-1 "));
  EXPECT_TRUE(m_Log.Contains("Route= ERROR=Invalid Apparent Quantity")) << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());
}

// A password that is not a digest is reported, and the broker decides: the order still goes. The digest of an empty
// text is a digest like any other.
TEST_F(OrderEntryTest, APasswordThatIsNoDigestIsReportedAndTheOrderStillGoes) {
  SendOrderRec request = Limit(10.00);
  request.strPassword = "secret";
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(request), nullptr) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.SendOrder : Password not in MD5: 6"), 1) << m_Log.Text();
  auto sent = SentOrders();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].strSenha, "secret");

  m_Log.Take();
  request.strPassword = GetMD5Text("");
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(request), nullptr) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("Password not in MD5"));
  sent = SentOrders();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].strSenha, GetMD5Text(""));
}

// Without a broker object a cancel and the answers to the server's questions send nothing and say so.
TEST_F(OrderEntryTest, ACancelOrAnAnswerForABrokerThatIsNotThereSendsNothing) {
  EXPECT_EQ(Cancel(99, "C1", {.bIgnoreConfirmation = true}), -1);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.SendCancel : Corretora= BrokerID=99 Conta=A1 ClOrdID=C1 TaskID=-1 "
                     "Origem=DLL ERROR=Unable to send order cancel"))
      << m_Log.Text();
  EXPECT_FALSE(m_Manager->Confirmations().SendOrderConfirmation(99, "A1", "R1", true));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.SendOrderConfirmation : Corretora= BrokerID=99 Conta=A1 ResultID=R1 "
                     "ERROR=Unable to send order cancel"))
      << m_Log.Text();
  EXPECT_FALSE(m_Manager->Confirmations().SendRLPConfirmation(99, "A1", "R2", true));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.SendRLPConfirmation : Corretora= BrokerID=99 Conta=A1 ResultID=R2 "
                     "ERROR=Unable to send order cancel"))
      << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());

  EXPECT_TRUE(m_Manager->Confirmations().SendOrderConfirmation(10, "A1", "R1", true)) << m_Log.Text();
  EXPECT_FALSE(m_Feed.Take().empty());
  EXPECT_FALSE(m_Log.Contains("TRoteamentoManager.SendOrderConfirmation : Corretora=Broker10"));
}

// A forced confirmation has no form to show: without a wallet warning to give, the order of an account that is not a
// follower wallet counts as refused by the user.
TEST_F(OrderEntryTest, AForcedConfirmationWithoutAWalletWarningRefusesTheOrder) {
  ASSERT_NE(m_Manager->GetWalletManager(), nullptr);
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Limit(10.00), {.bForceShowConfirm = true}), nullptr);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ConfirmSendOrderWitParam : Origem=DLL Janela= ConfirmForm=False "
                     "Confirmed=False"))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Route= ERROR=Trade canceled by user")) << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(Limit(10.00)), nullptr) << m_Log.Text();
  EXPECT_EQ(SentOrders().size(), 1u);
}

// An account that names the exchanges it may trade on refuses the others, but never the two home exchanges.
TEST_F(OrderEntryTest, AnAccountTradesOnlyOnTheExchangesThatItIsAllowed) {
  TRoteamentoAccount* account = m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "test");
  ASSERT_NE(account, nullptr);
  TNewTickerInfo foreign = TTestLoader::StockInfo("AAPL");
  foreign.AssetID.nBolsa = 'N';
  m_Market.Add(foreign);
  const TAssetIdentifier pair = m_Market.Add(TTestLoader::PairInfo("BTC/USDT", 'Q')).AssetID();
  m_Market.AddFuture("WINZ24", 5, 0.2);
  const TAccountDescription desc(10, "A1");
  std::string message;
  EXPECT_TRUE(ValidateAtivo(*m_Manager, message, pair, false, desc, false, 255)) << "no list, no limit: " << message;
  account->SetAllowExchanges({'N'});
  const struct {
    TAssetIdentifier AssetID;
    bool bExpected;
  } cases[] = {{m_Stock.AssetID(), true}, {{"WINZ24", 'F'}, true}, {{"AAPL", 'N'}, true}, {pair, false}};
  for (const auto& entry : cases) {
    EXPECT_EQ(ValidateAtivo(*m_Manager, message, entry.AssetID, false, desc, false, 255), entry.bExpected)
        << entry.AssetID.ToString() << " " << message;
  }
  EXPECT_EQ(message, Format(RotText("SymbolMustBeValidStock"), g_ExchangeManager.load()->GetExchangeDisplayName('Q')));
  EXPECT_NE(message.find(" does not allow trade"), std::string::npos) << message;
  // Without an account the list binds nothing.
  EXPECT_TRUE(ValidateAtivo(*m_Manager, message, pair, false, {}, false, 255)) << message;
}

// A change of the order with this client order id that keeps its price and quantity.
ChangeOrderRec KeepingChange(const std::string& strClOrdID, const std::string& strPassword) {
  return {.AccDesc = TAccountDescription(10, "A1"),
          .strPassword = strPassword,
          .strClOrdID = strClOrdID,
          .dNewPrice = -1,
          .dNewStopPrice = -1,
          .nNewQtd = -1,
          .nNewMaxFloor = -1,
          .dtNewDate = -1,
          .ostOrderSource = TOrderOrigin{99}};
}

// A broker that asks for the routing password gets no cancel or change without one.
TEST_F(OrderEntryTest, ACancelOrChangeWithoutThePasswordSendsNothing) {
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(order, nullptr);
  m_Manager->Intake().SafeAddFullOrder(Report(*order, "C1", TOrderStatus::bstNew, order->GetLastMessageID(), -1));
  PumpMessages();
  m_Feed.Take();
  m_Log.Take();
  EXPECT_EQ(m_Manager->OrderEntry().SendCancel(
                {.AccDesc = TAccountDescription(10, "A1"), .strClOrdID = "C1", .ostOrderSource = TOrderOrigin{99}},
                {.bIgnoreConfirmation = true}),
            -1);
  EXPECT_TRUE(m_Log.Contains("ClOrdID=C1 TaskID=-1 Origem=DLL ERROR=Password must not be empty")) << m_Log.Text();
  EXPECT_EQ(m_Manager->OrderEntry().SendOrderChange(KeepingChange("C1", ""), {.bIgnoreConfirmation = true}), -1);
  EXPECT_TRUE(m_Log.Contains("ClOrdID=C1 TaskID=-1 Origem=DLL ERROR=Password must not be empty Order nil=False"))
      << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_EQ(order->Status(), TOrderStatus::bstNew);
}

// Only a stop or stop limit needs a stop that the broker lets it edit: a limit order of a broker that edits no stops is
// changed all the same.
TEST_F(OrderEntryTest, ABrokerThatEditsNoStopsStillChangesALimitOrder) {
  TRoteamentoOrder* limit = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  SendOrderRec stopRequest = Limit(10.50);
  stopRequest.TipoOrdem = TOrderType::botStopLimit;
  stopRequest.dStopPrice = 10.40;
  TRoteamentoOrder* stop = m_Manager->OrderEntry().SendOrder(stopRequest);
  ASSERT_TRUE(limit && stop) << m_Log.Text();
  m_Manager->Intake().SafeAddFullOrder(Report(*limit, "L1", TOrderStatus::bstNew, limit->GetLastMessageID(), -1));
  m_Manager->Intake().SafeAddFullOrder(Report(*stop, "S1", TOrderStatus::bstNew, stop->GetLastMessageID(), -1));
  PumpMessages();
  BrokerDesc noStopEdits = Definition(10);
  for (auto& permission : noStopEdits.lstPermission) permission.bEditStop = false;
  m_Broker.UpdateBrokerDefinition(noStopEdits);
  m_Feed.Take();
  m_Log.Take();
  ASSERT_FALSE(stop->CanEditStopPrice());
  EXPECT_NE(m_Manager->OrderEntry().SendOrderChange(KeepingChange("L1", m_strDigest), {.bIgnoreConfirmation = true}),
            -1)
      << m_Log.Text();
  EXPECT_EQ(m_Manager->OrderEntry().SendOrderChange(KeepingChange("S1", m_strDigest), {.bIgnoreConfirmation = true}),
            -1);
  EXPECT_TRUE(
      m_Log.Contains("ClOrdID=S1 TaskID=-1 Origem=DLL ERROR=Changes in this order are not supported by the "
                     "broker Order nil=True"))
      << m_Log.Text();
  const auto changes = m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].strClOrdID, "L1");
}

// A cancel or change that names no client order id is for no known order, not for one that the server reported with a
// VelmarID of 0: no confirmation is asked for the cancel, which the broker alone answers, and the change goes nowhere.
TEST_F(OrderEntryTest, ACancelOrChangeThatNamesNoOrderIsForNoKnownOrder) {
  TRoteamentoOrder* sent = m_Manager->OrderEntry().SendOrder(Limit(10.00));
  ASSERT_NE(sent, nullptr);
  m_Manager->Intake().SafeAddFullOrder(Report(*sent, "X1", TOrderStatus::bstNew, 555, 0));
  PumpMessages();
  const TRoteamentoOrder* reported = m_Manager->GetOrder("X1", -1);
  ASSERT_NE(reported, nullptr);
  ASSERT_EQ(reported->VelmarID(), 0);
  m_Feed.Take();
  m_Log.Take();
  m_Settings.Confirmations().SetConfirmCancel(true);
  m_Manager->OrderEntry().SendCancel(
      {.AccDesc = TAccountDescription(10, "A1"), .strPassword = m_strDigest, .ostOrderSource = TOrderOrigin{99}},
      {.bIgnoreConfirmation = false});
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.SendCancel : Origem=DLL Janela= ConfirmForm=False Confirmed=True"))
      << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("Trade canceled by user")) << m_Log.Text();
  // A change needs its order: without one it sends nothing.
  EXPECT_EQ(m_Manager->OrderEntry().SendOrderChange(KeepingChange("", m_strDigest), {.bIgnoreConfirmation = true}), -1);
  EXPECT_TRUE(m_Log.Contains("ClOrdID= TaskID=-1 Origem=DLL ERROR=Unable to send order modify Order nil=True"))
      << m_Log.Text();
  EXPECT_TRUE(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE).empty());
}

// The summary of operations keeps the last quantity of each asset whose request reached its broker, whether the broker
// sent it or not; a request refused before that leaves it as it was.
TEST_F(OrderEntryTest, TheOperationSummaryKeepsWhatReachedTheBroker) {
  const std::string key = m_Stock.AssetID().ToString();
  // The summary leaves out the accounts of test brokers.
  const auto request = [this](std::int64_t nQtd, std::int32_t nBrokerID = 10) {
    SendOrderRec order = Limit(10.00, nQtd, nBrokerID);
    order.AccDesc.bCorretoraIsTest = false;
    return order;
  };
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(request(300)), nullptr);
  ASSERT_EQ(m_Settings.Summary().OperationSummary().count(key), 1u);
  EXPECT_EQ(m_Settings.Summary().OperationSummary().at(key).nQtd, 300);
  SendOrderRec noAccount = request(400);
  noAccount.AccDesc.strAccountID = "B9";
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(noAccount), nullptr);
  EXPECT_EQ(m_Settings.Summary().OperationSummary().at(key).nQtd, 400);
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(request(500, 99)), nullptr);
  EXPECT_EQ(m_Settings.Summary().OperationSummary().at(key).nQtd, 400);
  SendOrderRec noPassword = request(600);
  noPassword.strPassword.clear();
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(noPassword), nullptr);
  EXPECT_EQ(m_Settings.Summary().OperationSummary().at(key).nQtd, 600) << "the password is asked at the broker's door";
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(request(0)), nullptr);
  EXPECT_EQ(m_Settings.Summary().OperationSummary().at(key).nQtd, 600);
}

// A definition that the request carries goes with it, whatever strategy the caller names.
TEST_F(OrderEntryTest, TheRequestsOwnDefinitionGoesBeforeANamedOne) {
  BrokerDesc withBrackets = Definition(10);
  withBrackets.bHasOCOSupport = true;
  m_Broker.UpdateBrokerDefinition(withBrackets);
  m_Broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
  m_Manager->SpecialOrderManager()->AddDefinition("Wide", PercentBracket(0.5, 0.5), true);
  m_Feed.Take();
  SendOrderRec request = Limit(10.00);
  request.ClientDefinition = PercentBracket(0.3, 0.3);
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(request, "Wide"), nullptr) << m_Log.Text();
  auto bracketed = m_Feed.TakeAll<KrovanNewOrderRec, std::optional<StrategyDefinitionRec>>(WM_OCO_STRATEGY_ORDER);
  ASSERT_EQ(bracketed.size(), 1u);
  const auto& definition = std::get<1>(bracketed[0]);
  ASSERT_TRUE(definition.has_value());
  EXPECT_DOUBLE_EQ(definition->lstProfitRules.at(0).dPriceDelta, 0.3);
}

// A forced confirmation has no wallet warning to give for an account that names its wallet: the request counts as
// confirmed and goes on to the broker, which here wants the wallet service.
TEST_F(OrderEntryTest, AForcedConfirmationOfAWalletsAccountIsConfirmed) {
  SendOrderRec request = Limit(10.00);
  request.AccDesc.nWalletID = 7;
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(request, {.bForceShowConfirm = true}), nullptr);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ConfirmSendOrderWitParam : Origem=DLL Janela= ConfirmForm=False "
                     "Confirmed=True"))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Route= ERROR=No server connection")) << m_Log.Text();
}

// A change waits for the user only when the settings ask for it and the caller does not lift it; with no form to
// show, waiting means refused.
TEST_F(OrderEntryTest, AChangeIsRefusedOnlyWhenTheSettingsAskForAConfirmationThatTheCallerDoesNotLift) {
  struct TCase {
    bool bConfirmChange;
    bool bIgnoreConfirmation;
    bool bSent;
  };
  const TCase cases[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, true}};
  int n = 0;
  for (const TCase& entry : cases) {
    const std::string clOrdID = "C" + std::to_string(++n);
    TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
    ASSERT_NE(order, nullptr);
    m_Manager->Intake().SafeAddFullOrder(Report(*order, clOrdID, TOrderStatus::bstNew, order->GetLastMessageID(), -1));
    PumpMessages();
    m_Feed.Take();
    m_Log.Take();
    m_Settings.Confirmations().SetConfirmChange(entry.bConfirmChange);
    const std::int64_t nChange = m_Manager->OrderEntry().SendOrderChange(
        KeepingChange(clOrdID, m_strDigest), {.bIgnoreConfirmation = entry.bIgnoreConfirmation});
    const std::string label = fmt::format("setting {} ignore {}", entry.bConfirmChange, entry.bIgnoreConfirmation);
    EXPECT_EQ(nChange != -1, entry.bSent) << label << m_Log.Text();
    EXPECT_EQ(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE).size(), entry.bSent ? 1u : 0u) << label;
    EXPECT_EQ(m_Log.Contains(fmt::format("ClOrdID={} TaskID=-1 Origem=DLL ERROR=Trade canceled by user", clOrdID)),
              !entry.bSent)
        << label << m_Log.Text();
  }
}

// A sent order lets the next refusal of the password be reported to the host; a refused one does not. A cancel or a
// change does so whether it goes or not.
TEST_F(OrderEntryTest, ASentOrderCancelOrChangeLetsTheNextPasswordRefusalBeReported) {
  m_Settings.Session().SetShowLoginMessage(false);
  SendOrderRec refused = Limit(10.00);
  refused.nQtd = 0;
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(refused), nullptr);
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Limit(10.00, 100, 99)), nullptr);
  EXPECT_FALSE(m_Settings.Session().ShowLoginMessage());
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(Limit(10.00)), nullptr);
  EXPECT_TRUE(m_Settings.Session().ShowLoginMessage());

  m_Settings.Session().SetShowLoginMessage(false);
  EXPECT_EQ(Cancel(99, "C1", {.bIgnoreConfirmation = true}), -1);
  EXPECT_TRUE(m_Settings.Session().ShowLoginMessage());
  m_Settings.Session().SetShowLoginMessage(false);
  ChangeOrderRec change = KeepingChange("C1", m_strDigest);
  change.AccDesc.nCorretoraID = 99;
  EXPECT_EQ(m_Manager->OrderEntry().SendOrderChange(change, {.bIgnoreConfirmation = true}), -1);
  EXPECT_TRUE(m_Settings.Session().ShowLoginMessage());
}

// Every new order, sent or refused, stamps the time of the last send, which reads as local time.
TEST_F(OrderEntryTest, EveryNewOrderStampsTheTimeOfTheLastSend) {
  using namespace std::chrono_literals;
  const TScopedEnvironment zone("TZ", "<-03>3");
  EXPECT_EQ(m_Manager->OrderEntry().LastSend(), 0);
  m_Clock.Advance(1min);
  const TDateTime refusedAt = Now();
  EXPECT_NEAR(refusedAt, NowUtc() - 3 * OneHour, OneMillisecond / 2);
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Limit(10.00, 100, 99)), nullptr);
  EXPECT_EQ(m_Manager->OrderEntry().LastSend(), refusedAt);
  m_Clock.Advance(1min);
  const TDateTime sentAt = Now();
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(Limit(10.00)), nullptr);
  EXPECT_EQ(m_Manager->OrderEntry().LastSend(), sentAt);
  EXPECT_GT(sentAt, refusedAt);
}

// A coin in whole units of one, at a close of 250 and best offers of 240 and 250.
class CriptoOrderEntryTest : public OrderEntryTest {
 protected:
  CriptoOrderEntryTest() {
    TTestLoader::SetPrice(m_Coin, 250);
    TTestLoader::SetBestOffers(m_Coin, 240, 250);
  }

  static TNewTickerInfo CoinInfo() {
    TNewTickerInfo info = TTestLoader::PairInfo("BTC/USDT", '$');
    info.nLote = info.nMinOrderQtd = 1;
    info.nQtdDigits = 0;
    info.dQtdIncrement = 1;
    return info;
  }

  SendOrderRec OnCoin(TOrderType type, double dPrice, std::int64_t nQtd) const {
    SendOrderRec request = Limit(dPrice, nQtd);
    request.AssetID = m_Coin.AssetID();
    request.TipoOrdem = type;
    if (type != TOrderType::botLimit && type != TOrderType::botMarket) request.dStopPrice = dPrice;
    return request;
  }

  TAsset& m_Coin = m_Market.Add(CoinInfo());
};

// A market buy given by its value buys what the best offer gives for it, in whole units; one given by its quantity
// goes as it is.
TEST_F(CriptoOrderEntryTest, AMarketOrderGivenByValueBuysWhatTheBestOfferGives) {
  ASSERT_TRUE(m_Coin.IsCripto());
  struct TCase {
    double dPrice;  // the value of each unit of the request
    std::int64_t nQtd;
    bool bIsFinancial;
    std::int64_t nSent;
  };
  const TCase cases[] = {
      {1000, 1, true, 4},   // 1,000 at 250
      {1100, 1, true, 4},   // 4.4 coins, in whole ones
      {500, 3, true, 6},    // 1,500 at 250
      {1000, 3, false, 3},  // a quantity stays one
  };
  for (const TCase& entry : cases) {
    SendOrderRec request = OnCoin(TOrderType::botMarket, entry.dPrice, entry.nQtd);
    request.bIsFinancial = entry.bIsFinancial;
    ASSERT_NE(m_Manager->OrderEntry().SendOrder(request), nullptr) << entry.dPrice << m_Log.Text();
    const auto sent = SentOrders();
    ASSERT_EQ(sent.size(), 1u) << entry.dPrice;
    EXPECT_EQ(sent[0].nQtd, entry.nSent) << entry.dPrice << " " << entry.nQtd;
  }
}

// A coin's bracket knows no plain stop either: its loss legs go as stop limits, its gain legs as they are.
TEST_F(CriptoOrderEntryTest, ACoinsBracketSendsItsLossLegsAsStopLimits) {
  BrokerDesc withBrackets = Definition(10);
  withBrackets.bHasOCOSupport = true;
  m_Broker.UpdateBrokerDefinition(withBrackets);
  m_Broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
  m_Feed.Take();
  SendOrderRec request = OnCoin(TOrderType::botLimit, 250, 4);
  request.ClientDefinition = PercentBracket(2, 2);
  request.ClientDefinition->lstLossRules[0].OrderType = TOrderType::botStop;
  ASSERT_NE(m_Manager->OrderEntry().SendOrder(request), nullptr) << m_Log.Text();
  auto bracketed = m_Feed.TakeAll<KrovanNewOrderRec, std::optional<StrategyDefinitionRec>>(WM_OCO_STRATEGY_ORDER);
  ASSERT_EQ(bracketed.size(), 1u) << m_Log.Text();
  const auto& definition = std::get<1>(bracketed[0]);
  ASSERT_TRUE(definition.has_value());
  EXPECT_EQ(definition->lstLossRules.at(0).OrderType, TOrderType::botStopLimit);
  EXPECT_EQ(definition->lstProfitRules.at(0).OrderType, TOrderType::botLimit);
}

// A coin's market order is valued at the close against the exchange's minimum, before it reaches the broker; a limit
// order is not valued here, and without a close nothing is.
TEST_F(CriptoOrderEntryTest, ACoinsMarketOrderIsValuedAtTheCloseAgainstTheMinimum) {
  TNewTickerInfo info = TTestLoader::PairInfo("ETH/USDT", '$');
  info.nLote = info.nMinOrderQtd = 1;
  info.nQtdDigits = 0;
  info.dQtdIncrement = 1;
  info.dMinNotional = 1000;
  TAsset& coin = m_Market.Add(info);
  TTestLoader::SetPrice(coin, 250);
  TTestLoader::SetBestOffers(coin, 240, 250);
  ASSERT_EQ(coin.QtdRotIncrement(), 1);
  struct TCase {
    TOrderType Type;
    std::int64_t nQtd;
    bool bSent;
  };
  const TCase cases[] = {
      {TOrderType::botMarket, 3, false},  // 750 at the close of 250
      {TOrderType::botMarket, 4, true},   // 1,000, the minimum itself
      {TOrderType::botLimit, 3, true},
  };
  for (const TCase& entry : cases) {
    m_Log.Take();
    SendOrderRec request = OnCoin(entry.Type, 250, entry.nQtd);
    request.AssetID = coin.AssetID();
    EXPECT_EQ(m_Manager->OrderEntry().SendOrder(request) != nullptr, entry.bSent)
        << EnumName(entry.Type) << " " << entry.nQtd;
    EXPECT_EQ(SentOrders().size(), entry.bSent ? 1u : 0u);
    if (!entry.bSent) {
      EXPECT_TRUE(
          m_Log.Contains("ERROR=The exchange only allows transactions in this asset with values above 1,000.00 USDT"))
          << m_Log.Text();
    }
  }
  TTestLoader::SetPrice(coin, 0);
  SendOrderRec unvalued = OnCoin(TOrderType::botMarket, 250, 3);
  unvalued.AssetID = coin.AssetID();
  ASSERT_EQ(coin.Quote().GetClose(), 0);
  EXPECT_NE(m_Manager->OrderEntry().SendOrder(unvalued), nullptr) << m_Log.Text();
  EXPECT_EQ(SentOrders().size(), 1u);
}

// A coin knows no plain stop: a stop goes as a stop limit, and other types as they are; a stock's stop stays one.
TEST_F(CriptoOrderEntryTest, ACoinsStopGoesAsAStopLimit) {
  struct TCase {
    bool bCoin;
    TOrderType Type;
    TOrderType Sent;
  };
  using enum TOrderType;
  const TCase cases[] = {
      {true, botStop, botStopLimit}, {true, botStopLimit, botStopLimit}, {true, botLimit, botLimit},
      {true, botMarket, botMarket},  {false, botStop, botStop},
  };
  for (const TCase& entry : cases) {
    SendOrderRec request = OnCoin(entry.Type, 250, 1);
    if (!entry.bCoin) {
      request.AssetID = m_Stock.AssetID();
      request.dPrice = request.dStopPrice = 10.00;
      request.nQtd = 100;
    }
    ASSERT_NE(m_Manager->OrderEntry().SendOrder(request), nullptr) << EnumName(entry.Type) << m_Log.Text();
    const auto sent = SentOrders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].TipoOrdem, entry.Sent) << entry.bCoin << " " << EnumName(entry.Type);
  }
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// Host threads send orders inside exports while the client thread reports on them and the connector thread drains.
TEST_F(OrderEntryTest, OrdersFromSeveralThreadsAndTheirReportsAreNeitherLostNorReordered) {
  constexpr int c_nThreads = 4;
  constexpr int c_nOrdersEach = 25;
  std::mutex sentLock;
  std::condition_variable sentOne;
  std::deque<std::pair<std::int64_t, std::int64_t>> sent;  // message id, VelmarID

  std::vector<std::thread> senders;
  for (int t = 0; t < c_nThreads; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < c_nOrdersEach; ++i) {
        std::pair<std::int64_t, std::int64_t> ids;
        {
          const TEngineLock lock;
          const TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00));
          ASSERT_NE(order, nullptr);
          ids = {order->GetLastMessageID(), order->VelmarID()};
        }
        const std::lock_guard guard(sentLock);
        sent.push_back(ids);
        sentOne.notify_one();
      }
    });
  }
  // The client thread: a new and then a filled report for every order, as the server would send them.
  std::atomic<int> nReported = 0;
  std::thread client([&] {
    for (int n = 0; n < c_nThreads * c_nOrdersEach; ++n) {
      std::unique_lock guard(sentLock);
      sentOne.wait(guard, [&] { return !sent.empty(); });
      const auto [nMessageID, nVelmarID] = sent.front();
      sent.pop_front();
      guard.unlock();
      for (const TOrderStatus status : {TOrderStatus::bstNew, TOrderStatus::bstFilled}) {
        KrovanOrderRec report;
        report.nBrokerID = 10;
        report.strAccountID = "A1";
        report.AssetID = m_Stock.AssetID();
        report.strClOrdID = "C" + std::to_string(nVelmarID);
        report.nMessageID = nMessageID;
        report.nVelmarID = nVelmarID;
        report.Side = TOrderSide::bosBuy;
        report.TipoOrdem = TOrderType::botLimit;
        report.Status = status;
        report.nQtd = 100;
        report.nLeavesQtd = status == TOrderStatus::bstFilled ? 0 : 100;
        report.nCumQtd = 100 - report.nLeavesQtd;
        report.dPrice = 10.00;
        report.dtCreationDate = Now();
        report.dtLastUpdate = Now() + (status == TOrderStatus::bstFilled ? 1 : 0) / 86'400.0;
        report.nEventID = status == TOrderStatus::bstFilled ? 2 : 1;
        report.nTaskID = -1;
        if (status == TOrderStatus::bstFilled) report.dtCloseDate = report.dtLastUpdate;
        m_Manager->Intake().SafeAddFullOrder(std::move(report));
      }
      ++nReported;
    }
  });
  // The connector thread's part, under the engine lock, until every report has come and been taken.
  while (nReported < c_nThreads * c_nOrdersEach) {
    const TEngineLock lock;
    PumpMessages();
  }
  for (std::thread& sender : senders) sender.join();
  client.join();
  {
    const TEngineLock lock;
    PumpMessages();
    EXPECT_TRUE(m_Manager->OrderResults().HasProcessAllPendingOrders());
  }

  // Every order ended filled, and no order was seen filled before it was seen new.
  std::map<std::string, std::vector<std::string>> seen;
  for (const std::string& change : m_Listener.lstChanges) {
    const auto blank = change.find(' ');
    seen[change.substr(0, blank)].push_back(change.substr(blank + 1));
  }
  ASSERT_EQ(seen.size(), std::size_t{c_nThreads * c_nOrdersEach});
  for (const auto& [clOrdID, statuses] : seen) {
    EXPECT_EQ(statuses.back(), "bstFilled") << clOrdID;
    EXPECT_LE(statuses.size(), 2u) << clOrdID;
    if (statuses.size() == 2) {
      EXPECT_EQ(statuses.front(), "bstNew") << clOrdID;
    }
  }
  EXPECT_EQ(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER).size(), std::size_t{c_nThreads * c_nOrdersEach});
}

}  // namespace
}  // namespace velmar::test

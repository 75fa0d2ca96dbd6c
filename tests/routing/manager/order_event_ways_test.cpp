// Every way by which a report or a result of the routing server reaches an order ends in the order's one entry for its
// events: the port's records, handed over or made in the manager's lent room, a report held back while the account
// rebuilds its day, the day's history and an earlier day's, and the end of a run. Each moves the order's status, and
// the status log names the step of that entry that moved it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/md5.h"
#include "core/order_send_gate.h"
#include "model/routing/live_counts.h"
#include "routing/orders/roteamento_order.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

class OrderEventWays : public OrderEntryFixture {
 protected:
  // The status log is the optional routing log's.
  OrderEventWays() {
    TTestLoader::SetPrice(m_Stock, 10.00);
    m_bOptional = g_bOptionalRoutingLog.exchange(true);
  }
  ~OrderEventWays() override {
    g_bOptionalRoutingLog = m_bOptional;
    g_OrderSendGate.Open();
  }

  // A day limit order to buy 100 at 10.00, sent and not answered yet.
  TRoteamentoOrder& Sent() {
    TRoteamentoOrder* order =
        m_Manager->OrderEntry().SendOrder(DayLimit(m_Stock.AssetID(), 10.00, 100, TOrderSide::bosBuy));
    EXPECT_NE(order, nullptr);
    return *order;
  }

  // The server's first report of the sent order: taken as new, under the client order id `clOrdID`.
  KrovanOrderRec FirstReport(const TRoteamentoOrder& order, const std::string& clOrdID) const {
    KrovanOrderRec report = SentOrderReport(order, clOrdID, TOrderStatus::bstNew);
    report.ExecType = TReportExecType::retNew;
    return report;
  }

  // The routing server's refusal of the order's request.
  static KrovanMessageResultRec Refusal(const TRoteamentoOrder& order) {
    return {.nBrokerID = 10,
            .nMessageID = order.GetLastMessageID(),
            .ResultCode = TMessageResultCode::mrcRejectedKrovan,
            .strMessage = "refused"};
  }

  TRoteamentoAccount& Account() {
    return *m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "OrderEventWays");
  }

  // The day's history of the account, as the server sends it after a request.
  KrovanOrderHistoryListRec History(std::vector<KrovanOrderRec> today, std::vector<KrovanOrderRec> earlier = {}) {
    KrovanOrderHistoryListRec history;
    history.nBrokerID = 10;
    history.strAccountID = "A1";
    history.ResultType = TKrovanResultType::hrtFinal;
    history.lstOrderToday = std::move(today);
    history.lstOrderHistory = std::move(earlier);
    return history;
  }

  // The lines of the status log of the order of `clOrdID`, which its one entry for events writes.
  std::vector<std::string> StatusLines(const std::string& clOrdID) const {
    std::vector<std::string> lines;
    for (const std::string& line : m_Log.Lines()) {
      if (line.find("TRoteamentoOrder.SetStatus : ") != std::string::npos &&
          line.find(" ClOrdID=" + clOrdID + " ") != std::string::npos)
        lines.push_back(line.substr(line.find("TRoteamentoOrder.SetStatus : ")));
    }
    return lines;
  }

  bool m_bOptional = true;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = Broker(10);
};

// One way in: what it does with a sent order, which its report names by the client order id given; the status that
// the order then has, and the step of the order's entry for events that set it.
struct TWayIn {
  std::string_view strName;
  std::function<void(TRoteamentoOrder&, const std::string&)> Hand;
  TOrderStatus Status;
  std::string_view strSetFrom;
};

TEST_F(OrderEventWays, EveryWayInReachesTheOrdersOneEntry) {
  // The status log line of a sent order that its first report takes as new.
  const auto taken = [](const std::string& velmarID, const std::string& clOrdID) {
    return "TRoteamentoOrder.SetStatus : (ClientCreated) Plataform to Broker (New) : Broker=10 Account=A1 SubAcc= "
           "AssetID=PETR4 VelmarID=" +
           velmarID + " ClOrdID=" + clOrdID + " SetFrom=UpdateOrder";
  };
  const TWayIn ways[] = {
      {"a report handed over",
       [this](TRoteamentoOrder& order, const std::string& id) {
         m_Manager->Intake().SafeAddFullOrder(FirstReport(order, id));
       },
       TOrderStatus::bstNew, "UpdateOrder"},
      {"a report made in the lent room",
       [this](TRoteamentoOrder& order, const std::string& id) {
         TFullOrderLoan loan = m_Manager->Intake().LendFullOrder();
         ASSERT_TRUE(loan);
         *loan = FirstReport(order, id);
         m_Manager->Intake().SafeAddLentFullOrder(std::move(loan));
       },
       TOrderStatus::bstNew, "UpdateOrder"},
      {"a result handed over",
       [this](TRoteamentoOrder& order, const std::string&) { m_Manager->Intake().SafeAddOrderResult(Refusal(order)); },
       TOrderStatus::bstOrderNotCreated, "NewMessageResult"},
      {"a result made in the lent room",
       [this](TRoteamentoOrder& order, const std::string&) {
         TOrderResultLoan loan = m_Manager->Intake().LendOrderResult();
         ASSERT_TRUE(loan);
         *loan = Refusal(order);
         m_Manager->Intake().SafeAddLentOrderResult(std::move(loan));
       },
       TOrderStatus::bstOrderNotCreated, "NewMessageResult"},
      {"a report held back while the day is rebuilt",
       [this](TRoteamentoOrder& order, const std::string& id) {
         // A checksum that the account's does not match has it rebuild its day.
         m_Manager->Intake().SafeAddOrderChecksum(
             {.nBrokerID = 10, .strAccount = "A1", .nChecksum = Account().Checksum() + 1, .nOrderCount = 1});
         PumpMessages();
         ASSERT_TRUE(Account().History().RestoreOrders());
         m_Manager->Intake().SafeAddFullOrder(FirstReport(order, id));
         PumpMessages();
         EXPECT_EQ(order.Status(), TOrderStatus::bstClientCreated) << "held back";
         KrovanOrderHistoryListRec end;
         end.nBrokerID = 10;
         end.ResultType = TKrovanResultType::hrtOrderHistoryEndAll;
         m_Manager->Intake().SafeAddOrderHistory(std::move(end));
       },
       TOrderStatus::bstNew, "UpdateOrder"},
      {"the day's history",
       [this](TRoteamentoOrder& order, const std::string& id) {
         m_Manager->Intake().SafeAddOrderHistory(History({FirstReport(order, id)}));
       },
       TOrderStatus::bstNew, "UpdateOrder"},
      {"the end of the run, for an order that the server never answered",
       [this](TRoteamentoOrder&, const std::string&) { m_Manager->OrderResults().EndUnansweredRequests(); },
       TOrderStatus::bstOrderNotCreated, "NewMessageResult"},
  };
  int n = 0;
  for (const TWayIn& way : ways) {
    SCOPED_TRACE(way.strName);
    TRoteamentoOrder& order = Sent();
    const std::string id = "W" + std::to_string(++n);
    const std::string velmarID = std::to_string(order.VelmarID());
    m_Log.Take();
    way.Hand(order, id);
    PumpMessages();
    EXPECT_EQ(order.Status(), way.Status);
    // A result finds the order by its message id: the order keeps no client order id until a report gives one.
    const std::vector<std::string> lines = StatusLines(way.Status == TOrderStatus::bstNew ? id : "");
    EXPECT_EQ(lines.size(), 1U) << m_Log.Text();
    if (lines.size() != 1U) continue;
    if (way.Status == TOrderStatus::bstNew) {
      EXPECT_EQ(lines[0], taken(velmarID, id));
    }
    EXPECT_TRUE(lines[0].ends_with(" SetFrom=" + std::string(way.strSetFrom))) << lines[0];
    EXPECT_TRUE(lines[0].starts_with("TRoteamentoOrder.SetStatus : (ClientCreated) ")) << lines[0];
  }
}

// A report of an earlier day in the history makes an order of its own there, and the order takes the report through
// the same entry as it is made.
TEST_F(OrderEventWays, AnEarlierDaysHistoryMakesItsOrdersThroughTheOneEntry) {
  TRoteamentoOrder& order = Sent();
  KrovanOrderRec earlier = FirstReport(order, "H1");
  earlier.nVelmarID = order.VelmarID() + 1000;
  earlier.nMessageID = -1;
  earlier.dtCreationDate = earlier.dtLastUpdate = earlier.dtCloseDate = Now() - 3;
  earlier.Status = TOrderStatus::bstFilled;
  earlier.nCumQtd = 100;
  earlier.nLeavesQtd = 0;
  m_Log.Take();
  m_Manager->Intake().SafeAddOrderHistory(History({}, {earlier}));
  PumpMessages();
  ASSERT_EQ(StatusLines("H1").size(), 1U) << m_Log.Text();
  EXPECT_EQ(StatusLines("H1")[0],
            "TRoteamentoOrder.SetStatus : (ClientCreated) Plataform to Broker (Filled) : Broker=10 Account=A1 SubAcc= "
            "AssetID=PETR4 VelmarID=" +
                std::to_string(earlier.nVelmarID) + " ClOrdID=H1 SetFrom=UpdateOrder");
  EXPECT_EQ(order.Status(), TOrderStatus::bstClientCreated) << "the day's order is another";
}

}  // namespace
}  // namespace velmar::test

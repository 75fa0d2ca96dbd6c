// The day's orders asked before any server told its time, of the machine's date, which need not be the server's. The
// test plays the routing server, which sends an open order always and a finished one only when its last update lies
// in the span asked, and the market-data server's first clock report; the routing manager's handlers are the real ones.
#include "api/connector_thread.h"
#include "api/routing_globals.h"
#include "core/globals.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "core/time_markers.h"
#include "model/routing/history_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/manager/roteamento_manager.h"
#include "routing_library.h"
#include "support/recording_routing_feed.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

// The server's clock runs three hours behind UTC: at 22:40 on the 29th it is 01:40 on the 30th in UTC.
const TDateTime c_dtServerNow = EncodeDateTime(2026, 12, 29, 22, 40, 0, 0);

class GuessedServerDay : public TRoutingLibrary {
 protected:
  explicit GuessedServerDay(TDateTime machineLocal = c_dtServerNow + 3.0 / 24) : m_Clock(machineLocal) {}

  void SetUp() override {
    StartRouting();
    SetHistoryCallback(nullptr);  // as a host that follows orders only by their changes
    m_Feed = std::make_unique<TRecordingRoutingFeed>();
    RunOn(g_nConnectorThreadID, [this] {
      m_Manager = g_Roteamento;
      m_Account = AddAccount(*AddBroker(77, "Corretora Setenta e Sete"), "1001", "Ana Lima");
      m_Account->RequestState().SetIsValid(true);
    });
  }

  void TearDown() override {
    DLLFinalize();
    m_Feed.reset();
  }

  // An order as the server holds it.
  struct TServerOrder {
    KrovanOrderRec Report;
    bool IsOpen() const { return Report.Status == TOrderStatus::bstNew; }
  };

  static KrovanOrderRec NewOrder() {
    return {.nBrokerID = 77,
            .strAccountID = "1001",
            .AssetID = {"PETR4", 'B'},
            .strClOrdID = "CL-1",
            .nVelmarID = 501,
            .dPrice = 30.0,
            .nQtd = 200,
            .Validade = TOrderValidity::btfDay,
            .TipoOrdem = TOrderType::botLimit,
            .Side = TOrderSide::bosBuy,
            .Status = TOrderStatus::bstNew,
            .nLeavesQtd = 200,
            .dtCreationDate = c_dtServerNow - 5 * OneMinute,
            .dtLastUpdate = c_dtServerNow - 5 * OneMinute};
  }

  static KrovanOrderRec Filled(KrovanOrderRec report) {
    report.Status = TOrderStatus::bstFilled;
    report.sAvgPrice = 30.0;
    report.nCumQtd = 200;
    report.nLeavesQtd = 0;
    report.dtLastUpdate = c_dtServerNow - 2 * OneMinute;
    return report;
  }

  // Answers every request of the account, and those that the answers bring, as the server would; gives the days of
  // the day's-history requests that it answered.
  std::vector<TDateTime> Serve() {
    std::vector<TDateTime> days;
    for (;;) {
      Settle(g_nConnectorThreadID);
      auto histories = m_Feed->TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_HISTORY);
      auto checksums = m_Feed->TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_CHECKSUM);
      if (histories.empty() && checksums.empty()) return days;
      for (const KrovanOrderHistoryRec& request : histories) {
        days.push_back(std::floor(request.dtEnd));
        KrovanOrderHistoryListRec answer{.nBrokerID = 77,
                                         .strAccountID = "1001",
                                         .ResultType = TKrovanResultType::hrtFinal,
                                         .nMessageID = request.nMessageID};
        for (const TServerOrder& order : m_lstServerOrders) {
          const TDateTime updated = order.Report.dtLastUpdate;
          if (order.IsOpen() || (request.dtStart <= updated && updated <= request.dtEnd)) {
            answer.lstOrderToday.push_back(order.Report);
          }
        }
        m_Manager->Intake().SafeAddOrderHistory(std::move(answer));
      }
      // The server's sum is not the library's once the order is filled there; its value matters not here.
      for (std::size_t i = 0; i < checksums.size(); ++i) {
        std::uint32_t local = 0;
        RunOn(g_nConnectorThreadID, [&] { local = m_Account->Checksum(); });
        m_Manager->Intake().SafeAddOrderChecksum(
            {.nBrokerID = 77, .strAccount = "1001", .nChecksum = local + (m_bServerChanged ? 1 : 0), .nOrderCount = 1});
      }
    }
  }

  // What the market-data server's first clock report brings: its time now.
  void ReportServerClock() {
    SafePostMessage(g_ClockManagerHandle, WM_CLOCK,
                    TServerTimeMarker::Create(TServerTime::FromDateTime(c_dtServerNow), TTimeMarker::Create()));
    Settle(g_nConnectorThreadID);
  }

  // The status of the order in the last first-generation order change that named it.
  std::string LastStatus() const {
    std::string status;
    for (const THostCall& call : host.Calls("orderChange")) {
      if (call.lstArguments[9] == "501") status = call.lstArguments[14];
    }
    return status;
  }

  // The routing connection comes back: the requests of the old one went with it, and the day is asked again.
  void Reconnect() {
    RunOn(g_nConnectorThreadID, [this] {
      m_Account->ClearRequests();
      m_Account->HistoryRequests().RequestOrderHistory(false);
    });
  }

  TTestClock m_Clock;
  std::unique_ptr<TRecordingRoutingFeed> m_Feed;
  TRoteamentoManager* m_Manager = nullptr;  // its SafeAdd calls may come from any thread
  TRoteamentoAccount* m_Account = nullptr;
  std::vector<TServerOrder> m_lstServerOrders;
  bool m_bServerChanged = false;
};

TEST_F(GuessedServerDay, AnOrderFilledWhileRoutingWasDownEndsFilledOnceTheServerTellsItsDate) {
  const TDateTime machineDay = EncodeDateTime(2026, 12, 30, 0, 0, 0, 0);
  const TDateTime serverDay = EncodeDateTime(2026, 12, 29, 0, 0, 0, 0);
  Reconnect();  // the first login
  EXPECT_THAT(Serve(), testing::ElementsAre(machineDay));

  m_lstServerOrders.push_back({NewOrder()});
  m_Manager->Intake().SafeAddFullOrder(NewOrder());
  Settle(g_nConnectorThreadID);
  ASSERT_EQ(LastStatus(), "New") << host.Text();

  // Filled while the routing connection was down. The day asked is still the machine's, which leaves the fill out;
  // the checksum that follows disagrees, and the day is rebuilt from the same wrong span.
  m_lstServerOrders.front().Report = Filled(NewOrder());
  m_bServerChanged = true;
  Reconnect();
  EXPECT_THAT(Serve(), testing::ElementsAre(machineDay, machineDay));
  EXPECT_EQ(LastStatus(), "New");

  ReportServerClock();
  EXPECT_THAT(Serve(), testing::ElementsAre(serverDay));
  EXPECT_EQ(LastStatus(), "Filled") << host.Text();

  // Asked of the server's clock now, the day is not asked again at a later report.
  ReportServerClock();
  EXPECT_THAT(Serve(), testing::IsEmpty());
}

// A machine whose date is the server's, though its clock is another.
class GuessedServerDayOfTheSameDate : public GuessedServerDay {
 protected:
  GuessedServerDayOfTheSameDate() : GuessedServerDay(c_dtServerNow + 1.0 / 24) {}
};

TEST_F(GuessedServerDayOfTheSameDate, TheFirstReportAsksNothingAgain) {
  Reconnect();
  EXPECT_THAT(Serve(), testing::ElementsAre(EncodeDateTime(2026, 12, 29, 0, 0, 0, 0)));
  ReportServerClock();
  EXPECT_THAT(Serve(), testing::IsEmpty());
}

}  // namespace
}  // namespace velmar::test

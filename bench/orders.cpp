// velmar-bench-orders: what an account's handling of an order report costs against the orders of its day, on the
// trading layers alone. An account of a broker, built as the routing manager builds one, takes the reports of 1,000
// open orders, and of 100,000 in another account; then each takes reports that fill and close one of its open orders,
// chosen at random, each followed by the report of a new open order, so that the day keeps as many open. The market
// knows the asset that the orders trade, as a host's does, so that each fill moves the account's position in it. The
// cost of a report is the processor time of the account's NewOrderFull on this thread. Prints its figure and adds it to
// the JSON file that velmar-bench wrote.
//
// Usage: velmar-bench-orders OUTPUT.json [--brief]
#include <time.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/translator.h"
#include "figures.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "support/order_account.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace {

using namespace velmar;
using test::TOrderAccount;
using test::TRoutingOwner;
using test::TTestLoader;

constexpr double c_dMostRatio = 1.5;
// 9:00 of a trading day, and a millisecond.
constexpr TDateTime c_dtOpening = 46'000 + 9.0 / 24;
constexpr TDateTime c_dtMilli = 1.0 / 86'400'000;
// What every order trades: a lot of a stock that the market knows.
const TAssetIdentifier c_Asset{"PETR4", 'B'};
constexpr std::int64_t c_nQuantity = 100;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::int64_t ThreadNanos() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// An account's day: its open orders by client order id, as the server names them.
class TDay {
 public:
  explicit TDay(TRoutingOwner& Owner, std::size_t nOpen) : m_Orders(Owner.Manager()) {
    for (std::size_t order = 0; order < nOpen; ++order) Open(order % 2);
  }

  // The processor time of a report that fills and closes an open order, in microseconds; a new order then opens.
  double FillOne(std::mt19937& Random) {
    // Buys and sells are filled in turn, so that they close each other's operations in the position.
    const auto side = static_cast<std::size_t>(m_nFilled % 2);
    std::vector<std::int64_t>& open = m_lstOpen[side];
    const std::size_t at = Random() % open.size();
    const std::int64_t id = open[at];
    open[at] = open.back();
    open.pop_back();
    KrovanOrderRec report = ReportOf(id, TOrderStatus::bstFilled);
    const std::int64_t start = ThreadNanos();
    Take(report);
    const std::int64_t elapsed = ThreadNanos() - start;
    Open(side);
    ++m_nFilled;
    return static_cast<double>(elapsed) / 1000;
  }

  // Throws unless the account's position took a trade of each fill: the reports were measured on their way through
  // the position, not past it.
  void CheckPosition() {
    const TRoteamentoAccountAsset* position = m_Orders.Account().Positions().GetPositionAsset(c_Asset, 0);
    if (!position || static_cast<std::int64_t>(position->Trades().TodayTrades().size()) != m_nFilled) {
      throw std::runtime_error("the fills did not reach the account's position");
    }
  }

 private:
  KrovanOrderRec ReportOf(std::int64_t nID, TOrderStatus Status) {
    m_dtNow += c_dtMilli;
    const bool filled = Status == TOrderStatus::bstFilled;
    KrovanOrderRec report;
    report.nBrokerID = TOrderAccount::c_nBrokerID;
    report.strAccountID = m_Orders.Account().AccountID();
    report.AssetID = c_Asset;
    report.strClOrdID = "C" + std::to_string(nID);
    report.nMessageID = nID;
    report.nVelmarID = 1'000'000 + nID;
    report.strOrderID = "O" + std::to_string(nID);
    report.Side = nID % 2 == 0 ? TOrderSide::bosBuy : TOrderSide::bosSell;
    report.TipoOrdem = TOrderType::botLimit;
    report.Validade = TOrderValidity::btfDay;
    report.Status = Status;
    report.ExecType = filled ? TReportExecType::retTrade : TReportExecType::retNew;
    report.dPrice = 10;
    report.sAvgPrice = filled ? 10 : 0;
    report.nQtd = c_nQuantity;
    report.nCumQtd = filled ? c_nQuantity : 0;
    report.nLeavesQtd = filled ? 0 : c_nQuantity;
    report.dtCreationDate = c_dtOpening + c_dtMilli * static_cast<double>(nID);
    report.dtLastUpdate = m_dtNow;
    report.dtCloseDate = filled ? m_dtNow : 0;
    report.nEventID = filled ? 2 : 1;
    // The fill's execution, which the account's position takes as a trade.
    if (filled) {
      report.lstTrade.push_back({.dtDate = m_dtNow,
                                 .dPrice = report.dPrice,
                                 .nQtd = c_nQuantity,
                                 .TradeType = TExecutionType::extTrade,
                                 .strExecID = "E" + std::to_string(nID)});
    }
    return report;
  }

  void Take(KrovanOrderRec& Report) {
    TOrderUpdateType type{};
    bool changed = false;
    if (!m_Orders.Account().NewOrderFull(Report, type, changed)) throw std::runtime_error("a report found no order");
  }

  // Opens an order of the side: a buy's id is even, a sell's odd.
  void Open(std::size_t side) {
    const auto id = static_cast<std::int64_t>(2 * ++m_nOpened[side] + side);
    KrovanOrderRec report = ReportOf(id, TOrderStatus::bstNew);
    Take(report);
    m_lstOpen[side].push_back(id);
  }

  TOrderAccount m_Orders;
  // The open orders of each side, buys first.
  std::array<std::vector<std::int64_t>, 2> m_lstOpen;
  std::array<std::int64_t, 2> m_nOpened{};
  std::int64_t m_nFilled = 0;
  TDateTime m_dtNow = c_dtOpening + 0.25;
};

}  // namespace

int main(int argc, char** argv) {
  return velmar::bench::RunProgram(argc, argv, "velmar-bench-orders", [](const std::string& output, bool brief) {
    const TTempDataFolder folder;
    UseLanguage(TVelmarLanguage::EN_US);
    std::map<std::string, double> figures;
    {
      TTestLoader market;
      market.AddStock(c_Asset.strTicker);
      TRoutingOwner owner;
      TDay small(owner, 1'000);
      TDay large(owner, brief ? 20'000 : 100'000);
      std::mt19937 random(20270104);
      std::vector<double> smallCosts;
      std::vector<double> largeCosts;
      // In turn, so that both days meet the machine in the same state.
      for (int report = 0; report < (brief ? 200 : 2'000); ++report) {
        smallCosts.push_back(small.FillOne(random));
        largeCosts.push_back(large.FillOne(random));
      }
      small.CheckPosition();
      large.CheckPosition();
      figures["order_report_1000_open_us"] = Median(smallCosts);
      figures["order_report_100000_open_us"] = Median(largeCosts);
      figures["order_report_100000_open_vs_1000"] =
          figures["order_report_100000_open_us"] / figures["order_report_1000_open_us"];
    }
    ReleaseTranslator();
    const velmar::bench::TFigureTable table(34, {{"order_report_100000_open_vs_1000", c_dMostRatio}});
    table.Print(figures);
    table.PrintFigure("order_report_1000_open_us", figures["order_report_1000_open_us"]);
    table.PrintFigure("order_report_100000_open_us", figures["order_report_100000_open_us"]);
    velmar::bench::AddFigures(output, figures);
    return 0;
  });
}

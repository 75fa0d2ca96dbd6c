// The order's status machine: reports in and out of sequence, requests and their results, and the kept copy.
#include <gtest/gtest.h>

#include <functional>

#include "core/globals.h"
#include "core/time_markers.h"
#include "core/translator.h"
#include "model/routing/order_requests.h"
#include "routing/orders/roteamento_order.h"
#include "support/log_capture.h"
#include "support/order_account.h"
#include "support/routing_owner.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using enum TOrderStatus;
using enum TMessageResultCode;

const TDateTime c_dtNow = EncodeDateTime(2026, 12, 28, 14, 0, 0, 0);
const TDateTime c_dtFirstReport = EncodeDateTime(2026, 12, 28, 13, 0, 0, 0);

constexpr auto c_sDiscarded = "#Log#Roteamento  TRoteamentoOrder.UpdateOrder: DISCARDED";
constexpr auto c_sDiscardedOptional = "#Log#RotOptional TRoteamentoOrder.UpdateOrder: DISCARDED";

KrovanOrderRec Report(std::int64_t nEventID, TDateTime dtLastUpdate, TOrderStatus status = bstNew) {
  return {.AssetID = {"PETR4", 'B'},
          .strClOrdID = "C1",
          .nMessageID = 10,
          .nVelmarID = 77,
          .strMessage = "accepted",
          .dPrice = 10,
          .nQtd = 100,
          .TipoOrdem = TOrderType::botLimit,
          .Side = TOrderSide::bosBuy,
          .Status = status,
          .nLeavesQtd = 100,
          .dtCreationDate = c_dtFirstReport,
          .dtLastUpdate = dtLastUpdate,
          .ExecType = TReportExecType::retNew,
          .dCommissionValue = 1.5,
          .strRoute = "R1",
          .strSenderCompID = "S1",
          .nEventID = nEventID};
}

KrovanMessageResultRec Result(std::int64_t nMessageID, TMessageResultCode code, std::string text = "refused") {
  return {.nMessageID = nMessageID, .ResultCode = code, .strMessage = std::move(text)};
}

class OrderStatus : public testing::Test {
 protected:
  OrderStatus() {
    UseLanguage(TVelmarLanguage::EN_US);
    SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(c_dtNow), TTimeMarker::Create()));
  }
  ~OrderStatus() override { ResetRuntimeGlobals(); }

  std::unique_ptr<TRoteamentoOrder> FromReport(KrovanOrderRec report) {
    return std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(), &report);
  }

  std::unique_ptr<TRoteamentoOrder> NewRequest(double dStopPrice, std::int32_t nHedgeID = 0) {
    return std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(),
                                              TNewOrderTerms{.IDs = {.nMessageID = 5, .nVelmarID = 77},
                                                             .AssetID = {"PETR4", 'B'},
                                                             .dPrice = 10,
                                                             .nQtd = 100,
                                                             .TipoOrdem = TOrderType::botStopLimit,
                                                             .Side = TOrderSide::bosBuy,
                                                             .Validade = TOrderValidity::btfDay,
                                                             .TipoStop = TStopType::sttUnknown,
                                                             .dStopPrice = dStopPrice,
                                                             .TradeStrategy = TBrokerStrategyType::stNormal,
                                                             .nHedgeID = nHedgeID});
  }

  TTempDataFolder m_Folder;
  TTestClock m_Clock{c_dtNow};
  TLogCapture m_Log;
  // The orders' account.
  TRoutingOwner m_Owner;
  TOrderAccount m_Orders{m_Owner.Manager()};
  TRoteamentoAccount& m_Account = m_Orders.Account();
};

TEST_F(OrderStatus, OlderReportByEventAndTimeIsDiscardedAndOnlyThreeDiscardsReachTheRoutingLog) {
  const auto order = FromReport(Report(7, c_dtFirstReport + 1.0 / 24));
  for (int i = 0; i < 4; ++i) {
    KrovanOrderRec stale = Report(5, c_dtFirstReport, bstFilled);
    order->m_Events.Apply(TOrderEvent::Report(stale));
  }
  EXPECT_EQ(order->Status(), bstNew);
  EXPECT_EQ(order->LastEventID(), 7);
  EXPECT_EQ(order->m_Events.LogCount(), 4);
  EXPECT_EQ(m_Log.Count(c_sDiscarded), 3) << m_Log.Text();
  EXPECT_EQ(m_Log.Count(c_sDiscardedOptional), 1) << m_Log.Text();
}

TEST_F(OrderStatus, OlderEventIDWithANewerTimeIsApplied) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  KrovanOrderRec later = Report(5, c_dtFirstReport + 1.0 / 24, bstPartiallyFilled);
  order->m_Events.Apply(TOrderEvent::Report(later));
  EXPECT_EQ(order->Status(), bstPartiallyFilled);
  EXPECT_EQ(order->LastEventID(), 5);
  EXPECT_EQ(m_Log.Count(c_sDiscarded), 0);
}

// Only a lower event id can make a report stale: one with the order's own event id is applied whatever its time.
TEST_F(OrderStatus, TheSameEventIDWithAnOlderTimeIsApplied) {
  const auto order = FromReport(Report(7, c_dtFirstReport + 1.0 / 24));
  KrovanOrderRec again = Report(7, c_dtFirstReport, bstPartiallyFilled);
  order->m_Events.Apply(TOrderEvent::Report(again));
  EXPECT_EQ(order->Status(), bstPartiallyFilled);
  EXPECT_EQ(order->LastUpdate(), c_dtFirstReport);
  EXPECT_EQ(m_Log.Count(c_sDiscarded), 0) << m_Log.Text();
}

// Only a report older by its time as well is stale: one with a lower event id but the order's own time is applied.
TEST_F(OrderStatus, ALowerEventIDAtTheOrdersOwnTimeIsApplied) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  KrovanOrderRec sameTime = Report(5, c_dtFirstReport, bstPartiallyFilled);
  EXPECT_TRUE(order->m_Events.Apply(TOrderEvent::Report(sameTime)).bTookPart);
  EXPECT_EQ(order->Status(), bstPartiallyFilled);
  EXPECT_EQ(order->LastEventID(), 5);
  EXPECT_EQ(order->m_Events.LogCount(), 0);
  EXPECT_EQ(m_Log.Count(c_sDiscarded), 0) << m_Log.Text();
}

// Only a new order that the server has not answered awaits its first answer: not one that the server acknowledged,
// whose cancel or change also puts it in ClientCreated, nor one that ended as never created.
TEST_F(OrderStatus, OnlyANewOrderWithoutAnAnswerAwaitsItsFirstAnswer) {
  struct TCase {
    const char* strName;
    std::function<std::unique_ptr<TRoteamentoOrder>()> Make;
    TOrderStatus Status;
    bool bAwaits;
  };
  const TCase cases[] = {
      {"a new request", [&] { return NewRequest(0); }, bstClientCreated, true},
      {"a new request the server refused",
       [&] {
         auto order = NewRequest(0);
         order->m_Events.Apply(TOrderEvent::Result(Result(5, mrcRejectedKrovan)));
         return order;
       },
       bstOrderNotCreated, false},
      {"a new request marked never created",
       [&] {
         auto order = NewRequest(0);
         order->m_Events.Apply(TOrderEvent::StatusMark(bstOrderNotCreated));
         return order;
       },
       bstOrderNotCreated, false},
      {"an acknowledged order", [&] { return FromReport(Report(7, c_dtFirstReport)); }, bstNew, false},
      {"an acknowledged order with a cancel pending",
       [&] {
         auto order = FromReport(Report(7, c_dtFirstReport));
         order->m_Events.Apply(TOrderEvent::Cancel(11));
         return order;
       },
       bstClientCreated, false},
      {"an acknowledged order with a change pending",
       [&] {
         auto order = FromReport(Report(7, c_dtFirstReport));
         order->m_Events.Apply(TOrderEvent::Change(11, {.nQtd = 50, .dPrice = 9, .dStopPrice = 0}));
         return order;
       },
       bstClientCreated, false},
  };
  for (const TCase& c : cases) {
    const auto order = c.Make();
    EXPECT_EQ(order->Status(), c.Status) << c.strName;
    EXPECT_EQ(order->m_Events.AwaitsFirstAnswer(), c.bAwaits) << c.strName;
  }
}

// A replacing report names the order anew: its client order id and both order ids are the report's.
TEST_F(OrderStatus, AReportBringsTheOrdersNewIDs) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  KrovanOrderRec replaced = Report(8, c_dtFirstReport);
  replaced.strClOrdID = "C2";
  replaced.strOrderID = "O2";
  replaced.strSecondaryOrderID = "S2";
  order->m_Events.Apply(TOrderEvent::Report(replaced));
  EXPECT_EQ(std::tuple(order->ClOrdID(), order->OrderID(), order->SecondaryOrderID()), std::tuple("C2", "O2", "S2"));
}

// A result that is not a refusal still changes the order's message, and so its checksum.
TEST_F(OrderStatus, AResultsTextChangesTheChecksum) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  const std::uint32_t checksum = order->m_Checksum.Checksum();
  order->m_Events.Apply(TOrderEvent::Result(Result(10, mrcSentToKrovan, "on its way")));
  EXPECT_EQ(order->m_Details.m_strMessage, "on its way");
  EXPECT_NE(order->m_Checksum.Checksum(), checksum);
}

// A change request says so in the order's message and remembers how much was executed when it was asked.
TEST_F(OrderStatus, AChangeRequestTellsItsCreationAndKeepsTheExecutedQuantity) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  KrovanOrderRec partial = Report(8, c_dtFirstReport, bstPartiallyFilled);
  partial.nCumQtd = 30;
  partial.nLeavesQtd = 70;
  order->m_Events.Apply(TOrderEvent::Report(partial));
  ASSERT_EQ(order->PrevTradedQtd(), 0);
  ASSERT_TRUE(order->m_Events.Apply(TOrderEvent::Change(11, {.nQtd = 80, .dPrice = 9.5, .dStopPrice = 0})));
  EXPECT_EQ(order->m_Details.m_strMessage, "Creation of modification");
  EXPECT_EQ(order->PrevTradedQtd(), 30);
  EXPECT_EQ(order->Status(), bstClientCreated);
}

// The kept copy carries neither commission, route nor trading session; an undo must not blank them.
TEST_F(OrderStatus, RejectedCancelRestoresTheOrderAsItWas) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  const std::uint32_t checksum = order->m_Checksum.Checksum();
  ASSERT_TRUE(order->m_Events.Apply(TOrderEvent::Cancel(11)));
  EXPECT_NE(order->m_Checksum.Checksum(), checksum) << "the status and the message are in the checksum";
  EXPECT_EQ(order->Status(), bstClientCreated);
  EXPECT_EQ(order->m_Events.ChangingQtd(), 0);
  EXPECT_EQ(order->m_Details.m_strMessage, "Cancel creation");
  EXPECT_FALSE(order->m_Events.Apply(TOrderEvent::Cancel(12)));
  EXPECT_FALSE(order->m_Events.Apply(TOrderEvent::Change(12, {.nQtd = 50, .dPrice = 9, .dStopPrice = 0})));

  order->m_Events.Apply(TOrderEvent::Result(Result(11, mrcRejectedBroker)));
  EXPECT_EQ(order->Status(), bstNew);
  EXPECT_EQ(order->Price(), 10);
  EXPECT_EQ(order->Qtd(), 100);
  EXPECT_EQ(order->m_Details.m_strMessage, "accepted");
  EXPECT_EQ(order->CommissionValue(), 1.5);
  EXPECT_EQ(order->Route(), "R1");
  EXPECT_EQ(order->TradingSession(), "S1");
  EXPECT_EQ(order->m_Events.MessageResult(), mrcRejectedBroker);
  EXPECT_EQ(order->m_Events.ChangingQtd(), -1);
  EXPECT_EQ(order->m_Events.LastCopy(), nullptr);
  EXPECT_EQ(order->CloseDate(), 0);
  EXPECT_EQ(order->m_Checksum.Checksum(), checksum);
}

// An order made from a request asks once whether its asset trades below zero: a roll (known here by its ticker's form)
// has -999999 for its missing loss price and may stop at -5, so its open quantity is valued at the stop; a share has
// -1 and its stop at -5 is no price. A stop order takes its loss from the price and asks only about the stop.
TEST_F(OrderStatus, ARequestsMissingLossAndItsStopFollowWhetherTheAssetTradesBelowZero) {
  struct TCase {
    TAssetIdentifier AssetID;
    TOrderType TipoOrdem;
    double dExpectedLoss;
    bool bValuedAtStop;
  };
  const TAssetIdentifier roll{"WDOF25G25", 'F'};
  const TAssetIdentifier share{"PETR4", 'B'};
  for (const TCase& c :
       {TCase{roll, TOrderType::botLimit, -999999, true}, TCase{roll, TOrderType::botStopLimit, 10, true},
        TCase{share, TOrderType::botLimit, -1, false}, TCase{share, TOrderType::botStopLimit, 10, false}}) {
    SCOPED_TRACE(c.AssetID.strTicker + " " + ToString(c.TipoOrdem));
    const SendOrderRec request{.AssetID = c.AssetID,
                               .dPrice = 10,
                               .dStopPrice = -5,
                               .nQtd = 100,
                               .TipoOrdem = c.TipoOrdem,
                               .Side = TOrderSide::bosBuy,
                               .bifValidade = TOrderValidity::btfDay};
    const TRoteamentoOrder order(m_Account.OrderServices(), request, {.nMessageID = 5, .nVelmarID = 77});
    EXPECT_EQ(order.LossPrice(), c.dExpectedLoss);
    ASSERT_NE(order.TotalValue(), 0);
    EXPECT_DOUBLE_EQ(order.TotalLeaveValue(), c.bValuedAtStop ? -order.TotalValue() / 2 : order.TotalValue());
  }
}

TEST_F(OrderStatus, AcceptedReportEndsTheUndoSoALaterRejectionMeansNotCreated) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  ASSERT_TRUE(order->m_Events.Apply(TOrderEvent::Change(11, {.nQtd = 50, .dPrice = 9.5, .dStopPrice = 0})));
  EXPECT_EQ(order->m_Events.ChangingPrice(), 9.5);
  EXPECT_EQ(order->m_Events.ChangingQtd(), 50);

  KrovanOrderRec replaced = Report(8, c_dtFirstReport + 1.0 / 24);
  replaced.nMessageID = 11;
  replaced.ExecType = TReportExecType::retReplace;
  order->m_Events.Apply(TOrderEvent::Report(replaced));
  EXPECT_EQ(order->m_Events.LastCopy(), nullptr);
  EXPECT_EQ(order->m_Events.ChangingPrice(), -1.0);

  order->m_Events.Apply(TOrderEvent::Result(Result(11, mrcRejectedBroker)));
  EXPECT_EQ(order->Status(), bstOrderNotCreated);
  EXPECT_EQ(order->CloseDate(), GetServerDateTime());
  EXPECT_EQ(order->m_Details.m_strMessage, "refused");
}

// Without the asset's details a unit of quantity is one share: 100 at 10 is worth 1000.
TEST_F(OrderStatus, NewRequestValuesItsOpenQuantityAtAUsableStopPrice) {
  const auto withStop = NewRequest(9.5);
  EXPECT_EQ(withStop->TotalValue(), 1000);
  EXPECT_EQ(withStop->TotalLeaveValue(), 950);
  EXPECT_EQ(withStop->StopLossPrice(), 9.5);
  EXPECT_EQ(withStop->CancelingAssetID(), withStop->AssetID());
  EXPECT_EQ(NewRequest(0)->TotalLeaveValue(), 1000);
  EXPECT_EQ(m_Log.Count("#Silent#"), 0);

  EXPECT_EQ(NewRequest(0, 6)->HedgeID(), 0);
  EXPECT_EQ(m_Log.Count("TRoteamentoOrder.Create2 Garbage HedgeID=6 "), 1) << m_Log.Text();
}

TEST_F(OrderStatus, ANewOrderTellsItsCreationInTheLanguageInUse) {
  EXPECT_EQ(NewRequest(0)->m_Details.m_strMessage, "Creation");
  UseLanguage(TVelmarLanguage::PT_BR);
  EXPECT_EQ(NewRequest(0)->m_Details.m_strMessage, "Criação");
  ReleaseTranslator();
  UseLanguage(TVelmarLanguage::ES_ES);
  EXPECT_EQ(NewRequest(0)->m_Details.m_strMessage, "Creación");
  UseLanguage(TVelmarLanguage::EN_US);
  EXPECT_EQ(NewRequest(0)->m_Details.m_strMessage, "Creation");
}

TEST_F(OrderStatus, RejectedNewOrderEndsNotCreatedWithACloseDate) {
  const auto created = NewRequest(0);
  TRoteamentoOrder& order = *created;
  EXPECT_EQ(order.Status(), bstClientCreated);
  EXPECT_EQ(order.m_Details.m_strMessage, "Creation");
  EXPECT_EQ(order.Date(), c_dtNow);

  order.m_Events.Apply(TOrderEvent::Result(Result(5, mrcSentToKrovanProxy, "queued")));
  EXPECT_EQ(order.Status(), bstClientCreated);
  EXPECT_EQ(order.m_Details.m_strMessage, "queued");

  m_Clock.Advance(std::chrono::seconds(30));
  order.m_Events.Apply(TOrderEvent::Result(Result(5, mrcRejectedKrovan)));
  EXPECT_EQ(order.Status(), bstOrderNotCreated);
  EXPECT_EQ(order.CloseDate(), GetServerDateTime());
  EXPECT_GT(order.CloseDate(), order.Date());
}

TEST_F(OrderStatus, ResultsOfOtherRequestsAndRejectionsOfFinalOrdersChangeNoStatus) {
  const auto filled = FromReport(Report(7, c_dtFirstReport, bstFilled));
  filled->m_Events.Apply(TOrderEvent::Result(Result(99, mrcRejectedMarket)));
  EXPECT_EQ(filled->m_Details.m_strMessage, "accepted");

  filled->m_Events.Apply(TOrderEvent::Result(Result(10, mrcRejectedMarket)));
  EXPECT_EQ(filled->Status(), bstFilled);
  EXPECT_EQ(filled->CloseDate(), 0);
  EXPECT_EQ(filled->m_Details.m_strMessage, "refused");
}

// Each change of status is stamped with the monotonic clock.
TEST_F(OrderStatus, EveryStatusChangeIsStamped) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  m_Clock.Advance(std::chrono::seconds(5));
  const std::int64_t reported = GetNanoTickCount();
  KrovanOrderRec filled = Report(8, c_dtFirstReport, bstFilled);
  order->m_Events.Apply(TOrderEvent::Report(filled));
  EXPECT_EQ(order->m_Events.ClockLastStatus(), reported);
  m_Clock.Advance(std::chrono::seconds(5));
  order->m_Events.Apply(TOrderEvent::StatusMark(bstOrderNotCreated));
  EXPECT_EQ(order->m_Events.ClockLastStatus(), reported + 5 * NanosPerSecond);
}

TEST_F(OrderStatus, OnlyNotCreatedIsSetFromOutsideAndItClosesAtTheCreationDate) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  order->m_Events.Apply(TOrderEvent::StatusMark(bstCanceled));
  EXPECT_EQ(order->Status(), bstNew);

  order->m_Events.Apply(TOrderEvent::StatusMark(bstOrderNotCreated));
  EXPECT_EQ(order->Status(), bstOrderNotCreated);
  EXPECT_EQ(Ord(order->m_Details.m_ExecType), 200);
  EXPECT_EQ(order->m_Details.m_strMessage, "Order not created");
  EXPECT_EQ(order->CloseDate(), c_dtFirstReport);
}

// A trade report ends no pending change: its price stays, though the quantity is reset by every report.
TEST_F(OrderStatus, TradeExecutionKeepsThePendingChangePrice) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  ASSERT_TRUE(order->m_Events.Apply(TOrderEvent::Change(11, {.nQtd = 50, .dPrice = 9.5, .dStopPrice = 9.0})));
  KrovanOrderRec trade = Report(8, c_dtFirstReport + 1.0 / 24, bstPartiallyFilled);
  trade.ExecType = TReportExecType::retTrade;
  trade.nCumQtd = 30;
  order->m_Events.Apply(TOrderEvent::Report(trade));
  EXPECT_EQ(order->m_Events.ChangingPrice(), 9.5);
  EXPECT_EQ(order->m_Events.ChangingStopPrice(), 9.0);
  EXPECT_EQ(order->m_Events.ChangingQtd(), -1);
  EXPECT_TRUE(order->m_Events.NewTrade());
  EXPECT_EQ(order->PrevTradedQtd(), 0);
}

// An order loses its place in the book's queue when its price moves or its quantity grows, and only while it is
// active; otherwise its queue time is at least its creation.
TEST_F(OrderStatus, QueueTimeFollowsPriceAndQuantityRises) {
  const TDateTime t1 = c_dtFirstReport + 1.0 / 24;
  const TDateTime t2 = c_dtFirstReport + 2.0 / 24;
  const TDateTime t3 = c_dtFirstReport + 3.0 / 24;
  const auto order = FromReport(Report(7, c_dtFirstReport));
  EXPECT_EQ(order->LastQueueEvent(), c_dtFirstReport);
  EXPECT_TRUE(order->QueueChanged());

  struct TStep {
    const char* what;
    double dPrice;
    std::int64_t nQtd;
    TOrderStatus status;
    TDateTime dtReport;
    TDateTime dtExpected;
  };
  const TStep steps[] = {
      {"a smaller quantity keeps the place", 10, 80, bstNew, t1, c_dtFirstReport},
      {"a new price loses it", 10.5, 80, bstNew, t1, t1},
      {"a report that changes neither keeps it", 10.5, 80, bstNew, t2, t1},
      {"a larger quantity loses it", 10.5, 90, bstNew, t2, t2},
      {"an order that is no longer active keeps it", 11, 90, bstFilled, t3, t2},
  };
  std::int64_t nEventID = 7;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    KrovanOrderRec report = Report(++nEventID, step.dtReport);
    report.dPrice = step.dPrice;
    report.nQtd = step.nQtd;
    report.Status = step.status;
    order->m_Events.Apply(TOrderEvent::Report(report));
    EXPECT_EQ(order->LastQueueEvent(), step.dtExpected);
  }
}

// The values follow the report's quantities; a closing type of 255 and a strategy id of -2 leave the order's own.
TEST_F(OrderStatus, AReportValuesItsQuantitiesAndKeepsWhatItBringsNoNewsOf) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  KrovanOrderRec stop = Report(8, c_dtFirstReport, bstPartiallyFilled);
  stop.sStopPrice = 9.5;
  stop.nLeavesQtd = 60;
  stop.nCumQtd = 40;
  stop.sAvgPrice = 10.25;
  stop.octClosing = TOrderClosingType::octFullClosing;
  stop.nStrategyID = 33;
  stop.strMEMO = "memo";
  order->m_Events.Apply(TOrderEvent::Report(stop));
  EXPECT_DOUBLE_EQ(order->TotalValue(), 1000);       // 100 at 10
  EXPECT_DOUBLE_EQ(order->TotalLeaveValue(), 570);   // 60 at the stop price of 9.5
  EXPECT_DOUBLE_EQ(order->TotalTradedValue(), 410);  // 40 at 10.25
  EXPECT_EQ(order->m_Details.m_octClosing, TOrderClosingType::octFullClosing);
  EXPECT_EQ(order->StrategyID(), 33);
  EXPECT_EQ(order->Memo(), "memo");

  KrovanOrderRec noNews = Report(9, c_dtFirstReport, bstPartiallyFilled);
  noNews.nLeavesQtd = 50;
  noNews.nCumQtd = 50;
  noNews.sAvgPrice = 10;
  noNews.octClosing = TOrderClosingType{255};
  noNews.nStrategyID = -2;
  order->m_Events.Apply(TOrderEvent::Report(noNews));
  EXPECT_DOUBLE_EQ(order->TotalLeaveValue(), 500);  // no stop: 50 at the price of 10
  EXPECT_DOUBLE_EQ(order->TotalTradedValue(), 500);
  EXPECT_EQ(order->PrevTradedQtd(), 40);
  EXPECT_TRUE(order->m_Events.NewTrade());
  EXPECT_EQ(order->m_Details.m_octClosing, TOrderClosingType::octFullClosing);
  EXPECT_EQ(order->StrategyID(), 33);
  EXPECT_EQ(order->Memo(), "");

  KrovanOrderRec same = Report(10, c_dtFirstReport, bstPartiallyFilled);
  same.nLeavesQtd = 50;
  same.nCumQtd = 50;
  order->m_Events.Apply(TOrderEvent::Report(same));
  EXPECT_FALSE(order->m_Events.NewTrade()) << "nothing more was executed";
}

// A report carries the order's hedge and task, its stops and gains; a hedge id above 5 is kept when the order had one.
TEST_F(OrderStatus, AReportBringsItsHedgeTaskStopsAndGains) {
  KrovanOrderRec first = Report(7, c_dtFirstReport);
  first.nHedgeID = 2;
  const auto order = FromReport(first);
  ASSERT_EQ(order->HedgeID(), 2);

  KrovanOrderRec report = Report(8, c_dtFirstReport);
  report.nHedgeID = 9;
  report.nTaskID = 44;
  report.sStopPrice = 9.6;
  report.sStopLossPrice = 9.5;
  report.sLossPrice = 9.4;
  report.sStopGainPrice = 11.5;
  report.sGainPrice = 11.6;
  report.StopTriggeredSide = 2;
  order->m_Events.Apply(TOrderEvent::Report(report));
  EXPECT_EQ(order->HedgeID(), 9);
  EXPECT_EQ(report.nHedgeID, 9);
  EXPECT_EQ(m_Log.Count("#Silent#"), 0) << m_Log.Text();
  EXPECT_EQ(order->TaskID(), 44);
  EXPECT_EQ(order->StopPrice(), 9.6);
  EXPECT_EQ(order->StopLossPrice(), 9.5);
  EXPECT_EQ(order->LossPrice(), 9.4);
  EXPECT_EQ(order->StopGainPrice(), 11.5);
  EXPECT_EQ(order->GainPrice(), 11.6);
  EXPECT_EQ(order->m_Entry.m_StopTriggeredSide, 2);
}

// A report brings every term of the order and where it came from, not only its status and quantities.
TEST_F(OrderStatus, AReportBringsItsTermsDatesAndOrigin) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  KrovanOrderRec report = Report(8, c_dtFirstReport + 1.0 / 24);
  report.nMaxFloor = 20;
  report.Validade = TOrderValidity::btfGoodTillDate;
  report.dtValidityDate = EncodeDate(2027, 1, 15);
  report.TipoOrdem = TOrderType::botStopLimit;
  report.Side = TOrderSide::bosSell;
  report.dtCreationDate = c_dtFirstReport - 1.0 / 24;
  report.dtCloseDate = c_dtFirstReport + 2.0 / 24;
  report.strTitular = "Ana Lima";
  report.nGroupID = 12;
  report.ExecType = TReportExecType::retReplace;
  report.ostOrigin = TOrderOrigin::ostDLL;
  report.ostFirstOrigin = TOrderOrigin::ostDomPanel;
  report.nWalletID = 31;
  report.brrRejectReason = 4;
  report.strOperatorID = "op";
  report.strCrossID = "X1";
  report.strSenderName = "desk";
  order->m_Events.Apply(TOrderEvent::Report(report));
  EXPECT_EQ(order->MaxFloor(), 20);
  EXPECT_EQ(order->m_Entry.m_Validade, TOrderValidity::btfGoodTillDate);
  EXPECT_EQ(order->ValidityDate(), EncodeDate(2027, 1, 15));
  EXPECT_EQ(order->m_Entry.m_TipoOrdem, TOrderType::botStopLimit);
  EXPECT_EQ(order->m_Entry.m_Side, TOrderSide::bosSell);
  EXPECT_EQ(order->Date(), c_dtFirstReport - 1.0 / 24);
  EXPECT_EQ(order->LastUpdate(), c_dtFirstReport + 1.0 / 24);
  EXPECT_EQ(order->CloseDate(), c_dtFirstReport + 2.0 / 24);
  EXPECT_EQ(order->m_Details.m_strTitular, "Ana Lima");
  EXPECT_EQ(order->Titular(), "Maria Silva");  // the account's holder comes first
  EXPECT_EQ(order->GroupID(), 12);
  EXPECT_EQ(Ord(order->m_Details.m_ExecType), 5);
  EXPECT_EQ(order->m_Details.m_ostOrigin, TOrderOrigin::ostDLL);
  EXPECT_EQ(order->m_Details.m_ostFirstOrigin, TOrderOrigin::ostDomPanel);
  EXPECT_EQ(order->WalletID(), 31);
  EXPECT_EQ(order->m_Details.m_brrRejectReason, 4);
  EXPECT_EQ(order->OperatorID(), "op");
  EXPECT_EQ(order->CrossID(), "X1");
  EXPECT_EQ(order->SenderName(), "desk");
}

TEST_F(OrderStatus, GarbageHedgeIDIsReportedOnceAndReplacedByZero) {
  KrovanOrderRec report = Report(7, c_dtFirstReport);
  report.nHedgeID = 7;
  TRoteamentoOrder order(m_Account.OrderServices(), &report);
  EXPECT_EQ(order.HedgeID(), 0);
  EXPECT_EQ(report.nHedgeID, 0);
  EXPECT_EQ(m_Log.Count("#Silent#"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("TRoteamentoOrder.Create Garbage HedgeID=7 "), 1) << m_Log.Text();
}

TEST_F(OrderStatus, GarbageBrokerageIsReplacedByZero) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  KrovanOrderRec report = Report(8, c_dtFirstReport);
  report.curBrokerage = Currency{10'001 * Currency::c_Scale};
  order->m_Events.Apply(TOrderEvent::Report(report));
  EXPECT_EQ(order->m_Details.m_curBrokerage.nUnits, 0);
  EXPECT_EQ(m_Log.Count("TRoteamentoOrder.UpdateOrder Garbage HedgeID=0 "), 1) << m_Log.Text();
}

// A brokerage of up to 10,000 either way is a real one.
TEST_F(OrderStatus, ABrokerageAtTheLimitIsKept) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  for (const std::int64_t units : {10'000 * Currency::c_Scale, -10'000 * Currency::c_Scale}) {
    KrovanOrderRec report = Report(8, c_dtFirstReport);
    report.curBrokerage = Currency{units};
    order->m_Events.Apply(TOrderEvent::Report(report));
    EXPECT_EQ(order->m_Details.m_curBrokerage.nUnits, units);
  }
  EXPECT_EQ(m_Log.Count("Garbage"), 0) << m_Log.Text();
}

TEST_F(OrderStatus, CanceledReportWithTradesIsReportedOnce) {
  TStatisticCapture statistics;
  KrovanOrderRec report = Report(7, c_dtFirstReport, bstCanceled);
  report.lstTrade = {{.dtDate = c_dtFirstReport, .dPrice = 10, .nQtd = 10, .TradeType = TExecutionType::extTrade},
                     {.dtDate = c_dtFirstReport, .dPrice = 10, .nQtd = 20, .TradeType = TExecutionType::extTrade}};
  const auto order = FromReport(report);
  ASSERT_NE(order->m_Executions.ExecutionList(), nullptr);
  EXPECT_EQ(order->m_Executions.ExecutionList()->size(), 2U);
  EXPECT_EQ(statistics.Named("WarnToDeveloper"),
            std::vector<std::string>{"Ordem cancelada com trades na lista|C1|4321"});
}

TEST_F(OrderStatus, CustomTextReplacesTheServerText) {
  const auto order = FromReport(Report(7, c_dtFirstReport));
  EXPECT_EQ(order->TextMessage(), "accepted");
  order->SetCustomTextMessage("mine");
  EXPECT_EQ(order->TextMessage(), "mine");
}

TEST_F(OrderStatus, StatusSidesForTheLog) {
  EXPECT_EQ(TOrderEvents::StatusOwnerToString(bstKrovanCreated), "Krovan");
  EXPECT_EQ(TOrderEvents::StatusOwnerToString(bstBrokerSent), "KrovanSentToBroker");
  EXPECT_EQ(TOrderEvents::StatusOwnerToString(bstOrderNotCreated), "Plataform");
  EXPECT_EQ(TOrderEvents::StatusOwnerToString(TOrderStatus{150}), "Broker");
}

// A report whose brokerage is beyond 10 000 in either direction is garbage from a misread frame: it is reported once,
// and the order starts with the brokerage and the hedge id at 0.
TEST_F(OrderStatus, AReportWithAGarbageBrokerageCreatesAnOrderWithNoneAndHedgeZero) {
  for (const std::int64_t units : {10'000 * Currency::c_Scale + 1, -10'000 * Currency::c_Scale - 1}) {
    m_Log.Take();
    KrovanOrderRec report = Report(7, c_dtFirstReport);
    report.curBrokerage = Currency{units};
    report.nHedgeID = 3;
    const TRoteamentoOrder order(m_Account.OrderServices(), &report);
    EXPECT_EQ(order.m_Details.m_curBrokerage.nUnits, 0) << units;
    EXPECT_EQ(order.HedgeID(), 0) << units;
    EXPECT_EQ(m_Log.Count("TRoteamentoOrder.Create Garbage HedgeID=3 "), 1) << m_Log.Text();
  }
  KrovanOrderRec edge = Report(7, c_dtFirstReport);
  edge.curBrokerage = Currency{-10'000 * Currency::c_Scale};
  edge.nHedgeID = -1;
  const TRoteamentoOrder order(m_Account.OrderServices(), &edge);
  EXPECT_EQ(order.m_Details.m_curBrokerage.nUnits, -10'000 * Currency::c_Scale);
  EXPECT_EQ(order.HedgeID(), -1);
}

// An order of the counter source is tied up while it works at the broker, not once it ended or while it travels.
TEST_F(OrderStatus, OnlyAWorkingCounterOrderIsTiedUp) {
  const struct {
    TDumbarSourceType source;
    TOrderStatus status;
    bool bTied;
  } cases[] = {
      {TDumbarSourceType::cstContra, bstNew, true},
      {TDumbarSourceType::cstContra, bstPartiallyFilled, true},
      {TDumbarSourceType::cstContra, bstFilled, false},
      {TDumbarSourceType::cstContra, bstCanceled, false},
      {TDumbarSourceType::cstContra, bstPendingNew, false},
      {TDumbarSourceType::cstContra, bstPendingReplace, false},
      {TDumbarSourceType::cstContra, bstDelayFixGateway, false},
      {TDumbarSourceType::cstUnknown, bstNew, false},
  };
  for (const auto& c : cases) {
    KrovanOrderRec report = Report(7, c_dtFirstReport, c.status);
    report.cstDumbarSource = c.source;
    EXPECT_EQ(FromReport(report)->IsEncilhado(), c.bTied) << ToString(c.source) << " " << ToString(c.status);
  }
}

// An order describes itself by its account: the broker and its feed, agent and test flag, the account's holder before
// the report's, its user type and currency; the sub-account and the wallet are the order's own.
TEST_F(OrderStatus, AnOrderDescribesItselfByItsAccount) {
  m_Orders.Broker().UpdateBrokerDefinition({.strNome = "Corretora", .nAgenteID = 308});
  KrovanOrderRec report = Report(7, c_dtFirstReport);
  report.strTitular = "Ana";
  report.strSubAccountID = "S1";
  report.nWalletID = 9;
  const auto order = FromReport(report);
  const TAccountDescription desc = order->AccDesc();
  EXPECT_EQ(desc.nCorretoraID, 12);
  EXPECT_EQ(desc.strAccountID, "4321");
  EXPECT_EQ(desc.strSubAccountID, "S1");
  EXPECT_EQ(desc.nWalletID, 9);
  EXPECT_EQ(desc.ftFeedID, TFeedType::ftDefault);
  EXPECT_EQ(desc.strTitular, "Maria Silva");
  EXPECT_EQ(desc.strSubTitular, "");  // the account knows no sub-account S1
  EXPECT_FALSE(desc.bCorretoraIsTest);
  EXPECT_EQ(desc.utUserType, TUserType::utOwner);
  EXPECT_EQ(static_cast<std::uint8_t>(desc.pcCurrency), 1);
  EXPECT_EQ(order->Agent(), 308);
  EXPECT_TRUE(order->CanEditStopPrice());  // a broker that gives no permissions lets its stops be edited

  // An account without a holder's name leaves the report's.
  TOrderAccount nameless(m_Owner.Manager(), 12, "4321", "");
  EXPECT_EQ(TRoteamentoOrder(nameless.Account().OrderServices(), &report).AccDesc().strTitular, "Ana");
}

// The report built from an order carries what the order keeps, and none of what it does not.
TEST_F(OrderStatus, TheReportOfAnOrderCarriesItsFieldsAndExecutionsButNoCommissionOrRoute) {
  KrovanOrderRec report = Report(7, c_dtFirstReport, bstPartiallyFilled);
  report.nCumQtd = 30;
  report.nLeavesQtd = 70;
  report.sAvgPrice = 9.9;
  report.nTaskID = 4;
  report.strMEMO = "memo";
  report.lstTrade = {
      {.dtDate = c_dtFirstReport, .dPrice = 9.9, .nQtd = 30, .TradeType = TExecutionType::extTrade, .strExecID = "E1"}};
  const auto order = FromReport(report);
  const std::unique_ptr<KrovanOrderRec> built = order->GetKrovanOrderRec();
  EXPECT_EQ(built->strClOrdID, "C1");
  EXPECT_EQ(built->nVelmarID, 77);
  EXPECT_EQ(built->nMessageID, 10);
  EXPECT_EQ(built->nCumQtd, 30);
  EXPECT_EQ(built->nLeavesQtd, 70);
  EXPECT_EQ(built->sAvgPrice, 9.9);
  EXPECT_EQ(built->nEventID, 7);
  EXPECT_EQ(built->nTaskID, 4);
  EXPECT_EQ(built->strMEMO, "memo");
  EXPECT_EQ(built->Status, bstPartiallyFilled);
  EXPECT_EQ(built->dCommissionValue, 0);
  EXPECT_EQ(built->strRoute, "");
  EXPECT_EQ(built->strSenderCompID, "");
  ASSERT_EQ(built->lstTrade.size(), 1u);
  EXPECT_EQ(built->lstTrade[0].nQtd, 30);
  EXPECT_EQ(built->lstTrade[0].strExecID, "E1");
}

// Every event goes through the one entry, which tells whether the order took part in it, and only the events that the
// status log follows write to it, each under the name of its step.
TEST_F(OrderStatus, EachEventTellsWhetherTheOrderTookPartAndLogsItsStep) {
  const bool optional = g_bOptionalRoutingLog.exchange(true);
  const auto order = FromReport(Report(7, c_dtFirstReport + 1.0 / 24));
  m_Log.Take();
  KrovanOrderRec stale = Report(5, c_dtFirstReport, bstFilled);
  const KrovanMessageResultRec other = Result(99, mrcAccepted);
  const KrovanMessageResultRec own = Result(10, mrcAccepted, "taken");
  struct TStep {
    TOrderEvent Event;
    bool bTakesPart;
    TOrderStatus After;
    const char* strSetFrom;  // of the status line that the step writes, or none
  };
  const TStep steps[] = {
      {TOrderEvent::Report(stale), false, bstNew, nullptr},
      {TOrderEvent::Result(other), false, bstNew, nullptr},
      {TOrderEvent::Result(own), true, bstNew, nullptr},
      {TOrderEvent::Cancel(11), true, bstClientCreated, "SetFrom=AddCancel"},
      {TOrderEvent::Cancel(12), false, bstClientCreated, nullptr},
      {TOrderEvent::Change(12, {.nQtd = 50, .dPrice = 9, .dStopPrice = 0}), false, bstClientCreated, nullptr},
      {TOrderEvent::StatusMark(bstCanceled), false, bstClientCreated, nullptr},
      {TOrderEvent::StatusMark(bstOrderNotCreated), true, bstOrderNotCreated, "SetFrom=UpdateOrderStatus"},
      {TOrderEvent::Restored(bstFilled), true, bstFilled, nullptr},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(EnumName(step.Event.Kind));
    EXPECT_EQ(order->m_Events.Apply(step.Event), step.bTakesPart);
    EXPECT_EQ(order->Status(), step.After);
    const std::vector<std::string> lines = m_Log.Take();
    const auto statusLines = std::ranges::count_if(
        lines, [](const std::string& line) { return line.starts_with("#Structured#TRoteamentoOrder.SetStatus"); });
    EXPECT_EQ(statusLines, step.strSetFrom ? 1 : 0);
    if (step.strSetFrom) {
      EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& line) { return line.ends_with(step.strSetFrom); }));
    }
  }
  EXPECT_EQ(order->TextMessage(), "Order not created");
  g_bOptionalRoutingLog = optional;
}

// What each event applied says whether the order's figures follow it: every report and request, taken or not, and a
// result only when it refuses, whether it undoes a request, answers another or meets a final status, which it keeps;
// never a mark or a status read back.
TEST_F(OrderStatus, TheFiguresFollowEachReportAndRequestAndOnlyARefusingResult) {
  const auto order = FromReport(Report(7, c_dtFirstReport + 1.0 / 24));
  KrovanOrderRec stale = Report(5, c_dtFirstReport, bstFilled);
  const KrovanMessageResultRec accepted = Result(10, mrcAccepted, "taken");
  const KrovanMessageResultRec otherRefused = Result(99, mrcRejectedBroker);
  const KrovanMessageResultRec cancelRefused = Result(11, mrcRejectedBroker);
  const KrovanMessageResultRec lateRefusal = Result(10, mrcRejectedKrovan);  // the undo took back id 10
  struct TStep {
    TOrderEvent Event;
    bool bTakesPart;
    bool bFiguresFollow;
    TOrderStatus After;
  };
  const TStep steps[] = {
      {TOrderEvent::Report(stale), false, true, bstNew},
      {TOrderEvent::Result(accepted), true, false, bstNew},
      {TOrderEvent::Result(otherRefused), false, true, bstNew},
      {TOrderEvent::Cancel(11), true, true, bstClientCreated},
      {TOrderEvent::Cancel(12), false, true, bstClientCreated},
      {TOrderEvent::Result(cancelRefused), true, true, bstNew},
      {TOrderEvent::Restored(bstFilled), true, false, bstFilled},
      {TOrderEvent::Result(lateRefusal), true, true, bstFilled},
      {TOrderEvent::StatusMark(bstOrderNotCreated), true, false, bstOrderNotCreated},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(EnumName(step.Event.Kind));
    const TOrderApplied applied = order->m_Events.Apply(step.Event);
    EXPECT_EQ(applied.bTookPart, step.bTakesPart);
    EXPECT_EQ(applied.bFiguresFollow, step.bFiguresFollow);
    EXPECT_EQ(order->Status(), step.After);
  }
}

}  // namespace
}  // namespace velmar::test

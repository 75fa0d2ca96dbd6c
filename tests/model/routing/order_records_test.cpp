#include "model/routing/order_records.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "logging/structured_log.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_requests.h"
#include "platform/text.h"

namespace velmar {
namespace {

TEST(OrderNames, FollowTheWireValues) {
  const std::pair<std::string, const char*> cases[] = {
      {ToString(TOrderSide{0}), "0"},
      {ToString(TOrderSide{16}), "Borrow"},
      {ToString(TOrderSide{17}), "17"},
      {ToString(TOrderSide{200}), "Unknown"},
      {ToString(TOrderType{25}), "WalletTransfer"},
      {ToString(TOrderType{26}), "Unknown"},
      {ToString(TOrderType{28}), "MarketOnAution"},
      {ToString(TOrderStatus{16}), "Received"},
      {ToString(TOrderStatus{18}), "bstPartiallyFilledRejected"},
      {ToString(TOrderStatus{19}), "19"},
      {ToString(TOrderStatus{201}), "KrovanCreated"},
      {ToString(TOrderStatus{207}), "ScheduledOrder"},
      {ToString(TMessageResultCode{13}), "NeedUpdateFromServer"},
      {ToString(TMessageResultCode{56}), "SubAccountGroupInsertion"},
      {ToString(TMessageResultCode{81}), "RejectSubscriberAccount"},
      {ToString(TOCOOrderType{9}), "ooLoss"},
      {ValidityToString(TOrderValidity{201}), "GoodForAuction"},
      {TradeStrategyToString(TBrokerStrategyType{2}), "stUnknown"},
      {TradeStrategyToString(TBrokerStrategyType{1002}), "stDayTrade"},
      {ActionRequestTypeToString(TActionRequestType{5}), "artUnknown"},
      {OrderOriginToString(TOrderOrigin{20}), "MarketOrderManager"},
      {OrderOriginToString(TOrderOrigin{21}), "21"},
      {OrderOriginToString(TOrderOrigin{36}), "ostShortLocate"},
      {OrderOriginToString(TOrderOrigin{92}), "VoskChartTrading"},
      {OrderOriginToString(TOrderOrigin{114}), "MobileShareOrder"},
      {OrderOriginToString(TOrderOrigin{164}), "WebShareOrder"},
      {OrderOriginToString(TOrderOrigin{211}), "ostBrenicLanguageProcessor"},
      {OrderOriginToString(TOrderOrigin{217}), "ActionInverter"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(name, expected);
}

TEST(OrderNames, EveryValueHasACaption) {
  UseLanguage(TVelmarLanguage::EN_US);
  EXPECT_EQ(OrderTypeToCaption(TOrderType{28}), "Good For Auction");
  EXPECT_EQ(OrderOriginToString(TOrderOrigin{203}), "Broker");
  EXPECT_EQ(ToString(TDumbarSourceType{2}), "Fishing");
  EXPECT_EQ(ToString(TDumbarSourceType{8}), "Unknown");
  for (std::uint8_t code = 0; code <= 31; ++code) {
    EXPECT_NE(OrderTypeToCaption(TOrderType{code}), "DUMMY") << +code;
    EXPECT_NE(OrderClosingTypeToString(TOrderClosingType{code}), "DUMMY") << +code;
    EXPECT_NE(ToString(TDumbarSourceType{code}), "DUMMY") << +code;
  }
}

TEST(OrderReport, IsCorruptJustBeyondEachBound) {
  EXPECT_FALSE(IsCorruptKrovanOrderRec({.nMessageID = -10, .curBrokerage = {-100'000'000}, .nHedgeID = -1}));
  EXPECT_FALSE(IsCorruptKrovanOrderRec({.curBrokerage = {100'000'000}, .nHedgeID = 20}));
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.nHedgeID = 21}));
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.nHedgeID = -2}));
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.nMessageID = -11}));
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.curBrokerage = {100'000'001}}));
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.curBrokerage = {-100'000'001}}));
}

TEST(OrderReport, PrintsEachValueBehindItsLabel) {
  const KrovanOrderRec order{.nBrokerID = 12,
                             .strAccountID = "ACC",
                             .strSubAccountID = "SUB",
                             .lstTrade = {{}, {}},
                             .AssetID = {"PETR4", 'B'},
                             .strClOrdID = "cl",
                             .strOrderID = "broker",
                             .strSecondaryOrderID = "exchange",
                             .nMessageID = 7,
                             .nVelmarID = 8,
                             .dPrice = 30.5,
                             .nQtd = 300,
                             .TipoOrdem = TOrderType::botLimit,
                             .Status = TOrderStatus{19},
                             .sAvgPrice = 30.25,
                             .nCumQtd = 100,
                             .dtCreationDate = 45000.5,
                             .dtLastUpdate = 45001,
                             .dtCloseDate = 45002,
                             .sStopPrice = 1,
                             .sStopLossPrice = 2,
                             .sLossPrice = 3,
                             .sStopGainPrice = 4,
                             .sGainPrice = 5,
                             .ExecType = 70,
                             .TradeStrategy = TBrokerStrategyType::stDayTrade,
                             .curBrokerage = {25'000},
                             .nTaskID = 9,
                             .ostOrigin = TOrderOrigin::ostDLL,
                             .ostFirstOrigin = TOrderOrigin::ostMain,
                             .nWalletID = -1,
                             .dtSchedule = 45003,
                             .brrRejectReason = 6,
                             .nStrategyID = 10,
                             .nHedgeID = 11,
                             .nEventID = 13,
                             .nCallID = 14,
                             .strCrossID = "x"};

  EXPECT_EQ(
      KrovanOrderRecToString(order),
      "BrokerID=12 AccountID=ACC SubAccountID=SUB WalletID=-1 AssetID=PETR4_B_0 TradeCount=2 ClOrdID=cl "
      "OrderID=broker SecondaryOrderID=exchange Status=19 Origin=DLL FirstOrigin=Main MessageID=7 VelmarID=8 "
      "Price=30.50 AvgPrice=30.25 Qtd=300 AcumQtd=100 Brokerage=" +
          Format("%m", 2.5) +
          " CreationDate=2023/03/15 12:00:00.000 LastUpdate=2023/03/16 00:00:00.000 CloseDate=2023/03/17 00:00:00.000 "
          "ScheduledDate=2023/03/18 00:00:00.000 TipoOrdem=Limit HedgeID=11 EventID=13 CallID=14 CrossID=x TaskID=9 "
          "ExecType=70 TradeStrategy=1002 StrategyID=10 StopPrice=1.00 StopLossPrice=2.00 LossPrice=3.00 "
          "StopGainPrice=4.00 GainPrice=5.00 BrokerRejectReason=6");
}

TEST(OrderReport, CanBeLoggedWithADateThatIsNone) {
  EXPECT_TRUE(ContainsStr(KrovanOrderRecToString({.dtCloseDate = NaN}), " CloseDate=NAN "));
}

TEST(ActionRequest, KeepsItsStrategyWhenTheCallersChanges) {
  StrategyDefinitionRec definition{.lstLossRules = {{.dStopDelta = 5}}};
  const KrovanActionRec action{.pStrategy = definition};
  definition.lstLossRules[0].dStopDelta = 50;
  EXPECT_EQ(action.pStrategy->lstLossRules.at(0).dStopDelta, 5);
}

TEST(ZeroRequest, StartsWithoutQuantityPriceOrSide) {
  const ZeroOrderRec request;
  EXPECT_EQ(request.nParcQtd, -1);
  EXPECT_EQ(request.dPrice, -1);
  EXPECT_EQ(Ord(request.btfValidity), 200);
  EXPECT_EQ(Ord(request.bosSide), 200);
  EXPECT_EQ(request.ptPositionType, TPositionType::ptUndefined);
}

}  // namespace
}  // namespace velmar

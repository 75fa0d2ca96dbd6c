// The requests of the order road and of OCO strategies.
#include "routing/protocol/order_encoders.h"

#include "logging/log.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {

namespace {

void WritePrice(TKrovanWriter& out, double price, std::uint8_t protocolVersion) {
  if (protocolVersion >= c_nFirstVersionWithRealPrices) {
    out.Fields(price);
  } else {
    out.Fields(Currency::FromFloat(price));
  }
}

// What a new order and a change have in common, after the asset or the client order id:
//   price            int64 in ten-thousandths below the broker's version 3, double from it on
//   quantity         int64
//   validity         byte           TOrderValidity
//   validity date    double         a date-time
//   order type       byte           TOrderType
//   side             byte           TOrderSide
//   stop type        byte           TStopType
//   stop price       double
//   stop-loss price  double
//   loss price       double
//   stop-gain price  double
//   gain price       double
void WriteTerms(TKrovanWriter& out, const KrovanNewOrderRec& order, std::uint8_t protocolVersion) {
  WritePrice(out, order.dPrice, protocolVersion);
  out.Fields(order.nQtd, order.Validade, order.dtValidityDate, order.TipoOrdem, order.Side, order.TipoStop,
             order.dStopPrice, order.dStopLossPrice, order.dLossPrice, order.dStopGainPrice, order.dGainPrice);
}

void LogOrder(std::string_view encoder, const KrovanNewOrderRec& order, std::int64_t nTimeStamp) {
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.{} : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} TimeStamp={}", encoder,
      order.nBrokerID, order.strAccountID, order.strClOrdID, order.nMessageID, order.nVelmarID, nTimeStamp);
}

// The rules of one side of a bracket:
//   count                int32
//   and that many rules:
//     quantity ratio     double
//     order type         byte     TOrderType
//     price delta        double   the gain rule's price delta, or the loss rule's stop delta
//     stop delta         double   the same again
//     stop offset        double
//     price adjustment   byte     PriceAdjustType
//     stop rule follows  byte
//     stop rule          only when it follows: break-even and trailing flags, 2 bytes; break-even trigger and
//                        offset, trailing trigger, offset and step, 5 doubles; price adjustment, byte
// The one delta that counts for this side of the bracket fills both delta slots; a rule's stop template goes by
// name only on this side of the wire, and is not sent.
void WriteRules(TKrovanWriter& out, const std::vector<StrategyOrderRule>& rules, double StrategyOrderRule::*delta) {
  out.Fields(static_cast<std::int32_t>(rules.size()));
  for (const StrategyOrderRule& rule : rules) {
    out.Fields(rule.dQtdRatio, rule.OrderType, rule.*delta, rule.*delta, rule.dStopOffset, rule.PriceAdjust,
               rule.bUseStopRule);
    if (rule.bUseStopRule) StopRuleFields(out, rule.StopRule);
  }
}

}  // namespace

// A new order, after the broker header (TBrokerRequest):
//   account            str8
//   routing password   str8
//   ticker             str8     as the server knows the asset (ServerAssetID)
//   exchange           byte     a blank for none
//   the terms          (WriteTerms)
//   trade strategy     int32    the 16 bits of TBrokerStrategyType, zero-extended
//   sub-account        str16
//   local order id     int64
//   maximum floor      int64    the quantity shown
//   origin             byte     TOrderOrigin
//   closing kind       byte     TOrderClosingType
//   unused             double   always -1
//   financial          byte
//   wallet id          int32    its low 32 bits
//   scheduled time     double
//   hedge id           int32
//   operator           str8
//   desk               str8
//   memo               str8
//   call id            int64
//   reserved           8 bytes of zero
//   quote id           str8
//   route              str8
// The server gives the client order id, so none is sent.
std::size_t BuildNewOrderPacket(TFrameBuffer buffer, const KrovanNewOrderRec& order, std::uint8_t protocolVersion,
                                const TAssetIdentifier& server, std::int64_t nTimeStamp) {
  constexpr double c_dUnusedPrice = -1;
  TBrokerRequest out(buffer, TKrovanBrokerRequest::NewOrder, order);
  out.Fields(order.strAccountID, order.strSenha).ServerAsset(server);
  WriteTerms(out, order, protocolVersion);
  out.Fields(As<std::int32_t>(order.TradeStrategy), Ansi16(order.strSubAccountID), order.nVelmarID, order.nMaxFloor,
             order.ostOrigin, order.octZero, c_dUnusedPrice, order.bIsFinancial, As<std::int32_t>(order.nWalletID),
             order.dtSchedule, order.nHedgeID);
  out.Fields(order.strOperatorID, order.strDeskID, order.strMEMO, order.nCallID, Reserved{8}, order.strQuoteID,
             order.strRoute);
  LogOrder("BuildNewOrderPacket", order, nTimeStamp);
  return out.Finish();
}

// An order change, after the broker header:
//   account            str8
//   routing password   str8
//   ticker, exchange   str8, byte   as for a new order
//   client order id    str8
//   the terms          (WriteTerms)
//   maximum floor      int64
//   origin             byte     TOrderOrigin
//   operator           str8
std::size_t BuildOrderChangePacket(TFrameBuffer buffer, const KrovanNewOrderRec& order, std::uint8_t protocolVersion,
                                   std::int64_t nTimeStamp) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::OrderChange, order);
  out.Fields(order.strAccountID, order.strSenha).Asset(order.AssetID).Fields(order.strClOrdID);
  WriteTerms(out, order, protocolVersion);
  out.Fields(order.nMaxFloor, order.ostOrigin, order.strOperatorID);
  LogOrder("BuildOrderChangePacket", order, nTimeStamp);
  return out.Finish();
}

// A cancel, after the broker header:
//   account            str8
//   routing password   str8
//   client order id    str8
//   origin             byte     TOrderOrigin
//   operator           str8
std::size_t BuildOrderCancelPacket(TFrameBuffer buffer, const KrovanOrderCancelRec& cancel, std::int64_t nTimeStamp) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::OrderCancel, cancel);
  out.Fields(cancel.strAccountID, cancel.strSenha, cancel.strClOrdID, cancel.ostOrigin, cancel.strOperatorID);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildOrderCancelPacket : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID= "
      "TimeStamp={}",
      cancel.nBrokerID, cancel.strAccountID, cancel.strClOrdID, cancel.nMessageID, nTimeStamp);
  return out.Finish();
}

// A direct ticket, a cross between two accounts of one broker, after the broker header:
//   local order id     int64
//   password           str8
//   ticker             str8     as the record holds it
//   exchange           byte     as the record holds it, 0 included
//   price              double
//   quantity           int64
//   investor           str8
//   desk               str8
//   memo               str8
//   buying account     str8
//   selling account    str8
//   crossed indicator  int32
//   operator           str8
std::size_t BuildBoletaDireta(TFrameBuffer buffer, const TSendBoletaDireta& ticket) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::BoletaDireta, ticket);
  // Unlike that of the other orders, the asset goes out just as it is held.
  out.Fields(ticket.nVelmarID, ticket.strPassword, ticket.AssetID.strTicker, ticket.AssetID.nBolsa, ticket.dPrice,
             ticket.nQtd, ticket.strInvestorID, ticket.strDeskID, ticket.strMemoID, ticket.BuyAccDesc.strAccountID,
             ticket.SellAccDesc.strAccountID, ticket.nCrossedIndicator, ticket.strOperatorID);
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildBoletaDireta : BrokerID={} MessageID={} VelmarID={} TimeStamp={}",
                      ticket.nBrokerID, ticket.nMessageID, ticket.nVelmarID, GetNanoTickCount());
  return out.Finish();
}

// An order action (cancel the orders of an asset, zero or invert its position), after the broker header:
//   layout             byte     always 2
//   account            str8
//   sub-account        str8
//   operator           str8
//   wallet id          int64
//   desk               str8
//   memo               str8
//   routing password   str8
//   order source       byte     TOrderOrigin
//   action             byte     TActionRequestType
//   ticker, exchange   str8, byte   as for a new order
//   hedge id           int32
//   from artCancelThenZero to artCancelThenInvert only:
//     local order id   int64
//     closing kind     byte     TOrderClosingType
//     quantity         int64
//     execution mode   byte     TActionExecutionMode
//     trade strategy   int32    the 16 bits of TBrokerStrategyType, zero-extended
//   has strategy       byte     only an inversion takes one
//   OCO definition     (EncodeOCOStrategy), when it has one
std::size_t BuildOrderActionPacket(TFrameBuffer buffer, const KrovanActionRec& action) {
  using enum TActionRequestType;
  constexpr std::uint8_t c_nLayoutVersion = 2;
  const TBasicAccDesc& account = action.AccDesc;
  TBrokerRequest out(buffer, TKrovanBrokerRequest::OrderAction, account.nBrokerID, action.nMessageID);
  out.Fields(c_nLayoutVersion, account.strAccountID, account.strSubAccID, action.strOperatorID, account.nWalletID,
             action.strDeskID, action.strMemoID, action.strSenha, action.ostOrderSource, action.artAction);
  out.Asset(action.AssetID).Fields(account.nHedge);
  if (InRange(action.artAction, artCancelThenZero, artCancelThenInvert)) {
    out.Fields(action.nVelmarID, action.octClosingType, action.nQtd, action.aemMode,
               As<std::int32_t>(action.bstDayTrade));
  }
  const bool bHasStrategy = action.pStrategy && IsOneOf(action.artAction, artInvertPosition, artCancelThenInvert);
  out.Fields(bHasStrategy);
  if (bHasStrategy) EncodeOCOStrategy(out, *action.pStrategy);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildOrderActionPacket : BrokerID={} Conta={} MessageID={} VelmarID={} AssetID={} "
      "artAction={} HasOCO={} TimeStamp={}",
      account.nBrokerID, account.strAccountID, action.nMessageID, action.nVelmarID,
      ServerAssetID(action.AssetID).ToString(), EnumName(action.artAction), BoolToStr(action.pStrategy.has_value()),
      GetNanoTickCount());
  return out.Finish();
}

// The user's answer to a question of the server, after the broker header:
//   account            str8
//   result id          str8     the question's
//   confirmed          byte
std::size_t BuildConfirmOrderPacket(TFrameBuffer buffer, const ConfirmationRec& answer) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::ConfirmOrder, answer)
      .Fields(answer.strAccount, answer.strResultID, answer.bConfirm)
      .Finish();
}

// A request for a quote, after the broker header:
//   request id         int64
//   account            str8
//   symbol             str8
//   quantity           int64
std::size_t BuildRequestQuote(TFrameBuffer buffer, const TKrovanQuoteRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::Quote, request)
      .Fields(request.nRequestID, request.strAccountID, request.strSymbol, request.nOrderQty)
      .Finish();
}

// An OCO definition, inside another request:
//   strategy id        int64
//   name               str8
//   gain enabled       byte
//   loss enabled       byte
//   close at an hour   byte
//   closing hour       double   a date-time
//   intraday           byte
//   gain rules         (WriteRules)
//   loss rules         (WriteRules)
void EncodeOCOStrategy(TKrovanWriter& out, const StrategyDefinitionRec& definition) {
  const TClosingHour closing = CheckedClosingHour(definition);
  out.Fields(definition.nStrategyID, definition.strName, definition.bEnabledGain, definition.bEnabledLoss,
             closing.bEnabled, closing.dtHour, definition.bIntraday);
  WriteRules(out, definition.lstProfitRules, &StrategyOrderRule::dPriceDelta);
  WriteRules(out, definition.lstLossRules, &StrategyOrderRule::dStopDelta);
}

// A new order with a bracket, after the broker header:
//   account            str8
//   sub-account        str8
//   routing password   str8
//   local order id     int64
//   ticker, exchange   str8, byte   as for a new order
//   price              double   whatever the broker's version
//   stop price         double
//   quantity           int64
//   maximum floor      int64
//   validity           byte     TOrderValidity
//   validity date      double
//   order type         byte     TOrderType
//   side               byte     TOrderSide
//   origin             byte     TOrderOrigin
//   trade strategy     int32    the 16 bits of TBrokerStrategyType, zero-extended
//   has definition     byte
//   OCO definition     (EncodeOCOStrategy), when it has one
//   wallet id          int32    its low 32 bits
//   hedge id           int32
//   operator           str8
//   desk               str8
//   memo               str8
//   call id            int64
std::size_t BuildOrderStrategyPacket(TFrameBuffer buffer, const KrovanNewOrderRec& order,
                                     const std::optional<StrategyDefinitionRec>& definition) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::OrderStrategy, order);
  out.Fields(order.strAccountID, order.strSubAccountID, order.strSenha, order.nVelmarID).Asset(order.AssetID);
  out.Fields(order.dPrice, order.dStopPrice, order.nQtd, order.nMaxFloor, order.Validade, order.dtValidityDate,
             order.TipoOrdem, order.Side, order.ostOrigin, As<std::int32_t>(order.TradeStrategy),
             definition.has_value());
  if (definition) EncodeOCOStrategy(out, *definition);
  out.Fields(As<std::int32_t>(order.nWalletID), order.nHedgeID, order.strOperatorID, order.strDeskID, order.strMEMO,
             order.nCallID);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildOrderStrategyPacket : BrokerID={} Conta={} ClOrdID={} OCODefinition={} MessageID={} "
      "VelmarID={} TimeStamp={}",
      order.nBrokerID, order.strAccountID, order.strClOrdID, definition ? definition->strName : "", order.nMessageID,
      order.nVelmarID, GetNanoTickCount());
  return out.Finish();
}

// A bracket around an open position, after the broker header:
//   account            str8
//   sub-account        str8
//   routing password   str8
//   ticker, exchange   str8, byte   as for a new order
//   strategy type      int32    the 16 bits of TBrokerStrategyType, zero-extended
//   OCO definition     (EncodeOCOStrategy)
//   validity           byte     TOrderValidity, the one the broker takes for the exchange
//   wallet id          int32    its low 32 bits
//   adjustment allowed byte
//   hedge id           int32
//   operator           str8
//   origin             byte     TOrderOrigin
//   event id           int64
//   event date         double
//   current position   int64
//   its side           byte     TOrderSide
std::size_t BuildPositionStrategyPacket(TFrameBuffer buffer, const StrategyPositionRec& request,
                                        TOrderValidity validity) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::PositionStrategy, request);
  out.Fields(request.strAccountID, request.strSubAccountID, request.strPassword).Asset(request.AssetID);
  out.Fields(As<std::int32_t>(request.stStrategy));
  EncodeOCOStrategy(out, request.Strategy);
  out.Fields(validity, As<std::int32_t>(request.nWalletID), request.bAdjustAlowed, request.nHedgeID,
             request.strOperatorID, request.ostOrigin, request.nEventID, request.dtEventDate, request.nCurrPos,
             request.bosCurrPosSide);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildPositionStrategyPacket : BrokerID={} Conta={} ClOrdID= MessageID={} TimeStamp={} "
      "nWalletID={} strSubAccID={} bAdjustAlowed={} HedgeID={} EventID={} currPos={} currPosSide={}",
      request.nBrokerID, request.strAccountID, request.nMessageID, GetNanoTickCount(), request.nWalletID,
      request.strSubAccountID, BoolToStr(request.bAdjustAlowed), request.nHedgeID, request.nEventID, request.nCurrPos,
      ToString(request.bosCurrPosSide));
  return out.Finish();
}

// A new definition for an active strategy, after the broker header:
//   account            str8
//   sub-account        str8
//   routing password   str8
//   client order id    str8
//   OCO definition     (EncodeOCOStrategy), whose strategy id names the strategy
std::size_t BuildOCOStrategyChange(TFrameBuffer buffer, const StrategyModifyRec& change) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::OCOStrategyChange, change);
  out.Fields(change.strAccountID, change.strSubAccountID, change.strPassword, change.strClOrdID);
  EncodeOCOStrategy(out, change.Strategy);
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildOCOPreviewChange : StrategyID={}", change.Strategy.nStrategyID);
  return out.Finish();
}

// A request for the active strategies of an account, after the broker header:
//   account            str8
std::size_t BuildRequestOCOStrategiesPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::OCOStrategies, request).Fields(request.strAccountID).Finish();
}

}  // namespace velmar

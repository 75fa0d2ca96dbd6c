// The requests of the order road and of OCO strategies.
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "routing/protocol/request_encoders.h"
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

// What a new order and a change have in common.
void WriteTerms(TKrovanWriter& out, const KrovanNewOrderRec& order, std::uint8_t protocolVersion) {
  WritePrice(out, order.dPrice, protocolVersion);
  out.Fields(order.nQtd, order.Validade, order.dtValidityDate, order.TipoOrdem, order.Side, order.TipoStop,
             order.dStopPrice, order.dStopLossPrice, order.dLossPrice, order.dStopGainPrice, order.dGainPrice);
}

void LogOrder(std::string_view encoder, const KrovanNewOrderRec& order) {
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.{} : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} TimeStamp={}", encoder,
      order.nBrokerID, order.strAccountID, order.strClOrdID, order.nMessageID, order.nVelmarID, GetNanoTickCount());
}

// The one delta that counts for this side of the bracket fills both delta slots.
void WriteRules(TKrovanWriter& out, const std::vector<StrategyOrderRule>& rules, double StrategyOrderRule::*delta) {
  out.Fields(static_cast<std::int32_t>(rules.size()));
  for (const StrategyOrderRule& rule : rules) {
    out.Fields(rule.dQtdRatio, rule.OrderType, rule.*delta, rule.*delta, rule.dStopOffset, rule.PriceAdjust,
               rule.bUseStopRule);
    if (rule.bUseStopRule) StopRuleFields(out, rule.StopRule);
  }
}

}  // namespace

std::size_t BuildNewOrderPacket(TFrameBuffer buffer, const KrovanNewOrderRec& order, std::uint8_t protocolVersion) {
  constexpr double c_dUnusedPrice = -1;
  TBrokerRequest out(buffer, TKrovanBrokerRequest::NewOrder, order);
  out.Fields(order.strAccountID, order.strSenha).Asset(order.AssetID);
  WriteTerms(out, order, protocolVersion);
  out.Fields(As<std::int32_t>(order.TradeStrategy), Ansi16(order.strSubAccountID), order.nVelmarID, order.nMaxFloor,
             order.ostOrigin, order.octZero, c_dUnusedPrice, order.bIsFinancial, As<std::int32_t>(order.nWalletID),
             order.dtSchedule, order.nHedgeID);
  out.Fields(order.strOperatorID, order.strDeskID, order.strMEMO, order.nCallID, Reserved{8}, order.strQuoteID,
             order.strRoute);
  LogOrder("BuildNewOrderPacket", order);
  return out.Finish();
}

std::size_t BuildOrderChangePacket(TFrameBuffer buffer, const KrovanNewOrderRec& order, std::uint8_t protocolVersion) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::OrderChange, order);
  out.Fields(order.strAccountID, order.strSenha).Asset(order.AssetID).Fields(order.strClOrdID);
  WriteTerms(out, order, protocolVersion);
  out.Fields(order.nMaxFloor, order.ostOrigin, order.strOperatorID);
  LogOrder("BuildOrderChangePacket", order);
  return out.Finish();
}

std::size_t BuildOrderCancelPacket(TFrameBuffer buffer, const KrovanOrderCancelRec& cancel) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::OrderCancel, cancel);
  out.Fields(cancel.strAccountID, cancel.strSenha, cancel.strClOrdID, cancel.ostOrigin, cancel.strOperatorID);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildOrderCancelPacket : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID= "
      "TimeStamp={}",
      cancel.nBrokerID, cancel.strAccountID, cancel.strClOrdID, cancel.nMessageID, GetNanoTickCount());
  return out.Finish();
}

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

std::size_t BuildOrderActionPacket(TFrameBuffer buffer, KrovanActionRec& action) {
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

std::size_t BuildConfirmOrderPacket(TFrameBuffer buffer, const ConfirmationRec& answer) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::ConfirmOrder, answer)
      .Fields(answer.strAccount, answer.strResultID, answer.bConfirm)
      .Finish();
}

std::size_t BuildRequestQuote(TFrameBuffer buffer, const TKrovanQuoteRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::Quote, request)
      .Fields(request.nRequestID, request.strAccountID, request.strSymbol, request.nOrderQty)
      .Finish();
}

void EncodeOCOStrategy(TKrovanWriter& out, StrategyDefinitionRec& definition) {
  CheckDateTimeStrategyError(definition);
  out.Fields(definition.nStrategyID, definition.strName, definition.bEnabledGain, definition.bEnabledLoss,
             definition.bEnableHour, definition.dtHourClose, definition.bIntraday);
  WriteRules(out, definition.lstProfitRules, &StrategyOrderRule::dPriceDelta);
  WriteRules(out, definition.lstLossRules, &StrategyOrderRule::dStopDelta);
}

std::size_t BuildOrderStrategyPacket(TFrameBuffer buffer, const KrovanNewOrderRec& order,
                                     std::optional<StrategyDefinitionRec>& definition) {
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

std::size_t BuildPositionStrategyPacket(TFrameBuffer buffer, StrategyPositionRec& request, TOrderValidity validity) {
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

std::size_t BuildOCOStrategyChange(TFrameBuffer buffer, StrategyModifyRec& change) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::OCOStrategyChange, change);
  out.Fields(change.strAccountID, change.strSubAccountID, change.strPassword, change.strClOrdID);
  EncodeOCOStrategy(out, change.Strategy);
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildOCOPreviewChange : StrategyID={}", change.Strategy.nStrategyID);
  return out.Finish();
}

std::size_t BuildRequestOCOStrategiesPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::OCOStrategies, request).Fields(request.strAccountID).Finish();
}

}  // namespace velmar

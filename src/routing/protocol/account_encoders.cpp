// The requests for history, positions and accounts, and those about the routing password.
#include "logging/log.h"
#include "routing/protocol/request_encoders.h"

namespace velmar {

std::size_t BuildOrderHistoryPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::OrderHistory, request)
      .Fields(request.strAccountID, request.dtStart, request.dtEnd, request.bReplay, request.strSubAccountID,
              request.bHistory)
      .Finish();
}

std::size_t BuildEventHistoryPacket(TFrameBuffer buffer, const KrovanOrderEventHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::EventHistory, request)
      .Fields(request.strAccountID, request.strClOrdID)
      .Finish();
}

std::size_t BuildOrderChecksumPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::OrderChecksum, request).Fields(request.strAccountID).Finish();
}

std::size_t BuildTradeChecksumPacket(TFrameBuffer buffer, const KrovanTradeHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::TradeChecksum, request).Fields(request.strAccountID).Finish();
}

std::size_t BuildTradeHistoryPacket(TFrameBuffer buffer, const KrovanTradeHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::TradeHistory, request)
      .Fields(request.strAccountID, request.dtDate, Reserved{8}, As<std::int32_t>(request.nWalletID))
      .Finish();
}

std::size_t BuildSubscribeTodayOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubscribeTodayOperations, request)
      .Fields(request.strAccount, request.strSubAccount, request.bSubscribe, request.nIDLast, true, true, true)
      .Finish();
}

std::size_t BuildRequestHistoryOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::HistoryOperations, request)
      .Fields(request.strAccount, request.strSubAccount, request.dtStart, request.dtEnd, true)
      .Finish();
}

std::size_t BuildReplayRequest(TFrameBuffer buffer, const KrovanReplayRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::Replay, request)
      .Fields(request.AssetID.nBolsa, InForm(request.AssetID.strTicker, LowByteStr16))
      .Finish();
}

std::size_t BuildPasswordChangePacket(TFrameBuffer buffer, const KrovanPasswordChangeRequestRec& request) {
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildPasswordChangePacket Request password change negociação");
  return TBrokerRequest(buffer, TKrovanBrokerRequest::PasswordChange, request)
      .Fields(request.strOldPassword, request.strNewPassword)
      .Finish();
}

std::size_t BuildResetPasswordPacket(TFrameBuffer buffer, const ResetPassword& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::ResetPassword, request).Fields(request.strCPF).Finish();
}

std::size_t BuildPasswordValidatePacket(TFrameBuffer buffer, const KrovanPasswordValidateRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::PasswordValidate, request).Fields(request.strPassword).Finish();
}

std::size_t BuildRequestAccountList(TFrameBuffer buffer, const TAccountListRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::AccountList, request.nBrokerID, request.nRequestID)
      .Fields(Reserved{1}, request.dtLastUpdate)
      .Finish();
}

std::size_t BuildSubscribeAccountRequest(TFrameBuffer buffer, const TSubscribeAccountRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubscribeAccount, request.nBrokerID, request.nRequestID)
      .Fields(Reserved{1}, Ansi16(request.strAcountID), request.bSubscribe, request.AvgPriceType)
      .Finish();
}

std::size_t BuildChangeAccountNamePacket(TFrameBuffer buffer, const AccountInfo& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::ChangeAccountName, request);
  out.Fields(Ansi16(request.strAccountID), Ansi16(request.strSubAccountID), Ansi16(request.strNewAccountName));
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildChangeAccountNamePacket : BrokerID={} Account={} SubAccount={} MessageID={}",
      request.nBrokerID, request.strAccountID, request.strSubAccountID, request.nMessageID);
  return out.Finish();
}

std::size_t BuildRequestSinacorWalletList(TFrameBuffer buffer, const SinacorWalletLstRequest& request) {
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildRequestSinacorWalletList : BrokerID={} MessageID={}",
                      request.nBrokerID, request.nMessageID);
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SinacorWalletList, request).Finish();
}

std::size_t BuildSubscribePositionPacket(TFrameBuffer buffer, const KrovanPositionRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubscribePosition, request)
      .Fields(request.bSubscribed, request.aptPrice, Reserved{3})
      .Finish();
}

std::size_t BuildClientCurrencyPacket(TFrameBuffer buffer, const KrovanPositionCurrencyRequest& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::ClientCurrency, request);
  out.Fields(request.strCurrency);
  AppendLogRotOptional("TKrovanProtocolDecoder.BuildClientCurrencyPacket :  BrokerID={} MessageID={} Currency={}",
                       request.nBrokerID, request.nMessageID, request.strCurrency);
  return out.Finish();
}

std::size_t BuildPairPositionPacket(TFrameBuffer buffer, const KrovanPairPositionRequest& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::PairPosition, request);
  out.Fields(request.bSubscribed, Ansi16(request.strTicker), request.nBolsa, Ansi16(request.strAccountID),
             Ansi16(request.strSubAccountID));
  AppendLogRotOptional(
      "TKrovanProtocolDecoder.BuildPairPositionPacket : BrokerID={} MessageID={} AccountID={} SubAccountID={} "
      "Ticker={} Bolsa={}",
      request.nBrokerID, request.nMessageID, request.strAccountID, request.strSubAccountID, request.strTicker,
      request.nBolsa);
  return out.Finish();
}

std::size_t BuildPositionModeChange(TFrameBuffer buffer, const TPositionModeRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::PositionModeChange, request)
      .Fields(Reserved{4}, request.strAccountID, request.strTicker, request.nBolsa, request.pmPositionMode)
      .Finish();
}

std::size_t BuildAccountConfigRequest(TFrameBuffer buffer, const TPositionModeRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::AccountConfig, request)
      .Fields(Reserved{4}, request.strAccountID, request.strTicker, request.nBolsa)
      .Finish();
}

std::size_t BuildSetTradePricePacket(TFrameBuffer buffer, const ChangeTradePrice& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SetTradePrice, request);
  out.Fields(request.strAccount, request.strSubAccount).Asset(request.AssetID);
  out.Fields(request.bHistory, request.nOperationID, request.nTradeID, request.dPrice, request.nHedgeID);
  return out.Finish();
}

std::size_t BuildCloseSubPacket(TFrameBuffer buffer, const SimulatedTradeToKrovan& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::CloseSub, request);
  out.Fields(request.strAccount, request.strSubAccount).Asset(request.AssetID);
  out.Fields(request.dPrice, request.nQtd, request.nHedgeID);
  return out.Finish();
}

std::size_t BuildSimBalanceVariation(TFrameBuffer buffer, const TSimBalanceVariation& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SimBalanceVariation, request)
      .Fields(request.strAccount, request.strSubAccount, ExchangeOrBlank(request.nBolsa), request.strTicker,
              request.bvOpType, request.nQtd)
      .Finish();
}

std::size_t BuildSimResetAccount(TFrameBuffer buffer, const TSimResetAccount& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SimResetAccount, request)
      .Fields(request.strAccount, request.strSubAccount)
      .Finish();
}

}  // namespace velmar

// The requests for history, positions and accounts, and those about the routing password.
#include "routing/protocol/account_encoders.h"

#include "logging/log.h"

namespace velmar {

// The orders of an account over a period, after the broker header:
//   account         str8
//   start           double   a date-time
//   end             double
//   replay          byte     the replay account's orders
//   sub-account     str8
//   history         byte     a history rather than today's orders
std::size_t BuildOrderHistoryPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::OrderHistory, request)
      .Fields(request.strAccountID, request.dtStart, request.dtEnd, request.bReplay, request.strSubAccountID,
              request.bHistory)
      .Finish();
}

// The events of one order, after the broker header:
//   account          str8
//   client order id  str8
std::size_t BuildEventHistoryPacket(TFrameBuffer buffer, const KrovanOrderEventHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::EventHistory, request)
      .Fields(request.strAccountID, request.strClOrdID)
      .Finish();
}

// The checksum of today's orders of an account, after the broker header:
//   account         str8
std::size_t BuildOrderChecksumPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::OrderChecksum, request).Fields(request.strAccountID).Finish();
}

// The checksum of the trades of an account, after the broker header:
//   account         str8
std::size_t BuildTradeChecksumPacket(TFrameBuffer buffer, const KrovanTradeHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::TradeChecksum, request).Fields(request.strAccountID).Finish();
}

// The trades of an account on a day, after the broker header:
//   account         str8
//   date            double
//   reserved        8 bytes of zero
//   wallet id       int32    its low 32 bits
std::size_t BuildTradeHistoryPacket(TFrameBuffer buffer, const KrovanTradeHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::TradeHistory, request)
      .Fields(request.strAccountID, request.dtDate, Reserved{8}, As<std::int32_t>(request.nWalletID))
      .Finish();
}

// The closed operations of today, and their updates, after the broker header:
//   account         str8
//   sub-account     str8
//   subscribe       byte
//   last id known   int64
//   three flags     byte each, always 1
std::size_t BuildSubscribeTodayOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubscribeTodayOperations, request)
      .Fields(request.strAccount, request.strSubAccount, request.bSubscribe, request.nIDLast, true, true, true)
      .Finish();
}

// The closed operations of a period, after the broker header:
//   account         str8
//   sub-account     str8
//   start           double
//   end             double
//   a flag          byte     always 1
std::size_t BuildRequestHistoryOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::HistoryOperations, request)
      .Fields(request.strAccount, request.strSubAccount, request.dtStart, request.dtEnd, true)
      .Finish();
}

// The replay of an asset, after the broker header:
//   exchange        byte     as the record holds it
//   ticker          uint16 count of characters, then the low byte of each
std::size_t BuildReplayRequest(TFrameBuffer buffer, const KrovanReplayRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::Replay, request)
      .Fields(request.AssetID.nBolsa, InForm(request.AssetID.strTicker, LowByteStr16))
      .Finish();
}

// A new routing password, after the broker header:
//   old password    str8
//   new password    str8
std::size_t BuildPasswordChangePacket(TFrameBuffer buffer, const KrovanPasswordChangeRequestRec& request) {
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildPasswordChangePacket Request password change negociação");
  return TBrokerRequest(buffer, TKrovanBrokerRequest::PasswordChange, request)
      .Fields(request.strOldPassword, request.strNewPassword)
      .Finish();
}

// A reset of the routing password, after the broker header:
//   holder's tax id str8
std::size_t BuildResetPasswordPacket(TFrameBuffer buffer, const ResetPassword& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::ResetPassword, request).Fields(request.strCPF).Finish();
}

// A check of the routing password, after the broker header:
//   password        str8
std::size_t BuildPasswordValidatePacket(TFrameBuffer buffer, const KrovanPasswordValidateRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::PasswordValidate, request).Fields(request.strPassword).Finish();
}

// The accounts of the broker changed since a date, after the broker header, which carries the request id as its
// message id:
//   reserved        1 byte of zero
//   last update     double
std::size_t BuildRequestAccountList(TFrameBuffer buffer, const TAccountListRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::AccountList, request.nBrokerID, request.nRequestID)
      .Fields(Reserved{1}, request.dtLastUpdate)
      .Finish();
}

// A subscription to an account, after the broker header, which carries the request id as its message id:
//   reserved        1 byte of zero
//   account         str16
//   subscribe       byte
//   average price   byte     TAvgPriceType
std::size_t BuildSubscribeAccountRequest(TFrameBuffer buffer, const TSubscribeAccountRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubscribeAccount, request.nBrokerID, request.nRequestID)
      .Fields(Reserved{1}, Ansi16(request.strAcountID), request.bSubscribe, request.AvgPriceType)
      .Finish();
}

// A new name for an account, after the broker header:
//   account         str16
//   sub-account     str16
//   new name        str16
std::size_t BuildChangeAccountNamePacket(TFrameBuffer buffer, const AccountInfo& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::ChangeAccountName, request);
  out.Fields(Ansi16(request.strAccountID), Ansi16(request.strSubAccountID), Ansi16(request.strNewAccountName));
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildChangeAccountNamePacket : BrokerID={} Account={} SubAccount={} MessageID={}",
      request.nBrokerID, request.strAccountID, request.strSubAccountID, request.nMessageID);
  return out.Finish();
}

// The back office's wallets of the user at the broker: the broker header alone.
std::size_t BuildRequestSinacorWalletList(TFrameBuffer buffer, const SinacorWalletLstRequest& request) {
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildRequestSinacorWalletList : BrokerID={} MessageID={}",
                      request.nBrokerID, request.nMessageID);
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SinacorWalletList, request).Finish();
}

// A subscription to all positions of the broker, after the broker header:
//   subscribe       byte
//   average price   byte     TAvgPriceType
//   reserved        3 bytes of zero
std::size_t BuildSubscribePositionPacket(TFrameBuffer buffer, const KrovanPositionRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubscribePosition, request)
      .Fields(request.bSubscribed, request.aptPrice, Reserved{3})
      .Finish();
}

// The positions in a currency, after the broker header:
//   currency        str8
std::size_t BuildClientCurrencyPacket(TFrameBuffer buffer, const KrovanPositionCurrencyRequest& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::ClientCurrency, request);
  out.Fields(request.strCurrency);
  AppendLogRotOptional("TKrovanProtocolDecoder.BuildClientCurrencyPacket :  BrokerID={} MessageID={} Currency={}",
                       request.nBrokerID, request.nMessageID, request.strCurrency);
  return out.Finish();
}

// The position of one asset of an account, after the broker header:
//   subscribe       byte
//   ticker          str16
//   exchange        byte
//   account         str16
//   sub-account     str16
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

// A position mode for an asset of an account, after the broker header:
//   reserved        int32, 0
//   account         str8
//   ticker          str8
//   exchange        byte
//   position mode   byte     TPositionMode
std::size_t BuildPositionModeChange(TFrameBuffer buffer, const TPositionModeRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::PositionModeChange, request)
      .Fields(Reserved{4}, request.strAccountID, request.strTicker, request.nBolsa, request.pmPositionMode)
      .Finish();
}

// The position and margin configuration of an account for an asset, after the broker header:
//   reserved        int32, 0
//   account         str8
//   ticker          str8
//   exchange        byte
std::size_t BuildAccountConfigRequest(TFrameBuffer buffer, const TPositionModeRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::AccountConfig, request)
      .Fields(Reserved{4}, request.strAccountID, request.strTicker, request.nBolsa)
      .Finish();
}

// A new price for a simulated trade, after the broker header:
//   account           str8
//   sub-account       str8
//   ticker, exchange  str8, byte   as the server knows the asset, a blank for no exchange
//   history           byte
//   operation id      int64
//   trade id          int32
//   price             double
//   hedge id          int32
std::size_t BuildSetTradePricePacket(TFrameBuffer buffer, const ChangeTradePrice& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SetTradePrice, request);
  out.Fields(request.strAccount, request.strSubAccount).Asset(request.AssetID);
  out.Fields(request.bHistory, request.nOperationID, request.nTradeID, request.dPrice, request.nHedgeID);
  return out.Finish();
}

// A trade that closes a simulated position, after the broker header:
//   account           str8
//   sub-account       str8
//   ticker, exchange  str8, byte   as the server knows the asset, a blank for no exchange
//   price             double
//   quantity          int64
//   hedge id          int32
std::size_t BuildCloseSubPacket(TFrameBuffer buffer, const SimulatedTradeToKrovan& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::CloseSub, request);
  out.Fields(request.strAccount, request.strSubAccount).Asset(request.AssetID);
  out.Fields(request.dPrice, request.nQtd, request.nHedgeID);
  return out.Finish();
}

// A deposit or withdrawal of an asset in a simulator account, after the broker header:
//   account         str8
//   sub-account     str8
//   exchange        byte     a blank for none
//   ticker          str8
//   operation       byte     TBVOperationType
//   quantity        int64
std::size_t BuildSimBalanceVariation(TFrameBuffer buffer, const TSimBalanceVariation& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SimBalanceVariation, request)
      .Fields(request.strAccount, request.strSubAccount, ExchangeOrBlank(request.nBolsa), request.strTicker,
              request.bvOpType, request.nQtd)
      .Finish();
}

// A reset of a simulator account, after the broker header:
//   account         str8
//   sub-account     str8
std::size_t BuildSimResetAccount(TFrameBuffer buffer, const TSimResetAccount& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SimResetAccount, request)
      .Fields(request.strAccount, request.strSubAccount)
      .Finish();
}

}  // namespace velmar

// The requests off the order road that log, choose their encoder or wait for an answer.
#include "core/log_text.h"
#include "core/messages.h"
#include "model/routing/back_office_records.h"
#include "platform/text.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {

// Sends account, position, risk, replay and report requests by handing a record and its encoder to
// SendRequest, and logs according to the outcome. Some methods send first and act on IsSent;
// others ask CanSendMessage before they build anything. A performance report that cannot go out is
// answered with a failure message to the routing manager. ServerToExchangeTime stands apart: it
// sends nothing and shifts a server time by the offset held for an exchange.
void TKrovanClientProcessor::SubscribePosition(const KrovanPositionRequest& request) {
  if (SendRequest(BuildSubscribePositionPacket, request).IsSent()) return;
  m_Log(
      "TKrovanClientProcessor.SubscribePosition: subscribe de posição descartado, socket não apto a enviar | "
      "BrokerID={} CanSendMessage=False",
      request.nBrokerID);
}

void TKrovanClientProcessor::SubscribePairPosition(const KrovanPairPositionRequest& request) {
  if (SendRequest(BuildPairPositionPacket, request).IsSent()) return;
  AppendLogError("TKrovanClientProcessor.SubscribePairPosition: Error | Connected={} | Logged={}",
                 BoolToStr(IsSocketConnected()), BoolToStr(m_bLogged));
}

void TKrovanClientProcessor::KrovanPasswordValidate(const KrovanPasswordValidateRec& request) {
  if (SendRequest(BuildPasswordValidatePacket, request).IsSent())
    AppendLogRoteamento("TKrovanClientProcessor.KrovanPasswordValidate");
}

// Simulator accounts live on the routing server; the others belong to the broker's back office.
void TKrovanClientProcessor::KrovanPositionModeRequest(const TPositionModeRequest& request) {
  if (request.bSimulator) {
    SendRequest(BuildPositionModeChange, request);
  } else {
    SendRequest(TBackOfficeProtocolDecoder::BuildPositionModeChange, request);
  }
}

// Makes the same choice of encoder as KrovanPositionModeRequest, so a new kind of account has to
// be handled in both methods.
void TKrovanClientProcessor::KrovanAccountConfigRequest(const TPositionModeRequest& request) {
  if (request.bSimulator) {
    SendRequest(BuildAccountConfigRequest, request);
  } else {
    SendRequest(TBackOfficeProtocolDecoder::BuildAccountConfigRequest, request);
  }
}

void TKrovanClientProcessor::KrovanNewSubscribePosition(const KrovanBackOfficeNewPositionRec& request) {
  if (CanSendMessage()) {
    SendRequest(TBackOfficeProtocolDecoder::BuildNewSubscribePosition, request);
    return;
  }
  m_Log(
      "TKrovanClientProcessor.KrovanNewSubscribePosition: subscribe de backoffice descartado, socket não apto a enviar "
      "| BrokerID={} CanSendMessage=False",
      request.nBrokerID);
}

void TKrovanClientProcessor::KrovanSendRiskLimitsSubscribe(const KrovanRiskLimitsSubscribeRec& request) {
  if (!CanSendMessage()) return;
  // Logged before the send, so the line records an attempt and not a delivery. The check above
  // keeps it out of the log when CanSendMessage is false.
  m_Log("TKrovanClientProcessor.KrovanSendRiskLimitsSubscribe : strAccount:{} bSubscribe:{}", request.strAccount,
        BoolToStr(request.bSubscribe));
  SendRequest(BuildRiskLimitsSubscribePacket, request);
}

void TKrovanClientProcessor::KrovanSendAccountChallengeSubscribe(const KrovanAccountChallengeSubscribeRec& request) {
  if (!CanSendMessage()) return;
  m_Log("TKrovanClientProcessor.KrovanSendAccountChallengeSubscribe : BrokerID={} strAccount={} bSubscribe={}",
        request.nBrokerID, request.strAccount, BoolToStr(request.bSubscribe));
  SendRequest(BuildAccountChallengeSubscribePacket, request);
}

void TKrovanClientProcessor::KrovanVelmarRiskInnerAction(const TVelmarRiskInnerAction& request) {
  // The send must stay on the left of the &&: the request goes out for every kind of action, and
  // the kind only decides whether it is logged. With the operands swapped, actions other than
  // praDelete would not be sent at all.
  if (SendRequest(BuildRequestVelmarRiskInnerAction, request).IsSent() &&
      request.Action == TRiskActionKind::praDelete) {
    AppendLogRoteamento("TKrovanClientProcessor.KrovanVelmarRiskInnerAction : {}", request.ToString());
  }
}

void TKrovanClientProcessor::ReplayRequest(const KrovanReplayRequest& request) {
  if (!SendRequest(BuildReplayRequest, request).IsSent()) return;
  m_Log("TKrovanClientProcessor.ReplayRequest: {} | {} {} AllSent: N/A", request.AssetID.ToString(), request.nBrokerID,
        request.nMessageID);
}

void TKrovanClientProcessor::WalletSearchQuery(const SearchQueryRequestRec& query) {
  SendRequest(BuildCopyTradeSearchQuery, query);
  AppendLogRoteamento("TKrovanClientProcessor.WalletSearchQuery Logged={} Connected={}", BoolToStr(m_bLogged),
                      BoolToStr(IsSocketConnected()));
}

// The server has no request for it.
void TKrovanClientProcessor::KrovanScreenerSearch(const TSearchServerParams&) {
  if (!CanSendMessage()) m_Log("TKrovanClientProcessor.KrovanScreenerSearch : Message={}", CannotSendText());
}

// Performance reports.

void TKrovanClientProcessor::KrovanPerformanceReportRequest(RequestPerformance& request) {
  if (TrySendRequest(BuildRequestHistoryOperationsPacket, request).IsSent()) return;
  LogReportFailure("KrovanPerformanceReportRequest");
  // The manager gets the record back, moved out of the caller's payload, which needs the non-const
  // reference in the signature. The caller must not count on the contents of its record after a
  // failure.
  SafePostMessage(RoutingManagerHandle(), WM_PERFORMANCE_REQUEST_FAILED, std::move(request));
}

void TKrovanClientProcessor::KrovanSubscribeTodayOperations(const RequestPerformance& request) {
  if (!SendRequest(BuildSubscribeTodayOperationsPacket, request).IsSent())
    LogReportFailure("KrovanSubscribeTodayOperations");
}

void TKrovanClientProcessor::LogReportFailure(std::string_view operation) const {
  AppendLogVelmar("TKrovanClientProcessor.{} : Request failed  SocketConnected={} m_bLogged={}", operation,
                  BoolToStr(IsSocketConnected()), BoolToStr(m_bLogged));
}

TDateTime TKrovanClientProcessor::ServerToExchangeTime(std::uint8_t nBolsa, TDateTime dtServer) const {
  if (const auto offset = m_dicExchangeTimeZoneOffset.find(nBolsa); offset != m_dicExchangeTimeZoneOffset.end()) {
    // Offsets are in minutes and are subtracted: 180 gives -10800 seconds, so 15:00 on the server
    // becomes 12:00, while -60 adds an hour. The offset is widened to 64 bits before the product,
    // so the multiplication is not done in a narrower type.
    return IncSecond(dtServer, std::int64_t{offset->second} * -60);
  }
  const TLogDate date = TLogDate::Of(dtServer);
  // For an exchange with no offset the server time is returned unchanged. The first field tells an
  // empty offset table (False) from one that has entries but lacks this exchange (True).
  AppendLogRoteamento(
      "TKrovanClientProcessor.ServerToExchangeTime : ExchangeTimeZoneOffset={} Found=False Exchange={} Offset=0 "
      "DateTime={} Result={}",
      BoolToStr(!m_dicExchangeTimeZoneOffset.empty()), nBolsa, date, date);
  return dtServer;
}

}  // namespace velmar

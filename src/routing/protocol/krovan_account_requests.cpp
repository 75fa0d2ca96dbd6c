/*
 * Sends account requests by pairing each record with a free or back-office encoder and passing
 * both to the processor, which reports whether the frame went out. The methods differ in what they
 * do around that send: some log only a failure, some only a success, and some test CanSendMessage
 * first. No state is kept here besides the processor reference. A failed performance report is the
 * one case that is also posted to the routing manager.
 */
#include "routing/protocol/krovan_account_requests.h"

#include "core/log_text.h"
#include "core/messages.h"
#include "model/routing/back_office_records.h"
#include "platform/text.h"
#include "routing/protocol/account_encoders.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/protocol/risk_encoders.h"
#include "routing/subprotocols/back_office_requests.h"

namespace velmar {

void TKrovanAccountRequests::SubscribePosition(const KrovanPositionRequest& request) {
  if (m_Processor.SendRequest(BuildSubscribePositionPacket, request).IsSent()) return;
  m_Processor.Log()(
      "TKrovanClientProcessor.SubscribePosition: subscribe de posição descartado, socket não apto a enviar | "
      "BrokerID={} CanSendMessage=False",
      request.nBrokerID);
}

void TKrovanAccountRequests::SubscribePairPosition(const KrovanPairPositionRequest& request) {
  // The connection and login states are read after the failed attempt, to show which of them was
  // missing.
  if (m_Processor.SendRequest(BuildPairPositionPacket, request).IsSent()) return;
  AppendLogError("TKrovanClientProcessor.SubscribePairPosition: Error | Connected={} | Logged={}",
                 BoolToStr(m_Processor.IsSocketConnected()), BoolToStr(m_Processor.Logged()));
}

void TKrovanAccountRequests::KrovanPasswordValidate(const KrovanPasswordValidateRec& request) {
  // Only a sent request is logged, and the line carries nothing from the record.
  if (m_Processor.SendRequest(BuildPasswordValidatePacket, request).IsSent())
    AppendLogRoteamento("TKrovanClientProcessor.KrovanPasswordValidate");
}

// Simulator accounts live on the routing server; the others belong to the broker's back office.
void TKrovanAccountRequests::KrovanPositionModeRequest(const TPositionModeRequest& request) {
  // The flag picks the encoder only: both branches send the same record over the same processor,
  // and neither looks at the outcome.
  if (request.bSimulator) {
    m_Processor.SendRequest(BuildPositionModeChange, request);
  } else {
    m_Processor.SendRequest(TBackOfficeRequests::BuildPositionModeChange, request);
  }
}

void TKrovanAccountRequests::KrovanAccountConfigRequest(const TPositionModeRequest& request) {
  // The same choice as in KrovanPositionModeRequest, on the same record type; a change to the rule
  // belongs in both.
  if (request.bSimulator) {
    m_Processor.SendRequest(BuildAccountConfigRequest, request);
  } else {
    m_Processor.SendRequest(TBackOfficeRequests::BuildAccountConfigRequest, request);
  }
}

void TKrovanAccountRequests::KrovanNewSubscribePosition(const KrovanBackOfficeNewPositionRec& request) {
  // The test comes first, so the line below covers only a connection that cannot send; a failure
  // inside SendRequest itself is not logged here.
  if (m_Processor.CanSendMessage()) {
    m_Processor.SendRequest(TBackOfficeRequests::BuildNewSubscribePosition, request);
    return;
  }
  m_Processor.Log()(
      "TKrovanClientProcessor.KrovanNewSubscribePosition: subscribe de backoffice descartado, socket não apto a enviar "
      "| BrokerID={} CanSendMessage=False",
      request.nBrokerID);
}

void TKrovanAccountRequests::KrovanSendRiskLimitsSubscribe(const KrovanRiskLimitsSubscribeRec& request) {
  // Leaves before the log line, so a dropped request writes nothing here. The line precedes the
  // send and therefore records an attempt, not a success.
  if (!m_Processor.CanSendMessage()) return;
  m_Processor.Log()("TKrovanClientProcessor.KrovanSendRiskLimitsSubscribe : strAccount:{} bSubscribe:{}",
                    request.strAccount, BoolToStr(request.bSubscribe));
  m_Processor.SendRequest(BuildRiskLimitsSubscribePacket, request);
}

void TKrovanAccountRequests::KrovanSendAccountChallengeSubscribe(const KrovanAccountChallengeSubscribeRec& request) {
  if (!m_Processor.CanSendMessage()) return;
  m_Processor.Log()(
      "TKrovanClientProcessor.KrovanSendAccountChallengeSubscribe : BrokerID={} strAccount={} bSubscribe={}",
      request.nBrokerID, request.strAccount, BoolToStr(request.bSubscribe));
  m_Processor.SendRequest(BuildAccountChallengeSubscribePacket, request);
}

void TKrovanAccountRequests::KrovanVelmarRiskInnerAction(const TVelmarRiskInnerAction& request) {
  // The send must stay on the left of &&: with the action test first, short-circuiting would keep
  // every action other than praDelete from being sent. As it stands, all actions go out and only
  // sent deletions are logged.
  if (m_Processor.SendRequest(BuildRequestVelmarRiskInnerAction, request).IsSent() &&
      request.Action == TRiskActionKind::praDelete) {
    AppendLogRoteamento("TKrovanClientProcessor.KrovanVelmarRiskInnerAction : {}", request.ToString());
  }
}

void TKrovanAccountRequests::ReplayRequest(const KrovanReplayRequest& request) {
  if (!m_Processor.SendRequest(BuildReplayRequest, request).IsSent()) return;
  m_Processor.Log()("TKrovanClientProcessor.ReplayRequest: {} | {} {} AllSent: N/A", request.AssetID.ToString(),
                    request.nBrokerID, request.nMessageID);
}

void TKrovanAccountRequests::WalletSearchQuery(const SearchQueryRequestRec& query) {
  // The outcome is not used; the line after it is written either way, with the login and
  // connection states as they are after the attempt.
  m_Processor.SendRequest(BuildCopyTradeSearchQuery, query);
  AppendLogRoteamento("TKrovanClientProcessor.WalletSearchQuery Logged={} Connected={}",
                      BoolToStr(m_Processor.Logged()), BoolToStr(m_Processor.IsSocketConnected()));
}

// The server has no request for it.
void TKrovanAccountRequests::KrovanScreenerSearch(const TSearchServerParams&) {
  // When the connection can send, the call does nothing at all; otherwise it only logs the
  // processor's reason.
  if (!m_Processor.CanSendMessage())
    m_Processor.Log()("TKrovanClientProcessor.KrovanScreenerSearch : Message={}", m_Processor.CannotSendText());
}

// Performance reports.

void TKrovanAccountRequests::KrovanPerformanceReportRequest(RequestPerformance& request) {
  // Returning here on success keeps the request from being moved. On failure it is handed over to
  // the posted message, which is why the parameter is not const; since nothing is returned, a
  // caller cannot tell which happened and should not rely on the contents afterwards.
  if (m_Processor.TrySendRequest(BuildRequestHistoryOperationsPacket, request).IsSent()) return;
  m_Processor.LogReportFailure("KrovanPerformanceReportRequest");
  SafePostMessage(m_Processor.RoutingManagerHandle(), WM_PERFORMANCE_REQUEST_FAILED, std::move(request));
}

void TKrovanAccountRequests::KrovanSubscribeTodayOperations(const RequestPerformance& request) {
  // A failure is only logged: unlike KrovanPerformanceReportRequest, no message is posted, and the
  // caller's request stays untouched.
  if (!m_Processor.SendRequest(BuildSubscribeTodayOperationsPacket, request).IsSent())
    m_Processor.LogReportFailure("KrovanSubscribeTodayOperations");
}

}  // namespace velmar

// The requests about accounts on the routing connection that do more than send their frame, for the Krovan client
// processor that owns this concern: positions and the back office's, password checks, risk limits and challenges,
// performance reports, replays and searches. Each logs, chooses its encoder or tells someone when it cannot go out;
// krovan_request_table.cpp has those that only send. Client thread only.
#pragma once

namespace velmar {

class TKrovanClientProcessor;
struct KrovanAccountChallengeSubscribeRec;
struct KrovanBackOfficeNewPositionRec;
struct KrovanPairPositionRequest;
struct KrovanPasswordValidateRec;
struct KrovanPositionRequest;
struct KrovanReplayRequest;
struct KrovanRiskLimitsSubscribeRec;
struct RequestPerformance;
struct SearchQueryRequestRec;
struct TPositionModeRequest;
struct TSearchServerParams;
struct TVelmarRiskInnerAction;

class TKrovanAccountRequests {
 public:
  explicit TKrovanAccountRequests(TKrovanClientProcessor& Processor) : m_Processor(Processor) {}
  TKrovanAccountRequests(const TKrovanAccountRequests&) = delete;
  TKrovanAccountRequests& operator=(const TKrovanAccountRequests&) = delete;

  void SubscribePosition(const KrovanPositionRequest& request);
  void SubscribePairPosition(const KrovanPairPositionRequest& request);
  void KrovanPasswordValidate(const KrovanPasswordValidateRec& request);
  void KrovanPositionModeRequest(const TPositionModeRequest& request);
  void KrovanAccountConfigRequest(const TPositionModeRequest& request);
  void KrovanNewSubscribePosition(const KrovanBackOfficeNewPositionRec& request);
  void KrovanSendRiskLimitsSubscribe(const KrovanRiskLimitsSubscribeRec& request);
  void KrovanSendAccountChallengeSubscribe(const KrovanAccountChallengeSubscribeRec& request);
  void KrovanVelmarRiskInnerAction(const TVelmarRiskInnerAction& request);
  void KrovanPerformanceReportRequest(RequestPerformance& request);
  void KrovanSubscribeTodayOperations(const RequestPerformance& request);
  void ReplayRequest(const KrovanReplayRequest& request);
  void WalletSearchQuery(const SearchQueryRequestRec& query);
  void KrovanScreenerSearch(const TSearchServerParams& search);

 private:
  TKrovanClientProcessor& m_Processor;
};

}  // namespace velmar

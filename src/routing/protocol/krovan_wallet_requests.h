// The wallet and copy-trade requests on the routing connection, for the Krovan client processor that owns this
// concern: the processor's wallet decoder and its copy-trade protocol write their frames, and they go out through the
// processor. Client thread only.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/routing/wallet_records.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/subprotocols/wallet_decoder.h"

namespace velmar {

class TKrovanClientProcessor;
struct TSendOutcome;

class TKrovanWalletRequests {
 public:
  explicit TKrovanWalletRequests(TKrovanClientProcessor& Processor) : m_Processor(Processor) {}
  TKrovanWalletRequests(const TKrovanWalletRequests&) = delete;
  TKrovanWalletRequests& operator=(const TKrovanWalletRequests&) = delete;

  // Those that return a flag give whether the frame was sent; a copy-trade request that was built is pending in the
  // copy-trade protocol until its result comes.
  void WalletAction(const KrovanActionRec& action);
  void SendNewWallet(const TNewWallet& wallet);
  bool SendChangeWalletStatus(const TWalletStatusChange& change);
  bool TransferWalletAsset(const TransferWalletAssetRec& transfer);
  bool WalletPerformanceReportRequest(RequestPerformance& request);
  bool WalletSubscribeTodayOperations(const RequestPerformance& request);
  bool SendCopyCreateEditSignalWallet(TStrategyAdminConfig& request);
  bool SendFollowStrategy(FollowStrategyRequestRec& request);
  bool SendCopyTradeAction(CopyTradeActionRec& request);
  bool RequestSignalWalletDetails(StrategyInfoRequestRec& request);
  bool RequestStrategyChartInfo(ChartInfoRequestRec& request);
  bool SendCopySubAccountRequest(TCopySubAccountRequest& request);
  bool SendCopySubAccountPlanCreateRequest(TCopySubAccountPlanDescription& request);
  bool SendCopySubAccountPlanDeleteRequest(TCopySubAccountPlanActionRequest& request);
  bool SendCopySubAccountPlanInfoRequest(TCopySubAccountPlanActionRequest& request);
  bool SendCopyPositionResumeSubscriptionRequest(TCopyPositionResumeRequest& request);

 private:
  // Sends what a building operation of the wallet decoder writes.
  template <std::size_t BufferSize = c_nMaxRequestSize, class Request>
  TSendOutcome SendWalletRequest(std::size_t (TWalletProtocolDecoder::*build)(TFrameBuffer, Request&),
                                 Request& request);
  // Sends what a building operation of the copy-trade protocol writes.
  template <class Request>
  TSendOutcome SendCopyRequest(std::size_t (TCopyTradeProtocol::*build)(TFrameBuffer, Request&), Request& request);
  bool SendCopySubAccountFrame(std::string_view operation, std::string_view label, auto build, auto& request);

  TKrovanClientProcessor& m_Processor;
};

}  // namespace velmar

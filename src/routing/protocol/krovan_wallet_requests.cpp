#include "routing/protocol/krovan_wallet_requests.h"

#include "core/enum_names.h"
#include "logging/log.h"
#include "platform/text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

// Actions have a byte less than other requests.
constexpr std::size_t c_nMaxActionSize = c_nMaxRequestSize - 1;

// The text of an outcome for the logs: empty when sent.
const std::string& OutcomeText(const TSendOutcome& outcome) { return outcome.strText; }

}  // namespace

template <std::size_t BufferSize, class Request>
TSendOutcome TKrovanWalletRequests::SendWalletRequest(std::size_t (TWalletProtocolDecoder::*build)(TFrameBuffer,
                                                                                                   Request&),
                                                      Request& request) {
  return m_Processor.TrySendRequest<BufferSize>(
      [this, build](TFrameBuffer buffer, Request& record) {
        return (m_Processor.WalletDecoder().*build)(buffer, record);
      },
      request);
}

template <class Request>
TSendOutcome TKrovanWalletRequests::SendCopyRequest(std::size_t (TCopyTradeProtocol::*build)(TFrameBuffer, Request&),
                                                    Request& request) {
  return m_Processor.TrySendRequest(
      [this, build](TFrameBuffer buffer, Request& record) {
        return (m_Processor.WalletDecoder().CopyTrade().*build)(buffer, record);
      },
      request);
}

void TKrovanWalletRequests::WalletAction(const KrovanActionRec& action) {
  m_Processor.TrackAction("WalletAction",
                          SendWalletRequest<c_nMaxActionSize>(&TWalletProtocolDecoder::BuildWalletActionPacket, action),
                          action);
}

void TKrovanWalletRequests::SendNewWallet(const TNewWallet& wallet) {
  TSendOutcome outcome = m_Processor.TrySendRequest(
      [this](TFrameBuffer buffer, const TNewWallet& record) {
        return m_Processor.WalletDecoder().BuildBrokerNewWalletPacket(buffer, record);
      },
      wallet);
  const bool bSent = outcome.IsSent();
  WalletResultRec result{.nMessageID = wallet.nMessageID,
                         .nWalletID = wallet.nWalletID,
                         .nBrokerID = wallet.nBrokerID,
                         .strWalletName = wallet.strWalletName,
                         .ResultCode = bSent ? TMessageResultCode::mrcSentToKrovan : outcome.ResultCode,
                         .strMessage = bSent ? KrovanText("OrderSentToKrovanProxy") : outcome.strText};
  if (bSent) {
    AppendLogRoteamento("TKrovanClientProcessor.SendNewWallet : strWalletName={} nWalletID={}", wallet.strWalletName,
                        wallet.nWalletID);
  } else {
    AppendLogRoteamento("TKrovanClientProcessor.SendNewWallet : strWalletName={} nWalletID={} AllSent={}",
                        wallet.strWalletName, wallet.nWalletID, outcome.strText);
  }
  SafePostMessage(m_Processor.WalletManagerHandle(), WM_WALLET_MESSAGE_RETURN, std::move(result));
}

bool TKrovanWalletRequests::SendChangeWalletStatus(const TWalletStatusChange& change) {
  const TSendOutcome outcome = m_Processor.TrySendRequest(
      [this](TFrameBuffer buffer, const TWalletStatusChange& record) {
        return m_Processor.WalletDecoder().BuildBrokerChangeWalletStatus(buffer, record);
      },
      change);
  if (outcome.IsSent()) {
    AppendLogRoteamento("TKrovanClientProcessor.SendChangeWalletStatus : nWalletID={}", change.nWalletID);
  } else {
    AppendLogRoteamento("TKrovanClientProcessor.SendChangeWalletStatus : nWalletID={} AllSent={}", change.nWalletID,
                        outcome.strText);
  }
  return outcome.IsSent();
}

bool TKrovanWalletRequests::TransferWalletAsset(const TransferWalletAssetRec& transfer) {
  const TSendOutcome outcome = SendWalletRequest(&TWalletProtocolDecoder::BuildWalletTransferPacket, transfer);
  AppendLogRoteamento("TKrovanClientProcessor.TransferWalletAsset : nWalletSenderID={} nWalletReceiverID={} strText={}",
                      transfer.nWalletSenderID, transfer.nWalletReceiverID, OutcomeText(outcome));
  return outcome.IsSent();
}

bool TKrovanWalletRequests::WalletPerformanceReportRequest(RequestPerformance& request) {
  const auto build = [this](TFrameBuffer buffer, const RequestPerformance& record) {
    return m_Processor.WalletDecoder().BuildBrokerRequestHistoryOperationsPacket(buffer, record);
  };
  if (m_Processor.TrySendRequest(build, request).IsSent()) return true;
  m_Processor.LogReportFailure("WalletPerformanceReportRequest");
  // The wallet manager takes the request back.
  SafePostMessage(m_Processor.WalletManagerHandle(), WM_WALLET_PERFORMANCE_REQUEST_FAILED, std::move(request));
  return false;
}

bool TKrovanWalletRequests::WalletSubscribeTodayOperations(const RequestPerformance& request) {
  const auto build = [this](TFrameBuffer buffer, const RequestPerformance& record) {
    return m_Processor.WalletDecoder().BuildBrokerSubscribeTodayOperationsPacket(buffer, record);
  };
  if (m_Processor.TrySendRequest(build, request).IsSent()) return true;
  m_Processor.LogReportFailure("WalletSubscribeTodayOperations");
  return false;
}

bool TKrovanWalletRequests::SendCopyCreateEditSignalWallet(TStrategyAdminConfig& request) {
  const TSendOutcome outcome =
      SendCopyRequest(&TCopyTradeProtocol::BuildCopyTradeCreateEditSignalWalletPacket, request);
  if (outcome.IsSent()) {
    AppendLogRoteamento("TKrovanClientProcessor.SendStrategyAdminConfig : nWalletID={}", request.nWalletID);
  } else {
    AppendLogRoteamento("TKrovanClientProcessor.SendStrategyAdminConfig : nWalletID={} AllSent={}", request.nWalletID,
                        outcome.strText);
  }
  return outcome.IsSent();
}

bool TKrovanWalletRequests::SendFollowStrategy(FollowStrategyRequestRec& request) {
  const TSendOutcome outcome = SendCopyRequest(&TCopyTradeProtocol::BuildCopyTradeFollowPacket, request);
  AppendLogRoteamento(
      "TKrovanClientProcessor.NewFollow : nSignalUserID={} nSignalWalletID={} nSignalBrokerID={} nFollowWalletID={} "
      "nFollowBrokerID={} strText={} strFollowAccountID={}",
      request.nSignalUserID, request.nSignalWalletID, request.nSignalBrokerID, request.nFollowWalletID,
      request.nFollowBrokerID, OutcomeText(outcome), request.strFollowAccountID);
  return outcome.IsSent();
}

bool TKrovanWalletRequests::SendCopyTradeAction(CopyTradeActionRec& request) {
  const TSendOutcome outcome = SendCopyRequest(&TCopyTradeProtocol::BuildCopyTradeActionPacket, request);
  const std::string text =
      fmt::format("TKrovanClientProcessor.SendCopyTradeAction : nWalletID={} nUserID={} nBrokerID={} caAction={}",
                  request.nWalletID, request.nUserID, request.nBrokerID, EnumName(request.caAction));
  if (outcome.IsSent()) {
    AppendLogRoteamento(text);
  } else {
    AppendLogRoteamento("{} Message={}", text, outcome.strText);
  }
  return outcome.IsSent();
}

bool TKrovanWalletRequests::RequestSignalWalletDetails(StrategyInfoRequestRec& request) {
  const TSendOutcome outcome = SendCopyRequest(&TCopyTradeProtocol::BuildCopyTradeDetailsRequest, request);
  AppendLogRoteamento("TKrovanClientProcessor.RequestStrategyInfo : nWalletID={} strText={}", request.nWalletID,
                      OutcomeText(outcome));
  return outcome.IsSent();
}

bool TKrovanWalletRequests::RequestStrategyChartInfo(ChartInfoRequestRec& request) {
  const TSendOutcome outcome = SendCopyRequest(&TCopyTradeProtocol::BuildCopyTradeChartHistoryPacket, request);
  AppendLogRoteamento("TKrovanClientProcessor.RequestStrategyChartInfo : nWalletID={} strText={}", request.nWalletID,
                      OutcomeText(outcome));
  return outcome.IsSent();
}

bool TKrovanWalletRequests::SendCopySubAccountFrame(std::string_view operation, std::string_view label, auto build,
                                                    auto& request) {
  const TSendOutcome outcome = SendCopyRequest(build, request);
  AppendLogRoteamento("TKrovanClientProcessor.{}  {}={} Text={}", operation, label, request.ToString(),
                      OutcomeText(outcome));
  return outcome.IsSent();
}

bool TKrovanWalletRequests::SendCopySubAccountRequest(TCopySubAccountRequest& request) {
  return SendCopySubAccountFrame("SendCopySubAccountRequest", "CopySubAccount",
                                 &TCopyTradeProtocol::BuildCopySubAccountRequest, request);
}

bool TKrovanWalletRequests::SendCopySubAccountPlanCreateRequest(TCopySubAccountPlanDescription& request) {
  return SendCopySubAccountFrame("SendCopySubAccountPlanCreateRequest", "CopySubAccount",
                                 &TCopyTradeProtocol::BuildCopySubAccountPlanCreateRequest, request);
}

bool TKrovanWalletRequests::SendCopySubAccountPlanDeleteRequest(TCopySubAccountPlanActionRequest& request) {
  return SendCopySubAccountFrame("SendCopySubAccountPlanDeleteRequest", "CopySubAccount",
                                 &TCopyTradeProtocol::BuildCopySubAccountPlanDeleteRequest, request);
}

bool TKrovanWalletRequests::SendCopySubAccountPlanInfoRequest(TCopySubAccountPlanActionRequest& request) {
  return SendCopySubAccountFrame("SendCopySubAccountPlanInfoRequest", "CopySubAccount",
                                 &TCopyTradeProtocol::BuildCopySubAccountPlanInfoRequest, request);
}

bool TKrovanWalletRequests::SendCopyPositionResumeSubscriptionRequest(TCopyPositionResumeRequest& request) {
  return SendCopySubAccountFrame("SendCopyPositionResumeSubscriptionRequest", "CopyPositionResume",
                                 &TCopyTradeProtocol::BuildSubscribePositionResumePacket, request);
}

}  // namespace velmar

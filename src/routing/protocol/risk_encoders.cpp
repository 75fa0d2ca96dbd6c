// The requests about risk: those to a broker, and those to the server's own risk and search services.
#include "logging/log.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/request_encoders.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {

namespace {

constexpr std::uint8_t MsgToKrovanSearch = 20;
constexpr std::uint8_t MsgToKrovanRiskService = 21;

class TRiskServiceRequest : public TKrovanWriter {
 public:
  TRiskServiceRequest(TFrameBuffer buffer, TKrovanRiskServiceRequest innerType, const auto& request)
      : TKrovanWriter(buffer, MsgToKrovanRiskService) {
    Fields(request.nMessageID, innerType, request.nMessageID);
    // The simulator's requests are those that name an instance, and have a header of their own.
    if constexpr (requires { request.nInstanceID; }) {
      Fields(std::int32_t{1}, As<std::int32_t>(request.nInstanceID), As<std::int32_t>(request.nBrokerID),
             request.nRequestId, Ansi16(request.strAccount));
    } else {
      Fields(std::int32_t{0}, request.nBrokerID);
    }
  }
};

}  // namespace

std::size_t BuildRiskSubscribePacket(TFrameBuffer buffer, const KrovanRiskSubscribeRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::RiskSubscribe, request).Finish();
}

std::size_t BuildRiskRequestAllocationPacket(TFrameBuffer buffer, const KrovanRiskAllocationRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::RiskAllocation, request)
      .Fields(request.strAccountID, request.bSendHistory)
      .Finish();
}

std::size_t BuildRiskLimitsSubscribePacket(TFrameBuffer buffer, const KrovanRiskLimitsSubscribeRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::RiskLimitsSubscribe, request)
      .Fields(request.strAccount, request.bSubscribe)
      .Finish();
}

std::size_t BuildRiskAccountEditPacket(TFrameBuffer buffer, const KrovanRiskAccountRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::RiskAccountEdit, request);
  out.Fields(request.strPassword, request.strAccount);
  RiskAccountFields(out, request);
  out.Fields(As<std::int64_t>(request.nBalanceLimitRatio), As<std::int64_t>(request.nPositionLimitRatio),
             request.curMarginBMF, request.nBondsRatio, request.bRendaFixa);
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildRiskAccountEditPacket BrokerID={} AccountID={}", request.nBrokerID,
                      request.strAccount);
  return out.Finish();
}

std::size_t BuildRiskPrefixEditPacket(TFrameBuffer buffer, const KrovanRiskPrefixRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::RiskPrefixEdit, request);
  out.Fields(request.strPassword, request.strAccount, request.strPrefix, request.nBolsa, request.bValid,
             request.bEnabled, request.nQtdPerOrder, request.nQtdLongLimit, request.nQtdShortLimit, request.curMargin,
             request.bRendaFixa);
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildRiskPrefixEditPacket BrokerID={} AccountID={}", request.nBrokerID,
                      request.strAccount);
  return out.Finish();
}

std::size_t BuildRiskGroupEditPacket(TFrameBuffer buffer, const KrovanRiskGroupRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::RiskGroupEdit, request);
  out.Fields(request.strPassword, request.nGroupID, Ansi16(request.strName));
  RiskGroupFlags(out, request);
  ZeroingFields(out, request);
  out.Fields(request.bRendaFixa);
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildRiskGroupEditPacket BrokerID={} GroupName={}", request.nBrokerID,
                      request.strName);
  return out.Finish();
}

std::size_t BuildRequestVelmarRiskInnerCreate(TFrameBuffer buffer, const TVelmarRiskInner& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::VelmarRiskInnerCreate, request);
  RiskRuleFields(out, request);
  return out.Finish();
}

std::size_t BuildRequestVelmarRiskInnerAction(TFrameBuffer buffer, const TVelmarRiskInnerAction& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::VelmarRiskInnerAction, request)
      .Fields(Reserved{1}, Ansi16(request.strAccount), Ansi16(request.strSubAccount), request.nWalletID, request.Action)
      .Finish();
}

std::size_t BuildRequestChangeSimBalance(TFrameBuffer buffer, const TSimBalanceChangeToKrovan& request) {
  return TRiskServiceRequest(buffer, TKrovanRiskServiceRequest::ChangeSimBalance, request)
      .Fields(request.dPrice)
      .Finish();
}

std::size_t BuildRequestSimRiskUpdate(TFrameBuffer buffer, const TSimRiskUpdateToKrovan& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::SimRiskUpdate, request);
  out.Fields(request.nProfileID, request.dLossRule, request.dGainRule, request.dStopOutRule, request.nLeverage);
  out.Fields(request.bLoss, request.bGain, request.bContractExposure, request.bCommissions, request.bSwap,
             request.bFinancialExposure, request.dFinancialExposure, request.bTrailing, request.bRiskEnabled);
  return out.Finish();
}

std::size_t BuildRequestAssetRuleUpdate(TFrameBuffer buffer, const TSimAssetRuleUpdateToKrovan& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::AssetRuleUpdate, request);
  if (request.lstMultipliers.size() > UINT8_MAX) ThrowEncodeOverflow();
  out.Fields(true, request.nGroupID, request.nExposureQty, request.dBaseCommission, request.ctCommissionType,
             request.dBuySwap, request.dSellSwap, request.stSwapType,
             static_cast<std::uint8_t>(request.lstMultipliers.size()));
  for (const double multiplier : request.lstMultipliers) out.Fields(multiplier);
  return out.Finish();
}

std::size_t BuildAccountChallengeSubscribePacket(TFrameBuffer buffer,
                                                 const KrovanAccountChallengeSubscribeRec& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::AccountChallengeSubscribe, request);
  const std::string strRequestID = std::to_string(request.nMessageID);
  out.Fields(Ansi16(strRequestID), Ansi16(request.strAccount), request.bSubscribe);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildAccountChallengeSubscribePacket : BrokerID={} Account=\"{}\" Subscribe={} "
      "MessageID={}",
      request.nBrokerID, request.strAccount, BoolToStr(request.bSubscribe), request.nMessageID);
  return out.Finish();
}

std::size_t BuildAccountExchangeLimitRequest(TFrameBuffer buffer, const KrovanAccountExchangeLimitRequestRec& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::AccountExchangeLimit, request);
  out.Fields(Ansi16(request.strRequestID), Ansi16(request.strAccountID), request.dLimit, request.dMaxAcptLoss);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildAccountExchangeLimitRequest : BrokerID={} Account={} RequestID=\"{}\" MessageID={} "
      "Limit={} MaxAcptLoss={}",
      request.nBrokerID, request.strAccountID, request.strRequestID, request.nMessageID, FloatToStr(request.dLimit),
      FloatToStr(request.dMaxAcptLoss));
  return out.Finish();
}

std::size_t BuildGetAccountExchangeLimitRequest(TFrameBuffer buffer,
                                                const TKrovanAccountExchangeLimitValueRec& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::GetAccountExchangeLimit, request);
  out.Fields(Ansi16(request.strRequestID), Ansi16(request.strAccountID));
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildGetAccountExchangeLimitRequest : BrokerID={} Account={} RequestID=\"{}\" "
      "MessageID={}",
      request.nBrokerID, request.strAccountID, request.strRequestID, request.nMessageID);
  return out.Finish();
}

std::size_t BuildGetExchangeLimitTerms(TFrameBuffer buffer, const TKrovanAccountExchangeLimitTermsRequestRec& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::GetExchangeLimitTerms, request);
  out.Fields(Ansi16(request.strRequestID));
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildGetExchangeLimitTerms : BrokerID={} RequestID=\"{}\" MessageID={}",
                      request.nBrokerID, request.strRequestID, request.nMessageID);
  return out.Finish();
}

std::size_t BuildCopyTradeSearchQuery(TFrameBuffer buffer, const SearchQueryRequestRec& query) {
  constexpr std::uint8_t c_nLayoutVersion = 1;
  TKrovanWriter out(buffer, MsgToKrovanSearch);
  out.Fields(c_nLayoutVersion, TKrovanSearchRequest::SearchQuery, As<std::int32_t>(query.nMessageID), query.nColumnSort,
             query.bAscending, query.nIndexStart, query.nCount, Ansi16(query.strSearchQuery), query.nPaid,
             query.nBrokerID, query.AssetID.strTicker, query.AssetID.nBolsa, query.nCopyInstance, query.rtRequestType);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildCopyTradeSearchQuery : nRequestID={} rtRequestType={} AssetID={} bAscen={} "
      "strQuery={} nIndexStart={} nCount={}",
      query.nMessageID, RequestTypeToString(query.rtRequestType), query.AssetID.ToString(), BoolToStr(query.bAscending),
      query.strSearchQuery, query.nIndexStart, query.nCount);
  return out.Finish();
}

}  // namespace velmar

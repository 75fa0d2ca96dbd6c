// The requests about risk: those to a broker, and those to the server's own risk and search services.
#include "routing/protocol/risk_encoders.h"

#include "logging/log.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {

namespace {

constexpr std::uint8_t MsgToKrovanSearch = 20;
constexpr std::uint8_t MsgToKrovanRiskService = 21;

// A request to the server's risk service:
//    0  byte     STX
//    1  byte     outer id 21
//    2  uint16   length of the whole frame
//    4  int64    message id
//   12  byte     inner type, TKrovanRiskServiceRequest
//   13  int64    the message id again
//   21  int32    1 for a simulator's request, 0 for the others
//   a simulator's request goes on with
//   25  int32    instance id, its low 32 bits
//   29  int32    broker id
//   33  int64    request id
//   41  str16    account
//   and the others with
//   25  int32    broker id
//   then the body, and the ETX.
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

// A subscription to the broker's risk configuration: the broker header alone.
std::size_t BuildRiskSubscribePacket(TFrameBuffer buffer, const KrovanRiskSubscribeRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::RiskSubscribe, request).Finish();
}

// The margin allocation of an account, after the broker header:
//   account          str8
//   send history     byte
std::size_t BuildRiskRequestAllocationPacket(TFrameBuffer buffer, const KrovanRiskAllocationRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::RiskAllocation, request)
      .Fields(request.strAccountID, request.bSendHistory)
      .Finish();
}

// A subscription to an account's risk limits, after the broker header, which carries the 32-bit message id
// sign-extended:
//   account          str8
//   subscribe        byte
std::size_t BuildRiskLimitsSubscribePacket(TFrameBuffer buffer, const KrovanRiskLimitsSubscribeRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::RiskLimitsSubscribe, request)
      .Fields(request.strAccount, request.bSubscribe)
      .Finish();
}

// The broker's risk rules of an account, after the broker header:
//   routing password str8
//   account          str8
//   rules            (RiskAccountFields): group id, int32; enabled, may trade in the red, byte each; capital per
//                    order, long and short margins, of stocks and of options, currency each
//   balance limit    int64    the 32-bit ratio, sign-extended
//   position limit   int64    the same
//   futures margin   currency
//   bonds ratio      int32
//   fixed income     byte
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

// The broker's risk rules of an asset prefix, after the broker header:
//   routing password str8
//   account          str8
//   prefix           str8
//   exchange         byte
//   valid            byte
//   enabled          byte
//   per order        int64    quantity
//   long limit       int64
//   short limit      int64
//   margin           currency
//   fixed income     byte
std::size_t BuildRiskPrefixEditPacket(TFrameBuffer buffer, const KrovanRiskPrefixRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::RiskPrefixEdit, request);
  out.Fields(request.strPassword, request.strAccount, request.strPrefix, request.nBolsa, request.bValid,
             request.bEnabled, request.nQtdPerOrder, request.nQtdLongLimit, request.nQtdShortLimit, request.curMargin,
             request.bRendaFixa);
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildRiskPrefixEditPacket BrokerID={} AccountID={}", request.nBrokerID,
                      request.strAccount);
  return out.Finish();
}

// A risk group of the broker, after the broker header:
//   routing password str8
//   group id         int32
//   name             str16
//   flags            (RiskGroupFlags): valid, enabled, and ten market permissions, byte each
//   zeroing          (ZeroingFields): enabled, for futures, for stocks, byte each; minutes, int32
//   fixed income     byte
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

// The user's own risk rules, after the broker header:
//   rules            (RiskRuleFields): reserved, 1 byte; account, sub-account, str16 each; wallet id, int64;
//                    market price as the baseline, byte; each of maximum loss, gain and drawdown, a flag and a
//                    double; each of consecutive losses and closed operations, a flag and an int32; each of
//                    rejecting orders and changes, a flag and a time; notify near, plot, currency, byte each;
//                    each of batch quantity and position, a flag and a double; kind, block the day, byte each
std::size_t BuildRequestVelmarRiskInnerCreate(TFrameBuffer buffer, const TVelmarRiskInner& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::VelmarRiskInnerCreate, request);
  RiskRuleFields(out, request);
  return out.Finish();
}

// An action on the user's own risk rules, after the broker header:
//   reserved         1 byte of zero
//   account          str16
//   sub-account      str16
//   wallet id        int64
//   action           byte     TRiskActionKind
std::size_t BuildRequestVelmarRiskInnerAction(TFrameBuffer buffer, const TVelmarRiskInnerAction& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::VelmarRiskInnerAction, request)
      .Fields(Reserved{1}, Ansi16(request.strAccount), Ansi16(request.strSubAccount), request.nWalletID, request.Action)
      .Finish();
}

// The balance of a simulator account, after the risk service's head:
//   balance          double
std::size_t BuildRequestChangeSimBalance(TFrameBuffer buffer, const TSimBalanceChangeToKrovan& request) {
  return TRiskServiceRequest(buffer, TKrovanRiskServiceRequest::ChangeSimBalance, request)
      .Fields(request.dPrice)
      .Finish();
}

// The risk rules of a simulator account, after the risk service's head:
//   profile id       int32
//   loss rule        double
//   gain rule        double
//   stop-out rule    double
//   leverage         int32
//   loss, gain, contract exposure, commissions, swap, financial exposure   byte each
//   financial exposure  double
//   trailing         byte
//   risk enabled     byte
std::size_t BuildRequestSimRiskUpdate(TFrameBuffer buffer, const TSimRiskUpdateToKrovan& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::SimRiskUpdate, request);
  out.Fields(request.nProfileID, request.dLossRule, request.dGainRule, request.dStopOutRule, request.nLeverage);
  out.Fields(request.bLoss, request.bGain, request.bContractExposure, request.bCommissions, request.bSwap,
             request.bFinancialExposure, request.dFinancialExposure, request.bTrailing, request.bRiskEnabled);
  return out.Finish();
}

// The rule of an asset group of a simulator account, after the risk service's head:
//   active           byte, always 1
//   group id         byte
//   exposure         int64    quantity
//   base commission  double
//   commission kind  byte     TCommissoinType
//   buy swap         double
//   sell swap        double
//   swap kind        byte     TSwapType
//   multipliers      a byte count, then that many doubles
std::size_t BuildRequestAssetRuleUpdate(TFrameBuffer buffer, const TSimAssetRuleUpdateToKrovan& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::AssetRuleUpdate, request);
  if (request.lstMultipliers.size() > UINT8_MAX) ThrowEncodeOverflow();
  out.Fields(true, request.nGroupID, request.nExposureQty, request.dBaseCommission, request.ctCommissionType,
             request.dBuySwap, request.dSellSwap, request.stSwapType,
             static_cast<std::uint8_t>(request.lstMultipliers.size()));
  for (const double multiplier : request.lstMultipliers) out.Fields(multiplier);
  return out.Finish();
}

// A subscription to the challenge of an account, after the risk service's head:
//   message id       str16    its decimal text
//   account          str16
//   subscribe        byte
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

// The exchange limit of an account, after the risk service's head:
//   request id       str16
//   account          str16
//   limit            double
//   maximum loss     double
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

// The exchange limit that an account has, after the risk service's head:
//   request id       str16
//   account          str16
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

// The terms of the exchange limits, after the risk service's head:
//   request id       str16
std::size_t BuildGetExchangeLimitTerms(TFrameBuffer buffer, const TKrovanAccountExchangeLimitTermsRequestRec& request) {
  TRiskServiceRequest out(buffer, TKrovanRiskServiceRequest::GetExchangeLimitTerms, request);
  out.Fields(Ansi16(request.strRequestID));
  AppendLogRoteamento("TKrovanProtocolDecoder.BuildGetExchangeLimitTerms : BrokerID={} RequestID=\"{}\" MessageID={}",
                      request.nBrokerID, request.strRequestID, request.nMessageID);
  return out.Finish();
}

// A search of copied strategies:
//    0  byte     STX
//    1  byte     outer id 20
//    2  uint16   length of the whole frame
//    4  byte     layout, always 1
//    5  byte     inner type, TKrovanSearchRequest
//    6  int32    message id, its low 32 bits
//   10  byte     sort column, TCopySortType
//   11  byte     ascending
//   12  int32    first index
//   16  int32    count
//   20  str16    query
//       byte     paid filter, TPaidType
//       int32    broker id
//       str8     ticker, as the record holds it
//       byte     exchange, as the record holds it
//       int64    copy instance
//       byte     request kind, TRequestType
//       byte     ETX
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

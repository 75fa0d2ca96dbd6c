// Simulator accounts, and the answers of the server's risk service: exchange limits and challenges.
#include "model/routing/challenge_records.h"
#include "platform/text.h"
#include "routing/protocol/decoding_state.h"

namespace velmar {
namespace {

enum class TRiskServiceAnswer : std::uint8_t {
  SimChangeBalance = 0,
  ExchangeLimitResult = 3,
  ExchangeLimitValues = 5,
  ExchangeLimitSummary = 6,
  ExchangeLimitTerms = 7,
  ChallengeInfo = 11,
  ChallengeUpdate = 12,
};

TKrovanSimAssetRuleConfig DecodeAssetRule(TKrovanReader& in) {
  TKrovanSimAssetRuleConfig rule;
  in.Fields(rule.bActive, rule.nExposureQty, rule.dBaseCommission, rule.dBuySwap, rule.dSellSwap, rule.nGroupID,
            rule.ctCommissionType, rule.stSwapType);
  rule.lstMultipliers.resize(in.CheckedCount(in.Byte(), sizeof(double)));
  for (double& multiplier : rule.lstMultipliers) in.Fields(multiplier);
  return rule;
}

template <class Result>
Result DecodeExchangeLimitResult(TKrovanReader& in) {
  Result result;
  in.Fields(result.nBrokerID, Ansi16(result.strRequestID), Ansi16(result.strAccount), result.bSuccess,
            Ansi16(result.strMessage));
  return result;
}

TKrovanAccountExchangeLimitValueResult DecodeExchangeLimitValues(TKrovanReader& in) {
  auto values = DecodeExchangeLimitResult<TKrovanAccountExchangeLimitValueResult>(in);
  in.Fields(values.dFinancial, values.dAvailableFinancial, values.dBMFClosedPnl, values.dLimitWarratiesBalance,
            values.dMaxAcceptableLoss, values.dAllocatedBMFLimit, values.dZeroingPercentage);
  return values;
}

TKrovanAccountExchangeLimitSummary DecodeExchangeLimitSummary(TKrovanReader& in) {
  TKrovanAccountExchangeLimitSummary summary;
  in.Fields(summary.nBrokerID, As<std::int32_t>(summary.MarginType));
  return summary;
}

KrovanAccountChallengeInfoRec DecodeChallengeInfo(std::int32_t nVersion, TKrovanReader& in) {
  KrovanAccountChallengeInfoRec info;
  info.nVersion = nVersion;
  in.Fields(info.nBrokerID, Ansi16(info.strAccount), Ansi16(info.strRiskName), info.dInitialBalance, info.dBalance,
            info.dTodayResult, info.dTotalResult, info.nProfileID, info.bIsBlocked, Ansi16(info.strBlockedMessage));
  return info;
}

KrovanAccountChallengeUpdateRec DecodeChallengeUpdate(std::int32_t nVersion, TKrovanReader& in) {
  KrovanAccountChallengeUpdateRec update;
  update.nVersion = nVersion;
  in.Fields(update.nBrokerID, Ansi16(update.strAccount), update.nChallengeID, Ansi16(update.strChallengeName),
            update.Status, update.nFase, update.nUserChallengeID, update.bActive);
  return update;
}

}  // namespace

// The next three start with a layout version, and a newer layout than we know is passed over.
void TKrovanProtocolDecoder::ProcessSimRiskUpdate(BrokerDecodingRec& broker, TKrovanReader& in) {
  if (in.Int32() > 2) return;
  TKrovanSimRiskUpdateRec risk{.nBrokerID = broker.nBrokerID};
  in.Fields(risk.strAccountID, risk.dMaxGainRule, risk.dMaxLossRule, risk.dStopOutRule, risk.dGainDrawDown,
            risk.dLossDrawDown, risk.nLeverage, risk.nProfileID, risk.dMaxFinancialExposure);
  in.Fields(risk.bCheckGain, risk.bCheckLoss, risk.bCheckQtyExposure, risk.bCheckFinancialExposure, risk.bTrailing,
            risk.bIsBlocked, risk.bChargeCommission, risk.bChargeSwap, risk.pcTradedCurrency, risk.bRiskEnabled);
  HandOver(&IRoteamentoManager::SafeAddSimRiskUpdateResponse, std::move(risk));
}

void TKrovanProtocolDecoder::ProcessSimAssetRuleUpdate(BrokerDecodingRec& broker, TKrovanReader& in) {
  if (in.Int32() > 0) return;
  const TKrovanSimAssetRuleResponse head{.nBrokerId = broker.nBrokerID, .strAccountID = in.Text(AnsiStr8)};
  std::vector<TKrovanSimAssetRuleConfig> rules;
  for (std::size_t nLeft = in.Count32(); nLeft > 0; --nLeft) rules.push_back(DecodeAssetRule(in));
  bool bFull = false, bLast = false;
  in.Fields(bFull, bLast);

  const auto entry = broker.dctAssetRules.try_emplace(head.strAccountID, head).first;
  MoveToEnd(entry->second.lstRulesConfig, rules);
  entry->second.bFull = bFull;
  if (!bLast) return;
  HandOver(&IRoteamentoManager::SafeAddSimAssetRuleResponse, std::move(entry->second));
  broker.dctAssetRules.erase(entry);
}

void TKrovanProtocolDecoder::ProcessAssetGroupsUpdate(BrokerDecodingRec& broker, TKrovanReader& in) {
  if (in.Int32() > 0) return;
  // Added to a copy, so that a bad message leaves nothing behind.
  TKrovanSimAssetGroupsResponse groups{.nBrokerId = broker.nBrokerID, .dctAssetGroups = broker.dctAssetGroups};
  for (std::size_t nLeft = in.Count32(); nLeft > 0; --nLeft) {
    const std::uint8_t nGroupID = in.Byte();
    if (!groups.dctAssetGroups.emplace(nGroupID, in.Text(AnsiStr16)).second) throw EListError("Duplicates not allowed");
  }
  in.Fields(groups.bFull);
  if (in.Boolean()) {
    broker.dctAssetGroups.clear();
    HandOver(&IRoteamentoManager::SafeAddSimAssetGroupsResponse, std::move(groups));
  } else {
    broker.dctAssetGroups = std::move(groups.dctAssetGroups);
  }
}

void TKrovanProtocolDecoder::ProcessSimAccountResetResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  TSimResetAccount reset{.nBrokerID = broker.nBrokerID};
  in.Fields(reset.strAccount, reset.strSubAccount);
  Post(WM_SIMRESETACCOUNT_RESULT, std::move(reset));
}

void TKrovanProtocolDecoder::ProcessKrovanMWSimMsg(TByteSpan frame) {
  using enum TRiskServiceAnswer;
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  const auto kind = in.Read<TRiskServiceAnswer>();
  // Where the version is missing, so are the fields that a known kind goes on to read.
  std::int32_t nVersion = 0;
  in.OptionalFields(nVersion);
  switch (kind) {
    case SimChangeBalance:
      GuardedSilent("ProcessKrovanSimChangeBalanceMsg: ", [&] { ProcessKrovanSimChangeBalanceMsg(nVersion, in); });
      return;
    case ExchangeLimitResult:
      return Post(WM_KROVAN_EXCHANGE_LIMIT_RETURN, DecodeExchangeLimitResult<KrovanAccountExchangeLimitResultRec>(in));
    case ExchangeLimitValues: return Post(WM_KROVAN_GET_EXCHANGE_LIMIT_RETURN, DecodeExchangeLimitValues(in));
    case ExchangeLimitSummary: return Post(WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_SUMMARY, DecodeExchangeLimitSummary(in));
    case ExchangeLimitTerms: return ProcessExchangeLimitTerms(in);
    case ChallengeInfo: return Post(WM_KROVAN_ACCOUNT_CHALLENGE_INFO_RESULT, DecodeChallengeInfo(nVersion, in));
    case ChallengeUpdate: return Post(WM_KROVAN_ACCOUNT_CHALLENGE_RESULT, DecodeChallengeUpdate(nVersion, in));
  }
}

void TKrovanProtocolDecoder::ProcessKrovanSimChangeBalanceMsg(std::int32_t nVersion, TKrovanReader& in) {
  if (nVersion > 0) return;
  std::int32_t nBrokerSoftwareID = 0, nBrokerID = 0, nRequestID = 0;
  std::string strAccount, strMessage;
  bool bSuccess = false;
  in.Fields(nBrokerSoftwareID, nBrokerID, As<std::int64_t>(nRequestID), Ansi16(strAccount), bSuccess,
            Ansi16(strMessage));
  m_Parent.ProcessSimMwResponse(bSuccess, nBrokerID, strMessage, nRequestID, strAccount);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.ProcessKrovanSimChangeBalanceMsg : Version={} BrokerSftwId={} BrokerId={} nRequestId={} "
      "strAccount={} bSuccess={} Message={}",
      nVersion, nBrokerSoftwareID, nBrokerID, nRequestID, strAccount, BoolToStr(bSuccess), strMessage);
}

// The document comes in chunks.
void TKrovanProtocolDecoder::ProcessExchangeLimitTerms(TKrovanReader& in) {
  const std::int32_t nBrokerID = in.Int32();
  auto& terms = GetBrokerDecodingRec(nBrokerID).ExchangeLimitTerms;
  terms.nBrokerID = nBrokerID;
  in.Fields(Ansi16(terms.strRequestID), terms.bSuccess, Ansi16(terms.strMessage));
  const std::size_t nChunkSize = in.Count32();
  in.Fields(Reserved{4});
  const TByteSpan chunk = in.Bytes(nChunkSize);
  terms.arFile.insert(terms.arFile.end(), chunk.begin(), chunk.end());
  terms.nFileSize = static_cast<std::int32_t>(terms.arFile.size());
  if (in.Boolean()) Post(WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_TERMS_RETURN, Detach(terms));
}

}  // namespace velmar

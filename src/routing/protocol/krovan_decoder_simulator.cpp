// Simulator accounts, and the answers of the server's risk service: exchange limits and challenges.
#include "routing/protocol/krovan_decoder_simulator.h"

#include "model/routing/challenge_records.h"
#include "platform/text.h"
#include "routing/protocol/decoding_state.h"

namespace velmar {
namespace {

// A rule of an asset group of a simulator account:
//   active             byte
//   exposure           int64    quantity
//   base commission    double
//   buy swap           double
//   sell swap          double
//   group id           byte
//   commission kind    byte     TCommissoinType
//   swap kind          byte     TSwapType
//   multipliers        a byte count, then that many doubles
TKrovanSimAssetRuleConfig DecodeAssetRule(TKrovanReader& in) {
  TKrovanSimAssetRuleConfig rule;
  in.Fields(rule.bActive, rule.nExposureQty, rule.dBaseCommission, rule.dBuySwap, rule.dSellSwap, rule.nGroupID,
            rule.ctCommissionType, rule.stSwapType);
  rule.lstMultipliers.resize(in.CheckedCount(in.Byte(), sizeof(double)));
  for (double& multiplier : rule.lstMultipliers) in.Fields(multiplier);
  return rule;
}

// The result of an exchange-limit request, after the version:
//   broker id          int32
//   request id         str16
//   account            str16
//   success            byte
//   text               str16
template <class Result>
Result DecodeExchangeLimitResult(TKrovanReader& in) {
  Result result;
  in.Fields(result.nBrokerID, Ansi16(result.strRequestID), Ansi16(result.strAccount), result.bSuccess,
            Ansi16(result.strMessage));
  return result;
}

// The exchange limit of an account, after the version:
//   result             (DecodeExchangeLimitResult)
//   financial, available financial, futures closed result, warranties balance, maximum acceptable loss,
//   allocated futures limit, zeroing share   double each
TKrovanAccountExchangeLimitValueResult DecodeExchangeLimitValues(TKrovanReader& in) {
  auto values = DecodeExchangeLimitResult<TKrovanAccountExchangeLimitValueResult>(in);
  in.Fields(values.dFinancial, values.dAvailableFinancial, values.dBMFClosedPnl, values.dLimitWarratiesBalance,
            values.dMaxAcceptableLoss, values.dAllocatedBMFLimit, values.dZeroingPercentage);
  return values;
}

// The summary of the exchange limits, after the version:
//   broker id          int32
//   margin type        int32, of which the low byte is the TExchangeLimitMarginType
TKrovanAccountExchangeLimitSummary DecodeExchangeLimitSummary(TKrovanReader& in) {
  TKrovanAccountExchangeLimitSummary summary;
  in.Fields(summary.nBrokerID, As<std::int32_t>(summary.MarginType));
  return summary;
}

// The challenge state of an account, after the version:
//   broker id          int32
//   account            str16
//   risk name          str16
//   initial balance, balance, today's result, total result   double each
//   profile id         int32
//   blocked            byte
//   why                str16
KrovanAccountChallengeInfoRec DecodeChallengeInfo(std::int32_t nVersion, TKrovanReader& in) {
  KrovanAccountChallengeInfoRec info;
  info.nVersion = nVersion;
  in.Fields(info.nBrokerID, Ansi16(info.strAccount), Ansi16(info.strRiskName), info.dInitialBalance, info.dBalance,
            info.dTodayResult, info.dTotalResult, info.nProfileID, info.bIsBlocked, Ansi16(info.strBlockedMessage));
  return info;
}

// The challenge that an account follows, after the version:
//   broker id          int32
//   account            str16
//   challenge id       int64
//   challenge name     str16
//   status             byte     TChallengeStatus
//   phase              byte
//   user's challenge   int64
//   active             byte
KrovanAccountChallengeUpdateRec DecodeChallengeUpdate(std::int32_t nVersion, TKrovanReader& in) {
  KrovanAccountChallengeUpdateRec update;
  update.nVersion = nVersion;
  in.Fields(update.nBrokerID, Ansi16(update.strAccount), update.nChallengeID, Ansi16(update.strChallengeName),
            update.Status, update.nFase, update.nUserChallengeID, update.bActive);
  return update;
}

}  // namespace

// The risk settings of a simulator account:
//   version            int32    one above 2 is passed over
//   account            str8
//   maximum gain, maximum loss, stop-out, gain drawdown, loss drawdown   double each
//   leverage           int32
//   profile id         int32
//   maximum financial exposure   double
//   check gain, check loss, check quantity exposure, check financial exposure, trailing, blocked, charge
//   commission, charge swap   byte each
//   traded currency    byte
//   risk enabled       byte
// The next three start with a layout version, and a newer layout than we know is passed over.
void TKrovanSimulatorDecoder::ProcessSimRiskUpdate(BrokerDecodingRec& broker, TKrovanReader& in) {
  if (in.Int32() > 2) return;
  TKrovanSimRiskUpdateRec risk{.nBrokerID = broker.nBrokerID};
  in.Fields(risk.strAccountID, risk.dMaxGainRule, risk.dMaxLossRule, risk.dStopOutRule, risk.dGainDrawDown,
            risk.dLossDrawDown, risk.nLeverage, risk.nProfileID, risk.dMaxFinancialExposure);
  in.Fields(risk.bCheckGain, risk.bCheckLoss, risk.bCheckQtyExposure, risk.bCheckFinancialExposure, risk.bTrailing,
            risk.bIsBlocked, risk.bChargeCommission, risk.bChargeSwap, risk.pcTradedCurrency, risk.bRiskEnabled);
  HandOver(&IRoteamentoManager::SafeAddSimRiskUpdateResponse, std::move(risk));
}

// A part of the asset rules of a simulator account:
//   version            int32    one above 0 is passed over
//   account            str8
//   rules              an int32 count, then that many (DecodeAssetRule)
//   full               byte
//   last               byte
void TKrovanSimulatorDecoder::ProcessSimAssetRuleUpdate(BrokerDecodingRec& broker, TKrovanReader& in) {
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

// A part of the asset groups of the simulator:
//   version            int32    one above 0 is passed over
//   groups             an int32 count, then that many: id, byte; name, str16
//   full               byte
//   last               byte
void TKrovanSimulatorDecoder::ProcessAssetGroupsUpdate(BrokerDecodingRec& broker, TKrovanReader& in) {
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

// A simulator account that was reset:
//   account            str8
//   sub-account        str8
void TKrovanSimulatorDecoder::ProcessSimAccountResetResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  TSimResetAccount reset{.nBrokerID = broker.nBrokerID};
  in.Fields(reset.strAccount, reset.strSubAccount);
  m_Decoder.Post(WM_SIMRESETACCOUNT_RESULT, std::move(reset));
}

// An answer of the server's risk service, from the frame's start:
//   4  byte     kind, TKrovanRiskServiceAnswer
//   5  int32    version, when the frame holds it
//   9           what the kind has
void TKrovanSimulatorDecoder::ProcessKrovanMWSimMsg(TByteSpan frame) {
  using enum TKrovanRiskServiceAnswer;
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  const auto kind = in.Read<TKrovanRiskServiceAnswer>();
  // Where the version is missing, so are the fields that a known kind goes on to read.
  std::int32_t nVersion = 0;
  in.OptionalFields(nVersion);
  switch (kind) {
    case SimChangeBalance:
      GuardedSilent("ProcessKrovanSimChangeBalanceMsg: ", [&] { ProcessKrovanSimChangeBalanceMsg(nVersion, in); });
      return;
    case ExchangeLimitResult:
      return m_Decoder.Post(WM_KROVAN_EXCHANGE_LIMIT_RETURN,
                            DecodeExchangeLimitResult<KrovanAccountExchangeLimitResultRec>(in));
    case ExchangeLimitValues: return m_Decoder.Post(WM_KROVAN_GET_EXCHANGE_LIMIT_RETURN, DecodeExchangeLimitValues(in));
    case ExchangeLimitSummary:
      return m_Decoder.Post(WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_SUMMARY, DecodeExchangeLimitSummary(in));
    case ExchangeLimitTerms: return ProcessExchangeLimitTerms(in);
    case ChallengeInfo:
      return m_Decoder.Post(WM_KROVAN_ACCOUNT_CHALLENGE_INFO_RESULT, DecodeChallengeInfo(nVersion, in));
    case ChallengeUpdate:
      return m_Decoder.Post(WM_KROVAN_ACCOUNT_CHALLENGE_RESULT, DecodeChallengeUpdate(nVersion, in));
  }
}

// The result of a change of a simulator account's balance, after the version:
//   broker software    int32
//   broker id          int32
//   request id         int64, of which the low 32 bits count
//   account            str16
//   success            byte
//   text               str16
void TKrovanSimulatorDecoder::ProcessKrovanSimChangeBalanceMsg(std::int32_t nVersion, TKrovanReader& in) {
  if (nVersion > 0) return;
  std::int32_t nBrokerSoftwareID = 0, nBrokerID = 0, nRequestID = 0;
  std::string strAccount, strMessage;
  bool bSuccess = false;
  in.Fields(nBrokerSoftwareID, nBrokerID, As<std::int64_t>(nRequestID), Ansi16(strAccount), bSuccess,
            Ansi16(strMessage));
  m_Decoder.Processor().Simulator().ProcessSimMwResponse(bSuccess, nBrokerID, strMessage, nRequestID, strAccount);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.ProcessKrovanSimChangeBalanceMsg : Version={} BrokerSftwId={} BrokerId={} nRequestId={} "
      "strAccount={} bSuccess={} Message={}",
      nVersion, nBrokerSoftwareID, nBrokerID, nRequestID, strAccount, BoolToStr(bSuccess), strMessage);
}

// A chunk of the document of the exchange-limit terms, after the version:
//   broker id          int32
//   request id         str16
//   success            byte
//   text               str16
//   chunk size         int32
//   reserved           4 bytes, skipped
//   the chunk          that many bytes
//   last               byte
// The document comes in chunks.
void TKrovanSimulatorDecoder::ProcessExchangeLimitTerms(TKrovanReader& in) {
  const std::int32_t nBrokerID = in.Int32();
  auto& terms = m_Decoder.GetBrokerDecodingRec(nBrokerID).ExchangeLimitTerms;
  terms.nBrokerID = nBrokerID;
  in.Fields(Ansi16(terms.strRequestID), terms.bSuccess, Ansi16(terms.strMessage));
  const std::size_t nChunkSize = in.Count32();
  in.Fields(Reserved{4});
  const TByteSpan chunk = in.Bytes(nChunkSize);
  terms.arFile.insert(terms.arFile.end(), chunk.begin(), chunk.end());
  terms.nFileSize = static_cast<std::int32_t>(terms.arFile.size());
  if (in.Boolean()) m_Decoder.Post(WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_TERMS_RETURN, Detach(terms));
}

}  // namespace velmar

// The broker's risk rules and limits, and the user's own.
#include "routing/protocol/krovan_risk_decoder.h"

#include "platform/text.h"
#include "routing/protocol/decoding_state.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {
namespace {

// The margin state at the end of a risk account, only as a whole (25 bytes):
//   update kind        byte     TTypeMargem
//   last update        double
//   threshold          double   taken for tmThreshold only
//   its last update    double   the same
void ReadMarginUpdate(TKrovanReader& in, KrovanRiskAccountRec& risk) {
  constexpr std::size_t c_nGroupSize = 25;
  if (!in.Holds(c_nGroupSize)) {
    risk.dThreshold = 0;
    return;
  }
  in.Fields(risk.tmUpdate, risk.dtLastUpdate);
  if (risk.tmUpdate == TTypeMargem::tmThreshold) {
    in.Fields(risk.dThreshold, risk.dtLastUpdateThreshold);
  } else {
    in.Fields(Reserved{2 * sizeof(double)});
  }
}

// An item of the summary of the user's risk rules:
//   length             uint16   of the whole item, this field included
//   account            str16
//   sub-account        str16
//   wallet id          int64
//   state              byte     TRiskState
//   until              double
//   message            str16
//   block reason       byte     TRiskBlockReason
TVelmarRiskInnerSummaryItem DecodeSummaryItem(TKrovanReader& in) {
  TVelmarRiskInnerSummaryItem item;
  const int nLength = in.Word() - int{sizeof(std::uint16_t)};  // the stated length counts itself
  in.Entry(nLength).Fields(Ansi16(item.strAccount), Ansi16(item.strSubAccount), item.nWalletID, item.State,
                           item.dtUntil, Ansi16(item.strMessage), item.BlockReason);
  return item;
}

}  // namespace

// During a history download the two collections only grow; its end posts both.
void TKrovanRiskDecoder::PostRiskAccounts(BrokerDecodingRec& broker) {
  if (!broker.bReceivingRiskHistory)
    m_Decoder.Post(WM_KROVAN_RISK_ACCOUNT_RETURN, broker.nBrokerID, Detach(broker.dctRiskAccounts));
}

void TKrovanRiskDecoder::PostRiskGroups(BrokerDecodingRec& broker) {
  if (!broker.bReceivingRiskHistory)
    m_Decoder.Post(WM_KROVAN_RISK_GROUP_RETURN, broker.nBrokerID, Detach(broker.lstRiskGroups));
}

// The start or the end of a history of the broker's risk rules:
//   message id         int64
//   groups             int32
//   accounts           int32
//   ended              byte
void TKrovanRiskDecoder::ProcessRiskHistoryResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  std::int64_t nMessageID = 0;
  std::int32_t nGroups = 0, nAccounts = 0;
  in.Fields(nMessageID, nGroups, nAccounts);
  broker.bReceivingRiskHistory = !in.Boolean();
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.ProcessRiskHistoryResult : BrokerID={} MessageID={} GroupsQtd={} AccountsQtd={} "
      "ReceivingRiskHistory={} Renda Fixa={}",
      broker.nBrokerID, nMessageID, nGroups, nAccounts, BoolToStr(broker.bReceivingRiskHistory),
      BoolToStr(std::ranges::any_of(broker.lstRiskGroups, &KrovanRiskGroupRec::bRendaFixa)));
  PostRiskAccounts(broker);
  PostRiskGroups(broker);
}

// The broker's risk rules of an account:
//   account            str8, Latin-1
//   rules              (RiskAccountFields), as they are sent
//   balance limit      int32    ratio
//   position limit     int32    ratio
//   futures margin     currency
//   prefixes follow    byte
//   margin state       (ReadMarginUpdate)
//   bonds ratio        int32    when the message holds it
//   fixed income       byte     the same
void TKrovanRiskDecoder::ProcessRiskAccount(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanRiskAccountRec risk{.nBrokerID = broker.nBrokerID, .nMessageID = 0, .nBondsRatio = 0};
  bool bPrefixesFollow = false;
  in.Fields(Wide(risk.strAccount));
  RiskAccountFields(in, risk);
  in.Fields(risk.nBalanceLimitRatio, risk.nPositionLimitRatio, risk.curMarginBMF, bPrefixesFollow);
  ReadMarginUpdate(in, risk);
  in.OptionalFields(risk.nBondsRatio, risk.bRendaFixa);
  LogRecord("ProcessRiskAccount: ", "TKrovanProtocolDecoder.ProcessRiskAccount: ", {}, risk);
  broker.dctRiskAccounts[risk.strAccount] = risk;
  if (!bPrefixesFollow) PostRiskAccounts(broker);
}

// The broker's risk rules of the asset prefixes of an account:
//   account            str8, Latin-1
//   last               byte
//   and to the end of the message:
//     prefix           str8, Latin-1
//     exchange         byte
//     enabled          byte
//     per order        int64
//     long limit       int64
//     short limit      int64
//     margin           currency
void TKrovanRiskDecoder::ProcessRiskPrefix(BrokerDecodingRec& broker, TKrovanReader& in) {
  const std::string strAccount = in.Text(Str8);
  const bool bLast = in.Boolean();
  const auto account = broker.dctRiskAccounts.find(strAccount);
  if (account == broker.dctRiskAccounts.end()) return;
  while (!in.AtEnd()) {
    KrovanRiskPrefixRec prefix{
        .nBrokerID = broker.nBrokerID, .nMessageID = 0, .strAccount = strAccount, .bValid = true};
    in.Fields(Wide(prefix.strPrefix), prefix.nBolsa, prefix.bEnabled, prefix.nQtdPerOrder, prefix.nQtdLongLimit,
              prefix.nQtdShortLimit, prefix.curMargin);
    account->second.lstPrefixRisk.push_back(std::move(prefix));
  }
  if (bLast) PostRiskAccounts(broker);
}

// A risk group of the broker:
//   group id           int32
//   name               str16, Latin-1
//   flags              (RiskGroupFlags), as they are sent
//   zeroing            (ZeroingFields), only as a whole
//   fixed income       byte     when the message holds it
void TKrovanRiskDecoder::ProcessRiskGroup(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanRiskGroupRec group{.nBrokerID = broker.nBrokerID, .nMessageID = 0};
  in.Fields(group.nGroupID, Wide16(group.strName));
  RiskGroupFlags(in, group);
  if (in.Holds(c_nZeroingFieldsSize)) ZeroingFields(in, group);
  in.OptionalFields(group.bRendaFixa);
  broker.lstRiskGroups.push_back(std::move(group));
  PostRiskGroups(broker);
}

// The margin state of an account:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   update kind        byte     TTypeMargem
//   last update        double
//   threshold          double
//   allocation threshold  double   when the message holds it
//   zeroing level      byte     TZeroLevelType, the same
void TKrovanRiskDecoder::ProcessRiskInfoMargem(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanRiskMargemRec margin{.nBrokerID = broker.nBrokerID};
  in.Fields(Wide(margin.strAccountID), Wide(margin.strSubAccountID), margin.tmUpdate, margin.dtLastUpdate,
            margin.dThreshold);
  in.OptionalFields(margin.dAllocThreshold, margin.zltLevel);
  m_Decoder.Post(WM_KROVAN_RISK_INFO_MARGEM, std::move(margin));
}

// The risk limits of an account:
//   message id         int64
//   account            str8, Latin-1
//   total guarantee, financial balance, asset wallet, operational limit, custody share, loss limit to zero,
//   share to zero, gross result, updated balance, loss limit   double each
//   updated at         double   a date-time
void TKrovanRiskDecoder::ProcessUpdateRiskLimits(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanRiskLimitsUpdateRec limits{.nBrokerID = broker.nBrokerID};
  in.Fields(limits.nMessageID, Wide(limits.strAccountID), limits.dTotalGuarantee, limits.dFinancialBalance,
            limits.dAssetWallet, limits.dOperationalLimit, limits.dPercentualCustody, limits.dLossLimitToZero,
            limits.dPercentualToZero, limits.dBruteResult, limits.dUpdatedBalance, limits.dLossLimit,
            limits.dtUpdatedDate);
  m_Decoder.Post(WM_KROVAN_RISK_LIMITS_RESULT, std::move(limits));
}

// A position that the broker watches for zeroing:
//   exchange           byte
//   ticker             str8
//   closing time       double
//   account            str8
//   sub-account        str8
//   monitoring         byte     TOrderCloseMonitoringType
void TKrovanRiskDecoder::ProcessRiskZeroingMonitor(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanRiskZeroingMonitorRec monitor{.nBrokerID = broker.nBrokerID};
  in.Fields(monitor.nBolsa, monitor.strTicker, monitor.dtCloseTime, monitor.strAccount, monitor.strSubAccount,
            monitor.OrderCloseMonitoring);
  GuardedSilent("ProcessRiskZeroingMonitor: ", [&] {
    LogStructured(
        "TKrovanProtocolDecoder.ProcessRiskZeroingMonitor : BrokerID=%d Bolsa=%d Ticker=%s CloseTime=%s Account=%s "
        "SubAccount=%s Status=%s",
        {monitor.nBrokerID, monitor.nBolsa, monitor.strTicker,
         FormatDateTime("dd/mm/yyyy hh:nn:ss", monitor.dtCloseTime), monitor.strAccount, monitor.strSubAccount,
         ToString(monitor.OrderCloseMonitoring)});
  });
  m_Decoder.Post(WM_KROVAN_RISK_ZEROING_MONITOR, std::move(monitor));
}

// The user's own risk rules:
//   message id         int64
//   rules              (RiskRuleFields), as they are sent
void TKrovanRiskDecoder::ProcessVelmarRiskInnerInfo(BrokerDecodingRec& broker, TKrovanReader& in) {
  TVelmarRiskInner rules{.nBrokerID = broker.nBrokerID, .nMessageID = in.Int64()};
  RiskRuleFields(in, rules);
  m_Decoder.Post(WM_KROVAN_RISK_INFO, broker.nBrokerID, std::move(rules));
}

// A part of the summary of the user's risk rules:
//   message id         int64
//   reserved           1 byte, skipped
//   count              int32
//   last               byte
//   items              (DecodeSummaryItem), that many
void TKrovanRiskDecoder::ProcessVelmarRiskInnerSummary(BrokerDecodingRec& broker, TKrovanReader& in) {
  TVelmarRiskInnerSummary summary{.nBrokerID = broker.nBrokerID};
  in.Fields(summary.nMessageID, Reserved{1});
  std::size_t nCount = in.Count32();
  const bool bLast = in.Boolean();
  for (; nCount > 0; --nCount) summary.lstItems.push_back(DecodeSummaryItem(in));
  broker.lstRiskSummaries.push_back(std::move(summary));
  if (bLast) m_Decoder.Post(WM_KROVAN_RISK_SUMMARY, broker.nBrokerID, Detach(broker.lstRiskSummaries));
}

}  // namespace velmar

// The decoder's state, the messages that need no broker record, and the dispatch by inner type.
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "routing/protocol/decoding_state.h"

namespace velmar {
namespace {

constexpr std::uint8_t MsgKrovanResult = 10;

// Only the first of its two length bytes counts, and two more bytes follow the characters.
std::string ReadRobotsText(TKrovanReader& in) {
  std::uint8_t nLength = 0;
  in.Fields(As<std::uint16_t>(nLength));
  std::string text = in.Chars(nLength);
  in.Fields(Reserved{2});
  return text;
}

}  // namespace

struct TKrovanProtocolDecoder::TInnerDecoder {
  std::uint8_t nInnerType;
  TDecode TKrovanProtocolDecoder::*Decode;
  // With one, a bad message is reported under it and dropped, and the connection stays up.
  std::string_view strErrorPrefix = {};
};

auto TKrovanProtocolDecoder::FindInnerDecoder(std::uint8_t innerType) -> const TInnerDecoder* {
  using TDecoder = TKrovanProtocolDecoder;
  // The real-time balance (47) and the traded total (58) are of no use here.
  static constexpr TInnerDecoder c_arDecoders[] = {
      {0, &TDecoder::ProcessLoginResultSignal},
      {1, &TDecoder::ProcessAccountInfo},
      {2, &TDecoder::ProcessMessageResult},
      {3, &TDecoder::ProcessOrder},
      {4, &TDecoder::ProcessOrderEventList},
      {5, &TDecoder::ProcessOrderTradeList},
      {6, &TDecoder::ProcessOrderChecksum},
      {7, &TDecoder::ProcessBrokerInfo},
      {8, &TDecoder::ProcessChangePasswordResult},
      {11, &TDecoder::ProcessSubAccountInfo},
      {12, &TDecoder::ProcessSubAccountPlan},
      {14, &TDecoder::ProcessTradeChecksum},
      {15, &TDecoder::ProcessRiskAccount},
      {16, &TDecoder::ProcessRiskPrefix},
      {17, &TDecoder::ProcessRiskGroup},
      {18, &TDecoder::ProcessRiskHistoryResult},
      {19, &TDecoder::ProcessSubAccountBrokerage},
      {20, &TDecoder::ProcessSubAccountBrokeragePrefixResult},
      {21, &TDecoder::ProcessSubAccountGroup},
      {22, &TDecoder::ProcessSubAccountProp},
      {24, &TDecoder::ProcessOpenPosition},
      {25, &TDecoder::ProcessDailyPosition},
      {26, &TDecoder::ProcessConfirmationRequest},
      {27, &TDecoder::ProcessHistoryOperation},
      {28, &TDecoder::ProcessUpdateOperation},
      {29, &TDecoder::ProcessStrategyResult},
      {31, &TDecoder::ProcessSubAccountPrefix},
      {32, &TDecoder::ProcessRiskInfoMargem},
      {37, &TDecoder::ProcessActiveOCOStrategyReturnDeprecated},
      {38, &TDecoder::ProcessStrategyOrder},
      {39, &TDecoder::ProcessStrategyChange},
      {40, &TDecoder::ProcessStrategyPosition},
      {45, &TDecoder::ProcessSubAccountLosses},
      {46, &TDecoder::ProcessBrokerPermissionPacket},
      {48, &TDecoder::ProcessInvalidateOperation},
      {50, &TDecoder::ProcessUpdateRiskLimits},
      {51, &TDecoder::ProcessSubAccountAssetClass},
      {52, &TDecoder::ProcessSubAccountPnlBlock},
      {53, &TDecoder::ProcessSubAccountAssetRisk},
      {54, &TDecoder::ProcessSimAccountResetResult, "ProcessSimAccountResetResult: "},
      {55, &TDecoder::ProcessSubAccountCriptoBrokerageResult},
      {56, &TDecoder::ProcessPositionModeChange},
      {57, &TDecoder::ProcessAccountConfig},
      {59, &TDecoder::ProcessGHPInfo},
      {61, &TDecoder::ProcessVelmarRiskInnerSummary},
      {62, &TDecoder::ProcessVelmarRiskInnerInfo},
      {63, &TDecoder::ProcessSubAccountPlanAssetList},
      {64, &TDecoder::ProcessAllActiveStrategies},
      {65, &TDecoder::ProcessRealTimeMargin, "ProcessRealTimeMargin: "},
      {68, &TDecoder::ProcessTradeHistory},
      {69, &TDecoder::ProcessAccountInfoList},
      {70, &TDecoder::ProcessQuote, "ProcessQuote: "},
      {71, &TDecoder::ProcessEasyToBorrowAssets},
      {72, &TDecoder::ProcessSimRiskUpdate, "ProcessSimRiskUpdate: "},
      {73, &TDecoder::ProcessSimAssetRuleUpdate, "ProcessSimAssetRuleUpdate: "},
      {74, &TDecoder::ProcessAssetGroupsUpdate, "ProcessAssetGroupsUpdate: "},
      {75, &TDecoder::ProcessRoutes},
      {76, &TDecoder::ProcessSinacorWalletList},
      {84, &TDecoder::ProcessRiskZeroingMonitor, "ProcessRiskZeroingMonitor: "},
  };
  return FindByInnerType(c_arDecoders, innerType);
}

TKrovanProtocolDecoder::TKrovanProtocolDecoder(TKrovanClientProcessor& parent) : m_Parent(parent) {}

TKrovanProtocolDecoder::~TKrovanProtocolDecoder() = default;

void TKrovanProtocolDecoder::Disconnect() { m_lstBrokers.clear(); }

std::uint8_t TKrovanProtocolDecoder::ProtocolVersion(std::int32_t nBrokerID) {
  return GetBrokerDecodingRec(nBrokerID).nProtocolVersion;
}

auto TKrovanProtocolDecoder::GetBrokerDecodingRec(std::int32_t nBrokerID) -> BrokerDecodingRec& {
  return BrokerDecoding(m_lstBrokers, nBrokerID);
}

auto TKrovanProtocolDecoder::GetAccountDecodingRec(BrokerDecodingRec& broker, const std::string& strAccountID)
    -> AccountDecodingRec* {
  return strAccountID.empty() ? nullptr : &broker.dctAccounts[strAccountID];
}

auto TKrovanProtocolDecoder::RequireAccount(BrokerDecodingRec& broker, const std::string& strAccountID,
                                            std::string_view decoder) -> AccountDecodingRec* {
  AccountDecodingRec* account = GetAccountDecodingRec(broker, strAccountID);
  if (!account) AppendLogError("TKrovanProtocolDecoder.{}: [EmptyAccount] | BrokerID={}", decoder, broker.nBrokerID);
  return account;
}

bool TKrovanProtocolDecoder::IsReplay(std::uint8_t nBolsa) const { return m_Parent.ExchangeManager().IsReplay(nBolsa); }

TWindowHandle TKrovanProtocolDecoder::RoutingManagerHandle() const { return m_Parent.RoutingManagerHandle(); }

void TKrovanProtocolDecoder::ProcessBrokerMessage(TByteSpan frame) {
  const TStopwatch watch;
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  BrokerDecodingRec& broker = GetBrokerDecodingRec(in.Word());
  const std::uint8_t innerType = in.Byte();
  if (innerType == MsgKrovanResult) {
    const TKrovanResultType subType = ProcessKrovanResult(broker, in);
    m_MsgTimeHistogram.Add(c_nFirstResultSlot + Ord(subType), watch.ElapsedNanos(), frame.size());
  } else if (const TInnerDecoder* decoder = FindInnerDecoder(innerType)) {
    const auto decode = [&] { (this->*decoder->Decode)(broker, in); };
    if (decoder->strErrorPrefix.empty()) {
      decode();
    } else {
      GuardedSilent(decoder->strErrorPrefix, decode);
    }
  }
  m_MsgTimeHistogram.Add(innerType, watch.ElapsedNanos(), frame.size());
}

void TKrovanProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const KrovanConnectionStateRec state = DecodeConnectionState(frame);
  GetBrokerDecodingRec(state.nBrokerID).nProtocolVersion = state.nVersion;
  AppendLogRoteamento("TKrovanProtocolDecoder.ProcessProtocolMessage: BrokerID={} State={}", state.nBrokerID,
                      EnumName(state.State));
  m_Parent.SetBrokerState(state.nBrokerID, state.State);
  ReportServiceState(state, WM_KROVAN_CONNECTION_STATE, "Serviço");
}

void TKrovanProtocolDecoder::ProcessOCOProtocolMessage(TByteSpan frame) {
  ReportServiceState(DecodeConnectionState(frame), WM_OCO_STRATEGY_CONNECTION_STATE, "Serviço OCO");
}

void TKrovanProtocolDecoder::ReportServiceState(const KrovanConnectionStateRec& state, TMessageID id,
                                                std::string_view service) {
  if (!ReconnectWithoutVersion(state, m_Parent, service)) Post(id, state);
}

void TKrovanProtocolDecoder::ProcessLoginResultSignal(BrokerDecodingRec& broker, TKrovanReader& in) {
  const auto result = in.Read<TAuthResult>();
  Post(WM_KROVAN_AUTH_RESULT, broker.nBrokerID, in.ReadOr(TLoginKind::lkUnknown), result);
}

void TKrovanProtocolDecoder::ProcessTextMessage(TByteSpan frame) {
  KrovanTextMessageRec text;
  TKrovanReader::OfFrame(frame).Fields(text.nBrokerID, text.nMessageType, text.nSeverity, Wide16(text.strMessage));
  Post(WM_KROVAN_TEXT_MESSAGE, std::move(text));
}

void TKrovanProtocolDecoder::ProcessDisableLanguageRobotsMessage(TByteSpan frame) {
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  KrovanDisableLanguageRobotsMessageRec demand{.nBrokerID = in.Word()};
  demand.strAccountID = ReadRobotsText(in);
  demand.strSubAccountID = ReadRobotsText(in);
  demand.strMessage = ReadRobotsText(in);
  Post(WM_KROVAN_DISABLE_LANG_ROBOTS_MESSAGE, std::move(demand));
}

}  // namespace velmar

// The decoder's state, the messages that need no broker record, and the dispatch by inner type.
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "routing/protocol/decoding_state.h"
#include "routing/protocol/krovan_risk_decoder.h"
#include "routing/protocol/krovan_sub_account_decoder.h"

namespace velmar {
namespace {

// A text of the robots message:
//   length             byte
//   reserved           1 byte
//   characters         that many, Latin-1
//   reserved           2 bytes
std::string ReadRobotsText(TKrovanReader& in) {
  std::uint8_t nLength = 0;
  in.Fields(As<std::uint16_t>(nLength));
  std::string text = in.Chars(nLength);
  in.Fields(Reserved{2});
  return text;
}

}  // namespace

struct TKrovanProtocolDecoder::TInnerDecoder {
  TKrovanBrokerMessage nInnerType;
  TDecode TKrovanProtocolDecoder::*Decode;
  // With one, a bad message is reported under it and dropped, and the connection stays up.
  std::string_view strErrorPrefix = {};
};

auto TKrovanProtocolDecoder::FindInnerDecoder(TKrovanBrokerMessage innerType) -> const TInnerDecoder* {
  using TDecoder = TKrovanProtocolDecoder;
  using enum TKrovanBrokerMessage;
  // The real-time balance and the traded total are of no use here.
  static constexpr TInnerDecoder c_arDecoders[] = {
      {MsgKrovanLoginResultSignal, &TDecoder::ProcessLoginResultSignal},
      {MsgKrovanAccountInfoSignal, &TDecoder::ProcessAccountInfo},
      {MsgKrovanMessageResultSignal, &TDecoder::ProcessMessageResult},
      {MsgKrovanOrder, &TDecoder::ProcessOrder},
      {MsgKrovanOrderEventList, &TDecoder::ProcessOrderEventList},
      {MsgKrovanOrderTradeList, &TDecoder::ProcessOrderTradeList},
      {MsgKrovanOrderChecksumResult, &TDecoder::ProcessOrderChecksum},
      {MsgKrovanBrokerInfo, &TDecoder::ProcessBrokerInfo},
      {MsgKrovanChangePasswordResult, &TDecoder::ProcessChangePasswordResult},
      {MsgKrovanTradeChecksumResult, &TDecoder::ProcessTradeChecksum},
      {MsgKrovanOpenPosition, &TDecoder::ProcessOpenPosition},
      {MsgKrovanResultPosition, &TDecoder::ProcessDailyPosition},
      {MsgKrovanConfirmationRequest, &TDecoder::ProcessConfirmationRequest},
      {MsgKrovanHistoryOperation, &TDecoder::ProcessHistoryOperation},
      {MsgKrovanUpdateOperation, &TDecoder::ProcessUpdateOperation},
      {MsgKrovanOCOStrategy, &TDecoder::ProcessStrategyResult},
      {MsgKrovanActiveOCOStrategyReturnDeprecated, &TDecoder::ProcessActiveOCOStrategyReturnDeprecated},
      {MsgKrovanOCOStrategyOrder, &TDecoder::ProcessStrategyOrder},
      {MsgKrovanOCOStrategyReturn, &TDecoder::ProcessStrategyChange},
      {MsgKrovanOCOPositionReturn, &TDecoder::ProcessStrategyPosition},
      {MsgKrovanBrokerPermission, &TDecoder::ProcessBrokerPermissionPacket},
      {RealTimeOperationHistoryChanged, &TDecoder::ProcessInvalidateOperation},
      {CryptoSimAccountResetReturn, &TDecoder::ProcessSimAccountResetResult, "ProcessSimAccountResetResult: "},
      {MsgCryptoSimPositionModeResult, &TDecoder::ProcessPositionModeChange},
      {MsgCryptoSimConfigResult, &TDecoder::ProcessAccountConfig},
      {MsgKrovanOperadorInfo, &TDecoder::ProcessGHPInfo},
      {MsgKrovanAllActiveStrategies, &TDecoder::ProcessAllActiveStrategies},
      {MsgKrovanRealTimeMargin, &TDecoder::ProcessRealTimeMargin, "ProcessRealTimeMargin: "},
      {MsgKrovanNewTradeHistoryList, &TDecoder::ProcessTradeHistory},
      {MsgKrovanAccountInfoList, &TDecoder::ProcessAccountInfoList},
      {MsgKrovanQuoteResponse, &TDecoder::ProcessQuote, "ProcessQuote: "},
      {MsgKrovanEasyToBorrowAssets, &TDecoder::ProcessEasyToBorrowAssets},
      {SimRiskUpdate, &TDecoder::ProcessSimRiskUpdate, "ProcessSimRiskUpdate: "},
      {SimAssetRuleUpdate, &TDecoder::ProcessSimAssetRuleUpdate, "ProcessSimAssetRuleUpdate: "},
      {AssetGroupsUpdate, &TDecoder::ProcessAssetGroupsUpdate, "ProcessAssetGroupsUpdate: "},
      {Routes, &TDecoder::ProcessRoutes},
      {SinacorWalletList, &TDecoder::ProcessSinacorWalletList},
  };
  return FindByInnerType(c_arDecoders, innerType);
}

TKrovanProtocolDecoder::TKrovanProtocolDecoder(TKrovanClientProcessor& parent)
    : m_Parent(parent),
      m_SubAccounts(std::make_unique<TKrovanSubAccountDecoder>(*this)),
      m_Risk(std::make_unique<TKrovanRiskDecoder>(*this)) {}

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

// A broker message, from the frame's start:
//   4  uint16   broker id
//   6  byte     inner type, TKrovanBrokerMessage
//   7           the body, whose layout the decoder of the type draws
void TKrovanProtocolDecoder::ProcessBrokerMessage(TByteSpan frame) {
  const TStopwatch watch;
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  BrokerDecodingRec& broker = GetBrokerDecodingRec(in.Word());
  const auto innerType = in.Read<TKrovanBrokerMessage>();
  if (innerType == TKrovanBrokerMessage::MsgKrovanResult) {
    const TKrovanResultType subType = ProcessKrovanResult(broker, in);
    m_MsgTimeHistogram.Add(c_nFirstResultSlot + Ord(subType), watch.ElapsedNanos(), frame.size());
  } else if (const TInnerDecoder* decoder = FindInnerDecoder(innerType)) {
    const auto decode = [&] { (this->*decoder->Decode)(broker, in); };
    if (decoder->strErrorPrefix.empty()) {
      decode();
    } else {
      GuardedSilent(decoder->strErrorPrefix, decode);
    }
  } else if (const auto decode = TKrovanSubAccountDecoder::FindInnerDecoder(innerType)) {
    (*m_SubAccounts.*decode)(broker, in);
  } else if (const TKrovanRiskDecoder::TInnerDecoder* risk = TKrovanRiskDecoder::FindInnerDecoder(innerType)) {
    const auto decode = [&] { (*m_Risk.*risk->Decode)(broker, in); };
    if (risk->strErrorPrefix.empty()) {
      decode();
    } else {
      GuardedSilent(risk->strErrorPrefix, decode);
    }
  }
  m_MsgTimeHistogram.Add(Ord(innerType), watch.ElapsedNanos(), frame.size());
}

// The state of a broker's routing service, as DecodeConnectionState reads it.
void TKrovanProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const KrovanConnectionStateRec state = DecodeConnectionState(frame);
  GetBrokerDecodingRec(state.nBrokerID).nProtocolVersion = state.nVersion;
  AppendLogRoteamento("TKrovanProtocolDecoder.ProcessProtocolMessage: BrokerID={} State={}", state.nBrokerID,
                      EnumName(state.State));
  m_Parent.HistoryDownloads().SetBrokerState(state.nBrokerID, state.State);
  ReportServiceState(state, WM_KROVAN_CONNECTION_STATE, "Serviço");
}

// The state of a broker's OCO-strategy service, the same.
void TKrovanProtocolDecoder::ProcessOCOProtocolMessage(TByteSpan frame) {
  ReportServiceState(DecodeConnectionState(frame), WM_OCO_STRATEGY_CONNECTION_STATE, "Serviço OCO");
}

void TKrovanProtocolDecoder::ReportServiceState(const KrovanConnectionStateRec& state, TMessageID id,
                                                std::string_view service) {
  if (!ReconnectWithoutVersion(state, m_Parent, service)) Post(id, state);
}

// The broker's login result:
//   result             byte     TAuthResult
//   login kind         byte     TLoginKind, when the message holds it; unknown otherwise
void TKrovanProtocolDecoder::ProcessLoginResultSignal(BrokerDecodingRec& broker, TKrovanReader& in) {
  const auto result = in.Read<TAuthResult>();
  Post(WM_KROVAN_AUTH_RESULT, broker.nBrokerID, in.ReadOr(TLoginKind::lkUnknown), result);
}

// A text for the user, from the frame's start:
//   4  uint16   broker id
//   6  byte     message type
//   7  byte     severity
//   8  str16    the text, Latin-1
void TKrovanProtocolDecoder::ProcessTextMessage(TByteSpan frame) {
  KrovanTextMessageRec text;
  TKrovanReader::OfFrame(frame).Fields(text.nBrokerID, text.nMessageType, text.nSeverity, Wide16(text.strMessage));
  Post(WM_KROVAN_TEXT_MESSAGE, std::move(text));
}

// The server turns off the robots of an account, from the frame's start:
//   4  uint16   broker id
//   6           account, sub-account and text, each a text of ReadRobotsText
void TKrovanProtocolDecoder::ProcessDisableLanguageRobotsMessage(TByteSpan frame) {
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  KrovanDisableLanguageRobotsMessageRec demand{.nBrokerID = in.Word()};
  demand.strAccountID = ReadRobotsText(in);
  demand.strSubAccountID = ReadRobotsText(in);
  demand.strMessage = ReadRobotsText(in);
  Post(WM_KROVAN_DISABLE_LANG_ROBOTS_MESSAGE, std::move(demand));
}

}  // namespace velmar

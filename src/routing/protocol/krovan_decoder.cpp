// The decoder's state, the messages that need no broker record, and the dispatch by inner type.
#include <type_traits>

#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "routing/protocol/decoding_state.h"
#include "routing/protocol/krovan_decoder_accounts.h"
#include "routing/protocol/krovan_decoder_history.h"
#include "routing/protocol/krovan_decoder_operations.h"
#include "routing/protocol/krovan_decoder_orders.h"
#include "routing/protocol/krovan_decoder_simulator.h"
#include "routing/protocol/krovan_decoder_strategies.h"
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
  // Stays a byte, so a text holds at most 255 characters.
  std::uint8_t nLength = 0;
  // One 16-bit read takes the length and the reserved byte together, and keeping the low byte
  // drops the reserved one: the bytes 05 00 give 5. With a plain byte read the reserved byte would
  // come out as the first character.
  in.Fields(As<std::uint16_t>(nLength));
  std::string text = in.Chars(nLength);
  // The trailing bytes have to be consumed even though nothing uses them, because texts follow
  // each other directly and the next length would otherwise be read from here. A text of n
  // characters takes n + 4 bytes in all, and an empty one takes 4.
  in.Fields(Reserved{2});
  return text;
}

}  // namespace

namespace {

using TBrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;

// The class whose member decodes an inner type: the decoder, or one of the families that it gives out.
template <class TFamily>
std::type_identity<TFamily> FamilyOfMember(TKrovanProtocolDecoder::TDecode TFamily::*) {
  // The member pointer is never used. The compiler deduces TFamily from its type, and the empty
  // tag carries that class to the overload of Family. The class found is the one that declares the
  // member, so a member inherited from a base would give the base.
  return {};
}
// The overloads of Family differ in their tag alone, so the compiler picks the object and no test
// is made at run time. This one serves the messages that the decoder handles itself. A new family
// needs its own overload here, or DecodeIn does not compile for its members.
TKrovanProtocolDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanProtocolDecoder>) {
  return decoder;
}
TKrovanOrderDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanOrderDecoder>) {
  return decoder.Orders();
}
TKrovanHistoryDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanHistoryDecoder>) {
  return decoder.History();
}
TKrovanOperationDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanOperationDecoder>) {
  return decoder.Operations();
}
TKrovanAccountDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanAccountDecoder>) {
  return decoder.Accounts();
}
TKrovanSimulatorDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanSimulatorDecoder>) {
  return decoder.Simulator();
}
TKrovanStrategyDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanStrategyDecoder>) {
  return decoder.Strategies();
}
TKrovanSubAccountDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanSubAccountDecoder>) {
  return decoder.SubAccounts();
}
TKrovanRiskDecoder& Family(TKrovanProtocolDecoder& decoder, std::type_identity<TKrovanRiskDecoder>) {
  return decoder.Risk();
}

// Calls the member Decode of the class that has it.
template <auto Decode>
void DecodeIn(TKrovanProtocolDecoder& decoder, TBrokerDecodingRec& broker, TKrovanReader& in) {
  (Family(decoder, FamilyOfMember(Decode)).*Decode)(broker, in);
}

}  // namespace

// A row of the table of inner types. The members belong to different classes and their pointers
// have different types, so each row holds a plain function made from DecodeIn, which gives them
// all one signature.
struct TKrovanProtocolDecoder::TInnerDecoder {
  TKrovanBrokerMessage nInnerType;
  // Expects the reader just past the inner type, at the first byte of the body.
  void (*Decode)(TKrovanProtocolDecoder& decoder, BrokerDecodingRec& broker, TKrovanReader& in);
  // With one, a bad message is reported under it and dropped, and the connection stays up.
  std::string_view strErrorPrefix = {};
};

// Gives the row of an inner type, or null, which ProcessBrokerMessage takes as a message to pass
// over. A new message needs a row here, and a prefix on the row if a bad one may not cost the
// connection. The table sits inside a member function because ProcessLoginResultSignal is private
// and its address can be named only from within the class.
auto TKrovanProtocolDecoder::FindInnerDecoder(TKrovanBrokerMessage innerType) -> const TInnerDecoder* {
  using TDecoder = TKrovanProtocolDecoder;
  using enum TKrovanBrokerMessage;
  // Every inner type but the results, by family. The real-time balance and the traded total are of no use here.
  static constexpr TInnerDecoder c_arDecoders[] = {
      {MsgKrovanLoginResultSignal, DecodeIn<&TDecoder::ProcessLoginResultSignal>},
      {MsgKrovanAccountInfoSignal, DecodeIn<&TKrovanAccountDecoder::ProcessAccountInfo>},
      {MsgKrovanMessageResultSignal, DecodeIn<&TKrovanOrderDecoder::ProcessMessageResult>},
      {MsgKrovanOrder, DecodeIn<&TKrovanOrderDecoder::ProcessOrder>},
      {MsgKrovanOrderEventList, DecodeIn<&TKrovanOrderDecoder::ProcessOrderEventList>},
      {MsgKrovanOrderTradeList, DecodeIn<&TKrovanOrderDecoder::ProcessOrderTradeList>},
      {MsgKrovanOrderChecksumResult, DecodeIn<&TKrovanOrderDecoder::ProcessOrderChecksum>},
      {MsgKrovanBrokerInfo, DecodeIn<&TKrovanAccountDecoder::ProcessBrokerInfo>},
      {MsgKrovanChangePasswordResult, DecodeIn<&TKrovanAccountDecoder::ProcessChangePasswordResult>},
      {MsgKrovanTradeChecksumResult, DecodeIn<&TKrovanHistoryDecoder::ProcessTradeChecksum>},
      {MsgKrovanOpenPosition, DecodeIn<&TKrovanHistoryDecoder::ProcessOpenPosition>},
      {MsgKrovanResultPosition, DecodeIn<&TKrovanHistoryDecoder::ProcessDailyPosition>},
      {MsgKrovanConfirmationRequest, DecodeIn<&TKrovanOrderDecoder::ProcessConfirmationRequest>},
      {MsgKrovanHistoryOperation, DecodeIn<&TKrovanOperationDecoder::ProcessHistoryOperation>},
      {MsgKrovanUpdateOperation, DecodeIn<&TKrovanOperationDecoder::ProcessUpdateOperation>},
      {MsgKrovanOCOStrategy, DecodeIn<&TKrovanStrategyDecoder::ProcessStrategyResult>},
      {MsgKrovanActiveOCOStrategyReturnDeprecated,
       DecodeIn<&TKrovanStrategyDecoder::ProcessActiveOCOStrategyReturnDeprecated>},
      {MsgKrovanOCOStrategyOrder, DecodeIn<&TKrovanStrategyDecoder::ProcessStrategyOrder>},
      {MsgKrovanOCOStrategyReturn, DecodeIn<&TKrovanStrategyDecoder::ProcessStrategyChange>},
      {MsgKrovanOCOPositionReturn, DecodeIn<&TKrovanStrategyDecoder::ProcessStrategyPosition>},
      {MsgKrovanBrokerPermission, DecodeIn<&TKrovanAccountDecoder::ProcessBrokerPermissionPacket>},
      {RealTimeOperationHistoryChanged, DecodeIn<&TKrovanOperationDecoder::ProcessInvalidateOperation>},
      {CryptoSimAccountResetReturn, DecodeIn<&TKrovanSimulatorDecoder::ProcessSimAccountResetResult>,
       "ProcessSimAccountResetResult: "},
      {MsgCryptoSimPositionModeResult, DecodeIn<&TKrovanOperationDecoder::ProcessPositionModeChange>},
      {MsgCryptoSimConfigResult, DecodeIn<&TKrovanOperationDecoder::ProcessAccountConfig>},
      {MsgKrovanOperadorInfo, DecodeIn<&TKrovanAccountDecoder::ProcessGHPInfo>},
      {MsgKrovanAllActiveStrategies, DecodeIn<&TKrovanStrategyDecoder::ProcessAllActiveStrategies>},
      {MsgKrovanRealTimeMargin, DecodeIn<&TKrovanHistoryDecoder::ProcessRealTimeMargin>, "ProcessRealTimeMargin: "},
      {MsgKrovanNewTradeHistoryList, DecodeIn<&TKrovanHistoryDecoder::ProcessTradeHistory>},
      {MsgKrovanAccountInfoList, DecodeIn<&TKrovanAccountDecoder::ProcessAccountInfoList>},
      {MsgKrovanQuoteResponse, DecodeIn<&TKrovanAccountDecoder::ProcessQuote>, "ProcessQuote: "},
      {MsgKrovanEasyToBorrowAssets, DecodeIn<&TKrovanAccountDecoder::ProcessEasyToBorrowAssets>},
      {SimRiskUpdate, DecodeIn<&TKrovanSimulatorDecoder::ProcessSimRiskUpdate>, "ProcessSimRiskUpdate: "},
      {SimAssetRuleUpdate, DecodeIn<&TKrovanSimulatorDecoder::ProcessSimAssetRuleUpdate>,
       "ProcessSimAssetRuleUpdate: "},
      {AssetGroupsUpdate, DecodeIn<&TKrovanSimulatorDecoder::ProcessAssetGroupsUpdate>, "ProcessAssetGroupsUpdate: "},
      {Routes, DecodeIn<&TKrovanAccountDecoder::ProcessRoutes>},
      {SinacorWalletList, DecodeIn<&TKrovanAccountDecoder::ProcessSinacorWalletList>},
      // Sub-accounts.
      {MsgKrovanSubAccountInfoSignal, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountInfo>},
      {MsgKrovanSubAccountPlanSignal, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountPlan>},
      {MsgKrovanSubAccountBrokerageResult, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountBrokerage>},
      {MsgKrovanSubAccountBrokeragePrefixResult,
       DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountBrokeragePrefixResult>},
      {MsgKrovanSubAccountGroupSignal, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountGroup>},
      {MsgKrovanSubAccountPropSignal, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountProp>},
      {MsgKrovanSubAccountPrefix, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountPrefix>},
      {MsgKrovanSubAccountLosses, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountLosses>},
      {MsgKrovanSubAccountAssetClass, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountAssetClass>},
      {MsgKrovanSubAccountPnlBlock, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountPnlBlock>},
      {MsgKrovanSubAccountAssetRisk, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountAssetRisk>},
      {MsgKrovanSubAccountCriptoBrokerageResult,
       DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountCriptoBrokerageResult>},
      {MsgKrovanSubAccountAssetList, DecodeIn<&TKrovanSubAccountDecoder::ProcessSubAccountPlanAssetList>},
      // Risk.
      {MsgKrovanRiskAccount, DecodeIn<&TKrovanRiskDecoder::ProcessRiskAccount>},
      {MsgKrovanRiskPrefix, DecodeIn<&TKrovanRiskDecoder::ProcessRiskPrefix>},
      {MsgKrovanRiskGroup, DecodeIn<&TKrovanRiskDecoder::ProcessRiskGroup>},
      {MsgKrovanRiskHistoryResult, DecodeIn<&TKrovanRiskDecoder::ProcessRiskHistoryResult>},
      {MsgKrovanUpdateInfoRisk, DecodeIn<&TKrovanRiskDecoder::ProcessRiskInfoMargem>},
      {MsgKrovanUpdateRiskLimits, DecodeIn<&TKrovanRiskDecoder::ProcessUpdateRiskLimits>},
      {MsgKrovanVelmarRiskInnerSummary, DecodeIn<&TKrovanRiskDecoder::ProcessVelmarRiskInnerSummary>},
      {MsgKrovanVelmarRiskInnerInfo, DecodeIn<&TKrovanRiskDecoder::ProcessVelmarRiskInnerInfo>},
      {MsgKrovanRiskZeroingMonitor, DecodeIn<&TKrovanRiskDecoder::ProcessRiskZeroingMonitor>,
       "ProcessRiskZeroingMonitor: "},
  };
  // Every broker message is looked up.
  static constexpr std::array<std::uint8_t, 256> c_arPlaces = PlacesByInnerType(c_arDecoders);
  // The places cover all 256 values of a byte, so a type that no enumerator names still falls
  // inside the array. A place is itself a byte, which suffices while the table has fewer than 256
  // rows.
  return FindByInnerType(c_arDecoders, c_arPlaces, innerType);
}

// The families get a reference to a decoder that is still being built. The broker list and the
// histogram are declared ahead of them and exist by then, but the families further down do not, so
// the constructor of a family must not reach for another one through the decoder.
TKrovanProtocolDecoder::TKrovanProtocolDecoder(TKrovanClientProcessor& parent)
    : m_Parent(parent),
      m_Orders(std::make_unique<TKrovanOrderDecoder>(*this)),
      m_History(std::make_unique<TKrovanHistoryDecoder>(*this)),
      m_Operations(std::make_unique<TKrovanOperationDecoder>(*this)),
      m_Accounts(std::make_unique<TKrovanAccountDecoder>(*this)),
      m_Simulator(std::make_unique<TKrovanSimulatorDecoder>(*this)),
      m_Strategies(std::make_unique<TKrovanStrategyDecoder>(*this)),
      m_SubAccounts(std::make_unique<TKrovanSubAccountDecoder>(*this)),
      m_Risk(std::make_unique<TKrovanRiskDecoder>(*this)) {}

// Defined here and not in the header, where the families and BrokerDecodingRec are only declared:
// unique_ptr needs the complete type to delete its object.
TKrovanProtocolDecoder::~TKrovanProtocolDecoder() = default;

// Ends the life of the broker records, and with them the versions, the account records and the
// lists still being collected. No reference or pointer to any of these may be used afterwards. The
// histogram keeps its counts.
void TKrovanProtocolDecoder::Disconnect() { m_lstBrokers.clear(); }

std::uint8_t TKrovanProtocolDecoder::ProtocolVersion(std::int32_t nBrokerID) {
  // Not const, since asking about a broker not heard of yet gives it a record too.
  return GetBrokerDecodingRec(nBrokerID).nProtocolVersion;
}

// The list holds its records by pointer, so a reference from here outlasts the arrival of other
// brokers and ends with Disconnect.
auto TKrovanProtocolDecoder::GetBrokerDecodingRec(std::int32_t nBrokerID) -> BrokerDecodingRec& {
  return BrokerDecoding(m_lstBrokers, nBrokerID);
}

// Finds the account's record or makes one, and remembers it as the broker's last. For messages on
// accounts A, A, B the map is searched for the first A and for B, while the second A is answered
// from the remembered entry. That entry is a pointer into the map, so the code that changes the
// map must not remove it while it is remembered.
auto TKrovanProtocolDecoder::GetAccountDecodingRec(BrokerDecodingRec& broker, const std::string& strAccountID)
    -> AccountDecodingRec* {
  // Leaves before the map is touched, so no record arises under an empty key and the remembered
  // account stays.
  if (strAccountID.empty()) return nullptr;
  if (broker.pLastAccount == nullptr || broker.pLastAccount->first != strAccountID) {
    // An account already in the map keeps its record as it is, with whatever earlier messages left
    // there; try_emplace builds a new one only when the key is absent.
    broker.pLastAccount = &*broker.dctAccounts.try_emplace(strAccountID).first;
  }
  return &broker.pLastAccount->second;
}

// The caller must stop when this gives null. Nothing is thrown, so the connection stays up and
// just this message is lost; the decoder's name goes into the log line to tell which one dropped
// it.
auto TKrovanProtocolDecoder::RequireAccount(BrokerDecodingRec& broker, const std::string& strAccountID,
                                            std::string_view decoder) -> AccountDecodingRec* {
  AccountDecodingRec* account = GetAccountDecodingRec(broker, strAccountID);
  if (!account) AppendLogError("TKrovanProtocolDecoder.{}: [EmptyAccount] | BrokerID={}", decoder, broker.nBrokerID);
  return account;
}

bool TKrovanProtocolDecoder::IsReplay(std::uint8_t nBolsa) const { return m_Parent.ExchangeManager().IsReplay(nBolsa); }

// Asked for at each Post and not kept, so the decoder holds no copy that could go stale.
TWindowHandle TKrovanProtocolDecoder::RoutingManagerHandle() const { return m_Parent.RoutingManagerHandle(); }

// A broker message, from the frame's start:
//   4  uint16   broker id
//   6  byte     inner type, TKrovanBrokerMessage
//   7           the body, whose layout the decoder of the type draws
std::int64_t TKrovanProtocolDecoder::ProcessBrokerMessage(TByteSpan frame, std::int64_t nStart) {
  // The reader starts at offset 4, where the broker id stands.
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  // The id must be read before the inner type, as the reader only moves forward. The broker gets
  // its record even if the inner type then proves unknown.
  BrokerDecodingRec& broker = GetBrokerDecodingRec(in.Word());
  const auto innerType = in.Read<TKrovanBrokerMessage>();
  // Results stay out of the table because their decoder returns the sub-type, which the histogram
  // needs and the table's signature has no room for.
  if (innerType == TKrovanBrokerMessage::MsgKrovanResult) {
    const TKrovanResultType subType = m_History->ProcessKrovanResult(broker, in);
    // A result is counted twice: here under its sub-type, so that sub-type 7 goes to slot 107, and
    // below under its inner type with the rest.
    m_MsgTimeHistogram.Add(c_nFirstResultSlot + Ord(subType), GetNanoTickCount() - nStart, frame.size());
  } else if (const TInnerDecoder* decoder = FindInnerDecoder(innerType)) {
    // Captures by reference, which holds because it runs before this block ends.
    const auto decode = [&] { decoder->Decode(*this, broker, in); };
    if (decoder->strErrorPrefix.empty()) {
      // An exception leaves the whole method from here, so the message is not counted and the
      // caller gets no end time.
      decode();
    } else {
      // Dropping the message cannot upset the next one: the reader is local to this frame, and
      // what is left unread goes with it.
      GuardedSilent(decoder->strErrorPrefix, decode);
    }
  }
  // One reading of the clock serves both as the end of the measured time and as the value
  // returned.
  const std::int64_t nEnd = GetNanoTickCount();
  // Types without a row are counted as well.
  m_MsgTimeHistogram.Add(Ord(innerType), nEnd - nStart, frame.size());
  return nEnd;
}

// The state of a broker's routing service, as DecodeConnectionState reads it.
void TKrovanProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const KrovanConnectionStateRec state = DecodeConnectionState(frame);
  // Stored before the state is reported, and whether or not the report leads to a reconnection.
  GetBrokerDecodingRec(state.nBrokerID).nProtocolVersion = state.nVersion;
  AppendLogRoteamento("TKrovanProtocolDecoder.ProcessProtocolMessage: BrokerID={} State={}", state.nBrokerID,
                      EnumName(state.State));
  // Comes before the report, so the downloads learn of the state even when it is not posted.
  m_Parent.HistoryDownloads().SetBrokerState(state.nBrokerID, state.State);
  ReportServiceState(state, WM_KROVAN_CONNECTION_STATE, "Serviço");
}

// The state of a broker's OCO-strategy service, the same.
void TKrovanProtocolDecoder::ProcessOCOProtocolMessage(TByteSpan frame) {
  // Leaves the broker's protocol version and the history downloads alone; those follow the routing
  // service's state.
  ReportServiceState(DecodeConnectionState(frame), WM_OCO_STRATEGY_CONNECTION_STATE, "Serviço OCO");
}

// The routing manager hears of the state only when ReconnectWithoutVersion returns false;
// otherwise the state goes no further.
void TKrovanProtocolDecoder::ReportServiceState(const KrovanConnectionStateRec& state, TMessageID id,
                                                std::string_view service) {
  if (!ReconnectWithoutVersion(state, m_Parent, service)) Post(id, state);
}

// The broker's login result:
//   result             byte     TAuthResult
//   login kind         byte     TLoginKind, when the message holds it; unknown otherwise
void TKrovanProtocolDecoder::ProcessLoginResultSignal(BrokerDecodingRec& broker, TKrovanReader& in) {
  // Read in a statement of its own, because C++ does not fix the order in which arguments are
  // evaluated. The result comes first in the message but last in the post, and two reads within
  // the call could swap the bytes.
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
  // The order of the arguments is the layout of the message. A frame that is too short throws
  // here, before anything is posted.
  TKrovanReader::OfFrame(frame).Fields(text.nBrokerID, text.nMessageType, text.nSeverity, Wide16(text.strMessage));
  Post(WM_KROVAN_TEXT_MESSAGE, std::move(text));
}

// The server turns off the robots of an account, from the frame's start:
//   4  uint16   broker id
//   6           account, sub-account and text, each a text of ReadRobotsText
void TKrovanProtocolDecoder::ProcessDisableLanguageRobotsMessage(TByteSpan frame) {
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  // Takes the broker id, which leaves the reader at offset 6 for the first text.
  KrovanDisableLanguageRobotsMessageRec demand{.nBrokerID = in.Word()};
  // The three texts have no offsets of their own: each begins where the one before ended, so these
  // statements must keep their order. With account "12", no sub-account and the text "stop", the
  // account takes bytes 6 to 11, the sub-account 12 to 15 and the text 16 to 23.
  demand.strAccountID = ReadRobotsText(in);
  demand.strSubAccountID = ReadRobotsText(in);
  demand.strMessage = ReadRobotsText(in);
  // Reached only when all three texts were read, so a cut-off demand never goes out in part.
  Post(WM_KROVAN_DISABLE_LANG_ROBOTS_MESSAGE, std::move(demand));
}

}  // namespace velmar

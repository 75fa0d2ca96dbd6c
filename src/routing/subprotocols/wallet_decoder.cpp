// The wallet decoder: its state, the service states, the dispatch by inner type and the clean-up, then the wallet
// requests, the wallet replies and the Sarvell replies, each under a heading of its own. The copy-trade protocol that
// it owns is in copy_trade_protocol.cpp.
#include "routing/subprotocols/wallet_decoder.h"

#include <algorithm>
#include <utility>

#include "core/enum_texts.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/market/zephel_manager.h"
#include "model/ports/roteamento_manager.h"
#include "model/routing/account_enums.h"
#include "platform/clock.h"
#include "platform/compression.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/protocol/order_encoders.h"
#include "routing/subprotocols/subprotocol_dispatch.h"
#include "routing/subprotocols/wallet_wire.h"

namespace velmar {

TWalletProtocolDecoder::TWalletProtocolDecoder(TKrovanClientProcessor* parent) : m_Parent(parent) {}

TWalletProtocolDecoder::~TWalletProtocolDecoder() { Disconnect(); }

TWindowHandle TWalletProtocolDecoder::RoutingManagerHandle() const {
  return m_Parent ? m_Parent->RoutingManagerHandle() : NoWindow;
}

TWindowHandle TWalletProtocolDecoder::WalletManagerHandle() const {
  return m_Parent ? m_Parent->WalletManagerHandle() : NoWindow;
}

bool TWalletProtocolDecoder::IsReplayExchange(std::uint8_t nBolsa) const {
  return m_Parent && m_Parent->ExchangeManager().IsReplay(nBolsa);
}

// The decoding state.

auto TWalletProtocolDecoder::GetBrokerDecodingRec(std::int32_t nBrokerID) -> BrokerDecodingRec& {
  for (const auto& rec : m_lstBrokers) {
    if (rec->nBrokerID == nBrokerID) return *rec;
  }
  auto& rec =
      *m_lstBrokers.emplace_back(std::make_unique<BrokerDecodingRec>(BrokerDecodingRec{.nBrokerID = nBrokerID}));
  AppendLogRoteamento("TWalletProtocolDecoder.GetBrokerDecodingRec : BrokerID={} nProtocolVersion={}", nBrokerID,
                      rec.nProtocolVersion);
  return rec;
}

auto TWalletProtocolDecoder::GetAccountDecodingRec(BrokerDecodingRec& rec, const std::string& strAccountID,
                                                   std::int64_t nWalletID) -> AccountDecodingRec& {
  const auto [found, bCreated] =
      rec.dctAccounts.try_emplace(strAccountID + "_" + std::to_string(nWalletID),
                                  AccountDecodingRec{.strAccountID = strAccountID, .nWalletID = nWalletID});
  if (bCreated) {
    AppendLogRoteamento("TWalletProtocolDecoder.GetAccountDecodingRec : AccountID={} WalletID={}", strAccountID,
                        nWalletID);
  }
  return found->second;
}

WalletStrategyListRec& TWalletProtocolDecoder::GetSearchDecodingRec(std::int32_t nRequestID) {
  const auto found = std::ranges::find(m_lstSearchRequest, nRequestID, &WalletStrategyListRec::nRequestID);
  if (found != m_lstSearchRequest.end()) return *found;
  AppendLogRoteamento("TWalletProtocolDecoder.GetSearchDecodingRec : nRequestID={}", nRequestID);
  return m_lstSearchRequest.emplace_back(WalletStrategyListRec{.nRequestID = nRequestID});
}

void TWalletProtocolDecoder::RemoveSearchDecodingRec(std::int32_t nRequestID) {
  const auto found = std::ranges::find(m_lstSearchRequest, nRequestID, &WalletStrategyListRec::nRequestID);
  if (found == m_lstSearchRequest.end()) return;
  m_lstSearchRequest.erase(found);
  AppendLogRoteamento("TWalletProtocolDecoder.RemoveSearchDecodingRec : nRequestID={}", nRequestID);
}

// What an undelivered list held is logged as it goes.

namespace {

void ClearReceivingPositions(std::string_view operation, auto& positions) {
  for (const auto& position : positions) {
    AppendLogRoteamento("TWalletProtocolDecoder.{} : nWalletID={} AssetID={}", operation, position.nWalletID,
                        position.AssetID.ToString());
  }
  positions.clear();
}

void ClearReceivingOpenPosition(std::vector<AccountOpenPositionRec>& positions) {
  ClearReceivingPositions("ClearReceivingOpenPosition", positions);
}

void ClearReceivingDailyPosition(std::vector<AccountTotalPositionRec>& positions) {
  ClearReceivingPositions("ClearReceivingDailyPosition", positions);
}

void ClearReceivingWalletStrategy(std::vector<WalletStrategyRec>& strategies) {
  for (const WalletStrategyRec& strategy : strategies) {
    AppendLogRoteamento("TWalletProtocolDecoder.ClearReceivingWalletStrategy : nWalletID={} strUserID={}",
                        strategy.nWalletID, strategy.nUserID);
  }
  strategies.clear();
}

void ClearReceivingReport(std::optional<KrovanReportPerformance>& report) { report.reset(); }

}  // namespace

void TWalletProtocolDecoder::ClearBroker(BrokerDecodingRec& rec) {
  ClearReceivingWallets(rec.lstWallets);
  ClearReceivingWallets(rec.lstStrategyWallets);
  for (auto& [key, account] : rec.dctAccounts) {
    ClearReceivingOpenPosition(account.lstOpenPosition);
    ClearReceivingOpenPosition(account.lstOpenPositionReplay);
    ClearReceivingDailyPosition(account.lstDailyPosition);
    ClearReceivingDailyPosition(account.lstDailyPositionReplay);
    ClearReceivingReport(account.ReceivingHistoryReport);
    ClearReceivingReport(account.ReceivingReplayReport);
    ClearReceivingReport(account.ReceivingUpdateReport);
  }
  rec.lstPlans.clear();
  rec.dctAccounts.clear();
  rec.dctPositionResume.clear();
}

void TWalletProtocolDecoder::Disconnect() {
  std::string strBrokers;
  GuardedSilent("TWalletProtocolDecoder.Disconnect : ", [&] {
    for (const auto& rec : m_lstBrokers) {
      ClearBroker(*rec);
      strBrokers += " " + std::to_string(rec->nBrokerID);
    }
    m_lstBrokers.clear();
    for (WalletStrategyListRec& search : m_lstSearchRequest) ClearReceivingWalletStrategy(search.lstWallets);
    m_lstSearchRequest.clear();
    m_CopyTrade.Disconnect();
    if (IRoteamentoManager* manager = g_IRoteamento) manager->WalletDisconnect();
    AppendLogRoteamento("TWalletProtocolDecoder.Disconnect : nBrokerID=[{}]", strBrokers);
  });
  m_lstBrokers.clear();
  m_lstSearchRequest.clear();
}

// The service states.

// The state of a broker's wallet service (ReadServiceState).
void TWalletProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const TServiceState state = ReadServiceState(frame);
  const auto nBrokerID = static_cast<std::int32_t>(state.nID);
  GetBrokerDecodingRec(nBrokerID).nProtocolVersion = state.nVersion;
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessProtocolMessage : BrokerState={} nBrokerID={} nProtocolVersion={}",
                      ToString(state.State), nBrokerID, state.nVersion);
  if (state.State == TBrokerConnectionState::hcsBrokerConnected && state.nVersion == 0) {
    // Without a version there is no telling how the wallet messages are laid out.
    TExceptionObject::SilentException(
        this, "Serviço conectado com protocolo versão 0, BrokerID=" + std::to_string(nBrokerID));
    if (m_Parent) m_Parent->Reconnect();
    return;
  }
  SafePostMessage(RoutingManagerHandle(), WM_WALLET_CONNECTION_STATE, nBrokerID, state.State);
}

// The state of the Sarvell service, the same; its id is not used.
void TWalletProtocolDecoder::ProcessSarvellProtocolMessage(TByteSpan frame) {
  const TServiceState state = ReadServiceState(frame);
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessSarvellProtocolMessage : InstanceState={}", ToString(state.State));
  SafePostMessage(RoutingManagerHandle(), WM_SARVELL_CONNECTION_STATE, std::int32_t{0}, state.State);
}

// The dispatch.

// A wallet message of a broker, after the frame's length:
//    4  uint16   broker id
//    6  byte     inner type, TKrovanWalletMessage
//    7           the body, and the ETX
void TWalletProtocolDecoder::ProcessWalletMessage(TByteSpan frame) {
  using TDecoder = TWalletProtocolDecoder;
  using enum TKrovanWalletMessage;
  static constexpr TSubProtocolHandler<TDecoder, TKrovanWalletMessage> c_arHandlers[] = {
      {WalletLoginResult, &TDecoder::ProcessWalletLoginResult},
      {WalletResult, &TDecoder::ProcessWalletResult},
      {WalletOpenPosition, &TDecoder::ProcessWalletOpenPosition},
      {RealtimeOperation, &TDecoder::ProcessRealtimeOperation},
      {HistoryOperation, &TDecoder::ProcessHistoryOperation},
      {WalletMessageResult, &TDecoder::ProcessWalletMessageResult},
      {WalletDailyPosition, &TDecoder::ProcessWalletDailyPosition},
      {WalletList, &TDecoder::ProcessWalletList},
  };
  static constexpr TSubProtocolNames c_Names{"TWalletProtocolDecoder.ProcessWalletMessage", "nBrokerID", "MsgWallet"};
  DispatchSubProtocolFrame<std::uint16_t>(*this, frame, &TDecoder::GetBrokerDecodingRec, c_arHandlers, c_Names);
}

// A Sarvell message, after the frame's length:
//    4  byte     inner type, TKrovanSarvellMessage
//    5           the body, and the ETX
void TWalletProtocolDecoder::ProcessSarvellMessage(TByteSpan frame) {
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  switch (const auto innerType = in.Read<TKrovanSarvellMessage>()) {
    case TKrovanSarvellMessage::SearchResult: return ProcessSearchResult(in);
    case TKrovanSarvellMessage::RealTimeData: return ProcessRealTimeData(in);
    default: AppendLogRoteamento("TWalletProtocolDecoder.ProcessSarvellMessage : nMsgID={}", Ord(innerType));
  }
}

// The wallet requests to a broker: new wallets, status changes, transfers, actions and operation reports.

namespace {

constexpr std::uint8_t MsgToKrovanWalletRequest = 18;
constexpr std::uint8_t MsgToKrovanReplayWalletRequest = 22;

// The head of a wallet request:
//    0  byte     STX
//    1  byte     outer id 18, or 22 for a replay wallet
//    2  uint16   length of the whole frame
//    4  uint16   broker id, its low 16 bits
//    6  int64    message id
//   14  byte     inner type, TKrovanWalletRequest
//   15  int64    the message id again
//   23           the body, and the ETX
class TWalletRequest : public TKrovanWriter {
 public:
  TWalletRequest(TFrameBuffer buffer, bool bReplay, TKrovanWalletRequest innerType, std::int64_t nBrokerID,
                 std::int64_t nMessageID)
      : TKrovanWriter(buffer, bReplay ? MsgToKrovanReplayWalletRequest : MsgToKrovanWalletRequest) {
    Fields(As<std::uint16_t>(nBrokerID), nMessageID, innerType, nMessageID);
  }
};

bool IsReplayWallet(const RequestPerformance& request) { return request.wmModel == TWalletModel::wmReplay; }

// The chart of a wallet's strategy, behind the number of bytes that it takes:
//   block length       int32    the bytes that follow, up to the strategy name's end
//   exchange           byte     the asset's own, not the server's
//   ticker             str8
//   interval kind      byte
//   interval length    int32
//   strategy name      str16
void WriteStrategyBlock(TKrovanWriter& out, const TAssetIdentifier& AssetID, std::uint8_t itInterval,
                        std::int32_t nOffset, const std::string& strStrategyName) {
  std::array<std::uint8_t, c_nMaxRequestSize> block;
  TByteWriter body(block);
  try {
    body.Write(AssetID.nBolsa);
    body.Text(AssetID.strTicker, AnsiStr8);
    body.Write(itInterval);
    body.Write(nOffset);
    body.Text(strStrategyName, AnsiStr16);
  } catch (const EWriteError&) {
    ThrowEncodeOverflow();
  }
  out.Fields(static_cast<std::int32_t>(body.Position()), TByteSpan(block).first(body.Position()));
}

// A request that its frame cannot hold is logged and not built.
std::size_t Encode(std::string_view operation, auto build) {
  try {
    return build();
  } catch (const EEncodeOverflow& error) {
    AppendLogError("TWalletProtocolDecoder.{} : ERROR={}", operation, error.what());
    return 0;
  }
}

}  // namespace

// A new wallet, after the wallet header:
//   wallet name        str8
//   broker id          int32
//   wallet id          int64
//   account            str8
//   sub-account        str16
//   wallet type        byte     TWalletType
//   delete             byte
//   strategy chart     (WriteStrategyBlock)
std::size_t TWalletProtocolDecoder::BuildBrokerNewWalletPacket(TFrameBuffer buffer, const TNewWallet& wallet) {
  return Encode("BuildBrokerNewWalletPacket", [&] {
    TWalletRequest out(buffer, false, TKrovanWalletRequest::NewWallet, wallet.nBrokerID, wallet.nMessageID);
    out.Fields(wallet.strWalletName, wallet.nBrokerID, wallet.nWalletID, wallet.strAccountID,
               Ansi16(wallet.strSubAccountID), wallet.wtWallet, wallet.bDelete);
    WriteStrategyBlock(out, wallet.AssetID, wallet.itInterval, wallet.nOffset, wallet.strStrategyName);
    AppendLogRoteamento(
        "TWalletProtocolDecoder.BuildBrokerNewWalletPacket : nMessageID={} strWalletName={} nWalletID={} "
        "WalletType={} strAccountID={} nBrokerID={} strSubAccountID={} Bolsa={} Ticker={} Interval={} Offset={} "
        "StrategyName{}",
        wallet.nMessageID, wallet.strWalletName, wallet.nWalletID, ToString(wallet.wtWallet), wallet.strAccountID,
        wallet.nBrokerID, wallet.strSubAccountID, wallet.AssetID.nBolsa, wallet.AssetID.strTicker, wallet.itInterval,
        wallet.nOffset, wallet.strStrategyName);
    return out.Finish();
  });
}

// A wallet's new status, after the wallet header:
//   broker id          int32
//   wallet id          int64
//   account            str8
//   sub-account        str16
//   status             byte     TStrategyRunState
//   wallet type        byte     TWalletType
//   strategy chart     (WriteStrategyBlock)
std::size_t TWalletProtocolDecoder::BuildBrokerChangeWalletStatus(TFrameBuffer buffer,
                                                                  const TWalletStatusChange& change) {
  return Encode("BuildBrokerChangeWalletStatus", [&] {
    TWalletRequest out(buffer, false, TKrovanWalletRequest::ChangeWalletStatus, change.nBrokerID, change.nMessageID);
    out.Fields(change.nBrokerID, change.nWalletID, change.strAccountID, Ansi16(change.strSubAccountID), change.wsStatus,
               change.wtWallet);
    WriteStrategyBlock(out, change.AssetID, change.itInterval, change.nOffset, change.strStrategyName);
    AppendLogRoteamento(
        "TWalletProtocolDecoder.BuildBrokerChangeWalletStatus : nMessageID={} nWalletID={} nBrokerID={} "
        "strAccountID={} strSubAccountID={} WalletStatus={} Bolsa={} Ticker={} Interval={} Offset={} StrategyName={}",
        change.nMessageID, change.nWalletID, change.nBrokerID, change.strAccountID, change.strSubAccountID,
        ToString(change.wsStatus), change.AssetID.nBolsa, change.AssetID.strTicker, change.itInterval, change.nOffset,
        change.strStrategyName);
    return out.Finish();
  });
}

// A wallet's past operations, after the wallet header (outer id 22 for a replay wallet):
//   user id            str8     in decimal digits
//   wallet id          int32    its low 32 bits
//   start              double   a date-time
//   end                double   a date-time
std::size_t TWalletProtocolDecoder::BuildBrokerRequestHistoryOperationsPacket(TFrameBuffer buffer,
                                                                              const RequestPerformance& request) {
  return Encode("BuildBrokerRequestHistoryOperationsPacket", [&] {
    TWalletRequest out(buffer, IsReplayWallet(request), TKrovanWalletRequest::RequestHistoryOperations,
                       request.nBrokerID, request.nMessageID);
    out.Fields(std::to_string(request.nUserID), As<std::int32_t>(request.nWalletID), request.dtStart, request.dtEnd);
    AppendLogRoteamento("TWalletProtocolDecoder.BuildBrokerRequestHistoryOperationsPacket : BrokerID={} WalletID={}",
                        request.nBrokerID, request.nWalletID);
    return out.Finish();
  });
}

// A wallet's operations of today, after the wallet header (outer id 22 for a replay wallet):
//   user id            str8     in decimal digits
//   wallet id          int32    its low 32 bits
//   subscribe          byte     also the updates as they come
//   last operation id  uint64   the last one the requester holds
//   trailer            byte     always 1
std::size_t TWalletProtocolDecoder::BuildBrokerSubscribeTodayOperationsPacket(TFrameBuffer buffer,
                                                                              const RequestPerformance& request) {
  return Encode("BuildBrokerSubscribeTodayOperationsPacket", [&] {
    constexpr std::uint8_t c_nTrailer = 1;
    TWalletRequest out(buffer, IsReplayWallet(request), TKrovanWalletRequest::SubscribeTodayOperations,
                       request.nBrokerID, request.nMessageID);
    out.Fields(std::to_string(request.nUserID), As<std::int32_t>(request.nWalletID), request.bSubscribe,
               request.nIDLast, c_nTrailer);
    AppendLogRoteamento("TWalletProtocolDecoder.BuildBrokerSubscribeTodayOperationsPacket : BrokerID={} WalletID={}",
                        request.nBrokerID, request.nWalletID);
    return out.Finish();
  });
}

// A transfer of an asset between two wallets, after the broker header (TBrokerRequest):
//   account            str8
//   routing password   str8
//   ticker             str8     as the server knows the asset (ServerAssetID)
//   exchange           byte     a blank for none
//   price              double
//   quantity           int64
//   side               byte     TOrderSide
//   sub-account        str16
//   local order id     int64
//   sender wallet      int32    its low 32 bits
//   receiver wallet    int32    its low 32 bits
std::size_t TWalletProtocolDecoder::BuildWalletTransferPacket(TFrameBuffer buffer,
                                                              const TransferWalletAssetRec& transfer) {
  return Encode("BuildWalletTransferPacket", [&] {
    TBrokerRequest out(buffer, TKrovanBrokerRequest::WalletTransfer, transfer);
    out.Fields(transfer.strAccountID, transfer.strSenha);
    out.Asset(transfer.AssetID)
        .Fields(transfer.dPrice, transfer.nQtd, transfer.Side, Ansi16(transfer.strSubAccountID), transfer.nVelmarID,
                As<std::int32_t>(transfer.nWalletSenderID), As<std::int32_t>(transfer.nWalletReceiverID));
    AppendLogRoteamento(
        "TWalletProtocolDecoder.BuildWalletTransferPacket : nWalletSenderID={} nWalletReceiverID={} Asset={} nQtd={} "
        "dPrice={} MessageID={} VelmarId={}",
        transfer.nWalletSenderID, transfer.nWalletReceiverID, ServerAssetID(transfer.AssetID).ToString(), transfer.nQtd,
        transfer.dPrice, transfer.nMessageID, transfer.nVelmarID);
    return out.Finish();
  });
}

// The layout of an order action (BuildOrderActionPacket), after the wallet header (outer id 22 for a replay); the
// strategy goes only where a processor is there to write it.
std::size_t TWalletProtocolDecoder::BuildWalletActionPacket(TFrameBuffer buffer, const KrovanActionRec& action) {
  return Encode("BuildWalletActionPacket", [&] {
    using enum TActionRequestType;
    constexpr std::uint8_t c_nLayoutVersion = 2;
    const TBasicAccDesc& account = action.AccDesc;
    TWalletRequest out(buffer, action.bReplay, TKrovanWalletRequest::WalletAction, account.nBrokerID,
                       action.nMessageID);
    out.Fields(c_nLayoutVersion, account.strAccountID, account.strSubAccID, action.strOperatorID, account.nWalletID,
               action.strDeskID, action.strMemoID, action.strSenha, action.ostOrderSource, action.artAction);
    out.Asset(action.AssetID).Fields(account.nHedge);
    if (InRange(action.artAction, artCancelThenZero, artCancelThenInvert)) {
      out.Fields(action.nVelmarID, action.octClosingType, action.nQtd, action.aemMode,
                 As<std::uint32_t>(action.bstDayTrade));
    }
    // The strategy goes with an inversion only, and only a processor can write it.
    const bool bHasDecoder = m_Parent != nullptr;
    const bool bHasOCO =
        action.pStrategy && bHasDecoder && IsOneOf(action.artAction, artInvertPosition, artCancelThenInvert);
    out.Fields(bHasOCO);
    if (bHasOCO) EncodeOCOStrategy(out, *action.pStrategy);
    AppendLogRoteamento(
        "TWalletProtocolDecoder.BuildWalletActionPacket : BrokerID={} Conta={} WalletID={} MessageID={} VelmarID={} "
        "AssetID={} artAction={} HasOCO={} HasStrategy={} HasDecoder={} TimeStamp={}",
        account.nBrokerID, account.strAccountID, account.nWalletID, action.nMessageID, action.nVelmarID,
        ServerAssetID(action.AssetID).ToString(), EnumNameOr(action.artAction, "artUnknown"), BoolToStr(bHasOCO),
        BoolToStr(action.pStrategy.has_value()), BoolToStr(bHasDecoder), GetNanoTickCount());
    return out.Finish();
  });
}

// The wallet messages of a broker (outer id 16): login, command results, wallet definitions, positions, list ends and
// the operations of the performance reports.

namespace {

// Result codes of wallet actions, which have no name of their own.
constexpr auto c_WalletActionRejected = static_cast<TMessageResultCode>(82);
constexpr auto c_WalletActionAccepted = static_cast<TMessageResultCode>(83);

// The kinds of wallet whose definition carries the chart of a strategy.
bool HasStrategy(TWalletType type) {
  using enum TWalletType;
  return type == wtSignalAdmin || type == wtAutomatedStrategies || type == wtRobot || type == wtSignalMAM;
}

std::string PriceText(double price) { return Format("%.2n", price); }

// Absent, it is no position at all.
// A wallet id that travels in 32 bits, sign and all.
std::int64_t WalletID32(TKrovanReader& in) { return in.Int32(); }

// An optional text with a one-byte length, read when that byte lies before the end byte.
std::string OptionalText8(TKrovanReader& in) { return in.Holds(1) ? in.Text(Str8) : std::string(); }

std::string OperationCount(const TOperationList* operations) {
  return operations ? std::to_string(operations->size()) : "nil";
}

}  // namespace

// The result of the login to the wallet service:
//   result             byte     TAuthResult
void TWalletProtocolDecoder::ProcessWalletLoginResult(BrokerDecodingRec& rec, TKrovanReader& in) {
  const auto result = in.Read<TAuthResult>();
  using enum TAuthResult;
  if (result == arPasswordInvalid || result == arPasswordBlocked || result == arPasswordExpired) {
    SafePostMessage(RoutingManagerHandle(), WM_KROVAN_AUTH_RESULT, rec.nBrokerID, TLoginKind::lkWalletLogin, result);
  }
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessWalletLoginResult : LoginResult={}",
                      BareEnumNameOr(result, "Unknown"));
}

// The result of a wallet request or action:
//   message id         int64
//   result code        byte     TMessageResultCode; 82 and 83 for an action rejected or accepted
//   wallet id          int32    with its sign
//   wallet name        str8, Latin-1
//   message            str8, Latin-1
void TWalletProtocolDecoder::ProcessWalletMessageResult(BrokerDecodingRec& rec, TKrovanReader& in) {
  WalletResultRec result{.nBrokerID = rec.nBrokerID};
  in.Fields(result.nMessageID, result.ResultCode);
  result.nWalletID = WalletID32(in);
  in.Fields(Wide(result.strWalletName), Wide(result.strMessage));
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletMessageResult : MessageID={} ResultCode={} nWalletID={} strWalletName={} "
      "Message={}",
      result.nMessageID, EnumName(result.ResultCode), result.nWalletID, result.strWalletName, result.strMessage);

  const bool bAction = result.ResultCode == c_WalletActionRejected || result.ResultCode == c_WalletActionAccepted;
  if ((bAction || result.ResultCode == TMessageResultCode::mrcRejectedKrovan) && m_Parent) {
    m_Parent->Pending().PendingMsgIDReceived(rec.nBrokerID, "", TAnswerKind::akRouting, result.nMessageID);
  }
  if (bAction) return SafePostMessage(RoutingManagerHandle(), WM_ACTION_MESSAGE_RESULT, std::move(result), 1);
  SafePostMessage(WalletManagerHandle(), WM_WALLET_MESSAGE_RETURN, std::move(result));
}

// A wallet's definition:
//   user id            int64
//   broker id          int32
//   account            str8
//   sub-account        str16
//   wallet id          int64
//   wallet type        byte     TWalletType
//   wallet name        str8
//   status             byte     TStrategyRunState
//   deleted            byte
//   full list          byte     it belongs to a list that a result message ends
//   strategy size      int32    the bytes of the chart that follow
//   for the kinds that have a strategy (HasStrategy), when that many bytes are there:
//     exchange         byte
//     ticker           str8
//     interval kind    byte
//     interval length  int32
//     strategy name    str16, where the message goes on
void TWalletProtocolDecoder::ProcessWalletList(BrokerDecodingRec& rec, TKrovanReader& in) {
  TNewWallet wallet;
  wallet.nMessageID = -1;
  bool bFull = false;
  std::int32_t nStrategySize = 0;
  in.Fields(wallet.nUserID, wallet.nBrokerID, wallet.strAccountID, Ansi16(wallet.strSubAccountID), wallet.nWalletID,
            wallet.wtWallet, wallet.strWalletName, wallet.wsStatus, wallet.bDelete, bFull, nStrategySize);
  // The block is there for every kind of wallet, but only some have a strategy to read from it.
  if (nStrategySize >= 0 && in.Has(static_cast<std::size_t>(nStrategySize)) && HasStrategy(wallet.wtWallet)) {
    // Here the exchange comes before the ticker.
    in.Fields(wallet.AssetID.nBolsa, wallet.AssetID.strTicker, wallet.itInterval, wallet.nOffset);
    if (const TZephelManager* manager = g_ZephelManager) wallet.AssetID = manager->TranslateAssetID(wallet.AssetID);
    if (in.Holds(1)) in.Fields(Ansi16(wallet.strStrategyName));
    wallet.wmModel = IsReplayExchange(wallet.AssetID.nBolsa) ? TWalletModel::wmReplay : TWalletModel::wmNormal;
  }
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletList : nWalletID={} nUserID={} nBrokerID={} strAccountID={} "
      "strSubAccountID={} strWalletName={} WalletType={} WalletStatus={} bDelete={} bFull={}",
      wallet.nWalletID, wallet.nUserID, wallet.nBrokerID, wallet.strAccountID, wallet.strSubAccountID,
      wallet.strWalletName, ToString(wallet.wtWallet), ToString(wallet.wsStatus), BoolToLogText(wallet.bDelete),
      BoolToLogText(bFull));
  if (bFull) return rec.lstWallets.push_back(std::move(wallet));
  // In the routing manager's list with the order reports, which a post to the wallet manager could be overtaken by.
  HandOver(&IRoteamentoManager::SafeAddWalletDefinition, std::move(wallet));
}

// A wallet's open position:
//   the head           (ReadOpenPositionHead)
//   then each where the message goes on:
//   position date      double   a date-time; 0 for yesterday
//   sell, buy in open orders         int64 each
//   collateral         byte
//   wallet id          int32    with its sign
//   last event id      int64    -1 where absent
void TWalletProtocolDecoder::ProcessWalletOpenPosition(BrokerDecodingRec& rec, TKrovanReader& in) {
  AccountOpenPositionRec position{.nBrokerID = rec.nBrokerID};
  const bool bFull = ReadOpenPositionHead(in, position);
  position.nLastEventID = -1;
  if (in.Holds(sizeof(double))) {
    in.Fields(position.dtPositionDate);
    if (position.dtPositionDate == 0) position.dtPositionDate = Today() - 1;
  }
  in.OptionalFields(position.nSellOpenQtd, position.nBuyOpenQtd, position.bIsCollateral);
  if (in.Holds(sizeof(std::int32_t))) position.nWalletID = WalletID32(in);
  in.OptionalFields(position.nLastEventID);
  AppendLogRotOptional(
      "TWalletProtocolDecoder.ProcessWalletOpenPosition : BrokerID={} Conta={} SubConta={} nWalletID={} "
      "LastEventID={} Ticker={} Side={} Qtd={} Price={} SideIntraday={} QtdIntraday={} PriceIntraday={}",
      position.nBrokerID, position.strAccountID, position.strSubAccountID, position.nWalletID, position.nLastEventID,
      position.AssetID.ToString(), Ord(position.apConsolidated.Side), position.apConsolidated.nQtd,
      PriceText(position.apConsolidated.dAvgPrice), Ord(position.apIntraday.Side), position.apIntraday.nQtd,
      PriceText(position.apIntraday.dAvgPrice));

  if (!bFull) return HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletOpenPosition, std::move(position));
  AccountDecodingRec& account = GetAccountDecodingRec(rec, position.strAccountID, position.nWalletID);
  auto& list = IsReplayExchange(position.AssetID.nBolsa) ? account.lstOpenPositionReplay : account.lstOpenPosition;
  list.push_back(std::move(position));
}

// A wallet's position of the day:
//   the head           (ReadDailyPositionHead)
//   then each where the message goes on:
//   wallet id          int32    with its sign
//   last trade         double   a date-time
void TWalletProtocolDecoder::ProcessWalletDailyPosition(BrokerDecodingRec& rec, TKrovanReader& in) {
  AccountTotalPositionRec position{.nBrokerID = rec.nBrokerID};
  const bool bFull = ReadDailyPositionHead(in, position);
  if (in.Holds(sizeof(std::int32_t))) position.nWalletID = WalletID32(in);
  in.OptionalFields(position.dtLastTrade);
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletDailyPosition : BrokerID={} AccountID={} SubAccountID={} WalletID={} "
      "AssetID={}",
      position.nBrokerID, position.strAccountID, position.strSubAccountID, position.nWalletID,
      position.AssetID.ToString());

  if (!bFull) return HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletDailyPosition, std::move(position));
  AccountDecodingRec& account = GetAccountDecodingRec(rec, position.strAccountID, position.nWalletID);
  auto& list = IsReplayExchange(position.AssetID.nBolsa) ? account.lstDailyPositionReplay : account.lstDailyPosition;
  list.push_back(std::move(position));
}

// The end of a list or of a report:
//   account            str8, Latin-1
//   result type        byte     TKrovanResultType
//   then each where the message goes on:
//   sub-account        str8, Latin-1
//   message id         int64    -1 where absent
//   user id            str8, Latin-1, in decimal digits
//   wallet id          int32    with its sign; 0 where absent
void TWalletProtocolDecoder::ProcessWalletResult(BrokerDecodingRec& rec, TKrovanReader& in) {
  const std::string strAccountID = in.Text(Str8);
  const auto type = in.Read<TKrovanResultType>();
  const std::string strSubAccountID = OptionalText8(in);
  const std::int64_t nMessageID = in.ReadOr<std::int64_t>(-1);
  const std::string strUserID = OptionalText8(in);
  const std::int64_t nWalletID = in.Holds(sizeof(std::int32_t)) ? WalletID32(in) : 0;
  AccountDecodingRec& account = GetAccountDecodingRec(rec, strAccountID, nWalletID);
  const auto nInstanceID = static_cast<std::int32_t>(rec.nInstanceID);

  using enum TKrovanResultType;
  switch (type) {
    case hrtPositionEnd:
    case hrtPositionReplayEnd: {
      const bool bReplay = type == hrtPositionReplayEnd;
      HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletPositionFull,
               WalletHistoryListRec{
                   .nBrokerID = rec.nBrokerID,
                   .nInstanceID = nInstanceID,
                   .strAccountID = strAccountID,
                   .strSubAccountID = strSubAccountID,
                   .nWalletID = nWalletID,
                   .lstOpen = Detach(bReplay ? account.lstOpenPositionReplay : account.lstOpenPosition),
                   .lstDaily = Detach(bReplay ? account.lstDailyPositionReplay : account.lstDailyPosition),
                   .ResultType = type,
               });
      break;
    }
    case hrtHistoryReportResult:
    case hrtReplayReportResult:
      DeliverReport(rec, account, type, strSubAccountID, nMessageID, StrToInt64(strUserID));
      break;
    case hrtWalletHistoryEnd:
      HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletHistoryFull,
               WalletHistoryListRec{.nBrokerID = rec.nBrokerID,
                                    .nInstanceID = nInstanceID,
                                    .strAccountID = strAccountID,
                                    .strSubAccountID = strSubAccountID,
                                    .lstWallets = Detach(rec.lstWallets),
                                    .ResultType = type});
      break;
    default: break;
  }
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletResult : BrokerID={} Account={} SubAccount={} WalletID={} UserID={} "
      "MessageID={} HistoryResult={}",
      rec.nBrokerID, strAccountID, strSubAccountID, nWalletID, strUserID, nMessageID, BareEnumName(type));
}

void TWalletProtocolDecoder::DeliverReport(BrokerDecodingRec& rec, AccountDecodingRec& account, TKrovanResultType type,
                                           const std::string& strSubAccountID, std::int64_t nMessageID,
                                           std::int64_t nUserID) {
  const bool bReplay = type == TKrovanResultType::hrtReplayReportResult;
  std::optional<KrovanReportPerformance> receiving =
      Detach(bReplay ? account.ReceivingReplayReport : account.ReceivingHistoryReport);
  KrovanReportPerformance report{.nInstanceID = static_cast<std::int32_t>(rec.nInstanceID),
                                 .nWalletID = account.nWalletID,
                                 .nBrokerID = rec.nBrokerID,
                                 .strAccountID = account.strAccountID,
                                 .strSubAccountID = strSubAccountID,
                                 .nMessageID = nMessageID,
                                 .nUserID = nUserID};
  std::string strOtherID;
  if (receiving) {
    report.lstOperation = std::move(receiving->lstOperation);
    if (receiving->nMessageID != nMessageID) {
      strOtherID =
          fmt::format(" {}={}", bReplay ? "ReplayReportMessageID" : "HistoryReportMessageID", receiving->nMessageID);
    }
  }
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletResult : ReportResult ResultReport={} Replay={} lstOperation={} "
      "BrokerID={} AccountID={} SubAccountID={} UserID={} WalletID={} MessageID={}{}",
      BareEnumName(type), BoolToLogText(bReplay), OperationCount(receiving ? &report.lstOperation : nullptr),
      report.nBrokerID, report.strAccountID, report.strSubAccountID, report.nUserID, report.nWalletID,
      report.nMessageID, strOtherID);
  SafePostMessage(WalletManagerHandle(), WM_WALLET_PERFORMANCE_HISTORY_RESULT, std::move(report));
}

// The operations.

// One operation of a performance report:
//   last trade         byte     the operation's last part
//   ticker, exchange   str8 Latin-1, byte   as the library knows the asset
//   operation id       uint64
//   open, close        double each   date-times; close 0 while open
//   side               byte     TOrderSide, of the opening trade
//   bought, sold       int64 each
//   buy, sell average  double each
//   brokerage          double
//   sub-account        str8, Latin-1, only in a history that has them
//   trades             int32 count, then each:
//     trade id         int32    with its sign
//     client order id  str8, Latin-1
//     ticker           str8, Latin-1
//     quantity         int64
//     price            double
//     price status     byte     TPriceStatus
//     price origin     byte     TPriceOrigem
//     executed         double   a date-time
//     commission       double
std::size_t TWalletProtocolDecoder::DecodeOperation(TKrovanReader& in, bool bHasSubAccount,
                                                    std::optional<OperationPerformance>& held, bool& bLastTrade) {
  const std::size_t nStart = in.Position();
  // The whole operation is read before anything of it is kept, so that one cut short leaves the held one as it was.
  OperationPerformance read;
  in.Fields(bLastTrade);
  in.AssetInto(read.AssetID, Str8);
  in.Fields(read.nOperationID, read.dtOpen, read.dtClose, read.Side, read.nBuyQtd, read.nSellQtd, read.dBuyPrice,
            read.dSellPrice, read.dBrokerage);
  if (bHasSubAccount) in.Fields(Wide(read.strSubAccID));
  const std::size_t nTrades = in.Count32(1);
  for (std::size_t i = 0; i < nTrades; ++i) {
    TradesOperation& trade = read.lstTrades.emplace_back();
    trade.nTradeID = in.Int32();
    in.Fields(Wide(trade.strClOrdID), Wide(trade.strTicker), trade.nQtd, trade.dPrice, trade.psPriceStatus,
              trade.poPriceOrigem, trade.dtExecDate, trade.dCommissionValue);
  }

  if (!held || held->nOperationID != read.nOperationID) {
    held = OperationPerformance{.nOperationID = read.nOperationID, .AssetID = read.AssetID, .nMaxExposure = 0};
  }
  OperationPerformance& operation = *held;
  const std::size_t nHeldTrades = operation.lstTrades.size();
  operation.dtOpen = read.dtOpen;
  operation.dtClose = operation.dtCloseVis = read.dtClose;
  operation.Side = read.Side;
  operation.nBuyQtd = read.nBuyQtd;
  operation.nSellQtd = read.nSellQtd;
  operation.dBuyPrice = read.dBuyPrice;
  operation.dSellPrice = read.dSellPrice;
  operation.dBrokerage = read.dBrokerage;
  operation.strSubAccID = read.strSubAccID;
  operation.nHedgeID = 0;
  MoveToEnd(operation.lstTrades, read.lstTrades);
  AppendLogRotOptional(
      "TWalletProtocolDecoder.DecodeOperation : OperationID={} SubAcc={} AssetID={} dtOpen={} dtClose={} BuyQtd={} "
      "SellQtd={} BuyPrice={} SellPrice={} AcumTrades={} TotalTrades={} Brokerage={} TimeStamp={}",
      operation.nOperationID, operation.strSubAccID, operation.AssetID.ToString(), DateTimeToLogStr(operation.dtOpen),
      DateTimeToLogStr(operation.dtClose), operation.nBuyQtd, operation.nSellQtd, operation.dBuyPrice,
      operation.dSellPrice, nHeldTrades, nTrades, operation.dBrokerage, GetNanoTickCount());
  return in.Position() - nStart;
}

// An operation of today as it happens:
//   user id            str8, Latin-1, in decimal digits
//   wallet id          int32    with its sign
//   skipped            byte
//   full               byte
//   the operation      (DecodeOperation), without a sub-account
void TWalletProtocolDecoder::ProcessRealtimeOperation(BrokerDecodingRec& rec, TKrovanReader& in) {
  const std::string strUserID = in.Text(Str8);
  const std::int64_t nWalletID = WalletID32(in);
  bool bFull = false;
  in.Fields(Reserved{1}, bFull);
  AccountDecodingRec& account = GetAccountDecodingRec(rec, "", nWalletID);
  if (!account.ReceivingUpdateReport) {
    account.ReceivingUpdateReport = KrovanReportPerformance{
        .nWalletID = nWalletID, .nBrokerID = rec.nBrokerID, .nMessageID = -1, .nUserID = StrToInt64(strUserID)};
  }
  KrovanReportPerformance& report = *account.ReceivingUpdateReport;
  bool bLastTrade = false;
  DecodeOperation(in, false, report.FullOperation, bLastTrade);
  report.FullOperation->bFull = bFull;
  AppendLogRotOptional(
      "TWalletProtocolDecoder.ProcessRealtimeOperation : WalletID={} UserID={} MessageID={} Full={} LastTrade={} "
      "TimeStamp={}",
      nWalletID, strUserID, report.nMessageID, BoolToLogText(bFull), BoolToLogText(bLastTrade), GetNanoTickCount());
  if (!bLastTrade) return;
  KrovanReportPerformance finished = *Detach(account.ReceivingUpdateReport);
  // Exchange 0 marks an operation that is no real one.
  if (finished.FullOperation->AssetID.nBolsa != 0) {
    SafePostMessage(WalletManagerHandle(), WM_WALLET_PERFORMANCE_UPDATE_RESULT, std::move(finished));
  }
}

// A block of a wallet's past operations:
//   message id         int64    -1 keeps the report's
//   user id            str8, Latin-1, in decimal digits
//   wallet id          int32    with its sign
//   operations         int32
//   has sub-accounts   byte
//   compressed bytes   int32 count, and that many bytes of a zlib stream that inflates to the operations, each
//                      (DecodeOperation)
void TWalletProtocolDecoder::ProcessHistoryOperation(BrokerDecodingRec& rec, TKrovanReader& in) {
  const std::int64_t nMessageID = in.Int64();
  const std::string strUserID = in.Text(Str8);
  const std::int64_t nWalletID = WalletID32(in);
  const std::int32_t nCount = in.Int32();
  const bool bHasSubAccount = in.Boolean();
  const std::int32_t nCompressed = in.Int32();
  const TByteSpan compressed = in.Bytes(in.CheckedCount(nCompressed));

  // A history block may inflate to more than a frame's buffer holds; all of it is decoded.
  std::optional<TBytes> block;
  GuardedLog("TWalletProtocolDecoder.ProcessHistoryOperation : Inflate ERROR=",
             [&] { block = compressed.empty() ? TBytes() : Inflate(compressed); });
  AccountDecodingRec& account = GetAccountDecodingRec(rec, "", nWalletID);
  if (!account.ReceivingHistoryReport) {
    account.ReceivingHistoryReport = KrovanReportPerformance{
        .nWalletID = nWalletID, .nBrokerID = rec.nBrokerID, .nMessageID = -1, .nUserID = StrToInt64(strUserID)};
  }
  KrovanReportPerformance& report = *account.ReceivingHistoryReport;
  std::optional<OperationPerformance> held = Detach(report.FullOperation);

  std::uint8_t nFirstBolsa = ' ';
  bool bLastTrade = false;
  if (block) {
    TKrovanReader operations{TByteSpan(*block)};
    for (std::int32_t i = 0; i < nCount; ++i) {
      // Inflated bytes that end before the operations do end the decoding; the rest is not delivered.
      if (!GuardedLog("TWalletProtocolDecoder.ProcessHistoryOperation : ERROR=",
                      [&] { DecodeOperation(operations, bHasSubAccount, held, bLastTrade); })) {
        break;
      }
      if (i == 0) nFirstBolsa = held->AssetID.nBolsa;
      if (!bLastTrade) continue;
      OperationPerformance operation = *Detach(held);
      operation.bFull = true;
      if (operation.AssetID.nBolsa != 0) report.lstOperation.push_back(std::move(operation));
    }
  }
  report.FullOperation = std::move(held);
  if (nMessageID != -1) report.nMessageID = nMessageID;
  AppendLogRotOptional(
      "TWalletProtocolDecoder.ProcessHistoryOperation : WalletID={} UserID={} MessageID={} Replay={} "
      "TotalOperations={} LastTrade={} TimeStamp={}",
      nWalletID, strUserID, nMessageID, BoolToLogText(IsReplayExchange(nFirstBolsa)), nCount, BoolToLogText(bLastTrade),
      GetNanoTickCount());
}

// The Sarvell messages (outer id 20): the strategies found by a search, and the live positions of followed ones.

namespace {

constexpr std::uint8_t c_nLastSarvellVersion = 5;
constexpr std::int32_t c_nNoSearch = -1;

// The strategy of a search result, from the user id on; each format version adds its fields:
//   user id            int64
//   wallet id          int64
//   wallet type        byte     TWalletType
//   strategy name      str16
//   trader             str16
//   instance id        int64
//   broker id          int32
//   account            str8
//   sub-account        str8
//   spot, futures, options allowed   byte each
//   plan type          byte     TCopyPlanType; in version 0 a flag, set for cptNeedSigning
//   enabled, visible, removed        byte each
//   followers          int32
//   weekly, monthly, yearly result   double each, percent
//   the same in points               double each
//   store id           int64
//   copy kind          byte     TCopyKind
//   allowed assets     (ReadAllowedAssets), of any class
//   allowed brokers    (ReadAllowedBrokers)
//   from version 1:    cost to follow double, price currency byte
//   from version 2:    stars int32, ratings int32, each at least 0
//   most followers     int32    -1 where the message has ended
//   from version 4:    weekly, monthly, yearly result in pips, double each
//   from version 5:    asset groups (ReadAssetGroups)
WalletStrategyRec ReadStrategy(TKrovanReader& in, std::uint8_t nVersion) {
  WalletStrategyRec strategy;
  strategy.bFromSearch = true;
  std::uint8_t nPlanType = 0;
  in.Fields(strategy.nUserID, strategy.nWalletID, strategy.wtWallet, Ansi16(strategy.strStrategyName),
            Ansi16(strategy.strTrader), strategy.nInstanceID, strategy.nBrokerID, strategy.strAccount,
            strategy.strSubAccount, strategy.bAllowSpot, strategy.bAllowFuture, strategy.bAllowOptions, nPlanType,
            strategy.bEnabled, strategy.bVisible, strategy.bRemove, strategy.nFollowers, strategy.dWeeklyPerct,
            strategy.dMonthlyPerct, strategy.dYearlyPerct, strategy.dWeeklyPts, strategy.dMonthlyPts,
            strategy.dYearlyPts, strategy.nStoreID, strategy.apType);
  // The first format had only a flag for a plan that needs signing.
  strategy.ptPlanType = nVersion == 0 ? static_cast<TCopyPlanType>(nPlanType != 0) : TCopyPlanType{nPlanType};

  ReadAllowedAssets(in, strategy.dctAssets, false);
  strategy.lstAllowedBrokers = ReadAllowedBrokers(in);
  if (nVersion >= 1) in.Fields(strategy.dFollowCost, strategy.pcCurrency);
  if (nVersion >= 2) {
    in.Fields(strategy.nStars, strategy.nRatingAmount);
    strategy.nStars = std::max(strategy.nStars, 0);
    strategy.nRatingAmount = std::max(strategy.nRatingAmount, 0);
  }
  // Absent from older servers.
  strategy.nMaxFollowers = in.ReadOr<std::int32_t>(-1);
  if (nVersion >= 4) in.Fields(strategy.dWeeklyPips, strategy.dMonthlyPips, strategy.dYearlyPips);
  if (nVersion >= 5) strategy.lstAssetGroups = ReadAssetGroups(in);
  return strategy;
}

}  // namespace

// A strategy found by a search, after the inner type:
//   last               byte     the search's last message
//   version            byte     at most 5, else the message is dropped
//   request id         int32    -1 for a strategy that no search asked for
//   empty              byte     no strategy follows
//   the strategy       (ReadStrategy), when not empty
void TWalletProtocolDecoder::ProcessSearchResult(TKrovanReader& in) {
  const bool bLast = in.Boolean();
  const std::uint8_t nVersion = in.Byte();
  if (nVersion > c_nLastSarvellVersion) {
    return AppendLogError("TWalletProtocolDecoder.ProcessSearchResult : ERROR : Protocolo incorreto = {}", nVersion);
  }
  const std::int32_t nRequestID = in.Int32();
  const bool bEmpty = in.Boolean();
  std::optional<WalletStrategyRec> strategy;
  if (!bEmpty) strategy = ReadStrategy(in, nVersion);
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessSearchResult : nRequestID={} bEmpty={} bLast={} {}", nRequestID,
                      BoolToLogText(bEmpty), BoolToLogText(bLast), strategy ? strategy->ToString() : std::string());

  if (nRequestID == c_nNoSearch) {
    if (strategy) HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletStrategySingle, std::move(*strategy));
    return;
  }
  WalletStrategyListRec& search = GetSearchDecodingRec(nRequestID);
  if (strategy) search.lstWallets.push_back(std::move(*strategy));
  if (!bLast) return;
  WalletStrategyListRec found{.nRequestID = nRequestID, .lstWallets = Detach(search.lstWallets)};
  RemoveSearchDecodingRec(nRequestID);
  HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletStrategyFull, std::move(found));
}

// The live position of a followed strategy, after the inner type:
//   version            byte     at most 5, else the message is dropped
//   message id         int32
//   user id            int64
//   wallet id          int64
//   broker id          int32
//   account            str8
//   sub-account        str8
//   ticker, exchange   str8, byte   as the library knows the asset (TKrovanReader::Asset)
//   open side          byte     TOrderSide
//   open quantity      int64
//   open average price double
//   day's bought, sold quantity     int64 each
//   day's buy, sell average price   double each
void TWalletProtocolDecoder::ProcessRealTimeData(TKrovanReader& in) {
  const std::uint8_t nVersion = in.Byte();
  if (nVersion > c_nLastSarvellVersion) {
    return AppendLogError("TWalletProtocolDecoder.ProcessRealTimeData : ERROR : Protocolo incorreto = {}", nVersion);
  }
  RealTimePacket packet;
  in.Fields(packet.nMsgID, packet.nUserID, packet.nWalletID, packet.nBrokerID, packet.strAccount, packet.strSubAccount);
  in.AssetInto(packet.AssetID, AnsiStr8);
  in.Fields(packet.bosOpenSide, packet.nOpenQtd, packet.dOpenAvgPrice, packet.nDailyBuyQtd, packet.nDailySellQtd,
            packet.dDailyBuyAvgPrice, packet.dDailySellAvgPrice);
  HandOver(&IRoteamentoManager::WalletManagerSafeAddRealTimeData, std::move(packet));
}

}  // namespace velmar

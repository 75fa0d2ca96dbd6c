// The decoder's state, the service states, the dispatch by inner type and the clean-up.
#include "routing/subprotocols/wallet_decoder.h"

#include <algorithm>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/ports/roteamento_manager.h"
#include "model/routing/account_enums.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

// What a MsgFromKrovanBrokerConnectionState says of one service.
struct TServiceState {
  std::int64_t nID = 0;
  TBrokerConnectionState State{};
  std::uint8_t nVersion = 0;
};

// After the frame's length:
//    4  byte     skipped
//    5  int64    broker or instance id
//   13  byte     state, TBrokerConnectionState
//   14  byte     protocol version
TServiceState ReadServiceState(TByteSpan frame) {
  TServiceState state;
  TKrovanReader::OfFrame(frame).Fields(Reserved{1}, state.nID, state.State, state.nVersion);
  return state;
}

}  // namespace

std::string CopyRequestKindToStr(TCopyRequestKind kind) {
  using enum TCopyRequestKind;
  if (kind == CopyKindNotSet) return "Unknown";
  if (kind < CopySubAccountPlan) return EnumName(kind);
  return "Unknown=" + std::to_string(Ord(kind));
}

TWalletProtocolDecoder::TWalletProtocolDecoder(TKrovanClientProcessor* parent) : m_Parent(parent) {}

TWalletProtocolDecoder::~TWalletProtocolDecoder() {
  Disconnect();
  for (const PendingCopyMessageRec& pending : m_lstPendingMessages) {
    // A deletion carries no record; a kind outside the table should not occur.
    if (std::holds_alternative<std::monostate>(pending.Request)) {
      AppendLogError("TWalletProtocolDecoder.Destroy : type not found : {}", CopyRequestKindToStr(pending.Kind));
    }
  }
}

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

auto TWalletProtocolDecoder::GetnInstanceDecodingRec(std::int64_t nInstanceID) -> BrokerDecodingRec& {
  for (const auto& rec : m_lstInstance) {
    if (rec->nInstanceID == nInstanceID) return *rec;
  }
  auto& rec =
      *m_lstInstance.emplace_back(std::make_unique<BrokerDecodingRec>(BrokerDecodingRec{.nInstanceID = nInstanceID}));
  AppendLogRoteamento("TWalletProtocolDecoder.GetnInstanceDecodingRec : nInstanceID={} nProtocolVersion={}",
                      nInstanceID, rec.nProtocolVersion);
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

PendingCopyMessageRec* TWalletProtocolDecoder::FindPendingMessage(std::int64_t nMessageID) {
  const auto found = std::ranges::find(m_lstPendingMessages, nMessageID, &PendingCopyMessageRec::nMessageID);
  return found != m_lstPendingMessages.end() ? &*found : nullptr;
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

void ClearReceivingWallets(std::vector<TNewWallet>& wallets) {
  for (const TNewWallet& wallet : wallets) {
    AppendLogRoteamento("TWalletProtocolDecoder.ClearReceivingWallets : nWalletID={} strUserID={}", wallet.nWalletID,
                        wallet.nUserID);
  }
  wallets.clear();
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
    // An instance keeps its record and its version, but what was half received for it belongs to the old
    // connection: merged into the next reply it would show entries twice.
    for (const auto& rec : m_lstInstance) {
      ClearReceivingWallets(rec->lstWallets);
      ClearReceivingWallets(rec->lstStrategyWallets);
      rec->lstPlans.clear();
      rec->dctPositionResume.clear();
    }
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

// The state of an instance of the copy service, the same.
void TWalletProtocolDecoder::ProcessCopyProtocolMessage(TByteSpan frame) {
  const TServiceState state = ReadServiceState(frame);
  GetnInstanceDecodingRec(state.nID).nProtocolVersion = state.nVersion;
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopyProtocolMessage : InstanceState={} InstanceID={}",
                      ToString(state.State), state.nID);
  SafePostMessage(RoutingManagerHandle(), WM_COPY_CONNECTION_STATE, static_cast<std::int32_t>(state.nID), state.State);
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
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  BrokerDecodingRec& rec = GetBrokerDecodingRec(in.Word());
  const auto innerType = in.Read<TKrovanWalletMessage>();
  TDecode TWalletProtocolDecoder::*decode = nullptr;
  switch (innerType) {
    using enum TKrovanWalletMessage;
    case WalletLoginResult: decode = &TWalletProtocolDecoder::ProcessWalletLoginResult; break;
    case WalletResult: decode = &TWalletProtocolDecoder::ProcessWalletResult; break;
    case WalletOpenPosition: decode = &TWalletProtocolDecoder::ProcessWalletOpenPosition; break;
    case RealtimeOperation: decode = &TWalletProtocolDecoder::ProcessRealtimeOperation; break;
    case HistoryOperation: decode = &TWalletProtocolDecoder::ProcessHistoryOperation; break;
    case WalletMessageResult: decode = &TWalletProtocolDecoder::ProcessWalletMessageResult; break;
    case WalletDailyPosition: decode = &TWalletProtocolDecoder::ProcessWalletDailyPosition; break;
    case WalletList: decode = &TWalletProtocolDecoder::ProcessWalletList; break;
    default:
      return AppendLogRoteamento("TWalletProtocolDecoder.ProcessWalletMessage : nBrokerID={} nMsgID={}", rec.nBrokerID,
                                 Ord(innerType));
  }
  GuardedSilent("TWalletProtocolDecoder.ProcessWalletMessage : MsgWallet=" + std::to_string(Ord(innerType)) + " ERROR=",
                [&] { (this->*decode)(rec, in); });
}

// A message of an instance of the copy service, after the frame's length:
//    4  int64    instance id
//   12  byte     inner type, TKrovanCopyTradeMessage
//   13           the body, and the ETX
void TWalletProtocolDecoder::ProcessCopyTradeMessage(TByteSpan frame) {
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  BrokerDecodingRec& rec = GetnInstanceDecodingRec(in.Int64());
  const auto innerType = in.Read<TKrovanCopyTradeMessage>();
  TDecode TWalletProtocolDecoder::*decode = nullptr;
  switch (innerType) {
    using enum TKrovanCopyTradeMessage;
    case CopyTradeMessageResult: decode = &TWalletProtocolDecoder::ProcessCopyTradeMessageResult; break;
    case CopyTradeChartHistoryResult: decode = &TWalletProtocolDecoder::ProcessCopyTradeChartHistoryResult; break;
    case CopyTradeSummary: decode = &TWalletProtocolDecoder::ProcessCopyTradeSummary; break;
    case CopyTradeWalletDetails: decode = &TWalletProtocolDecoder::ProcessCopyTradeWalletDetails; break;
    case CopyTradeWalletList: decode = &TWalletProtocolDecoder::ProcessCopyTradeWalletList; break;
    case CopyTradeHistoryResult: decode = &TWalletProtocolDecoder::ProcessCopyTradeHistoryResult; break;
    case CopySubAccountPlanInfo: decode = &TWalletProtocolDecoder::ProcessCopySubAccountPlanInfo; break;
    case CopySubAccountPlanSummary: decode = &TWalletProtocolDecoder::ProcessCopySubAccountPlanSummary; break;
    case CopySignalResumePosition: decode = &TWalletProtocolDecoder::ProcessCopySignalResumePosition; break;
    default:
      return AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopyTradeMessage : nInstanceID={} nMsgID={}",
                                 rec.nInstanceID, Ord(innerType));
  }
  GuardedSilent(
      "TWalletProtocolDecoder.ProcessCopyTradeMessage : MsgCopy=" + std::to_string(Ord(innerType)) + " ERROR=",
      [&] { (this->*decode)(rec, in); });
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

}  // namespace velmar

// The copy-trade protocol: its instances and pending requests, the instances' states, the dispatch of their messages
// and the clean-up, then the copy-trade requests (outer id 19), the copy-trade replies (outer id 19) and the
// instances' own results (outer id 21), each under a heading of its own.
#include "routing/subprotocols/copy_trade_protocol.h"

#include <algorithm>
#include <limits>

#include "core/enum_names.h"
#include "core/enum_texts.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "logging/log.h"
#include "model/market/zephel_manager.h"
#include "model/ports/roteamento_manager.h"
#include "platform/text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/subprotocols/subprotocol_dispatch.h"
#include "routing/subprotocols/wallet_decoder.h"
#include "routing/subprotocols/wallet_wire.h"

namespace velmar {

std::string CopyRequestKindToStr(TCopyRequestKind kind) {
  using enum TCopyRequestKind;
  if (kind == CopyKindNotSet) return "Unknown";
  if (kind < CopySubAccountPlan) return EnumName(kind);
  return "Unknown=" + std::to_string(Ord(kind));
}

TCopyTradeProtocol::~TCopyTradeProtocol() {
  for (const PendingCopyMessageRec& pending : m_lstPendingMessages) {
    // A deletion carries no record; a kind outside the table should not occur.
    if (std::holds_alternative<std::monostate>(pending.Request)) {
      AppendLogError("TWalletProtocolDecoder.Destroy : type not found : {}", CopyRequestKindToStr(pending.Kind));
    }
  }
}

TWindowHandle TCopyTradeProtocol::WalletManagerHandle() const { return m_Decoder.WalletManagerHandle(); }

// The decoding state.

auto TCopyTradeProtocol::GetnInstanceDecodingRec(std::int64_t nInstanceID) -> BrokerDecodingRec& {
  for (const auto& rec : m_lstInstance) {
    if (rec->nInstanceID == nInstanceID) return *rec;
  }
  auto& rec =
      *m_lstInstance.emplace_back(std::make_unique<BrokerDecodingRec>(BrokerDecodingRec{.nInstanceID = nInstanceID}));
  AppendLogRoteamento("TWalletProtocolDecoder.GetnInstanceDecodingRec : nInstanceID={} nProtocolVersion={}",
                      nInstanceID, rec.nProtocolVersion);
  return rec;
}

PendingCopyMessageRec* TCopyTradeProtocol::FindPendingMessage(std::int64_t nMessageID) {
  const auto found = std::ranges::find(m_lstPendingMessages, nMessageID, &PendingCopyMessageRec::nMessageID);
  return found != m_lstPendingMessages.end() ? &*found : nullptr;
}

void TCopyTradeProtocol::Disconnect() {
  // An instance keeps its record and its version, but what was half received for it belongs to the old
  // connection: merged into the next reply it would show entries twice.
  for (const auto& rec : m_lstInstance) {
    ClearReceivingWallets(rec->lstWallets);
    ClearReceivingWallets(rec->lstStrategyWallets);
    rec->lstPlans.clear();
    rec->dctPositionResume.clear();
  }
}

// The state and the dispatch.

// The state of an instance of the copy service, as ReadServiceState reads it.
void TCopyTradeProtocol::ProcessCopyProtocolMessage(TByteSpan frame) {
  const TServiceState state = ReadServiceState(frame);
  GetnInstanceDecodingRec(state.nID).nProtocolVersion = state.nVersion;
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopyProtocolMessage : InstanceState={} InstanceID={}",
                      ToString(state.State), state.nID);
  SafePostMessage(m_Decoder.RoutingManagerHandle(), WM_COPY_CONNECTION_STATE, static_cast<std::int32_t>(state.nID),
                  state.State);
}

// A message of an instance of the copy service, after the frame's length:
//    4  int64    instance id
//   12  byte     inner type, TKrovanCopyTradeMessage
//   13           the body, and the ETX
void TCopyTradeProtocol::ProcessCopyTradeMessage(TByteSpan frame) {
  using TDecoder = TCopyTradeProtocol;
  using enum TKrovanCopyTradeMessage;
  static constexpr TSubProtocolHandler<TDecoder, TKrovanCopyTradeMessage> c_arHandlers[] = {
      {CopyTradeMessageResult, &TDecoder::ProcessCopyTradeMessageResult},
      {CopyTradeChartHistoryResult, &TDecoder::ProcessCopyTradeChartHistoryResult},
      {CopyTradeSummary, &TDecoder::ProcessCopyTradeSummary},
      {CopyTradeWalletDetails, &TDecoder::ProcessCopyTradeWalletDetails},
      {CopyTradeWalletList, &TDecoder::ProcessCopyTradeWalletList},
      {CopyTradeHistoryResult, &TDecoder::ProcessCopyTradeHistoryResult},
      {CopySubAccountPlanInfo, &TDecoder::ProcessCopySubAccountPlanInfo},
      {CopySubAccountPlanSummary, &TDecoder::ProcessCopySubAccountPlanSummary},
      {CopySignalResumePosition, &TDecoder::ProcessCopySignalResumePosition},
  };
  static constexpr TSubProtocolNames c_Names{"TWalletProtocolDecoder.ProcessCopyTradeMessage", "nInstanceID",
                                             "MsgCopy"};
  DispatchSubProtocolFrame<std::int64_t>(*this, frame, &TDecoder::GetnInstanceDecodingRec, c_arHandlers, c_Names);
}

// The copy-trade requests to an instance of the copy service. Each one built is pending until its result comes.

namespace {

constexpr std::uint8_t MsgToKrovanCopyTradeRequest = 19;

std::size_t Encode(std::string_view operation, auto build) {
  try {
    return build();
  } catch (const EEncodeOverflow& error) {
    AppendLogError("TWalletProtocolDecoder.{} : ERROR={}", operation, error.what());
    return 0;
  }
}

std::string GroupsText(const std::vector<TBrivantoType>& groups) {
  std::string text;
  for (const TBrivantoType group : groups) text += "|" + BrivantoTypeToStr(group);
  return text;
}

std::size_t AssetCount(const TAssetClassLists& assets) {
  std::size_t nCount = 0;
  for (const auto& [assetClass, list] : assets) nCount += list.size();
  return nCount;
}

}  // namespace

// The head of a copy-trade request:
//    0  byte     STX
//    1  byte     outer id 19
//    2  uint16   length of the whole frame
//    4  int64    instance id of the copy service
//   12  int64    message id, the one after the last taken
//   20  byte     inner type, TKrovanCopyTradeRequest
//   21  int64    the message id again
//   29           the body, and the ETX
template <class Request>
std::size_t TCopyTradeProtocol::BuildCopyRequest(std::string_view operation, TFrameBuffer buffer, Request& request,
                                                 std::int64_t nInstanceID, std::int64_t& nMessageID,
                                                 TCopyRequestKind kind, TKrovanCopyTradeRequest innerType,
                                                 auto writeBody) {
  return Encode(operation, [&] {
    // The id is taken only by a request that is built.
    const std::int64_t nNextID = m_nLastCopyMessageID + 1;
    nMessageID = nNextID;
    TKrovanWriter out(buffer, MsgToKrovanCopyTradeRequest);
    out.Fields(nInstanceID, nNextID, innerType, nNextID);
    writeBody(out);
    const std::size_t nSize = out.Finish();
    PendingCopyMessageRec pending = NewPendingMessage();
    pending.Kind = kind;
    pending.Request = request;
    m_lstPendingMessages.push_back(std::move(pending));
    return nSize;
  });
}

// A new follower of a signal, or a change to one, after the copy header:
//   version            byte     2
//   create             byte     0 changes an existing follower
//   follower broker    int32
//   follower account   str8
//   follower sub-acc.  str8
//   follower wallet    int64
//   signal broker      int32
//   signal user        int64
//   signal wallet      int64
//   copy when follow   byte     also the positions already open
//   inverted           byte
//   entry strategy     byte     TCopyOrderStrategy
//   entry spread       double
//   entry spread time  int32    seconds
//   exit strategy      byte     TCopyOrderStrategy
//   exit spread        double
//   exit spread time   int32    seconds
//   price currency     byte
//   daily loss limit   double
//   monthly loss limit double
//   daily gain limit   double
//   daily drawdown     double
//   monthly drawdown   double
//   financial total    double
//   futures margin     double
//   spot margin        double
//   options limit      double
//   start, end         double each   times of day
//   multiplier         double
//   spot, futures, options, option selling allowed   byte each
//   most spread on     byte
//   spread kind        byte     TTickSpreadType
//   most spread        int32
//   total loss limit   double
std::size_t TCopyTradeProtocol::BuildCopyTradeFollowPacket(TFrameBuffer buffer, FollowStrategyRequestRec& request) {
  // An edit is matched to its result like a new follow.
  return BuildCopyRequest(
      "BuildCopyTradeFollowPacket", buffer, request, request.nInstanceID, request.nMessageID,
      TCopyRequestKind::CopyFollowRequest, TKrovanCopyTradeRequest::CopyTradeFollow, [&](TKrovanWriter& out) {
        constexpr std::uint8_t c_nVersion = 2;
        out.Fields(c_nVersion, request.bCreate, request.nFollowBrokerID, request.strFollowAccountID,
                   request.strFollowSubAccountID, request.nFollowWalletID, request.nSignalBrokerID,
                   request.nSignalUserID, request.nSignalWalletID, request.bCopyWhenFollow, request.bFollowInverted,
                   request.cosEntryStrategy, request.dEntrySpread, request.nEntrySpreadTimer, request.cosOutStrategy,
                   request.dOutSpread, request.nOutSpreadTimer, request.pcCurrency, request.dDailyLossLimit,
                   request.dMonthlyLossLimit, request.dDailyGainLimit, request.dDailyDrawdown, request.dMonthlyDrawdown,
                   request.dFinancialTotal, request.dMarginFutures, request.dMarginSpot, request.dOptionsLimit,
                   request.dtStartOperation, request.dtEndOperation, request.dMultiplier, request.bAllowSpot,
                   request.bAllowFuture, request.bAllowOptions, request.bAllowOptionSell, request.bMaxSpreadEnabled,
                   request.tstTickSpreadType, request.nMaxSpreadValue, request.dTotalLossLimit);
        AppendLogRoteamento("TWalletProtocolDecoder.BuildCopyTradeFollowPacket : {}", request.ToString());
      });
}

// An action on a copy wallet, after the copy header:
//   version            byte     2
//   wallet id          int64
//   broker id          int32
//   account            str8
//   sub-account        str8
//   user id            int64
//   action             byte     TCopyAction
//   ticker             str8     the asset's own, not the server's
//   exchange           byte     as it stands, zero for none
std::size_t TCopyTradeProtocol::BuildCopyTradeActionPacket(TFrameBuffer buffer, CopyTradeActionRec& request) {
  return BuildCopyRequest(
      "BuildCopyTradeActionPacket", buffer, request, request.nInstanceID, request.nMessageID,
      TCopyRequestKind::CopyActionRequest, TKrovanCopyTradeRequest::CopyTradeAction, [&](TKrovanWriter& out) {
        constexpr std::uint8_t c_nVersion = 2;
        out.Fields(c_nVersion, request.nWalletID, request.nBrokerID, request.strAccountID, request.strSubAccountID,
                   request.nUserID, request.caAction, request.AssetId.strTicker, request.AssetId.nBolsa);
        AppendLogRoteamento(
            "TWalletProtocolDecoder.BuildCopyTradeActionPacket :  nMessageID={} nUserID={} nBrokerID={} nWalletID={} "
            "caAction={}",
            request.nMessageID, request.nUserID, request.nBrokerID, request.nWalletID, EnumName(request.caAction));
      });
}

// A new signal wallet, or a change to one, after the copy header:
//   version            byte     2
//   create             byte     0 changes an existing one
//   broker id          int32
//   account            str8
//   sub-account        str8
//   wallet id          int64
//   strategy name      str16
//   wallet type        byte     TWalletType
//   description        str16
//   visible, enabled   byte each
//   chat id            int64
//   cost to follow     double
//   most followers     int32
//   start, end         double each   times of day
//   recommended financial, recommended least   double each
//   spot, futures, options, option selling allowed   byte each
//   total, futures, spot and options margins         double each
//   assets             int32 count, then each: ticker str8, exchange byte, class byte TAssetClassType
//   allowed brokers    int32 count, then an int32 each
//   day trade          byte
//   asset groups       uint16 count, then a byte each, TBrivantoType
std::size_t TCopyTradeProtocol::BuildCopyTradeCreateEditSignalWalletPacket(TFrameBuffer buffer,
                                                                           TStrategyAdminConfig& request) {
  return BuildCopyRequest(
      "BuildCopyTradeCreateEditSignalWalletPacket", buffer, request, request.nInstanceID, request.nMessageID,
      TCopyRequestKind::CopyCreateEditSignalWallet, TKrovanCopyTradeRequest::CopyTradeCreateEditSignalWallet,
      [&](TKrovanWriter& out) {
        constexpr std::uint8_t c_nVersion = 2;
        out.Fields(c_nVersion, request.bCreate, request.nBrokerID, request.strAccountID, request.strSubAccountID,
                   request.nWalletID, Ansi16(request.strStrategyName), request.wtWallet,
                   Ansi16(request.strStrategyDescription), request.bVisible, request.bEnabled, request.nChatID,
                   request.dFollowCost, request.nMaxFollowers, request.dtStartOperation, request.dtEndOperation,
                   request.dRecommendedFinancial, request.dRecommendedMin, request.bAllowSpot, request.bAllowFuture,
                   request.bAllowOptions, request.bAllowOptionSell, request.dMarginTotal, request.dMarginFutures,
                   request.dMarginSpot, request.dMarginOptions,
                   static_cast<std::int32_t>(AssetCount(request.dctAssets)));
        for (const auto& [assetClass, assets] : request.dctAssets) {
          for (const TradedAssetRec& asset : assets) out.Fields(asset.strTicker, asset.nBolsa, assetClass);
        }
        out.Fields(static_cast<std::int32_t>(request.lstAllowedBrokers.size()));
        for (const std::int32_t broker : request.lstAllowedBrokers) out.Fields(broker);
        out.Fields(request.bDayTradeStrat, static_cast<std::uint16_t>(request.lstAssetGroups.size()));
        for (const TBrivantoType group : request.lstAssetGroups) out.Fields(group);
        AppendLogRoteamento(
            "TWalletProtocolDecoder.BuildCopyTradeCreateEditSignalWalletPacket :  bCreate={} nMessageID={} "
            "nWalletID={} nInstanceID={} strStrategyName={} strStrategyDescription={} WalletType={} strAccountID={} "
            "nBrokerID={} strSubAccountID={} dFollowCost={} nMaxFollowers={} dtStartOperation={} dtEndOperation={} "
            "dRecommendedFinancial={} dRecommendedMin={} bAllowSpot={} bAllowFuture={} bAllowOptions={} "
            "bAllowOptionSell={} dMarginTotal={} dMarginFutures={} dMarginSpot={} dMarginOptions={} nChatID={} "
            "bVisible={} bEnabled={} bDayTradeStrat={} lstGroups={}",
            BoolToStr(request.bCreate), request.nMessageID, request.nWalletID, request.nInstanceID,
            request.strStrategyName, request.strStrategyDescription, ToString(request.wtWallet), request.strAccountID,
            request.nBrokerID, request.strSubAccountID, request.dFollowCost, request.nMaxFollowers,
            TimeToStr(request.dtStartOperation), TimeToStr(request.dtEndOperation), request.dRecommendedFinancial,
            request.dRecommendedMin, BoolToStr(request.bAllowSpot), BoolToStr(request.bAllowFuture),
            BoolToStr(request.bAllowOptions), BoolToStr(request.bAllowOptionSell), request.dMarginTotal,
            request.dMarginFutures, request.dMarginSpot, request.dMarginOptions, request.nChatID,
            BoolToStr(request.bVisible), BoolToStr(request.bEnabled), BoolToStr(request.bDayTradeStrat),
            GroupsText(request.lstAssetGroups));
      });
}

// The details of a signal, after the copy header:
//   version            byte     2
//   broker id          int32
//   wallet id          int64
//   user id            int64
//   account            str8
//   sub-account        str8
std::size_t TCopyTradeProtocol::BuildCopyTradeDetailsRequest(TFrameBuffer buffer, StrategyInfoRequestRec& request) {
  return BuildCopyRequest(
      "BuildCopyTradeDetailsRequest", buffer, request, request.nInstanceID, request.nMessageID,
      TCopyRequestKind::CopySignalDetailsRequest, TKrovanCopyTradeRequest::CopyTradeDetails, [&](TKrovanWriter& out) {
        constexpr std::uint8_t c_nVersion = 2;
        out.Fields(c_nVersion, request.nBrokerID, request.nWalletID, request.nUserID, request.strAccount,
                   request.strSubAccount);
        AppendLogRoteamento(
            "TWalletProtocolDecoder.BuildCopyTradeDetailsRequest :  nMessageID={} nWalletID={} nBrokerID={} "
            "strAccount={} strSubAccount={} nUserID={}",
            request.nMessageID, request.nWalletID, request.nBrokerID, request.strAccount, request.strSubAccount,
            request.nUserID);
      });
}

// A signal's chart history: the layout of BuildCopyTradeDetailsRequest, then
//   start              double   a date-time
//   days               int32
std::size_t TCopyTradeProtocol::BuildCopyTradeChartHistoryPacket(TFrameBuffer buffer, ChartInfoRequestRec& request) {
  return BuildCopyRequest(
      "BuildCopyTradeChartHistoryPacket", buffer, request, request.nInstanceID, request.nMessageID,
      TCopyRequestKind::CopyChartHistoryRequest, TKrovanCopyTradeRequest::CopyTradeChartHistory,
      [&](TKrovanWriter& out) {
        constexpr std::uint8_t c_nVersion = 2;
        out.Fields(c_nVersion, request.nBrokerID, request.nWalletID, request.nUserID, request.strAccount,
                   request.strSubAccount, request.dtStart, request.nDays);
        AppendLogRoteamento(
            "TWalletProtocolDecoder.BuildCopyTradeChartHistoryPacket :  nMessageID={} nUserID={} nWalletID={} "
            "nBrokerID={} strAccount={} strSubAccount={} dtStart={} nDays={}",
            request.nMessageID, request.nUserID, request.nWalletID, request.nBrokerID, request.strAccount,
            request.strSubAccount, DateToStr(request.dtStart), request.nDays);
      });
}

// The binding of a follower's sub-account to a signal's, or its removal, after the copy header:
//   version            byte     1
//   create             byte     0 removes the binding
//   follower broker    int32
//   follower account   str8
//   follower sub-acc.  str8
//   signal broker      int32
//   signal account     str8
//   signal sub-account str8
//   copy when follow   byte
//   plan id            int64
std::size_t TCopyTradeProtocol::BuildCopySubAccountRequest(TFrameBuffer buffer, TCopySubAccountRequest& request) {
  return BuildCopyRequest(
      "BuildCopySubAccountRequest", buffer, request, request.InstanceID, request.MessageID,
      TCopyRequestKind::CopySubAccount, TKrovanCopyTradeRequest::CopySubAccount, [&](TKrovanWriter& out) {
        constexpr std::uint8_t c_nVersion = 1;
        out.Fields(c_nVersion, request.Create, request.FollowerBrokerID, request.FollowerAccountID,
                   request.FollowerSubAccountID, request.SignalBrokerID, request.SignalAccountID,
                   request.SignalSubAccountID, request.CopyWhenFollow, request.PlanID);
        AppendLogRoteamento("TWalletProtocolDecoder.BuildCopySubAccountRequest :{}", request.ToString());
      });
}

// A sub-account plan to create, after the copy header:
//   version            byte     0
//   plan id            int64
//   name               str16
//   inverted           byte
//   open strategy      byte     TCopyOrderStrategy
//   open spread        double
//   open spread time   int32    seconds
//   close strategy     byte     TCopyOrderStrategy
//   close spread       double
//   close spread time  int32    seconds
//   price currency     byte
//   loss limit, monthly loss limit, gain limit        double each
//   daily drawdown, monthly drawdown                  double each
//   operational limit                                 double
//   futures, spot and options margins                 double each
//   start, end         double each   times of day
//   multiplier         double
//   spot, futures, options, options short selling     byte each
std::size_t TCopyTradeProtocol::BuildCopySubAccountPlanCreateRequest(TFrameBuffer buffer,
                                                                     TCopySubAccountPlanDescription& request) {
  return BuildCopyRequest(
      "BuildCopySubAccountPlanCreateRequest", buffer, request, request.InstanceID, request.MessageID,
      TCopyRequestKind::CopySubAccountPlan, TKrovanCopyTradeRequest::CopySubAccountPlanCreate, [&](TKrovanWriter& out) {
        constexpr std::uint8_t c_nVersion = 0;
        out.Fields(c_nVersion, request.ID, Ansi16(request.Name), request.Inverted, request.OpenStrategy,
                   request.OpenSpread, request.OpenSpreadTime, request.CloseStrategy, request.CloseSpread,
                   request.CloseSpreadTime, request.PriceCurrency, request.LossLimit, request.MonthlyLossLimit,
                   request.GainLimit, request.DailyDrawdown, request.MonthlyDrawdown, request.OperationalLimit,
                   request.FuturesMargin, request.SpotMargin, request.OptionsMargin, request.StartOperation,
                   request.EndOperation, request.Multiplier, request.Spot, request.Futures, request.Options,
                   request.OptionsShortselling);
        AppendLogRoteamento("TWalletProtocolDecoder.BuildCopySubAccountPlanCreateRequest :{}", request.ToString());
      });
}

// Deleting a plan and asking for it are one request of two inner types; after the copy header:
//   version            byte     0
//   plan id            int64
std::size_t TCopyTradeProtocol::BuildPlanActionRequest(std::string_view operation, TFrameBuffer buffer,
                                                       TCopySubAccountPlanActionRequest& request,
                                                       TKrovanCopyTradeRequest innerType) {
  return BuildCopyRequest(operation, buffer, request, request.InstanceID, request.MessageID,
                          TCopyRequestKind::CopySubAccountPlanAction, innerType, [&](TKrovanWriter& out) {
                            out.Fields(std::uint8_t{0}, request.PlanID);
                            AppendLogRoteamento("TWalletProtocolDecoder.{} :{}", operation, request.ToString());
                          });
}

std::size_t TCopyTradeProtocol::BuildCopySubAccountPlanDeleteRequest(TFrameBuffer buffer,
                                                                     TCopySubAccountPlanActionRequest& request) {
  return BuildPlanActionRequest("BuildCopySubAccountPlanDeleteRequest", buffer, request,
                                TKrovanCopyTradeRequest::CopySubAccountPlanDelete);
}

std::size_t TCopyTradeProtocol::BuildCopySubAccountPlanInfoRequest(TFrameBuffer buffer,
                                                                   TCopySubAccountPlanActionRequest& request) {
  return BuildPlanActionRequest("BuildCopySubAccountPlanInfoRequest", buffer, request,
                                TKrovanCopyTradeRequest::CopySubAccountPlanInfo);
}

// The summary of a wallet's position, and its updates, after the copy header:
//   broker id          int32    its low 32 bits
//   account            str8
//   sub-account        str8
//   wallet id          int64
//   subscribe          byte
//   trailer            uint16   always 1
std::size_t TCopyTradeProtocol::BuildSubscribePositionResumePacket(TFrameBuffer buffer,
                                                                   TCopyPositionResumeRequest& request) {
  // This one has no version byte.
  return BuildCopyRequest(
      "BuildSubscribePositionResumePacket", buffer, request, request.InstanceID, request.MessageID,
      TCopyRequestKind::CopyPositionResume, TKrovanCopyTradeRequest::SubscribePositionResume, [&](TKrovanWriter& out) {
        constexpr std::uint16_t c_nTrailer = 1;
        out.Fields(As<std::int32_t>(request.nBrokerID), request.strAccount, request.strSubAccount, request.nWalletID,
                   request.bSubscribe, c_nTrailer);
        AppendLogRoteamento("TWalletProtocolDecoder.BuildSubscribePositionResumePacket :{}", request.ToString());
      });
}

// The copy-trade replies of an instance (outer id 19) and the instance's own results (outer id 21): request results,
// the instance's description, copy wallets, strategy details and charts, position summaries and sub-account plans.

namespace {

// The instance kind whose accounts copy sub-account to sub-account.
constexpr auto c_SubAccountCopyKind = static_cast<TCopyKind>(3);

// Logs a format that this side cannot read. Returns whether the format is one it can.
bool AcceptFormat(std::string_view handler, std::uint8_t nFormat, std::uint8_t nLastFormat) {
  if (nFormat <= nLastFormat) return true;
  AppendLogError("TWalletProtocolDecoder.{} : ERROR : Protocolo incorreto = {}", handler, nFormat);
  return false;
}

// Absent when the message has ended.
bool OptionalFlag(TKrovanReader& in, bool fallback) { return in.Holds(1) ? in.Boolean() : fallback; }

std::string OptionalText16(TKrovanReader& in, std::string fallback) {
  return in.Holds(sizeof(std::uint16_t)) ? in.Text(AnsiStr16) : fallback;
}

TAssetIdentifier TranslateAsset(TAssetIdentifier AssetID) {
  const TZephelManager* manager = g_ZephelManager;
  return manager ? manager->TranslateAssetID(AssetID) : AssetID;
}

// A list of brokers:
//   count              int32
//   and that many brokers:
//     name             str16
//     broker id        int32
//     simulator        byte
//     instance count   int32
//     instances        int32 each, the routing-server instances
std::vector<InstanceBroker> ReadInstanceBrokers(TKrovanReader& in) {
  // A broker takes at least its name's length, its id, its flag and its count of instances.
  std::vector<InstanceBroker> brokers(in.Count32(11));
  for (InstanceBroker& broker : brokers) {
    in.Fields(Ansi16(broker.strBrokerName), broker.nBrokerID, broker.bSimulator);
    broker.lstKrovanInstances.resize(in.Count32(sizeof(std::int32_t)));
    for (std::int32_t& instance : broker.lstKrovanInstances) instance = in.Int32();
  }
  return brokers;
}

std::string DescribeBrokers(std::string_view side, const std::vector<InstanceBroker>& brokers) {
  std::string text;
  for (std::size_t i = 0; i < brokers.size(); ++i) {
    const InstanceBroker& broker = brokers[i];
    std::string instances;
    for (const std::int32_t instance : broker.lstKrovanInstances) {
      instances += (instances.empty() ? "" : ",") + std::to_string(instance);
    }
    text += fmt::format("\r\n     [{}:{} BrokerName={} BrokerID={} Simulator={} KrovanInstances=({})]", side, i,
                        broker.strBrokerName, broker.nBrokerID, BoolToLogText(broker.bSimulator), instances);
  }
  return text;
}

// The operating limits and the allowed markets, as signal and follower wallets both send them:
//   operational limit, futures, spot, options margin  double ×4
//   start, end of operation                           double ×2, times of day
//   allow spot, future, options, option selling       byte ×4
void ReadOperatingLimits(TKrovanReader& in, TNewWallet& wallet) {
  in.Fields(wallet.dOperationalLimit, wallet.dMarginFutures, wallet.dMarginSpot, wallet.dMarginOptions,
            wallet.dtStartOperation, wallet.dtEndOperation, wallet.bAllowSpot, wallet.bAllowFuture,
            wallet.bAllowOptions, wallet.bAllowOptionSell);
}

// A signal wallet, after its wallet type; gives the full flag:
//   delete             byte
//   full               byte     the wallet joins the list that ends the history
//   operating limits            as ReadOperatingLimits reads them
//   visible, enabled   byte ×2
//   chat id            int64
//   cost to follow     double
//   max followers      int32
//   recommended, minimum financial                     double ×2
//   description        str16
//   allowed assets              ReadAllowedAssets: int32 count, each str8 ticker, byte exchange, byte class
//   allowed brokers             ReadAllowedBrokers: int32 count, each int32
//   approval status    byte     TApprovalStatus
//   and each optional, in turn:
//   day-trade strategy byte
//   holder             str16
//   own login          byte     the wallet belongs to this login
//   followers' multiplier total, inverted total        double ×2
//   asset groups                uint16 count, each byte TBrivantoType
bool ReadSignalWallet(TKrovanReader& in, TNewWallet& wallet) {
  bool bFull = false;
  in.Fields(wallet.bDelete, bFull);
  ReadOperatingLimits(in, wallet);
  in.Fields(wallet.bVisible, wallet.bEnabled, wallet.nChatID, wallet.dCostToFollow, wallet.nMaxFollowers,
            wallet.dRecommendedFinancial, wallet.dMinimumFinancial, Ansi16(wallet.strWalletDescription));
  ReadAllowedAssets(in, wallet.dctAssets.emplace(), true);
  wallet.lstAllowedBrokers = ReadAllowedBrokers(in);
  in.Fields(wallet.asApprovalStatus);
  wallet.bDayTradeStrat = OptionalFlag(in, wallet.bDayTradeStrat);
  wallet.strTitular = OptionalText16(in, wallet.strTitular);
  wallet.bFromThisLicense = OptionalFlag(in, wallet.bFromThisLicense);
  in.OptionalFields(wallet.dTotalFollowersMultp, wallet.dTotalInvertedFollowersMultp);
  if (in.Holds(sizeof(std::uint16_t))) wallet.lstAssetGroups = ReadAssetGroups(in);
  return bFull;
}

// The signal that a follower copies, then its delete and full flags and its copy status; gives the full flag:
//   signal wallet id   int64
//   signal user id     int64
//   signal broker id   int32
//   signal account, signal sub-account                str8 ×2
//   delete             byte
//   full               byte
//   copy status        byte     TWalletRunStatus
bool ReadFollowedSignal(TKrovanReader& in, TNewWallet& wallet) {
  bool bFull = false;
  in.Fields(wallet.nSignalWalletID, wallet.nSignalUserID, wallet.nSignalBrokerID, wallet.strSignalAccountID,
            wallet.strSignalSubAccountID, wallet.bDelete, bFull, wallet.wssStatus);
  return bFull;
}

// A follower wallet, after its wallet type:
//   followed signal             as ReadFollowedSignal reads it
//   multiplier         double
//   entry strategy     byte     TCopyOrderStrategy
//   entry spread       double
//   entry spread timer int32    seconds
//   exit strategy      byte     TCopyOrderStrategy
//   exit spread        double
//   exit spread timer  int32    seconds
//   copy when following, inverted                     byte ×2
//   operating limits            as ReadOperatingLimits reads them
//   price currency     byte
//   daily loss, monthly loss, daily gain limit        double ×3
//   daily, monthly drawdown     double ×2
//   and each optional, in turn:
//   signal enabled     byte
//   holder             str16
//   own login          byte
//   spread limit                read when all six bytes are there:
//     enabled          byte
//     spread type      byte     TTickSpreadType
//     value            int32
//   total loss limit   double
bool ReadFollowerWallet(TKrovanReader& in, TNewWallet& wallet) {
  const bool bFull = ReadFollowedSignal(in, wallet);
  in.Fields(wallet.dMultiplier, wallet.cosEntryStrategy, wallet.dEntrySpread, wallet.nEntrySpreadTimer,
            wallet.cosOutStrategy, wallet.dOutSpread, wallet.nOutSpreadTimer, wallet.bCopyWhenFollow,
            wallet.bFollowInverted);
  ReadOperatingLimits(in, wallet);
  in.Fields(wallet.pcCurrency, wallet.dDailyLossLimit, wallet.dMonthlyLossLimit, wallet.dDailyGainLimit,
            wallet.dDailyDrawdown, wallet.dMonthlyDrawdown);
  wallet.bSignalEnabled = OptionalFlag(in, wallet.bSignalEnabled);
  wallet.strTitular = OptionalText16(in, wallet.strTitular);
  wallet.bFromThisLicense = OptionalFlag(in, wallet.bFromThisLicense);
  if (in.Holds(6)) in.Fields(wallet.bMaxSpreadEnabled, wallet.tstTickSpreadType, wallet.nMaxSpreadValue);
  in.OptionalFields(wallet.dTotalLossLimit);
  return bFull;
}

// A sub-account follower, after its wallet type:
//   followed signal             as ReadFollowedSignal reads it
//   copy when following         byte
//   plan id            int64
//   and each optional, in turn:
//   holder             str16
//   own login          byte
bool ReadSubAccountFollower(TKrovanReader& in, TNewWallet& wallet) {
  const bool bFull = ReadFollowedSignal(in, wallet);
  in.Fields(wallet.bCopyWhenFollow, wallet.nPlanID);
  wallet.strTitular = OptionalText16(in, wallet.strTitular);
  wallet.bFromThisLicense = OptionalFlag(in, wallet.bFromThisLicense);
  return bFull;
}

// The three ids stay apart, so that no two wallets can share a key.
std::string PositionResumeKey(std::int64_t nWalletID, std::int64_t nUserID, std::int32_t nBrokerID) {
  return fmt::format("{}_{}_{}", nWalletID, nUserID, nBrokerID);
}

}  // namespace

// A result of the instance itself (outer id 21), after the frame's length:
//    4  int64    instance id
//   12  int64    message id
//   20  byte     result, TMessageResultCode
//   21  str8     message
// No pending request is released.
void TCopyTradeProtocol::ProcessCopyInstanceMessageResult(TByteSpan frame) {
  CopyMessageResultRec result;
  TMessageResultCode code{};
  TKrovanReader::OfFrame(frame).Fields(result.nInstanceID, result.nMessageID, code, result.strMessage);
  result.ResultCode = static_cast<TCopyResultCode>(code);
  AppendLogRotOptional("TWalletProtocolDecoder.ProcessCopyInstanceMessageResult : MessageID={} Result={} Message={}",
                       result.nMessageID, EnumName(code), result.strMessage);
  SafePostMessage(WalletManagerHandle(), WM_WALLET_STRATEGY_MESSAGE_RETURN, std::move(result));
}

// The result of a copy request:
//   format             byte     0, any other is refused
//   message id         int64    -1 for a result that answers no request
//   result             byte     TCopyResultCode
//   message            str16
void TCopyTradeProtocol::ProcessCopyTradeMessageResult(BrokerDecodingRec&, TKrovanReader& in) {
  if (const std::uint8_t nFormat = in.Byte(); nFormat != 0) {
    return AppendLogError("Protocolo incorreto = {}", nFormat);
  }
  CopyResultRec result;
  in.Fields(result.nMessageID, result.ResultCode, Ansi16(result.strMessage));
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopyTradeMessageResult :  MessageID={} ResultCode={} Message={}",
                      result.nMessageID, CopyResultToString(result.ResultCode), result.strMessage);
  if (result.nMessageID != -1) ReleasePendingMessage(result.nMessageID, result.ResultCode);
  SafePostMessage(WalletManagerHandle(), WM_WALLET_STRATEGY_MESSAGE_RESULT, std::move(result));
}

void TCopyTradeProtocol::ReleasePendingMessage(std::int64_t nMessageID, TCopyResultCode code) {
  const auto found = std::ranges::find(m_lstPendingMessages, nMessageID, &PendingCopyMessageRec::nMessageID);
  if (found == m_lstPendingMessages.end()) return;
  const PendingCopyMessageRec pending = std::move(*found);
  m_lstPendingMessages.erase(found);

  using enum TCopyRequestKind;
  if (const auto* follow = std::get_if<FollowStrategyRequestRec>(&pending.Request);
      follow && pending.Kind == CopyFollowRequest) {
    if (code == TCopyResultCode::crcSuccess) return;
    // The follow was refused: the strategy no longer waits to be copied.
    SafePostMessage(WalletManagerHandle(), WM_WALLET_STRATEGY_REMOVE_WAITING,
                    FavoriteStrat{.nInstanceID = follow->nInstanceID,
                                  .nUserID = follow->nSignalUserID,
                                  .nWalletID = follow->nSignalWalletID});
  } else if (const auto* copy = std::get_if<TCopySubAccountRequest>(&pending.Request);
             copy && pending.Kind == CopySubAccount) {
    TCopySubAccountResult result;
    result.ResultCode = code;
    result.PlanID = copy->PlanID;
    result.FollowerBrokerID = copy->FollowerBrokerID;
    result.FollowerAccountID = copy->FollowerAccountID;
    result.FollowerSubAccountID = copy->FollowerSubAccountID;
    result.SignalBrokerID = copy->SignalBrokerID;
    result.SignalAccountID = copy->SignalAccountID;
    result.SignalSubAccountID = copy->SignalSubAccountID;
    SafePostMessage(g_CopySubAccountWindowHandle, WM_COPY_SUBACCOUNT_FOLLOW_RESULT, std::move(result));
  } else if (std::holds_alternative<std::monostate>(pending.Request)) {
    AppendLogError("TWalletProtocolDecoder.ProcessCopyTradeMessageResult : type not found : {}",
                   CopyRequestKindToStr(pending.Kind));
  }
}

// One part of a strategy's daily results:
//   version V          byte
//   message id         int64    of the pending request; without one the part is dropped
//   user id            int64
//   wallet id          int64
//   broker id          int32
//   account, sub-account        str8 ×2
//   day count          int32
//   and that many days:
//     date             double
//     result, points, percentage                      double ×3
//     pips average     double   from version 2 on
//   sent all           byte     the last part
void TCopyTradeProtocol::ProcessCopyTradeChartHistoryResult(BrokerDecodingRec&, TKrovanReader& in) {
  const std::uint8_t nVersion = in.Byte();
  const std::int64_t nMessageID = in.Int64();
  PendingCopyMessageRec* pending = FindPendingMessage(nMessageID);
  if (!pending) return;
  // The part is read whole before it joins the result.
  ChartInfoResultRec part{.nMessageID = nMessageID};
  in.Fields(part.nUserID, part.nWalletID, part.nBrokerID, part.strAccountID, part.strSubAccountID);
  part.lstDailyResults.resize(in.Count32(4 * sizeof(double)));
  for (ChartDailyResultRec& day : part.lstDailyResults) {
    in.Fields(day.dtDate, day.dResult, day.dPoints, day.dPercentage);
    if (nVersion >= 2) in.Fields(day.dPipsAvg);
  }
  in.Fields(part.bSentAll);

  TDateTime dtStart = 0, dtEnd = 0;
  if (!part.lstDailyResults.empty()) {
    const auto [earliest, latest] = std::ranges::minmax_element(part.lstDailyResults, {}, &ChartDailyResultRec::dtDate);
    dtStart = latest->dtDate;
    dtEnd = earliest->dtDate;
  }
  ChartInfoResultRec& result = pending->Result ? *pending->Result : pending->Result.emplace();
  const auto nDays = static_cast<std::int32_t>(part.lstDailyResults.size());
  MoveToEnd(result.lstDailyResults, part.lstDailyResults);
  part.lstDailyResults = std::move(result.lstDailyResults);
  part.nDaysCount = result.nDaysCount + nDays;
  result = std::move(part);
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessCopyTradeChartHistoryResult :  MessageID={} WalletID={} BrokerID={} nUserID={} "
      "nDaysCount={} dtStart={} dtEnd={}",
      result.nMessageID, result.nWalletID, result.nBrokerID, result.nUserID, result.nDaysCount, DateToStr(dtStart),
      DateToStr(dtEnd));
  // Once posted the result is the wallet manager's; a further part would start a new one.
  if (result.bSentAll) {
    SafePostMessage(WalletManagerHandle(), WM_WALLET_STRATEGY_CHARTINFO_RETURN, *Detach(pending->Result));
  }
}

// The description of the instance:
//   format             byte     0, any other is refused
//   instance id        int64
//   name               str16
//   admin              byte     the user administers it
//   copy kind          byte     TCopyKind, or 3 for copy from sub-account to sub-account
//   signal brokers              as ReadInstanceBrokers reads them
//   and each optional, in turn:
//   follow brokers              the same
//   currencies                  uint16 count, each byte TPriceCurrency
//   asset groups                uint16 count, each byte TBrivantoType
void TCopyTradeProtocol::ProcessCopyTradeSummary(BrokerDecodingRec&, TKrovanReader& in) {
  const std::uint8_t nFormat = in.Byte();
  if (!AcceptFormat("ProcessCopyTradeSummary", nFormat, 0)) return;
  InstanceCopyRec instance;
  in.Fields(instance.nInstanceID, Ansi16(instance.strInstanceName), instance.bAdmin, instance.apType);
  instance.lstBrokerSignal = ReadInstanceBrokers(in);
  std::size_t nBrokersCount = instance.lstBrokerSignal.size();
  if (in.Holds(1)) nBrokersCount = (instance.lstBrokerFollow = ReadInstanceBrokers(in)).size();
  if (in.Holds(1)) {
    instance.lstCurrencies.resize(in.CheckedCount(in.Word()));
    for (TPriceCurrency& currency : instance.lstCurrencies) in.Fields(currency);
  }
  if (in.Holds(1)) instance.lstAssetGroups = ReadAssetGroups(in);
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessCopyTradeSummary  : nProtocolVersion={} strInstanceName={} nInstanceID={} "
      "AppType={} nBrokersCount={} nCurrenciesCount={} nAssetGroupsCount={}{}{}",
      nFormat, instance.strInstanceName, instance.nInstanceID, CopyKindToString(instance.apType), nBrokersCount,
      instance.lstCurrencies.size(), instance.lstAssetGroups.size(),
      DescribeBrokers("Signal", instance.lstBrokerSignal), DescribeBrokers("Follow", instance.lstBrokerFollow));
  if (g_CopySubAccountWindowHandle != NoWindow && instance.apType == c_SubAccountCopyKind) {
    SafePostMessage(g_CopySubAccountWindowHandle, WM_COPY_SUBACCOUNT_INSTANCE_ID, instance.nInstanceID);
  }
  if (const TWindowHandle wallets = WalletManagerHandle(); wallets != NoWindow) {
    SafePostMessage(wallets, WM_WALLET_INSTANCE_INFO, std::move(instance));
  }
}

// The details of a strategy:
//   format             byte     0 to 2, all read alike
//   message id, user id, wallet id                    int64 ×3
//   broker id          int32
//   account, sub-account        str8 ×2
//   strategy name, definition   str16 ×2
//   copy kind          byte     TCopyKind
//   store id           int64
//   plan type          byte     TCopyPlanType
//   max drawdown, biggest gain, biggest loss, average result                   double ×4
//   average contract size, positive trades, negative trades, traded days,
//   average trades a week, average trade time                                  int32 ×6
//   creation, update, start of operation, end of operation                     double ×4
//   recommended, minimum financial                                             double ×2
//   week, month, year result: spot %, then futures points, then futures pips  double ×9
//   assets under management     double
//   traded assets               int32 count, each str8 ticker and byte exchange
//   allowed assets              ReadAllowedAssets: int32 count, each str8 ticker, byte exchange, byte class
//   allowed brokers             ReadAllowedBrokers: int32 count, each int32
//   and each optional, in turn:
//   stars, rating amount        int32 ×2, read together
//   unused             byte
//   day-trade strategy byte     true when absent
//   asset groups                uint16 count, each byte TBrivantoType
void TCopyTradeProtocol::ProcessCopyTradeWalletDetails(BrokerDecodingRec&, TKrovanReader& in) {
  if (!AcceptFormat("ProcessCopyTradeWalletDetails", in.Byte(), 2)) return;
  StrategyInfoResultRec info;
  in.Fields(info.nMessageID, info.nUserID, info.nWalletID, info.nBrokerID, info.strAccountID, info.strSubAccountID,
            Ansi16(info.strStrategyName), Ansi16(info.strStrategyDefinition), info.apType, info.nStoreID,
            info.ptPlanType, info.dMaxDrawDown, info.dBiggestGain, info.dBiggestLoss, info.dAverageResult,
            info.nAvgContractSize, info.nPositiveTrades, info.nNegativeTrades, info.nTradedDays, info.nAvgTradesWeek,
            info.nAvgTradeTime, info.dtCreation, info.dtUpdate, info.dtStartOperationTime, info.dtEndOperationTime,
            info.dRecommendedFinancial, info.dMinimumFinancial, info.dWeekResultSpotPct, info.dMonthResultSpotPct,
            info.dYearResultSpotPct, info.dWeekResultFuturesPts, info.dMonthResultFuturesPts,
            info.dYearResultFuturesPts, info.dWeekResultFuturesPips, info.dMonthResultFuturesPips,
            info.dYearResultFuturesPips, info.dAssetsUnderManagement);
  // Each traded asset takes at least a ticker's length byte and its exchange.
  info.lstTradedAssets.resize(in.Count32(2));
  for (TAssetIdentifier& AssetID : info.lstTradedAssets) {
    in.Fields(AssetID.strTicker, AssetID.nBolsa);
    AssetID = TranslateAsset(AssetID);
  }
  ReadAllowedAssets(in, info.dctAssets, true);
  info.lstAllowedBrokers = ReadAllowedBrokers(in);
  if (in.Holds(2 * sizeof(std::int32_t))) in.Fields(info.nStars, info.nRatingAmount);
  in.Fields(Reserved{1});
  info.bDayTradeStrat = OptionalFlag(in, true);
  if (in.Holds(sizeof(std::uint16_t))) info.lstAssetGroups = ReadAssetGroups(in);
  // The server's two counts may add up to more than a count holds: the sum then stands at the nearest it can hold.
  info.nOperations = static_cast<std::int32_t>(std::clamp(std::int64_t{info.nPositiveTrades} + info.nNegativeTrades,
                                                          std::int64_t{std::numeric_limits<std::int32_t>::min()},
                                                          std::int64_t{std::numeric_limits<std::int32_t>::max()}));
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopyTradeWalletDetails : {}", info.ToString());
  SafePostMessage(WalletManagerHandle(), WM_WALLET_STRATEGY_DETAILS_RESULT, std::move(info));
}

// One copy wallet:
//   format             byte     0, any other is refused
//   wallet id          int64
//   broker id          int32
//   user id            int64
//   account, sub-account        str8 ×2
//   wallet name        str16
//   wallet type        byte     TWalletType
//   and by the type:
//     signal admin, signal MAM          ReadSignalWallet
//     signal follower, follower MAM     ReadFollowerWallet
//     sub-account follower              ReadSubAccountFollower
//     any other                         nothing more, and not full
void TCopyTradeProtocol::ProcessCopyTradeWalletList(BrokerDecodingRec& rec, TKrovanReader& in) {
  if (!AcceptFormat("ProcessCopyTradeWalletList", in.Byte(), 0)) return;
  TNewWallet wallet;
  wallet.nInstanceID = rec.nInstanceID;
  wallet.wsStatus = TStrategyRunState::wsUnknown;
  in.Fields(wallet.nWalletID, wallet.nBrokerID, wallet.nUserID, wallet.strAccountID, wallet.strSubAccountID,
            Ansi16(wallet.strWalletName), wallet.wtWallet);
  bool bFull = false;
  using enum TWalletType;
  switch (wallet.wtWallet) {
    case wtSignalAdmin:
    case wtSignalMAM: bFull = ReadSignalWallet(in, wallet); break;
    case wtSignalFollower:
    case wtFollowerMAM: bFull = ReadFollowerWallet(in, wallet); break;
    case wtSubAccountFollower: bFull = ReadSubAccountFollower(in, wallet); break;
    default: break;
  }
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopyTradeWalletList :{} bFull={}", wallet.ToString(),
                      BoolToLogText(bFull));
  if (bFull) return rec.lstStrategyWallets.push_back(std::move(wallet));
  SafePostMessage(WalletManagerHandle(), WM_WALLET_STRATEGY_HISTORY_UPDATE, std::move(wallet));
}

// The end of a list:
//   format             byte     0, any other is refused
//   result type        byte     TKrovanResultType; the wallet history ends at hrtWalletHistoryEnd
void TCopyTradeProtocol::ProcessCopyTradeHistoryResult(BrokerDecodingRec& rec, TKrovanReader& in) {
  if (!AcceptFormat("ProcessCopyTradeHistoryResult", in.Byte(), 0)) return;
  const auto type = in.Read<TKrovanResultType>();
  if (type == TKrovanResultType::hrtWalletHistoryEnd) {
    HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletStrategyHistoryFull,
             WalletHistoryListRec{.nBrokerID = 0,
                                  .nInstanceID = static_cast<std::int32_t>(rec.nInstanceID),
                                  .lstWallets = Detach(rec.lstStrategyWallets),
                                  .ResultType = type});
  }
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopyTradeHistoryResult :  InstanceID={} HistoryResult={}",
                      rec.nInstanceID, BareEnumName(type));
}

// One sub-account plan, 147 bytes and its name:
//   message id         int64    not kept
//   unused             byte
//   plan id            int64
//   name               str16
//   inverted           byte
//   open strategy      byte     TCopyOrderStrategy
//   open spread        double
//   open spread time   int32    seconds
//   close strategy     byte     TCopyOrderStrategy
//   close spread       double
//   close spread time  int32    seconds
//   price currency     byte
//   loss limit, monthly loss limit, gain limit, daily drawdown, monthly drawdown,
//   operational limit, futures margin, spot margin, options margin             double ×9
//   start, end of operation     double ×2, times of day
//   multiplier         double
//   spot, futures, options, options short selling    byte ×4
void TCopyTradeProtocol::ProcessCopySubAccountPlanInfo(BrokerDecodingRec& rec, TKrovanReader& in) {
  TCopySubAccountPlanDescription plan;
  plan.InstanceID = rec.nInstanceID;
  in.Fields(Reserved{sizeof(std::int64_t) + 1}, plan.ID, Ansi16(plan.Name), plan.Inverted, plan.OpenStrategy,
            plan.OpenSpread, plan.OpenSpreadTime, plan.CloseStrategy, plan.CloseSpread, plan.CloseSpreadTime,
            plan.PriceCurrency, plan.LossLimit, plan.MonthlyLossLimit, plan.GainLimit, plan.DailyDrawdown,
            plan.MonthlyDrawdown, plan.OperationalLimit, plan.FuturesMargin, plan.SpotMargin, plan.OptionsMargin,
            plan.StartOperation, plan.EndOperation, plan.Multiplier, plan.Spot, plan.Futures, plan.Options,
            plan.OptionsShortselling);
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopySubAccountPlanInfo  Plan={}", plan.ToString());
  SafePostMessage(g_CopySubAccountWindowHandle, WM_COPY_SUBACCOUNT_PLAN_INFO, std::move(plan));
}

// A part of the list of plans:
//   message id         int64    not used
//   unused             byte
//   plan count         uint16
//   and that many plans:
//     unused           uint16
//     plan id          int64
//     name             str16
//     inverted         byte
//     deleted          byte
//   full               byte
//   last               byte     the list is complete
void TCopyTradeProtocol::ProcessCopySubAccountPlanSummary(BrokerDecodingRec& rec, TKrovanReader& in) {
  in.Fields(Reserved{sizeof(std::int64_t) + 1});
  // A plan takes at least its unused word, its id, its name's length and its two flags.
  const std::size_t nCount = in.CheckedCount(in.Word(), 14);
  std::vector<TCopySubAccountPlanDescription> plans(nCount);
  for (TCopySubAccountPlanDescription& plan : plans) {
    plan.InstanceID = rec.nInstanceID;
    in.Fields(Reserved{sizeof(std::uint16_t)}, plan.ID, Ansi16(plan.Name), plan.Inverted, plan.Deleted);
  }
  bool bFull = false, bLast = false;
  in.Fields(bFull, bLast);
  MoveToEnd(rec.lstPlans, plans);
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessCopySubAccountPlanSummary Count={} Full={}", nCount,
                      BoolToLogText(bFull));
  if (bLast)
    SafePostMessage(g_CopySubAccountWindowHandle, WM_COPY_SUBACCOUNT_PLAN_SUMMARY, Detach(rec.lstPlans), bFull);
}

// A part of the position summary of a followed wallet:
//   version V          byte
//   wallet id          int64
//   broker id          int32
//   user id            int64
//   account, sub-account        str8 ×2
//   full               byte
//   asset count        uint16
//   and that many assets:
//     ticker           str8
//     exchange         byte
//     average price    double   from version 1 on; -1 before
//     report count     uint16
//     and that many reports:
//       current average price   double
//       quantity       int64
//   last               byte     the summary is complete
void TCopyTradeProtocol::ProcessCopySignalResumePosition(BrokerDecodingRec& rec, TKrovanReader& in) {
  const std::uint8_t nVersion = in.Byte();
  TPositionResumeRec part;
  bool bFull = false;
  in.Fields(part.nWalletID, part.nBrokerID, part.nUserID, part.strAccountID, part.strSubAccountID, bFull);
  // An asset takes at least its ticker's length, its exchange and its count of reports.
  const std::size_t nAssets = in.CheckedCount(in.Word(), 4);
  std::vector<std::pair<std::string, TAssetPositionResume>> assets(nAssets);
  for (auto& [strTicker, asset] : assets) {
    TAssetIdentifier AssetID;
    in.Fields(AssetID.strTicker, AssetID.nBolsa);
    strTicker = TranslateAsset(AssetID).strTicker;
    asset.dAvgPrice = nVersion >= 1 ? in.Double() : -1.0;
    auto& reports = asset.lstPositionReports.emplace(in.CheckedCount(in.Word(), 16));
    for (TPositionReport& report : reports) in.Fields(report.dCurrAvgPrice, report.nQtd);
  }
  const bool bLast = in.Boolean();

  const std::string strKey = PositionResumeKey(part.nWalletID, part.nUserID, part.nBrokerID);
  TPositionResumeRec& summary = rec.dctPositionResume[strKey];
  summary.nWalletID = part.nWalletID;
  summary.nBrokerID = part.nBrokerID;
  summary.nUserID = part.nUserID;
  summary.strAccountID = part.strAccountID;
  summary.strSubAccountID = part.strSubAccountID;
  for (auto& [strTicker, asset] : assets) {
    TAssetPositionResume& entry = summary.dctPositionResume[strTicker];
    if (!entry.lstPositionReports) entry.lstPositionReports.emplace();
    MoveToEnd(*entry.lstPositionReports, *asset.lstPositionReports);
    entry.dAvgPrice = asset.dAvgPrice;
  }
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessCopySignalResumePosition : WalletID={} nUserID={}\r\nbLast={}\r\nbFull={}\r\n"
      "nAssetsCount={}\r\n",
      part.nWalletID, part.nUserID, BoolToLogText(bLast), BoolToLogText(bFull), nAssets);
  if (!bLast) return;
  TPositionResumeRec finished = std::move(summary);
  rec.dctPositionResume.erase(strKey);
  SafePostMessage(WalletManagerHandle(), WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE, std::move(finished));
}

}  // namespace velmar

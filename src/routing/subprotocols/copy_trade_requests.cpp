// The copy-trade requests to an instance of the copy service. Each one built is pending until its result comes.
#include "core/enum_names.h"
#include "logging/log.h"
#include "platform/text.h"
#include "routing/subprotocols/wallet_decoder.h"

namespace velmar {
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

// Deleting a plan and asking for it carry the same body, after the copy header:
//   version            byte     0
//   plan id            int64
auto PlanActionBody(std::string_view operation, const TCopySubAccountPlanActionRequest& request) {
  return [operation, &request](TKrovanWriter& out) {
    out.Fields(std::uint8_t{0}, request.PlanID);
    AppendLogRoteamento("TWalletProtocolDecoder.{} :{}", operation, request.ToString());
  };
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
std::size_t TWalletProtocolDecoder::BuildCopyRequest(std::string_view operation, TFrameBuffer buffer, Request& request,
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
std::size_t TWalletProtocolDecoder::BuildCopyTradeFollowPacket(TFrameBuffer buffer, FollowStrategyRequestRec& request) {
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
std::size_t TWalletProtocolDecoder::BuildCopyTradeActionPacket(TFrameBuffer buffer, CopyTradeActionRec& request) {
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
std::size_t TWalletProtocolDecoder::BuildCopyTradeCreateEditSignalWalletPacket(TFrameBuffer buffer,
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
std::size_t TWalletProtocolDecoder::BuildCopyTradeDetailsRequest(TFrameBuffer buffer, StrategyInfoRequestRec& request) {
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
std::size_t TWalletProtocolDecoder::BuildCopyTradeChartHistoryPacket(TFrameBuffer buffer,
                                                                     ChartInfoRequestRec& request) {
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
std::size_t TWalletProtocolDecoder::BuildCopySubAccountRequest(TFrameBuffer buffer, TCopySubAccountRequest& request) {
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
std::size_t TWalletProtocolDecoder::BuildCopySubAccountPlanCreateRequest(TFrameBuffer buffer,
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

// A plan to delete: the body of PlanActionBody.
std::size_t TWalletProtocolDecoder::BuildCopySubAccountPlanDeleteRequest(TFrameBuffer buffer,
                                                                         TCopySubAccountPlanActionRequest& request) {
  constexpr std::string_view c_strOperation = "BuildCopySubAccountPlanDeleteRequest";
  return BuildCopyRequest(c_strOperation, buffer, request, request.InstanceID, request.MessageID,
                          TCopyRequestKind::CopySubAccountPlanAction, TKrovanCopyTradeRequest::CopySubAccountPlanDelete,
                          PlanActionBody(c_strOperation, request));
}

// A plan to describe: the body of PlanActionBody.
std::size_t TWalletProtocolDecoder::BuildCopySubAccountPlanInfoRequest(TFrameBuffer buffer,
                                                                       TCopySubAccountPlanActionRequest& request) {
  constexpr std::string_view c_strOperation = "BuildCopySubAccountPlanInfoRequest";
  return BuildCopyRequest(c_strOperation, buffer, request, request.InstanceID, request.MessageID,
                          TCopyRequestKind::CopySubAccountPlanAction, TKrovanCopyTradeRequest::CopySubAccountPlanInfo,
                          PlanActionBody(c_strOperation, request));
}

// The summary of a wallet's position, and its updates, after the copy header:
//   broker id          int32    its low 32 bits
//   account            str8
//   sub-account        str8
//   wallet id          int64
//   subscribe          byte
//   trailer            uint16   always 1
std::size_t TWalletProtocolDecoder::BuildSubscribePositionResumePacket(TFrameBuffer buffer,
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

}  // namespace velmar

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

// Deleting a plan and asking for it carry the same body: a version byte and the plan id.
auto PlanActionBody(std::string_view operation, const TCopySubAccountPlanActionRequest& request) {
  return [operation, &request](TKrovanWriter& out) {
    out.Fields(std::uint8_t{0}, request.PlanID);
    AppendLogRoteamento("TWalletProtocolDecoder.{} :{}", operation, request.ToString());
  };
}

}  // namespace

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

std::size_t TWalletProtocolDecoder::BuildCopySubAccountPlanDeleteRequest(TFrameBuffer buffer,
                                                                         TCopySubAccountPlanActionRequest& request) {
  constexpr std::string_view c_strOperation = "BuildCopySubAccountPlanDeleteRequest";
  return BuildCopyRequest(c_strOperation, buffer, request, request.InstanceID, request.MessageID,
                          TCopyRequestKind::CopySubAccountPlanAction, TKrovanCopyTradeRequest::CopySubAccountPlanDelete,
                          PlanActionBody(c_strOperation, request));
}

std::size_t TWalletProtocolDecoder::BuildCopySubAccountPlanInfoRequest(TFrameBuffer buffer,
                                                                       TCopySubAccountPlanActionRequest& request) {
  constexpr std::string_view c_strOperation = "BuildCopySubAccountPlanInfoRequest";
  return BuildCopyRequest(c_strOperation, buffer, request, request.InstanceID, request.MessageID,
                          TCopyRequestKind::CopySubAccountPlanAction, TKrovanCopyTradeRequest::CopySubAccountPlanInfo,
                          PlanActionBody(c_strOperation, request));
}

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

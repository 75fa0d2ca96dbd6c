#include "model/routing/wallet_enums.h"

#include <array>
#include <string_view>

#include "core/translator.h"
#include "model/routing/printable_names.h"

namespace velmar {
namespace {

struct TCaptionSource {
  std::string_view strTable;
  std::string_view strKey;
  std::string_view strSuffix = "";
};

constexpr std::string_view c_strWalletTable = "WalletDataTypesU";
constexpr std::string_view c_strRoutingTable = "RoteamentoUtilsU";

// In the order of TWalletCaption.
constexpr auto c_arCaptions = std::to_array<TCaptionSource>({
    {c_strWalletTable, "tr_wssRunning"},
    {c_strWalletTable, "tr_wssStarting"},
    {c_strWalletTable, "tr_wssPausing"},
    {c_strWalletTable, "tr_wssWaitingHours"},
    {c_strWalletTable, "tr_wssPaused"},
    {c_strWalletTable, "tr_wssPausedByRisk"},
    {c_strWalletTable, "tr_wssNone"},
    {c_strWalletTable, "tr_wssFavorite"},
    {c_strWalletTable, "tr_wssUnknonwn"},
    {c_strWalletTable, "tr_wssRunningMAM"},
    {c_strWalletTable, "tr_LossLimit"},
    {c_strWalletTable, "tr_GainLimit"},
    {c_strWalletTable, "tr_DailyResult"},
    {c_strWalletTable, "tr_DailyResult", " (%)"},
    {c_strWalletTable, "tr_OpenResult"},
    {c_strWalletTable, "tr_OpenResult", " (%)"},
    {c_strWalletTable, "tr_PositiveDays"},
    {c_strWalletTable, "tr_NegativeDays"},
    {c_strWalletTable, "tr_HighestDailyProfit"},
    {c_strWalletTable, "tr_HighestDailyLoss"},
    {c_strRoutingTable, "Wallet"},
    {c_strRoutingTable, "SignalWallet"},
    {c_strRoutingTable, "FollowerWallet"},
    {c_strRoutingTable, "StrategyWallet"},
    {c_strRoutingTable, "RobotWallet"},
    {c_strRoutingTable, "CopySubAccount"},
    {c_strRoutingTable, "LinkAccount"},
    {c_strRoutingTable, "LinkAccountFollower"},
});
static_assert(c_arCaptions.size() == Ord(TWalletCaption::wcLinkAccountFollower) + 1);

}  // namespace

std::string ToString(TWalletType type) {
  return IsKnownEnum(type) && type != TWalletType::wtUnknown ? BareEnumName(type) : "UnknownWallet";
}

std::string ToString(TStrategyRunState state) { return BareEnumNameOr(state, "UnknownState"); }

std::string CopyResultToString(TCopyResultCode code) {
  return BareEnumNameOr(code, "UnknownError:" + std::to_string(Ord(code)));
}

std::string RequestTypeToString(TRequestType type) { return EnumNameOr(type, "Unknown"); }

std::string WalletRunStatusToString(TWalletRunStatus status) { return EnumNameOr(status, ""); }

std::string OrderCloseTypeToString(TCopyOrderStrategy strategy) { return EnumNameOr(strategy, ""); }

std::string CopyActionToString(TCopyAction action) {
  return action == TCopyAction::caTransfer ? "" : EnumNameOr(action, "");
}

std::string CopyPlanTypeToString(TCopyPlanType type) { return EnumNameOr(type, ""); }

std::string TickSpreadTypeToString(TTickSpreadType type) { return EnumNameOr(type, ""); }

std::string CopyKindToString(TCopyKind kind) {
  switch (kind) {
    case TCopyKind::apTradeFollow: return "Trade Follow";
    case TCopyKind::apCopyInvest: return "Copy Invest";
    default: return "";
  }
}

std::string WalletCaption(TWalletCaption caption) {
  const TCaptionSource& source = c_arCaptions.at(Ord(caption));
  return Translate(source.strTable, source.strKey) + std::string(source.strSuffix);
}

}  // namespace velmar

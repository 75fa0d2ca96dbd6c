/*
 * Turns text keys and routing codes into words for the user or into fixed names. One set of texts
 * is built by the first call that needs it: it translates the keys of two tables and composes a
 * few texts from parts. RotText, RotBuiltTexts and the functions built on them then read it
 * without a lock, which holds because nothing changes the set after its constructor. The
 * code-to-text functions mix fixed names with texts of the set and have a fallback for codes they
 * do not know. GetRejectionHelp goes the other way: it recognises a refusal by its translated text
 * and finds the popup text and link for it.
 */
#include "routing/common/routing_texts.h"

#include <map>
#include <utility>

#include "core/constant_texts.h"
#include "core/translator.h"
#include "platform/number_text.h"
#include "platform/settings.h"

namespace velmar {
namespace {

// The module under which the keys of c_arKeys are translated. They enter the set without it, so a
// new key of this module has to be added to that table before RotText can find it: nothing is
// translated on demand later.
constexpr std::string_view c_strModule = "RoteamentoUtilsU";

// clang-format off
constexpr std::string_view c_arKeys[] = {
    "SymbolCannotBeHistoricalSeriesUseCurrent", "SymbolCannotBeHistoricalSeriesUseCross",
    "SymbolCanHaveCrossMarket", "InvisibleAccounts", "AllAccountsInvisible", "AllAccounts",
    "AllAccountsConsolidate", "ImmediateOrCancel", "GoodTillCrossing", "Received", "CreatedByKrovan",
    "CancelCreation", "None", "DisconnectedFromBroker", "LoggedOffFromBroker", "Unknown", "Until", "UntilDay",
    "Till", "AllOrNothing", "UntilCancel", "Today", "Opening", "Close", "GoodForAuction", "InvalidAccount",
    "InvalidAccountExchangeClick", "InvalidName", "InvalidValidity", "SymbolBlocked", "UnknownSymbol",
    "SymbolMustBeValidStock", "SymbolCannotBeHistoricalSeries", "SymbolCannotBeIndex",
    "SymbolMustBeStockOptionFrac", "SymbolExpiredIn", "SymbolExpired", "SymbolNonTradable",
    "ValidityGreaterEqualToday", "PasswordMustNotBeEmpty", "QtyMustBeGreaterZero", "SymbolWithoutLotInfo",
    "QtyMustBeMultipleOfLot", "MinQtyMustBe", "QtyExceedsMaxQty", "QtyExceedsMaxDefaultQty",
    "PriceMustBeGreaterZero", "PriceMustBeMultipleOf", "PriceMustBeMultipleAndWillBeRounded",
    "OffsetMustBeMultipleOf", "PriceMustBeLowerThanStop", "PriceMustBeGreaterThanStop", "InvalidStopPrice",
    "MustBeGreaterThanZero", "StopMustBeMultiple", "SymbolWithoutPrice", "StopMustBeGreaterThanLast",
    "StopMustBeLowerThanLast", "MaxFloorMustBePositive", "MaxFloorMustBeAtLeast", "MaxFloorMustBeMultipleOfLot",
    "QtdMustBeHigherThanMaxFloor", "DiffGainLoss", "OffsetMustBeLessThen", "GainLossMustBeAbove",
    "GainLossMustBeBelow", "Buy", "Sell", "TestAccHint", "DemoAccHint", "tr_GroupAcc", "tr_Group",
    "DisconnectedFromStock", "LoggedOffFromStock", "ErroMaxStopDelta", "ErroMaxPriceDelta", "ErrorStrategy",
    "StrategyGain", "StrategyLoss", "ErroMaxPrice", "ErroTotal", "ErrorStrategyAsk", "ErrorStrategyBid",
    "WarningStategySpread", "ErroMaxStopPrice", "InputedQtd", "SourceCurrency", "ValueTotalMsg", "InvalidFeedType",
    "AssetNil", "TickerInfoNil", "PopupStopMustBeGreaterThanLast", "PopupStopMustBeGreaterThanLastClick",
    "PopupStopMustBeLowerThanLast", "PopupStopMustBeLowerThanLastClick", "PopupCannotBeIndex",
    "PopupCannotBeIndexClick", "PopupCannotBeHistoricalSeries", "PopupCannotBeHistoricalSeriesClick", "FloodTitle",
    "Flood", "FloodClick", "InsufficientBalanceTitle", "InsufficientBalanceText", "InsufficientBalanceTextShort",
    "Warning", "ActiveRobotsOnThisAccount", "InvalidAllowExchange", "InvalidAllowExchangeClick", "Isolated",
    "Cross", "Virtual", "PopupOrrinNoPosition", "PopupOrrinNoPositionClick", "PopupOrrinInvalidStateCancel",
    "PopupOrrinInvalidStateCancelClick", "PopupOrrinNoOpenOrder", "PopupOrrinNoOpenOrderClick", "Wallet",
    "ConversorClick", "TransferClick", "InsufficientMarginTitle", "ApiKeyErrorText", "ApiKeyErrorTitle",
    "InvalidPrice", "Market", "Limit", "Stop", "StopLimit", "MarketOnClose", "WithOrWithout", "LimitOrBetter",
    "LimitWithOrWithout", "OnBasis", "OnClose", "LimitOnClose", "ForexMarket", "PreviouslyQuoted",
    "PreviouslyIndicated", "ForexLimit", "ForexSwap", "ForexPreviouslyQuoted", "Funari", "MarketIfTouched",
    "MarketWithLeftoverAsLimit", "PreviousFundValuationPoint", "NextFundValuationPoint", "Pegged",
    "RetailLiquidityProvider", "WalletTransfer", "ScheduledDay", "SignalWallet", "FollowerWallet", "AccountID",
    "InvalidateValidity", "CrossFirstUseFutOnly", "CrossAssetCurrentContractChange",
    "CrossAssetCurrentContractTitle", "NotReplayInWallet", "StrategyWallet", "RobotWallet", "tr_Contracts",
    "tr_Lots", "UnknownAccount", "RiskManagement", "WarnActiveRisk", "WarnActiveRisk2", "Contracts",
    "InvalidLoteVol", "NotEnoughQtd", "HintEnoughPos", "HintEnoughFunds", "HintEnoughFutureFunds",
    "ErrorNoPosition", "ErrorNoOrderOrPosition", "ErrorOrderClosed", "tr_SymbolWithIncompleteDataOfferBook",
    "tr_SymbolWithIncompleteData", "tr_SymbolWithIncompleteAgressor", "TotalTraded", "CloseToLiquidation",
    "SymbolWithIncompleteDepthData", "BuyIconText", "SellIconText", "tr_EmptyDeskIDMEMO",
    "ErrorWalletCantSendReplayOrder", "ErrorWalletCantSendFracOrder", "ErrorWalletCantSendAssetOrder",
    "ErrorStrategyWallet1", "ErrorStrategyWallet2", "ErrorRobotWallet", "Copilot", "AddWallet",
    "RoteamentoInvalidForWallet", "NeedSelectOperator", "WalletShort", "SignalWalletShort", "FollowerWalletShort",
    "StrategyWalletShort", "RobotWalletShort", "tr_Replicator", "tr_Follower", "AssetOutOfSession", "Broker",
    "InvalidAccountBroker", "Long", "Short", "NotClosing", "PartialClosing", "IntradayClosing", "FullClosing",
    "IntradayInverting", "SwingPartialClosing", "SwingInverting", "tr_AutoExceededQtd", "QtdTotalHint",
    "tr_CanceledStrategy", "tr_ClickToSelectBroker", "AllowedAssets", "AllowedAssetGroups", "tr_HistBlockManyAcc",
    "CrossFirstUse", "NextSession",
};
// clang-format on

// Keys of other modules, which the set holds as "Module.Key".
constexpr std::pair<std::string_view, std::string_view> c_arForeignKeys[] = {
    {"RoteamentoManagerU", "ErrorUserAbort"},
    {"RoteamentoManagerU", "ErrorNoOpenPosition"},
    {"RoteamentoAccountU", "ErrorOrderInvalidStateEdit"},
    {"RoteamentoBasicAssetU", "ErrorZeroSent"},
    {"SpecialOrderManagerU", "SumGainLoss"},
    {"Main", "TBXRisk.Caption"},
    {"NewAccountFormU", "SubAccount"},
    // Order entry, the routing password and the gain and loss check of special orders.
    {"RoteamentoManagerU", "ErrorCantComplete"},
    {"RoteamentoManagerU", "QtdInvalid"},
    {"RoteamentoManagerU", "MaxFloorInvalid"},
    {"RoteamentoManagerU", "PasswordMustNotBeEmpty"},
    {"RoteamentoManagerU", "ErrorFollowWallet"},
    {"RoteamentoManagerU", "ErrorFollowWalletLink"},
    {"RoteamentoManagerU", "ErrorSendCancel"},
    {"RoteamentoManagerU", "ErrorSendModify"},
    // Position actions.
    {"RoteamentoManagerU", "ErrorSendZero"},
    {"RoteamentoManagerU", "ErrorSendReverse"},
    {"RoteamentoManagerU", "ErrorAddOCO"},
    {"RoteamentoManagerU", "ErrorMarketSession"},
    {"RoteamentoManagerU", "CannotChangeStop"},
    {"RoteamentoManagerU", "Error"},
    {"RoteamentoManagerU", "RotWarn"},
    {"RoteamentoConstantsU", "TryorGenNewPassword"},
    {"RoteamentoConstantsU", "GenNewPassword"},
    {"RoteamentoConstantsU", "UnknownError"},
    {"SpecialOrderManagerU", "CantFindStrategy"},
    {"SpecialOrderManagerU", "CantFindAsset"},
    {"SpecialOrderManagerU", "WrongInput"},
    {"SpecialOrderManagerU", "GainLossMinimo"},
    {"SpecialOrderManagerU", "GainLossMinimoP"},
    {"SpecialOrderManagerU", "SumGainLossP"},
    {"SpecialOrderManagerU", "LowOrderPrice"},
};

// Holds the translated texts by key and the composed ones beside them. All the work is done in the
// constructor and the public methods are const, so one shared instance can serve several threads,
// and the references it hands out stay good as long as the instance does.
class TRoutingTextSet {
 public:
  // Loads the module's own keys first, then those of other modules, then the composed texts. The
  // composed texts go straight to the translator and not through the map, so they do not depend on
  // the two tables.
  TRoutingTextSet() {
    // emplace copies the key into a string of the map's own and leaves an existing entry as it is,
    // so a key listed twice would keep its first text.
    for (const std::string_view key : c_arKeys) m_dctTexts.emplace(std::string(key), Translate(c_strModule, key));
    for (const auto& [module, key] : c_arForeignKeys) {
      // The module prefix keeps equal keys apart. "PasswordMustNotBeEmpty" is in both tables: the
      // bare key gives the text of RoteamentoUtilsU, and
      // "RoteamentoManagerU.PasswordMustNotBeEmpty" gives that of RoteamentoManagerU.
      m_dctTexts.emplace(std::string(module) + '.' + std::string(key), Translate(module, key));
    }
    BuildTexts();
  }

  const std::string& Text(std::string_view key) const {
    // Static because the method returns a reference: a local string would be gone when the caller
    // reads it.
    static const std::string empty;
    const auto found = m_dctTexts.find(key);
    return found == m_dctTexts.end() ? empty : found->second;
  }

  const TRoutingBuiltTexts& Built() const { return m_Built; }

 private:
  static std::string Period(std::string_view key) { return ' ' + Translate("FinancialReportFormU", key) + ' '; }

  // Fills the texts that need more than one lookup, such as a translation with dots or blanks
  // added. Fields of TRoutingBuiltTexts that are not set here keep the initial values given in the
  // struct.
  void BuildTexts() {
    using TBuilt = TRoutingBuiltTexts;
    // Pairs each period field, by pointer to member, with its key, so that one loop can fill them
    // all. A new period needs its field in the struct and a row here; without the row the field
    // stays empty.
    static constexpr std::pair<std::string TBuilt::*, std::string_view> c_arPeriods[] = {
        {&TBuilt::strDaily, "Daily"},       {&TBuilt::strYesterday, "Yesterday"}, {&TBuilt::strWeekly, "Weekly"},
        {&TBuilt::strDays, "Days"},         {&TBuilt::strMonthly, "Monthly"},     {&TBuilt::strQuarterly, "Quarterly"},
        {&TBuilt::strSemester, "Semester"}, {&TBuilt::strYear, "Year"},           {&TBuilt::strCustomPer, "CustomPer"},
        {&TBuilt::str30Days, "30Days"},     {&TBuilt::str3Months, "3Months"},     {&TBuilt::str6Months, "6Months"},
    };
    for (const auto& [text, key] : c_arPeriods) m_Built.*text = Period(key);
    m_Built.strAdding = Translate("TranslateUtilsU", "Add") + "...";
    // The date part comes from the language in force when the set is built, and is fixed from then
    // on like the translated texts.
    m_Built.strDateTimeFormat = GetDateFormatByLanguage() + " hh:nn";
    m_Built.strBuyLetter = Translate("TranslateUtilsU", "C");
    m_Built.strSellLetter = Translate("TranslateUtilsU", "V");
  }

  // std::less<> lets find take a string_view directly, so a lookup builds no temporary string. A
  // map also leaves its elements where they are, which the references returned by Text rely on.
  std::map<std::string, std::string, std::less<>> m_dctTexts;
  TRoutingBuiltTexts m_Built;
};

// The one access to the set. The initialisation of a local static runs once even when several
// threads arrive together: the others wait until the constructor has finished and then see the
// complete set.
const TRoutingTextSet& TextSet() {
  // Never destroyed: threads of a host that did not finalise may still read it while the process exits.
  static const TRoutingTextSet& set = *new TRoutingTextSet();
  return set;
}

// A help-centre article; nothing when the centre or the article is not configured.
std::string HelpArticle(std::string_view setting) {
  // The two settings are joined with nothing between them, so any separator has to be part of one
  // of them. With either one empty the result is empty, never half an address.
  const std::string base = HelpArticlesAddress();
  const std::string article = SettingText(setting);
  return base.empty() || article.empty() ? std::string() : base + article;
}

// One refusal that has help. It holds keys and setting names, not texts, so the table can be
// constexpr while the translation and the addresses are read at run time. bWholeAddress may be
// left out of a row and is then false.
struct TRejectionHelp {
  std::string_view strMessageKey;
  std::string_view strPopupKey;  // empty: the message stays
  std::string_view strLinkSetting;
  bool bWholeAddress = false;  // the setting is an address of its own, not an article of the help centre
};

// In the order in which the message is compared.
constexpr TRejectionHelp c_arRejectionHelp[] = {
    {"StopMustBeGreaterThanLast", "PopupStopMustBeGreaterThanLast", "contact.rejections_article"},
    {"StopMustBeLowerThanLast", "PopupStopMustBeLowerThanLast", "contact.rejections_article"},
    {"SymbolCannotBeHistoricalSeries", "PopupCannotBeHistoricalSeries", "contact.historical_series_article"},
    {"SymbolCannotBeHistoricalSeriesUseCurrent", "PopupCannotBeHistoricalSeries", "contact.historical_series_article"},
    {"SymbolCannotBeIndex", "PopupCannotBeIndex", "contact.rejections_article"},
    {"Flood", "", "contact.duplicate_submission_article"},
    {"NotReplayInWallet", "", "contact.wallet_creation_address", true},
    {"InvalidAccountBroker", "", "contact.broker_mismatch_article"},
};

}  // namespace

const std::string& RotText(std::string_view key) { return TextSet().Text(key); }

const TRoutingBuiltTexts& RotBuiltTexts() { return TextSet().Built(); }

// Compares the whole message with the translation of each row's key, and the first equal one
// decides. A message with anything added, such as a price, does not match. For the text of
// "StopMustBeGreaterThanLast" the message is replaced by the text of
// "PopupStopMustBeGreaterThanLast" and the link is built from "contact.rejections_article"; for
// the text of "Flood" the message stays and only the link is set.
void GetRejectionHelp(std::string& Message, std::string& HelpLink) {
  for (const TRejectionHelp& entry : c_arRejectionHelp) {
    if (Message != RotText(entry.strMessageKey)) continue;
    // Overwriting the message is possible here because the comparison for this row is done and the
    // function returns before another row is compared.
    if (!entry.strPopupKey.empty()) Message = RotText(entry.strPopupKey);
    // A whole address is taken from its setting as it is and needs no help centre; an article
    // needs the centre's address as well.
    HelpLink = entry.bWholeAddress ? SettingText(entry.strLinkSetting) : HelpArticle(entry.strLinkSetting);
    return;
  }
  // Clears whatever the caller's string held, so a link from an earlier refusal is not shown with
  // this message.
  HelpLink.clear();
}

// Accepts the text in the user's language and also the fixed English form, so the English name is
// recognised whatever the language is. The comparison is exact, including case.
bool IsAllAccountsText(std::string_view text) { return text == RotText("AllAccounts") || text == "All Accounts"; }

// Same double test as for the plain text. The two names differ, so a consolidated choice is not
// taken for the plain one by its English form.
bool IsAllAccountsConsolidatedText(std::string_view text) {
  return text == RotText("AllAccountsConsolidate") || text == "All Accounts (Consolidated)";
}

bool IsInvisibleAccountsText(std::string_view text) { return text == RotText("InvisibleAccounts"); }

// The key is the translated text itself, not the name "AllAccounts", so its value follows the
// language the set was loaded in.
std::string GetDeskIDMEMOKey() { return RotText("AllAccounts"); }

// Looks the code up in up to four steps: the first table by the code itself, two types with
// translated texts, the second table by the distance from retUnknown, then a fixed word for the
// rest. The position in a table is the code, so names must keep their order, and a new one can
// only go at the end.
std::string ExecTypeToString(TReportExecType type) {
  const std::uint8_t code = Ord(type);
  // clang-format off
  static constexpr std::string_view c_arNames[] = {
      "New", "PartialFill", "Fill", "DoneForDay", "Canceled", "Replace", "PendingCancel", "Stopped", "Rejected",
      "Suspended", "PendingNew", "Calculated", "Expired", "Restated", "PendingReplace", "Trade", "TradeCorrect",
      "TradeCancel", "OrderStatus", "Triggered", "PendingTrigger", "PendingTriggerCancel", "ScheduleOrder",
      "ScheduleCancel", "ScheduleReplace", "ScheduledOrderTrigger", "ScheduledCancelTrigger",
      "ScheduledReplaceTrigger", "ScheduledOrderCancel", "SheduledCancelCancel", "ScheduledReplaceCancel",
      "ScheduledOrderReplace"};
  // Indexed from retUnknown: that code gives "Unknown" and the next one "CancelRequest". The empty
  // entry holds the place of the fifth code after retUnknown; taking it out would shift every name
  // behind it by one.
  static constexpr std::string_view c_arLibraryNames[] = {
      "Unknown", "CancelRequest", "ChangeRequest", "RequestRejected", "BrokerSent", "", "CryptoPosition",
      "IncompleteTrade", "RequestRejectedRF", "CanceledWithoutTrades", "CounterpartLiquidation"};
  // clang-format on
  if (code < std::size(c_arNames)) return std::string(c_arNames[code]);
  // These two are tested before the second table, so the translated text wins even if their codes
  // lie within its range.
  if (type == TReportExecType::retReceived) return RotText("Received");
  if (type == TReportExecType::retCreatedByKrovan) return RotText("CreatedByKrovan");
  const std::uint8_t first = Ord(TReportExecType::retUnknown);
  // The lower bound is tested first because a smaller code would make the subtraction negative and
  // the index meaningless.
  if (code >= first && code < first + std::size(c_arLibraryNames)) return std::string(c_arLibraryNames[code - first]);
  return "Desconhecido";
}

// The status matters for validity 0 alone, where a scheduled order reads as its scheduled day and
// any other as today. Codes without a case give the text for unknown.
std::string ValidityDisplayText(std::uint8_t validity, std::uint8_t status) {
  switch (validity) {
    case 0: return RotText(status == Ord(TOrderStatus::bstScheduledOrder) ? "ScheduledDay" : "Today");
    case 1: return RotText("UntilCancel");
    case 2: return RotText("Opening");
    case 3: return RotText("ImmediateOrCancel");
    case 4: return RotText("AllOrNothing");
    case 5: return RotText("GoodTillCrossing");
    case 6: return RotText("UntilDay");
    case 7: return RotText("Close");
    case 201: return RotText("GoodForAuction");
    default: return RotText("Unknown");
  }
}

// Two codes have names; any other is shown as its digits, so 7 gives "7" and no code is lost in
// the output.
std::string OperationTypeToString(std::uint16_t code) {
  if (code == 0) return "Normal";
  if (code == 1002) return "DayTrade";
  return std::to_string(code);
}

std::string UserTypeToString(std::uint8_t code) {
  static constexpr std::string_view c_arNames[] = {"utOwner",      "utAssessor",   "utMaster",     "utSubAccount",
                                                   "utRiskMaster", "utPropOffice", "utPropManager"};
  // Drops the top bit, so a code with that bit set has the same name as without it: 130 becomes 2
  // and gives "utMaster". The bounds test on the next line then sends 7 and above to "Unknown".
  const unsigned type = code & 0x7F;
  return type < std::size(c_arNames) ? std::string(c_arNames[type]) : "Unknown";
}

std::string BrokerAccessTypeToString(std::uint8_t code) {
  // The top bit is dropped as in UserTypeToString: 135 becomes 7 and gives "Simulador". 0 and 8
  // have no name and fall to the default.
  switch (code & 0x7F) {
    case 1: return "Teste";
    case 2: return "DMA 1";
    case 3: return "DMA 2";
    case 4: return "DMA 1 - Brivanto";
    case 5: return "DMA 2 - Brivanto";
    case 6: return "DMA 4";
    case 7: return "Simulador";
    case 9: return "Challenge";
    default: return "Unknown";
  }
}

// Only sides 1 and 2 have texts in the user's language; any other value falls back to the name of
// the enum value.
std::string SideDisplayText(std::uint8_t side) {
  if (side == 1) return RotText("Buy");
  if (side == 2) return RotText("Sell");
  return ToString(static_cast<TOrderSide>(side));
}

}  // namespace velmar

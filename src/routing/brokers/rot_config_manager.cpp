/*
 * Keeps the routing preferences in memory in step with the registry. One table ties most fields to
 * a registry section, a value name and a rule for loading; ReadSettings loads through it, and
 * Store, behind many of the setters, saves through it. Dates, accounts, the currency and values in
 * an outdated format have readers and setters of their own. The constructor loads everything in
 * the desktop build, and the destructor saves the lists that are only kept in memory until then.
 * Setters whose value changes what accounts show go on to tell the subscribers, the manager or the
 * accounts, after the new value is in place.
 */
#include "routing/brokers/rot_config_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/process_formats.h"
#include "core/registry_keys.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/calendar/serie_dates.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_setting_store.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

using M = TRotConfigManager;

// Only decides the default of the preset-total currency.
constexpr std::string_view c_strUserCountryCode = "BR";
constexpr std::uint8_t c_pcDefaultCurrency = 1;
// A stored 255 stands for no choice; LoadAllConfigs replaces it with the default above.
constexpr std::uint8_t c_pcNoCurrency = 255;

// The format is fixed and does not follow the user's settings, because ParseStoredDate must be
// able to read the text back on a machine set up differently.
std::string DateText(TDateTime value) { return FloatToStr(value, PtBRFormatSettings()); }

// Dates are kept as numbers with a decimal comma; a stray thousands dot is dropped, and nonsense reads as now.
TDateTime ParseStoredDate(std::string text) {
  // "45.292,5" loses its dot and reads as 45292.5. The comma is the decimal sign here, so only
  // dots may go.
  std::erase(text, '.');
  const TDateTime value = StrToFloatDef(text, Now(), PtBRFormatSettings());
  // A number that parses but lies outside the valid dates becomes 0 and not now; only text that is
  // no number at all falls back to the present moment.
  return value >= MinValidDate && value <= MaxValidDate ? value : 0;
}

}  // namespace

// The paths are joined anew on each call and nothing is cached, so they follow the registry keys
// in force at that moment.
TRotConfigKeys TRotConfigKeys::Current() {
  const std::string& routing = RegistryKeys().strRoteamento;
  return {.strR = routing,
          .strCT = routing + RegistryKeys().strChartTrading,
          .strTC = routing + "TickerConfig\\",
          .strD = routing + ProgramRegistryKey() + "Default"};
}

// In the order in which the loader reads them. The dates, account descriptions, migrated values, the currency and
// the position type have steps of their own.
std::span<const TRotSetting<M>> TRotConfigManager::Settings() {
  using enum TRotKey;
  // The names are the stored format, misspellings such as "ShowAccounOrWallet" included: a
  // corrected one would no longer find the user's value. Order matters in two places.
  // Confirm_CancelThenZero takes its default from the Zerar and CancelAll confirmations, so both
  // must be read before it, and Boleta_Sell_Color must stay the first colour, since ReadSettings
  // splits the table there. Rows marked c_NotRead still belong here, because Store is given this
  // same table when such a field is set.
  static constexpr TRotSetting<M> c_arSettings[] = {
      // Confirmations
      {&M::m_bConfirmOrder, R, "Confirm_Order", Is(1)},
      {&M::m_bConfirmCancel, R, "Confirm_Cancel", Is(1)},
      {&M::m_bConfirmChange, R, "Confirm_Change", Is(1)},
      {&M::m_bConfirmBasket, R, "Confirm_Basket", Is(1)},
      {&M::m_bConfirmMoveToBreakeven, R, "Confirm_Move_Breakeven", Is(1)},
      {&M::m_bConfirmZerar, R, "Confirm_Zerar", Is(1)},
      {&M::m_bConfirmInverter, R, "Confirm_Inverter", Is(1)},
      {&M::m_bConfirmCancelAll, R, "Confirm_CancelAll", Is(1)},
      {&M::m_bConfirmCancelThenZero, R, "Confirm_CancelThenZero", {TAbsent::ZerarOrCancelAll}},
      {&M::m_bConfirmCancelCriptoOrders, R, "Confirm_CancelCriptoOrders", Is(1)},
      {&M::m_bConfirmShortLocate, R, "Confirm_ShortLocate", Is(1)},
      {&M::m_bConfirmTransferWallet, R, "ConfirmTransferWallet", Is(1)},
      {&M::m_bConfirmFxOrder, R, "ConfirmFxOrder", Is(1)},
      {&M::m_bConfirmGraphOrder, R, "ConfirmGraphOrder", Is(1)},
      {&M::m_bConfirmGraphCancel, R, "ConfirmGraphCancel", Is(1)},
      {&M::m_bConfirmGraphChange, R, "ConfirmGraphChange", Is(1)},
      {&M::m_bConfirmDOMOrder, R, "Confirm_DOMOrder", Is(1)},
      {&M::m_bConfirmDOMCancel, R, "Confirm_DOMCancel", Is(1)},
      {&M::m_bConfirmDOMChange, R, "Confirm_DOMChange", Is(1)},
      {&M::m_bConfirmFollowCopy, R, "ConfirmFollowCopy", Is(1)},
      {&M::m_bConfirmPlayCopy, R, "ConfirmPlayCopy", Is(1)},
      {&M::m_bShowDeleteWallet, R, "ShowDeleteWallet", Is(1)},
      {&M::m_bShowDeleteLastWallet, R, "ShowDeleteLastWallet", Is(1)},
      {&M::m_bEnableRotPopupsHalvardOrQuillon, R, "EnableRotPopupsHalvard", Is(1)},
      {&M::m_bShowCloseWithOpenOrders, R, "ShowCloseWithOpenOrders", Is(1)},
      {&M::m_bShowConfirmCloseAutoForm, R, "ShowConfirmCloseAutoForm", Is(1)},
      {&M::m_bShowCloseWithStrategyRunning, R, "ShowCloseWithStrategyRunning", Is(1)},
      {&M::m_bShowCanStartStrategyWarning, R, "ShowCanStartStrategyWarning", Is(1)},
      {&M::m_bShowSendOrderDiffAccount, R, "ShowSendOrderDiffAccount", Is(1)},
      {&M::m_bShowValidateZeroWallet, R, "ShowValidateZeroWallet", Is(1)},
      {&M::m_bShowAccountOrWallet, R, "ShowAccounOrWallet", Is(1)},
      {&M::m_bHasManualOCO, R, "HasManualOCO", Is(1)},
      {&M::m_bRobotStartPage, R, "RobotStartPage", Is(1)},
      {&M::m_bConfirmAddOCOPosition, R, "Confirm_PositionOCO", c_Current},
      {&M::m_bConfirmStopTurnOff, R, "ConfirmStopTurnOff", c_Current},
      {&M::m_bDefaultConfButton, R, "DefaultConfirmationButton", c_Current},
      {&M::m_bLanguageStrategyAdvancedOptions, R, "LanguageStrategyAdvancedOptions", Is(0)},
      {&M::m_bShowZeroingWarning, R, "ShowZeroingWarning", c_NotRead},
      // Colours
      {&M::m_clBoletaSellColor, R, "Boleta_Sell_Color", Is(c_clDefaultColor)},
      {&M::m_clBoletaBuyColor, R, "Boleta_Buy_Color", Is(c_clDefaultColor)},
      {&M::m_clBookOfferColor, R, "Book_Offer_Color", Is(c_clDefaultColor)},
      {&M::m_clTimesTradesColor, R, "TimesTrades_Color", Is(c_clDefaultColor)},
      {&M::m_clOpenOrderColor, R, "OpenOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clExecOrderColor, R, "ExecOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clParcOrderColor, R, "ParcOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clCancOrderColor, R, "CancOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clRejecOrderColor, R, "RejecOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clRecvOrderColor, R, "RecvOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clWaitOrderColor, R, "WaitOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clSuspOrderColor, R, "SuspOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clProcOrderColor, R, "ProcOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clOtherOrderColor, R, "OtherOrder_Color", Is(c_clDefaultColor)},
      {&M::m_clExpOrderColor, R, "ExpOrder_Color", Is(c_clDefaultColor)},
      {&M::m_bColorBookOffers, R, "Color_Book_Offers", Is(1)},
      {&M::m_bColorTimesTrades, R, "Color_Times_Trades", Is(1)},
      {&M::m_flcFullLineColor, R, "New_Full_Line_Color", c_NotRead},  // read with its migration
      // Orders and positions on the chart
      {&M::m_bGraphicOrders, R, "Graphic_Orders", Is(1)},
      {&M::m_bGraphicPosition, R, "Graphic_Position", Is(1)},
      {&M::m_bGraphicDragPosition, R, "Graphic_Drag_Position", Is(1)},
      {&M::m_bGraphicClosePosition, R, "Graphic_Close_Position", Is(1)},
      {&M::m_bGraphicObjectives, R, "Graphic_Objectives", Is(1)},
      {&M::m_bPreviewOCOOrders, R, "Preview_OCO_Orders", Is(1)},
      {&M::m_bPreviewOCODOM, R, "Preview_OCO_DOM", Is(1)},
      {&M::m_bGraphicCoverPoint, R, "Graphic_CoverPoint", Is(0)},
      {&M::m_bGraphicTrades, R, "Graphic_Trades", Is(0)},
      {&M::m_bEnableTradesDays, R, "Graphic_Enable_Trades_Days", Is(0)},
      {&M::m_bGraphicAccountOnly, R, "Graphic_Account_Only", c_Current},
      {&M::m_bGraphicOperatorOnly, R, "GraphicOperatorOnly", c_Current},
      {&M::m_bBlockOrders, R, "BlockOrders", c_Current},
      {&M::m_bSendGraphicOrders, R, "SendGraphicOrders", c_Current},
      {&M::m_bGraphicAutoStopByBook, R, "GraphicAutoStopByBook", c_Current},
      {&M::m_bUseGraphicAutoStop, R, "UseGraphicAutoStop", c_Current},
      {&M::m_bPreventAccWheelChange, R, "PreventAccWheelChange", c_NotRead},
      {&M::m_nTradesArrowSize, R, "Graphic_Trades_Arrow_Size", Is(1)},
      {&M::m_nTradesDays, R, "Graphic_Trades_Days", Is(1)},
      {&M::m_nGraphicOrdersAlign, R, "Graphic_Orders_Align", Is(1)},
      {&M::m_nGraphicOCOAlign, R, "Graphic_OCO_Align", Is(1)},
      {&M::m_nGraphicAutoStopLevels, R, "GraphicAutoStopLevels", c_Current},
      // The chart-trading panel
      {&M::m_bViewAvgPosition, CT, "ViewAvgPosition", c_Current},
      {&M::m_bViewPosition, CT, "ViewPosition", c_Current},
      {&M::m_bOpenResViewPosition, CT, "OpenResViewPosition", c_Current},
      {&M::m_bDayResPosition, CT, "DayResPosition", c_Current},
      {&M::m_bTotalResPosition, CT, "TotalResPosition", c_Current},
      {&M::m_bViewMargin, CT, "ViewMargin", c_Current},
      {&M::m_bBuySellStopButton, CT, "BuySellStopButton", c_Current},
      {&M::m_bBuySellButton, CT, "BuySellButton", c_Current},
      {&M::m_bBuySellMarketButton, CT, "BuySellMarketButton", c_Current},
      {&M::m_bCancelInvertButton, CT, "CancelInvertButton", c_Current},
      {&M::m_bCancelZeroButton, CT, "CancelZeroButton", c_Current},
      {&M::m_bCancelInvertCriptoButton, CT, "CancelInvertCriptoButton", c_NoStore},
      {&M::m_bStrategy, CT, "Strategy", c_Current},
      {&M::m_bPreDefValues, CT, "PreDefValues", c_Current},
      {&M::m_bPriceStopOffset, CT, "PriceStopOffset", c_Current},
      {&M::m_bBidAskViewPosition, CT, "BidAskViewPosition", c_Current},
      {&M::m_bBuyAskSellBidButton, CT, "BuyAskSellBidButton", c_Current},
      {&M::m_bBuyBidSellAskButton, CT, "BuyBidSellAskButton", c_Current},
      {&M::m_bMorePreDefValues, CT, "MorePreDefValues", c_Current},
      {&M::m_bValidity, CT, "Validity", c_Current},
      {&M::m_bPreDefValuesTotal, CT, "PreDefValuesTotal", c_Current},
      {&M::m_bPreDefStrategies, CT, "PreDefStrategies", c_Current},
      {&M::m_bPreDefValuesDOM, CT, "PreDefValuesDOM", c_Current},
      {&M::m_bPreDefValuesTotalDOM, CT, "PreDefValuesTotalDOM", c_Current},
      {&M::m_bIsChartTradingOnLeft, CT, "IsChartTradingOnLeft", c_Current},
      {&M::m_bValidityDefaultEnable, CT, "ValidityDefaultEnable", c_Current},
      {&M::m_bPreDefValuesTotalOp, CT, "PreDefValuesTotalOp", c_Current},
      {&M::m_nPreDefValuesOp, CT, "PreDefValuesQtdOp", c_Current},
      {&M::m_nPreDefStrategiesQtd, CT, "PreDefStrategiesQtd", c_Current},
      {&M::m_nPreDefValuesOpDOM, CT, "PreDefValuesQtdOpDOM", c_Current},
      {&M::m_nPreDefValuesTotalOpDOM, CT, "PreDefValuesTotalOpDOM", c_Current},
      {&M::m_strPreDefStrat1, CT, "PreDefStrat1", c_Current},
      {&M::m_strPreDefStrat2, CT, "PreDefStrat2", c_Current},
      {&M::m_strPreDefStrat3, CT, "PreDefStrat3", c_Current},
      {&M::m_strPreDefStrat4, CT, "PreDefStrat4", c_Current},
      {&M::m_clChartTradingColor, CT, "ChartTradingColor", c_Current},
      {&M::m_btfValidityDefault, CT, "ValidityDefault", c_Current},
      // Preset totals
      {&M::m_nTot, TC, "Total1", c_Current},
      {&M::m_nTot2, TC, "Total2", c_Current},
      {&M::m_nTot3, TC, "Total3", c_Current},
      {&M::m_nTot4, TC, "Total4", c_Current},
      {&M::m_nTot5, TC, "Total5", c_Current},
      {&M::m_nTot6, TC, "Total6", c_Current},
      {&M::m_pcPreDefCurrencyTotal, TC, "PreDefCurrencyTotal", c_Current},
      // The default account
      {&M::m_bDefaultAccountEnabled, D, "DefaultAccountEnabled", Is(0)},
      {&M::m_bHasSetTovarDayTrade, D, "HasSetTovarDayTrade", Is(0)},
      // Results, positions and risk
      {&M::m_bUseBrokerageValues, R, "UseBrokerageValues", c_Current},
      {&M::m_bUseResultPtsAvg, R, "UseResultPtsAvg", c_Current},
      {&M::m_bExecAlarm, R, "Exec_Alarm", c_Current},
      {&M::m_bHideBroker, R, "HideBroker", c_Current},
      {&M::m_bHideTotalResult, R, "HideTotalResult", c_Current},
      {&M::m_bUseOppositeValues, R, "UseOppositeValues", c_Current},
      {&M::m_bUpdateAvgPositionPrice, R, "UpdateAvgPositionPrice", c_Current},
      {&M::m_bStopAtMarket, R, "StopAtMarket", c_Current},
      {&M::m_bShowOnlyPositonAsset, R, "ShowOnlyPositonAsset", c_Current},
      {&M::m_bDefaultPositionSizeCalc, R, "DefaultPositionSizeCalc", c_Current},
      {&M::m_bDefaultPreviewOrder, R, "DefaultPreviewOrder", c_Current},
      {&M::m_bDefaultAccountSizeCustom, R, "DefaultAccountSizeCustom", c_Current},
      {&M::m_bHideAccountNumber, R, "HideAccountNumber", Is(0)},
      {&M::m_bHideAccountTitular, R, "HideAccountTitular", Is(0)},
      {&M::m_bShowDeleteServerRiskConfig, R, "ShowDeleteServerRiskConfig", Is(0)},
      {&M::m_bShowChartTradingOrderPreview, R, "ShowChartTradingOrderPreview", Is(0)},
      {&M::m_bMaxDefaultQtdEnabled, R, "MaxDefaultQtdEnabled", Is(0)},
      {&M::m_bDefaultQtdEnabled, R, "DefaultQtdEnabled", Is(0)},
      {&M::m_bDefaultRouteEnabled, R, "DefaultRouteEnabled", Is(0)},
      {&M::m_bOpenWithMemoDeskEmpty, R, "OpenWithMemoDeskEmpty", Is(0)},
      {&M::m_bSaveTabInfo, R, "SaveTabInfo", Is(0)},
      {&M::m_bUseRiskLocalValidation, R, "UseLocalRiskValidation", Is(1)},
      {&M::m_bShowVirtualAverageChart, R, "ShowVirtualAverageChart", Is(1)},
      {&M::m_bShowVirtualAverageSuperDOM, R, "ShowVirtualAverageSuperDOM", Is(1)},
      {&M::m_bShowOrderStopPreviewChart, R, "ShowOrderStopPreviewChart", Is(1)},
      {&M::m_bShowPositionChart, R, "ShowPositionChart", Is(1)},
      {&M::m_bLastMarket, R, "LastMarket", Is(1)},
      {&M::m_bPositionSizeCalcVisible, R, "PositionSizeCalcVisible", c_Current},
      {&M::m_bFirstZeroSwing, R, "FirstZeroSwing", c_Current},
      {&M::m_bFirstTimeCopilot, R, "FirstTimeCopilot", c_Current},
      {&M::m_bAuctionWarn, R, "AuctionWarn", c_Current},
      {&M::m_bShowOnlyPercResult, R, "ShowOnlyPercResult", c_NotRead},
      // The loader and the setter once used different names for it; both use the loader's.
      {&M::m_bExecEventGraphic, R, "Exec_Alarm_Graphic", c_Current},
      {&M::m_rmResultDisplayMode, R, "ResultDisplayMode", Is(0)},
      {&M::m_patLastPopulateAccountType, R, "PopulateAccountType", Is(0)},
      {&M::m_cotCopilotType, R, "CopilotType", c_Current},
      {&M::m_comCopilotConfirm, R, "CopilotConfirm", c_Current},
      {&M::m_ctDailyResultType, R, "VoskDailyResultType", c_NotRead},
      {&M::m_nDecimalDigits, R, "DecimalDigits", c_Current},
      {&M::m_nMaxQtd, R, "MaxQtd", c_Current},
      {&M::m_nQtdDefault, R, "QtdDefault", c_Current},
      {&M::m_strDefaultRoute, R, "DefaultRoute", c_Current},
      {&M::m_strLastStrategy, R, "LastStrategy", Is(0)},
      {&M::m_bCheckMarketFrac, R, "CheckMarketFrac", c_Current},
      {&M::m_bSavePassword, R, "SavePassword", Is(1)},
  };
  // The span points at a static array, so it stays valid for the whole run and callers may keep
  // it.
  return c_arSettings;
}

// type_identity_t keeps the value out of type deduction: T comes from the field alone and the
// value is converted to it. The answer tells the setters below whether to carry on with their
// follow-up work.
template <class T>
bool TRotConfigManager::Store(T M::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// The body of Store is only visible in this file, so other files can link only against the types
// listed here. Types used just below, such as double and TColor, are instantiated by their use. A
// setter elsewhere for a field of a new type needs another line.
template bool TRotConfigManager::Store(bool M::*, bool);
template bool TRotConfigManager::Store(std::int32_t M::*, std::int32_t);
template bool TRotConfigManager::Store(std::string M::*, std::string);
template bool TRotConfigManager::Store(TFullLineColorType M::*, TFullLineColorType);
template bool TRotConfigManager::Store(TResultMode M::*, TResultMode);
template bool TRotConfigManager::Store(TCopilotType M::*, TCopilotType);
template bool TRotConfigManager::Store(TCopilotConfirm M::*, TCopilotConfirm);

// The members' defaults are in force first; loading then replaces them where something is stored.
// The country code above is "BR", so the preset-total currency starts as 2.
TRotConfigManager::TRotConfigManager()
    : m_bExecEventGraphic(IsDeveloperMode()),
      m_pcPreDefCurrencyTotal(c_strUserCountryCode != "BR" ? 1 : 2),
      m_dtValidityDefaultDate(DateOf(GetServerDateTime())) {
  // Needed before loading, and in the library build in place of it: the shared currency texts and
  // m_strCurrency would otherwise not match the default currency.
  RefreshCurrencyTexts();
  m_SaveSummaryTimer.SetInterval(3'600'000);
  // The callback holds a bare this, which is why the destructor disables the timer before it does
  // anything else.
  m_SaveSummaryTimer.SetOnTimer([this] { OnSaveSummaryTimer(); });
  // The desktop program loads what was stored; this library starts from the defaults above.
  if constexpr (!ZaDideverOZO()) LoadAllConfigs();
  // Read after loading, so that the statistic and the log line show the stored position type and
  // not the default, where there is one.
  const bool dayTradeMode = m_ptPosition == TPositionType::ptIntraday;
  SendStatistic(TVelmarStatisticType::stRotConfig, "DayTradeMode", BoolToLogText(dayTradeMode));
  AppendLogRoteamento(
      "TRotConfigManager.Create : DayTradeMode={} UseGraphicAutoStop={} GraphAutoStopByBook={} AutoStopLevels={} "
      "LastMarket={} ExecAlarm={}",
      BoolToLogText(dayTradeMode), BoolToLogText(m_bUseGraphicAutoStop), BoolToLogText(m_bGraphicAutoStopByBook),
      m_nGraphicAutoStopLevels, BoolToLogText(m_bLastMarket), BoolToLogText(m_bExecAlarm));
}

// The timer is stopped first so that no tick starts a save on an object being torn down. The
// summary is then written whether or not it changed since the last tick.
TRotConfigManager::~TRotConfigManager() {
  m_SaveSummaryTimer.SetEnabled(false);
  SaveOperationSummary();
  // An exception that left a destructor would end the program, so the registry saves run under a
  // guard. SaveOperationSummary catches its own and can stay outside. A failure in one of these
  // saves skips those after it.
  Guarded("TRotConfigManager.Destroy", [this] {
    SaveLastPeriods();
    SaveDeskIDList();
    SaveMEMOList();
  });
  AppendLogRoteamento(ConfirmConfigText());
}

// All steps share one guard: the first that fails is logged and ends the load, and the fields that
// the later steps would have filled keep the values they had.
void TRotConfigManager::LoadAllConfigs() {
  const TStopwatch watch;
  Guarded(
      [&] {
        const TRegConfigSaver saver(TRotConfigKeys::Current().strR);
        // Goes first because later steps build on the table's values: the populate type is checked
        // below and the log lines print many of them.
        ReadSettings(saver);
        m_OrderTicket.MigrateQtdOption(saver);
        ReadFullLineColor(saver);
        ReadAccountDescriptions(saver);
        ReadDates(saver);
        // Both rows are marked c_NotRead in the table, so each start of the program begins with
        // these values, whatever was chosen before.
        m_bPreventAccWheelChange = true;
        m_bShowOnlyPercResult = false;
        // When the stored currency differs from the default, this writes it back and tells the
        // manager as a change by the user would; when it is the same, nothing happens.
        SetCurrency(static_cast<std::uint8_t>(saver.LoadConfig("Currency", std::int32_t{m_pcCurrency})));
        // Done through SetCurrency, so the replacement is stored too and the next start no longer
        // finds 255.
        if (m_pcCurrency == c_pcNoCurrency) SetCurrency(c_pcDefaultCurrency);
        // A stored number beyond the last known type, patGroups, falls back to showing all.
        if (m_patLastPopulateAccountType > TPopulateAccountType::patGroups) {
          m_patLastPopulateAccountType = TPopulateAccountType::patAll;
        }
        if (RegistryEntryExists(saver.RegPath().Key().Path(), "ConvertResultToBR")) {
          const bool convert = saver.LoadConfig("ConvertResultToBR", false);
          DeleteRegValue(saver.RegPath().Key().Path(), "ConvertResultToBR");
          m_pcCurrency = convert ? 1 : c_pcDefaultCurrency;
        }
        // m_pcCurrency may just have been assigned without SetCurrency, so the texts derived from
        // it are brought in line here.
        RefreshCurrencyTexts();
        ReadPositionType(saver);
        LogLoadedConfigs();
        LoadLastPeriods(saver);
        LoadDeskIDList();
        LoadMEMOList();
        // Comes last, when the settings above are in place; without a manager there are no groups
        // to load.
        if (TRoteamentoManager* manager = m_Roteamento) manager->LoadGroupAccounts();
      },
      [](const std::string& error) { AppendLogError("TRotConfigManager.LoadAllConfigs: Error=" + error); });
  // Stands outside the guard, so the time is logged for a load that failed as well.
  AppendLogPerformance("TRotConfigManager.LoadAllConfigs", PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
}

void TRotConfigManager::ReadSettings(const TRegConfigSaver& saver) {
  // The default for Confirm_CancelThenZero when the user has none stored: on if either of the two
  // confirmations is on. With Zerar off and CancelAll on, it is on. The plus sign turns the lambda
  // into a plain function pointer.
  const auto zerarOrCancelAll =
      +[](const M& manager) { return manager.m_bConfirmZerar || manager.m_bConfirmCancelAll; };
  const std::span<const TRotSetting<M>> settings = Settings();
  // The order ticket's settings are read between the confirmations and the colours.
  const auto colours = std::ranges::find(settings, std::string_view("Boleta_Sell_Color"), &TRotSetting<M>::strName);
  // The number of rows before the colours. If no row had that name, find would answer the end: the
  // first call would read the whole table and the second an empty span, so no setting would be
  // lost, only the order.
  const auto nBefore = static_cast<std::size_t>(colours - settings.begin());
  ReadRotSettings(*this, settings.first(nBefore), saver, zerarOrCancelAll);
  m_OrderTicket.ReadSettings(saver);
  ReadRotSettings(*this, settings.subspan(nBefore), saver, zerarOrCancelAll);
}

// Turns the old yes/no value into the newer numbered one: true becomes flcOrderStatus and false
// flcDontPaint. Once the old value is gone, later loads take the other branch.
void TRotConfigManager::ReadFullLineColor(const TRegConfigSaver& saver) {
  const std::string& path = saver.RegPath().Key().Path();
  if (RegistryEntryExists(path, "Full_Line_Color")) {
    m_flcFullLineColor = saver.LoadConfig("Full_Line_Color", true) ? TFullLineColorType::flcOrderStatus
                                                                   : TFullLineColorType::flcDontPaint;
    // The new value is written before the old one is deleted; if the program stops between the two
    // lines, the choice is still stored and the conversion simply runs again.
    WriteRegInteger(path, "New_Full_Line_Color", Ord(m_flcFullLineColor));
    DeleteRegValue(path, "Full_Line_Color");
    AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : Converted config Full_Line_Color");
  } else {
    // The table marks this field as not read, so this is its only load. 1 is the default when
    // nothing is stored.
    m_flcFullLineColor = static_cast<TFullLineColorType>(saver.LoadConfig("New_Full_Line_Color", std::int32_t{1}));
  }
}

// The last account lies in the routing section and the default account in section D, the same
// places that SetAccountDesc and SetDefaultAccDesc write to. A change of section or text form must
// be made on both sides.
void TRotConfigManager::ReadAccountDescriptions(const TRegConfigSaver& saver) {
  const TRotConfigKeys keys = TRotConfigKeys::Current();
  m_AccountDesc = TAccountDescription::FromString2(saver.LoadConfig("AccountDesc", std::string_view()));
  m_DefaultAccountDescription = TAccountDescription::FromString2(
      saver.LoadConfig("DefaultAccDesc", TAccountDescription::Empty().ToKey(), SectionOf(keys, TRotKey::D)));
}

void TRotConfigManager::ReadDates(const TRegConfigSaver& saver) {
  const TRotConfigKeys keys = TRotConfigKeys::Current();
  const std::string now = FloatToStr(Now());
  m_dtLastValidity = ParseStoredDate(saver.LoadConfig("LastValidityDate", std::string_view(now)));
  // This date lies in the chart-trading section, unlike the one above; SetValidityDefaultDate
  // writes to the same place.
  m_dtValidityDefaultDate =
      ParseStoredDate(saver.LoadConfig("ValidityDefaultDate", std::string_view(now), SectionOf(keys, TRotKey::CT)));
}

void TRotConfigManager::ReadPositionType(const TRegConfigSaver& saver) {
  // 2 is the type assumed when nothing is stored. The constructor derives its day-trade flag from
  // the result, so this must run before it gets there.
  m_ptPosition = static_cast<TPositionType>(saver.LoadConfig("VelmarPositionType", std::int32_t{2}));
  AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : DayTradeMode={}",
                      BoolToLogText(m_ptPosition == TPositionType::ptIntraday));
  SendStatistic(TVelmarStatisticType::stPositionType, ToString(m_ptPosition));
}

void TRotConfigManager::LogLoadedConfigs() const {
  AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : ExecAlarm={}", BoolToLogText(m_bExecAlarm));
  AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : ValidityDefaultEnable={} ValidityDefault={}",
                      BoolToLogText(m_bValidityDefaultEnable), m_btfValidityDefault);
  AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : DefaultAccountEnabled={} DefaultAccountDescription={}",
                      BoolToLogText(m_bDefaultAccountEnabled), m_DefaultAccountDescription.ToStringFull());
  AppendLogRoteamento(
      "TRotConfigManager.LoadAllConfigs : MaxDefaultQtdEnabled= {} DefaultQtdEnabled={} MaxQtd={} QtdDefault={}",
      BoolToLogText(m_bMaxDefaultQtdEnabled), BoolToLogText(m_bDefaultQtdEnabled), FloatToStr(m_nMaxQtd),
      FloatToStr(m_nQtdDefault));
  AppendLogRoteamento(GraphicConfigText());
  // The destructor logs the same text, so the log shows the confirmations both as they were loaded
  // and as the user left them.
  AppendLogRoteamento(ConfirmConfigText());
}

// Describes the chart settings in one line for the log. Details are added only when the switch
// they depend on is on: with the chart orders off, the alignments and the result choice are
// missing from the text, which does not mean that they are unset.
std::string TRotConfigManager::GraphicConfigText() const {
  std::string text = fmt::format(
      "Graphic Config : cbGraphicOrders={}, cbChartPosition={}, cbCoverPoint={}, cbObjectives={}, "
      "cbGraphicTrades={}",
      BoolToLogText(m_bGraphicOrders), BoolToLogText(m_bGraphicPosition), BoolToLogText(m_bGraphicCoverPoint),
      BoolToLogText(m_bGraphicObjectives), BoolToLogText(m_bGraphicTrades));
  if (m_bGraphicOrders) {
    text += fmt::format(", cbbAlignment={}, cbbResult={}, cbbOCOAlignment={}", m_nGraphicOrdersAlign,
                        BoolToLogText(m_bUseBrokerageValues), m_nGraphicOCOAlign);
  }
  if (m_bGraphicPosition) {
    text += fmt::format(", cbGraphicClosePosition={}, cbGraphicDragPosition={}", BoolToLogText(m_bGraphicClosePosition),
                        BoolToLogText(m_bGraphicDragPosition));
  }
  text += fmt::format(", cbSendGraphicOrders={}, cbAutoStop={}", BoolToLogText(m_bSendGraphicOrders),
                      BoolToLogText(m_bUseGraphicAutoStop));
  if (m_bUseGraphicAutoStop) {
    // The automatic stop goes either by the book or by price, so one flag yields one of two
    // labels; the number of levels is logged for both.
    text += m_bGraphicAutoStopByBook ? ", rbUseBook=True" : ", rbUsePrice=True";
    text += fmt::format(", udStopLevels={}", m_nGraphicAutoStopLevels);
  }
  text += m_bGraphicAccountOnly ? ", rbSelectedAccount=True" : ", rbAllAccounts=True";
  return text;
}

std::string TRotConfigManager::ConfirmConfigText() const {
  // Each label carries its own separator and the first one the heading, so the loop only has to
  // join them. The array must not become static: it copies the flags, and a static one would
  // repeat the values of the first call for ever.
  const std::pair<std::string_view, bool> c_arFlags[] = {
      {"Confirm Config : DOMOrder=", m_bConfirmDOMOrder},
      {", DOMCancel=", m_bConfirmDOMCancel},
      {", DOMChange=", m_bConfirmDOMChange},
      {", Order=", m_bConfirmOrder},
      {", Cancel=", m_bConfirmCancel},
      {", Change=", m_bConfirmChange},
      {", Basket=", m_bConfirmBasket},
      {", MoveToBreakeven=", m_bConfirmMoveToBreakeven},
      {", Zerar=", m_bConfirmZerar},
      {", Inverter=", m_bConfirmInverter},
      {", CancelAll=", m_bConfirmCancelAll},
      {", CancelThenZero=", m_bConfirmCancelThenZero},
      {", ConfirmButtonIsOK=", m_bDefaultConfButton},
      {", CancelCriptoOrders=", m_bConfirmCancelCriptoOrders},
      {", PopupFollowCopy=", m_bConfirmFollowCopy},
      {", PopupPlayCopy=", m_bConfirmPlayCopy},
      {", TransferWallet=", m_bConfirmTransferWallet},
      {", GraphOrder=", m_bConfirmGraphOrder},
      {", GraphCancel=", m_bConfirmGraphCancel},
      {", GraphChange=", m_bConfirmGraphChange},
      {", FxOrder=", m_bConfirmFxOrder},
      {", AddOCOPosition=", m_bConfirmAddOCOPosition},
      {", StopTurnOff=", m_bConfirmStopTurnOff},
      {", ShortLocate=", m_bConfirmShortLocate},
  };
  std::string text;
  for (const auto& [label, value] : c_arFlags) text.append(label).append(BoolToLogText(value));
  return text;
}

// A listener that fails is removed and reported, and the others are still told, even when the failing one left the list
// during its own call.
void TRotConfigManager::NotifyRefreshConfig() {
  m_lstSubscribers.ForEachItem(TWalkOrder::Forward, [&](const TSubscriberItem<IRotConfigNotifiable>& item) {
    // Taken before the call, because a listener may leave the list while it is being told, and its
    // position could then no longer be found for the report.
    const int index = m_lstSubscribers.IndexOf(item.pValue);
    Guarded([&] { item.pValue->OnRefreshConfig(); },
            [&](const std::string& error) {
              const std::string text = fmt::format(
                  "TRotConfigManager.NotifyRefreshConfig : nIndex={} Class={} ERROR={}", index, item.strName, error);
              // Removed before the report is made, so a listener that failed is not called again
              // at the next refresh.
              m_lstSubscribers.Remove(item);
              TExceptionObject::SilentException(this, text);
            });
  });
}

// c_clDefaultColor means that the user has chosen nothing, and the panel then follows the current
// theme.
TColor TRotConfigManager::ChartTradingColor() const {
  if (m_clChartTradingColor != c_clDefaultColor) return m_clChartTradingColor;
  return DarkThemeFlag ? c_clDarkThemeChartTrading : c_clLightThemeChartTrading;
}

// Choosing the theme's own colour is stored as no choice. A user who picks the dark colour in the
// dark theme therefore gets the light one after changing to the light theme, and does not stay
// with a dark panel.
void TRotConfigManager::SetChartTradingColor(TColor value) {
  const TColor theme = DarkThemeFlag ? c_clDarkThemeChartTrading : c_clLightThemeChartTrading;
  Store(&M::m_clChartTradingColor, value == theme ? c_clDefaultColor : value);
}

// Written by hand because the dates have no row in the table. DateText must be used, since
// ParseStoredDate expects its format.
void TRotConfigManager::SetValidityDefaultDate(TDateTime value) {
  if (value == m_dtValidityDefaultDate) return;
  m_dtValidityDefaultDate = value;
  WriteRegString(TRotConfigKeys::Current().strCT, "ValidityDefaultDate", DateText(value));
}

// Works as SetValidityDefaultDate does, but stores in the routing section, where ReadDates looks
// for it.
void TRotConfigManager::SetLastValidityDate(TDateTime value) {
  if (value == m_dtLastValidity) return;
  m_dtLastValidity = value;
  WriteRegString(TRotConfigKeys::Current().strR, "LastValidityDate", DateText(value));
}

void TRotConfigManager::SetAccountDesc(const TAccountDescription& value) {
  if (value == m_AccountDesc) return;
  m_AccountDesc = value;
  // Cleared before the key is made, so neither the field nor the registry remembers which wallet
  // was selected, only the account.
  m_AccountDesc.nWalletID = 0;
  WriteRegString(TRotConfigKeys::Current().strR, "AccountDesc", m_AccountDesc.ToKey());
}

// Unlike SetAccountDesc, this keeps the wallet id as given, and it writes to section D.
void TRotConfigManager::SetDefaultAccDesc(const TAccountDescription& value) {
  if (value == m_DefaultAccountDescription) return;
  m_DefaultAccountDescription = value;
  WriteRegString(TRotConfigKeys::Current().strD, "DefaultAccDesc", m_DefaultAccountDescription.ToKey());
}

void TRotConfigManager::SetLastPopulateAccountType(TPopulateAccountType value) {
  if (value == m_patLastPopulateAccountType) return;
  // The same limit that LoadAllConfigs puts on a stored value, so that a type past patGroups is
  // neither kept nor written.
  m_patLastPopulateAccountType = value > TPopulateAccountType::patGroups ? TPopulateAccountType::patAll : value;
  WriteRegInteger(TRotConfigKeys::Current().strR, "PopulateAccountType", Ord(m_patLastPopulateAccountType));
}

// A password that may no longer be kept is dropped at once.
void TRotConfigManager::SetSavePassword(bool value) {
  // Goes on only when Store answered true and the new value is off. Turning the choice on needs no
  // more work, and the manager's password is left alone.
  if (!Store(&M::m_bSavePassword, value) || value) return;
  if (TRoteamentoManager* manager = m_Roteamento) manager->SetPassword({});
}

// The trades drawn on the chart come from each account's trade history, which is asked only while they are shown.
void TRotConfigManager::SetGraphicTrades(bool value) {
  // Only switching the trades on leads to requests; switching them off just stores the choice.
  // Each account of every broker is asked, so one click can set off many requests.
  if (!Store(&M::m_bGraphicTrades, value) || !value) return;
  ForEachAccount([](TRoteamentoAccount& account) { account.RequestTradeHistory(); });
}

// As in the three setters that follow, listeners are told only when Store answers true. They read
// the choice back from this object, so the notice must come after the store.
void TRotConfigManager::SetHideBroker(bool value) {
  if (Store(&M::m_bHideBroker, value)) NotifyRefreshConfig();
}

void TRotConfigManager::SetHideAccountNumber(bool value) {
  if (Store(&M::m_bHideAccountNumber, value)) NotifyRefreshConfig();
}

void TRotConfigManager::SetHideAccountTitular(bool value) {
  if (Store(&M::m_bHideAccountTitular, value)) NotifyRefreshConfig();
}

void TRotConfigManager::SetHideTotalResult(bool value) {
  if (Store(&M::m_bHideTotalResult, value)) NotifyRefreshConfig();
}

// The field already holds the new choice when the subscriptions are made again and the accounts
// refresh their brokerage. If Store answers false, none of this work is done.
void TRotConfigManager::SetUseBrokerageValues(bool value) {
  if (!Store(&M::m_bUseBrokerageValues, value)) return;
  SubscribeBrokerPositions();
  RefreshAccountsBrokerage();
  AppendLogRoteamento("TRotConfigManager.SetUseBrokerageValues={}", BoolToLogText(value));
}

// Changes how a result is expressed and not what is received, so announcing a position change is
// enough and nothing is subscribed again.
void TRotConfigManager::SetUseResultPtsAvg(bool value) {
  if (!Store(&M::m_bUseResultPtsAvg, value)) return;
  AppendLogRoteamento("TRotConfigManager.SetUseUseResultPtsAvg={}", BoolToLogText(value));
  if (TRoteamentoManager* manager = m_Roteamento) manager->PositionChange();
}

// The position subscription carries the choice, so it is made again.
void TRotConfigManager::SetUpdateAvgPositionPrice(bool value) {
  if (!Store(&M::m_bUpdateAvgPositionPrice, value)) return;
  RefreshAccountsBrokerage();
  SubscribeBrokerPositions();
}

// The choice lasts for this run only: LoadAllConfigs sets the field to false at each start and
// does not read the stored value.
void TRotConfigManager::SetShowOnlyPercResult(bool value) {
  if (!Store(&M::m_bShowOnlyPercResult, value)) return;
  RefreshAccountsBrokerage();
  SubscribeBrokerPositions();
  AppendLogRoteamento("TRotConfigManager.SetShowOnlyPercResult={}", BoolToLogText(value));
}

// Only stored and logged; no listener or account is told, so code that shows positions has to ask
// for the value itself.
void TRotConfigManager::SetShowOnlyPositonAsset(bool value) {
  if (!Store(&M::m_bShowOnlyPositonAsset, value)) return;
  AppendLogRoteamento("TRotConfigManager.SetShowOnlyPositonAsset={}", BoolToLogText(value));
}

// Does by hand what Store does for other fields, because the log line needs the old value next to
// the new one and must be written before the assignment.
void TRotConfigManager::SetDailyResultType(TDailyResultType value) {
  if (value == m_ctDailyResultType) return;
  AppendLogRoteamento("TRotConfigManager.SetDailyResultType: Old={} New={}",
                      DailyResultTypeToString(m_ctDailyResultType), DailyResultTypeToString(value));
  m_ctDailyResultType = value;
  WriteRegInteger(TRotConfigKeys::Current().strR, "VoskDailyResultType", Ord(value));
  NotifyRefreshConfig();
  RefreshOpenBrokerage();
  // Announced last, after the open brokerage of each account has been refreshed for the new type.
  if (TRoteamentoManager* manager = m_Roteamento) manager->PositionChange();
}

// Refreshes account by account and does not use ForEachAccount, whose sibling
// RefreshAccountsBrokerage renews the whole brokerage and not just the open part.
void TRotConfigManager::RefreshOpenBrokerage() const {
  const TRoteamentoManager* manager = m_Roteamento;
  if (!manager) return;
  for (const auto& broker : manager->CorretoraItems().Values()) {
    for (const auto& [accountID, account] : broker->AccountItems()) {
      account->RefreshOpenBrokerage();
      // An account may have no position object yet. The check for open positions follows the
      // refresh of the same account, so it works on the renewed values.
      if (TRoteamentoAccountPosition* position = account->Position()) position->VerifyHasAnyOpenPosition();
    }
  }
}

void TRotConfigManager::SubscribeBrokerPositions() const {
  // With no manager there are no brokers to subscribe, and the choice is simply there for whoever
  // subscribes later.
  if (const TRoteamentoManager* manager = m_Roteamento) {
    for (const auto& broker : manager->CorretoraItems().Values()) broker->PositionSubscriptions().SubscribePositions();
  }
}

void TRotConfigManager::RefreshAccountsBrokerage() const {
  ForEachAccount([](TRoteamentoAccount& account) { account.RefreshAccountBrokerage(false); });
}

// Visits the accounts broker by broker and does nothing without a manager. The action runs in the
// middle of the walk over a broker's AccountItems, so it must not add or remove accounts there.
void TRotConfigManager::ForEachAccount(const std::function<void(TRoteamentoAccount&)>& action) const {
  const TRoteamentoManager* manager = m_Roteamento;
  if (!manager) return;
  for (const auto& broker : manager->CorretoraItems().Values()) {
    for (const auto& [accountID, account] : broker->AccountItems()) action(*account);
  }
}

// Store's answer is ignored here and in the setters below, so the log shows each call, even one
// that sets the value already in force.
void TRotConfigManager::SetDefaultQtdEnabled(bool value) {
  Store(&M::m_bDefaultQtdEnabled, value);
  AppendLogRoteamento("TRotConfigManager.SetDefaultQtdEnabled : DefaultQtdEnabled={}", BoolToLogText(value));
}

void TRotConfigManager::SetMaxDefaultQtdEnabled(bool value) {
  Store(&M::m_bMaxDefaultQtdEnabled, value);
  AppendLogRoteamento("TRotConfigManager.SetMaxDefaultQtdEnabled : MaxDefaultQtdEnabled={}", BoolToLogText(value));
}

// Setting a maximum does not switch it on; that is the separate flag set by
// SetMaxDefaultQtdEnabled. The field is a double, as the default maximum is in shown units and may
// have a fraction.
void TRotConfigManager::SetMaxQtd(double value) {
  Store(&M::m_nMaxQtd, value);
  AppendLogRoteamento("TRotConfigManager.SetMaxQtd : MaxQtd={}", FloatToStr(value));
}

// As with the maximum, the default quantity and the flag that enables it are stored apart, so
// switching the flag off keeps the number for later.
void TRotConfigManager::SetQtdDefault(double value) {
  Store(&M::m_nQtdDefault, value);
  AppendLogRoteamento("TRotConfigManager.SetQtdDefault : QtdDefault={}", FloatToStr(value));
}

void TRotConfigManager::SetLastMarket(bool value) {
  Store(&M::m_bLastMarket, value);
  AppendLogRoteamento("TRotConfigManager.SetLastMarket : {}", BoolToLogText(value));
}

}  // namespace velmar

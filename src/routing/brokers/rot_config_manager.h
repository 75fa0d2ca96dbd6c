// The user's routing and order-entry preferences, each kept in the registry below the routing key. One instance per
// process, created by the routing start-up on the connector thread and used there; order entry on the host's threads
// only reads it. A setter writes only a value that changed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/build_profile.h"
#include "core/list_map.h"
#include "core/reg_config_store.h"
#include "core/subscriber_list.h"
#include "core/timer.h"
#include "model/market/display_types.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/account_records.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"
#include "routing/brokers/order_ticket_settings.h"
#include "routing/brokers/rot_setting.h"

namespace velmar {

// Keeps each preference as a field in memory, so most getters are plain reads that don't go to the
// registry. LoadAllConfigs fills the fields at start-up, partly through the private Read and Load
// methods, and setters change them afterwards. Views learn of a change only through the subscriber
// list, which NotifyRefreshConfig walks. Work on brokers and accounts goes through the routing
// manager pointer, so it has an effect only between the two SetRoutingManager calls. The operation
// summary is the one state that several threads change, and it has a lock of its own.
class TRoteamentoManager;
class TRoteamentoAccount;

// An incomplete type is enough to declare LoadGroupList, but a caller that lets the returned
// unique_ptr objects be destroyed needs the full definition of this class, because the default
// deleter must see it.
class TRoteamentoGroupAccount;

// Told when the preferences that views show have changed. Called on the connector thread.
class IRotConfigNotifiable {
 public:
  // No argument says what changed, so a listener has to read again from the manager each
  // preference that it shows.
  virtual void OnRefreshConfig() = 0;

 protected:
  // Protected and not virtual, so nobody can delete a listener through this interface. The
  // subscriber list only refers to its listeners, and whoever made a listener also destroys it.
  ~IRotConfigNotifiable() = default;
};

// Two ways of declaring a preference meet here. VELMAR_ROT_SETTING takes the value type, the
// accessor name and the backing field, and suits a preference that is just a stored value.
// Accessors written out by hand serve those with a conversion, a read-only value, or a setter that
// is declared separately or ignores its argument. The fields at the end hold the values that apply
// before a load.
class TRotConfigManager : public TRegConfigManager {
  using TSelf = TRotConfigManager;

 public:
  // m_bExecEventGraphic and m_pcPreDefCurrencyTotal have no initializer in the class. Being a bool
  // and an integer, they hold no defined value until the constructor sets them, so it has to do
  // that before anything reads them.
  TRotConfigManager();
  ~TRotConfigManager() override;
  // The mutex among the fields rules out copying anyway. Saying it here gives a clearer error, and
  // it also keeps the compiler from declaring a move. That matters because other objects hold this
  // one by address, and the save timer belongs to this instance.
  TRotConfigManager(const TRotConfigManager&) = delete;
  TRotConfigManager& operator=(const TRotConfigManager&) = delete;

  // The routing manager that the settings serve, which lives shorter than they do: given by whoever assembles the two
  // once the manager is made, and taken back before it goes.
  void SetRoutingManager(TRoteamentoManager* Roteamento) { m_Roteamento = Roteamento; }

  // Reads every setting; a missing one takes its default, which is then stored. Never throws.
  void LoadAllConfigs() override;

  // The listener is passed as a bare pointer and nothing here extends its life, so it has to be
  // taken out with RemoveRotConfigSubscriber before it is destroyed. Otherwise the next
  // notification would call a dead object.
  void AddRotConfigSubscriber(IRotConfigNotifiable* subscriber) { m_lstSubscribers.Add(subscriber); }
  void RemoveRotConfigSubscriber(IRotConfigNotifiable* subscriber) { m_lstSubscribers.Remove(subscriber); }
  // Reads nothing from the registry, whatever the name suggests: it only tells the listeners to
  // look again at the values already in memory.
  void RefreshRoteamentoConfig() { NotifyRefreshConfig(); }
  // A listener that throws is removed and reported, and the next one is still called.
  void NotifyRefreshConfig();
  // Every account of every broker recomputes the brokerage of its open positions and checks them again.
  void RefreshOpenBrokerage() const;
  // Every broker of the routing manager subscribes its positions again; every account recomputes its brokerage.
  void SubscribeBrokerPositions() const;
  // Const because the recomputing changes the accounts, which belong to the routing side, and no
  // field of this object.
  void RefreshAccountsBrokerage() const;

  // The groups of settings.
  TOrderTicketSettings& OrderTicket() { return m_OrderTicket; }
  // For holders of a const manager, who may read the ticket settings but not change them. The
  // other overload hands out the live member, so a change made through it takes effect at once and
  // without passing through this class.
  const TOrderTicketSettings& OrderTicket() const { return m_OrderTicket; }

  // The confirmation summary that the loader and the destructor log.
  std::string ConfirmConfigText() const;

  // Confirmations and warnings.
  VELMAR_ROT_SETTING(bool, ConfirmOrder, m_bConfirmOrder)
  VELMAR_ROT_SETTING(bool, ConfirmCancel, m_bConfirmCancel)
  VELMAR_ROT_SETTING(bool, ConfirmChange, m_bConfirmChange)
  VELMAR_ROT_SETTING(bool, ConfirmBasket, m_bConfirmBasket)
  VELMAR_ROT_SETTING(bool, ConfirmMoveBreakeven, m_bConfirmMoveToBreakeven)
  VELMAR_ROT_SETTING(bool, ConfirmZerar, m_bConfirmZerar)
  VELMAR_ROT_SETTING(bool, ConfirmInverter, m_bConfirmInverter)
  VELMAR_ROT_SETTING(bool, ConfirmCancelAll, m_bConfirmCancelAll)
  VELMAR_ROT_SETTING(bool, ConfirmCancelThenZero, m_bConfirmCancelThenZero)
  VELMAR_ROT_SETTING(bool, ConfirmCancelCriptoOrders, m_bConfirmCancelCriptoOrders)
  VELMAR_ROT_SETTING(bool, ConfirmShortLocate, m_bConfirmShortLocate)
  VELMAR_ROT_SETTING(bool, ConfirmTransferWallet, m_bConfirmTransferWallet)
  VELMAR_ROT_SETTING(bool, ConfirmFXOrder, m_bConfirmFxOrder)
  VELMAR_ROT_SETTING(bool, ConfirmGraphOrder, m_bConfirmGraphOrder)
  VELMAR_ROT_SETTING(bool, ConfirmGraphCancel, m_bConfirmGraphCancel)
  VELMAR_ROT_SETTING(bool, ConfirmGraphChange, m_bConfirmGraphChange)
  VELMAR_ROT_SETTING(bool, ConfirmDOMOrder, m_bConfirmDOMOrder)
  VELMAR_ROT_SETTING(bool, ConfirmDOMCancel, m_bConfirmDOMCancel)
  VELMAR_ROT_SETTING(bool, ConfirmDOMChange, m_bConfirmDOMChange)
  VELMAR_ROT_SETTING(bool, ConfirmFollowCopy, m_bConfirmFollowCopy)
  VELMAR_ROT_SETTING(bool, ConfirmPlayCopy, m_bConfirmPlayCopy)
  VELMAR_ROT_SETTING(bool, ShowDeleteWallet, m_bShowDeleteWallet)
  VELMAR_ROT_SETTING(bool, ShowDeleteLastWallet, m_bShowDeleteLastWallet)
  VELMAR_ROT_SETTING(bool, EnableRotPopupsHalvardOrQuillon, m_bEnableRotPopupsHalvardOrQuillon)
  VELMAR_ROT_SETTING(bool, ShowCloseWithOpenOrders, m_bShowCloseWithOpenOrders)
  VELMAR_ROT_SETTING(bool, ShowConfirmCloseAutoForm, m_bShowConfirmCloseAutoForm)
  VELMAR_ROT_SETTING(bool, ShowCloseWithStrategyRunning, m_bShowCloseWithStrategyRunning)
  VELMAR_ROT_SETTING(bool, ShowCanStartStrategyWarning, m_bShowCanStartStrategyWarning)
  VELMAR_ROT_SETTING(bool, ShowSendOrderDiffAccount, m_bShowSendOrderDiffAccount)
  VELMAR_ROT_SETTING(bool, ShowValidateZeroWallet, m_bShowValidateZeroWallet)
  VELMAR_ROT_SETTING(bool, ShowAccountOrWallet, m_bShowAccountOrWallet)
  VELMAR_ROT_SETTING(bool, HasManualOCO, m_bHasManualOCO)
  VELMAR_ROT_SETTING(bool, RobotStartPage, m_bRobotStartPage)
  VELMAR_ROT_SETTING(bool, ConfirmAddOCOPosition, m_bConfirmAddOCOPosition)
  VELMAR_ROT_SETTING(bool, ConfirmStopTurnOff, m_bConfirmStopTurnOff)
  VELMAR_ROT_SETTING(bool, DefaultConfirmationButton, m_bDefaultConfButton)
  VELMAR_ROT_SETTING(bool, LanguageStrategyAdvancedOptions, m_bLanguageStrategyAdvancedOptions)
  VELMAR_ROT_SETTING(bool, ShowZeroingWarning, m_bShowZeroingWarning)
  bool ConfirmOpenOrders() const { return m_bConfirmOpenOrders; }

  // Colours.
  VELMAR_ROT_SETTING(TColor, BoletaSellColor, m_clBoletaSellColor)
  VELMAR_ROT_SETTING(TColor, BoletaBuyColor, m_clBoletaBuyColor)
  VELMAR_ROT_SETTING(TColor, BookOfferColor, m_clBookOfferColor)
  VELMAR_ROT_SETTING(TColor, TimesTradesColor, m_clTimesTradesColor)
  VELMAR_ROT_SETTING(TColor, OpenOrderColor, m_clOpenOrderColor)
  VELMAR_ROT_SETTING(TColor, ExecOrderColor, m_clExecOrderColor)
  VELMAR_ROT_SETTING(TColor, ParcOrderColor, m_clParcOrderColor)
  VELMAR_ROT_SETTING(TColor, CancOrderColor, m_clCancOrderColor)
  VELMAR_ROT_SETTING(TColor, RejecOrderColor, m_clRejecOrderColor)
  VELMAR_ROT_SETTING(TColor, RecvOrderColor, m_clRecvOrderColor)
  VELMAR_ROT_SETTING(TColor, WaitOrderColor, m_clWaitOrderColor)
  VELMAR_ROT_SETTING(TColor, SuspOrderColor, m_clSuspOrderColor)
  VELMAR_ROT_SETTING(TColor, ProcOrderColor, m_clProcOrderColor)
  VELMAR_ROT_SETTING(TColor, OtherOrderColor, m_clOtherOrderColor)
  VELMAR_ROT_SETTING(TColor, ExpOrderColor, m_clExpOrderColor)
  VELMAR_ROT_SETTING(bool, ColorTimesTrades, m_bColorTimesTrades)
  VELMAR_ROT_SETTING(TFullLineColorType, FullLineColor, m_flcFullLineColor)
  TColor BoletaSellColorPlus10() const { return m_clBoletaSellColorPlus10; }
  // The Plus and Minus colours are fields of their own and are not worked out on the call. They
  // keep their last value until something writes them again, so code that changes the base colour
  // must also bring its four variants up to date.
  TColor BoletaSellColorPlus20() const { return m_clBoletaSellColorPlus20; }
  TColor BoletaSellColorMinus10() const { return m_clBoletaSellColorMinus10; }
  TColor BoletaSellColorMinus20() const { return m_clBoletaSellColorMinus20; }
  TColor BoletaBuyColorPlus10() const { return m_clBoletaBuyColorPlus10; }
  TColor BoletaBuyColorPlus20() const { return m_clBoletaBuyColorPlus20; }
  TColor BoletaBuyColorMinus10() const { return m_clBoletaBuyColorMinus10; }
  TColor BoletaBuyColorMinus20() const { return m_clBoletaBuyColorMinus20; }
  // Its setter changes nothing.
  bool ColorBookOffers() const { return m_bColorBookOffers; }
  void SetColorBookOffers(bool) {}

  // Orders and positions on the chart.
  VELMAR_ROT_SETTING(bool, GraphicOrders, m_bGraphicOrders)
  VELMAR_ROT_SETTING(bool, GraphicPosition, m_bGraphicPosition)
  VELMAR_ROT_SETTING(bool, GraphicDragPosition, m_bGraphicDragPosition)
  VELMAR_ROT_SETTING(bool, GraphicClosePosition, m_bGraphicClosePosition)
  VELMAR_ROT_SETTING(bool, GraphicObjectives, m_bGraphicObjectives)
  VELMAR_ROT_SETTING(bool, PreviewOCOOrders, m_bPreviewOCOOrders)
  VELMAR_ROT_SETTING(bool, PreviewOCODOM, m_bPreviewOCODOM)
  VELMAR_ROT_SETTING(bool, GraphicCoverPoint, m_bGraphicCoverPoint)
  VELMAR_ROT_SETTING(bool, EnableTradesDays, m_bEnableTradesDays)
  VELMAR_ROT_SETTING(bool, GraphicAccountOnly, m_bGraphicAccountOnly)
  VELMAR_ROT_SETTING(bool, GraphicOperatorOnly, m_bGraphicOperatorOnly)
  VELMAR_ROT_SETTING(bool, BlockOrders, m_bBlockOrders)
  VELMAR_ROT_SETTING(bool, SendGraphicOrders, m_bSendGraphicOrders)
  VELMAR_ROT_SETTING(bool, GraphicAutoStopByBook, m_bGraphicAutoStopByBook)
  VELMAR_ROT_SETTING(bool, UseGraphicAutoStop, m_bUseGraphicAutoStop)
  VELMAR_ROT_SETTING(bool, PreventAccWheelChange, m_bPreventAccWheelChange)
  VELMAR_ROT_SETTING(std::int32_t, TradesArrowSize, m_nTradesArrowSize)
  VELMAR_ROT_SETTING(std::int32_t, TradesDays, m_nTradesDays)
  VELMAR_ROT_SETTING(std::int32_t, GraphicOrdersAlign, m_nGraphicOrdersAlign)
  VELMAR_ROT_SETTING(std::int32_t, GraphicOCOAlign, m_nGraphicOCOAlign)
  VELMAR_ROT_SETTING(std::int32_t, GraphicAutoStopLevels, m_nGraphicAutoStopLevels)
  bool GraphicTrades() const { return m_bGraphicTrades; }
  void SetGraphicTrades(bool value);

  // The chart-trading panel.
  VELMAR_ROT_SETTING(bool, ViewAvgPosition, m_bViewAvgPosition)
  VELMAR_ROT_SETTING(bool, ViewPosition, m_bViewPosition)
  VELMAR_ROT_SETTING(bool, OpenResViewPosition, m_bOpenResViewPosition)
  VELMAR_ROT_SETTING(bool, DayResPosition, m_bDayResPosition)
  VELMAR_ROT_SETTING(bool, TotalResPosition, m_bTotalResPosition)
  VELMAR_ROT_SETTING(bool, ViewMargin, m_bViewMargin)
  VELMAR_ROT_SETTING(bool, BuySellStopButton, m_bBuySellStopButton)
  VELMAR_ROT_SETTING(bool, BuySellButton, m_bBuySellButton)
  VELMAR_ROT_SETTING(bool, BuySellMarketButton, m_bBuySellMarketButton)
  VELMAR_ROT_SETTING(bool, CancelInvertButton, m_bCancelInvertButton)
  VELMAR_ROT_SETTING(bool, CancelZeroButton, m_bCancelZeroButton)
  VELMAR_ROT_SETTING(bool, Strategy, m_bStrategy)
  VELMAR_ROT_SETTING(bool, PreDefValues, m_bPreDefValues)
  VELMAR_ROT_SETTING(bool, PriceStopOffset, m_bPriceStopOffset)
  VELMAR_ROT_SETTING(bool, BidAskViewPosition, m_bBidAskViewPosition)
  VELMAR_ROT_SETTING(bool, BuyAskSellBidButton, m_bBuyAskSellBidButton)
  VELMAR_ROT_SETTING(bool, BuyBidSellAskButton, m_bBuyBidSellAskButton)
  VELMAR_ROT_SETTING(bool, MorePreDefValues, m_bMorePreDefValues)
  VELMAR_ROT_SETTING(bool, Validity, m_bValidity)
  VELMAR_ROT_SETTING(bool, PreDefValuesTotal, m_bPreDefValuesTotal)
  VELMAR_ROT_SETTING(bool, PreDefStrategies, m_bPreDefStrategies)
  VELMAR_ROT_SETTING(bool, PreDefValuesDOM, m_bPreDefValuesDOM)
  VELMAR_ROT_SETTING(bool, PreDefValuesTotalDOM, m_bPreDefValuesTotalDOM)
  VELMAR_ROT_SETTING(bool, IsChartTradingOnLeft, m_bIsChartTradingOnLeft)
  VELMAR_ROT_SETTING(bool, ValidityDefaultEnable, m_bValidityDefaultEnable)
  VELMAR_ROT_SETTING(std::int32_t, PreDefValuesTotalOp, m_bPreDefValuesTotalOp)
  VELMAR_ROT_SETTING(std::int32_t, PreDefValuesOp, m_nPreDefValuesOp)
  VELMAR_ROT_SETTING(std::int32_t, PreDefStrategiesQtd, m_nPreDefStrategiesQtd)
  VELMAR_ROT_SETTING(std::int32_t, PreDefValuesOpDOM, m_nPreDefValuesOpDOM)
  VELMAR_ROT_SETTING(std::int32_t, PreDefValuesTotalOpDOM, m_nPreDefValuesTotalOpDOM)
  VELMAR_ROT_SETTING(std::string, PreDefStrat1, m_strPreDefStrat1)
  VELMAR_ROT_SETTING(std::string, PreDefStrat2, m_strPreDefStrat2)
  VELMAR_ROT_SETTING(std::string, PreDefStrat3, m_strPreDefStrat3)
  VELMAR_ROT_SETTING(std::string, PreDefStrat4, m_strPreDefStrat4)
  // Its setter changes nothing.
  bool CancelInvertCriptoButton() const { return m_bCancelInvertCriptoButton; }
  void SetCancelInvertCriptoButton(bool) {}
  // The theme's colour while the stored one is the default; a colour equal to the theme's is stored as the default.
  TColor ChartTradingColor() const;
  // Choosing the theme's own colour therefore means following the theme. If the theme's colour is
  // X and X is set here, the default is stored, and after a change of theme to Y ChartTradingColor
  // gives Y, not X.
  void SetChartTradingColor(TColor value);
  // Gives the stored field as it is, without putting the theme's colour in its place. The result
  // can be c_clDefaultColor, which tells a caller that no colour of the user's own is stored. Code
  // that needs a colour to draw with should call ChartTradingColor.
  TColor ChartTradingColorDefault() const { return m_clChartTradingColor; }
  // A raw byte and not a TOrderValidity, because 200 is used for no validity. Test for 200 before
  // converting the value to a validity.
  std::uint8_t ValidityDefault() const { return m_btfValidityDefault; }
  TDateTime ValidityDefaultDate() const { return m_dtValidityDefaultDate; }
  void SetValidityDefaultDate(TDateTime value);

  // Preset totals.
  VELMAR_ROT_SETTING(std::int32_t, nTot, m_nTot)
  VELMAR_ROT_SETTING(std::int32_t, nTot2, m_nTot2)
  VELMAR_ROT_SETTING(std::int32_t, nTot3, m_nTot3)
  VELMAR_ROT_SETTING(std::int32_t, nTot4, m_nTot4)
  VELMAR_ROT_SETTING(std::int32_t, nTot5, m_nTot5)
  VELMAR_ROT_SETTING(std::int32_t, nTot6, m_nTot6)
  std::uint8_t PreDefCurrencyTotal() const { return m_pcPreDefCurrencyTotal; }

  // The default account.
  VELMAR_ROT_SETTING(bool, DefaultAccountEnabled, m_bDefaultAccountEnabled)
  VELMAR_ROT_SETTING(bool, HasSetTovarDayTrade, m_bHasSetTovarDayTrade)
  const TAccountDescription& DefaultAccDesc() const { return m_DefaultAccountDescription; }
  void SetDefaultAccDesc(const TAccountDescription& value);

  // Results, positions and risk.
  VELMAR_ROT_SETTING(bool, ExecAlarm, m_bExecAlarm)
  VELMAR_ROT_SETTING(bool, DefaultPositionSizeCalc, m_bDefaultPositionSizeCalc)
  VELMAR_ROT_SETTING(bool, DefaultPreviewOrder, m_bDefaultPreviewOrder)
  VELMAR_ROT_SETTING(bool, DefaultAccountSizeCustom, m_bDefaultAccountSizeCustom)
  VELMAR_ROT_SETTING(bool, ShowDeleteServerRiskConfig, m_bShowDeleteServerRiskConfig)
  VELMAR_ROT_SETTING(bool, ShowChartTradingOrderPreview, m_bShowChartTradingOrderPreview)
  VELMAR_ROT_SETTING(bool, DefaultRouteEnabled, m_bDefaultRouteEnabled)
  VELMAR_ROT_SETTING(bool, OpenWithMemoDeskEmpty, m_bOpenWithMemoDeskEmpty)
  VELMAR_ROT_SETTING(bool, SaveTabInfo, m_bSaveTabInfo)
  VELMAR_ROT_SETTING(bool, UseRiskLocalValidation, m_bUseRiskLocalValidation)
  VELMAR_ROT_SETTING(bool, ShowVirtualAverageChart, m_bShowVirtualAverageChart)
  VELMAR_ROT_SETTING(bool, ShowVirtualAverageSuperDOM, m_bShowVirtualAverageSuperDOM)
  VELMAR_ROT_SETTING(bool, ShowOrderStopPreviewChart, m_bShowOrderStopPreviewChart)
  VELMAR_ROT_SETTING(bool, ShowPositionChart, m_bShowPositionChart)
  VELMAR_ROT_SETTING(bool, PositionSizeCalcVisible, m_bPositionSizeCalcVisible)
  VELMAR_ROT_SETTING(bool, FirstZeroSwing, m_bFirstZeroSwing)
  VELMAR_ROT_SETTING(bool, FirstTimeCopilot, m_bFirstTimeCopilot)
  VELMAR_ROT_SETTING(bool, AuctionWarn, m_bAuctionWarn)
  VELMAR_ROT_SETTING(bool, UseOppositeValues, m_bUseOppositeValues)
  VELMAR_ROT_SETTING(bool, ExecEventGraphic, m_bExecEventGraphic)
  VELMAR_ROT_SETTING(TResultMode, ResultDisplayMode, m_rmResultDisplayMode)
  VELMAR_ROT_SETTING(TCopilotType, CopilotType, m_cotCopilotType)
  VELMAR_ROT_SETTING(TCopilotConfirm, CopilotConfirm, m_comCopilotConfirm)
  VELMAR_ROT_SETTING(std::int32_t, DecimalDigits, m_nDecimalDigits)
  VELMAR_ROT_SETTING(std::string, DefaultRoute, m_strDefaultRoute)
  VELMAR_ROT_SETTING(std::string, LastStrategy, m_strLastStrategy)
  bool SavePassword() const { return m_bSavePassword; }
  void SetSavePassword(bool value);
  bool HideBroker() const { return m_bHideBroker; }
  void SetHideBroker(bool value);
  bool HideAccountNumber() const { return m_bHideAccountNumber; }
  void SetHideAccountNumber(bool value);
  bool HideAccountTitular() const { return m_bHideAccountTitular; }
  void SetHideAccountTitular(bool value);
  bool HideTotalResult() const { return m_bHideTotalResult; }
  void SetHideTotalResult(bool value);
  bool UseBrokerageValues() const { return m_bUseBrokerageValues; }
  void SetUseBrokerageValues(bool value);
  bool UseResultPtsAvg() const { return m_bUseResultPtsAvg; }
  void SetUseResultPtsAvg(bool value);
  bool UpdateAvgPositionPrice() const { return m_bUpdateAvgPositionPrice; }
  void SetUpdateAvgPositionPrice(bool value);
  bool ShowOnlyPercResult() const { return m_bShowOnlyPercResult; }
  void SetShowOnlyPercResult(bool value);
  bool ShowOnlyPositonAsset() const { return m_bShowOnlyPositonAsset; }
  void SetShowOnlyPositonAsset(bool value);
  TDailyResultType DailyResultType() const { return m_ctDailyResultType; }
  void SetDailyResultType(TDailyResultType value);
  bool DefaultQtdEnabled() const { return m_bDefaultQtdEnabled; }
  void SetDefaultQtdEnabled(bool value);
  bool MaxDefaultQtdEnabled() const { return m_bMaxDefaultQtdEnabled; }
  void SetMaxDefaultQtdEnabled(bool value);
  // Returns the number whatever MaxDefaultQtdEnabled says. Before a load the flag is false and the
  // number 10000, so a caller that skips the flag would apply a limit of 10000 that is not
  // switched on.
  double MaxQtd() const { return m_nMaxQtd; }
  void SetMaxQtd(double value);
  // Works like MaxQtd: the quantity, 100 before a load, is returned even while DefaultQtdEnabled
  // is false, so the caller has to check the flag first.
  double QtdDefault() const { return m_nQtdDefault; }
  void SetQtdDefault(double value);
  bool LastMarket() const { return m_bLastMarket; }
  void SetLastMarket(bool value);
  // A value of 6 or more counts as patAll.
  TPopulateAccountType LastPopulateAccountType() const { return m_patLastPopulateAccountType; }
  void SetLastPopulateAccountType(TPopulateAccountType value);
  // Its setter changes nothing.
  bool UseStopAtMarket() const { return m_bStopAtMarket; }
  // Callers may still pass a value, but UseStopAtMarket goes on returning what the field already
  // holds. Don't expect to read back the argument.
  void SetUseStopAtMarket(bool) {}
  bool CheckMarketFrac() const { return m_bCheckMarketFrac; }
  TPositionType PositionType() const { return m_ptPosition; }
  // A separate record from DefaultAccDesc, with its own field and its own setter. Changing one
  // leaves the other as it was, so take care which of the two a caller means.
  const TAccountDescription& AccountDesc() const { return m_AccountDesc; }
  void SetAccountDesc(const TAccountDescription& value);
  TDateTime LastValidityDate() const { return m_dtLastValidity; }
  void SetLastValidityDate(TDateTime value);

  // The currency view.
  std::uint8_t Currency() const { return m_pcCurrency; }
  // A reference to the cached text, which is renewed when the currency view changes. Copy it if it
  // has to outlast a SetCurrency call.
  const std::string& CurrencyString() const { return m_strCurrency; }
  std::int64_t CurrencyQtdDigits() const { return m_nCurrencyQtdDigits; }

  // Per-ticker order defaults, read from the registry and never written back.
  void LoadTickerConfig();
  void RefreshTickerConfig();
  // The first record of the asset, in list order; null when there is none. Valid until the next LoadTickerConfig.
  const RotAssetConfigType* GetRotConfig(const TAssetIdentifier& AssetID) const;
  // The largest quantity of an order in the asset, -1 for no limit.
  std::int64_t GetRotConfigMaxQtd(const TAssetIdentifier& AssetID) const;
  // The live list, in the order that GetRotConfig searches. Since the first record of an asset
  // wins, the order carries meaning when an asset occurs twice. Don't hold iterators or element
  // pointers across a LoadTickerConfig.
  const std::vector<RotAssetConfigType>& AtivosConfig() const { return m_lstAtivosConfig; }

  // Desk-id and memo texts per account key, the old recent and favourite account lists, the default strategy type
  // of each broker account, the currency view, the operation summary and the recent validity periods.
  using TTextListMap = TListMap<std::string, std::vector<std::string>>;
  void LoadDeskIDList();
  void LoadMEMOList();
  // The map from DeskIDList can be edited directly and the class doesn't notice, so an edit stays
  // in memory until this is called. The same goes for MEMOList and SaveMEMOList.
  void SaveDeskIDList() const;
  void SaveMEMOList() const;
  TTextListMap& DeskIDList() { return m_lstDeskID; }
  TTextListMap& MEMOList() { return m_lstMEMO; }
  // The entries that name a known account, each taken out of the registry; none when no entry resolved.
  std::optional<std::vector<TAccountDescription>> LoadRecentAccounts();
  // Reading uses up what it returns: an account handed out once is no longer in the registry, so
  // the caller must keep the result. With three stored entries of which two name known accounts,
  // the list has two items. With no known account the result is nullopt and not an empty list, so
  // test it before use.
  std::optional<std::vector<TAccountDescription>> LoadFavoriteAccounts();
  TAccountDescription ParseAccountEntry(std::string_view strText) const;
  // The stored account groups as temporary groups, in stored order; a damaged entry ends the list where it stands.
  std::vector<std::unique_ptr<TRoteamentoGroupAccount>> LoadGroupList() const;
  // Not const, unlike look-ups such as GetRotConfig, so a call may change the manager. Treat it as
  // a change and keep it on the thread that owns the settings.
  TBrokerStrategyType GetStrategyType(std::int32_t nBrokerID, const std::string& strAccountID,
                                      std::string_view strFromClass, std::int32_t nKind, std::int32_t nAgentID);
  // The view is more than this code: CurrencyString and the process-wide texts are derived from
  // it. They have to be renewed along with the code, or screens would show amounts under the old
  // currency's text.
  void SetCurrency(std::uint8_t pcCurrency);
  // These four also answer without a manager.
  static std::uint8_t GetCurrencyView(const TRotConfigManager* Manager);
  // Static, with the manager as an argument, because calling an ordinary method through a null
  // pointer is undefined behaviour. This way callers can ask before a manager exists without
  // testing for it themselves.
  static std::string CurrencyViewString(const TRotConfigManager* Manager, bool isCripto);
  static std::string CurrencyViewString2(const TRotConfigManager* Manager);
  static bool IsCurrencyViewCripto(const TRotConfigManager* Manager);
  // Any thread: the order senders call it under the order-entry lock, the timer saves on the connector thread.
  void UpdateOperationSummary(const TAssetIdentifier& AssetID, TOrderValidity Validity,
                              const TAccountDescription& AccountDesc, std::int64_t nQtd);
  // The slow half of keeping the summary. Order senders only update the map in memory, and the
  // registry write waits for this tick, so no sender holds the order-entry lock during a registry
  // write.
  void OnSaveSummaryTimer();
  void SaveOperationSummary() const;
  void LoadOperationSummary();
  // Holds only a quantity and a validity, so the map's text key is what tells one entry from
  // another. The initializers matter because indexing a std::map with a new key creates an entry,
  // which then starts with quantity 0 and not with a random number.
  struct TOperationSummaryEntry {
    std::int64_t nQtd = 0;
    TOrderValidity Validity{};
  };
  // Returns a copy on purpose. A reference would let the caller walk the map after the lock is
  // released, while a host thread may be inserting into it. The copy is a snapshot and doesn't
  // follow later orders.
  std::map<std::string, TOperationSummaryEntry> OperationSummary() const;
  // Null changes nothing; more than ten keep the first ten.
  void SetLastPeriods(const std::vector<std::string>* lstPeriods);
  // If twelve periods are passed to SetLastPeriods, this gives back the first ten of them. After a
  // call with null it still gives the earlier list. The reference is to the live member.
  const std::vector<std::string>& LastPeriods() const { return m_lstLastPeriods; }
  void SaveLastPeriods() const;

  // Values that the routing side keeps here; not stored.
  bool PasswordExpired() const { return m_bPasswordExpired; }
  // Like the other setters in this group, it assigns the field and does nothing more: no registry
  // write and no notice to the listeners. The value is gone when the process ends.
  void SetPasswordExpired(bool value) { m_bPasswordExpired = value; }
  bool PasswordAlerted() const { return m_bPasswordAlerted; }
  void SetPasswordAlerted(bool value) { m_bPasswordAlerted = value; }
  bool ShowLoginMessage() const { return m_bShowLoginMessage; }  // set once an order was sent
  void SetShowLoginMessage(bool value) { m_bShowLoginMessage = value; }
  bool FirstStatusFormShow() const { return m_bFirstStatusFormShow; }
  void SetFirstStatusFormShow(bool value) { m_bFirstStatusFormShow = value; }
  bool HasOfficeOrManagerAccount() const { return m_bHasOfficeOrManagerAccount; }
  void SetHasOfficeOrManagerAccount(bool value) { m_bHasOfficeOrManagerAccount = value; }
  bool ForceBrokerageClean() const { return m_bForceBrokerageClean; }
  // The flag stays set after it is read, since the getter doesn't clear it. Code that acts on it
  // has to set it back to false itself, or it will act again at the next check.
  // ReloadBrokerageFromReg behaves in the same way.
  void SetForceBrokerageClean(bool value) { m_bForceBrokerageClean = value; }
  bool ReloadBrokerageFromReg() const { return m_bReloadBrokerageFromReg; }
  void SetReloadBrokerageFromReg(bool value) { m_bReloadBrokerageFromReg = value; }

 private:
  // Static because the rows describe fields of the class and not the values of one object. A span
  // owns nothing, so the rows behind it must have static storage; a table local to the call would
  // leave the result dangling.
  static std::span<const TRotSetting<TSelf>> Settings();

  TRoteamentoManager* m_Roteamento = nullptr;  // not owned; null while there is none
  // The action receives accounts it may modify although this method is const, since they are not
  // part of this object. m_Roteamento is null before the manager is given and after it is taken
  // back, so that case has to be handled before anything is walked.
  void ForEachAccount(const std::function<void(TRoteamentoAccount&)>& action) const;

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  // The Read methods take the saver from their caller and don't open one each, so the steps of a
  // load can share it. Values that need more than a plain read have a method of their own below.
  void ReadSettings(const TRegConfigSaver& saver);
  void ReadFullLineColor(const TRegConfigSaver& saver);
  void ReadDates(const TRegConfigSaver& saver);
  void ReadAccountDescriptions(const TRegConfigSaver& saver);
  void ReadPositionType(const TRegConfigSaver& saver);
  void LogLoadedConfigs() const;
  std::string GraphicConfigText() const;

  // Account lists and preference views.
  void LoadTextListMap(TTextListMap& Map, std::string_view strPrefix, std::string_view strWhere);
  // The counterpart of LoadTextListMap. Both must be given the same prefix for the same map,
  // otherwise the saved lists are not found at the next start, or the desk-id texts and the memos
  // get mixed.
  void SaveTextListMap(const TTextListMap& Map, std::string_view strPrefix) const;
  // Shared by the recent and the favourite list, which differ only in the key and prefix passed
  // in. A change here affects both, including the removal of the entries that were read.
  std::optional<std::vector<TAccountDescription>> LoadAccountEntries(std::string_view strKey,
                                                                     std::string_view strPrefix);
  void LoadLastPeriods(const TRegConfigSaver& saver);
  // The process-wide texts and CurrencyString from the view.
  void RefreshCurrencyTexts();

  TTextListMap m_lstDeskID;
  TTextListMap m_lstMEMO;
  std::unordered_map<std::string, TBrokerStrategyType> m_dctStrategyTypes;
  mutable std::mutex m_csSummary;  // a leaf lock over the summary, which host threads change
  // Guarded by m_csSummary. No reference or iterator into it may be used after the lock is
  // released, which is why OperationSummary hands out a copy. As a std::map it is walked in key
  // order.
  std::map<std::string, TOperationSummaryEntry> m_lstAssets;
  // A plain bool and not an atomic one, so the order senders and the save timer may share it only
  // under m_csSummary, together with the map it belongs to.
  bool m_bUpdateSummary = false;
  // Declared after the lock, the map and the flag, and members are destroyed in reverse order, so
  // the timer goes before the data that its tick works on. Keep it below them.
  TVelmarTimer m_SaveSummaryTimer{"TRotConfigManager.m_SaveSummaryTimer"};
  std::vector<std::string> m_lstLastPeriods;

  // Per-ticker order defaults.
  void LoadAssetTickerConfig(const std::string& strKeyName, std::vector<TAssetIdentifier>& lstHandled);

  TListSubscriber<IRotConfigNotifiable> m_lstSubscribers;
  TOrderTicketSettings m_OrderTicket;
  // GetRotConfig returns pointers into this vector. Adding a record can move the storage and
  // clearing it ends the records, so either one invalidates every pointer handed out before.
  std::vector<RotAssetConfigType> m_lstAtivosConfig;
  // These initializers apply from construction until a load or a setter replaces them, so code
  // that runs before LoadAllConfigs sees them and not the user's choices.
  bool m_bSavePassword = true;
  bool m_bConfirmDOMOrder = false;
  bool m_bConfirmDOMCancel = false;
  bool m_bConfirmDOMChange = false;
  bool m_bDefaultConfButton = false;
  // ZaDideverOZO is asked when the object is constructed, and a later change of its answer doesn't
  // reach the field. If it returns true, this confirmation starts off; if false, it starts on. The
  // DOM confirmations above don't depend on it and start off in both cases.
  bool m_bConfirmOrder = !ZaDideverOZO();
  bool m_bConfirmCancel = !ZaDideverOZO();
  bool m_bConfirmChange = !ZaDideverOZO();
  bool m_bConfirmBasket = !ZaDideverOZO();
  bool m_bConfirmMoveToBreakeven = !ZaDideverOZO();
  bool m_bConfirmZerar = !ZaDideverOZO();
  bool m_bConfirmInverter = !ZaDideverOZO();
  bool m_bConfirmCancelAll = !ZaDideverOZO();
  // Starts on whatever ZaDideverOZO returns, unlike its neighbours. It also has a getter but no
  // public setter, so callers can't switch it off through this class.
  bool m_bConfirmOpenOrders = true;
  bool m_bConfirmCancelThenZero = !ZaDideverOZO();
  bool m_bConfirmCancelCriptoOrders = !ZaDideverOZO();
  bool m_bConfirmShortLocate = !ZaDideverOZO();
  bool m_bShowCloseWithOpenOrders = true;
  bool m_bShowConfirmCloseAutoForm = true;
  bool m_bShowCloseWithStrategyRunning = true;
  bool m_bShowCanStartStrategyWarning = true;
  bool m_bShowSendOrderDiffAccount = true;
  bool m_bShowValidateZeroWallet = true;
  bool m_bShowDeleteWallet = false;
  bool m_bShowDeleteLastWallet = false;
  bool m_bShowAccountOrWallet = true;
  bool m_bShowZeroingWarning = false;
  bool m_bConfirmFollowCopy = false;
  bool m_bConfirmPlayCopy = false;
  bool m_bConfirmTransferWallet = !ZaDideverOZO();
  bool m_bConfirmFxOrder = !ZaDideverOZO();
  bool m_bConfirmGraphOrder = !ZaDideverOZO();
  bool m_bConfirmGraphCancel = !ZaDideverOZO();
  bool m_bConfirmGraphChange = !ZaDideverOZO();
  TColor m_clBoletaSellColor = c_clDefaultColor;
  TColor m_clBoletaBuyColor = c_clDefaultColor;
  // Starts at the same constant as the base colour, not at a lighter or darker form of it. The
  // variants differ from the base only after they have been written.
  TColor m_clBoletaSellColorPlus10 = c_clDefaultColor;
  TColor m_clBoletaSellColorPlus20 = c_clDefaultColor;
  TColor m_clBoletaSellColorMinus10 = c_clDefaultColor;
  TColor m_clBoletaSellColorMinus20 = c_clDefaultColor;
  TColor m_clBoletaBuyColorPlus10 = c_clDefaultColor;
  TColor m_clBoletaBuyColorPlus20 = c_clDefaultColor;
  TColor m_clBoletaBuyColorMinus10 = c_clDefaultColor;
  TColor m_clBoletaBuyColorMinus20 = c_clDefaultColor;
  TColor m_clBookOfferColor = c_clDefaultColor;
  TColor m_clTimesTradesColor = c_clDefaultColor;
  bool m_bGraphicOrders = true;
  bool m_bGraphicPosition = true;
  bool m_bGraphicDragPosition = true;
  bool m_bGraphicClosePosition = true;
  bool m_bGraphicCoverPoint = true;
  bool m_bGraphicObjectives = true;
  bool m_bGraphicTrades = false;
  bool m_bPreviewOCOOrders = true;
  bool m_bPreviewOCODOM = true;
  bool m_bGraphicAccountOnly = true;
  bool m_bGraphicOperatorOnly = true;
  std::int32_t m_nTradesArrowSize = 0;
  std::int32_t m_nTradesDays = 0;
  bool m_bEnableTradesDays = false;
  bool m_bColorBookOffers = true;
  bool m_bColorTimesTrades = true;
  TFullLineColorType m_flcFullLineColor = TFullLineColorType::flcOrderStatus;
  TColor m_clOpenOrderColor = c_clDefaultColor;
  TColor m_clExecOrderColor = c_clDefaultColor;
  TColor m_clParcOrderColor = c_clDefaultColor;
  TColor m_clCancOrderColor = c_clDefaultColor;
  TColor m_clRejecOrderColor = c_clDefaultColor;
  TColor m_clRecvOrderColor = c_clDefaultColor;
  TColor m_clWaitOrderColor = c_clDefaultColor;
  TColor m_clSuspOrderColor = c_clDefaultColor;
  TColor m_clProcOrderColor = c_clDefaultColor;
  TColor m_clOtherOrderColor = c_clDefaultColor;
  TColor m_clExpOrderColor = c_clDefaultColor;
  bool m_bExecAlarm = true;
  bool m_bExecEventGraphic;  // the developer-mode flag at creation
  bool m_bPasswordExpired = false;
  // Starts true while m_bPasswordExpired starts false, so the state at start-up reads as not
  // expired with the alert already given. Code that wants an alert has to set this to false.
  bool m_bPasswordAlerted = true;
  TAccountDescription m_AccountDesc;
  std::string m_strLastStrategy;
  bool m_bLastMarket = false;
  // Starts at zero, whereas m_dtValidityDefaultDate starts at the server's date. Before a value is
  // loaded or set, this field therefore holds no usable date.
  TDateTime m_dtLastValidity = 0;
  bool m_bShowLoginMessage = false;
  bool m_bHideBroker = false;
  bool m_bHideAccountNumber = false;
  bool m_bHideAccountTitular = false;
  bool m_bHideTotalResult = false;
  bool m_bUseOppositeValues = false;
  bool m_bUseBrokerageValues = true;
  bool m_bUseResultPtsAvg = true;
  bool m_bBlockOrders = true;
  bool m_bSendGraphicOrders = true;
  bool m_bUseGraphicAutoStop = false;
  bool m_bGraphicAutoStopByBook = true;
  std::int32_t m_nGraphicAutoStopLevels = 0;
  bool m_bBidAskViewPosition = false;
  bool m_bViewAvgPosition = true;
  bool m_bViewPosition = true;
  bool m_bOpenResViewPosition = true;
  bool m_bDayResPosition = true;
  bool m_bTotalResPosition = true;
  bool m_bViewMargin = true;
  bool m_bBuySellStopButton = true;
  bool m_bBuySellButton = true;
  bool m_bBuySellMarketButton = true;
  bool m_bBuyAskSellBidButton = false;
  bool m_bBuyBidSellAskButton = false;
  bool m_bCancelInvertButton = true;
  bool m_bCancelZeroButton = true;
  bool m_bCancelInvertCriptoButton = true;
  bool m_bStrategy = true;
  bool m_bPreDefValues = true;
  bool m_bMorePreDefValues = false;
  bool m_bPriceStopOffset = true;
  bool m_bValidity = false;
  bool m_bPreDefValuesTotal = false;
  std::int32_t m_bPreDefValuesTotalOp = 0;  // a number, whatever its name says
  std::int32_t m_nPreDefValuesOp = 0;
  std::uint8_t m_pcPreDefCurrencyTotal;  // by the user's country
  bool m_bPreDefStrategies = false;
  std::int32_t m_nPreDefStrategiesQtd = 0;
  // The six starting totals rise from 20 to 1000, but each is a separate preference with its own
  // value. After the user has edited them they may be equal or out of order, so don't search them
  // as a sorted list.
  std::int32_t m_nTot = 20;
  std::int32_t m_nTot2 = 50;
  std::int32_t m_nTot3 = 100;
  std::int32_t m_nTot4 = 250;
  std::int32_t m_nTot5 = 500;
  std::int32_t m_nTot6 = 1000;
  std::string m_strPreDefStrat1;
  std::string m_strPreDefStrat2;
  std::string m_strPreDefStrat3;
  std::string m_strPreDefStrat4;
  bool m_bIsChartTradingOnLeft = false;
  TColor m_clChartTradingColor = c_clDefaultColor;
  bool m_bUpdateAvgPositionPrice = false;
  bool m_bPreventAccWheelChange = false;
  std::int32_t m_nGraphicOrdersAlign = 1;
  std::int32_t m_nGraphicOCOAlign = 1;
  bool m_bFirstStatusFormShow = true;
  bool m_bFirstZeroSwing = true;
  bool m_bAuctionWarn = false;
  bool m_bConfirmAddOCOPosition = true;
  bool m_bHasOfficeOrManagerAccount = false;
  std::uint8_t m_pcCurrency = 1;  // the default currency
  // Derived from m_pcCurrency through RefreshCurrencyTexts. Writing the code without that refresh
  // would leave the old text here and in the process-wide texts.
  std::string m_strCurrency;
  TPositionType m_ptPosition = TPositionType::ptConsolidated;
  std::int64_t m_nCurrencyQtdDigits = 2;
  TDailyResultType m_ctDailyResultType = TDailyResultType::drIntraDaily;
  bool m_bCheckMarketFrac = true;
  bool m_bStopAtMarket = false;
  bool m_bConfirmStopTurnOff = true;
  bool m_bShowOnlyPositonAsset = false;
  bool m_bShowOnlyPercResult = false;
  TResultMode m_rmResultDisplayMode = TResultMode::rmAuto;
  bool m_bHasManualOCO = true;
  bool m_bLanguageStrategyAdvancedOptions = false;
  bool m_bRobotStartPage = true;
  bool m_bPreDefValuesDOM = false;
  std::int32_t m_nPreDefValuesOpDOM = 0;
  bool m_bPreDefValuesTotalDOM = false;
  std::int32_t m_nPreDefValuesTotalOpDOM = 0;
  bool m_bEnableRotPopupsHalvardOrQuillon = false;
  // Within the range of a byte, whose largest value is 255, so the mark for no validity needs no
  // second field. Keep the type unsigned, since 200 would not fit in a signed byte.
  std::uint8_t m_btfValidityDefault = 200;  // no validity
  bool m_bValidityDefaultEnable = false;
  TDateTime m_dtValidityDefaultDate;  // the server's date at creation
  bool m_bDefaultAccountEnabled = false;
  // Starts as an explicit empty description. DefaultAccDesc returns it even while
  // m_bDefaultAccountEnabled is false, so a caller needs both: the flag to know whether a default
  // is wanted, and the description to know which account it is.
  TAccountDescription m_DefaultAccountDescription = TAccountDescription::Empty();
  bool m_bHasSetTovarDayTrade = false;
  bool m_bMaxDefaultQtdEnabled = false;
  bool m_bDefaultQtdEnabled = false;
  double m_nMaxQtd = 10000;
  double m_nQtdDefault = 100;
  bool m_bDefaultRouteEnabled = false;
  // May be empty or left over from an earlier choice while m_bDefaultRouteEnabled is false. The
  // flag and not the text says whether a default route applies.
  std::string m_strDefaultRoute;
  bool m_bSaveTabInfo = false;
  bool m_bOpenWithMemoDeskEmpty = false;
  TCopilotType m_cotCopilotType = TCopilotType::cotBoth;
  TCopilotConfirm m_comCopilotConfirm = TCopilotConfirm::comOnlyOne;
  bool m_bFirstTimeCopilot = true;
  // patAll is both the starting value and the fallback for a value of 6 or more, so a number
  // outside the known range gives the widest choice of accounts and not an invalid enum value.
  TPopulateAccountType m_patLastPopulateAccountType = TPopulateAccountType::patAll;
  bool m_bShowDeleteServerRiskConfig = false;
  bool m_bUseRiskLocalValidation = true;
  bool m_bForceBrokerageClean = false;
  bool m_bReloadBrokerageFromReg = false;
  bool m_bShowVirtualAverageChart = true;
  bool m_bShowVirtualAverageSuperDOM = true;
  bool m_bShowChartTradingOrderPreview = false;
  bool m_bShowOrderStopPreviewChart = true;
  bool m_bDefaultPositionSizeCalc = false;
  bool m_bDefaultPreviewOrder = false;
  bool m_bDefaultAccountSizeCustom = false;
  bool m_bPositionSizeCalcVisible = true;
  bool m_bShowPositionChart = true;
  std::int32_t m_nDecimalDigits = 2;
};

}  // namespace velmar

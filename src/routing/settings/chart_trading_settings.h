// What the chart-trading panel shows and which buttons it has, each kept in the registry below its own key. Part
// of the routing preferences, which own it and read it at load.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "model/market/display_types.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"
#include "routing/settings/rot_setting.h"

namespace velmar {

class TRegConfigSaver;
class TRotConfigManager;

class TChartTradingSettings {
 public:
  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);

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
  // Its setter changes nothing.
  bool CancelInvertCriptoButton() const { return m_bCancelInvertCriptoButton; }
  void SetCancelInvertCriptoButton(bool) {}

 private:
  using TSelf = TChartTradingSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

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
  bool m_bPriceStopOffset = true;
};

}  // namespace velmar

/*
 * Maps the chart-trading panel's switches to registry values under the CT key, through one table
 * shared by loading and storing. ReadSettings fills the members from it, and Store looks up a
 * changed member's row in it.
 */
#include "routing/settings/chart_trading_settings.h"

#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TChartTradingSettings;

}  // namespace

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TChartTradingSettings::Settings() {
  using enum TRotKey;
  // No row carries a default of its own, so the initializers in the header matter: false for
  // m_bBidAskViewPosition, m_bBuyAskSellBidButton and m_bBuyBidSellAskButton, true for the others.
  // m_bCancelInvertCriptoButton has an empty setter, so only ReadSettings can change it.
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bViewAvgPosition, CT, "ViewAvgPosition", c_Current},
      {&G::m_bViewPosition, CT, "ViewPosition", c_Current},
      {&G::m_bOpenResViewPosition, CT, "OpenResViewPosition", c_Current},
      {&G::m_bDayResPosition, CT, "DayResPosition", c_Current},
      {&G::m_bTotalResPosition, CT, "TotalResPosition", c_Current},
      {&G::m_bViewMargin, CT, "ViewMargin", c_Current},
      {&G::m_bBuySellStopButton, CT, "BuySellStopButton", c_Current},
      {&G::m_bBuySellButton, CT, "BuySellButton", c_Current},
      {&G::m_bBuySellMarketButton, CT, "BuySellMarketButton", c_Current},
      {&G::m_bCancelInvertButton, CT, "CancelInvertButton", c_Current},
      {&G::m_bCancelZeroButton, CT, "CancelZeroButton", c_Current},
      {&G::m_bCancelInvertCriptoButton, CT, "CancelInvertCriptoButton", c_NoStore},
      {&G::m_bStrategy, CT, "Strategy", c_Current},
      {&G::m_bPreDefValues, CT, "PreDefValues", c_Current},
      {&G::m_bPriceStopOffset, CT, "PriceStopOffset", c_Current},
      {&G::m_bBidAskViewPosition, CT, "BidAskViewPosition", c_Current},
      {&G::m_bBuyAskSellBidButton, CT, "BuyAskSellBidButton", c_Current},
      {&G::m_bBuyBidSellAskButton, CT, "BuyBidSellAskButton", c_Current},
  };
  // The span points into a static array, so it stays valid after the return.
  return c_arSettings;
}

template <class T>
bool TChartTradingSettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// One instantiation is enough while every setting here is a bool.
template bool TChartTradingSettings::Store(bool G::*, bool);

void TChartTradingSettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

}  // namespace velmar

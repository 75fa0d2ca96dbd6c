/*
 * Ties each chart order member to its registry name and default in one table, which both loading
 * and storing go through. Setters reach the registry through Store, while ReadSettings fills the
 * members directly. SetGraphicTrades is written by hand because turning the trades on must also
 * request their history.
 */
#include "routing/settings/chart_order_settings.h"

#include "routing/settings/rot_config_manager.h"
#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TChartOrderSettings;

}  // namespace

// Keeps a reference, so the manager must outlive this object; it serves only to reach the routing
// services.
TChartOrderSettings::TChartOrderSettings(TRotConfigManager& Manager) : m_Manager(Manager) {}

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TChartOrderSettings::Settings() {
  using enum TRotKey;
  // A default here can differ from the member's initializer: m_nTradesArrowSize starts at 0 but
  // has Is(1), and m_bGraphicCoverPoint starts true but has Is(0). What a getter returns before
  // loading may therefore change after it.
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bGraphicOrders, R, "Graphic_Orders", Is(1)},
      {&G::m_bGraphicPosition, R, "Graphic_Position", Is(1)},
      {&G::m_bGraphicDragPosition, R, "Graphic_Drag_Position", Is(1)},
      {&G::m_bGraphicClosePosition, R, "Graphic_Close_Position", Is(1)},
      {&G::m_bGraphicObjectives, R, "Graphic_Objectives", Is(1)},
      {&G::m_bPreviewOCOOrders, R, "Preview_OCO_Orders", Is(1)},
      {&G::m_bPreviewOCODOM, R, "Preview_OCO_DOM", Is(1)},
      {&G::m_bGraphicCoverPoint, R, "Graphic_CoverPoint", Is(0)},
      {&G::m_bGraphicTrades, R, "Graphic_Trades", Is(0)},
      {&G::m_bEnableTradesDays, R, "Graphic_Enable_Trades_Days", Is(0)},
      {&G::m_bGraphicAccountOnly, R, "Graphic_Account_Only", c_Current},
      {&G::m_bGraphicOperatorOnly, R, "GraphicOperatorOnly", c_Current},
      {&G::m_bBlockOrders, R, "BlockOrders", c_Current},
      {&G::m_bSendGraphicOrders, R, "SendGraphicOrders", c_Current},
      {&G::m_bGraphicAutoStopByBook, R, "GraphicAutoStopByBook", c_Current},
      {&G::m_bUseGraphicAutoStop, R, "UseGraphicAutoStop", c_Current},
      {&G::m_bPreventAccWheelChange, R, "PreventAccWheelChange", c_NotRead},
      {&G::m_nTradesArrowSize, R, "Graphic_Trades_Arrow_Size", Is(1)},
      {&G::m_nTradesDays, R, "Graphic_Trades_Days", Is(1)},
      {&G::m_nGraphicOrdersAlign, R, "Graphic_Orders_Align", Is(1)},
      {&G::m_nGraphicOCOAlign, R, "Graphic_OCO_Align", Is(1)},
      {&G::m_nGraphicAutoStopLevels, R, "GraphicAutoStopLevels", c_Current},
  };
  return c_arSettings;
}

// The type_identity_t keeps the value out of deduction, so T comes from the member pointer alone
// and the value converts to it.
template <class T>
bool TChartOrderSettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// The template's body is visible only in this file, so each setting type needs an explicit
// instantiation for callers elsewhere to link. A setting of a new type needs its own line here.
template bool TChartOrderSettings::Store(bool G::*, bool);
template bool TChartOrderSettings::Store(std::int32_t G::*, std::int32_t);

void TChartOrderSettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

// The trades drawn on the chart come from each account's trade history, which is asked only while they are shown.
void TChartOrderSettings::SetGraphicTrades(bool value) {
  // The new value is stored before any request goes out. Turning the trades off, or a Store that
  // returns false, ends here; without routing services the setting is kept but nothing is
  // requested.
  if (!Store(&G::m_bGraphicTrades, value) || !value) return;
  if (const IRotSettingsServices* routing = m_Manager.RoutingServices()) routing->RequestTradeHistories();
}

}  // namespace velmar

/*
 * Ties the order ticket's fields to their registry names and defaults through one table, which
 * loading and storing both use. ReadSettings passes the whole table to the shared reader, and
 * Store passes it with a pointer to the field that changes. The quantity option stands outside the
 * table, because MigrateQtdOption has to choose between two stored forms of it.
 */
#include "routing/settings/order_ticket_settings.h"

#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TOrderTicketSettings;

}  // namespace

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TOrderTicketSettings::Settings() {
  using enum TRotKey;
  // The default in a row is separate from the member's initializer: m_nBoletaTop starts at 0, but
  // its row gives 270 for a missing entry. Until ReadSettings has run, the getters return the
  // initializers. The names identify values already stored, so renaming one loses the user's
  // choice.
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bShowBoletaBook, R, "Show_Boleta_Book", Is(1)},
      {&G::m_bShowBoletaHeader, R, "Show_Boleta_Header", Is(1)},
      {&G::m_bShowBoletaTabs, R, "Show_Boleta_Tabs", Is(1)},
      {&G::m_bShowAdvancedSettings, R, "ShowAdvancedSettings", Is(1)},
      {&G::m_bShowAccount, R, "ShowAccount", Is(1)},
      {&G::m_bShowOrderToolBar, R, "Show_Order_ToolBar", Is(1)},
      {&G::m_bShowOrderListTabs, R, "ShowOrderListTabs", Is(1)},
      {&G::m_bShareOrderDayTrade, R, "ShareOrderDayTrade", Is(1)},
      {&G::m_bInvertBoletaSide, R, "Invert_Boleta_Side", c_Current},
      {&G::m_bSendAndClose, R, "Send_And_Close", Is(0)},
      {&G::m_bBoletasOnTop, R, "BoletasOnTop", Is(0)},
      {&G::m_bUseBuySellBoleta, R, "Use_Buy_Sell_Boleta", Is(0)},
      {&G::m_bShowOrderShortCutTB, R, "Show_Order_Shortcut_ToolBar", Is(0)},
      {&G::m_bVisibilityModify, R, "VisibilityModify", Is(0)},
      {&G::m_bBoletaFormFree, R, "Boleta_Form_Free", Is(0)},
      {&G::m_bBoletaDTFormFree, R, "BoletaDT_Form_Free", Is(0)},
      {&G::m_bOpenBoletaEmpty, R, "Open_Boleta_Empty", c_Current},
      {&G::m_bCustomBoletaQtd, R, "Custom_Boleta_Qtd", c_Current},
      {&G::m_bCustomBoletaFastEdit, R, "Custom_Boleta_Fast_Edit", c_Current},
      {&G::m_bCustomOrderListFastEdit, R, "Custom_OrderList_Fast_Edit", c_Current},
      {&G::m_bIcebergExpanded, R, "Iceberg_Expanded", c_Current},
      {&G::m_bBoletaExpanded, R, "Boleta_Expanded", {TAbsent::FreshInstall}},
      {&G::m_nBoletaActualTab, R, "Actual_Boleta_Tab", Is(0)},
      {&G::m_nBoletaTop, R, "Boleta_Top", Is(270)},
      {&G::m_nBoletaDTTop, R, "BoletaDT_Top", Is(270)},
      {&G::m_nBoletaEditTop, R, "BoletaEdit_Top", Is(270)},
      {&G::m_nBoletaLeft, R, "Boleta_Left", Is(600)},
      {&G::m_nBoletaDTLeft, R, "BoletaDT_Left", Is(600)},
      {&G::m_nBoletaEditLeft, R, "BoletaEdit_Left", Is(600)},
      {&G::m_otOneClickType, R, "One_Click_Trading", Is(2)},
      {&G::m_ftBoletaFocusType, R, "Boleta_Focus", Is(2)},
      {&G::m_btBoletaType, R, "Mini_Boleta", Is(0)},
      {&G::m_bpBoletaBuyPrice, R, "BoletaBuyPrice", c_Current},
      {&G::m_bpBoletaSellPrice, R, "BoletaSellPrice", c_Current},
      {&G::m_bqoCustomBoletaQtdOption, R, "Custom_Boleta_Qtd_Option", c_Current},
  };
  return c_arSettings;
}

template <class T>
bool TOrderTicketSettings::Store(T G::*field, std::type_identity_t<T> value) {
  // T is deduced from `field` alone, so `value` converts to the field's type.
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// The template's body is visible only in this source file, so a field type that callers elsewhere
// store needs its instantiation here, or the link fails.
template bool TOrderTicketSettings::Store(TBoletaFocusType G::*, TBoletaFocusType);
template bool TOrderTicketSettings::Store(TBoletaPriceType G::*, TBoletaPriceType);
template bool TOrderTicketSettings::Store(TBoletaType G::*, TBoletaType);
template bool TOrderTicketSettings::Store(TOneClickTradingType G::*, TOneClickTradingType);
template bool TOrderTicketSettings::Store(bool G::*, bool);
template bool TOrderTicketSettings::Store(std::int32_t G::*, std::int32_t);

void TOrderTicketSettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

void TOrderTicketSettings::MigrateQtdOption(const TRegConfigSaver& saver) {
  const std::string& path = saver.RegPath().Key().Path();
  // The presence of the old entry decides, not its value: a stored false is still taken over, as
  // 1, and a stored true becomes 2.
  if (RegistryEntryExists(path, "Send_Qtd_Boleta")) {
    m_bqoBoletaQtdOption = saver.LoadConfig("Send_Qtd_Boleta", false) ? 2 : 1;
    // The new entry is written before the old one is deleted, so stopping in between loses nothing
    // and the next call converts again. Once the old entry is gone, later calls take the other
    // branch and load the 1 or 2 written here.
    WriteRegInteger(path, "Boleta_Qtd_Option", m_bqoBoletaQtdOption);
    DeleteRegValue(path, "Send_Qtd_Boleta");
  } else {
    m_bqoBoletaQtdOption = static_cast<std::uint8_t>(saver.LoadConfig("Boleta_Qtd_Option", m_bqoBoletaQtdOption));
  }
}

}  // namespace velmar

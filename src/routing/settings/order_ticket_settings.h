// How the order ticket looks, where it opens and what it starts from, each kept in the registry below the routing
// key. Part of the routing preferences, which own it and read it at load.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "model/market/display_types.h"
#include "routing/settings/rot_setting.h"

namespace velmar {

class TRegConfigSaver;
class TRotConfigManager;

class TOrderTicketSettings {
 public:
  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);
  // The quantity option, taken over from the old yes-or-no choice of sending the quantity when that is still stored.
  void MigrateQtdOption(const TRegConfigSaver& saver);

  VELMAR_ROT_SETTING(bool, ShowBoletaBook, m_bShowBoletaBook)
  VELMAR_ROT_SETTING(bool, ShowBoletaHeader, m_bShowBoletaHeader)
  VELMAR_ROT_SETTING(bool, ShowBoletaTabs, m_bShowBoletaTabs)
  VELMAR_ROT_SETTING(bool, ShowAdvancedSettings, m_bShowAdvancedSettings)
  VELMAR_ROT_SETTING(bool, ShowAccount, m_bShowAccount)
  VELMAR_ROT_SETTING(bool, ShowOrderToolBar, m_bShowOrderToolBar)
  VELMAR_ROT_SETTING(bool, ShowOrderListTabs, m_bShowOrderListTabs)
  VELMAR_ROT_SETTING(bool, ShareOrderDayTrade, m_bShareOrderDayTrade)
  VELMAR_ROT_SETTING(bool, InvertBoletaSide, m_bInvertBoletaSide)
  VELMAR_ROT_SETTING(bool, SendAndClose, m_bSendAndClose)
  VELMAR_ROT_SETTING(bool, UseBuySellBoleta, m_bUseBuySellBoleta)
  VELMAR_ROT_SETTING(bool, ShowOrderShortCutToolBar, m_bShowOrderShortCutTB)
  VELMAR_ROT_SETTING(bool, VisibilityModify, m_bVisibilityModify)
  VELMAR_ROT_SETTING(bool, BoletaFormFree, m_bBoletaFormFree)
  VELMAR_ROT_SETTING(bool, BoletaDTFormFree, m_bBoletaDTFormFree)
  VELMAR_ROT_SETTING(bool, OpenBoletaEmpty, m_bOpenBoletaEmpty)
  VELMAR_ROT_SETTING(bool, CustomBoletaQtd, m_bCustomBoletaQtd)
  VELMAR_ROT_SETTING(bool, CustomBoletaFastEdit, m_bCustomBoletaFastEdit)
  VELMAR_ROT_SETTING(bool, CustomOrderListFastEdit, m_bCustomOrderListFastEdit)
  VELMAR_ROT_SETTING(bool, IcebergExpanded, m_bIcebergExpanded)
  VELMAR_ROT_SETTING(bool, BoletaExpanded, m_bBoletaExpanded)
  VELMAR_ROT_SETTING(std::int32_t, ActualBoletaTab, m_nBoletaActualTab)
  VELMAR_ROT_SETTING(std::int32_t, BoletaTop, m_nBoletaTop)
  VELMAR_ROT_SETTING(std::int32_t, BoletaDTTop, m_nBoletaDTTop)
  VELMAR_ROT_SETTING(std::int32_t, BoletaEditTop, m_nBoletaEditTop)
  VELMAR_ROT_SETTING(std::int32_t, BoletaLeft, m_nBoletaLeft)
  VELMAR_ROT_SETTING(std::int32_t, BoletaDTLeft, m_nBoletaDTLeft)
  VELMAR_ROT_SETTING(std::int32_t, BoletaEditLeft, m_nBoletaEditLeft)
  VELMAR_ROT_SETTING(TOneClickTradingType, OneClickType, m_otOneClickType)
  VELMAR_ROT_SETTING(TBoletaFocusType, BoletaFocusType, m_ftBoletaFocusType)
  VELMAR_ROT_SETTING(TBoletaType, BoletaType, m_btBoletaType)
  VELMAR_ROT_SETTING(TBoletaPriceType, BoletaBuyPrice, m_bpBoletaBuyPrice)
  VELMAR_ROT_SETTING(TBoletaPriceType, BoletaSellPrice, m_bpBoletaSellPrice)
  // Set only by the loader.
  std::uint8_t BoletaQtdOption() const { return m_bqoBoletaQtdOption; }
  std::uint8_t CustomBoletaQtdOption() const { return m_bqoCustomBoletaQtdOption; }
  // Its setter changes nothing.
  bool BoletasOnTop() const { return m_bBoletasOnTop; }
  void SetBoletasOnTop(bool) {}

 private:
  using TSelf = TOrderTicketSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  bool m_bShowBoletaBook = true;
  bool m_bShowBoletaHeader = true;
  bool m_bShowBoletaTabs = true;
  std::int32_t m_nBoletaActualTab = 0;
  bool m_bBoletaExpanded = false;
  bool m_bBoletaFormFree = false;
  std::int32_t m_nBoletaTop = 0;
  std::int32_t m_nBoletaLeft = 0;
  bool m_bBoletaDTFormFree = false;
  std::int32_t m_nBoletaDTTop = 0;
  std::int32_t m_nBoletaDTLeft = 0;
  std::int32_t m_nBoletaEditTop = 0;
  std::int32_t m_nBoletaEditLeft = 0;
  TOneClickTradingType m_otOneClickType = TOneClickTradingType::otMouseMiddle;
  TBoletaFocusType m_ftBoletaFocusType = TBoletaFocusType::ftPrice;
  TBoletaType m_btBoletaType = TBoletaType::btNormal;
  bool m_bInvertBoletaSide = true;
  bool m_bOpenBoletaEmpty = false;
  std::uint8_t m_bqoBoletaQtdOption = 1;
  bool m_bCustomBoletaQtd = false;
  std::uint8_t m_bqoCustomBoletaQtdOption = 1;
  bool m_bCustomBoletaFastEdit = false;
  bool m_bCustomOrderListFastEdit = false;
  bool m_bIcebergExpanded = false;
  bool m_bSendAndClose = false;
  bool m_bUseBuySellBoleta = false;
  bool m_bShowOrderToolBar = true;
  bool m_bShowOrderShortCutTB = false;
  bool m_bVisibilityModify = false;
  bool m_bShowOrderListTabs = true;
  bool m_bBoletasOnTop = false;
  bool m_bShowAccount = true;
  bool m_bShowAdvancedSettings = true;
  TBoletaPriceType m_bpBoletaBuyPrice = TBoletaPriceType::bpLast;
  TBoletaPriceType m_bpBoletaSellPrice = TBoletaPriceType::bpLast;
  bool m_bShareOrderDayTrade = true;
};

}  // namespace velmar

// How orders, positions and trades are drawn and handled on the chart, and its automatic stop, each kept in the
// registry below the routing key. Part of the routing preferences, which own it and read it at load.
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

class TChartOrderSettings {
 public:
  explicit TChartOrderSettings(TRotConfigManager& Manager);

  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);
  // The loader turns it on without reading it.
  void SetLoadedPreventAccWheelChange() { m_bPreventAccWheelChange = true; }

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

 private:
  using TSelf = TChartOrderSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  TRotConfigManager& m_Manager;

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
  bool m_bBlockOrders = true;
  bool m_bSendGraphicOrders = true;
  bool m_bUseGraphicAutoStop = false;
  bool m_bGraphicAutoStopByBook = true;
  std::int32_t m_nGraphicAutoStopLevels = 0;
  bool m_bPreventAccWheelChange = false;
  std::int32_t m_nGraphicOrdersAlign = 1;
  std::int32_t m_nGraphicOCOAlign = 1;
};

}  // namespace velmar

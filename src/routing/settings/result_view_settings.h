// How results and positions are counted and shown: brokerage, averages, what is hidden, the position type, the
// position-size calculator's defaults. Each is kept in the registry below the routing key; part of the routing
// preferences, which own it, read it at load and refresh the accounts and views when one of these changes.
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

class TResultViewSettings {
 public:
  explicit TResultViewSettings(TRotConfigManager& Manager);

  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);
  // VelmarPositionType, which the loader reads after the currency, logs and reports.
  void ReadPositionType(const TRegConfigSaver& saver);

  VELMAR_ROT_SETTING(bool, ExecAlarm, m_bExecAlarm)
  VELMAR_ROT_SETTING(bool, DefaultPositionSizeCalc, m_bDefaultPositionSizeCalc)
  VELMAR_ROT_SETTING(bool, DefaultPreviewOrder, m_bDefaultPreviewOrder)
  VELMAR_ROT_SETTING(bool, DefaultAccountSizeCustom, m_bDefaultAccountSizeCustom)
  VELMAR_ROT_SETTING(bool, ShowDeleteServerRiskConfig, m_bShowDeleteServerRiskConfig)
  VELMAR_ROT_SETTING(bool, ShowChartTradingOrderPreview, m_bShowChartTradingOrderPreview)
  VELMAR_ROT_SETTING(bool, UseOppositeValues, m_bUseOppositeValues)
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
  bool ShowOnlyPositonAsset() const { return m_bShowOnlyPositonAsset; }
  void SetShowOnlyPositonAsset(bool value);
  // Its setter changes nothing.
  bool UseStopAtMarket() const { return m_bStopAtMarket; }
  void SetUseStopAtMarket(bool) {}
  TPositionType PositionType() const { return m_ptPosition; }

 private:
  using TSelf = TResultViewSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  TRotConfigManager& m_Manager;

  bool m_bExecAlarm = true;
  bool m_bHideBroker = false;
  bool m_bHideAccountNumber = false;
  bool m_bHideAccountTitular = false;
  bool m_bHideTotalResult = false;
  bool m_bUseOppositeValues = false;
  bool m_bUseBrokerageValues = true;
  bool m_bUseResultPtsAvg = true;
  bool m_bUpdateAvgPositionPrice = false;
  TPositionType m_ptPosition = TPositionType::ptConsolidated;
  bool m_bStopAtMarket = false;
  bool m_bShowOnlyPositonAsset = false;
  bool m_bShowDeleteServerRiskConfig = false;
  bool m_bShowChartTradingOrderPreview = false;
  bool m_bDefaultPositionSizeCalc = false;
  bool m_bDefaultPreviewOrder = false;
  bool m_bDefaultAccountSizeCustom = false;
};

}  // namespace velmar

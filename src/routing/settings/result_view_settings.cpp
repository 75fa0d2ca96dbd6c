/*
 * Loads and stores the choices on how results and positions are shown, and passes changes on to
 * the routing preferences. Setters defined here call Store first and go on only when it returns
 * true, so setting the same value again causes no refresh, subscription or log line. The follow-up
 * work runs through the manager, which by then can read the new value from this object. The
 * position type is read on its own, outside the table.
 */
#include "routing/settings/result_view_settings.h"

#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "routing/settings/rot_config_manager.h"
#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TResultViewSettings;

}  // namespace

// Only binds the reference and calls nothing on the manager, which must outlive this object.
TResultViewSettings::TResultViewSettings(TRotConfigManager& Manager) : m_Manager(Manager) {}

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TResultViewSettings::Settings() {
  using enum TRotKey;
  // The position type has no row, so ReadSettings leaves it alone. The row of m_bStopAtMarket
  // matters for loading only, as its public setter is empty.
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bUseBrokerageValues, R, "UseBrokerageValues", c_Current},
      {&G::m_bUseResultPtsAvg, R, "UseResultPtsAvg", c_Current},
      {&G::m_bExecAlarm, R, "Exec_Alarm", c_Current},
      {&G::m_bHideBroker, R, "HideBroker", c_Current},
      {&G::m_bHideTotalResult, R, "HideTotalResult", c_Current},
      {&G::m_bUseOppositeValues, R, "UseOppositeValues", c_Current},
      {&G::m_bUpdateAvgPositionPrice, R, "UpdateAvgPositionPrice", c_Current},
      {&G::m_bStopAtMarket, R, "StopAtMarket", c_Current},
      {&G::m_bShowOnlyPositonAsset, R, "ShowOnlyPositonAsset", c_Current},
      {&G::m_bDefaultPositionSizeCalc, R, "DefaultPositionSizeCalc", c_Current},
      {&G::m_bDefaultPreviewOrder, R, "DefaultPreviewOrder", c_Current},
      {&G::m_bDefaultAccountSizeCustom, R, "DefaultAccountSizeCustom", c_Current},
      {&G::m_bHideAccountNumber, R, "HideAccountNumber", Is(0)},
      {&G::m_bHideAccountTitular, R, "HideAccountTitular", Is(0)},
      {&G::m_bShowDeleteServerRiskConfig, R, "ShowDeleteServerRiskConfig", Is(0)},
      {&G::m_bShowChartTradingOrderPreview, R, "ShowChartTradingOrderPreview", Is(0)},
  };
  return c_arSettings;
}

template <class T>
bool TResultViewSettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

template bool TResultViewSettings::Store(bool G::*, bool);

void TResultViewSettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

void TResultViewSettings::SetHideBroker(bool value) {
  // The result of Store is the guard against needless refreshes; the other hide setters follow the
  // same pattern.
  if (Store(&G::m_bHideBroker, value)) m_Manager.NotifyRefreshConfig();
}

void TResultViewSettings::SetHideAccountNumber(bool value) {
  if (Store(&G::m_bHideAccountNumber, value)) m_Manager.NotifyRefreshConfig();
}

void TResultViewSettings::SetHideAccountTitular(bool value) {
  if (Store(&G::m_bHideAccountTitular, value)) m_Manager.NotifyRefreshConfig();
}

void TResultViewSettings::SetHideTotalResult(bool value) {
  if (Store(&G::m_bHideTotalResult, value)) m_Manager.NotifyRefreshConfig();
}

void TResultViewSettings::SetUseBrokerageValues(bool value) {
  if (!Store(&G::m_bUseBrokerageValues, value)) return;
  // Both calls come after Store, so that they work with the new choice. SetUpdateAvgPositionPrice
  // makes the same two calls in the opposite order.
  m_Manager.SubscribeBrokerPositions();
  m_Manager.RefreshAccountsBrokerage();
  // The log texts carry the manager's name, not this class's, so search the log for that.
  AppendLogRoteamento("TRotConfigManager.SetUseBrokerageValues={}", BoolToLogText(value));
}

void TResultViewSettings::SetUseResultPtsAvg(bool value) {
  if (!Store(&G::m_bUseResultPtsAvg, value)) return;
  AppendLogRoteamento("TRotConfigManager.SetUseUseResultPtsAvg={}", BoolToLogText(value));
  // Without routing services the choice is still stored and logged; only the position update is
  // left out.
  if (IRotSettingsServices* routing = m_Manager.RoutingServices()) routing->PositionChange();
}

// The position subscription carries the choice, so it is made again.
void TResultViewSettings::SetUpdateAvgPositionPrice(bool value) {
  if (!Store(&G::m_bUpdateAvgPositionPrice, value)) return;
  m_Manager.RefreshAccountsBrokerage();
  m_Manager.SubscribeBrokerPositions();
}

void TResultViewSettings::SetShowOnlyPositonAsset(bool value) {
  if (!Store(&G::m_bShowOnlyPositonAsset, value)) return;
  // No refresh goes out from here, so a view sees the change when it next asks.
  AppendLogRoteamento("TRotConfigManager.SetShowOnlyPositonAsset={}", BoolToLogText(value));
}

void TResultViewSettings::ReadPositionType(const TRegConfigSaver& saver) {
  // A missing entry gives 2. Nothing else in this class assigns the type after its initializer,
  // and there is no setter.
  m_ptPosition = static_cast<TPositionType>(saver.LoadConfig("VelmarPositionType", std::int32_t{2}));
  AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : DayTradeMode={}",
                      BoolToLogText(m_ptPosition == TPositionType::ptIntraday));
  SendStatistic(TVelmarStatisticType::stPositionType, ToString(m_ptPosition));
}

}  // namespace velmar

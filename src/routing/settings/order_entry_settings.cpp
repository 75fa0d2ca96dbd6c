/*
 * Loads the order-entry preferences from the registry and writes each one back as its setter
 * changes it. Most values pass through the table: ReadSettings walks it, and Store uses it to save
 * one field. The account and the last validity date have no row and are read by their own methods
 * afterwards. Some setters go further once the new value is in place, clearing the routing
 * password or asking the manager to refresh accounts, positions and views, so code run by those
 * calls already sees the new value.
 */
#include "routing/settings/order_entry_settings.h"

#include "logging/log.h"
#include "platform/number_text.h"
#include "routing/settings/rot_config_manager.h"
#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TOrderEntrySettings;

}  // namespace

TOrderEntrySettings::TOrderEntrySettings(TRotConfigManager& Manager)
    : m_Manager(Manager), m_bExecEventGraphic(IsDeveloperMode()) {}

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TOrderEntrySettings::Settings() {
  using enum TRotKey;
  // A row is needed even for a c_NotRead setting when its setter goes through Store, as
  // ShowOnlyPercResult does. The values here can differ from the member initialisers:
  // m_bLastMarket starts as false in the class but has Is(1) in its row, so the field is not
  // meaningful before ReadSettings has run.
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bMaxDefaultQtdEnabled, R, "MaxDefaultQtdEnabled", Is(0)},
      {&G::m_bDefaultQtdEnabled, R, "DefaultQtdEnabled", Is(0)},
      {&G::m_bDefaultRouteEnabled, R, "DefaultRouteEnabled", Is(0)},
      {&G::m_bOpenWithMemoDeskEmpty, R, "OpenWithMemoDeskEmpty", Is(0)},
      {&G::m_bSaveTabInfo, R, "SaveTabInfo", Is(0)},
      {&G::m_bUseRiskLocalValidation, R, "UseLocalRiskValidation", Is(1)},
      {&G::m_bShowVirtualAverageChart, R, "ShowVirtualAverageChart", Is(1)},
      {&G::m_bShowVirtualAverageSuperDOM, R, "ShowVirtualAverageSuperDOM", Is(1)},
      {&G::m_bShowOrderStopPreviewChart, R, "ShowOrderStopPreviewChart", Is(1)},
      {&G::m_bShowPositionChart, R, "ShowPositionChart", Is(1)},
      {&G::m_bLastMarket, R, "LastMarket", Is(1)},
      {&G::m_bPositionSizeCalcVisible, R, "PositionSizeCalcVisible", c_Current},
      {&G::m_bFirstZeroSwing, R, "FirstZeroSwing", c_Current},
      {&G::m_bFirstTimeCopilot, R, "FirstTimeCopilot", c_Current},
      {&G::m_bAuctionWarn, R, "AuctionWarn", c_Current},
      {&G::m_bShowOnlyPercResult, R, "ShowOnlyPercResult", c_NotRead},
      // The loader and the setter once used different names for it; both use the loader's.
      {&G::m_bExecEventGraphic, R, "Exec_Alarm_Graphic", c_Current},
      {&G::m_rmResultDisplayMode, R, "ResultDisplayMode", Is(0)},
      {&G::m_patLastPopulateAccountType, R, "PopulateAccountType", Is(0)},
      {&G::m_cotCopilotType, R, "CopilotType", c_Current},
      {&G::m_comCopilotConfirm, R, "CopilotConfirm", c_Current},
      {&G::m_ctDailyResultType, R, "VoskDailyResultType", c_NotRead},
      {&G::m_nDecimalDigits, R, "DecimalDigits", c_Current},
      {&G::m_nMaxQtd, R, "MaxQtd", c_Current},
      {&G::m_nQtdDefault, R, "QtdDefault", c_Current},
      {&G::m_strDefaultRoute, R, "DefaultRoute", c_Current},
      {&G::m_strLastStrategy, R, "LastStrategy", Is(0)},
      {&G::m_bCheckMarketFrac, R, "CheckMarketFrac", c_Current},
      {&G::m_bSavePassword, R, "SavePassword", Is(1)},
  };
  return c_arSettings;
}

// T is deduced from the field pointer alone, and the value is then converted to that type.
template <class T>
bool TOrderEntrySettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// These six types are the ones that the VELMAR_ROT_SETTING lines in the header use; a setting of a
// new type there needs its own line here. The double version is absent because its callers,
// SetMaxQtd and SetQtdDefault, are in this file.
template bool TOrderEntrySettings::Store(TCopilotConfirm G::*, TCopilotConfirm);
template bool TOrderEntrySettings::Store(TCopilotType G::*, TCopilotType);
template bool TOrderEntrySettings::Store(TResultMode G::*, TResultMode);
template bool TOrderEntrySettings::Store(bool G::*, bool);
template bool TOrderEntrySettings::Store(std::int32_t G::*, std::int32_t);
template bool TOrderEntrySettings::Store(std::string G::*, std::string);

void TOrderEntrySettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

// A password that may no longer be kept is dropped at once.
void TOrderEntrySettings::SetSavePassword(bool value) {
  // Goes on only when the choice changes from true to false. Setting false twice stops at Store
  // the second time, and setting true stops at the second test.
  if (!Store(&G::m_bSavePassword, value) || value) return;
  // Without routing services there is nothing to call, and only the setting changes.
  if (IRotSettingsServices* routing = m_Manager.RoutingServices()) routing->ClearRoutingPassword();
}

void TOrderEntrySettings::SetShowOnlyPercResult(bool value) {
  // An unchanged value stops here, which spares the refresh and the new position subscription
  // below.
  if (!Store(&G::m_bShowOnlyPercResult, value)) return;
  m_Manager.RefreshAccountsBrokerage();
  m_Manager.SubscribeBrokerPositions();
  AppendLogRoteamento("TRotConfigManager.SetShowOnlyPercResult={}", BoolToLogText(value));
}

void TOrderEntrySettings::SetDailyResultType(TDailyResultType value) {
  if (value == m_ctDailyResultType) return;
  // Logged before the assignment, while the field still holds the old value.
  AppendLogRoteamento("TRotConfigManager.SetDailyResultType: Old={} New={}",
                      DailyResultTypeToString(m_ctDailyResultType), DailyResultTypeToString(value));
  m_ctDailyResultType = value;
  // This write bypasses Store, so the key and the name must match the VoskDailyResultType row by
  // hand.
  WriteRegInteger(TRotConfigKeys::Current().strR, "VoskDailyResultType", Ord(value));
  m_Manager.NotifyRefreshConfig();
  m_Manager.RefreshOpenBrokerage();
  if (IRotSettingsServices* routing = m_Manager.RoutingServices()) routing->PositionChange();
}

void TOrderEntrySettings::SetDefaultQtdEnabled(bool value) {
  // Store's result is ignored, so the log line appears even when the value was already set. The
  // quantity and last-market setters below do the same.
  Store(&G::m_bDefaultQtdEnabled, value);
  AppendLogRoteamento("TRotConfigManager.SetDefaultQtdEnabled : DefaultQtdEnabled={}", BoolToLogText(value));
}

void TOrderEntrySettings::SetMaxDefaultQtdEnabled(bool value) {
  Store(&G::m_bMaxDefaultQtdEnabled, value);
  AppendLogRoteamento("TRotConfigManager.SetMaxDefaultQtdEnabled : MaxDefaultQtdEnabled={}", BoolToLogText(value));
}

void TOrderEntrySettings::SetMaxQtd(double value) {
  Store(&G::m_nMaxQtd, value);
  AppendLogRoteamento("TRotConfigManager.SetMaxQtd : MaxQtd={}", FloatToStr(value));
}

void TOrderEntrySettings::SetQtdDefault(double value) {
  Store(&G::m_nQtdDefault, value);
  AppendLogRoteamento("TRotConfigManager.SetQtdDefault : QtdDefault={}", FloatToStr(value));
}

void TOrderEntrySettings::SetLastMarket(bool value) {
  Store(&G::m_bLastMarket, value);
  AppendLogRoteamento("TRotConfigManager.SetLastMarket : {}", BoolToLogText(value));
}

void TOrderEntrySettings::SetLastPopulateAccountType(TPopulateAccountType value) {
  if (value == m_patLastPopulateAccountType) return;
  // Values above patGroups become patAll before they are kept or written: 5 stays as it is, while
  // 7 is stored as patAll. The test above compares the raw value, so passing 7 while patAll is
  // already set writes patAll again.
  m_patLastPopulateAccountType = value > TPopulateAccountType::patGroups ? TPopulateAccountType::patAll : value;
  WriteRegInteger(TRotConfigKeys::Current().strR, "PopulateAccountType", Ord(m_patLastPopulateAccountType));
}

void TOrderEntrySettings::SetAccountDesc(const TAccountDescription& value) {
  if (value == m_AccountDesc) return;
  m_AccountDesc = value;
  // Cleared before ToKey runs, so neither the field nor the stored text keeps the caller's wallet
  // ID.
  m_AccountDesc.nWalletID = 0;
  WriteRegString(TRotConfigKeys::Current().strR, "AccountDesc", m_AccountDesc.ToKey());
}

void TOrderEntrySettings::SetLastValidityDate(TDateTime value) {
  if (value == m_dtLastValidity) return;
  m_dtLastValidity = value;
  WriteRegString(TRotConfigKeys::Current().strR, "LastValidityDate", DateText(value));
}

void TOrderEntrySettings::ReadAccountDesc(const TRegConfigSaver& saver) {
  m_AccountDesc = TAccountDescription::FromString2(saver.LoadConfig("AccountDesc", std::string_view()));
}

void TOrderEntrySettings::ReadLastValidityDate(const TRegConfigSaver& saver, const std::string& strNow) {
  m_dtLastValidity = ParseStoredDate(saver.LoadConfig("LastValidityDate", std::string_view(strNow)));
}

// Has to run after ReadSettings, which may leave an out-of-range number from the registry in the
// field. Only the field is corrected; the stored number stays until the setter next writes.
void TOrderEntrySettings::ClampLastPopulateAccountType() {
  if (m_patLastPopulateAccountType > TPopulateAccountType::patGroups) {
    m_patLastPopulateAccountType = TPopulateAccountType::patAll;
  }
}

}  // namespace velmar

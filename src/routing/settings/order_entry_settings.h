// What order entry starts from and remembers: the default quantities and route, the last account, strategy,
// validity and market choice, the copilot, the result views of the position window, and whether the routing password
// is kept. Each is kept in the registry below the routing key; part of the routing preferences, which own it, read it
// at load and refresh the accounts and views when one of these changes.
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

class TOrderEntrySettings {
 public:
  explicit TOrderEntrySettings(TRotConfigManager& Manager);

  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);
  // The steps that the loader takes after reading the other settings: AccountDesc, LastValidityDate (`strNow` when
  // it is missing), ShowOnlyPercResult turned off without reading, and a stored account list of 6 or more taken as
  // patAll.
  void ReadAccountDesc(const TRegConfigSaver& saver);
  void ReadLastValidityDate(const TRegConfigSaver& saver, const std::string& strNow);
  void SetLoadedShowOnlyPercResult() { m_bShowOnlyPercResult = false; }
  void ClampLastPopulateAccountType();
  // The choice that the operation summary file keeps; not written back.
  void RestoreSavePassword(bool value) { m_bSavePassword = value; }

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
  VELMAR_ROT_SETTING(bool, ExecEventGraphic, m_bExecEventGraphic)
  VELMAR_ROT_SETTING(TResultMode, ResultDisplayMode, m_rmResultDisplayMode)
  VELMAR_ROT_SETTING(TCopilotType, CopilotType, m_cotCopilotType)
  VELMAR_ROT_SETTING(TCopilotConfirm, CopilotConfirm, m_comCopilotConfirm)
  VELMAR_ROT_SETTING(std::int32_t, DecimalDigits, m_nDecimalDigits)
  VELMAR_ROT_SETTING(std::string, DefaultRoute, m_strDefaultRoute)
  VELMAR_ROT_SETTING(std::string, LastStrategy, m_strLastStrategy)
  bool SavePassword() const { return m_bSavePassword; }
  void SetSavePassword(bool value);
  bool ShowOnlyPercResult() const { return m_bShowOnlyPercResult; }
  void SetShowOnlyPercResult(bool value);
  TDailyResultType DailyResultType() const { return m_ctDailyResultType; }
  void SetDailyResultType(TDailyResultType value);
  bool DefaultQtdEnabled() const { return m_bDefaultQtdEnabled; }
  void SetDefaultQtdEnabled(bool value);
  bool MaxDefaultQtdEnabled() const { return m_bMaxDefaultQtdEnabled; }
  void SetMaxDefaultQtdEnabled(bool value);
  double MaxQtd() const { return m_nMaxQtd; }
  void SetMaxQtd(double value);
  double QtdDefault() const { return m_nQtdDefault; }
  void SetQtdDefault(double value);
  bool LastMarket() const { return m_bLastMarket; }
  void SetLastMarket(bool value);
  // A value of 6 or more counts as patAll.
  TPopulateAccountType LastPopulateAccountType() const { return m_patLastPopulateAccountType; }
  void SetLastPopulateAccountType(TPopulateAccountType value);
  bool CheckMarketFrac() const { return m_bCheckMarketFrac; }
  const TAccountDescription& AccountDesc() const { return m_AccountDesc; }
  void SetAccountDesc(const TAccountDescription& value);
  TDateTime LastValidityDate() const { return m_dtLastValidity; }
  void SetLastValidityDate(TDateTime value);

 private:
  using TSelf = TOrderEntrySettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  TRotConfigManager& m_Manager;

  bool m_bSavePassword = true;
  bool m_bExecEventGraphic;  // the developer-mode flag at creation
  TAccountDescription m_AccountDesc;
  std::string m_strLastStrategy;
  bool m_bLastMarket = false;
  TDateTime m_dtLastValidity = 0;
  bool m_bFirstZeroSwing = true;
  bool m_bAuctionWarn = false;
  TDailyResultType m_ctDailyResultType = TDailyResultType::drIntraDaily;
  bool m_bCheckMarketFrac = true;
  bool m_bShowOnlyPercResult = false;
  TResultMode m_rmResultDisplayMode = TResultMode::rmAuto;
  bool m_bMaxDefaultQtdEnabled = false;
  bool m_bDefaultQtdEnabled = false;
  double m_nMaxQtd = 10000;
  double m_nQtdDefault = 100;
  bool m_bDefaultRouteEnabled = false;
  std::string m_strDefaultRoute;
  bool m_bSaveTabInfo = false;
  bool m_bOpenWithMemoDeskEmpty = false;
  TCopilotType m_cotCopilotType = TCopilotType::cotBoth;
  TCopilotConfirm m_comCopilotConfirm = TCopilotConfirm::comOnlyOne;
  bool m_bFirstTimeCopilot = true;
  TPopulateAccountType m_patLastPopulateAccountType = TPopulateAccountType::patAll;
  bool m_bUseRiskLocalValidation = true;
  bool m_bShowVirtualAverageChart = true;
  bool m_bShowVirtualAverageSuperDOM = true;
  bool m_bShowOrderStopPreviewChart = true;
  bool m_bPositionSizeCalcVisible = true;
  bool m_bShowPositionChart = true;
  std::int32_t m_nDecimalDigits = 2;
};

}  // namespace velmar

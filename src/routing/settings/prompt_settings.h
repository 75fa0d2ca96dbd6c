// The warnings and prompts that the user may turn off: closing with open orders or running strategies, deleting
// wallets, adding an OCO to a position, turning a stop off, the default button of a confirmation. Each is kept in the
// registry below the routing key; part of the routing preferences, which own it and read it at load.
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

class TPromptSettings {
 public:
  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);

  VELMAR_ROT_SETTING(bool, ShowDeleteWallet, m_bShowDeleteWallet)
  VELMAR_ROT_SETTING(bool, ShowDeleteLastWallet, m_bShowDeleteLastWallet)
  VELMAR_ROT_SETTING(bool, EnableRotPopupsHalvardOrQuillon, m_bEnableRotPopupsHalvardOrQuillon)
  VELMAR_ROT_SETTING(bool, ShowCloseWithOpenOrders, m_bShowCloseWithOpenOrders)
  VELMAR_ROT_SETTING(bool, ShowConfirmCloseAutoForm, m_bShowConfirmCloseAutoForm)
  VELMAR_ROT_SETTING(bool, ShowCloseWithStrategyRunning, m_bShowCloseWithStrategyRunning)
  VELMAR_ROT_SETTING(bool, ShowCanStartStrategyWarning, m_bShowCanStartStrategyWarning)
  VELMAR_ROT_SETTING(bool, ShowSendOrderDiffAccount, m_bShowSendOrderDiffAccount)
  VELMAR_ROT_SETTING(bool, ShowValidateZeroWallet, m_bShowValidateZeroWallet)
  VELMAR_ROT_SETTING(bool, ShowAccountOrWallet, m_bShowAccountOrWallet)
  VELMAR_ROT_SETTING(bool, HasManualOCO, m_bHasManualOCO)
  VELMAR_ROT_SETTING(bool, RobotStartPage, m_bRobotStartPage)
  VELMAR_ROT_SETTING(bool, ConfirmAddOCOPosition, m_bConfirmAddOCOPosition)
  VELMAR_ROT_SETTING(bool, ConfirmStopTurnOff, m_bConfirmStopTurnOff)
  VELMAR_ROT_SETTING(bool, DefaultConfirmationButton, m_bDefaultConfButton)
  VELMAR_ROT_SETTING(bool, LanguageStrategyAdvancedOptions, m_bLanguageStrategyAdvancedOptions)
  VELMAR_ROT_SETTING(bool, ShowZeroingWarning, m_bShowZeroingWarning)

 private:
  using TSelf = TPromptSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  bool m_bDefaultConfButton = false;
  bool m_bShowCloseWithOpenOrders = true;
  bool m_bShowConfirmCloseAutoForm = true;
  bool m_bShowCloseWithStrategyRunning = true;
  bool m_bShowCanStartStrategyWarning = true;
  bool m_bShowSendOrderDiffAccount = true;
  bool m_bShowValidateZeroWallet = true;
  bool m_bShowDeleteWallet = false;
  bool m_bShowDeleteLastWallet = false;
  bool m_bShowAccountOrWallet = true;
  bool m_bShowZeroingWarning = false;
  bool m_bConfirmAddOCOPosition = true;
  bool m_bConfirmStopTurnOff = true;
  bool m_bHasManualOCO = true;
  bool m_bLanguageStrategyAdvancedOptions = false;
  bool m_bRobotStartPage = true;
  bool m_bEnableRotPopupsHalvardOrQuillon = false;
};

}  // namespace velmar

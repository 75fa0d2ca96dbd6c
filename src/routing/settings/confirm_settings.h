// Which order actions ask the user to confirm them first, each kept in the registry below the routing key. Part
// of the routing preferences, which own it and read it at load.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "core/build_profile.h"
#include "model/market/display_types.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"
#include "routing/settings/rot_setting.h"

namespace velmar {

class TRegConfigSaver;
class TRotConfigManager;

class TConfirmSettings {
 public:
  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);

  VELMAR_ROT_SETTING(bool, ConfirmOrder, m_bConfirmOrder)
  VELMAR_ROT_SETTING(bool, ConfirmCancel, m_bConfirmCancel)
  VELMAR_ROT_SETTING(bool, ConfirmChange, m_bConfirmChange)
  VELMAR_ROT_SETTING(bool, ConfirmBasket, m_bConfirmBasket)
  VELMAR_ROT_SETTING(bool, ConfirmMoveBreakeven, m_bConfirmMoveToBreakeven)
  VELMAR_ROT_SETTING(bool, ConfirmZerar, m_bConfirmZerar)
  VELMAR_ROT_SETTING(bool, ConfirmInverter, m_bConfirmInverter)
  VELMAR_ROT_SETTING(bool, ConfirmCancelAll, m_bConfirmCancelAll)
  VELMAR_ROT_SETTING(bool, ConfirmCancelThenZero, m_bConfirmCancelThenZero)
  VELMAR_ROT_SETTING(bool, ConfirmCancelCriptoOrders, m_bConfirmCancelCriptoOrders)
  VELMAR_ROT_SETTING(bool, ConfirmShortLocate, m_bConfirmShortLocate)
  VELMAR_ROT_SETTING(bool, ConfirmTransferWallet, m_bConfirmTransferWallet)
  VELMAR_ROT_SETTING(bool, ConfirmFXOrder, m_bConfirmFxOrder)
  VELMAR_ROT_SETTING(bool, ConfirmGraphOrder, m_bConfirmGraphOrder)
  VELMAR_ROT_SETTING(bool, ConfirmGraphCancel, m_bConfirmGraphCancel)
  VELMAR_ROT_SETTING(bool, ConfirmGraphChange, m_bConfirmGraphChange)
  VELMAR_ROT_SETTING(bool, ConfirmDOMOrder, m_bConfirmDOMOrder)
  VELMAR_ROT_SETTING(bool, ConfirmDOMCancel, m_bConfirmDOMCancel)
  VELMAR_ROT_SETTING(bool, ConfirmDOMChange, m_bConfirmDOMChange)
  VELMAR_ROT_SETTING(bool, ConfirmFollowCopy, m_bConfirmFollowCopy)
  VELMAR_ROT_SETTING(bool, ConfirmPlayCopy, m_bConfirmPlayCopy)
  bool ConfirmOpenOrders() const { return m_bConfirmOpenOrders; }

 private:
  using TSelf = TConfirmSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  bool m_bConfirmDOMOrder = false;
  bool m_bConfirmDOMCancel = false;
  bool m_bConfirmDOMChange = false;
  bool m_bConfirmOrder = !ZaDideverOZO();
  bool m_bConfirmCancel = !ZaDideverOZO();
  bool m_bConfirmChange = !ZaDideverOZO();
  bool m_bConfirmBasket = !ZaDideverOZO();
  bool m_bConfirmMoveToBreakeven = !ZaDideverOZO();
  bool m_bConfirmZerar = !ZaDideverOZO();
  bool m_bConfirmInverter = !ZaDideverOZO();
  bool m_bConfirmCancelAll = !ZaDideverOZO();
  bool m_bConfirmOpenOrders = true;
  bool m_bConfirmCancelThenZero = !ZaDideverOZO();
  bool m_bConfirmCancelCriptoOrders = !ZaDideverOZO();
  bool m_bConfirmShortLocate = !ZaDideverOZO();
  bool m_bConfirmFollowCopy = false;
  bool m_bConfirmPlayCopy = false;
  bool m_bConfirmTransferWallet = !ZaDideverOZO();
  bool m_bConfirmFxOrder = !ZaDideverOZO();
  bool m_bConfirmGraphOrder = !ZaDideverOZO();
  bool m_bConfirmGraphCancel = !ZaDideverOZO();
  bool m_bConfirmGraphChange = !ZaDideverOZO();
};

}  // namespace velmar

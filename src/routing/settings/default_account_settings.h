// The account that order entry starts from when the user chose one, and the partner's day-trade flag, kept in the
// registry below the default key. Part of the routing preferences, which own it and read it at load.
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

class TDefaultAccountSettings {
 public:
  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);
  // DefaultAccDesc, which the loader reads after the other settings.
  void ReadDefaultAccDesc(const TRegConfigSaver& saver);

  VELMAR_ROT_SETTING(bool, DefaultAccountEnabled, m_bDefaultAccountEnabled)
  VELMAR_ROT_SETTING(bool, HasSetTovarDayTrade, m_bHasSetTovarDayTrade)
  const TAccountDescription& DefaultAccDesc() const { return m_DefaultAccountDescription; }
  void SetDefaultAccDesc(const TAccountDescription& value);

 private:
  using TSelf = TDefaultAccountSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  bool m_bDefaultAccountEnabled = false;
  TAccountDescription m_DefaultAccountDescription = TAccountDescription::Empty();
  bool m_bHasSetTovarDayTrade = false;
};

}  // namespace velmar

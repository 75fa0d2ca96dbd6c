// What every group of the routing preferences shares: the enumerations that only they store, the colour that stands
// for the interface's own, and the way a group declares a stored setting with a plain setter.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "model/market/display_types.h"

namespace velmar {

VELMAR_ENUM(TOneClickTradingType, std::uint8_t, otDisabled, otMouseRight, otMouseMiddle);
VELMAR_ENUM(TFullLineColorType, std::uint8_t, flcDontPaint, flcOrderStatus, flcOrderSide);
VELMAR_ENUM(TPopulateAccountType, std::uint8_t, patAll, patRecents, patFavorites, patAccounts, patPositioned, patGroups,
            patNone);

// Stands for the interface's own colour.
inline constexpr TColor c_clDefaultColor = 0x20000000;
inline constexpr TColor c_clDarkThemeChartTrading = 0x333333;
inline constexpr TColor c_clLightThemeChartTrading = 0xF0F0F0;

// The registry keys of the preferences, each ending with a backslash but D, which repeats the whole application root
// below the routing key.
struct TRotConfigKeys {
  std::string strR;   // most settings
  std::string strCT;  // the chart-trading panel
  std::string strTC;  // preset totals
  std::string strD;   // the default account

  static TRotConfigKeys Current();
};

// One stored setting of a group: its field, its key, its value name and what the loader takes when it is missing.
// The group keeps the table of its settings, in the order in which the loader reads them.
template <class TGroup>
struct TRotSetting;

}  // namespace velmar

// A stored setting with a plain setter, inside a group that names itself TSelf.
#define VELMAR_ROT_SETTING(Type, Property, Field) \
  Type Property() const { return Field; }         \
  void Set##Property(Type value) { Store(&TSelf::Field, value); }

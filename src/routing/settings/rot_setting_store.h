// How a group of the routing preferences reads its settings and stores one that changed, from the table of its
// settings. Only the groups' sources include this.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/globals.h"
#include "core/process_formats.h"
#include "core/reg_config_store.h"
#include "core/registry_config.h"
#include "model/calendar/serie_dates.h"
#include "model/market/display_types.h"
#include "model/routing/account_enums.h"
#include "model/routing/position_enums.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "routing/settings/rot_setting.h"

namespace velmar {

enum class TRotKey : std::uint8_t { R, CT, TC, D };

// What the loader takes when the value is missing.
enum class TAbsent : std::uint8_t {
  Value,             // the number of the entry (0 or 1 for a Boolean), or an empty text
  Current,           // what the field holds
  NoStore,           // what the field holds, and nothing is written
  NotRead,           // the loader leaves the setting alone
  FreshInstall,      // whether the installation is new
  ZerarOrCancelAll,  // ConfirmZerar or ConfirmCancelAll as just loaded
};

struct TAbsentRule {
  TAbsent Kind;
  std::int32_t nValue = 0;
};

constexpr TAbsentRule Is(std::int32_t value) { return {TAbsent::Value, value}; }
inline constexpr TAbsentRule c_Current{TAbsent::Current};
inline constexpr TAbsentRule c_NoStore{TAbsent::NoStore};
inline constexpr TAbsentRule c_NotRead{TAbsent::NotRead};

template <class G>
struct TRotSetting {
  using TField = std::variant<bool G::*, std::int32_t G::*, double G::*, std::string G::*, std::uint8_t G::*,
                              TOneClickTradingType G::*, TBoletaFocusType G::*, TBoletaType G::*, TBoletaPriceType G::*,
                              TFullLineColorType G::*, TResultMode G::*, TPopulateAccountType G::*, TCopilotType G::*,
                              TCopilotConfirm G::*, TDailyResultType G::*>;

  TField Field;
  TRotKey Key;
  std::string_view strName;
  TAbsentRule Absent;
};

// One-byte enumerations stored as binary; the others are stored as the decimal text of their ordinal.
template <class T>
constexpr bool c_bBinaryEnum = std::is_same_v<T, TCopilotType> || std::is_same_v<T, TCopilotConfirm>;

template <class T>
constexpr bool c_bOrdinal = std::is_enum_v<T> || std::is_same_v<T, std::uint8_t>;

inline std::string DateText(TDateTime value) { return FloatToStr(value, PtBRFormatSettings()); }

// Dates are kept as numbers with a decimal comma; a stray thousands dot is dropped, and nonsense reads as now.
inline TDateTime ParseStoredDate(std::string text) {
  std::erase(text, '.');
  const TDateTime value = StrToFloatDef(text, Now(), PtBRFormatSettings());
  return value >= MinValidDate && value <= MaxValidDate ? value : 0;
}

inline const std::string& KeyPath(const TRotConfigKeys& keys, TRotKey key) {
  switch (key) {
    case TRotKey::R: return keys.strR;
    case TRotKey::CT: return keys.strCT;
    case TRotKey::TC: return keys.strTC;
    case TRotKey::D: break;
  }
  return keys.strD;
}

// The same key as a section of the routing key, for the loader's one key object.
inline std::string SectionOf(const TRotConfigKeys& keys, TRotKey key) {
  return key == TRotKey::R ? std::string() : KeyPath(keys, key).substr(keys.strR.size());
}

template <class G, class T>
const TRotSetting<G>& FindRotSetting(std::span<const TRotSetting<G>> settings, T G::*field) {
  for (const TRotSetting<G>& setting : settings) {
    const auto* pointer = std::get_if<T G::*>(&setting.Field);
    if (pointer && *pointer == field) return setting;
  }
  throw EInvalidOperation("TRotConfigManager: a setting without a registry value");
}

// Writes the setting that `field` backs when `value` differs from it.
template <class G, class T>
bool StoreRotSetting(G& group, std::span<const TRotSetting<G>> settings, T G::*field, T value) {
  const TRotSetting<G>& setting = FindRotSetting(settings, field);
  const TRotConfigKeys keys = TRotConfigKeys::Current();
  const std::string& path = KeyPath(keys, setting.Key);
  if constexpr (c_bOrdinal<T> && !c_bBinaryEnum<T>) {
    if (group.*field == value) return false;
    group.*field = value;
    WriteRegInteger(path, setting.strName, Ord(value));
    return true;
  } else {
    return TRegConfigManager::SetRegValue<T>(path, setting.strName, std::move(value), group.*field);
  }
}

// Reads the settings of the table in its order. `zerarOrCancelAll` answers for a setting whose default is
// ConfirmZerar or ConfirmCancelAll as just loaded.
template <class G>
void ReadRotSettings(G& group, std::span<const TRotSetting<G>> settings, const TRegConfigSaver& saver,
                     bool (*zerarOrCancelAll)(const G&) = nullptr) {
  const TRotConfigKeys keys = TRotConfigKeys::Current();
  for (const TRotSetting<G>& setting : settings) {
    if (setting.Absent.Kind == TAbsent::NotRead) continue;
    const std::string section = SectionOf(keys, setting.Key);
    std::visit(
        [&]<class T>(T G::*field) {
          T& value = group.*field;
          if constexpr (std::is_same_v<T, bool>) {
            bool fallback = value;
            switch (setting.Absent.Kind) {
              case TAbsent::Value: fallback = setting.Absent.nValue != 0; break;
              case TAbsent::FreshInstall: fallback = FreshInstall; break;
              case TAbsent::ZerarOrCancelAll: fallback = zerarOrCancelAll && zerarOrCancelAll(group); break;
              case TAbsent::NoStore: value = saver.RegPath().ReadBool(section, setting.strName, value); return;
              default: break;
            }
            value = saver.LoadConfig(setting.strName, fallback, section);
          } else if constexpr (std::is_same_v<T, std::string>) {
            const std::string fallback = setting.Absent.Kind == TAbsent::Value ? std::string() : value;
            value = saver.LoadConfig(setting.strName, std::string_view(fallback), section);
          } else if constexpr (std::is_same_v<T, double> || c_bBinaryEnum<T>) {
            value = TRegConfigManager::ReadRegValue(saver, setting.strName, section, value);
          } else {
            const std::int32_t current = [&] {
              if constexpr (std::is_enum_v<T>)
                return std::int32_t{Ord(value)};
              else
                return std::int32_t{value};
            }();
            const std::int32_t fallback = setting.Absent.Kind == TAbsent::Value ? setting.Absent.nValue : current;
            value = static_cast<T>(saver.LoadConfig(setting.strName, fallback, section));
          }
        },
        setting.Field);
  }
}

}  // namespace velmar

// How the settings managers keep named values in the registry. A setter writes only what changed, a read of an absent
// value stores its default, and no failure of the registry reaches the caller. Nothing is cached or locked.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/registry_config.h"

namespace velmar {

// Reads and writes the text values of one key, which it creates. It lives for one setter call or loading pass.
class TRegConfigSaver {
 public:
  explicit TRegConfigSaver(std::string_view path) : m_regPath(path) {}
  explicit TRegConfigSaver(TRegIniFile key) : m_regPath(std::move(key)) {}

  const TRegIniFile& RegPath() const { return m_regPath; }

  // Only a text goes into its section. Booleans and integers go into the key itself, whatever section is given.
  void SaveConfig(std::string_view name, std::same_as<bool> auto value, std::string_view = {}) const {
    WriteBoolValue(m_regPath, {}, name, value);
  }
  void SaveConfig(std::string_view name, std::int32_t value, std::string_view = {}) const {
    WriteIntegerValue(m_regPath, {}, name, value);
  }
  void SaveConfig(std::string_view name, std::string_view value, std::string_view section = {}) const {
    WriteStringValue(m_regPath, section, name, value);
  }

  bool LoadConfig(std::string_view name, std::same_as<bool> auto fallback, std::string_view section = {}) const {
    return ReadBoolValue(m_regPath, section, name, fallback);
  }
  std::int32_t LoadConfig(std::string_view name, std::int32_t fallback, std::string_view section = {}) const {
    return ReadIntegerValue(m_regPath, section, name, fallback);
  }
  std::string LoadConfig(std::string_view name, std::string_view fallback, std::string_view section = {}) const {
    return ReadStringValue(m_regPath, section, name, fallback);
  }

 private:
  TRegIniFile m_regPath;
};

template <class T>
concept ByteEnum = std::is_enum_v<T> && sizeof(T) == 1;

// Values are bool, std::int32_t and std::string, stored as text, or double and one-byte enumerations, stored as binary.
// For the binary kinds a section is no sub-key but a prefix of the value's name.
class TRegConfigManager {
 public:
  virtual ~TRegConfigManager() = default;

  virtual void LoadAllConfigs() = 0;

  // False, and nothing is written, when `field` holds the value already. The field keeps it even if the write fails.
  template <class T>
  static bool SetRegValue(std::string_view path, std::string_view name, std::type_identity_t<T> value, T& field) {
    if (value == field) return false;
    field = std::move(value);
    const TRegConfigSaver saver(path);
    if constexpr (ByteEnum<T>) {
      RegKeyWriteByte(saver.RegPath(), name, static_cast<std::uint8_t>(field), {});
    } else if constexpr (std::same_as<T, double>) {
      WriteRegDouble(saver.RegPath(), name, {}, field);
    } else {
      saver.SaveConfig(name, field);
    }
    return true;
  }

  template <class T>
  static auto ReadRegValue(const TRegConfigSaver& saver, std::string_view name, std::string_view section,
                           const T& fallback) {
    if constexpr (ByteEnum<T>) {
      return static_cast<T>(RegKeyReadByte(saver.RegPath(), name, static_cast<std::uint8_t>(fallback), section));
    } else if constexpr (std::same_as<T, double>) {
      return ReadRegDouble(saver.RegPath(), name, section, fallback);
    } else {
      return saver.LoadConfig(name, fallback, section);
    }
  }

  static void RegKeyWriteByte(const TRegIniFile& key, std::string_view name, std::uint8_t value,
                              std::string_view section);
  static std::uint8_t RegKeyReadByte(const TRegIniFile& key, std::string_view name, std::uint8_t fallback,
                                     std::string_view section);
};

}  // namespace velmar

#include "platform/settings.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "platform/files.h"
#include "platform/process.h"

namespace velmar {
namespace {

using TSettingValues = std::map<std::string, std::variant<std::string, std::int64_t, bool>, std::less<>>;

struct TSettings {
  std::string strDataDirectory;
  std::string strConfigDirectory;
  std::string strError;
  TSettingValues Values;
};

// Absolute, so that a host that changes its working folder does not move ours.
std::string FolderFromEnvironment(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): nothing here sets the environment
  return JoinPath(std::filesystem::absolute(value && *value ? value : fallback).string(), "");
}

void AddValues(TSettingValues& values, const std::string& prefix, const nlohmann::json& object) {
  for (const auto& [name, value] : object.items()) {
    if (value.is_object()) AddValues(values, prefix + name + '.', value);
    if (value.is_string()) values[prefix + name] = value.get<std::string>();
    if (value.is_number_integer()) values[prefix + name] = value.get<std::int64_t>();
    if (value.is_boolean()) values[prefix + name] = value.get<bool>();
  }
}

void ReadSettingsFile(TSettings& settings) {
  const std::string path = JoinPath(settings.strConfigDirectory, "settings.json");
  if (!FileExists(path)) return;
  try {
    const auto document = nlohmann::json::parse(ReadFileText(path));
    if (document.is_object()) return AddValues(settings.Values, "", document);
    settings.strError = path + ": not a JSON object";
  } catch (const nlohmann::json::parse_error& error) {
    // The parser's own message quotes the file, which may hold keys.
    settings.strError = path + ": invalid JSON at byte " + std::to_string(error.byte);
  } catch (const std::exception& error) {
    settings.strError = path + ": " + error.what();
  }
}

TSettings ReadSettings() {
  const std::string libraryFolder = ExtractFilePath(LibraryPath());
  TSettings settings;
  settings.strDataDirectory = FolderFromEnvironment("VELMAR_DATA_DIR", libraryFolder);
  settings.strConfigDirectory = FolderFromEnvironment("VELMAR_CONFIG_DIR", JoinPath(libraryFolder, "config"));
  ReadSettingsFile(settings);
  return settings;
}

class TSettingsHolder {
 public:
  void Load() {
    const std::lock_guard lock(m_Lock);
    m_Settings = ReadSettings();
  }

  auto Read(auto select) {
    const std::lock_guard lock(m_Lock);
    if (!m_Settings) m_Settings = ReadSettings();
    return select(*m_Settings);
  }

 private:
  std::mutex m_Lock;
  std::optional<TSettings> m_Settings;
};

// Never destroyed: our threads may still run while a host that skipped finalisation exits.
TSettingsHolder& Settings() {
  static auto* holder = new TSettingsHolder;
  return *holder;
}

template <class T>
T SettingOr(std::string_view name, const T& fallback) {
  return Settings().Read([&](const TSettings& settings) {
    const auto found = settings.Values.find(name);
    const T* value = found == settings.Values.end() ? nullptr : std::get_if<T>(&found->second);
    return value ? *value : fallback;
  });
}

}  // namespace

void LoadSettings() { Settings().Load(); }

std::string DataDirectory() { return Settings().Read(std::mem_fn(&TSettings::strDataDirectory)); }

std::string ConfigDirectory() { return Settings().Read(std::mem_fn(&TSettings::strConfigDirectory)); }

std::string SettingsError() { return Settings().Read(std::mem_fn(&TSettings::strError)); }

std::string SettingText(std::string_view name, std::string_view fallback) {
  return SettingOr(name, std::string(fallback));
}

std::int64_t SettingInteger(std::string_view name, std::int64_t fallback) { return SettingOr(name, fallback); }

bool SettingBool(std::string_view name, bool fallback) { return SettingOr(name, fallback); }

}  // namespace velmar

/*
 * Finds the library's data and configuration folders and flattens settings.json into one map of
 * dotted names. A single holder keeps the result behind a mutex; the first read fills it, and
 * LoadSettings replaces it whole. The folders come from the environment, or else from where the
 * library lies, and the configuration folder must be known before the file can be read. Public
 * getters pass a selector to the holder and get back a copy, so a later reload does not touch what
 * a caller already has.
 */
#include "platform/settings.h"

#include <pwd.h>

#include <algorithm>
#include <array>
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

// As the password database has it when the environment does not say.
std::optional<std::string> HomeFolder() {
  if (std::optional<std::string> home = EnvironmentVariable("HOME"); home && !home->empty()) return home;
  // The entry's strings point into this buffer, so the folder is copied into the returned string
  // before the buffer goes. An entry too large for it makes the call fail, which counts as no
  // home.
  std::array<char, 16'384> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with `found` null, so `found` is tested before `pw_dir` is
  // read.
  if (getpwuid_r(ProcessUserId(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !*entry.pw_dir) {
    return std::nullopt;
  }
  return entry.pw_dir;
}

// A variable of the user's folders counts only when it is absolute; a relative one is not valid, and is ignored.
std::optional<std::string> UserFolder(const char* variable, std::string_view underHome) {
  if (const std::optional<std::string> value = EnvironmentVariable(variable); value && value->starts_with('/')) {
    return JoinPath(*value, "velmar/");
  }
  const std::optional<std::string> home = HomeFolder();
  if (!home) return std::nullopt;
  return JoinPath(JoinPath(*home, underHome), "velmar/");
}

// A path that ends in a slash gives an empty step, so callers strip the slash first.
std::string_view LastStep(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == path.npos ? path : path.substr(slash + 1);
}

// As in "x86_64-linux-gnu", "arm-linux-gnueabihf" or "x86_64-pc-linux-gnu".
bool IsMultiarchName(std::string_view name) {
  std::vector<std::string_view> parts;
  // Stops at a fifth part, which is enough to refuse the name: "a-b-c-d-e" leaves five parts and
  // fails the count below.
  for (std::string_view rest = name; parts.size() <= 4;) {
    const std::size_t dash = rest.find('-');
    parts.push_back(rest.substr(0, dash));
    if (dash == rest.npos) break;
    rest.remove_prefix(dash + 1);
  }
  const auto isWord = [](std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
  };
  // The count is tested first, so that the search may start at the second part. "linux" in first
  // place does not count: "linux-x86_64-gnu" is refused.
  return parts.size() >= 3 && parts.size() <= 4 && std::ranges::all_of(parts, isWord) &&
         std::ranges::find(parts.begin() + 1, parts.end(), "linux") != parts.end();
}

// Nested objects recurse with a longer prefix: {"updates": {"url": "x"}} stores "x" under
// "updates.url". Arrays, fractions and nulls are left out, so asking for them gives the fallback.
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
  // Parsing ends before any value is added, so a malformed file leaves the map empty. The parse
  // error is caught ahead of its base class, or its message would reach the text of the general
  // case.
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
  const TDefaultFolders defaults = DefaultFolders(ExtractFilePath(LibraryPath()));
  TSettings settings;
  settings.strDataDirectory = FolderFromEnvironment("VELMAR_DATA_DIR", defaults.strData);
  settings.strConfigDirectory = FolderFromEnvironment("VELMAR_CONFIG_DIR", defaults.strConfig);
  ReadSettingsFile(settings);
  return settings;
}

class TSettingsHolder {
 public:
  void Load() {
    const std::lock_guard lock(m_Lock);
    m_Settings = ReadSettings();
  }

  // `select` runs under the lock, which is not recursive, so neither it nor ReadSettings may call
  // a getter of this file. The plain `auto` return type drops references, so the caller gets a
  // copy made before the lock is released.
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
    // A value of another type gives null here, with no conversion: the text "5" is no integer, and
    // 1 is no bool.
    const T* value = found == settings.Values.end() ? nullptr : std::get_if<T>(&found->second);
    return value ? *value : fallback;
  });
}

}  // namespace

void LoadSettings() { Settings().Load(); }

std::string DataDirectory() { return Settings().Read(std::mem_fn(&TSettings::strDataDirectory)); }

std::string ConfigDirectory() { return Settings().Read(std::mem_fn(&TSettings::strConfigDirectory)); }

bool IsLibraryFolder(std::string_view folder) {
  while (folder.ends_with('/')) folder.remove_suffix(1);
  const auto isLib = [](std::string_view name) { return name == "lib" || name == "lib64"; };
  const std::string_view name = LastStep(folder);
  if (isLib(name)) return true;
  // For "/usr/lib/x86_64-linux-gnu" the name is the last step and the parent "/usr/lib/", whose
  // own last step, "lib", decides. A bare multiarch name has an empty parent and is refused.
  std::string_view parent = folder.substr(0, folder.size() - name.size());
  if (!IsMultiarchName(name) || !parent.ends_with('/')) return false;
  parent.remove_suffix(1);
  return isLib(LastStep(parent));
}

TDefaultFolders DefaultFolders(const std::string& libraryFolder) {
  TDefaultFolders folders{JoinPath(libraryFolder, ""), JoinPath(libraryFolder, "config/")};
  if (!IsLibraryFolder(libraryFolder)) return folders;
  // Without a home, where the user's folders would be, the library keeps to its own as a build tree's does.
  if (auto data = UserFolder("XDG_DATA_HOME", ".local/share")) folders.strData = std::move(*data);
  // Each folder is decided by itself: with no home but an absolute XDG_DATA_HOME, only the data
  // folder moves.
  if (auto config = UserFolder("XDG_CONFIG_HOME", ".config")) folders.strConfig = std::move(*config);
  return folders;
}

std::string SettingsError() { return Settings().Read(std::mem_fn(&TSettings::strError)); }

std::string SettingText(std::string_view name, std::string_view fallback) {
  // Made a std::string because the map's variant holds that type, not a view.
  return SettingOr(name, std::string(fallback));
}

std::int64_t SettingInteger(std::string_view name, std::int64_t fallback) { return SettingOr(name, fallback); }

bool SettingBool(std::string_view name, bool fallback) { return SettingOr(name, fallback); }

}  // namespace velmar

#include "core/registry_keys.h"

#include <fmt/core.h>

#include <optional>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace velmar {
namespace {

std::string ApplicationNameOf(std::string_view executablePath) {
  std::string folder = ExtractFilePath(executablePath);
  if (folder.ends_with('/')) folder.pop_back();
  const std::string name = ExtractFileName(folder);
  return name.starts_with("VEZEREZEREDAZ_") ? EscapeFileName(name) : "VEZEREZEREDAZ";
}

std::optional<std::string> FindSubKey(const TRegistryKey& key, const std::string& name, std::string_view suffix) {
  std::vector<std::string> candidates{name};
  if (const std::size_t dash = name.find('-'); dash != name.npos) candidates.push_back(name.substr(0, dash));
  for (std::string& candidate : candidates) {
    if (key.SubKey(candidate.append(suffix)).Exists()) return candidate;
  }
  // A broker's accounts each keep a key here, so the store finds this one without listing the others.
  std::optional<std::string> subKey = key.FirstSubKeyNameStartingWith(name + '-');
  if (!subKey || !key.SubKey(subKey->append(suffix)).Exists()) return std::nullopt;
  return subKey;
}

}  // namespace

TRegistryKeys::TRegistryKeys(std::string_view executablePath) : strApplicationName(ApplicationNameOf(executablePath)) {}

void InitRegistryKeys() { RegistryKeys(); }

const TRegistryKeys& RegistryKeys() {
  // Never destroyed, for the threads that outlive a host's exit without finalisation.
  static const union TImmortal {
    TRegistryKeys Keys{ExecutablePath()};
    ~TImmortal() {}
  } immortal{};
  return immortal.Keys;
}

std::string FindRegKeyPath(std::string_view name, std::string_view key) {
  return FindRegKeyPathWithSuffix(name, "", key);
}

std::string FindRegKeyPathWithSuffix(std::string_view name, std::string_view suffix, std::string_view key) {
  std::string subKey(name);
  try {
    subKey = FindSubKey(TRegistryKey(key), subKey, suffix).value_or(subKey);
  } catch (const ERegistryException&) {
    // A key that cannot be read has no sub-keys to prefer.
  }
  return fmt::format("{}\\{}", key, subKey);
}

void CreateRegKeys(std::string_view key, std::span<const std::string> names) {
  try {
    for (const std::string& name : names) TRegistryKey(key).SubKey(name).Create();
  } catch (const ERegistryException&) {
    // The first write to each key creates it anyway.
  }
}

}  // namespace velmar

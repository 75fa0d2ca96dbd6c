// Gives the library a fresh data folder and configuration folder for as long as the object lives, then removes them.
// Make it the first member of a test's fixture, so that it outlives everything that writes there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmar {

// Sets an environment variable, or unsets it, and puts the old state back.
class TScopedEnvironment {
 public:
  TScopedEnvironment(std::string name, const std::optional<std::string>& value);
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;
  ~TScopedEnvironment();

 private:
  void Set(const std::optional<std::string>& value) const;

  std::string m_strName;
  std::optional<std::string> m_Previous;
};

class TTempDataFolder {
 public:
  TTempDataFolder();
  ~TTempDataFolder();

  // A path below the data folder; with no name, the folder itself with its trailing "/".
  std::string Path(std::string_view name = {}) const;

  // Writes a file of the configuration folder, such as "settings.json", and has the settings read again.
  void WriteConfig(std::string_view name, std::string_view content) const;

 private:
  std::string m_strRoot;
  std::optional<TScopedEnvironment> m_DataVariable;
  std::optional<TScopedEnvironment> m_ConfigVariable;
};

}  // namespace velmar

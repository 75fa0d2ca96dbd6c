#include "support/temp_data_folder.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/settings.h"

namespace velmar {

TScopedEnvironment::TScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : m_strName(std::move(name)), m_Previous(EnvironmentVariable(m_strName)) {
  Set(value);
}

TScopedEnvironment::~TScopedEnvironment() { Set(m_Previous); }

void TScopedEnvironment::Set(const std::optional<std::string>& value) const {
  if (value) {
    setenv(m_strName.c_str(), value->c_str(), 1);
  } else {
    unsetenv(m_strName.c_str());
  }
  // The C library reads the zone once, unless it is told to read it again.
  if (m_strName == "TZ") tzset();
}

// mkdtemp replaces the six trailing characters with a unique name.
TTempDataFolder::TTempDataFolder()
    : m_strRoot(std::filesystem::temp_directory_path() / ("velmar-test-" + std::string(6, 'X'))) {
  if (!mkdtemp(m_strRoot.data())) throw std::runtime_error("Cannot create " + m_strRoot);
  ForceDirectories(Path());
  m_DataVariable.emplace("VELMAR_DATA_DIR", Path());
  m_ConfigVariable.emplace("VELMAR_CONFIG_DIR", JoinPath(m_strRoot, "config"));
  LoadSettings();
}

TTempDataFolder::~TTempDataFolder() {
  CloseRegistry();
  m_DataVariable.reset();
  m_ConfigVariable.reset();
  LoadSettings();
  DeleteDirectoryTree(m_strRoot);
}

std::string TTempDataFolder::Path(std::string_view name) const { return JoinPath(JoinPath(m_strRoot, "data"), name); }

void TTempDataFolder::WriteConfig(std::string_view name, std::string_view content) const {
  ReplaceFile(JoinPath(JoinPath(m_strRoot, "config"), name), content);
  LoadSettings();
}

}  // namespace velmar

#include "core/user_folder.h"

#include <atomic>

#include "core/registry_keys.h"
#include "logging/log.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace velmar {
namespace {

// Of the folder that was made last: a later initialisation may name another one.
std::atomic<std::size_t> g_nMadeFolderHash = 0;

}  // namespace

std::string GetUserDirPath() {
  std::string folder = DataDirectory();
  if (g_nMadeFolderHash != std::hash<std::string>()(folder)) MakeUserDirPath();
  return folder;
}

void MakeUserDirPath() {
  InitRegistryKeys();
  const std::string folder = DataDirectory();
  ForceDirectories(folder);
  g_nMadeFolderHash = std::hash<std::string>()(folder);
  AppendLogError("MakeUserDirPath Success {}", folder);
}

std::string CreateTempFileName(const std::string& folder) { return CreateUniqueFile(folder, "tmp"); }

}  // namespace velmar

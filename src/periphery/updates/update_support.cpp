#include "periphery/updates/update_support.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "logging/connection_diagnostics.h"
#include "platform/crypto.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {

void ClearFolder(const std::string& folder) {
  if (!DirectoryExists(folder)) return;
  // Every file here counts as archived.
  for (const TFileInfo& file : ListFiles(folder)) DeleteFile(file.strPath);
  for (const TFileInfo& inner : ListDirectories(folder)) {
    if (inner.strName.starts_with('.')) continue;
    ClearFolder(inner.strPath);
    if (ListFiles(inner.strPath).empty() && ListDirectories(inner.strPath).empty()) DeleteDirectoryTree(inner.strPath);
  }
}

std::vector<std::string> ListArchives(const std::string& folder) {
  std::vector<std::string> archives;
  for (const TFileInfo& file : ListFiles(folder, "*.zip*")) archives.push_back(file.strPath);
  for (const TFileInfo& inner : ListDirectories(folder)) {
    const std::vector<std::string> below = ListArchives(inner.strPath);
    archives.insert(archives.end(), below.begin(), below.end());
  }
  return archives;
}

std::string GetLocalFileMD5(const std::string& path) {
  try {
    if (!FileExists(path)) return {};
    TFile file(path, TFileMode::fmOpenRead);
    THasher hasher(THashAlgorithm::haMD5);
    std::uint8_t buffer[4096];
    while (const std::size_t read = file.Read(buffer)) hasher.Update(TByteSpan(buffer, read));
    return LowerCase(BytesToHex(hasher.Finish()));
  } catch (...) {
    return {};
  }
}

std::int64_t GetFileSize64(const std::string& path) {
  const auto info = GetFileInfo(path);
  return info && !info->bDirectory ? info->nSize : -1;
}

std::int64_t ConnectedSeconds() {
  const TConnectionTimes times = TConnectionDiagnostics::Snapshot();
  TDateTime latest = std::max(times.Info.dtLogin, times.Krovan.dtLogin);
  if (!times.Zephel.empty()) latest = std::max(latest, times.Zephel.begin()->second.dtLogin);
  if (latest == 0) return 0;
  return static_cast<std::int64_t>(std::floor((GetServerDateTime() - latest) * SecsPerDay));
}

}  // namespace velmar

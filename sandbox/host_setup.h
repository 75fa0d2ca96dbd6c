// The files and environment variables that make the library in this process use loopback servers.
#pragma once

#include <filesystem>
#include <map>
#include <string_view>

#include "sandbox/venue.h"

namespace velmar::sandbox {

// The line of a server list that names this port of 127.0.0.1.
std::string ServerListLine(TServiceCode service, int port);

class THostSetup {
 public:
  // An empty folder stands for a temporary one. The certificate is that of the authority to trust.
  THostSetup(const std::filesystem::path& folder, std::string_view certificate);
  // Restores the environment and removes a temporary folder.
  ~THostSetup();
  THostSetup(const THostSetup&) = delete;
  THostSetup& operator=(const THostSetup&) = delete;

  void WriteServerList(TServiceCode service, int port) const;
  // Leaves a text value in the library's settings store of the data folder, as an earlier run would have: the store is
  // an SQLite file of keys (by backslash-separated path) and typed entries, both matched without regard to case.
  // Call it before the library is initialised.
  void WriteStoredText(std::string_view keyPath, std::string_view name, std::string_view value) const;

  std::filesystem::path ConfigFolder() const { return m_Folder / "config"; }
  std::filesystem::path DataFolder() const { return DataFolderIn(m_Folder); }
  // The library's data folder of a setup made in `folder`.
  static std::filesystem::path DataFolderIn(const std::filesystem::path& folder) { return folder / "data"; }
  // The values by name.
  std::map<std::string, std::string> Environment() const;

 private:
  const bool m_bTemporary;
  const std::filesystem::path m_Folder;
  std::map<std::string, std::optional<std::string>> m_dctFormerEnvironment;
};

}  // namespace velmar::sandbox

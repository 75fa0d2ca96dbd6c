// The data folder, the configuration folder and the values of its settings.json. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

// Reads VELMAR_DATA_DIR, VELMAR_CONFIG_DIR and settings.json anew. The first use of anything below does so too.
void LoadSettings();

// Absolute paths that end in "/". Neither folder need exist.
std::string DataDirectory();
std::string ConfigDirectory();

// Whether `folder` is where installed libraries lie: one named "lib" or "lib64", or a multiarch folder directly under
// one ("/usr/lib/x86_64-linux-gnu/"), under any prefix.
bool IsLibraryFolder(std::string_view folder);

// The folders that the environment's variables replace, for a library that lies in `libraryFolder`. Installed, they
// are the user's own, "$XDG_DATA_HOME/velmar/" and "$XDG_CONFIG_HOME/velmar/", by default under "~/.local/share/" and
// "~/.config/"; anywhere else, as in a build tree or beside a host, the library's folder and its "config/".
struct TDefaultFolders {
  std::string strData;
  std::string strConfig;
};
TDefaultFolders DefaultFolders(const std::string& libraryFolder);

// A dot in the name steps into an object: "updates.url". A missing value, or one of another type, gives the fallback.
std::string SettingText(std::string_view name, std::string_view fallback = {});
std::int64_t SettingInteger(std::string_view name, std::int64_t fallback);
bool SettingBool(std::string_view name, bool fallback);

// Why settings.json was ignored; empty when it was read or does not exist.
std::string SettingsError();

}  // namespace velmar

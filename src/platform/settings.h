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

// A dot in the name steps into an object: "updates.url". A missing value, or one of another type, gives the fallback.
std::string SettingText(std::string_view name, std::string_view fallback = {});
std::int64_t SettingInteger(std::string_view name, std::int64_t fallback);
bool SettingBool(std::string_view name, bool fallback);

// Why settings.json was ignored; empty when it was read or does not exist.
std::string SettingsError();

}  // namespace velmar

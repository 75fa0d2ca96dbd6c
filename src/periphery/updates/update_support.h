// Folder and file steps of the updater, and the connection age that its statistics carry. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmar {

// Deletes every file of the folder and, below it, every folder whose name does not begin with ".", with what it
// holds. Nothing happens when the folder does not exist.
void ClearFolder(const std::string& folder);
// Every "*.zip*" file of the folder, then those of its subfolders, depth first.
std::vector<std::string> ListArchives(const std::string& folder);
// The MD5 of the file in lower-case hex; empty when it is missing or cannot be read.
std::string GetLocalFileMD5(const std::string& path);
// -1 when the file cannot be asked.
std::int64_t GetFileSize64(const std::string& path);
// The whole seconds since the latest login of the Info, routing or first market-data connection; 0 without one.
std::int64_t ConnectedSeconds();

}  // namespace velmar

// Small questions about files, and their removal. Any thread. None of these throws for an error of the file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace velmar {

// In upper case; empty when the file is missing or cannot be read.
std::string GetMD5FIle(const std::string& fileName);

void DeleteFileIfExists(const std::string& fileName);
// Sub-folders stay, with all that they hold.
void DeleteFilesInFolder(const std::string& folder);

// -1 when it cannot be learned.
std::int64_t GetFileSizeByName(const std::string& fileName);
// "(Creation=... Access=...)", or empty.
std::string GetFileDatesText(const std::string& fileName);

// The day of a name such as "<prefix>2023_12_31_1.dmp"; failing that the time of the file's last write, or 0.
TDateTime GetDateFromFileName(const std::string& fileName, std::string_view prefix);

}  // namespace velmar

// The versions of the local copies of the Info server's data files. A file that is missing, cannot be read or has no
// header has the version 0, which makes the server send it. Usable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"

namespace velmar {

// The first line is "//" and a number.
std::int32_t GetDataFileVersion(const std::string& path);
// The first line is "//" and a date.
TDateTime ReadServerFileVersion(const std::string& path);
// After the comments come a date and a number. A date followed by no number is an EConvertError.
TDateTime ReadNewMarketHoursVersion(const std::string& path);

}  // namespace velmar

// Text files whose encoding is told by their first bytes. Any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/bytes.h"

namespace velmar {

// The lines, as UTF-8. A byte-order mark selects UTF-8 or UTF-16; without one the file is Windows-1252. Throws as
// ReadFileBytes does.
std::vector<std::string> ReadTextLines(const std::string& path);
// The same for a file's bytes.
std::vector<std::string> DecodeTextLines(TByteSpan content);

}  // namespace velmar

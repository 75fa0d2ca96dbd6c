// Base64 in the standard alphabet. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velmar {

// Padded, on one line.
std::string Base64Encode(TByteSpan bytes);
// The padding may be missing, and line breaks and blanks are passed over. Nothing when the text is not Base64.
std::optional<TBytes> TryBase64Decode(std::string_view text);

}  // namespace velmar

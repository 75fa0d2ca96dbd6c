// How texts reach the host: through a buffer of its own. Usable from any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmar {

// Returns the text's length in UTF-16 units, and copies it, without a NUL, only if all of it fits. So a null buffer or
// a capacity of 0 just asks for the length.
std::int32_t StrToWideArrayChecked(std::string_view text, char16_t* buffer, std::int32_t capacity);

}  // namespace velmar

/*
 * Converts text to UTF-16 in two passes, counting the units first so that a short buffer stays
 * untouched.
 */
#include "model/routing/host_text.h"

#include "platform/encodings.h"

namespace velmar {

std::int32_t StrToWideArrayChecked(std::string_view text, char16_t* buffer, std::int32_t capacity) {
  const auto length = static_cast<std::int32_t>(Utf16Length(text));
  if (buffer && length <= capacity) ForEachUtf16Unit(text, [&](char16_t unit) { *buffer++ = unit; });
  return length;
}

}  // namespace velmar

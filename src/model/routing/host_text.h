// How texts reach the host: through a buffer of its own, or with a routing result. Usable from any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmar {

// What the host's routing-result callback receives.
struct TKrovanResult {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;  // -1 for a text of the library's own
  std::uint8_t MessageType = 0;
  std::uint8_t Severity = 0;
  const char16_t* Message = nullptr;  // valid during the call only
};
static_assert(sizeof(TKrovanResult) == (sizeof(const char16_t*) == 8 ? 24 : 16));

// Returns the text's length in UTF-16 units, and copies it, without a NUL, only if all of it fits. So a null buffer or
// a capacity of 0 just asks for the length.
std::int32_t StrToWideArrayChecked(std::string_view text, char16_t* buffer, std::int32_t capacity);

}  // namespace velmar

// Finds values and reads integers in parsed JSON. Usable from any thread.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace velmar {

// The path names members and array elements, as in "errors[0].id"; the empty path is the value itself. The result
// points into `root`, and is null when the path is missing.
const nlohmann::json* FindJSONValue(const nlohmann::json& root, std::string_view path);

// A text that holds an integer counts as one. Nothing when the path is missing, or its value is no 32-bit integer.
std::optional<std::int32_t> TryGetJSONInteger(const nlohmann::json& value, std::string_view path);

}  // namespace velmar

// Looks inside a JSON Web Token without verifying it. Any thread. Malformed input gives nothing or false.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velmar {

// The bytes as UTF-8 text; empty when the text is not Base64url.
std::string DecodeBase64Url(std::string_view text);

// Only a part that is a JSON object counts.
std::optional<nlohmann::json> GetJWTPart(std::string_view token, std::size_t index);
std::optional<nlohmann::json> GetJWTHeader(std::string_view token);
std::optional<nlohmann::json> GetJWTPayload(std::string_view token);

// The header's "typ" is "JWT" and the payload has an "exp". Whether that lies in the past is the server's business.
bool IsJWT(std::string_view token);

// These point into `value`, and are null unless what is there is an object. For paths see core/json_integer.h.
const nlohmann::json* TryGetJSONObjectAt(const nlohmann::json& value, std::string_view path);
inline const nlohmann::json* TryGetJSONObject(const nlohmann::json& value) { return TryGetJSONObjectAt(value, ""); }

}  // namespace velmar

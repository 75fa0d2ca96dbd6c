#include "core/jwt.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/json_integer.h"
#include "platform/base64.h"
#include "platform/text.h"

namespace velmar {

using nlohmann::json;

std::string DecodeBase64Url(std::string_view text) {
  std::string standard(text);
  std::ranges::replace(standard, '-', '+');
  std::ranges::replace(standard, '_', '/');
  return SanitizeUtf8(AsChars(TryBase64Decode(standard).value_or(TBytes())));
}

std::optional<json> GetJWTPart(std::string_view token, std::size_t index) {
  const std::vector<std::string> parts = Split(token, '.');
  if (index >= parts.size()) return std::nullopt;
  json part = json::parse(DecodeBase64Url(parts[index]), nullptr, /*allow_exceptions=*/false);
  if (!part.is_object()) return std::nullopt;
  return std::make_optional(std::move(part));
}

std::optional<json> GetJWTHeader(std::string_view token) { return GetJWTPart(token, 0); }

std::optional<json> GetJWTPayload(std::string_view token) { return GetJWTPart(token, 1); }

bool IsJWT(std::string_view token) {
  const auto header = GetJWTHeader(token);
  const json* type = header ? FindJSONValue(*header, "typ") : nullptr;
  if (!type || *type != "JWT") return false;
  const auto payload = GetJWTPayload(token);
  return payload && TryGetJSONInteger(*payload, "exp").value_or(-1) >= 0;
}

const json* TryGetJSONObjectAt(const json& value, std::string_view path) {
  const json* found = FindJSONValue(value, path);
  return found && found->is_object() ? found : nullptr;
}

}  // namespace velmar

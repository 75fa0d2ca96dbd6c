#include "core/json_integer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/number_text.h"

namespace velmar {
namespace {

using nlohmann::json;

const json* FindChild(const json& parent, std::string_view step) {
  if (!step.ends_with(']')) {
    const auto member = parent.find(step);
    return member == parent.end() ? nullptr : &*member;
  }
  const auto index = TryStrToInt(step.substr(0, step.size() - 1));
  if (!parent.is_array() || !index || *index < 0 || *index >= std::ssize(parent)) return nullptr;
  return &parent[*index];
}

}  // namespace

const json* FindJSONValue(const json& root, std::string_view path) {
  const json* value = &root;
  while (value && !path.empty()) {
    const std::size_t end = std::min(path.find_first_of(".["), path.size());
    if (end > 0) value = FindChild(*value, path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return value;
}

std::optional<std::int32_t> TryGetJSONInteger(const json& value, std::string_view path) {
  const json* found = FindJSONValue(value, path);
  if (!found) return std::nullopt;
  if (found->is_string()) return TryStrToInt(found->get_ref<const std::string&>());
  // Going through the digits checks the range of signed and unsigned numbers alike.
  return found->is_number_integer() ? TryStrToInt(found->dump()) : std::nullopt;
}

}  // namespace velmar

#include "core/json_integer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/exceptions.h"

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

std::optional<std::string> TryGetJSONString(const json& value, std::string_view path) {
  const json* found = FindJSONValue(value, path);
  if (!found) return std::nullopt;
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number() || found->is_boolean()) return found->dump();
  return std::nullopt;
}

namespace {

// What the converters parse: a string as it is, any other scalar as JSON writes it.
std::string TokenText(const json& token) {
  if (token.is_string()) return token.get<std::string>();
  if (token.is_number() || token.is_boolean()) return token.dump();
  return {};
}

// The whole text, in range for the width, or nothing.
template <class T>
std::optional<T> ParseWhole(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

template <class T>
TJsonInteger ReadAs(const json& token) {
  const std::optional<T> value = ParseWhole<T>(TokenText(token));
  if constexpr (std::is_signed_v<T>) {
    return std::int64_t{value.value_or(0)};
  } else {
    return std::uint64_t{value.value_or(0)};
  }
}

template <class T>
T Unwrapped(TJsonInteger value) {
  return std::visit([](auto number) { return static_cast<T>(number); }, value);
}

constexpr std::string_view c_arUnsignedNames[] = {"Byte", "Word", "Cardinal", "UInt64"};
constexpr std::string_view c_arSignedNames[] = {"ShortInt", "SmallInt", "Integer", "Int64"};

bool Listed(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

bool TUnsignedNumberConverter::CanConvert(std::string_view typeName) const {
  return Listed(c_arUnsignedNames, typeName);
}

TJsonInteger TUnsignedNumberConverter::ReadJson(const json& token, std::string_view typeName) const {
  if (typeName == "Byte") return ReadAs<std::uint8_t>(token);
  if (typeName == "Word") return ReadAs<std::uint16_t>(token);
  if (typeName == "Cardinal") return ReadAs<std::uint32_t>(token);
  if (typeName == "UInt64") return ReadAs<std::uint64_t>(token);
  return std::uint64_t{0};
}

json TUnsignedNumberConverter::WriteJson(TJsonInteger value) const { return Unwrapped<std::uint64_t>(value); }

bool THandleConverter::CanConvert(std::string_view typeName) const { return typeName == "HWND"; }

TJsonInteger THandleConverter::ReadJson(const json& token, std::string_view typeName) const {
  return typeName == "HWND" ? ReadAs<std::uint32_t>(token) : TJsonInteger{std::uint64_t{0}};
}

json THandleConverter::WriteJson(TJsonInteger value) const { return Unwrapped<std::uint64_t>(value); }

bool TSignedNumberConverter::CanConvert(std::string_view typeName) const { return Listed(c_arSignedNames, typeName); }

TJsonInteger TSignedNumberConverter::ReadJson(const json& token, std::string_view typeName) const {
  if (typeName == "ShortInt") return ReadAs<std::int8_t>(token);
  if (typeName == "SmallInt") return ReadAs<std::int16_t>(token);
  if (typeName == "Integer") return ReadAs<std::int32_t>(token);
  if (typeName == "Int64") return ReadAs<std::int64_t>(token);
  return std::int64_t{0};
}

json TSignedNumberConverter::WriteJson(TJsonInteger value) const { return Unwrapped<std::int64_t>(value); }

TBrivantoJsonSerializer::TBrivantoJsonSerializer() {
  m_lstConverters.push_back(std::make_unique<TUnsignedNumberConverter>());
  m_lstConverters.push_back(std::make_unique<THandleConverter>());
  m_lstConverters.push_back(std::make_unique<TSignedNumberConverter>());
}

TBrivantoJsonSerializer::~TBrivantoJsonSerializer() = default;

json TBrivantoJsonSerializer::Parse(std::string_view text) const {
  const int limit = m_nMaxDepth;
  return json::parse(text, [limit](int depth, json::parse_event_t, json&) {
    if (depth >= limit) throw EConvertError("The JSON text nests deeper than " + std::to_string(limit));
    return true;
  });
}

const TJsonConverter& TBrivantoJsonSerializer::ConverterFor(std::string_view typeName) const {
  for (const auto& converter : m_lstConverters) {
    if (converter->CanConvert(typeName)) return *converter;
  }
  throw EConvertError("No JSON converter for " + std::string(typeName));
}

const json* TBrivantoJsonSerializer::Member(const json& object, std::string_view key) {
  const auto member = object.find(key);
  return member == object.end() ? nullptr : &*member;
}

void TBrivantoJsonSerializer::RequireObject(const json& value) {
  if (!value.is_object()) throw EConvertError("A JSON object was expected, not " + std::string(value.type_name()));
}

void TBrivantoJsonSerializer::MakeObject(json& value) { value = json::object(); }

double TBrivantoJsonSerializer::ReadDouble(const json& value) {
  if (!value.is_number()) throw EConvertError("A JSON number was expected, not " + std::string(value.type_name()));
  return value.get<double>();
}

std::string TBrivantoJsonSerializer::ReadString(const json& value) {
  if (!value.is_string()) throw EConvertError("A JSON string was expected, not " + std::string(value.type_name()));
  return value.get<std::string>();
}

void TBrivantoJsonSerializer::ForEachElement(const json& array, const std::function<void(const json&)>& read) {
  if (!array.is_array()) throw EConvertError("A JSON array was expected, not " + std::string(array.type_name()));
  for (const json& element : array) read(element);
}

void TBrivantoJsonSerializer::SetMember(json& object, std::string_view key, double value) {
  object[std::string(key)] = value;
}

void TBrivantoJsonSerializer::SetMember(json& object, std::string_view key, const std::string& value) {
  object[std::string(key)] = value;
}

void TBrivantoJsonSerializer::SetMember(json& object, std::string_view key, const TJsonConverter& converter,
                                        TJsonInteger value) {
  object[std::string(key)] = converter.WriteJson(value);
}

void TBrivantoJsonSerializer::SetArray(json& object, std::string_view key, std::size_t count,
                                       const std::function<void(std::size_t, json&)>& write) {
  json array = json::array();
  for (std::size_t i = 0; i < count; ++i) write(i, array.emplace_back());
  object[std::string(key)] = std::move(array);
}

std::string TBrivantoJsonSerializer::Dump(const json& value) { return value.dump(); }

std::unique_ptr<TBrivantoJsonSerializer> CreateBrivantoJsonSerializer() {
  return std::make_unique<TBrivantoJsonSerializer>();
}

}  // namespace velmar

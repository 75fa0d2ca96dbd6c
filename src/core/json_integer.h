// Finds values and reads integers in parsed JSON, and reads and writes records through hand-written field maps with
// the program's number converters. Usable from any thread; one serializer may serve several at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/message.h"

namespace velmar {

// The path names members and array elements, as in "errors[0].id"; the empty path is the value itself. The result
// points into `root`, and is null when the path is missing.
const nlohmann::json* FindJSONValue(const nlohmann::json& root, std::string_view path);

// A text that holds an integer counts as one. Nothing when the path is missing, or its value is no 32-bit integer.
std::optional<std::int32_t> TryGetJSONInteger(const nlohmann::json& value, std::string_view path);

// The value at the path as text: a string as it is, a number or a Boolean as JSON writes it. Nothing when the path is
// missing or holds null, an object or an array.
std::optional<std::string> TryGetJSONString(const nlohmann::json& value, std::string_view path);

// The names by which the converters know the integer types of a field map.
template <class T>
inline constexpr std::string_view c_strJsonTypeName = [] {
  if constexpr (std::is_same_v<T, TWindowHandle>)
    return "HWND";
  else if constexpr (std::is_same_v<T, std::uint8_t>)
    return "Byte";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "Word";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "Cardinal";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "UInt64";
  else if constexpr (std::is_same_v<T, std::int8_t>)
    return "ShortInt";
  else if constexpr (std::is_same_v<T, std::int16_t>)
    return "SmallInt";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "Integer";
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return "Int64";
  else
    static_assert(sizeof(T) == 0, "no converter knows this type");
}();

// An integer on its way between JSON and a field, widened: signed types as signed, the others as unsigned.
using TJsonInteger = std::variant<std::int64_t, std::uint64_t>;

// Reads a JSON number or a numeric string into an integer type that it knows by name, and writes it as a number.
class TJsonConverter {
 public:
  virtual ~TJsonConverter() = default;
  virtual bool CanConvert(std::string_view typeName) const = 0;
  virtual bool CanRead() const { return true; }
  virtual bool CanWrite() const { return true; }
  // 0 for a value that does not parse or does not fit the named type, and for a type that it does not know.
  virtual TJsonInteger ReadJson(const nlohmann::json& token, std::string_view typeName) const = 0;
  virtual nlohmann::json WriteJson(TJsonInteger value) const = 0;
};

// "Byte", "Word", "Cardinal", "UInt64".
class TUnsignedNumberConverter final : public TJsonConverter {
 public:
  bool CanConvert(std::string_view typeName) const override;
  TJsonInteger ReadJson(const nlohmann::json& token, std::string_view typeName) const override;
  nlohmann::json WriteJson(TJsonInteger value) const override;
};

// "HWND", read as 32 bits.
class THandleConverter final : public TJsonConverter {
 public:
  bool CanConvert(std::string_view typeName) const override;
  TJsonInteger ReadJson(const nlohmann::json& token, std::string_view typeName) const override;
  nlohmann::json WriteJson(TJsonInteger value) const override;
};

// "ShortInt", "SmallInt", "Integer", "Int64".
class TSignedNumberConverter final : public TJsonConverter {
 public:
  bool CanConvert(std::string_view typeName) const override;
  TJsonInteger ReadJson(const nlohmann::json& token, std::string_view typeName) const override;
  nlohmann::json WriteJson(TJsonInteger value) const override;
};

class TBrivantoJsonSerializer;

// One member of a record and its key. A missing key leaves the member as it was; a value of the wrong JSON type
// throws, as does anything but an object where a record is read.
template <class Record>
struct TJsonField {
  std::string_view strKey;
  std::function<void(const TBrivantoJsonSerializer&, const nlohmann::json& value, Record&)> Read;
  // Adds the member to the object under the key.
  std::function<void(const TBrivantoJsonSerializer&, const Record&, nlohmann::json& object)> Write;
};

template <class Record>
using TJsonFieldMap = std::span<const TJsonField<Record>>;

// The program's JSON serializer: records through their field maps, every integer through the first converter that
// knows its type. It owns its converters: the unsigned, the handle and the signed one, in that order.
class TBrivantoJsonSerializer {
 public:
  TBrivantoJsonSerializer();
  ~TBrivantoJsonSerializer();

  const std::vector<std::unique_ptr<TJsonConverter>>& Converters() const { return m_lstConverters; }
  // Documents nested deeper are refused.
  int MaxDepth() const { return m_nMaxDepth; }

  // Throws for what is no JSON or nests too deep.
  nlohmann::json Parse(std::string_view text) const;

  template <class T>
  T ReadInteger(const nlohmann::json& token) const;
  template <class T>
  void WriteInteger(nlohmann::json& object, std::string_view key, T value) const {
    SetMember(object, key, ConverterFor(c_strJsonTypeName<T>), Widened(value));
  }

  template <class Record>
  void Read(const nlohmann::json& object, Record& record, TJsonFieldMap<Record> fields) const {
    RequireObject(object);
    for (const TJsonField<Record>& field : fields) {
      if (const nlohmann::json* value = Member(object, field.strKey)) field.Read(*this, *value, record);
    }
  }
  // `object` becomes an object of every field.
  template <class Record>
  void Write(const Record& record, TJsonFieldMap<Record> fields, nlohmann::json& object) const {
    MakeObject(object);
    for (const TJsonField<Record>& field : fields) field.Write(*this, record, object);
  }

  // The pieces of field maps.
  static const nlohmann::json* Member(const nlohmann::json& object, std::string_view key);
  static void RequireObject(const nlohmann::json& value);
  static void MakeObject(nlohmann::json& value);
  static double ReadDouble(const nlohmann::json& value);
  static std::string ReadString(const nlohmann::json& value);
  // Throws unless the value is an array.
  static void ForEachElement(const nlohmann::json& array, const std::function<void(const nlohmann::json&)>& read);
  static void SetMember(nlohmann::json& object, std::string_view key, double value);
  static void SetMember(nlohmann::json& object, std::string_view key, const std::string& value);
  // An array of `count` elements, each filled by `write`.
  static void SetArray(nlohmann::json& object, std::string_view key, std::size_t count,
                       const std::function<void(std::size_t, nlohmann::json&)>& write);
  static std::string Dump(const nlohmann::json& value);

 private:
  template <class T>
  static TJsonInteger Widened(T value) {
    if constexpr (std::is_same_v<T, TWindowHandle>)
      return std::uint64_t{static_cast<std::uint32_t>(value)};
    else if constexpr (std::is_signed_v<T>)
      return std::int64_t{value};
    else
      return std::uint64_t{value};
  }
  // Throws when no converter takes the type.
  const TJsonConverter& ConverterFor(std::string_view typeName) const;
  static void SetMember(nlohmann::json& object, std::string_view key, const TJsonConverter& converter,
                        TJsonInteger value);

  std::vector<std::unique_ptr<TJsonConverter>> m_lstConverters;
  int m_nMaxDepth = 64;
};

std::unique_ptr<TBrivantoJsonSerializer> CreateBrivantoJsonSerializer();

template <class T>
T TBrivantoJsonSerializer::ReadInteger(const nlohmann::json& token) const {
  const TJsonInteger value = ConverterFor(c_strJsonTypeName<T>).ReadJson(token, c_strJsonTypeName<T>);
  // The converter has checked the range of the type.
  if constexpr (std::is_same_v<T, TWindowHandle>) {
    return T{static_cast<std::uint32_t>(std::get<std::uint64_t>(value))};
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<T>(std::get<std::int64_t>(value));
  } else {
    return static_cast<T>(std::get<std::uint64_t>(value));
  }
}

// The members that field maps are made of.
namespace json_field {

template <class Record, class T>
TJsonField<Record> Integer(std::string_view key, T Record::*member) {
  return {key,
          [member](const TBrivantoJsonSerializer& s, const nlohmann::json& v, Record& r) {
            r.*member = s.ReadInteger<T>(v);
          },
          [member, key](const TBrivantoJsonSerializer& s, const Record& r, nlohmann::json& object) {
            s.WriteInteger(object, key, r.*member);
          }};
}

template <class Record>
TJsonField<Record> Double(std::string_view key, double Record::*member) {
  return {key,
          [member](const TBrivantoJsonSerializer&, const nlohmann::json& v, Record& r) {
            r.*member = TBrivantoJsonSerializer::ReadDouble(v);
          },
          [member, key](const TBrivantoJsonSerializer&, const Record& r, nlohmann::json& object) {
            TBrivantoJsonSerializer::SetMember(object, key, r.*member);
          }};
}

template <class Record>
TJsonField<Record> Text(std::string_view key, std::string Record::*member) {
  return {key,
          [member](const TBrivantoJsonSerializer&, const nlohmann::json& v, Record& r) {
            r.*member = TBrivantoJsonSerializer::ReadString(v);
          },
          [member, key](const TBrivantoJsonSerializer&, const Record& r, nlohmann::json& object) {
            TBrivantoJsonSerializer::SetMember(object, key, r.*member);
          }};
}

// An array of records, each through its own map. What was in the member before is replaced.
template <class Record, class Element>
TJsonField<Record> Objects(std::string_view key, std::vector<Element> Record::*member, TJsonFieldMap<Element> fields) {
  return {key,
          [member, fields](const TBrivantoJsonSerializer& s, const nlohmann::json& v, Record& r) {
            std::vector<Element> elements;
            TBrivantoJsonSerializer::ForEachElement(
                v, [&](const nlohmann::json& item) { s.Read(item, elements.emplace_back(), fields); });
            r.*member = std::move(elements);
          },
          [member, fields, key](const TBrivantoJsonSerializer& s, const Record& r, nlohmann::json& object) {
            const std::vector<Element>& elements = r.*member;
            TBrivantoJsonSerializer::SetArray(object, key, elements.size(), [&](std::size_t i, nlohmann::json& item) {
              s.Write(elements[i], fields, item);
            });
          }};
}

}  // namespace json_field

}  // namespace velmar

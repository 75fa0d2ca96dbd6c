/*
 * Checks reading integers and strings out of parsed JSON by path, and the serializer that fills a
 * struct from an object and writes it back. The serializer tests share TWidths and one field
 * table, which ties each JSON key to a member for reading and writing alike. Parse comes first,
 * then Read with the parsed value, the struct to fill and the table.
 */
#include "core/json_integer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/exceptions.h"

namespace velmar {
namespace {

TEST(JsonInteger, FollowsThePathAndRefusesWhatIsNoInteger) {
  const auto json = nlohmann::json::parse(
      R"({"id": -7, "text": "12", "word": "x", "half": 1.5, "big": 2147483648, "none": null,
          "errors": [{"id": 3}, 4]})");
  // 2147483648 is one past the largest 32-bit signed value, so "big" is refused, not wrapped. Keys
  // match by case, and an index past the two-element array, a negative index or an empty path
  // gives no value instead of throwing.
  const std::pair<std::string_view, std::optional<std::int32_t>> cases[] = {
      {"id", -7},   {"text", 12}, {"errors[0].id", 3}, {"errors[1]", 4},  {"word", {}},       {"half", {}}, {"big", {}},
      {"none", {}}, {"ID", {}},   {"id.more", {}},     {"errors[2]", {}}, {"errors[-1]", {}}, {"", {}},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(TryGetJSONInteger(json, path), expected) << path;
}

TEST(JsonInteger, TryGetJSONStringGivesScalarsAsTextAndRefusesTheRest) {
  // The number 12 comes back as the text "12", while null, an object and a path that leads nowhere
  // all give no value.
  const auto json = nlohmann::json::parse(R"({"a": {"b": "x"}, "n": 12, "f": 1.5, "t": true, "z": null, "o": {}})");
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"a.b", "x"}, {"n", "12"}, {"f", "1.5"}, {"t", "true"}, {"z", {}}, {"o", {}}, {"missing", {}}, {"a.c", {}},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(TryGetJSONString(json, path), expected) << path;
}

// Every integer width, read from numbers and from numeric strings alike; what does not fit gives 0, never an error.
struct TWidths {
  // The fields start at 7 because 0 is what a refused value gives: a 7 after a read means the key
  // was missing.
  std::uint8_t nByte = 7;
  std::uint16_t nWord = 7;
  std::uint32_t nCardinal = 7;
  std::uint64_t nUInt64 = 7;
  std::int8_t nShortInt = 7;
  std::int16_t nSmallInt = 7;
  std::int32_t nInteger = 7;
  std::int64_t nInt64 = 7;
  TWindowHandle Window{7};
};

// A member without a row here is neither read nor written, so a new width needs both.
const TJsonField<TWidths> c_arWidthFields[] = {
    json_field::Integer("byte", &TWidths::nByte),         json_field::Integer("word", &TWidths::nWord),
    json_field::Integer("cardinal", &TWidths::nCardinal), json_field::Integer("uint64", &TWidths::nUInt64),
    json_field::Integer("shortint", &TWidths::nShortInt), json_field::Integer("smallint", &TWidths::nSmallInt),
    json_field::Integer("integer", &TWidths::nInteger),   json_field::Integer("int64", &TWidths::nInt64),
    json_field::Integer("hwnd", &TWidths::Window),
};

TWidths ReadWidths(std::string_view text) {
  const TBrivantoJsonSerializer serializer;
  TWidths widths;
  serializer.Read<TWidths>(serializer.Parse(text), widths, c_arWidthFields);
  return widths;
}

TEST(JsonSerializer, ReadsEachWidthWithItsOwnRange) {
  // "300" exceeds 255 and 32768 is one past the 16-bit signed maximum, so both give 0. The largest
  // unsigned and the smallest signed 64-bit values must both survive, which no single signed type
  // or double could carry exactly.
  const TWidths read = ReadWidths(
      R"({"byte": "300", "word": "65535", "cardinal": "-1", "uint64": "18446744073709551615", "shortint": "-128",
          "smallint": 32768, "integer": "-1", "int64": "-9223372036854775808", "hwnd": "4294967295"})");
  EXPECT_EQ(read.nByte, 0);
  EXPECT_EQ(read.nWord, 65535);
  EXPECT_EQ(read.nCardinal, 0U);
  EXPECT_EQ(read.nUInt64, 18446744073709551615ULL);
  EXPECT_EQ(read.nShortInt, -128);
  EXPECT_EQ(read.nSmallInt, 0);
  EXPECT_EQ(read.nInteger, -1);
  EXPECT_EQ(read.nInt64, INT64_MIN);
  EXPECT_EQ(read.Window, TWindowHandle{4294967295U});

  const TWidths numbers = ReadWidths(R"({"byte": 255, "cardinal": 4294967296, "integer": 2147483647, "word": "x"})");
  EXPECT_EQ(numbers.nByte, 255);
  EXPECT_EQ(numbers.nCardinal, 0U);
  EXPECT_EQ(numbers.nInteger, 2147483647);
  EXPECT_EQ(numbers.nWord, 0);
  EXPECT_EQ(numbers.nUInt64, 7U) << "a missing key leaves the field";

  EXPECT_EQ(ReadWidths(R"({"byte": "255", "integer": 1.5, "shortint": true, "smallint": null})").nByte, 255);
  // 1.5 is not rounded, true does not count as 1, and the leading blank makes " 5" no number. A
  // null overwrites the 7 with 0, unlike a missing key.
  const TWidths odd = ReadWidths(R"({"integer": 1.5, "shortint": true, "smallint": null, "int64": " 5"})");
  EXPECT_EQ(odd.nInteger, 0);
  EXPECT_EQ(odd.nShortInt, 0);
  EXPECT_EQ(odd.nSmallInt, 0);
  EXPECT_EQ(odd.nInt64, 0);
}

TEST(JsonSerializer, WritesPlainNumbersThatReadBack) {
  const TBrivantoJsonSerializer serializer;
  // 4000000000 lies above the signed 32-bit maximum, so a handle written as a signed number would
  // come out negative.
  const TWidths widths{
      .nByte = 255, .nUInt64 = 18446744073709551615ULL, .nInteger = -1, .Window = TWindowHandle{4000000000U}};
  nlohmann::json written;
  serializer.Write<TWidths>(widths, c_arWidthFields, written);
  EXPECT_EQ(written["hwnd"], nlohmann::json(4000000000U));
  EXPECT_EQ(written["integer"], nlohmann::json(-1));
  // Equality in nlohmann::json compares signed and unsigned numbers by value, so the stored kind
  // is checked separately.
  EXPECT_TRUE(written["byte"].is_number_unsigned());
  TWidths back;
  serializer.Read<TWidths>(written, back, c_arWidthFields);
  EXPECT_EQ(back.Window, widths.Window);
  EXPECT_EQ(back.nUInt64, widths.nUInt64);
  EXPECT_EQ(back.nInteger, -1);
}

TEST(JsonSerializer, KeepsItsConvertersInOrderAndRefusesWhatIsNoRecord) {
  const TBrivantoJsonSerializer serializer;
  // An assertion that ends the test, since the lines below index the first three converters.
  ASSERT_EQ(serializer.Converters().size(), 3U);
  EXPECT_TRUE(serializer.Converters()[0]->CanConvert("Cardinal"));
  EXPECT_TRUE(serializer.Converters()[1]->CanConvert("HWND"));
  EXPECT_TRUE(serializer.Converters()[2]->CanConvert("Int64"));
  EXPECT_FALSE(serializer.Converters()[0]->CanConvert("Integer"));
  EXPECT_EQ(std::get<std::uint64_t>(serializer.Converters()[0]->ReadJson(nlohmann::json("5"), "Double")), 0U);
  TWidths widths;
  EXPECT_THROW(serializer.Read<TWidths>(nlohmann::json::array(), widths, c_arWidthFields), Exception);
  EXPECT_THROW(serializer.Parse("{"), std::exception);
  // The brackets are balanced, so depth alone can cause the exception: one level past the limit
  // throws, and exactly the limit parses.
  std::string deep(serializer.MaxDepth() + 1, '[');
  deep += std::string(serializer.MaxDepth() + 1, ']');
  EXPECT_THROW(serializer.Parse(deep), std::exception);
  EXPECT_NO_THROW(serializer.Parse(std::string(serializer.MaxDepth(), '[') + std::string(serializer.MaxDepth(), ']')));
}

}  // namespace
}  // namespace velmar

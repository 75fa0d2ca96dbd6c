#include "core/json_integer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velmar {
namespace {

TEST(JsonInteger, FollowsThePathAndRefusesWhatIsNoInteger) {
  const auto json = nlohmann::json::parse(
      R"({"id": -7, "text": "12", "word": "x", "half": 1.5, "big": 2147483648, "none": null,
          "errors": [{"id": 3}, 4]})");
  const std::pair<std::string_view, std::optional<std::int32_t>> cases[] = {
      {"id", -7},   {"text", 12}, {"errors[0].id", 3}, {"errors[1]", 4},  {"word", {}},       {"half", {}}, {"big", {}},
      {"none", {}}, {"ID", {}},   {"id.more", {}},     {"errors[2]", {}}, {"errors[-1]", {}}, {"", {}},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(TryGetJSONInteger(json, path), expected) << path;
}

}  // namespace
}  // namespace velmar

/*
 * Checks the decoding of base64url text, the test for whether a string has the form of a JWT, and
 * the lookup of objects inside parsed JSON. Tokens are put together from parts that the helper
 * below encodes.
 */
#include "core/jwt.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/base64.h"

namespace velmar {
namespace {

// Strips the '=' padding, which the parts of a JWT do not carry.
std::string Part(std::string_view json) {
  std::string part = Base64Encode(AsBytes(json));
  std::erase(part, '=');
  return part;
}

TEST(Jwt, DecodesBase64UrlWithOrWithoutPadding) {
  // The first case needs '_' and '-' of the URL alphabet. "YWJjZ" leaves one character after a
  // group of four, too few bits for a byte, and the whole result is then empty, not "abc".
  for (const auto& [encoded, text] : {std::pair{"Pz8_Pj4-", "\?\?\?>>>"},
                                      {"w6c", "ç"},
                                      {"YQ==", "a"},
                                      {"YQ", "a"},
                                      {"", ""},
                                      {"YWJjZ", ""},
                                      {"Y*Jj", ""},
                                      {"Y=Jj", ""}}) {
    EXPECT_EQ(DecodeBase64Url(encoded), text) << encoded;
  }
}

TEST(Jwt, NeedsTheTypeAndAnExpiryOf31Bits) {
  const std::string header = Part(R"({"typ":"JWT"})");
  const std::string payload = Part(R"({"exp":2147483647})");
  EXPECT_TRUE(IsJWT(header + "." + payload));
  // An expiry of 0 passes, so the range counts and not the current time; a third part is optional.
  EXPECT_TRUE(IsJWT(header + "." + Part(R"({"exp":0})") + ".signature"));
  for (const char* other : {R"({"exp":-1})", R"({"exp":2147483648})", "{}", "[1]", "{"}) {
    EXPECT_FALSE(IsJWT(header + "." + Part(other))) << other;
  }
  for (const char* other : {R"({"typ":"jwt"})", R"({"typ":1})", "{}"}) {
    EXPECT_FALSE(IsJWT(Part(other) + "." + payload)) << other;
  }
  EXPECT_FALSE(IsJWT(header));
  EXPECT_FALSE(IsJWT(""));
  EXPECT_EQ(GetJWTHeader(header).value().at("typ"), "JWT");
  EXPECT_FALSE(GetJWTHeader(Part("[1]")).has_value());
}

TEST(Jwt, FindsObjectsInPlace) {
  const auto value = nlohmann::json::parse(R"({"list":[{"a":1}],"text":"x"})");
  // Addresses are compared: the result points into the document, not to a copy, and lasts no
  // longer than it.
  EXPECT_EQ(TryGetJSONObject(value), &value);
  EXPECT_EQ(TryGetJSONObjectAt(value, "list[0]"), &value["list"][0]);
  for (const char* path : {"list", "text", "missing"}) EXPECT_EQ(TryGetJSONObjectAt(value, path), nullptr) << path;
}

}  // namespace
}  // namespace velmar

/*
 * Reads the date stamp that heads a server list into a TServerVersion. Both entry points trim the
 * line and pass the stamp to ParseStamp, which checks the shape character by character before it
 * converts any number and then lets the calendar decide. A text that fails either check leaves the
 * empty version and gives false.
 */
#include "model/session/server_version.h"

#include <algorithm>
#include <optional>

#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// A zero stands for any digit, and every other character for itself.
constexpr std::string_view c_strStampShape = "00/00/0000 00:00:00.000";

bool StartsWithStamp(std::string_view text) {
  return text.size() >= c_strStampShape.size() &&
         std::equal(c_strStampShape.begin(), c_strStampShape.end(), text.begin(),
                    [](char shape, char c) { return shape == '0' ? IsDigit(c) : c == shape; });
}

std::optional<TServerVersion> ParseStamp(std::string_view text) {
  if (!StartsWithStamp(text)) return std::nullopt;
  const auto tail = text.substr(c_strStampShape.size());
  // Only a comma with something behind it may follow the stamp: ",A1" gives the region "A1", while
  // a lone "," refuses the whole line.
  if (!tail.empty() && (tail.size() < 2 || tail.front() != ',')) return std::nullopt;

  const auto field = [&](std::size_t start, std::size_t digits) { return StrToInt(text.substr(start, digits)); };
  // The text is day first and the call year first: "05/03/2024" gives 2024, 3, 5. The shape check
  // has made sure of the digits, but not of the ranges, so a month 13 is refused only here.
  const auto stamp =
      TryEncodeDateTime(field(6, 4), field(3, 2), field(0, 2), field(11, 2), field(14, 2), field(17, 2), field(20, 3));
  if (!stamp) return std::nullopt;
  return TServerVersion{*stamp, std::string(tail.empty() ? tail : tail.substr(1))};
}

}  // namespace

bool TServerVersion::TryParse(std::string_view text, TServerVersion& version) {
  // Whatever precedes the slashes, such as a byte-order mark, is passed over.
  const auto line = TrimView(text);
  const auto slashes = line.find("//");
  const auto parsed = slashes == line.npos ? std::nullopt : ParseStamp(line.substr(slashes + 2));
  version = parsed.value_or(Empty());
  return parsed.has_value();
}

bool TServerVersion::TryParseV2(std::string_view text, std::string_view versionText, TServerVersion& version) {
  const auto parsed = ParseStamp(TrimView(text));
  version = parsed.value_or(Empty());
  // Read only after a good stamp, so a bad number behind a bad stamp gives false and no exception.
  if (parsed) version.nVersion = StrToInt(versionText);
  return parsed.has_value();
}

}  // namespace velmar

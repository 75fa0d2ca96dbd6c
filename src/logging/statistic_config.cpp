/*
 * Builds the plan for sending statistics in two steps: defaults from the local settings, then the
 * entry of a downloaded JSON file that fits the running version. The readers of that file throw on
 * a missing member instead of filling in a default. Nothing is kept here between calls: the caller
 * owns the configuration and passes it in to be changed.
 */
#include "logging/statistic_config.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

using nlohmann::json;

// Parts past the fourth are ignored, and one that is missing or no number counts as 0: "1.x" gives
// {1, 0, 0, 0}. Arrays compare part by part as numbers, so 1.10 is above 1.9, which a text
// comparison would reverse.
std::array<std::int32_t, 4> VersionParts(std::string_view version) {
  const std::vector<std::string> texts = Split(version, '.');
  std::array<std::int32_t, 4> parts{};
  for (std::size_t i = 0; i < std::min(parts.size(), texts.size()); ++i) parts[i] = StrToIntDef(texts[i], 0);
  return parts;
}

// A number may also come as a text. One that no int holds makes the file damaged, as a text that is no number does.
int IntegerAt(const json& object, const char* key) {
  const json& value = object.at(key);
  if (value.is_string()) return StrToInt(value.get<std::string>());
  const auto number = value.get<double>();
  // Checked before the cast, which is undefined for a double outside the range of int. A fraction
  // passes and is cut: 2.9 becomes 2.
  if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())) {
    throw EConvertError(fmt::format("'{}' is not a valid integer value", value.dump()));
  }
  return static_cast<int>(number);
}

TStatisticService ReadService(const json& object) {
  return {.strUrl = BuildUrl(object.at("server").get<std::string>(), IntegerAt(object, "port")),
          .strRoute = object.at("route").get<std::string>(),
          .nSendInterval = IntegerAt(object, "sendInterval"),
          .nErrorLimit = IntegerAt(object, "errorLimit"),
          .bEnabled = object.at("enabled").get<bool>()};
}

// Works on a copy, so a throw halfway through an entry leaves the caller's configuration whole. A
// section that the entry lacks keeps its present values.
TStatisticConfig WithEntry(TStatisticConfig config, const json& entry) {
  if (const auto usage = entry.find("usage"); usage != entry.end()) config.Usage = ReadService(*usage);
  if (const auto performance = entry.find("performance"); performance != entry.end()) {
    config.Performance = ReadService(*performance);
    config.nPerfCollectInterval = IntegerAt(*performance, "collectInterval");
  }
  return config;
}

}  // namespace

TStatisticConfig DefaultStatisticConfig() {
  const std::string server = SettingText("statistics.server");
  const std::string url = BuildUrl(server);
  return {.Usage = {.strUrl = url, .strRoute = "stat2", .nSendInterval = 150, .bEnabled = !server.empty()},
          .Performance = {.strUrl = url, .strRoute = "perf2", .nSendInterval = 60},
          .nPerfCollectInterval = 5};
}

std::string RemoteStatisticConfigUrl() {
  const std::string server = SettingText("download.server");
  return server.empty() ? "" : BuildUrl(server) + "produtos/bin/statistics.json";
}

bool ApplyRemoteStatisticConfig(TStatisticConfig& config, std::string_view text, std::string_view version) {
  const json file = json::parse(text);
  for (const json& entry : file.at("statistics")) {
    // The first entry whose minimum is not above `version` ends the search, so the file must list
    // the highest minimum first: with 4.0 ahead of 5.0, version 5.1 would get the entry for 4.0.
    if (VersionParts(entry.at("minVersion").get<std::string>()) > VersionParts(version)) continue;
    config = WithEntry(config, entry);
    return true;
  }
  return false;
}

std::int64_t VersionAsNumber(std::string_view version) {
  std::int64_t number = 0;
  for (const std::int32_t part : VersionParts(version)) number = number * 1000 + part;
  return number;
}

std::string BuildUrl(std::string_view server, int port) {
  return port == 443 ? fmt::format("https://{}/", server) : fmt::format("https://{}:{}/", server, port);
}

}  // namespace velmar

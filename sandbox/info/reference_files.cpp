#include "sandbox/info/reference_files.h"

#include <fmt/format.h>

#include "sandbox/venue.h"

namespace velmar::sandbox {
namespace {

std::string Header() { return "//" + VersionText(ReferenceFilesVersion()) + "\r\n"; }

}  // namespace

TServerTime ReferenceFilesVersion() { return MakeTime(2024, 1, 2); }

std::string VersionText(TServerTime version) {
  const std::string code = fmt::format("{:017}", ToDateCode(version));
  return fmt::format("{}/{}/{} {}:{}:{}.{}", code.substr(0, 2), code.substr(2, 2), code.substr(4, 4), code.substr(8, 2),
                     code.substr(10, 2), code.substr(12, 2), code.substr(14));
}

std::string AgentsFile() {
  std::string text = Header();
  for (const auto& [id, name, shortName] : kAgents) text += fmt::format("{}:{}:{}::1:66,70\r\n", id, name, shortName);
  return text;
}

std::string TimeZonesFile() {
  std::string text = fmt::format("//{}\r\n", kTimeZonesVersion);
  for (const TExchange& exchange : kExchanges) text += fmt::format("{}:01/01/2000:-3\r\n", exchange.cCode);
  return text;
}

std::string HolidaysFile() {
  std::string text = Header();
  for (const TExchange& exchange : kExchanges) {
    text += fmt::format("{0}:202401010000000:::New Year\r\n{0}:202412250000000:::Christmas\r\n", int{exchange.cCode});
  }
  return text;
}

std::string MarketHoursFile() {
  std::string text = VersionText(ReferenceFilesVersion()) + "\r\n1\r\n01/01/2000,0,*";
  for (int weekday = 1; weekday <= 7; ++weekday)
    text += fmt::format(",{},1,2,00:00,23:59", weekday);  // one regular span
  return text + "\r\n";
}

}  // namespace velmar::sandbox

// Whether, where and how often statistics are sent: the local settings, then the maker's configuration file. Any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

struct TStatisticService {
  std::string strUrl;  // ends in "/"
  std::string strRoute;
  int nSendInterval = 0;
  int nErrorLimit = 5;
  bool bEnabled = false;
};

// The writer works in rounds of 20 seconds. A round counts 10 towards the usage interval and 1 towards the other two.
struct TStatisticConfig {
  TStatisticService Usage;
  TStatisticService Performance;
  int nPerfCollectInterval = 0;
};

// Everything is disabled while the setting "statistics.server" is empty.
TStatisticConfig DefaultStatisticConfig();

// Empty while the setting "download.server" is.
std::string RemoteStatisticConfigUrl();

// Applies the first entry of the file that is meant for this version; false when there is none. A malformed file throws
// and changes nothing.
bool ApplyRemoteStatisticConfig(TStatisticConfig& config, std::string_view json, std::string_view version);

// 1002003004 for "1.2.3.4". Missing parts count as 0.
std::int64_t VersionAsNumber(std::string_view version);

// "https://server/", with the port unless it is the usual one.
std::string BuildUrl(std::string_view server, int port = 443);

}  // namespace velmar

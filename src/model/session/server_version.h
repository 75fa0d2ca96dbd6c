// The header line that dates a server list or a server-sent file. A plain value, used on every thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace velmar {

struct TServerVersion {
  TDateTime dtVersion = 0;
  std::string strMultiRegionID;
  std::int32_t nVersion = 0;

  static TServerVersion Empty() { return {}; }

  // Reads "//dd/mm/yyyy hh:nn:ss.zzz[,region]". On false the version is left empty.
  static bool TryParse(std::string_view text, TServerVersion& version);
  // The same without the two slashes, followed by a version number, which is an EConvertError when it is none.
  static bool TryParseV2(std::string_view text, std::string_view versionText, TServerVersion& version);

  bool operator==(const TServerVersion&) const = default;
};

}  // namespace velmar

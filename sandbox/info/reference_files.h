// The texts of the files that the Info server hands out.
#pragma once

#include <string>

#include "sandbox/server_time.h"

namespace velmar::sandbox {

struct TAgent {
  int nID;
  const char* pszName;
  const char* pszShortName;
};

// The brokers that appear in trades and offers.
inline constexpr TAgent kAgents[] = {
    {3, "Alder Brokerage", "Alder"}, {8, "Birch Securities", "Birch"}, {15, "Cedar Capital", "Cedar"}};

inline constexpr int kTimeZonesVersion = 1;
// Of all the other files.
TServerTime ReferenceFilesVersion();
// "dd/mm/yyyy hh:nn:ss.zzz".
std::string VersionText(TServerTime version);

std::string AgentsFile();
std::string TimeZonesFile();
std::string HolidaysFile();
// In the newer format. Every exchange trades all day, every day, so that the sandbox works at any hour.
std::string MarketHoursFile();

}  // namespace velmar::sandbox

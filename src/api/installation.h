// What the library records about its installation in the registry, and the upkeep that start-up does there. The
// start-up sequencer calls these on the connector thread. None throws.
#pragma once

#include <string_view>

#include "platform/date_time.h"

namespace velmar {

inline constexpr std::string_view c_strProductName = "VelmarDLL";

// The marks that the run before this one left.
struct TPreviousRun {
  bool bCloseCrash = false;  // set at every start and never cleared, so true for all but the first run
  bool bStackOverflow = false;
  bool bLoginCrash = false;
};

// Reports how a pending update and the previous run ended, and marks this run as begun.
TPreviousRun VerifyInstall();

// Renumber the stored sections from 00 on, and make their names unique.
void OrganizeLayouts();
void OrganizeMarketView();

// Once per installation, and only while there is a data loader.
void DeleteAlarmReferences();
TDateTime LoadFirstLoginDate();
void SendMonitorInformation();
void RegisterUninstall();

}  // namespace velmar

// The few process-wide values that many modules consult. Any thread may read them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/enum_names.h"
#include "core/time_markers.h"
#include "platform/name_lookup.h"

namespace velmar {

inline std::atomic<bool> g_bAfterLogin = false;       // a login has succeeded
inline std::atomic<bool> g_bStartupComplete = false;  // the after-login start-up has run
inline std::atomic<bool> g_bMarketDataOnly = false;   // initialised without routing

// Start-up and interface flags of the desktop program that this library never sets.
inline std::atomic<bool> FreshInstall = false;     // the installation is new
inline std::atomic<bool> DarkThemeFlag = false;    // the interface has the dark theme
inline std::atomic<bool> DarkStyleActive = false;  // the visual components have a dark style

VELMAR_ENUM(TExtendedHoursType, std::uint8_t, ehNotShow, ehShow, ehGrouped);
VELMAR_ENUM(TExtendedDailyHoursType, std::uint8_t, edNotShow, edLast, edShow);
VELMAR_ENUM(TElectronicHoursType, std::uint8_t, ehElectronicShow, ehElectronicNotShow);

// The display options that move a session's open and close. The market-data loaders write them.
inline std::atomic<TExtendedHoursType> g_ExtendedHours = TExtendedHoursType::ehNotShow;
inline std::atomic<TExtendedDailyHoursType> g_ExtendedDailyHours = TExtendedDailyHoursType::edNotShow;
inline std::atomic<TElectronicHoursType> g_ElectronicHours = TElectronicHoursType::ehElectronicShow;

// Extended-hours trades get no bars of their own.
constexpr bool ExtendedHoursNotSeparate(TExtendedHoursType value) {
  return IsOneOf(value, TExtendedHoursType::ehNotShow, TExtendedHoursType::ehGrouped);
}
constexpr bool ExtendedDailyHoursShown(TExtendedDailyHoursType value) {
  return IsOneOf(value, TExtendedDailyHoursType::edLast, TExtendedDailyHoursType::edShow);
}
constexpr bool ElectronicHoursHidden(TElectronicHoursType value) {
  return value == TElectronicHoursType::ehElectronicNotShow;
}

bool IsDeveloperMode();
bool IsDeveloperDebugMode();  // both flags
void SetDeveloperMode(bool value);
void SetDeveloperDebugFlag(bool value);

struct ReplayClockRec {
  TDateTime dtReplay = 0;
  TDateTime dtLocalReference = 0;  // the machine's local time when dtReplay was taken
  bool bRunning = false;
  double dSpeed = 1.0;
};
static_assert(sizeof(ReplayClockRec) == 32);

// The replay manager writes the replay clock, and the clock manager the server's. Readers get each record whole.
ReplayClockRec GetReplayClock();
void SetReplayClock(const ReplayClockRec& clock);
TServerTimeMarker GetServerTimeMarker();
void SetServerTimeMarker(const TServerTimeMarker& marker);

// The server's time now (the machine's until a server reports), or the replay's, which is 0 without a replay.
TDateTime GetServerDateTime(bool bUseReplayClock = false);

// Ends a run: the flags, display options and both clocks go back to what they were at load.
void ResetRuntimeGlobals();

std::int64_t GetNextUniqueID();

// Whether the machine's DNS domain, from its canonical name, or else the resolver's search domain, is exactly one of
// the setting "listed_domains".
bool IsComputerInListedDomain(const IDomainResolver& resolver = SystemDomainResolver());

// The capacity that a list of `capacity` items grows to in order to hold `needed`.
std::size_t GrownCapacity(std::size_t capacity, std::size_t needed);

template <class List>
void GrowListCapacity(List& list, std::size_t needed) {
  list.reserve(GrownCapacity(list.capacity(), needed));
}

}  // namespace velmar

/*
 * Keeps process-wide state that several threads share: developer flags, the replay clock, the
 * server's time marker and an ID counter. A mutex guards the replay clock, while the marker sits
 * in a sequence lock so that its frequent readers take no mutex. GetServerDateTime computes the
 * time from a copy of one or the other, and ResetRuntimeGlobals puts both back to their initial
 * state.
 */
#include "core/globals.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <random>

#include "platform/clock.h"
#include "platform/locks.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

constinit std::atomic<bool> g_bDeveloperMode = false;
constinit std::atomic<bool> g_bDeveloperDebug = false;

constinit std::mutex g_csClocks;
constinit ReplayClockRec g_ReplayClock;
// Read on every order and many a trade, by several threads; replaced only when a server reports its time.
constinit TSeqLocked<TServerTimeMarker> g_ServerTimeMarker;

TDateTime GetReplayDateTime() {
  const ReplayClockRec clock = GetReplayClock();
  if (!(clock.dtReplay > 0)) return 0;
  // While running, local time elapsed since the reference is scaled by the speed: ten minutes at
  // speed 2 put the replay twenty minutes past dtReplay. When paused it stands at dtReplay.
  return clock.bRunning ? clock.dtReplay + (Now() - clock.dtLocalReference) * clock.dSpeed : clock.dtReplay;
}

std::int64_t RandomFirstID() {
  std::random_device source;
  return std::uniform_int_distribution<std::int64_t>(100'000, 999'999)(source);
}

}  // namespace

bool IsDeveloperMode() { return g_bDeveloperMode; }

bool IsDeveloperDebugMode() { return g_bDeveloperMode && g_bDeveloperDebug; }

void SetDeveloperMode(bool value) { g_bDeveloperMode = value; }

void SetDeveloperDebugFlag(bool value) { g_bDeveloperDebug = value; }

ReplayClockRec GetReplayClock() {
  const std::scoped_lock lock(g_csClocks);
  return g_ReplayClock;
}

void SetReplayClock(const ReplayClockRec& clock) {
  const std::scoped_lock lock(g_csClocks);
  g_ReplayClock = clock;
}

TServerTimeMarker GetServerTimeMarker() { return g_ServerTimeMarker.LoadOr(&TServerTimeMarker::Default); }

void SetServerTimeMarker(const TServerTimeMarker& marker) { g_ServerTimeMarker.Store(marker); }

TDateTime GetServerDateTime(bool bUseReplayClock) {
  if (bUseReplayClock) return GetReplayDateTime();
  const TServerTimeMarker marker = GetServerTimeMarker();
  return marker.ProjectToDateTime(GetTickCount64());
}

void ResetRuntimeGlobals() {
  g_bAfterLogin = false;
  g_bStartupComplete = false;
  g_bMarketDataOnly = false;
  g_ExtendedHours = TExtendedHoursType::ehNotShow;
  g_ExtendedDailyHours = TExtendedDailyHoursType::edNotShow;
  g_ElectronicHours = TElectronicHoursType::ehElectronicShow;

  {
    const std::scoped_lock lock(g_csClocks);
    g_ReplayClock = {};
  }
  g_ServerTimeMarker.Clear();
}

std::int64_t GetNextUniqueID() {
  // Seeded once, on the first call, and not by a reset: a seed of 123456 makes 123457 the first
  // ID. The atomic increment keeps concurrent callers from getting the same one.
  static std::atomic<std::int64_t> counter = RandomFirstID();
  return ++counter;
}

bool IsComputerInListedDomain(const IDomainResolver& resolver) {
  const std::vector<std::string> listed = Split(SettingText("listed_domains"), ',');
  const auto isListed = [&](const std::string& domain) {
    // An empty domain is refused first, so that a blank entry in the setting cannot match it.
    return !domain.empty() &&
           std::ranges::any_of(listed, [&](const std::string& entry) { return Trim(entry) == domain; });
  };
  // The host name alone is often short; the canonical name carries the domain after its first label.
  const std::string canonical = resolver.CanonicalHostName();
  const std::size_t dot = canonical.find('.');
  if (dot != canonical.npos && isListed(canonical.substr(dot + 1))) return true;
  return isListed(resolver.SearchDomain());
}

std::size_t GrownCapacity(std::size_t capacity, std::size_t needed) {
  while (capacity < needed) {
    // Small lists grow by 4, middling ones by 16, larger ones by half: from 0, a need of 10 goes
    // 4, 8, 12, and from 76 the next step is 114.
    const std::size_t step = capacity > 64 ? capacity / 2 : capacity > 8 ? 16 : 4;
    // An unsigned sum that wraps comes out smaller; without this check the loop would go on from
    // the wrapped value.
    if (capacity + step < capacity) throw std::bad_alloc();
    capacity += step;
  }
  return capacity;
}

}  // namespace velmar

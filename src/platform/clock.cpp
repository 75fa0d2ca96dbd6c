#include "platform/clock.h"

#include <time.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace velmar {
namespace {

constexpr std::int64_t MillisInMinute = 60'000;

std::int64_t ReadSystemClock(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return time.tv_sec * NanosPerSecond + time.tv_nsec;
}

// A system clock that can be stopped and shifted. Reading takes no lock; the writers hold the control lock.
class TDrivenClock {
 public:
  constexpr explicit TDrivenClock(clockid_t source) noexcept : m_Source(source) {}

  std::int64_t Read() const { return ReadFrom(m_Source); }
  // From another system clock of the same time line, such as the coarse one of the source.
  std::int64_t ReadFrom(clockid_t source) const {
    const std::int64_t frozenAt = m_nFrozenAt;
    return frozenAt != Running ? frozenAt : ReadSystemClock(source) + m_nOffset;
  }
  bool IsFrozen() const { return m_nFrozenAt != Running; }

  void Freeze() { m_nFrozenAt = Read(); }
  void Resume() {
    if (!IsFrozen()) return;
    m_nOffset = m_nFrozenAt - ReadSystemClock(m_Source);
    m_nFrozenAt = Running;
  }
  void Shift(std::int64_t nanos) { (IsFrozen() ? m_nFrozenAt : m_nOffset) += nanos; }
  void Set(std::int64_t nanos) { Shift(nanos - Read()); }

 private:
  static constexpr std::int64_t Running = INT64_MIN;

  clockid_t m_Source;
  std::atomic<std::int64_t> m_nOffset = 0;
  std::atomic<std::int64_t> m_nFrozenAt = Running;
};

constinit TDrivenClock g_MonotonicClock(CLOCK_MONOTONIC);
constinit TDrivenClock g_WallClock(CLOCK_REALTIME);

// The moves of the clocks, counted twice each, before and after: odd while one is under way. A reading of both clocks
// that saw the count change meanwhile is taken again.
constinit std::atomic<std::uint64_t> g_nClockMoves = 0;

struct TControl {
  std::mutex Lock;
  std::vector<const std::function<void()>*> Listeners;
};

TControl& Control() {
  // Never destroyed: our threads may still be waiting while a host that did not finalise is exiting.
  static TControl& control = *new TControl;
  return control;
}

void Drive(const std::function<void()>& change) {
  const std::lock_guard lock(Control().Lock);
  ++g_nClockMoves;
  change();
  ++g_nClockMoves;
  for (const auto* wake : Control().Listeners) (*wake)();
}

std::int64_t WallMillis() { return g_WallClock.Read() / NanosPerMilli; }

// What tells the zone that the C library has read: it changes its zone only as it reads the zone again (tzset), which
// sets these. Two zones of the same names and standard offset that differ only in their rules of daylight saving are
// told apart only once the span of seconds kept for the first has passed.
struct TZoneSeen {
  const char* pStandardName = nullptr;
  const char* pDaylightName = nullptr;
  long nStandardOffset = 0;
  int nDaylight = 0;

  bool operator==(const TZoneSeen&) const = default;
};

TZoneSeen ZoneSeenNow() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read as localtime_r reads them; a zone read anew meanwhile changes them
  return {tzname[0], tzname[1], timezone, daylight};
}

int AskedOffsetMinutes(time_t seconds) {
  tm local{};
  return localtime_r(&seconds, &local) ? static_cast<int>(local.tm_gmtoff / 60) : 0;
}

// No zone changes its offset twice within this many seconds, so that one offset found at both ends of such a span
// holds for every second between them.
constexpr time_t c_nOffsetSpan = 60;

// The offset that a thread found last, and the seconds for which it holds, from nFrom to nUntil. A thread's clock
// readings ask for the seconds one after the other, and the library takes hundreds of instructions to answer each. So
// when a second is asked that follows the kept ones by at most a span, or is the thread's first, the span's end is
// asked too, and where it differs the second at which the offset changes is looked for between them.
struct TKnownOffset {
  time_t nFrom = std::numeric_limits<time_t>::max();  // none yet
  time_t nUntil = std::numeric_limits<time_t>::min();
  TZoneSeen Zone;
  int nMinutes = 0;

  bool Holds(time_t second, const TZoneSeen& zone) const { return second >= nFrom && second <= nUntil && Zone == zone; }
  bool Follows(time_t second) const { return nFrom > nUntil || (second > nUntil && second - nUntil <= c_nOffsetSpan); }
};
thread_local constinit TKnownOffset t_KnownOffset;

// The last second from `second` on that has the offset `minutes`, within a span. At most one change lies within it.
time_t LastSecondOfOffset(time_t second, int minutes) {
  time_t last = second;
  time_t changed = second + c_nOffsetSpan;
  if (AskedOffsetMinutes(changed) == minutes) return changed;
  while (changed - last > 1) {
    const time_t middle = last + (changed - last) / 2;
    (AskedOffsetMinutes(middle) == minutes ? last : changed) = middle;
  }
  return last;
}

// Apart from the look-up, which saves and restores registers that the kept offset does without.
[[gnu::noinline]] int LookUpOffsetMinutes(time_t second) {
  const TZoneSeen zone = ZoneSeenNow();
  TKnownOffset& known = t_KnownOffset;
  const int minutes = AskedOffsetMinutes(second);
  known = {second, known.Follows(second) ? LastSecondOfOffset(second, minutes) : second, zone, minutes};
  return minutes;
}

int OffsetMinutesAt(std::int64_t unixMillis) {
  const time_t second = unixMillis / 1000;
  const TKnownOffset& known = t_KnownOffset;
  return known.Holds(second, ZoneSeenNow()) ? known.nMinutes : LookUpOffsetMinutes(second);
}

TDateTime LocalAt(std::int64_t unixMillis) {
  return UnixMillisecondsToDateTime(unixMillis + OffsetMinutesAt(unixMillis) * MillisInMinute);
}

}  // namespace

std::int64_t GetNanoTickCount() { return g_MonotonicClock.Read(); }

std::int64_t GetCoarseNanoTickCount() { return g_MonotonicClock.ReadFrom(CLOCK_MONOTONIC_COARSE); }

std::int64_t ReadTimeStampCounter() {
#if defined(__x86_64__)
  return static_cast<std::int64_t>(__rdtsc());
#else
  return ReadSystemClock(CLOCK_MONOTONIC);
#endif
}

TClockReading ReadClocksTogether() {
  for (;;) {
    const std::uint64_t moves = g_nClockMoves;
    const TClockReading reading{g_MonotonicClock.Read(), WallMillis()};
    if (moves % 2 == 0 && g_nClockMoves == moves) return reading;
    std::this_thread::yield();
  }
}

TDateTime TClockReading::Utc() const { return UnixMillisecondsToDateTime(nUnixMillis); }
TDateTime TClockReading::Local() const { return LocalAt(nUnixMillis); }
std::int64_t TClockReading::LocalMilliseconds() const {
  return nUnixMillis + OffsetMinutesAt(nUnixMillis) * MillisInMinute + std::int64_t{UnixDateDelta} * MSecsPerDay;
}

TDateTime Now() { return LocalAt(WallMillis()); }
TDateTime NowUtc() { return UnixMillisecondsToDateTime(WallMillis()); }
TDateTime Today() { return DateOf(Now()); }

int UtcOffsetMinutesAtUtc(TDateTime utc) { return OffsetMinutesAt(DateTimeToUnixMilliseconds(utc)); }

int UtcOffsetMinutesAtLocal(TDateTime local) {
  // Reading the local time as UTC is wrong only within hours of a change of offset; the second look mends that.
  const std::int64_t millis = DateTimeToUnixMilliseconds(local);
  return OffsetMinutesAt(millis - OffsetMinutesAt(millis) * MillisInMinute);
}

TDateTime UtcToLocal(TDateTime utc) { return LocalAt(DateTimeToUnixMilliseconds(utc)); }

TDateTime LocalToUtc(TDateTime local) {
  return UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(local) -
                                    UtcOffsetMinutesAtLocal(local) * MillisInMinute);
}

void clock_control::Freeze() {
  Drive([] {
    g_MonotonicClock.Freeze();
    g_WallClock.Freeze();
  });
}

void clock_control::Resume() {
  Drive([] {
    g_MonotonicClock.Resume();
    g_WallClock.Resume();
  });
}

void clock_control::Advance(std::chrono::nanoseconds duration) {
  // The wall clock first, so that a timer which this fires already sees the new date.
  Drive([duration] {
    g_WallClock.Shift(duration.count());
    g_MonotonicClock.Shift(duration.count());
  });
}

void clock_control::SetUtc(TDateTime utc) {
  Drive([utc] { g_WallClock.Set(DateTimeToUnixMilliseconds(utc) * NanosPerMilli); });
}

void clock_control::ResetWallClock() {
  Drive([] { g_WallClock.Set(ReadSystemClock(CLOCK_REALTIME)); });
}

TClockJumpListener::TClockJumpListener(std::function<void()> wake) : m_Wake(std::move(wake)) {
  const std::lock_guard lock(Control().Lock);
  Control().Listeners.push_back(&m_Wake);
}

TClockJumpListener::~TClockJumpListener() {
  const std::lock_guard lock(Control().Lock);
  std::erase(Control().Listeners, &m_Wake);
}

std::chrono::nanoseconds RealTimeUntil(std::int64_t deadline) { return RealTimeUntil(deadline, GetNanoTickCount()); }

std::chrono::nanoseconds RealTimeUntil(std::int64_t deadline, std::int64_t now) {
  constexpr std::chrono::nanoseconds Longest = std::chrono::hours(1);
  const std::int64_t left = deadline - now;
  if (left <= 0) return {};
  return g_MonotonicClock.IsFrozen() ? Longest : std::min(std::chrono::nanoseconds(left), Longest);
}

}  // namespace velmar

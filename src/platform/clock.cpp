#include "platform/clock.h"

#include <time.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <mutex>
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

  std::int64_t Read() const {
    const std::int64_t frozenAt = m_nFrozenAt;
    return frozenAt != Running ? frozenAt : ReadSystemClock(m_Source) + m_nOffset;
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
  change();
  for (const auto* wake : Control().Listeners) (*wake)();
}

std::int64_t WallMillis() { return g_WallClock.Read() / NanosPerMilli; }

int OffsetMinutesAt(std::int64_t unixMillis) {
  const time_t seconds = unixMillis / 1000;
  tm local{};
  return localtime_r(&seconds, &local) ? static_cast<int>(local.tm_gmtoff / 60) : 0;
}

TDateTime LocalAt(std::int64_t unixMillis) {
  return UnixMillisecondsToDateTime(unixMillis + OffsetMinutesAt(unixMillis) * MillisInMinute);
}

}  // namespace

std::int64_t GetNanoTickCount() { return g_MonotonicClock.Read(); }

std::int64_t ReadTimeStampCounter() {
#if defined(__x86_64__)
  return static_cast<std::int64_t>(__rdtsc());
#else
  return ReadSystemClock(CLOCK_MONOTONIC);
#endif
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

std::chrono::nanoseconds RealTimeUntil(std::int64_t deadline) {
  constexpr std::chrono::nanoseconds Longest = std::chrono::hours(1);
  const std::int64_t left = deadline - GetNanoTickCount();
  if (left <= 0) return {};
  return g_MonotonicClock.IsFrozen() ? Longest : std::min(std::chrono::nanoseconds(left), Longest);
}

}  // namespace velmar

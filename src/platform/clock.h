// The one source of time for the whole library. Every function may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/date_time.h"

namespace velmar {

inline constexpr std::int64_t NanosPerMicro = 1'000;
inline constexpr std::int64_t NanosPerMilli = 1'000'000;
inline constexpr std::int64_t NanosPerSecond = 1'000'000'000;

// Monotonic time since the machine started.
std::int64_t GetNanoTickCount();
// The same time, read for a tenth of the cost, as the system last moved it on at its tick: up to a few milliseconds
// behind GetNanoTickCount, and so never to order two readings. For a measure against a limit of many milliseconds on a
// busy way, such as a lock's wait that is logged after 200 ms. Tests drive it with the other.
std::int64_t GetCoarseNanoTickCount();
inline std::int64_t GetTickCount64() { return GetNanoTickCount() / NanosPerMilli; }
// Milliseconds that wrap after 49.7 days: subtract two readings, never compare them.
inline std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(GetTickCount64()); }

// The processor's cycle counter. Tests cannot drive it.
std::int64_t ReadTimeStampCounter();

// Wall-clock time in whole milliseconds. Local time follows TZ.
TDateTime Now();
TDateTime NowUtc();
TDateTime Today();

// The monotonic time and the wall clock of one moment. Two readings apart may fall on either side of a test's move
// of the clocks, which shifts the one and then the other; a reading of both together sees both moved or neither.
struct TClockReading {
  std::int64_t nNanoTicks = 0;   // as GetNanoTickCount gives it
  std::int64_t nUnixMillis = 0;  // the wall clock in whole milliseconds since 1970, UTC

  std::int64_t TickCount64() const { return nNanoTicks / NanosPerMilli; }
  TDateTime Utc() const;    // as NowUtc gives it
  TDateTime Local() const;  // as Now gives it
  // Local() in milliseconds since 30 December 1899, as DateTimeToMilliseconds gives them, without the date between.
  std::int64_t LocalMilliseconds() const;
};
TClockReading ReadClocksTogether();

// Local time minus UTC, daylight saving included: -180 in São Paulo.
int UtcOffsetMinutesAtUtc(TDateTime utc);
int UtcOffsetMinutesAtLocal(TDateTime local);
inline int UtcOffsetMinutes() { return UtcOffsetMinutesAtUtc(NowUtc()); }
TDateTime UtcToLocal(TDateTime utc);
TDateTime LocalToUtc(TDateTime local);

// Measures the time since its construction.
class TStopwatch {
 public:
  TStopwatch() = default;
  // From a reading of GetNanoTickCount that the caller has already taken.
  explicit TStopwatch(std::int64_t nStart) : m_nStart(nStart) {}

  std::int64_t ElapsedNanos() const { return GetNanoTickCount() - m_nStart; }
  std::int64_t ElapsedMillis() const { return ElapsedNanos() / NanosPerMilli; }
  void Restart() { m_nStart = GetNanoTickCount(); }

 private:
  std::int64_t m_nStart = GetNanoTickCount();
};

// Lets a test drive every clock above, and with them all timers and timed waits (see tests/support/test_clock.h).
namespace clock_control {
// Stops the clocks: from now on they move only through Advance.
void Freeze();
// Lets them run on from where they stand. Monotonic time never goes back.
void Resume();
void Advance(std::chrono::nanoseconds duration);
// Sets the wall clock alone, as a user would.
void SetUtc(TDateTime utc);
// Returns the wall clock to the machine's.
void ResetWallClock();
}  // namespace clock_control

// For code that blocks until a deadline: `wake` runs, on the test's thread, each time the clock is driven.
// Do not create or destroy one while holding a lock that its `wake` takes.
class TClockJumpListener {
 public:
  explicit TClockJumpListener(std::function<void()> wake);
  ~TClockJumpListener();
  TClockJumpListener(const TClockJumpListener&) = delete;
  TClockJumpListener& operator=(const TClockJumpListener&) = delete;

 private:
  std::function<void()> m_Wake;
};

// The real time to block for in order to reach a GetNanoTickCount deadline; an hour while the clock is frozen.
std::chrono::nanoseconds RealTimeUntil(std::int64_t deadline);
// The same from `now`, a reading of GetNanoTickCount that the caller has just taken.
std::chrono::nanoseconds RealTimeUntil(std::int64_t deadline, std::int64_t now);

}  // namespace velmar

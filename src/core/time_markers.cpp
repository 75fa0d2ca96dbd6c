/*
 * Converts date values to calendar fields and back, moves them by whole milliseconds, and projects
 * a server's reported time onto the machine's tick count. A marker takes UTC, local time and ticks
 * from a single reading, and one shift moves all three. A projection adds the ticks between the
 * report's arrival and the wanted moment to the reported time, so setting the machine's clock
 * afterwards does not disturb it.
 */
#include "core/time_markers.h"

#include <atomic>

#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constinit std::atomic<TWindowsTick> g_nStartTicks = 0;

template <class Time>
std::optional<TDateTime> TryToDateTime(const Time& time) {
  return TryEncodeDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                           time.wMilliseconds);
}

}  // namespace

template <class Clock>
TCalendarTime<Clock> TCalendarTime<Clock>::FromDateTime(TDateTime value) {
  // Written as a negated range so that NaN, which fails both comparisons, is turned away too. The
  // lower bound lies a day early because before the epoch the fraction still counts forward:
  // -109205.75 is 18:00 on the first day.
  if (!(value > c_nFirstDay - 1 && value < c_nEndDay)) return {};
  const TDateParts date = DecodeDate(value);
  const TTimeParts time = DecodeTime(value);
  const auto word = [](int field) { return static_cast<std::uint16_t>(field); };
  return {word(date.nYear), word(date.nMonth),  word(DayOfWeek(value) - 1), word(date.nDay),
          word(time.nHour), word(time.nMinute), word(time.nSecond),         word(time.nMilliSecond)};
}

template <class Clock>
TDateTime TCalendarTime<Clock>::ToDateTime() const {
  return TryToDateTime(*this).value_or(0);
}

template <class Clock>
TCalendarTime<Clock> TCalendarTime<Clock>::operator+(TMillisecond milliseconds) const {
  const std::int64_t start = DateTimeToMilliseconds(TryToDateTime(*this).value_or(c_nFirstDay));
  // Checked against the room left on either side before adding, so that a huge step cannot
  // overflow the sum. From the first day, a step of -1 is already below the lower limit of 0 and
  // gives all zeros.
  if (milliseconds < c_nFirstDay * MSecsPerDay - start || milliseconds >= c_nEndDay * MSecsPerDay - start) return {};
  return FromDateTime(MillisecondsToDateTime(start + milliseconds));
}

// The members are defined here and not in the header, so a further clock needs its own line to
// link.
template struct TCalendarTime<TUTCClock>;
template struct TCalendarTime<TLocalClock>;
template struct TCalendarTime<TServerClock>;

TTimeMarker TTimeMarker::Create() {
  // One reading serves both calendars, which also settles the hour that repeats when daylight saving ends.
  const TClockReading now = ReadClocksTogether();
  const TDateTime utc = now.Utc();
  return {TUTCTime::FromDateTime(utc), TLocalTime::FromDateTime(UtcToLocal(utc)), now.TickCount64()};
}

TMessageTimeMarker TTimeMarker::AtMessageTime() {
  const TWindowsTick posted = TMessageLoop::CurrentMessageTime() / NanosPerMilli;
  const TTimeMarker now = Create();
  // For a message posted at tick 5000 and handled at 5030, the delay is 30 and all three clocks
  // step back by it.
  const TMillisecond delay = now.m_nTicks - posted;
  return {now + -delay, delay};
}

TTimeMarker TTimeMarker::operator+(TMillisecond milliseconds) const {
  return {m_utUTCTime + milliseconds, m_stLocalTime + milliseconds, m_nTicks + milliseconds};
}

TServerTimeMarker::TServerTimeMarker(const TServerTime& reportedServerTime, const TTimeMarker& machineTime,
                                     bool synchronized)
    : m_stReportedServerTime(reportedServerTime),
      m_tmMachineTime(machineTime),
      m_bIsSynchronized(synchronized),
      // As operator+ starts.
      m_nReportedMilliseconds(DateTimeToMilliseconds(TryToDateTime(reportedServerTime).value_or(c_nFirstDay))) {}

TServerTimeMarker::TServerTimeMarker() : TServerTimeMarker({}, {}, false) {}

TServerTimeMarker TServerTimeMarker::Create(const TServerTime& reportedServerTime, const TTimeMarker& machineTime) {
  return {reportedServerTime, machineTime, true};
}

TServerTimeMarker TServerTimeMarker::Default() {
  const TTimeMarker now = TTimeMarker::Create();
  return {TServerTime::FromDateTime(now.m_stLocalTime.ToDateTime()), now, false};
}

TServerTimeMarker TServerTimeMarker::FromOffset(double offsetInDays) {
  const TTimeMarker now = TTimeMarker::Create();
  // An offset of 0.125 becomes 10,800,000 ms, which puts the server three hours behind UTC.
  return {TServerTime::FromDateTime(now.m_utUTCTime.ToDateTime()) + -Round(offsetInDays * MSecsPerDay), now, false};
}

TServerTime TServerTimeMarker::ProjectToTick(TWindowsTick ticks) const {
  return m_stReportedServerTime + (ticks - m_tmMachineTime.m_nTicks);
}

TDateTime TServerTimeMarker::ProjectToDateTime(TWindowsTick ticks) const {
  return MillisecondsToDateTime(ProjectToMilliseconds(ticks));
}

TLocalTime TimeAtTick(TWindowsTick ticks) {
  const TClockReading now = ReadClocksTogether();
  return TLocalTime::FromDateTime(now.Local()) + (ticks - now.TickCount64());
}

void RecordStartMarker() {
  TWindowsTick none = 0;
  // Only an exchange from 0 succeeds, so a later or simultaneous call leaves the first tick in
  // place.
  g_nStartTicks.compare_exchange_strong(none, GetTickCount64());
}

TMillisecond TicksSinceStart(TWindowsTick ticks) {
  const TWindowsTick start = g_nStartTicks;
  return start > 0 && ticks > start ? ticks - start : 0;
}

}  // namespace velmar

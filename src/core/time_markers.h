// Snapshots of the machine's clocks, and the server's time projected from its last report. Plain values.
#pragma once

#include <cstdint>

#include "platform/date_time.h"

namespace velmar {

using TMillisecond = std::int64_t;
using TWindowsTick = std::int64_t;  // milliseconds since the machine started

// The calendar runs from 1 January 1601 to the end of 9999, in days since the date epoch.
inline constexpr std::int64_t c_nFirstDay = -109'205;
inline constexpr std::int64_t c_nEndDay = 2'958'466;

// Calendar fields. `Clock` only keeps the times of different clocks from being mixed up.
template <class Clock>
struct TCalendarTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;  // Sunday is 0
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;

  // Neither throws: what is no date gives all zeros, and fields that are no date give 0.
  static TCalendarTime FromDateTime(TDateTime value);
  TDateTime ToDateTime() const;

  // Fields that are no date count as 1 January 1601, and a result before that day is all zeros.
  TCalendarTime operator+(TMillisecond milliseconds) const;

  bool operator==(const TCalendarTime&) const = default;
};

using TUTCTime = TCalendarTime<struct TUTCClock>;
using TLocalTime = TCalendarTime<struct TLocalClock>;
using TServerTime = TCalendarTime<struct TServerClock>;
static_assert(sizeof(TServerTime) == 16);

struct TMessageTimeMarker;

// One instant as the machine's three clocks saw it.
struct TTimeMarker {
  static TTimeMarker Create();
  // The moment at which the message that this thread is handling was posted.
  static TMessageTimeMarker AtMessageTime();

  TTimeMarker operator+(TMillisecond milliseconds) const;

  TUTCTime m_utUTCTime;
  TLocalTime m_stLocalTime;
  TWindowsTick m_nTicks = 0;
};

struct TMessageTimeMarker {
  TTimeMarker Marker;
  TMillisecond nDelay = 0;  // how long ago that was
};

// A server's report of its time, and when the report arrived.
class TServerTimeMarker {
 public:
  static TServerTimeMarker Create(const TServerTime& reportedServerTime, const TTimeMarker& machineTime);
  // Stand-ins until a server reports: the machine's local time, and its UTC time less an offset.
  static TServerTimeMarker Default();
  static TServerTimeMarker FromOffset(double offsetInDays);

  TServerTimeMarker();

  TServerTime ProjectToTick(TWindowsTick ticks) const;
  // ProjectToTick(ticks).ToDateTime(), bit for bit, without the calendar fields in between: it runs once a trade.
  TDateTime ProjectToDateTime(TWindowsTick ticks) const;
  // DateTimeToMilliseconds(ProjectToDateTime(ticks)), without the date in between. In line: it runs twice a trade.
  std::int64_t ProjectToMilliseconds(TWindowsTick ticks) const {
    // As operator+ does it; a result outside the calendar is all zeros there, and so 0 here.
    const std::int64_t start = m_nReportedMilliseconds;
    const TMillisecond milliseconds = ticks - m_tmMachineTime.m_nTicks;
    if (milliseconds < c_nFirstDay * MSecsPerDay - start || milliseconds >= c_nEndDay * MSecsPerDay - start) return 0;
    return start + milliseconds;
  }

  const TServerTime& ReportedServerTime() const { return m_stReportedServerTime; }
  const TTimeMarker& MachineTime() const { return m_tmMachineTime; }
  // The report really came from a server.
  bool IsSynchronized() const { return m_bIsSynchronized; }

 private:
  TServerTimeMarker(const TServerTime& reportedServerTime, const TTimeMarker& machineTime, bool synchronized);

  // Set only by the factories above, so the reported time and its milliseconds below always agree; a new report is a
  // new marker.
  TServerTime m_stReportedServerTime;
  TTimeMarker m_tmMachineTime;
  bool m_bIsSynchronized = false;
  // The reported time in milliseconds of the date epoch, where fields that are no date count as the calendar's
  // first day; converted once here rather than for every projection.
  std::int64_t m_nReportedMilliseconds;
};

TLocalTime TimeAtTick(TWindowsTick ticks);

// Takes the start marker; only the first call of the process counts.
void RecordStartMarker();
// 0 until the start marker is taken, and for a tick that is not later than it.
TMillisecond TicksSinceStart(TWindowsTick ticks);

}  // namespace velmar

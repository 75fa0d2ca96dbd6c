// The routing manager's view of the routing server's clock: the last alive marker that it accepted, the server's
// offset from UTC, and whether the server's local or UTC date has moved to a day that has not been started yet. The
// routing manager owns it; it lives on the connector thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/time_markers.h"
#include "platform/date_time.h"

namespace velmar {

class TRoutingServerClock {
 public:
  // Minutes from UTC until the first alive says otherwise.
  static constexpr std::int32_t c_nDefaultTimeZone = -180;
  // What a day change passes for "no offset of a broker's own".
  static constexpr std::int32_t c_nNoCustomTimeZone = -100;

  // What an alive brings when it is accepted: the offset worked out from it, its server time and the one before.
  struct TAcceptedAlive {
    std::int32_t nTimeZone = 0;
    TDateTime dtNewClock = 0;
    TDateTime dtLastClock = 0;
  };

  explicit TRoutingServerClock(const TServerTimeMarker& start) : m_stmLastServerTime(start) {}

  // An alive within ten whole seconds of the kept one changes nothing and gives none. Otherwise the server's offset
  // is worked out anew; the caller runs the day-change check and then keeps the marker with KeepAlive.
  std::optional<TAcceptedAlive> AcceptAlive(const TServerTimeMarker& marker);
  void KeepAlive(const TServerTimeMarker& marker) { m_stmLastServerTime = marker; }

  // Notes the dates that the alive crossed since the last one and calls `dateChanged(bUTC)` for each new day that the
  // process-wide server clock agrees with: the local day first, then the UTC day. A crossing that the process clock
  // does not show yet waits for a later alive. The first alive crosses nothing: the marker before it is an estimate.
  // Only a date later than all that the server has reported is crossed into: a clock that goes back starts no day.
  void CheckDayChange(const TAcceptedAlive& alive, const std::function<void(bool bUTC)>& dateChanged);

  // The server time of the kept marker, not projected.
  TDateTime LastServerClock() const { return m_stmLastServerTime.ReportedServerTime().ToDateTime(); }
  const TServerTimeMarker& LastServerTime() const { return m_stmLastServerTime; }
  std::int32_t TimeZoneServer() const { return m_nTimeZoneServer; }
  bool DateChangePending() const { return m_bDateChanged; }
  bool UTCDateChangePending() const { return m_bUTCDateChanged; }

  TDateTime ConvertKrovanToLocalTime(TDateTime krovanTime) const;
  TDateTime ConvertLocalToKrovanTime(TDateTime localTime) const;

 private:
  TServerTimeMarker m_stmLastServerTime;
  std::int32_t m_nTimeZoneServer = c_nDefaultTimeZone;
  bool m_bDateChanged = false;
  bool m_bUTCDateChanged = false;
  // The latest local and UTC dates that the server has reported.
  TDateTime m_dtLatestDate = 0;
  TDateTime m_dtLatestUTCDate = 0;
};

// The time-zone manager's server offset, or the default while there is none.
std::int32_t ProcessTimeZoneServer();

}  // namespace velmar

#include "routing/manager/routing_server_clock.h"

#include <algorithm>

#include "core/globals.h"
#include "logging/log.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/clock.h"

namespace velmar {
namespace {

// Alives come every few seconds; only one in about ten seconds of server time is looked at.
constexpr std::int64_t c_nAliveSeconds = 10;

TDateTime UTCDateOf(TDateTime serverTime, std::int32_t nTimeZone) { return DateOf(IncMinute(serverTime, -nTimeZone)); }

}  // namespace

std::int32_t ProcessTimeZoneServer() {
  const TRuvTimeZoneManager* zones = g_TimeZoneManager;
  return zones ? zones->TimeZoneServer() : TRoutingServerClock::c_nDefaultTimeZone;
}

std::optional<TRoutingServerClock::TAcceptedAlive> TRoutingServerClock::AcceptAlive(const TServerTimeMarker& marker) {
  const TDateTime newClock = marker.ReportedServerTime().ToDateTime();
  const TDateTime lastClock = LastServerClock();
  if (SecondsBetween(newClock, lastClock) <= c_nAliveSeconds) return std::nullopt;

  const auto zone = static_cast<std::int32_t>(MinutesBetween(GetServerDateTime(), newClock) + ProcessTimeZoneServer());
  if (zone != m_nTimeZoneServer) {
    AppendLogVelmar("TRoteamentoManager.ProcessAlive: Timezone alterado: Anterior={} Novo={}", m_nTimeZoneServer, zone);
    m_nTimeZoneServer = zone;
  }
  return TAcceptedAlive{zone, newClock, lastClock};
}

void TRoutingServerClock::CheckDayChange(const TAcceptedAlive& alive, const std::function<void(bool)>& dateChanged) {
  const auto [zone, newClock, lastClock] = alive;
  // Until the first alive the kept marker is the machine's UTC time less the stored delta, an estimate that is hours
  // off the server's local time on a first run: a date between it and the server's first report is no new day. The
  // process-wide clock is no better until the market-data server first reports: it is the machine's local time.
  // A clock that goes back over midnight, and on over it again, comes to days that have been started: only a date past
  // all that the server has reported is new, and it starts only while the server shows it.
  const TDateTime newDate = DateOf(newClock);
  const TDateTime newUTCDate = UTCDateOf(newClock, zone);
  if (m_stmLastServerTime.IsSynchronized()) {
    m_dtLatestDate = std::max(m_dtLatestDate, DateOf(lastClock));
    m_dtLatestUTCDate = std::max(m_dtLatestUTCDate, UTCDateOf(lastClock, zone));
    m_bDateChanged = m_bDateChanged || newDate > m_dtLatestDate;
    m_bUTCDateChanged = m_bUTCDateChanged || newUTCDate > m_dtLatestUTCDate;
  }
  m_dtLatestDate = std::max(m_dtLatestDate, newDate);
  m_dtLatestUTCDate = std::max(m_dtLatestUTCDate, newUTCDate);

  // Both the alives and the process-wide clock have to show the new day.
  const TDateTime processClock = GetServerDateTime();
  if (m_bDateChanged && newDate == m_dtLatestDate && DateOf(processClock) == newDate) {
    dateChanged(false);
    m_bDateChanged = false;
  }
  const TDateTime processUTCDate = UTCDateOf(processClock, ProcessTimeZoneServer());
  if (m_bUTCDateChanged && newUTCDate == m_dtLatestUTCDate && processUTCDate == newUTCDate) {
    AppendLogRoteamento("TRoteamentoManager.ServerClockMessage : Entrou na condição do UTC");
    dateChanged(true);
    m_bUTCDateChanged = false;
  } else if (processUTCDate != newUTCDate) {
    AppendLogRoteamento(
        "TRoteamentoManager.ServerClockMessage : Não era valido a condição  Data da esquerda={} Data da direita={}",
        DateTimeToStr(processUTCDate), DateTimeToStr(newUTCDate));
  }
}

TDateTime TRoutingServerClock::ConvertKrovanToLocalTime(TDateTime krovanTime) const {
  return IncMinute(krovanTime, UtcOffsetMinutes() - m_nTimeZoneServer);
}

TDateTime TRoutingServerClock::ConvertLocalToKrovanTime(TDateTime localTime) const {
  return IncMinute(localTime, m_nTimeZoneServer - UtcOffsetMinutes());
}

}  // namespace velmar

/*
 * Keeps the time and writes the log for the request handlers, whatever kind of job they carry. A
 * derived handler holds the jobs and reports each send attempt to NoteInvoked, which stamps the
 * ticket and starts the timer. When the timer fires, OnRequestTimeout in the derived class can ask
 * HasTimedOut which tickets are overdue.
 */
#include "marketdata/server_request_handler.h"

#include <fmt/format.h>

#include "logging/usage_statistics.h"
#include "model/market/ticker_register.h"

namespace velmar {

// The timer is initialised first, so it reads name before the move and takes the time-out from the
// parameter. It starts disabled because its callback needs the derived class to be complete.
TCustomServerRequestHandler::TCustomServerRequestHandler(std::string name, TBrivantoServiceIdentifier connection,
                                                         TLimits limits)
    : m_tmrTimeout(TVelmarTimer::Disabled("TCustomServerRequestHandler." + name, limits.nTimeout,
                                          [this] { OnRequestTimeout(); })),
      m_strName(std::move(name)),
      m_Connection(connection),
      m_Limits(limits),
      m_Log(connection.nstService, connection.nClientIndex) {}

// Only meaningful for a ticket that was sent, as nRequestTime is 0 until then. Ticket times are in
// nanoseconds, the limit in milliseconds.
bool TCustomServerRequestHandler::HasTimedOut(const TTicket& ticket) const {
  return GetNanoTickCount() - ticket.nRequestTime >= m_Limits.nTimeout * NanosPerMilli;
}

void TCustomServerRequestHandler::NoteInvoked(TTicket& ticket, TSendOutcome outcome) {
  if (outcome == TSendOutcome::Sent) {
    ticket.nRequestTime = GetNanoTickCount();
    m_tmrTimeout.SetEnabled(true);
  }
  m_Log("TCustomServerRequestHandler.InvokeOnSendRequest: [{}] |{}{}", m_strName, JobsText(),
        RequestIDToLogText(ticket.nRequestID));
}

void TCustomServerRequestHandler::NoteFailSafe(const TTicket& ticket) const {
  LogSend("FailSafe", ticket);
  SendStatistic(TVelmarStatisticType::stZephelQueueFailSafe, m_strName, ServerTypeToStr(m_Connection.nstService));
}

void TCustomServerRequestHandler::LogSend(std::string_view event, const TTicket& ticket) const {
  LogSend(event, RequestIDToLogText(ticket.nRequestID));
}

void TCustomServerRequestHandler::LogSend(std::string_view event, std::string_view details) const {
  m_Log("TCustomServerRequestHandler.Send: [{}] | [{}] |{}{}", m_strName, event, JobsText(), details);
}

void TCustomServerRequestHandler::LogResume() const {
  m_Log("TCustomServerRequestHandler.Resume: [{}] | Resumed Jobs | {}", m_strName, JobsText());
}

void TCustomServerRequestHandler::LogStop(std::size_t stoppedJobs) const {
  m_Log("TCustomServerRequestHandler.Stop: [{}] | StoppedJobs={} PendingJobs={}", m_strName, stoppedJobs,
        PendingCount());
}

void TCustomServerRequestHandler::LogResponseTime(std::string_view operation, std::string_view event,
                                                  const TTicket& ticket) const {
  // One reading serves both durations: created at 1 s, sent at 3 s and answered at 4 s gives 1 s
  // since sending and 3 s since creation.
  const auto now = GetNanoTickCount();
  const auto tag = event.empty() ? std::string() : fmt::format(" [{}] |", event);
  AppendLogResponseTime(fmt::format("TCustomServerRequestHandler.{}: [{}] |{}{}{}", operation, m_strName, tag,
                                    JobsText(), RequestIDToLogText(ticket.nRequestID)),
                        m_Connection.nstService, m_Connection.nClientIndex, now - ticket.nRequestTime,
                        now - ticket.nCreateTime);
}

std::string TCustomServerRequestHandler::JobsText() const {
  return fmt::format(" RunningJobs={} PendingJobs={}", RunningCount(), PendingCount());
}

}  // namespace velmar

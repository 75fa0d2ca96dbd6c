/*
 * Adds the service and client index of a connection to each line and passes it on to the process's
 * log functions. It also turns exceptions into text and holds the once-a-second gate on which the
 * discard counter relies.
 */
#include "net/connection_log.h"

#include <utility>

#include "core/guarded.h"
#include "platform/clock.h"
#include "platform/exceptions.h"

namespace velmar {

void TConnectionLog::Write(std::string_view text) const { AppendLogConnection(text, m_nstService, m_nClientIndex); }

void TConnectionLog::WriteText(std::unique_ptr<TLogText> text) const {
  AppendLogConnection(std::move(text), m_nstService, m_nClientIndex);
}

void TConnectionLog::WriteCallText(const TCallLogText& text) const {
  AppendLogConnection(text, m_nstService, m_nClientIndex);
}

void TConnectionLog::ServerError(std::string_view text) const {
  AppendLogServerError(text, m_nstService, m_nClientIndex);
}

void TConnectionLog::Performance(std::string_view text, std::int64_t nanoseconds) const {
  AppendLogPerformance(text, ServerTypeToPerfLogType(m_nstService), nanoseconds, {.nConnection = m_nClientIndex});
}

std::string DescribeException(const std::exception& error) { return ExceptionClassName(error) + " : " + error.what(); }

std::string DescribeCurrentException() noexcept {
  try {
    // Rethrowing gives the handled exception back its type. With none being handled, this
    // statement would end the process.
    throw;
  } catch (const std::exception& error) {
    return DescribeException(error);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

bool TOncePerSecond::Allow() {
  const auto now = GetNanoTickCount();
  // The first call passes. A refused call leaves m_nLastAllowed alone, so a steady flood still
  // gets its line each second.
  if (m_nLastAllowed && now - *m_nLastAllowed < NanosPerSecond) return false;
  m_nLastAllowed = now;
  return true;
}

std::optional<std::int64_t> TDiscardCounter::Add() {
  ++m_nCount;
  // The count restarts only when a line is due, and it includes the drop just added.
  return m_Line.Allow() ? std::optional(std::exchange(m_nCount, 0)) : std::nullopt;
}

}  // namespace velmar

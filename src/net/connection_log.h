// The log lines of one server connection, tagged with its service and client index. Usable from any thread.
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "core/service_codes.h"
#include "logging/log.h"

namespace velmar {

class TConnectionLog {
 public:
  TConnectionLog(BrivantoServiceType service, int clientIndex) : m_nstService(service), m_nClientIndex(clientIndex) {}

  // A connection line, from a fmt format that is filled only if the line will be written.
  template <class... Args>
  void operator()(fmt::format_string<const Args&...> format, const Args&... args) const {
    if (AppendLog.Enabled()) Write(fmt::vformat(format, fmt::make_format_args(args...)));
  }

  BrivantoServiceType Service() const { return m_nstService; }

  void Write(std::string_view text) const;
  void ServerError(std::string_view text) const;
  void Performance(std::string_view text, std::int64_t nanoseconds) const;

  // Runs `body`, and logs a failure as a server exception under `context`.
  template <class Body>
  void Guard(std::string_view context, Body&& body) const {
    try {
      body();
    } catch (const std::exception& error) {
      AppendLogServerException(context, error, m_nstService, m_nClientIndex);
    }
  }

 private:
  BrivantoServiceType m_nstService;
  int m_nClientIndex;
};

// "Class : message", as failures of the connection layer are logged.
std::string DescribeException(const std::exception& error);
// The same for the exception being handled, for a guard's report. Call it only inside a catch block.
std::string DescribeCurrentException() noexcept;

// Lets a line that could flood the log through once a second. For one thread.
class TOncePerSecond {
 public:
  bool Allow();

 private:
  std::optional<std::int64_t> m_nLastAllowed;
};

// Counts what is dropped, for a line that is written once a second. For one thread.
class TDiscardCounter {
 public:
  // Counts one. When a line is due, gives the count since the last line.
  std::optional<std::int64_t> Add();

 private:
  TOncePerSecond m_Line;
  std::int64_t m_nCount = 0;
};

}  // namespace velmar

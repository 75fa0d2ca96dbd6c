#include "logging/log_lifecycle.h"

#include <fmt/format.h>

#include <cstdio>
#include <mutex>
#include <optional>

#include "core/messages.h"
#include "core/post_retry.h"
#include "core/safe_post.h"
#include "core/user_folder.h"
#include "logging/event_writer.h"
#include "logging/exception_capture.h"
#include "logging/structured_log_writer.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace velmar {
namespace {

// A running writer, which has one file's lines for as long as it lives.
class TOpenTextLog {
 public:
  TOpenTextLog(TLogFile file, std::string radical, std::string folder)
      : m_File(file), m_Writer(std::move(radical), std::move(folder)) {
    AddThreadToDropBlacklist(m_Writer.ThreadID());
    m_Writer.Start();
    SetLogSink(m_File, &m_Writer);
  }
  ~TOpenTextLog() { SetLogSink(m_File, nullptr); }

  TThreadID ThreadID() const { return m_Writer.ThreadID(); }

 private:
  TLogFile m_File;
  TEventWriter m_Writer;
};

class TOpenStructuredLog {
 public:
  explicit TOpenStructuredLog(std::string folder) : m_Writer(std::move(folder)) { SetStructuredLogSink(&m_Writer); }
  ~TOpenStructuredLog() { SetStructuredLogSink(nullptr); }

  TThreadID ThreadID() const { return m_Writer.ThreadID(); }

 private:
  TSemiStructuredLogWriter m_Writer;
};

// The members end in reverse order, so the desktop log outlives all that may still write to it.
struct TOpenLogs {
  explicit TOpenLogs(const std::string& folder)
      : Desktop(TLogFile::lfDesktop, "LogDesktop", folder),
        Structured(folder),
        Messages(TLogFile::lfMessages, "LogMessages", folder) {}

  TOpenTextLog Desktop;
  TOpenStructuredLog Structured;
  TOpenTextLog Messages;
  std::optional<TThread> Diagnostics;
};

struct TLogState {
  std::mutex csLogs;
  std::optional<TOpenLogs> Logs;
};

// Never destroyed: a host that exits without finalising must not wait for the writers, nor pull them from under us.
TLogState& State() {
  static TLogState& state = *new TLogState;
  return state;
}

// Without this folder no log can tell why the library does not start, so that one failure goes to the standard error,
// once for each initialiser that it stops.
std::string MakeLogFolder() {
  try {
    std::string folder = JoinPath(GetUserDirPath(), "Logs/");
    ForceDirectories(folder);
    if (!CanWriteFolder(folder)) throw EInOutError(fmt::format("Cannot write to the folder \"{}\"", folder));
    return folder;
  } catch (const std::exception& error) {
    fmt::print(stderr,
               "VelmarDLL: the library does not start, since it cannot write its logs: {}. Set VELMAR_DATA_DIR to a "
               "folder that this process may write.\n",
               error.what());
    throw;
  }
}

}  // namespace

void InitializeLogs() {
  auto& [csLogs, logs] = State();
  const std::scoped_lock lock(csLogs);
  if (logs) return;

  const std::string folder = MakeLogFolder();
  RecordStartMarker();
  InstallExceptionHandlers();
  SetLogFolder(folder);
  logs.emplace(folder);
  SetMessageNameCallback(&GetWindowMessageName);
}

void FinalizeLogs() {
  auto& [csLogs, logs] = State();
  const std::scoped_lock lock(csLogs);
  SetMessageNameCallback(nullptr);
  logs.reset();
}

void SetLogServerTime(const TServerTimeMarker& marker) {
  SetLogConfig(marker);
  auto& [csLogs, logs] = State();
  const std::scoped_lock lock(csLogs);
  if (!logs) return;
  SafePostThreadMessage(logs->Desktop.ThreadID(), WM_CLOCK, marker);
  SafePostThreadMessage(logs->Messages.ThreadID(), WM_CLOCK, marker);
}

void SetStructuredLogServerTime(const TServerTimeMarker& marker) {
  auto& [csLogs, logs] = State();
  const std::scoped_lock lock(csLogs);
  if (logs) SafePostThreadMessage(logs->Structured.ThreadID(), WM_CLOCK, marker);
}

void AppendLogMachineDiag() {
  auto& [csLogs, logs] = State();
  const std::scoped_lock lock(csLogs);
  if (!logs) return;
  TThread& thread = logs->Diagnostics.emplace("Velmar.MachineDiag", &AppendLogSystemDiag);
  thread.SetPriority(TThreadPriority::tpLowest);
  AppendLogMessages("AppendLogMachineDiag ThreadID={}", thread.ThreadID());
  thread.Start();
}

}  // namespace velmar

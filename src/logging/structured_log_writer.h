// The thread that formats structured-log entries and appends them to the day's files. Any thread queues entries.
// InitializeLogs creates the library's one, and FinalizeLogs ends it. As with the text log (logging/event_writer.h),
// the entries that a thread queues while it handles one message wake the writer once, when the message is done.
#pragma once

#include <optional>
#include <string>

#include "core/message_queue.h"
#include "core/time_markers.h"
#include "logging/log_sink.h"
#include "logging/structured_log_files.h"
#include "platform/thread.h"

namespace velmar {

class TSemiStructuredLogWriter final : public IStructuredLogSink {
 public:
  // Starts the thread. The destructor returns once everything that was queued is in the files.
  explicit TSemiStructuredLogWriter(std::string strBasePath);

  // A TServerTimeMarker posted here with WM_CLOCK sets the writer's clock. Only then do the files change day.
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }

  void AppendLog(TFmtBlock block, const TBaseLogEntry& entry) override;

 private:
  struct TLogRequest {
    TBaseLogEntry bleEntry;
    TFmtBlock fbFmtBlock;
  };

  void Execute();
  void HandleMessage(TMessage& message);
  void HandleClockMessage(const TServerTimeMarker& marker);
  void AppendQueued();
  void DoAppendLog(const TLogRequest& request);
  void AppendOwnEntry(const char* text);

  std::string CurrentDateText() const;
  void InitializeLogFiles();
  void FinalizeLogFiles();

  const std::string m_strBasePath;

  // The writer thread's own.
  TServerTimeMarker m_stmLastServerTime = TServerTimeMarker::Default();
  std::string m_strDate;
  std::optional<TStructuredLogFiles> m_Files;

  // Created by the writer thread, because its timer belongs to the creator's loop and the caller's may have none.
  std::optional<TMessageQueueHandler<TLogRequest>> m_mqhLogRequests;
  TEvent m_eRunning;
  TThread m_Thread;
};

}  // namespace velmar

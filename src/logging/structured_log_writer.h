// The thread that formats structured-log entries and appends them to the day's files. Any thread queues entries.
// InitializeLogs creates the library's one, and FinalizeLogs ends it. As with the text log (logging/event_writer.h),
// the entries that a thread queues while it handles one message wake the writer once, when the message is done.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/time_markers.h"
#include "logging/event_writer.h"
#include "logging/log_sink.h"
#include "logging/structured_log_files.h"
#include "platform/locks.h"
#include "platform/thread.h"

namespace velmar {

class TSemiStructuredLogWriter final : public IStructuredLogSink {
 public:
  // Starts the thread. The destructor returns once everything that was queued is in the files.
  explicit TSemiStructuredLogWriter(std::string strBasePath);

  // A TServerTimeMarker posted here with WM_CLOCK sets the writer's clock. Only then do the files change day.
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }

  // The block is copied into the queue's own memory, under the queue's lock.
  void AppendLog(const TFmtCapture& block, const TBaseLogEntry& entry) override;
  void AppendLog(const TFmtBlock& block, const TBaseLogEntry& entry) { AppendLog(TFmtCapture(block), entry); }

 private:
  // A queued entry, whose block lies in the queue's memory.
  struct TLogRequest {
    TBaseLogEntry bleEntry;
    TFmtBlockView fbFmtBlock;
  };

  void Execute();
  void HandleMessage(TMessage& message);
  void HandleClockMessage(const TServerTimeMarker& marker);
  bool TakeQueued();
  void AppendQueued();
  void DoAppendLog(const TLogRequest& request);
  void AppendOwnEntry(const char* text);

  std::string CurrentDateText() const;
  void InitializeLogFiles();
  void FinalizeLogFiles();

  const std::string m_strBasePath;

  TBriefLock m_csRequests;
  // Where the blocks of the queue lie, and those of the writer's batch: both go before the lists that point there.
  TQueuedTextMemory m_QueuedBlocks;
  TQueuedTextMemory m_BatchBlocks;
  std::vector<TLogRequest> m_lstRequests;
  // The writer has taken a batch and looks at the queue again when it is through, so nobody need wake it.
  bool m_bTaking = false;

  // The writer thread's own.
  std::vector<TLogRequest> m_lstBatch;  // kept to hand its memory back to the queue
  TServerTimeMarker m_stmLastServerTime = TServerTimeMarker::Default();
  std::string m_strDate;
  std::optional<TStructuredLogFiles> m_Files;

  TEvent m_eRunning;
  TThread m_Thread;
};

}  // namespace velmar

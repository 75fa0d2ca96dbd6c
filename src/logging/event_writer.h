// The thread that owns one daily text log. Any thread queues texts; the writer formats them and follows the server's
// date from file to file. InitializeLogs creates the library's two, and FinalizeLogs ends them.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "core/time_markers.h"
#include "logging/event_log_file.h"
#include "logging/log_sink.h"
#include "platform/thread.h"

namespace velmar {

struct TEventMessageRec {
  TWindowsTick Time = 0;
  TThreadID ThreadID = 0;
  std::string Msg;
};

// "2024_03_09", as the names of log files have it.
std::string LogFileDateText(const TServerTime& time);

class TEventWriter final : public ILogSink {
 public:
  // The files are named "<radical>_<date>.log"; with `bCreateEventDirectory` each day has a folder of its own.
  TEventWriter(std::string strRadical, std::string strLogDirectory, bool bCreateEventDirectory = false);

  void Start() { m_Thread.Start(); }
  // Returns once everything that was queued is in the file.
  void Stop() { m_Thread.Stop(); }
  // A TServerTimeMarker posted here with WM_CLOCK sets the writer's clock.
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }

  void WriteMsg(std::string strMessage) override;

 private:
  void Execute();
  void HandleMessage(TMessage& message);
  void HandleEventMessage();
  void HandleTick();
  void Wake();

  bool HasQueuedEvents();
  std::optional<TEventMessageRec> TakeEvent();
  void WriteEvent(const TEventMessageRec& event);
  void WriteLine(std::string_view text, TThreadID thread, TWindowsTick time);

  TServerTime ServerNow() const;
  std::string FilePath(const TServerTime& now) const;
  void OpenFile(const TServerTime& now);
  bool StartNewDayIfDue(TWindowsTick headerTime);
  void SetClock(const TServerTimeMarker& marker);

  std::mutex m_csEvents;
  std::deque<TEventMessageRec> m_lstEvents;

  const std::string m_strRadical;
  const std::string m_strLogDirectory;
  const bool m_bEventDirectory;

  // The writer thread's own.
  TEventLogFile m_File;
  TDateTime m_dtAtualLog = 0;
  TServerTimeMarker m_stmLastServerTime = TServerTimeMarker::Default();
  // The open file was named by the machine's date, since no server had reported its time yet.
  bool m_bNamedByMachineClock = false;

  TThread m_Thread;
};

}  // namespace velmar

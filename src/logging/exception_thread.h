// The thread that turns errors into log lines and error reports. The start-up sequencer creates it before any other
// manager and destroys it last. While it lives it is in g_ExceptionThreadID, and takes:
//
//   WM_SILENT_EXCEPTION      TExceptionParams, or nothing
//   WM_RAISE_EXCEPTION       TUnhandledException, or nothing
//   WM_SEND_STACK_OVERFLOW   TExceptionStackRec, std::vector<std::string> (the lines of an earlier run's log)
#pragma once

#include <memory>

#include "platform/thread.h"

namespace velmar {

class TExceptionObjectThread {
 public:
  // Suspended: what is posted waits for Start.
  TExceptionObjectThread();
  // Releases the thread and waits for it.
  ~TExceptionObjectThread();

  void Start() { m_Thread.Start(); }
  // The thread ends once it has handled what was posted before.
  void Release() { m_Thread.Terminate(); }

 private:
  void Execute();

  TThread m_Thread{"Velmar.TExceptionObjectThread", [this] { Execute(); }};
};

// Null, with an error line, when the thread cannot be created.
std::unique_ptr<TExceptionObjectThread> CreateExceptionObjectThread();

}  // namespace velmar

// The update thread, at lower priority. In this library it makes no update manager: it serves its loop and lets the
// update messages that reach it (through g_UpdateThreadID) go unanswered, so nothing is asked of the update servers.
// The start-up sequence creates the one instance (g_NewUpdateThread) before the login and releases it at shutdown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/build_profile.h"
#include "platform/message.h"
#include "platform/thread.h"

namespace velmar {

class TBaseUpdateManager;

class TNewUpdateThread {
 public:
  // Suspended until Start.
  TNewUpdateThread();
  // Stops the thread and waits for it.
  ~TNewUpdateThread();

  void Start() { m_Thread.Start(); }
  // Asks the thread to end: terminates it and posts WM_QUIT.
  void Release();
  void WaitFor() { m_Thread.WaitFor(); }
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }

  // Post the matching requests to the update thread, from any thread.
  static void RequestUpdateNews();
  static void RefreshUpdateType(TVelmarVersionType channel);
  static void DownloadUpdate();
  static void InstallUpdate();
  static void AbortUpdate();

  // From any thread: the message being handled (0 between messages), and when the last one began (0 before any).
  TMessageID MessageProcessing() const { return m_nMessageProcessing; }
  std::int64_t MsgClock() const { return m_nMsgClock; }

 private:
  void Execute();
  void CreateUpdateManager();
  void ProcessMessage(TMessage& message);
  void HandleUpdateManager(TMessage& message);

  std::unique_ptr<TBaseUpdateManager> m_UpdateManager;  // none in this library
  const bool m_bDeveloper;
  std::atomic<TMessageID> m_nMessageProcessing = 0;
  std::atomic<std::int64_t> m_nMsgClock = 0;
  TThread m_Thread{"Velmar.TNewUpdateThread", [this] { Execute(); }};
};

// Null outside the run. Only the start-up sequence sets and clears it.
inline TNewUpdateThread* g_NewUpdateThread = nullptr;

// The start-up and shutdown steps. A failed creation leaves no thread and is reported; the caller starts the thread.
void CreateNewUpdateThread();
void StopNewUpdateThread();
void DestroyNewUpdateThread();

}  // namespace velmar

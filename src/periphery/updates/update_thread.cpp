#include "periphery/updates/update_thread.h"

#include <fmt/format.h>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "periphery/updates/update_manager.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = NanosPerSecond;

std::string DurationBand(std::int64_t nanos) {
  if (nanos >= 10 * NanosPerSecond) return "10sec";
  if (nanos >= 5 * NanosPerSecond) return "5sec";
  return "1sec";
}

bool IsUpdaterMessage(TMessageID id) {
  switch (id) {
    case WM_VERIFY_UPDATE:
    case WM_ROLLBACK_VERSION:
    case WM_REQUEST_UPDATE_NEWS:
    case WM_REFRESH_UPDATE_TYPE:
    case WM_DOWNLOAD_UPDATE:
    case WM_INSTALL_UPDATE:
    case WM_ABORT_UPDATE:
    case WM_PROCESS_UPDATE_INFO: return true;
    default: return false;
  }
}

}  // namespace

TNewUpdateThread::TNewUpdateThread() : m_bDeveloper(IsDeveloperMode()) {
  GuardedSilent(this, "TNewUpdateThread.Create :", [this] {
    AppendLogMessages("TNewUpdateThread           Thread:{0} (#{0:08x})", m_Thread.ThreadID());
    g_UpdateThreadID = m_Thread.ThreadID();
    AddThreadToDropBlacklist(m_Thread.ThreadID());
    m_Thread.SetPriority(TThreadPriority::tpLower);
    SetCriticalErrorHandle(MainWindowHandle, WM_CRITICAL_ERROR);
    AppendLogMessages("TNewUpdateThread           Creation Completed");
  });
}

TNewUpdateThread::~TNewUpdateThread() {
  AppendLogVelmar("TNewUpdateThread.Destroy ThreadID={}", m_Thread.ThreadID());
  m_Thread.Stop();
  if (g_UpdateThreadID == m_Thread.ThreadID()) g_UpdateThreadID = 0;
}

void TNewUpdateThread::Release() {
  m_Thread.Terminate();
  // Refused once the loop has closed, which is just as good.
  static_cast<void>(Post(m_Thread.ThreadID(), WM_QUIT));
}

void TNewUpdateThread::RequestUpdateNews() { SafePostThreadMessage(g_UpdateThreadID, WM_REQUEST_UPDATE_NEWS); }
void TNewUpdateThread::RefreshUpdateType(TVelmarVersionType channel) {
  SafePostThreadMessage(g_UpdateThreadID, WM_REFRESH_UPDATE_TYPE, channel);
}
void TNewUpdateThread::DownloadUpdate() { SafePostThreadMessage(g_UpdateThreadID, WM_DOWNLOAD_UPDATE); }
void TNewUpdateThread::InstallUpdate() { SafePostThreadMessage(g_UpdateThreadID, WM_INSTALL_UPDATE); }
void TNewUpdateThread::AbortUpdate() { SafePostThreadMessage(g_UpdateThreadID, WM_ABORT_UPDATE); }

void TNewUpdateThread::Execute() {
  SetCurrentThreadName(m_Thread.Name());
  if constexpr (!IsVelmarDLL()) CreateUpdateManager();
  GuardedSilent(this, "TNewUpdateThread.Execute: VerifyUpdate | ",
                [&] { SafePostThreadMessage(m_Thread.ThreadID(), WM_VERIFY_UPDATE); });
  while (auto message = m_Thread.Loop().Get()) {
    if (message->ID() == WM_QUIT) break;
    m_nMessageProcessing = message->ID();
    if (m_nMsgClock == 0) {
      AppendLogVelmar("TNewUpdateThread.Execute: [FirstMessage] | Message={}", GetWindowMessageName(message->ID()));
    }
    m_nMsgClock = GetNanoTickCount();
    GuardedSilent(this, fmt::format("TNewUpdateThread.Execute : Process message failed Msg={} Error=", message->ID()),
                  [&] { message->IsThreadMessage() ? ProcessMessage(*message) : TMessageLoop::Dispatch(*message); });
    m_nMessageProcessing = 0;
  }
  AppendLogVelmar("TNewUpdateThread.Execute Terminated ThreadID={}", m_Thread.ThreadID());
  // The log request manager belongs to the files thread, which frees it.
  GuardedSilent(this, "TNewUpdateThread.Execute : Failed Error=", [&] { m_UpdateManager.reset(); });
}

void TNewUpdateThread::CreateUpdateManager() {
  AppendLogUpdater("TNewUpdateThread.Execute : Creating New Updater");
  const bool created = Guarded(
      [&] {
        m_UpdateManager = std::make_unique<TNewUpdateManager>(TUpdateManagerSetup{
            .UpdateChannel = c_BuildUpdateChannel, .bDeveloper = m_bDeveloper, .Terminating = [this] {
              return m_Thread.Terminated();
            }});
      },
      [&](const std::string& error) {
        SendStatistic(TVelmarStatisticType::stUpdateNewCreate, "CriticalError", "TNewUpdateThread.Execute : " + error);
        TExceptionObject::SilentException(this, "TNewUpdateThread.Execute :" + error);
      });
  if (created) SendStatistic(TVelmarStatisticType::stUpdateNewCreate, "Success", "Created");
}

void TNewUpdateThread::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  GuardedSilent(this, "TNewUpdateThread.ProcessMessage: Exception=", [&] {
    if (IsUpdaterMessage(message.ID())) HandleUpdateManager(message);
  });
  const std::int64_t elapsed = watch.ElapsedNanos();
  if (elapsed <= c_nSlowMessage) return;
  const std::string name = GetWindowMessageName(message.ID());
  AppendLogPerformance("TNewUpdateThread.ProcessMessage(" + name + ")", PerformanceLogType::pltFiles, elapsed);
  SendStatistic(TVelmarStatisticType::stDelayFiles, name,
                FormatFloat("0.00", static_cast<double>(elapsed) / NanosPerSecond), DurationBand(elapsed));
}

void TNewUpdateThread::HandleUpdateManager(TMessage& message) {
  if (m_UpdateManager) return m_UpdateManager->ProcessMessage(message);
  if constexpr (IsVelmarDLL()) return;
  AppendLogError("TNewUpdateThread.HandleUpdateManager : m_UpdateManager = nil");
  TExceptionObject::SilentException(this, "TNewUpdateThread.HandleUpdateManager : m_UpdateManager = nil");
}

void CreateNewUpdateThread() {
  if (g_NewUpdateThread) return;
  GuardedSilent("CreateNewUpdateThread Failed | ",
                [] { g_NewUpdateThread = std::make_unique<TNewUpdateThread>().release(); });
}

void StopNewUpdateThread() {
  g_NewUpdateThread->Release();
  g_NewUpdateThread->WaitFor();
}

void DestroyNewUpdateThread() {
  const std::unique_ptr<TNewUpdateThread> thread(std::exchange(g_NewUpdateThread, nullptr));
}

}  // namespace velmar

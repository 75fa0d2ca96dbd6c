// The files thread's part in the icons: it hosts the icon store and serves the queued icon requests in batches.
#include "core/guarded.h"
#include "logging/log.h"
#include "periphery/files/files_thread.h"
#include "periphery/icons/file_icon_manager.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

constexpr std::size_t c_nIconRequestsPerWakeUp = 15;
constexpr std::uint32_t c_nIconRequestPauseMs = 300;
constexpr std::uint32_t c_nNoStoreRetryMs = 1000;

}  // namespace

void TFilesThread::CreateFileIconManager() {
  if (GuardedSilent("TFilesThread.Execute : Failed to create FileIconManager Error=",
                    [&] { m_FileIconManager = std::make_unique<TFileIconManager>(); })) {
    AppendLogVelmar("TFilesThread.Execute : FileIconManager created");
  }
}

// At most 15 a wake-up, then a pause; the requests wait for a store that does not exist yet.
void TFilesThread::HandleRequestIcon() {
  if (!m_FileIconManager) {
    m_mhRequestIcons.Resend(c_nNoStoreRetryMs);
    AppendLogVelmar("TFilesThread.HandleRequestIcon: [Delayed]");
    return;
  }
  for (std::size_t served = 0; served < c_nIconRequestsPerWakeUp; ++served) {
    std::optional<TIconIdentifier> request = m_mhRequestIcons.Get();
    if (!request) break;
    GuardedLog("TFilesThread.HandleRequestIcon: ERROR=",
               [&] { m_FileIconManager->HandleRequestIconToServer(*request); });
  }
  m_mhRequestIcons.Resend(c_nIconRequestPauseMs);
}

void TFilesThread::HandleIconStoreMessage(TMessage& message) {
  if (!m_FileIconManager) throw EInvalidOperation("The icon store does not exist");
  m_FileIconManager->ProcessMessage(message);
}

}  // namespace velmar

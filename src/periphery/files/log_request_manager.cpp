#include "periphery/files/log_request_manager.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "model/ports/data_feed_manager.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = NanosPerMilli;
// Numbers above it are not this manager's to name.
constexpr TMessageID c_nLastNamedMessage = 2274;

// The file to upload: the prepared one, else the extra one. Without either the request goes on with no file.
void OpenRequestFile(TLogRequest& request) {
  const std::string& path = request.strFilePath.empty() ? request.strExtraFiles : request.strFilePath;
  if (!path.empty()) request.hFileHandle = std::make_shared<TFile>(path, TFileMode::fmOpenRead);
}

}  // namespace

TLogRequestManager::TLogRequestManager()
    : m_hHandle(g_LogRequestManagerHandle, [this](TMessage& message) { ProcessMessage(message); }) {}

void TLogRequestManager::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  const std::string name = GetWindowMessageName(message.ID());
  GuardedSilent(fmt::format("TLogRequestManager.ProcessMessage : Message={} ERROR=", name), [&] { Dispatch(message); });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance("TLogRequestManager.ProcessMessage : Message=" + name, PerformanceLogType::pltFiles, elapsed);
  }
}

void TLogRequestManager::Dispatch(TMessage& message) {
  switch (message.ID()) {
    case WM_REQUEST_LOG_FILE:
      m_lstRequests.push_back(message.Take<TLogRequest>());
      return SafePostMessage(m_hHandle.Handle(), WM_BUILD_LOG_FILE);
    case WM_BUILD_LOG_FILE: return BuildLogFile();
    default:
      if (message.ID() <= c_nLastNamedMessage) {
        AppendLogDLL("TLogRequestManager.ProcessMessage: MessageID={} MessageName={}", message.ID(),
                     GetWindowMessageName(message.ID()));
      }
  }
}

void TLogRequestManager::BuildLogFile() {
  if (!m_pCurrentRequest && !m_lstRequests.empty()) {
    m_pCurrentRequest = std::move(m_lstRequests.front());
    m_lstRequests.pop_front();
  }
  if (m_pCurrentRequest) {
    // Taken first, so that a failure below drops this request and not the ones behind it.
    TLogRequest request = std::move(*std::exchange(m_pCurrentRequest, std::nullopt));
    const auto provider =
        request.lrtType == TLogRequestType::lrtLogFile ? g_LogFileProvider.load() : g_ConfigFileProvider.load();
    if (provider) provider(request);
    OpenRequestFile(request);
    if (IDataFeedManager* hub = g_DataFeeder) hub->SendLogFile(std::move(request));
  }
  if (!m_lstRequests.empty()) SafePostMessage(m_hHandle.Handle(), WM_BUILD_LOG_FILE);
}

}  // namespace velmar

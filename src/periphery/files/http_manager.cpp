#include "periphery/files/http_manager.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "net/connection_log.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = 30 * NanosPerMilli;
constexpr std::int64_t c_nTimeoutMs = 3'000;
constexpr int c_nProgressStart = 0;
constexpr int c_nProgressDone = 100;

// Only a front end's main window takes the results, and the library has none.
void PostToMainWindow(TMessageID id, int wParam, const std::shared_ptr<TFileDownloadRequest>& request) {
  if (MainWindowHandle != NoWindow) SafePostMessage(MainWindowHandle, id, wParam, request);
}

void PostResult(bool success, const std::shared_ptr<TFileDownloadRequest>& request) {
  PostToMainWindow(WM_DOWNLOAD_HTTP_FILE_RETURN, success ? 1 : 0, request);
}

}  // namespace

int ClassifyHttpStatus(int nStatus, std::string_view strReason) {
  if (nStatus >= 100 && nStatus <= 199) return 0;
  if (nStatus >= 200 && nStatus <= 299) return 1;
  if (nStatus >= 300 && nStatus <= 399) return 2;
  if (nStatus == 404) return Trim(strReason) == "can't resolve hostname to IP address" ? 6 : 4;
  if (nStatus >= 400 && nStatus <= 499) return 3;
  if (nStatus >= 500 && nStatus <= 599) return 5;
  return 7;
}

THTTPManager::THTTPManager(TProxy proxy) : m_Proxy(std::move(proxy)) {}

// A download that still runs ends with the client, and its partial file goes.
THTTPManager::~THTTPManager() {
  if (m_Running) {
    m_Running->Stream.reset();
    DeleteFile(m_Running->Request->strFile);
  }
}

void THTTPManager::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  if (message.ID() == WM_DOWNLOAD_HTTP_FILE) {
    DownloadFile(message.Take<std::shared_ptr<TFileDownloadRequest>>());
  }
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance(fmt::format("THTTPManager.ProcessMessage({}): ", message.ID()), PerformanceLogType::pltFiles,
                         elapsed);
  }
}

void THTTPManager::DownloadFile(std::shared_ptr<TFileDownloadRequest> request) {
  if (request) m_dictFileDownloadRequest[request->strLink] = request;
  if (!request || m_HttpClient.Busy() || m_Running) return PostResult(false, request);
  try {
    StartDownload(request);
  } catch (const std::exception& error) {
    m_Running.reset();
    m_dictFileDownloadRequest.erase(request->strLink);
    AppendLogError("THTTPManager.DownloadFile :{}", DescribeException(error));
    PostResult(false, request);
  }
}

void THTTPManager::StartDownload(const std::shared_ptr<TFileDownloadRequest>& request) {
  TDownload& download = m_Running.emplace(TDownload{.Request = request});
  if (request->csMutex) download.Lock = std::unique_lock(*request->csMutex);
  download.Stream.emplace(request->strFile, TFileMode::fmCreate);
  PostToMainWindow(WM_DOWNLOAD_HTTP_PROGRESS, c_nProgressStart, request);

  THttpRequest get{.strUrl = request->strLink, .Proxy = m_Proxy, .nTimeoutMs = c_nTimeoutMs};
  get.OnData = [this](TByteSpan data) { m_Running->Stream->Write(data); };
  m_HttpClient.SendAsync(std::move(get), [this](THttpResponse response) { RequestDone(response); });
}

void THTTPManager::RequestDone(const THttpResponse& response) {
  TDownload download = std::move(*m_Running);
  m_Running.reset();
  const auto request = download.Request;
  m_dictFileDownloadRequest.erase(request->strLink);
  PostToMainWindow(WM_DOWNLOAD_HTTP_PROGRESS, c_nProgressDone, request);

  // A dropped connection also ends the transfer, so the body counts only when it arrived whole.
  const bool complete = response.Error == THttpError::heNone &&
                        (response.nContentLength < 0 || response.nContentLength == response.nReceived);
  const bool success = complete && ClassifyHttpStatus(response.nStatus, response.strReason) == 1 &&
                       download.Stream->Size() == response.nReceived;
  download.Stream.reset();
  if (download.Lock) download.Lock.unlock();
  if (!success) {
    if (FileExists(request->strFile)) DeleteFile(request->strFile);
    AppendLogError("THTTPManager.RequestDone : Link={} Status={} Received={} Announced={} Error={}", request->strLink,
                   response.nStatus, response.nReceived, response.nContentLength, response.strError);
  }
  PostResult(success, request);
}

}  // namespace velmar

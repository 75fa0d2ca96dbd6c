// Downloads one file at a time over HTTPS into a local file, keyed by its link. The files thread owns it and hands it
// every WM_DOWNLOAD_HTTP_FILE, whose payload is a std::shared_ptr<TFileDownloadRequest> that the requester shares.
// Progress and result go to the front end's main window as WM_DOWNLOAD_HTTP_PROGRESS (0, then 100) and
// WM_DOWNLOAD_HTTP_FILE_RETURN (1 on success, 0 on failure), each with the request; the library has no such window.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "model/market/server_files.h"
#include "platform/files.h"
#include "platform/https.h"
#include "platform/message.h"

namespace velmar {

struct TFileDownloadRequest {
  std::int64_t nID = 0;
  std::string strLink;
  std::string strFile;  // the local path
  TFileDownloadType fdtType = TFileDownloadType::fdtFile;
  // Held while the download runs, so that the requester can wait for the file; may be null.
  std::shared_ptr<std::mutex> csMutex;
};

// 1 for success (2xx), 4 for a 404, 6 for a 404 that could not resolve the host; see the table in the source.
int ClassifyHttpStatus(int nStatus, std::string_view strReason);

class THTTPManager {
 public:
  explicit THTTPManager(TProxy proxy = {});
  ~THTTPManager();

  // On the files thread.
  void ProcessMessage(TMessage& message);

 private:
  struct TDownload {
    std::shared_ptr<TFileDownloadRequest> Request;
    std::optional<TFile> Stream;
    std::unique_lock<std::mutex> Lock;
  };

  void DownloadFile(std::shared_ptr<TFileDownloadRequest> request);
  void StartDownload(const std::shared_ptr<TFileDownloadRequest>& request);
  void RequestDone(const THttpResponse& response);

  THttpClient m_HttpClient;
  TProxy m_Proxy;
  std::map<std::string, std::shared_ptr<TFileDownloadRequest>> m_dictFileDownloadRequest;  // by link
  std::optional<TDownload> m_Running;
};

}  // namespace velmar

// Prepares the files that the Info server asks for (a log or a configuration file), one request at a time, and hands
// each to the Info client to upload. The files thread creates the one instance; its window (g_LogRequestManagerHandle)
// belongs to that thread and takes:
//
//   WM_REQUEST_LOG_FILE   TLogRequest
//   WM_BUILD_LOG_FILE     nothing
#pragma once

#include <atomic>
#include <deque>
#include <optional>

#include "core/mailboxes.h"
#include "model/session/login_types.h"

namespace velmar {

// Fills the request's strFilePath (and maybe strExtraFiles). Set before the files thread starts; none is skipped.
using TLogRequestFileProvider = bool (*)(TLogRequest& request);
inline std::atomic<TLogRequestFileProvider> g_ConfigFileProvider = nullptr;
inline std::atomic<TLogRequestFileProvider> g_LogFileProvider = nullptr;

class TLogRequestManager {
 public:
  TLogRequestManager();

 private:
  void ProcessMessage(TMessage& message);
  void Dispatch(TMessage& message);
  void BuildLogFile();

  std::optional<TLogRequest> m_pCurrentRequest;  // being prepared
  std::deque<TLogRequest> m_lstRequests;         // first in, first out
  TPublishedWindow m_hHandle;
};

}  // namespace velmar

// The background thread, at lower priority, for the slow housekeeping: it rotates and compresses the logs, stores the
// server lists that the Info server sends, downloads files, asks the API gateway for tokens, prepares the logs that
// the Info server asks for, and hosts the two account-linking clients. The start-up sequence creates the one instance
// (g_FilesThread) before the login and releases it at shutdown; other threads reach it only through g_FilesThreadID.
//
// It takes these thread messages:
//
//   WM_SERVER_FILE_UPDATE                 TServerFileUpdateRec
//   WM_READ_CHAT_FILE                     TReadFileRec; a file that holds JSON goes to the chat's channel manager
//                                         as WM_CHANNELMANAGER_CHANNEL_UPDATE_ORDER, TChannelUpdateOrder
//   WM_ROTATE_LOGS                        nothing
//   WM_DOWNLOAD_HTTP_FILE                 std::shared_ptr<TFileDownloadRequest>
//   WM_API_SET_LOGIN_INFO                 TLoginRec
//   WM_REQUEST_API_AUTH_TOKEN_REQUEST, WM_REQUEST_API_AUTH_TOKEN_REFRESH   TApiTokenRequest
//   WM_MEMORY_DEBUG_INFO                  TMemoryDebugInfo, TStackAddresses
//   WM_RUN_DIR_HOUSEKEEPING               nothing
//   WM_WINDOWS_OBJECT_COUNT_MONITOR_REQUEST   bool
//   WM_API_NOTIFICATION_READ, WM_PLAY_WAV  nothing: the sounds that AddPendingSound left are played
//   WM_CHECK_CLOSE_CRASH_REASON           nothing
//   WM_POPUPS_EVENTS_HISTORY              nothing: the pop-up history of the login's user is loaded again
//   WM_SERVER_ICON_INFO                   nothing: icon requests wait in the queue of RequestIcon
//   WM_SERVER_ICON_INFO_RETURN, WM_SERVER_ICON_FILE_RETURN, WM_SERVER_ICON_ERROR   for the icon store, as
//                                         periphery/icons/file_icon_manager.h lists them
//   the requests and answers of account linking, as periphery/linking/api_routing_client.h and
//   api_routing_krovan_client.h list them, and the shop answers of info/shop_protocol_decoder.h
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chat/trading_room_data_types.h"
#include "core/message_queue.h"
#include "model/market/icon_types.h"
#include "model/session/login_rec.h"
#include "periphery/files/popup_history.h"
#include "periphery/files/resource_monitor.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/wav_output.h"

namespace velmar {

class THTTPManager;
class THttpClient;
class TApiRoutingClient;
class TLogRequestManager;
class TSoundManager;
class TMixingSoundManager;
class TFileIconManager;
struct THttpResponse;
struct TApiTokenRequest;

// A sound that another thread wants played.
struct TWavSound {
  std::string strFile;
  bool bPlayAnyway = false;  // play the copy in the program's sound folder
  std::string strSource;     // empty: queued to be heard in turn; else mixed with what plays
  bool bPrioritizeNew = false;
};

// Where the thread plays its sounds and reads the machine; tests give their own.
struct TFilesThreadDevices {
  std::function<std::unique_ptr<IWavOutput>()> MakeWavOutput = CreateWavOutput;
  std::function<std::unique_ptr<IResourceReadings>()> MakeReadings = CreateMachineReadings;
};

class TFilesThread {
 public:
  // Starts at once.
  explicit TFilesThread(TFilesThreadDevices devices = {});
  // Stops the thread and waits for it.
  ~TFilesThread();

  // Asks the thread to end once it has handled what was posted before.
  void Release();
  // Until the thread has ended; at once when it has.
  void WaitFor() { m_Thread.WaitFor(); }
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }

  // Post from any thread.
  static void ApiRoutingGetAccountList();
  static void ApiRoutingStatusAccount(std::int32_t nRequestID);
  static void SafeRotateLogs();
  // Any thread; a WM_PLAY_WAV plays what was left.
  void AddPendingSound(TWavSound sound);
  // Any thread: the last disk-time percentage.
  double DiskUsage() const { return m_Monitor.DiskUsage(); }
  // From any thread: an icon for the icon store to serve.
  void RequestIcon(TIconIdentifier a_irRequest) { m_mhRequestIcons.Send(std::move(a_irRequest)); }

  // On the thread only: the texts of the last login that was set, empty without one.
  std::string User() const;
  std::string Password() const;
  std::string TokenSSO() const;
  std::string SocialIDToken() const;
  TLoginType LoginType() const;

  // From any thread: the message being handled (0 between messages), and when the last one began.
  TMessageID MessageProcessing() const { return m_nMessageProcessing; }
  std::int64_t MsgClock() const { return m_nMsgClock; }

 private:
  void Execute();
  void CreateServices();
  void ReleaseServices();
  void ProcessMessage(TMessage& message);
  void Dispatch(TMessage& message);
  void HandleLinkingRequest(TMessage& message);
  void HandleApiSetLoginInfo(TLoginRec login);
  void HandleServerFileUpdate(TMessage& message);
  void HandleReadFile(const TReadFileRec& request);
  void HandleMemoryDebugInfo(TMessage& message);
  void HandleRunDirHousekeeping();
  void HandleRotateLogs();
  void HandlePlayPendingSounds();
  // files_thread_icons.cpp
  void CreateFileIconManager();
  void HandleRequestIcon();
  void HandleIconStoreMessage(TMessage& message);
  // files_thread_tokens.cpp
  void HandleAPIAuthTokenRequest(const TApiTokenRequest& request);
  void HandleAPIAuthTokenRefresh(const TApiTokenRequest& request);
  void OnTokenAuthRestRequestDone(const THttpResponse& response);

  std::unique_ptr<THTTPManager> m_HTTPManager;
  std::unique_ptr<TApiRoutingClient> m_ApiRoutingAKG;  // through the routing server
  std::unique_ptr<TApiRoutingClient> m_ApiRoutingWeb;  // through the shop services
  std::unique_ptr<TLogRequestManager> m_LogRequestManager;
  std::unique_ptr<THttpClient> m_ApiAuthRestClient;
  const bool m_bDeveloper;
  std::optional<TLoginRec> m_LoginRec;
  bool m_bWindowsObjectCountMonitorFlag = false;
  std::atomic<TMessageID> m_nMessageProcessing = 0;
  std::atomic<std::int64_t> m_nMsgClock = 0;
  const int m_nLogicalCoreCount;
  const std::unique_ptr<IWavOutput> m_WavOutput;
  std::unique_ptr<TSoundManager> m_SoundManager;
  std::unique_ptr<TMixingSoundManager> m_MixSoundManager;
  std::vector<TWavSound> m_lstPendingSounds;
  std::mutex m_csPendingSounds;
  TPopupHistoryLoader m_PopupHistory;
  const std::unique_ptr<IResourceReadings> m_Readings;
  TResourceMonitor m_Monitor;
  // Made by the thread when it starts, freed with the object, so that it writes its table last.
  std::unique_ptr<TFileIconManager> m_FileIconManager;
  TThread m_Thread{"Velmar.TFilesThread", [this] { Execute(); }};
  TMessageQueueHandler<TIconIdentifier> m_mhRequestIcons{m_Thread.ThreadID(), WM_SERVER_ICON_INFO};
};

// Null outside the run. Only the start-up sequence sets and clears it.
inline TFilesThread* g_FilesThread = nullptr;

// The start-up and shutdown steps. A failed creation leaves no thread and is reported.
void CreateFilesThread();
void DestroyFilesThread();

// The routines of log rotation (files_thread_logs.cpp), on the files thread.
void ManagePreviousLogs();
void CompressPreviousLogs(const std::string& file);
void CleanUpDumps();
bool CompressDumps(TDateTime day);
// True once the desktop log of today has been reported as too large.
bool CheckSizeLog();

}  // namespace velmar

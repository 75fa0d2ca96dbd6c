/*
 * Gives slower side work a thread of its own: downloads, account linking, sounds, icons, server
 * lists and log upkeep. The constructor publishes the thread's id and starts it; the thread
 * creates its services, handles one message at a time and releases the services before it ends.
 * Requests arrive as messages, while sounds wait in a locked list until a message asks for them.
 * The login record, replaced by a message, feeds the accessors for user, password and token. A
 * service that could not be created fails only the messages that need it.
 */
#include "periphery/files/files_thread.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "chat/host_chat_components.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/inverted_file.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "core/user_folder.h"
#include "logging/allocation_tracking.h"
#include "logging/error_report.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/market/server_files.h"
#include "net/connection_rules.h"
#include "periphery/files/http_manager.h"
#include "periphery/files/log_request_manager.h"
#include "periphery/icons/file_icon_manager.h"
#include "periphery/linking/api_auth_manager.h"
#include "periphery/linking/api_routing_krovan_client.h"
#include "periphery/sound/mixing_sound_manager.h"
#include "periphery/sound/sound_manager.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/https.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// In nanoseconds. A message that takes longer holds up those behind it, and is logged and counted.
constexpr std::int64_t c_nSlowMessage = NanosPerSecond;
constexpr auto c_stSlowHandling = TVelmarStatisticType::stDelayFiles;

// Groups durations by their lower bound: 7 seconds gives "5sec", exactly 10 gives "10sec". The
// caller passes only times above one second, so "1sec" stands for the span from there up to 5.
std::string DurationBand(std::int64_t nanos) {
  if (nanos >= 10 * NanosPerSecond) return "10sec";
  if (nanos >= 5 * NanosPerSecond) return "5sec";
  return "1sec";
}

// Failures of a creation step are reported and the thread goes on without what failed.
template <class Create>
void CreateStep(std::string_view success, std::string_view failure, Create&& create) {
  // GuardedSilent returns whether the step succeeded. An empty success text means that the step is
  // not logged.
  if (GuardedSilent(failure, create) && !success.empty()) AppendLogVelmar(success);
}

// Asked before the switch in Dispatch, so an id listed here does not reach a case there. It covers
// the client's requests as well as the responses of the shop services.
bool IsLinkingMessage(TMessageID id) {
  switch (id) {
    case WM_API_ROUTING_GET_BROKER_LIST:
    case WM_API_ROUTING_GET_ACCOUNT_LIST:
    case WM_API_ROUTING_ADD_ACCOUNT:
    case WM_API_ROUTING_CANCEL_REQUEST:
    case WM_API_ROUTING_DELETE_REQUEST:
    case WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT:
    case WM_API_ROUTING_UPDATE_ACCOUNT_NAME:
    case WM_API_ROUTING_RSA_REQUEST:
    case WM_API_VALIDATE_AUTH:
    case WM_API_GET_TOKEN:
    case WM_API_GET_TOKEN_FROM_DEV:
    case WM_API_ROUTING_GET_ACCOUNT_STATUS:
    case WM_SHOP_SERVICES_BROKER_LIST_RESPONSE:
    case WM_SHOP_SERVICES_ACCOUNT_LIST_RESPONSE:
    case WM_SHOP_SERVICES_ADD_ACCOUNT_RESPONSE:
    case WM_SHOP_SERVICES_CANCEL_ACTIVE_ACCOUNT_RESPONSE:
    case WM_SHOP_SERVICES_CANCEL_REQUEST_ACCOUNT_RESPONSE:
    case WM_SHOP_SERVICES_DELETE_REQUEST_ACCOUNT_RESPONSE:
    case WM_SHOP_SERVICES_ACCOUNT_STATUS_RESPONSE:
    case WM_SHOP_SERVICES_ACCOUNT_PENDING_LIST_RESPONSE: return true;
    default: return false;
  }
}

// These answers go straight to m_ApiRoutingAKG, without the choice of client that
// HandleLinkingRequest makes for requests.
bool IsRoutingAnswer(TMessageID id) {
  switch (id) {
    case WM_API_ROUTING_ACCOUNT_LIST_RETURN:
    case WM_API_ROUTING_ACCOUNT_ADD_RETURN:
    case WM_API_ROUTING_CANCEL_REQUEST_RETURN:
    case WM_API_ROUTING_DELETE_REQUEST_RETURN:
    case WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN:
    case WM_API_ROUTING_STATUS_PEMRYCRIPTO:
    case WM_API_ROUTING_RSA_REQUEST_RETURN:
    case WM_API_ROUTING_GET_ACCOUNT_STATUS_RETURN: return true;
    default: return false;
  }
}

// One difference is enough: the same login with a new password already counts as another identity,
// for which the old token must not be used.
bool DiffersForToken(const TLoginRec& a, const TLoginRec& b) {
  return a.LoginType != b.LoginType || !(a.strTokenSSO == b.strTokenSSO) || !(a.strLogin == b.strLogin) ||
         !(a.HashedPassword == b.HashedPassword);
}

// Turns a missing service into an exception instead of a null dereference. The guard in
// ProcessMessage catches it, so the message is lost and the thread goes on.
template <class T>
T& Required(const std::unique_ptr<T>& service, std::string_view name) {
  if (!service) throw EInvalidOperation(fmt::format("The {} does not exist", name));
  return *service;
}

std::string StackText(const TStackAddresses& stack) {
  std::string text;
  for (const std::uintptr_t address : stack) {
    // Zero entries are empty places in the fixed-size stack and are left out. Each address starts
    // a new line, so the text begins with a line break, or is empty when there are none.
    if (address != 0) text += "\r\n" + LocationText(address);
  }
  return text;
}

}  // namespace

// m_Monitor is given the readings by dereferencing m_Readings, so they have to be made before it.
TFilesThread::TFilesThread(TFilesThreadDevices devices)
    : m_bDeveloper(IsDeveloperMode()),
      m_nLogicalCoreCount(static_cast<int>(std::thread::hardware_concurrency())),
      m_WavOutput(devices.MakeWavOutput()),
      m_Readings(devices.MakeReadings()),
      m_Monitor(*m_Readings, m_bDeveloper, m_bWindowsObjectCountMonitorFlag) {
  // A failure in here is reported but does not keep the thread from starting.
  GuardedSilent(this, "TFilesThread.Create :", [this] {
    // Writes the id twice, in decimal and in hexadecimal: 255 appears as 255 (#000000ff).
    AppendLogMessages("TFilesThread           Thread:{0} (#{0:08x})", m_Thread.ThreadID());
    // Published before the thread starts, as the posting functions below find it only through this
    // global.
    g_FilesThreadID = m_Thread.ThreadID();
    m_Thread.SetPriority(TThreadPriority::tpLower);
    SetCriticalErrorHandle(MainWindowHandle, WM_CRITICAL_ERROR);
    AppendLogMessages("TFilesThread           Creation Completed");
  });
  // Comes last, because the body uses the members built above.
  m_Thread.Start();
}

TFilesThread::~TFilesThread() {
  AppendLogVelmar("TFilesThread.Destroy ThreadID={}", m_Thread.ThreadID());
  // The thread must have ended before m_FileIconManager goes, since its handlers may be using it.
  // ReleaseServices leaves that one member to the destructor.
  m_Thread.Stop();
  // Cleared only while it still names this thread, so the id of another one is not wiped out.
  if (g_FilesThreadID == m_Thread.ThreadID()) g_FilesThreadID = 0;
  m_FileIconManager.reset();
}

void TFilesThread::Release() { m_Thread.Terminate(); }

// Like the two functions after it, this uses the global id and nothing of the object, so a caller
// needs no pointer to the thread. The work happens later, in Dispatch.
void TFilesThread::ApiRoutingGetAccountList() {
  SafePostThreadMessage(g_FilesThreadID, WM_API_ROUTING_GET_ACCOUNT_LIST);
}

void TFilesThread::ApiRoutingStatusAccount(std::int32_t nRequestID) {
  SafePostThreadMessage(g_FilesThreadID, WM_API_ROUTING_GET_ACCOUNT_STATUS, nRequestID);
}

void TFilesThread::SafeRotateLogs() { SafePostThreadMessage(g_FilesThreadID, WM_ROTATE_LOGS); }

// Before the first WM_API_SET_LOGIN_INFO there is no record, and this and the accessors below
// return an empty text or the zero login type.
std::string TFilesThread::User() const { return m_LoginRec ? m_LoginRec->strLogin.GetText() : std::string(); }
std::string TFilesThread::Password() const {
  return m_LoginRec ? m_LoginRec->PlainTextPassword.GetText() : std::string();
}
std::string TFilesThread::TokenSSO() const { return m_LoginRec ? m_LoginRec->strTokenSSO.GetText() : std::string(); }
std::string TFilesThread::SocialIDToken() const {
  return m_LoginRec ? m_LoginRec->SocialToken.GetText() : std::string();
}
TLoginType TFilesThread::LoginType() const { return m_LoginRec ? m_LoginRec->LoginType : TLoginType{0}; }

void TFilesThread::Execute() {
  SetCurrentThreadName(m_Thread.Name());
  // Done on this thread, before the first message is taken, so that no handler runs while the
  // services are half built.
  CreateServices();
  while (auto message = m_Thread.Loop().Get()) {
    // Holds the id of the message in hand and 0 between messages.
    m_nMessageProcessing = message->ID();
    // The clock is 0 until the first message, so this has to be tested before the clock is set.
    if (m_nMsgClock == 0) {
      AppendLogVelmar("TFilesThread.Execute: [FirstMessage] | Message={}", GetWindowMessageName(message->ID()));
    }
    m_nMsgClock = GetNanoTickCount();
    // Also covers dispatched messages, which do not pass the guard in ProcessMessage. An exception
    // costs one message, and the id is still reset below.
    GuardedSilent(fmt::format("TFilesThread.Execute : Process message failed Msg={} Error=", message->ID()),
                  [&] { message->IsThreadMessage() ? ProcessMessage(*message) : TMessageLoop::Dispatch(*message); });
    m_nMessageProcessing = 0;
  }
  AppendLogVelmar("TFilesThread.Execute Terminated ThreadID={}", m_Thread.ThreadID());
  // The services end on the thread that created and used them.
  GuardedSilent("TFilesThread.Execute : Failed Error=", [&] { ReleaseServices(); });
}

// Each step has its own guard: if the download manager cannot be made, the linking clients and
// sound managers still are. The pointer of a failed step stays null, which Required checks at use.
void TFilesThread::CreateServices() {
  CreateStep("TFilesThread.Execute : HTTPManager created", "TFilesThread.Execute : Failed to create HTTPManager Error=",
             [&] { m_HTTPManager = std::make_unique<THTTPManager>(); });
  CreateStep("TFilesThread.Execute : ApiRoutingKrovanClient created",
             "TFilesThread.Execute : Failed to create ApiRouting Error=", [&] {
               m_ApiRoutingAKG = std::make_unique<TApiRoutingKrovanClient>();
             });
  CreateStep("TFilesThread.Execute : ApiRoutingRestClient created",
             "TFilesThread.Execute : Failed to create ApiRouting Error=", [&] {
               m_ApiRoutingWeb = std::make_unique<TApiRoutingRestClient>();
             });
  CreateFileIconManager();
  GuardedSilent("TPopupManager.Create : LoadPopupHistoryFromFile : Error=", [&] { m_PopupHistory.Load(0, User()); });
  m_Monitor.Start();
  // Both sound managers are given the same output by reference, so it has to outlive them.
  CreateStep("", "TFilesThread.Execute : Failed to create SoundManager Error=", [&] {
    m_SoundManager = std::make_unique<TSoundManager>(*m_WavOutput);
  });
  CreateStep("", "TFilesThread.Execute : Failed to create MixingManager Error=", [&] {
    m_MixSoundManager = std::make_unique<TMixingSoundManager>(*m_WavOutput);
  });
  CreateStep("", "TFilesThread.Execute : Failed to create g_LogRequestManager Error=", [&] {
    m_LogRequestManager = std::make_unique<TLogRequestManager>();
  });
  GuardedLog("TFilesThread.Execute: Could not get create API auth Rest Client to request Token. Error=",
             [&] { m_ApiAuthRestClient = std::make_unique<THttpClient>(); });
}

void TFilesThread::ReleaseServices() {
  m_HTTPManager.reset();
  // The list holds pointers to the members, so the reset acts on the members themselves.
  for (auto* client : {&m_ApiRoutingAKG, &m_ApiRoutingWeb}) {
    // Saved before the client is destroyed, or what it holds would be lost. A client that was
    // never created is skipped.
    if (*client) (*client)->SaveToReg();
    client->reset();
  }
  m_LogRequestManager.reset();
  m_Monitor.Stop();
  // Released here, while m_WavOutput still exists.
  m_SoundManager.reset();
  m_MixSoundManager.reset();
  m_ApiAuthRestClient.reset();
}

void TFilesThread::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  // The guard lies inside the measured span, so a handler that takes long and then throws is
  // reported as slow too.
  GuardedSilent("TFilesThread.ProcessMessage: Exception=", [&] { Dispatch(message); });
  const auto elapsed = watch.ElapsedNanos();
  // Exactly one second still passes as normal.
  if (elapsed <= c_nSlowMessage) return;
  const std::string name = GetWindowMessageName(message.ID());
  AppendLogPerformance("TFilesThread.ProcessMessage(" + name + ")", PerformanceLogType::pltFiles, elapsed);
  // A message of 6.5 seconds is sent as "6.50" in the band "5sec".
  SendStatistic(c_stSlowHandling, name, FormatFloat("0.00", static_cast<double>(elapsed) / NanosPerSecond),
                DurationBand(elapsed));
}

// Linking requests and routing answers are sorted out first and the switch takes the rest. An id
// that appears nowhere is ignored.
void TFilesThread::Dispatch(TMessage& message) {
  const TMessageID id = message.ID();
  if (IsLinkingMessage(id)) return HandleLinkingRequest(message);
  if (IsRoutingAnswer(id))
    return Required(m_ApiRoutingAKG, "routing linking client").ProceProcessMessageReturn(message);
  switch (id) {
    case WM_SERVER_FILE_UPDATE: return HandleServerFileUpdate(message);
    case WM_READ_CHAT_FILE: return HandleReadFile(message.Take<TReadFileRec>());
    case WM_ROTATE_LOGS: return HandleRotateLogs();
    case WM_DOWNLOAD_HTTP_FILE: return Required(m_HTTPManager, "download manager").ProcessMessage(message);
    case WM_API_SET_LOGIN_INFO: return HandleApiSetLoginInfo(message.Take<TLoginRec>());
    case WM_MEMORY_DEBUG_INFO: return HandleMemoryDebugInfo(message);
    case WM_RUN_DIR_HOUSEKEEPING: return HandleRunDirHousekeeping();
    case WM_CLOSE_AND_UPDATE:
      // For a front end's main window; the library has none.
      if (MainWindowHandle != NoWindow) SafePost(MainWindowHandle, std::move(message));
      return;
    case WM_WINDOWS_OBJECT_COUNT_MONITOR_REQUEST: m_bWindowsObjectCountMonitorFlag = message.Get<bool>(); return;
    // Both only signal that sounds are waiting; the sounds themselves are in the pending list.
    case WM_API_NOTIFICATION_READ:
    case WM_PLAY_WAV: return HandlePlayPendingSounds();
    case WM_CHECK_CLOSE_CRASH_REASON: return HandleCheckCloseCrashReason();
    case WM_POPUPS_EVENTS_HISTORY: return m_PopupHistory.Load(1, User());
    case WM_REQUEST_API_AUTH_TOKEN_REFRESH: return HandleAPIAuthTokenRefresh(message.Take<TApiTokenRequest>());
    case WM_REQUEST_API_AUTH_TOKEN_REQUEST: return HandleAPIAuthTokenRequest(message.Take<TApiTokenRequest>());
    case WM_SERVER_ICON_INFO: return HandleRequestIcon();
    case WM_SERVER_ICON_INFO_RETURN:
    case WM_SERVER_ICON_FILE_RETURN:
    case WM_SERVER_ICON_ERROR: return HandleIconStoreMessage(message);
    default: return;
  }
}

// An add-account request names the client it is for; everything else goes through the shop services.
void TFilesThread::HandleLinkingRequest(TMessage& message) {
  // The id is tested first, since only an add-account message holds this pair. The short circuit
  // keeps Get from reading another payload as if it were one.
  const bool throughRouting =
      message.ID() == WM_API_ROUTING_ADD_ACCOUNT && std::get<1>(message.Get<TApiAddAcount, bool>());
  // A reference to the member, so the client stays owned by the thread object. Required throws if
  // it was not created.
  auto& client = throughRouting ? m_ApiRoutingAKG : m_ApiRoutingWeb;
  Required(client, "linking client").ProcessMessage(message);
}

// Only stores the sound and wakes nobody. It is played once WM_PLAY_WAV or
// WM_API_NOTIFICATION_READ reaches Dispatch.
void TFilesThread::AddPendingSound(TWavSound sound) {
  const std::lock_guard lock(m_csPendingSounds);
  m_lstPendingSounds.push_back(std::move(sound));
}

void TFilesThread::HandlePlayPendingSounds() {
  std::vector<TWavSound> sounds;
  {
    const std::lock_guard lock(m_csPendingSounds);
    // The swap empties the list in one step and frees the lock before anything is played, so those
    // who add sounds do not wait for playback. If two wake-ups were posted for one batch, the
    // second finds an empty list.
    sounds.swap(m_lstPendingSounds);
  }
  for (const TWavSound& sound : sounds) {
    // A sound without a source joins the queue of the sound manager; one with a source goes to the
    // mixing manager at once.
    if (sound.strSource.empty()) {
      Required(m_SoundManager, "sound manager").QueueWavToPlay(sound.strFile, sound.bPlayAnyway);
    } else {
      Required(m_MixSoundManager, "mixing sound manager").Play(sound.strFile, sound.bPlayAnyway, sound.bPrioritizeNew);
    }
  }
  // Called once after all sounds are queued, and also when the list was empty.
  Required(m_SoundManager, "sound manager").ProcessQueue();
}

void TFilesThread::HandleApiSetLoginInfo(TLoginRec login) {
  // Compared before the record is replaced. The first login clears nothing, as there is no earlier
  // identity whose token could remain.
  if (m_LoginRec && DiffersForToken(*m_LoginRec, login)) {
    if (TApiAuthManager* auth = g_ApiAuthManager) auth->ClearToken();
  }
  m_LoginRec = std::move(login);
  if (m_ApiRoutingWeb) {
    // A new message without a payload: it tells the client that the login has changed.
    TMessage message(WM_API_SET_LOGIN_INFO);
    m_ApiRoutingWeb->ProcessMessage(message);
  }
  // Logs whether the login and password are empty, not their text.
  AppendLogVelmar("TFilesThread.HandleApiSetLoginInfo : LoginEmpty={} PassEmpty={}",
                  BoolToStr(m_LoginRec->strLogin.IsEmpty()), BoolToStr(m_LoginRec->PlainTextPassword.IsEmpty()));
}

void TFilesThread::HandleServerFileUpdate(TMessage& message) {
  const auto update = message.Take<TServerFileUpdateRec>();
  const std::string path = TConnectionBusinessRules::GetServerFilePath(update.nstService, update.cmMode);
  // An empty path means that there is no file for this service and mode. Nothing is saved then,
  // but the update is still logged.
  if (!path.empty()) {
    std::string text;
    // Every line gets its own ending, the last one too: "a" and "b" become "a\r\nb\r\n".
    for (const std::string& line : update.lstServers) text += line + "\r\n";
    // Developer mode also writes the readable text, under the same path with raw.txt appended
    // directly.
    if (m_bDeveloper) ReplaceFile(path + "raw.txt", text, TReplaceMode::rmCache);
    EncryptStringToFile(path, text);
  }
  AppendLogVelmar("TFilesThread.HandleServerFileUpdate: Service={} Mode={} Count={}",
                  ServerTypeToStr(update.nstService), ConnectionModeToString(update.cmMode), update.lstServers.size());
}

// A message's file that holds JSON, for the chat's channel manager.
void TFilesThread::HandleReadFile(const TReadFileRec& request) {
  // A file that is absent ends the request without a log line, while one that cannot be read is
  // logged.
  if (!FileExists(request.strFullFilePath)) return;
  std::string text;
  if (!GuardedLog("TFilesThread.HandleReadFile: Error reading=",
                  [&] { text = ReadFileText(request.strFullFilePath); })) {
    return;
  }
  // With the last argument false, the parser returns a discarded value for malformed text instead
  // of throwing.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return;
  // Only the Info client thread calls the chat components; it leaves the manager's window in the mailbox.
  const TWindowHandle window = g_ChatChannelManagerHandle;
  if (window == NoWindow) return;
  // The parsed document is moved into a shared constant object, so passing the order on does not
  // copy the JSON.
  SafePostMessage(window, WM_CHANNELMANAGER_CHANNEL_UPDATE_ORDER,
                  TChannelUpdateOrder{request.nMsgID, request.nChannelID,
                                      std::make_shared<const nlohmann::json>(std::move(value))});
}

void TFilesThread::HandleMemoryDebugInfo(TMessage& message) {
  // The first part tells where the object was created and first freed, the second is the stack on
  // which the fault was noticed.
  const auto [debug, current] = message.Take<TMemoryDebugInfo, TStackAddresses>();
  const bool twice = debug.Kind == TAllocationFault::afFreedTwice;
  const std::string text = fmt::format(
      "{}Address=${:016X}\r\n Created at {}\r\n Creation stack={}\r\n First freed at= {}\r\n First freed stack={}\r\n "
      "Current stack={}",
      twice ? "AllocationTrackingFreeVerify Freeing object twice.  "
            : "AllocationTrackingFreeVerify used freed object.  ",
      debug.nAddress, DateTimeToStr(debug.Info.dtDateCreated), StackText(debug.Info.arCreateStack),
      DateTimeToStr(debug.Info.dtDateFree), StackText(debug.Info.arFreeStack), StackText(current));
  AppendLogError("HandleMemoryDebugInfo: {}", text);
}

void TFilesThread::HandleRunDirHousekeeping() {
  for (const std::string_view name : {"data", "Cef3279"}) {
    const std::string folder = JoinPath(GetUserDirPath(), name);
    // Deletes only a folder with neither files nor subfolders. One that holds just an empty
    // subfolder stays.
    if (DirectoryExists(folder) && ListFiles(folder).empty() && ListDirectories(folder).empty()) {
      DeleteDirectoryTree(folder);
    }
  }
}

void CreateFilesThread() {
  // A second call leaves the running thread as it is.
  if (g_FilesThread) return;
  // The global is assigned only after construction has succeeded, so it stays null when the
  // constructor throws.
  GuardedSilent("CreateFilesThread Failed | ", [] { g_FilesThread = std::make_unique<TFilesThread>().release(); });
}

// The global is null before the destructor stops the thread, so code that looks at it meanwhile
// does not find an object being destroyed. Without a thread this does nothing.
void DestroyFilesThread() { const std::unique_ptr<TFilesThread> thread(std::exchange(g_FilesThread, nullptr)); }

}  // namespace velmar

#include "core/post_retry.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "core/build_profile.h"
#include "core/guarded.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constinit std::atomic<TMessageNameCallback> g_MessageNameCallback = nullptr;

class TPostFailureLog {
 public:
  void SetFolder(std::string folder) {
    const std::lock_guard lock(m_Lock);
    m_strFolder = std::move(folder);
  }

  void SetServerTime(const TServerTimeMarker& marker) {
    const std::lock_guard lock(m_Lock);
    m_ServerTime = marker;
  }

  void Write(std::string_view text) {
    const std::lock_guard lock(m_Lock);
    const TDateTime now = m_ServerTime ? m_ServerTime->ProjectToTick(GetTickCount64()).ToDateTime() : Now();
    const std::string stamp = DateToStr(now) + " " + TimeToStr(now) + " : ";
    TFile file = OpenFile(now);
    if (std::exchange(m_dtLastDay, DateOf(now)) != DateOf(now)) {
      file.Write(fmt::format("{}********** FirstEntry {} **********\r\n", stamp, GetModuleVersionStr()));
    }
    file.Write(fmt::format("{}{}\r\n", stamp, text));
  }

 private:
  TFile OpenFile(TDateTime now) const {
    const std::string folder = m_strFolder.empty() ? JoinPath(DataDirectory(), "Logs") : m_strFolder;
    ForceDirectories(folder);
    const TDateParts date = DecodeDate(now);
    const std::string name = fmt::format("PostMessageError_{:04}_{:02}_{:02}.log", date.nYear, date.nMonth, date.nDay);
    return TFile(JoinPath(folder, name), TFileMode::fmAppend);
  }

  std::mutex m_Lock;
  std::string m_strFolder;
  std::optional<TServerTimeMarker> m_ServerTime;
  std::optional<TDateTime> m_dtLastDay;
};

TPostFailureLog& FailureLog() {
  // Never destroyed: posts fail most often while the process is exiting.
  static TPostFailureLog& log = *new TPostFailureLog;
  return log;
}

bool PostWithRetries(TReceiver receiver, TMessage& message, int retries) {
  TPostResult result = TryPost(receiver, message);
  for (int retry = 1; result != TPostResult::Posted && retry <= retries; ++retry) {
    Sleep(retry);
    result = TryPost(receiver, message);
  }
  if (result != TPostResult::Posted) LogLostPost(receiver, message.ID(), result);
  return result == TPostResult::Posted;
}

}  // namespace

bool BrivantoPostMessage(TWindowHandle window, TMessage message, int nRetries) {
  return PostWithRetries(window, message, nRetries);
}

bool BrivantoPostThreadMessage(TThreadID thread, TMessage message, int nRetries) {
  return PostWithRetries(thread, message, nRetries);
}

void LogLostPost(TReceiver receiver, TMessageID id, TPostResult error) {
  const auto write = [&] {
    FailureLog().Write(fmt::format("{}: msg perdida : {} SysLastError={}",
                                   receiver.IsWindow() ? "BrivantoPostMessage" : "BrivantoPostThreadMessage",
                                   MessageIdToName(id), Ord(error)));
  };
  Guarded(write, [](const std::string&) {});
}

void SetLogFolder(std::string folder) { FailureLog().SetFolder(std::move(folder)); }

void SetLogConfig(const TServerTimeMarker& marker) { FailureLog().SetServerTime(marker); }

void SetMessageNameCallback(TMessageNameCallback callback) { g_MessageNameCallback = callback; }

std::string MessageIdToName(TMessageID id) {
  const auto callback = g_MessageNameCallback.load();
  return callback ? callback(id) : std::to_string(id);
}

}  // namespace velmar

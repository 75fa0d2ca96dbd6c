/*
 * Window messages arrive in Dispatch, which hands each to its handler. Agent files end at the
 * agent manager, while market hours, time zones and holidays also go through SendToCalc into one
 * queue. FlushToCalc empties that queue once g_CalcDaemonThreadID is nonzero, and until then a
 * timer keeps calling it. Holiday text is stored on disk as well, so LoadHolidays can put it
 * through the same parse and send at a later start.
 */
#include "loaders/files_manager.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/safe_post.h"
#include "core/timed_message.h"
#include "core/user_folder.h"
#include "loaders/agent_manager.h"
#include "loaders/base_data_loader.h"
#include "logging/silent_error.h"
#include "model/calendar/holiday_manager.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/server_files.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace velmar {
namespace {

std::string HolidaysPath() { return GetUserDirPath() + "holidays.dat"; }

// A file may come before the table exists; the table is then filled from the stored copy.
void ParseHolidays(std::string_view text) {
  if (THolidayManager* holidays = g_HolidayManager) holidays->ParseHolidayFile(text);
}

}  // namespace

// m_Window is declared last, so the queue and the timer exist before a message can arrive, and the
// window is destroyed before them.
TFilesManager::TFilesManager()
    : m_Window(g_FilesManagerHandle, [this](TMessage& message) {
        HandleTimedMessage("TFilesManager", "Message=", message.ID(), [&] { Dispatch(message); });
      }) {}

void TFilesManager::Dispatch(TMessage& message) {
  switch (message.ID()) {
    case WM_RELOAD_NEW_AGENT_FILE:
      if (TAgentManager* agents = g_AgentManager) agents->ReloadAgentsFile(message.Get<std::string>());
      return;
    case WM_RELOAD_AFTER_FILE: return ProcessAfterFile(message.Get<TMarketHoursData>());
    case WM_NEW_TIMEZONE_FILE: return ProcessTimezoneFile(message.Take<std::string>());
    case WM_NEW_HOLIDAY_FILE: return ProcessHolidayFile(message.Take<std::string>());
    default: return;
  }
}

void TFilesManager::ProcessAfterFile(const TMarketHoursData& hours) {
  SendToCalc(TMessage(WM_RELOAD_AFTER_FILE, hours));
  if (TBaseDataLoader* loader = g_DataLoader) loader->ReloadAfterFile(hours.nExchange, hours.strData, hours.nVersion);
}

void TFilesManager::ProcessTimezoneFile(std::string text) {
  AppendLogVelmar("TFilesManager.ProcessTimezoneFile : Start");
  // The table reads the text before the next step moves it away.
  if (TRuvTimeZoneManager* zones = g_TimeZoneManager) zones->ReloadTimeZones(text, /*bSaveFile=*/true);
  SendToCalc(TMessage(WM_NEW_TIMEZONE_FILE, std::move(text)));
  AppendLogVelmar("TFilesManager.ProcessTimezoneFile : Done");
}

void TFilesManager::ProcessHolidayFile(std::string text) {
  ParseHolidays(text);
  // A failed write is reported here and the send below still runs, so the calculation thread gets
  // the new holidays even when the stored copy is stale.
  Guarded([&] { ReplaceFile(HolidaysPath(), "\xEF\xBB\xBF" + text + "\r\n", TReplaceMode::rmCache); },
          [this](const std::string& error) {
            TExceptionObject::SilentException(this, fmt::format("TFilesManager.ProcessHolidayFile: ERROR={} : {}",
                                                                CurrentExceptionClassName(), error));
          });
  SendToCalc(TMessage(WM_NEW_HOLIDAY_FILE, std::move(text)));
}

void TFilesManager::LoadHolidays() {
  GuardedSilent("TMainProcessor.LoadHolidays : ", [this] {
    // Without a stored file nothing is parsed or sent.
    if (!FileExists(HolidaysPath())) return;
    std::string text = HolidayFileText(ReadFileBytes(HolidaysPath()));
    ParseHolidays(text);
    SendToCalc(TMessage(WM_NEW_HOLIDAY_FILE, std::move(text)));
  });
}

// Lines "a" and "b" become "a\r\nb\r\n": the last line is terminated too.
std::string HolidayFileText(TByteSpan File) { return Join(DecodeTextLines(File), "\r\n") + "\r\n"; }

// Always through the queue, so that a newer file never overtakes one that waited.
void TFilesManager::SendToCalc(TMessage message) {
  m_qForCalc.push_back(std::move(message));
  FlushToCalc();
}

void TFilesManager::FlushToCalc() {
  // Read once, so that the timer state and the post below rest on the same value.
  const TThreadID calc = g_CalcDaemonThreadID;
  m_tmrForCalc.SetEnabled(calc == 0);
  if (calc == 0) return;
  // The exchange leaves m_qForCalc empty before the first post, so no message can be posted twice.
  for (TMessage& message : std::exchange(m_qForCalc, {})) SafePost(calc, std::move(message));
}

void CreateFilesManager() {
  if (g_FilesManager) return;
  // The global is set only after construction succeeds; if the constructor throws, it stays null
  // and a later call can try again.
  GuardedSilent("CreateFilesManager Failed | ", [] { g_FilesManager = std::make_unique<TFilesManager>().release(); });
}

// The global is null before the destructor runs. Messages still queued are dropped with the
// manager.
void DestroyFilesManager() { const std::unique_ptr<TFilesManager> manager(std::exchange(g_FilesManager, nullptr)); }

}  // namespace velmar

// Applies the reference files that the Info server sends, and passes them on to the calculation thread, which keeps
// copies of its own. The start-up sequencer owns it; it lives on the connector thread.
//
// Its window, g_FilesManagerHandle, takes these. The last three go on to g_CalcDaemonThreadID as they came.
//   WM_RELOAD_NEW_AGENT_FILE   std::string
//   WM_RELOAD_AFTER_FILE       TMarketHoursData
//   WM_NEW_TIMEZONE_FILE       std::string
//   WM_NEW_HOLIDAY_FILE        std::string
#pragma once

#include <deque>
#include <string>

#include "core/mailboxes.h"
#include "core/timer.h"
#include "platform/bytes.h"

namespace velmar {

struct TMarketHoursData;

class TFilesManager {
 public:
  TFilesManager();

  // Applies the holidays that the last run stored. Never throws.
  void LoadHolidays();

 private:
  void Dispatch(TMessage& message);
  void ProcessAfterFile(const TMarketHoursData& hours);
  void ProcessTimezoneFile(std::string text);
  void ProcessHolidayFile(std::string text);

  void SendToCalc(TMessage message);
  void FlushToCalc();

  std::deque<TMessage> m_qForCalc;  // until that thread exists
  TVelmarTimer m_tmrForCalc = TVelmarTimer::Disabled("TFilesManager.m_tmrForCalc", 20, [this] { FlushToCalc(); });
  TPublishedWindow m_Window;
};

// The text of a stored "holidays.dat", as the holiday tables parse it and the calculation thread is sent it.
std::string HolidayFileText(TByteSpan File);

// Null outside the manager's life. Guarded by the engine lock.
inline TFilesManager* g_FilesManager = nullptr;

// Does nothing while the manager exists. A failure is reported, not thrown.
void CreateFilesManager();
void DestroyFilesManager();

}  // namespace velmar

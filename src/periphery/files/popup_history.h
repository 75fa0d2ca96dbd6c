// The day's pop-up notifications (alarms, strategy events, messages), kept in daily files per account key so that a
// restarted session can show them again. The files thread owns the loader and uses it on its own thread: it loads the
// files at its start and when asked, moves older folder layouts over, deletes old files, and hands the records to the
// front end's main window, which owns the list. This library writes no history files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/market/notifications.h"
#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

// The records of one file. A name with "V2", "V3" or "V4" says that the file starts with its format version; others
// are of version 0. Records are read back to back until the end; `error` tells why reading stopped early.
struct TPopupHistoryFile {
  std::vector<TAlarmToday> lstRecords;
  std::optional<std::string> error;
};
TPopupHistoryFile ReadPopupHistory(TByteSpan bytes, bool bVersionMark);
bool HasVersionMark(std::string_view fileName);

class TPopupHistoryLoader {
 public:
  // At the thread's start with flag 0, when asked with 1. The account key is the login's user name.
  void Load(std::int32_t flag, const std::string& strAccountKey);

  // The folders under the user data folder.
  static std::string LegacyRoot();
  static std::string CurrentFolder(const std::string& strAccountKey);

 private:
  static void VerifyFileDate(const std::string& folder);
  static void MigrateLegacyHistory(const std::string& strAccountKey);
  static std::vector<TAlarmToday> LoadFolder(const std::string& folder);

  std::optional<std::string> m_strLastLoadedKey;
};

}  // namespace velmar

#include "periphery/files/popup_history.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/md5.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "core/sectioned_binary.h"
#include "core/text_utils.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nKeptHours = 168;
constexpr std::size_t c_nDigitsOfDate = 8;
constexpr std::size_t c_nTaskIDDigitsOfNoTask = 7;

bool IsValidKey(std::string_view key) { return !key.empty() && key != "X"; }

std::string String(TByteReader& in) { return Read7BitString(in, TTextEncoding::Utf16); }

TAlarmToday ReadRecord(TByteReader& in, std::int32_t version, bool bVersionMark) {
  TAlarmToday record;
  record.ntNotification = in.Read<TNotificationType>();
  record.strTitle = String(in);
  record.strMensagem = String(in);
  record.strLink = String(in);
  record.dtStart = in.DateTime();
  record.clColor = in.Int32();
  if (version >= 1) {
    record.m_nTaskID = in.Int64();
    // Version 1 wrote a placeholder of seven digits where there was no task.
    if (version == 1 && bVersionMark && std::to_string(record.m_nTaskID).size() == c_nTaskIDDigitsOfNoTask) {
      record.m_nTaskID = -1;
    }
    record.strStrategy = String(in);
    record.strCustomStrategy = String(in);
    record.strEmissor = String(in);
  }
  if (version >= 4) {
    record.strAssets = String(in);
    record.strSides = String(in);
  }
  return record;
}

// The folder's "*.dat" files, then those of its sub-folders.
void ListHistoryFiles(const std::string& folder, std::vector<std::string>& paths) {
  for (const auto& file : ListFiles(folder, "*.dat")) {
    if (!file.bDirectory) paths.push_back(file.strPath);
  }
  for (const auto& sub : ListDirectories(folder)) ListHistoryFiles(sub.strPath, paths);
}

std::optional<TDateTime> DateOfName(std::string_view name) {
  if (name.size() < c_nDigitsOfDate) return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t count) { return StrToIntDef(name.substr(at, count), -1); };
  return TryEncodeDate(number(0, 4), number(4, 2), number(6, 2));
}

void CopyOrThrow(const std::string& from, const std::string& to) {
  if (!CopyFile(from, to)) throw EInOutError(fmt::format("Could not copy {} to {}", from, to));
}

}  // namespace

bool HasVersionMark(std::string_view fileName) {
  return fileName.find("V2") != std::string_view::npos || fileName.find("V3") != std::string_view::npos ||
         fileName.find("V4") != std::string_view::npos;
}

TPopupHistoryFile ReadPopupHistory(TByteSpan bytes, bool bVersionMark) {
  TPopupHistoryFile file;
  TByteReader in(bytes);
  try {
    const std::int32_t version = bVersionMark ? in.Int32() : 0;
    // Version 2 and those after 4 hold nothing that this reader knows.
    if (version == 2 || version > 4 || version < 0) return file;
    while (!in.AtEnd()) file.lstRecords.push_back(ReadRecord(in, version, bVersionMark));
  } catch (const std::exception& error) {
    file.error = error.what();
  }
  return file;
}

std::string TPopupHistoryLoader::LegacyRoot() { return JoinPath(GetUserDirPath(), "PopupManager"); }

std::string TPopupHistoryLoader::CurrentFolder(const std::string& strAccountKey) {
  return JoinPath(JoinPath(GetUserDirPath(), "PopupManagerV2"), GetMD5Text(strAccountKey));
}

void TPopupHistoryLoader::Load(std::int32_t flag, const std::string& strAccountKey) {
  if (m_strLastLoadedKey == strAccountKey) {
    AppendLogVelmar("TFilesThread.LoadPopupHistoryFromFile: [AlreadyLoaded] | Key={}", MaskText(strAccountKey));
    return;
  }
  const bool bValidKey = IsValidKey(strAccountKey);
  VerifyFileDate(LegacyRoot());
  if (bValidKey) VerifyFileDate(CurrentFolder(strAccountKey));
  m_strLastLoadedKey = strAccountKey;
  if (!bValidKey) {
    AppendLogVelmar("TFilesThread.LoadPopupHistoryFromFile: [NoKey] | Key={}", MaskText(strAccountKey));
    return;
  }
  const std::string folder = CurrentFolder(strAccountKey);
  ForceDirectories(folder);
  MigrateLegacyHistory(strAccountKey);
  std::vector<TAlarmToday> records = LoadFolder(folder);
  const std::size_t count = records.size();
  if (MainWindowHandle != NoWindow)
    SafePostMessage(MainWindowHandle, WM_POPUPS_EVENTS_HISTORY, std::move(records), flag);
  AppendLogVelmar("TFilesThread.LoadPopupHistoryFromFile: History (V2) loaded | Key={} Count={}",
                  MaskText(strAccountKey), count);
}

std::vector<TAlarmToday> TPopupHistoryLoader::LoadFolder(const std::string& folder) {
  std::vector<std::string> paths;
  ListHistoryFiles(folder, paths);
  std::vector<TAlarmToday> records;
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    GuardedLog("TFilesThread.LoadPopupHistoryFromFile Error=", [&] {
      auto file = ReadPopupHistory(ReadFileBytes(*it), HasVersionMark(ExtractFileName(*it)));
      std::ranges::move(file.lstRecords, std::back_inserter(records));
      if (file.error) AppendLogError("TFilesThread.LoadPopupHistoryFromFile Error={}", *file.error);
    });
  }
  return records;
}

void TPopupHistoryLoader::VerifyFileDate(const std::string& folder) {
  for (const auto& file : ListFiles(folder, "*.dat")) {
    if (file.bDirectory) continue;
    GuardedLog("TFilesThread.VerifyFileDate Error=", [&] {
      if (file.strName.find("V4") == std::string::npos) {
        AppendLogVelmar("TFilesThread.VerifyFileDate Delete Old FilePath={}", file.strPath);
        DeleteFileOrThrow(file.strPath);
        return;
      }
      const auto date = DateOfName(file.strName);
      const TDateTime now = Now();
      if (!date || *date >= now || HoursBetween(now, *date) <= c_nKeptHours) return;
      AppendLogVelmar("TFilesThread.VerifyFileDate FilePath={}", file.strPath);
      DeleteFileOrThrow(file.strPath);
    });
  }
}

void TPopupHistoryLoader::MigrateLegacyHistory(const std::string& strAccountKey) {
  const std::string root = LegacyRoot();
  const std::string legacy = JoinPath(root, GetMD5Text(strAccountKey));
  const std::string current = CurrentFolder(strAccountKey);
  if (DirectoryExists(legacy)) {
    AppendLogVelmar("TFilesThread.MigrateLegacyHistory: Legacy folder found {}", legacy);
    for (const auto& file : ListFiles(legacy, "*.dat")) {
      if (file.bDirectory) continue;
      GuardedLog("TFilesThread.MigrateLegacyHistory: Erro ao copiar arquivo: ",
                 [&] { CopyOrThrow(file.strPath, JoinPath(current, file.strName)); });
    }
  } else {
    const std::string today = FormatDateTime("yyyymmdd", GetServerDateTime()) + "V4.dat";
    if (FileExists(JoinPath(root, today))) {
      AppendLogVelmar("TFilesThread.MigrateLegacyHistory: Arquivo do dia encontrado na raiz legada. Copiando para V2.");
      GuardedLog("TFilesThread.MigrateLegacyHistory: Erro ao copiar arquivo da raiz: ", [&] {
        if (!FileExists(JoinPath(current, today))) CopyOrThrow(JoinPath(root, today), JoinPath(current, today));
      });
    }
  }
  if (!DirectoryExists(root)) return;
  const auto folders = ListDirectories(root);
  if (folders.empty()) return;
  AppendLogVelmar("TFilesThread.MigrateLegacyHistory: Limpando subpastas legadas de {}", root);
  for (const auto& folder : folders) {
    if (!DeleteDirectoryTree(folder.strPath)) {
      AppendLogError("TFilesThread.MigrateLegacyHistory: Erro ao apagar pasta legada {}: {}", folder.strPath,
                     "it could not be deleted");
    }
  }
}

}  // namespace velmar

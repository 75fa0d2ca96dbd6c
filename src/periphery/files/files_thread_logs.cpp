// Keeping "Logs/" small: older logs are zipped one by one and later deleted, by kind, and so are crash dumps, by day.
// The host's crash dumps are not collected: this system keeps no folder of them.

#include <fmt/format.h>

#include <array>
#include <optional>

#include "core/file_utils.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "periphery/files/files_thread.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "platform/zip_archive.h"

namespace velmar {
namespace {

// HandleRotateLogs drives the rotation: ManagePreviousLogs applies the table of kinds to the
// folder, then CleanUpDumps deletes old dumps and has CompressDumps pack the others by day. A
// log's age comes from the date in its name, not from a file time, so its zip keeps that name and
// later falls under the same deletion rule. Originals are deleted only after the archive that
// holds them has been closed. Errors while handling a log are caught per file, so that one failure
// does not stop the rest. CheckSizeLog is separate: it only measures today's desktop log and
// remembers in the registry that it reported it.
struct TLogKind {
  std::string_view strName;
  int nKeepDays;
  int nCompressDays;
};

// In the order in which they are handled. A kind matches every name that contains it, so "LogPerformance" files also
// follow the rule of "LogPerf".
constexpr std::array c_arLogKinds{
    TLogKind{"LogDesktop", 60, 2},          TLogKind{"LogMessages", 60, 2},      TLogKind{"LogRobot", 60, 2},
    TLogKind{"LogRoteamento", 60, 2},       TLogKind{"LogConexao", 60, 2},       TLogKind{"LogError", 60, 2},
    TLogKind{"LogPerformance", 60, 2},      TLogKind{"LogAlgoritmos", 60, 2},    TLogKind{"LogAnalises", 60, 2},
    TLogKind{"LogPostMessageError", 60, 2}, TLogKind{"LogPatcher", 60, 2},       TLogKind{"LogPerf", 60, 1},
    TLogKind{"LogExceptionReport", 10, 10}, TLogKind{"LogStackOverflow", 10, 2}, TLogKind{"LogStratDump", 10, 2},
    TLogKind{"LogStructuredEnt", 10, 1},    TLogKind{"LogStructuredBlb", 10, 1}, TLogKind{"LogStructuredFmt", 10, 2},
    TLogKind{"LogPluginBookmap", 10, 2},    TLogKind{"LogGDI", 10, 1},
};

constexpr int c_nDumpKeepDays = 30;
constexpr int c_nDumpCompressDays = 2;
// Decimal bytes, while MegaBytes divides by 1024 * 1024 and rounds down, so a log just over this
// limit is reported as "953MB".
constexpr std::int64_t c_nMaxDesktopLogSize = 1'000'000'000;
constexpr std::int64_t c_nSlowRotation = NanosPerSecond;
constexpr std::int64_t c_nSlowSizeCheck = 30 * NanosPerMilli;
constexpr auto c_stSlowHandling = TVelmarStatisticType::stDelayFiles;
constexpr auto c_stLogSizes = TVelmarStatisticType::stLogSize;

std::string LogsFolder() { return JoinPath(GetUserDirPath(), "Logs/"); }

std::string MegaBytes(std::int64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + "MB"; }

// Gives the highest threshold reached, so 12 seconds yield "10sec". The last band has no lower
// check; the caller asks only above c_nSlowRotation.
std::string RotationBand(std::int64_t nanos) {
  if (nanos >= 60 * NanosPerSecond) return "1min";
  if (nanos >= 30 * NanosPerSecond) return "30sec";
  if (nanos >= 10 * NanosPerSecond) return "10sec";
  if (nanos >= 5 * NanosPerSecond) return "5sec";
  return "1sec";
}

// Year, month and day follow the first three "_" of the name; without them the file counts as today's, and stays.
TDateTime DateOfLogFile(std::string_view name, TDateTime today) {
  // For "LogDesktop_2024_03_05.log" the three rounds read "2024", "03" and "05", each right after
  // the next "_". A prefix with its own "_" would shift the fields, and the name would normally
  // count as undated.
  std::size_t at = name.find('_');
  std::array<int, 3> parts{};
  constexpr std::array<std::size_t, 3> widths{4, 2, 2};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (at == name.npos || at + 1 + widths[i] > name.size()) return today;
    const auto value = TryStrToInt(name.substr(at + 1, widths[i]));
    if (!value) return today;
    parts[i] = *value;
    at = name.find('_', at + 1);
  }
  // Digits that form no real date, such as month 13, also fall back to today, which keeps the file
  // from being deleted or zipped.
  return TryEncodeDate(parts[0], parts[1], parts[2]).value_or(today);
}

void ManageLogFile(const TLogKind& kind, const TFileInfo& file, TDateTime today) {
  const TDateTime date = DateOfLogFile(file.strName, today);
  const int days = DaysBetween(today, date);
  // Today's files and files dated in the future are left alone, whatever the day count says.
  const bool after = today > date;
  // With 60 and 2 days, a log of 5 March is zipped from 7 March on, and the zip is deleted once it
  // is 60 days old. Where both limits are equal, as for "LogExceptionReport", deletion wins below
  // and the file is never zipped.
  const bool remove = after && days >= kind.nKeepDays;
  const std::string extension = ExtractFileExt(file.strName);
  // Zips are excluded so that they are not packed again on the next run; ".fmt" files stay as they
  // are until their deletion day.
  const bool compress =
      after && days >= kind.nCompressDays && !SameText(extension, ".zip") && !SameText(extension, ".fmt");
  if (!remove && !compress) return;
  AppendLogVelmar(
      "FilesThreadU.ManagePreviousLogs : FileName={} dtToday={} dtFile={} DeleteFile={} CompressFile={} "
      "DaysBetween={} DaysKeep={} DaysCompress={}",
      file.strName, DateToStr(today), DateToStr(date), BoolToStr(remove), BoolToStr(compress), days, kind.nKeepDays,
      kind.nCompressDays);
  if (remove) return DeleteFileOrThrow(file.strPath);
  CompressPreviousLogs(file.strPath);
  // The first row of the table must remain the desktop log, because its position selects what is
  // reported here. The size was read when the folder was listed, so it is the size before
  // compression.
  if (kind.strName == c_arLogKinds[0].strName)
    SendStatistic(c_stLogSizes, "PreviousDay", DateToStr(date), MegaBytes(file.nSize));
}

void ManageLogKind(const TLogKind& kind, TDateTime today) {
  std::string failures;
  try {
    // The folder is listed again for each kind, so a later kind sees the zips that an earlier one
    // made.
    for (const TFileInfo& file : ListFiles(LogsFolder())) {
      if (!ContainsStr(file.strName, kind.strName)) continue;
      try {
        ManageLogFile(kind, file, today);
      } catch (const std::exception& error) {
        const std::string text =
            fmt::format("FilesThreadU.ManagePreviousLogs : Filename={} Error={}", file.strName, error.what());
        AppendLogError(text);
        failures += text;
      }
    }
  } catch (const std::exception& error) {
    const std::string text = fmt::format("FilesThreadU.ManagePreviousLogs : Type={} Path={} Error={}", kind.strName,
                                         LogsFolder(), error.what());
    AppendLogError(text);
    failures += text;
  }
  // One silent report per kind gathers the failures of its files, instead of one report for each
  // file.
  if (!failures.empty()) TExceptionObject::SilentException(nullptr, "FilesThreadU.ManagePreviousLogs : " + failures);
}

std::string DumpDayText(TDateTime day) { return FormatDateTime("yyyy_mm_dd", day); }

}  // namespace

void ManagePreviousLogs() {
  const TDateTime today = DateOf(Now());
  // The day is taken once, so a run that passes midnight judges all kinds against the same date.
  for (const TLogKind& kind : c_arLogKinds) ManageLogKind(kind, today);
}

void CompressPreviousLogs(const std::string& file) {
  // The extension is replaced, not appended: "LogError_2024_03_05.log" becomes
  // "LogError_2024_03_05.zip", which still holds the kind and the date that later runs look for.
  const std::string zip = JoinPath(ExtractFilePath(file), ChangeFileExt(ExtractFileName(file), "") + ".zip");
  Guarded(
      [&] {
        // An archive already there under this name is replaced, not extended.
        if (FileExists(zip)) DeleteFileOrThrow(zip);
        TZipWriter archive(zip);
        archive.AddFile(file, ExtractFileName(file));
        archive.Close();
        // Must stay last: if adding or closing throws, this is not reached and the log remains for
        // the next run.
        DeleteFileOrThrow(file);
      },
      [&](const std::string& error) {
        const std::string text =
            fmt::format("FilesThreadU.CompressPreviousLogs : Filename={} ZipFilename={} Error={}", file, zip, error);
        AppendLogError(text);
        TExceptionObject::SilentException(nullptr, "FilesThreadU.CompressPreviousLogs : " + text);
      });
}

void CleanUpDumps() {
  const std::string folder = LogsFolder();
  const TDateTime now = Now();
  // The pattern has no extension, so the zips made by CompressDumps expire here too. Deleting
  // first avoids packing dumps that are already due to go.
  for (const TFileInfo& file : ListFiles(folder, "Dump*")) {
    const TDateTime date = GetDateFromFileName(file.strPath, "Dump_");
    if (date < now && DaysBetween(now, date) >= c_nDumpKeepDays) DeleteFile(file.strPath);
  }
  for (const TFileInfo& file : ListFiles(folder, "Dump*.dmp")) {
    // CompressDumps takes all dumps of a day at once. With three dumps of one day, the first entry
    // packs all three and the other two entries of this list no longer exist.
    if (!FileExists(file.strPath)) continue;
    const TDateTime date = GetDateFromFileName(file.strPath, "Dump_");
    if (date < now && DaysBetween(now, date) >= c_nDumpCompressDays) CompressDumps(date);
  }
}

bool CompressDumps(TDateTime day) {
  const std::string folder = LogsFolder();
  if (!DirectoryExists(folder)) {
    AppendLogError("FilesThreadU.CompressDumps Source={} does not exist", folder);
    return false;
  }
  const std::string base = "Dump_" + DumpDayText(day);
  std::string zip = JoinPath(folder, base + ".zip");
  // The dumps inside an earlier archive of that day have already been deleted, so it must not be
  // overwritten; a second archive gets the current time in its name.
  if (FileExists(zip)) zip = JoinPath(folder, base + "_" + FormatDateTime("yyyymmddhhnnsszzz", Now()) + ".zip");
  std::string failures;
  try {
    TZipWriter archive(zip);
    // Holds just the dumps that were added without an error; one that failed is not deleted and
    // can be tried again on a later run.
    std::vector<std::string> added;
    for (const TFileInfo& file : ListFiles(folder, base + "*.dmp")) {
      try {
        archive.AddFile(file.strPath, file.strName);
        added.push_back(file.strPath);
      } catch (const std::exception& error) {
        const std::string text = fmt::format("FilesThreadU.CompressDumps : File={} ZipFilename={}.zip Error={}",
                                             file.strName, base, error.what());
        AppendLogError(text);
        failures += text;
      }
    }
    archive.Close();
    // The archive reads the dumps as it closes, so they go only after it.
    for (const std::string& path : added) DeleteFileOrThrow(path);
  } catch (const std::exception& error) {
    const std::string text =
        fmt::format("FilesThreadU.CompressDumps : Filename={} ZipFilename={}.zip Error={}", zip, base, error.what());
    AppendLogError(text);
    failures += text;
  }
  if (!failures.empty()) TExceptionObject::SilentException(nullptr, "FilesThreadU.CompressDumps : " + failures);
  // Failures have been reported by now and do not change the result; false means only that the
  // folder was missing.
  return true;
}

bool CheckSizeLog() {
  const TStopwatch watch;
  bool exceeded = false;
  const TDateTime today = DateOf(Now());
  const std::string name = JoinPath(LogsFolder(), "LogDesktop_" + FormatDateTime("yyyy_mm_dd", today) + ".log");
  Guarded(
      [&] {
        const auto info = GetFileInfo(name);
        const std::string day = FormatDateTime("yyyymmdd", today);
        const std::string& key = RegistryKeys().strMainForm;
        // The registry holds the day of the last report, which limits it to one a day even across
        // restarts. A missing log gives no info and counts as not exceeded.
        if (info && info->nSize > c_nMaxDesktopLogSize && ReadRegString(key, "LogSize", "") != day) {
          SendStatistic(c_stLogSizes, "Today", FormatDateTime("dd/mm/yyyy", today), MegaBytes(info->nSize));
          // Written after the statistic, so that if sending throws, the day is not marked and the
          // next call tries again.
          WriteRegString(key, "LogSize", day);
          exceeded = true;
        }
      },
      [&](const std::string& error) { AppendLogError("FilesThreadU.CheckSizeLog :  File={} Error={}", name, error); });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowSizeCheck) {
    AppendLogPerformance("TMainProcessor.CheckSizeLog :", PerformanceLogType::pltFiles, elapsed);
  }
  return exceeded;
}

void TFilesThread::HandleRotateLogs() {
  const TStopwatch watch;
  ManagePreviousLogs();
  CleanUpDumps();
  const auto elapsed = watch.ElapsedNanos();
  AppendLogPerformance("TFilesThread.HandleRotateLogs", PerformanceLogType::pltFiles, elapsed);
  // The performance log gets every duration, the statistic only those above one second: 12.5
  // seconds are sent as the number with two decimals plus the band "10sec".
  if (elapsed > c_nSlowRotation) {
    SendStatistic(c_stSlowHandling, "TFilesThread.HandleRotateLogs",
                  FormatFloat("0.00", static_cast<double>(elapsed) / NanosPerSecond), RotationBand(elapsed));
  }
}

}  // namespace velmar

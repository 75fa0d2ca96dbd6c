#include "periphery/files/log_archive.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <utility>

#include "core/file_utils.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "periphery/files/log_request_manager.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "platform/zip_archive.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nMaxDumpsSize = 50'000'000;

// How a file's name carries its date: the library's "radical_yyyy_mm_dd...", the plug-in's "radical_yyyymmdd...".
enum class TNaming : std::uint8_t { Own, Plugin };

std::string UserFolder(std::string_view name) { return JoinPath(GetUserDirPath(), name); }
std::string DatabaseTempFolder() { return UserFolder("database/temp/"); }
std::string LogsFolder() { return UserFolder("Logs/"); }

void LogInfoConnection(std::string_view text) { AppendLogConnection(text, BrivantoServiceType::nstInfo); }

std::int64_t FileSizeOf(const std::string& path) {
  const auto info = GetFileInfo(path);
  return info ? info->nSize : -1;
}

bool IsWithin(TDateTime date, TDateTime dtTo, TDateTime dtFrom) {
  const auto day = std::floor(date);
  return (dtFrom == 0 || day >= std::floor(dtFrom)) && (dtTo == 0 || day <= std::floor(dtTo));
}

int ParseDigits(std::string_view name, std::size_t start, std::size_t count) {
  if (start + count > name.size()) throw EConvertError(fmt::format("\"{}\" is too short for its date", name));
  return StrToInt(name.substr(start, count));
}

struct TNameDate {
  int nYear = 0;
  int nMonth = 0;
  int nDay = 0;
};

TNameDate TryExtractDateFromFileName(std::string_view name, TNaming naming) {
  const std::size_t start = name.find('_');
  if (start == name.npos) throw EConvertError(fmt::format("\"{}\" has no \"_\"", name));
  const std::size_t at = start + 1;
  if (naming == TNaming::Plugin)
    return {ParseDigits(name, at, 4), ParseDigits(name, at + 4, 2), ParseDigits(name, at + 6, 2)};
  if (name.substr(at + 4, 1) != "_" || name.substr(at + 7, 1) != "_") {
    throw EConvertError(fmt::format("\"{}\" has no date after its first \"_\"", name));
  }
  return {ParseDigits(name, at, 4), ParseDigits(name, at + 5, 2), ParseDigits(name, at + 8, 2)};
}

// Collects the files of one folder that lie within the requested days, as copies in the temp folder.
class TLogCollector {
 public:
  TLogCollector(std::vector<std::string>& files, std::string source, std::string temp, TDateTime dtTo, TDateTime dtFrom)
      : m_Files(files), m_strSource(std::move(source)), m_strTemp(std::move(temp)), m_dtTo(dtTo), m_dtFrom(dtFrom) {}

  // The next dated file is logged as the first one. The structured logs follow the text logs without their own.
  void StartFirstFile() { m_bFirstFile = true; }

  void AddMatching(std::string_view mask, TNaming naming, const std::function<bool(const std::string&)>& wanted = {}) {
    for (const TFileInfo& file : ListFiles(m_strSource, mask)) {
      if (!wanted || wanted(file.strName)) AddFileIfNeeded(naming, file.strName);
    }
  }

  const std::string& ErrorText() const { return m_strError; }

 private:
  void AddFileIfNeeded(TNaming naming, const std::string& name) {
    const std::string source = JoinPath(m_strSource, name);
    TNameDate parts;
    try {
      parts = TryExtractDateFromFileName(name, naming);
    } catch (const std::exception& error) {
      return Skip("ImportExportUtilities.TryExtractDateFromFileName :", source, error.what());
    }
    const auto date = TryEncodeDate(parts.nYear, parts.nMonth, parts.nDay);
    if (!date) {
      return Skip("ImportExportUtilities.AddFileIfNeeded :", source,
                  fmt::format("{}-{}-{} is not a date", parts.nYear, parts.nMonth, parts.nDay));
    }
    if (std::exchange(m_bFirstFile, false)) {
      AppendLogDLL("ImportExportUtilities.AddFileIfNeeded : FirstFile={} Date={}/{}/{}", name, parts.nDay, parts.nMonth,
                   parts.nYear);
    }
    const std::string copy = JoinPath(m_strTemp, name);
    if (!IsWithin(*date, m_dtTo, m_dtFrom)) {
      return AppendLogDLL("ImportExportUtilities.AddFileIfNeeded : Skipped {}", copy);
    }
    if (!CopyFile(source, copy)) {
      return Skip("ImportExportUtilities.AddFileIfNeeded :", source, "the file could not be copied");
    }
    m_Files.push_back(copy);
    AppendLogDLL("ImportExportUtilities.AddFileIfNeeded : Added {}", copy);
  }

  void Skip(std::string_view head, const std::string& source, std::string_view error) {
    const std::string tail = fmt::format(" Filename={} Error={}", source, error);
    AppendLogError("{}{}", head, tail);
    m_strError += tail;
  }

  std::vector<std::string>& m_Files;
  const std::string m_strSource;
  const std::string m_strTemp;
  const TDateTime m_dtTo;
  const TDateTime m_dtFrom;
  std::string m_strError;
  bool m_bFirstFile = false;
};

void DeleteFileLogs(const std::string& path) {
  Guarded(
      [&] {
        if (!path.empty() && FileExists(path)) DeleteFileOrThrow(path);
      },
      [](const std::string& error) {
        AppendLogError("ImportExportUtilities.DeleteFileLogs : [RemoveFile] | Error=\"{}\"", error);
      });
}

// Each file goes under its own name; one that cannot be added is left out.
void WriteArchive(const std::string& archive, const std::vector<std::string>& files, std::string_view owner,
                  const std::string& extra = {}) {
  if (FileExists(archive)) DeleteFileOrThrow(archive);
  TZipWriter zip(archive);
  for (const std::string& file : files) {
    Guarded([&] { zip.AddFile(file, ExtractFileName(file)); },
            [&](const std::string& error) {
              AppendLogError("ImportExportUtilities.{} : ZIP Skipped  Filename={} Error={}", owner, file, error);
            });
  }
  if (!extra.empty() && FileExists(extra)) zip.AddFile(extra, ExtractFileName(extra));
  zip.Close();
}

void DeleteTempCopies(const std::string& temp) {
  for (const std::string_view mask : {"*.log", "*.zip"}) {
    for (const TFileInfo& file : ListFiles(temp, mask)) DeleteFile(file.strPath);
  }
}

void LogArchiveSize(std::string_view owner, const std::string& archive) {
  const std::int64_t size = FileSizeOf(archive);
  if (size < 0) return AppendLogDLL("ImportExportUtilities.{} : Except size", owner);
  AppendLogDLL("ImportExportUtilities.{} : {}Kb", owner, size / 1024);
}

bool IsPlainZip(const std::string& name) { return !ContainsText(name, "Dump") || ContainsText(name, "StratDump"); }

void ZipProfileHistory(const std::string& temp) {
  const std::string folder = UserFolder("ProfileHistory/");
  if (!DirectoryExists(folder)) return;
  GuardedLog("ImportExportUtilities.ZipPlatformLogs: Unable to save ProfileHistory.zip Error=", [&] {
    TZipWriter zip(JoinPath(temp, "ProfileHistory.zip"));
    zip.AddFolder(folder);
    zip.Close();
  });
}

bool ZipPlatformLogs(std::vector<std::string> files, const std::string& archive, const std::string& source,
                     TDateTime dtTo, TDateTime dtFrom) {
  return Guarded(
      [&] {
        const std::string temp = CreateCleanDir();
        GuardedLog("ImportExportUtilities.ZipPlatformLogs : GenerateDumpsFile ERROR=", [&] {
          if (const std::string dumps = GenerateDumpsFile(temp, dtTo, dtFrom); !dumps.empty()) files.push_back(dumps);
        });
        if (const std::string diag = UserFolder("Logs/dx/dxdiag.txt"); FileExists(diag)) files.push_back(diag);

        TLogCollector collector(files, source, temp, dtTo, dtFrom);
        collector.StartFirstFile();
        collector.AddMatching("*.log", TNaming::Own);
        for (const std::string_view mask : {"*.ent", "*.fmt", "*.blb"}) collector.AddMatching(mask, TNaming::Own);
        for (const std::string_view mask : {"*.zip", "*.profrun", "*.gdib"}) {
          collector.StartFirstFile();
          collector.AddMatching(mask, TNaming::Own, IsPlainZip);
        }
        collector.StartFirstFile();
        collector.AddMatching("*.stdmp", TNaming::Own);
        ZipProfileHistory(temp);

        WriteArchive(archive, files, "ZipPlatformLogs", JoinPath(temp, "ProfileHistory.zip"));
        DeleteTempCopies(temp);
        LogArchiveSize("ZipPlatformLogs", archive);
      },
      [](const std::string& error) { LogInfoConnection("ImportExportUtilities.ZipPlatformLogs : " + error); });
}

void ZipBookmapLogs(const std::string& archive, const std::string& source, TDateTime dtTo, TDateTime dtFrom) {
  Guarded(
      [&] {
        const std::string temp = CreateCleanDir();
        std::vector<std::string> files;
        TLogCollector collector(files, source, temp, dtTo, dtFrom);
        for (const std::string_view mask : {"*.txt.gz", "*.txt"}) {
          collector.StartFirstFile();
          collector.AddMatching(mask, TNaming::Plugin);
        }
        WriteArchive(archive, files, "ZipBookmapLogs");
        DeleteTempCopies(temp);
        LogArchiveSize("ZipBookmapLogs", archive);
      },
      [](const std::string& error) { LogInfoConnection("ImportExportUtilities.ZipBookmapLogs : " + error); });
}

std::string MegaBytes(std::int64_t bytes) { return std::to_string(bytes / 1'000'000); }

// Empty, and the archive gone, when it holds nothing or too much.
std::string CheckDumpsSize(const std::string& archive) {
  const std::int64_t size = FileSizeOf(archive);
  if (size < 0) return {};
  if (size <= c_nMaxDumpsSize) return archive;
  AppendLogError("ImportExportUtilities.GenerateDumpsFile Compressed Dump File Size Exceeded {} MB. Total size => {}",
                 MegaBytes(c_nMaxDumpsSize), MegaBytes(size));
  GuardedLog("ImportExportUtilities.GenerateDumpsFile Failed to delete file. Error Message: ",
             [&] { DeleteFileOrThrow(archive); });
  return {};
}

}  // namespace

std::string CreateCleanDir() {
  std::string folder = UserFolder("temp/");
  GuardedLog("ImportExportUtilities.CreateCleanDir: ", [&] {
    if (!DirectoryExists(folder)) return ForceDirectories(folder);
    for (const TFileInfo& file : ListFiles(folder)) DeleteFileOrThrow(file.strPath);
  });
  return folder;
}

std::string GenerateDumpsFile(const std::string& prefix, TDateTime dtTo, TDateTime dtFrom) {
  const std::string archive = prefix + "Dumps.zip";
  const std::string source = LogsFolder();
  if (!DirectoryExists(source)) {
    AppendLogError("ImportExportUtilioties.GenerateDumpsFile Source={} does not exist", source);
    return {};
  }
  if (FileExists(archive)) DeleteFile(archive);
  const bool bZipped = Guarded(
      [&] {
        std::optional<TZipWriter> zip;
        for (const TFileInfo& file : ListFiles(source, "Dump_*")) {
          if (!IsWithin(GetDateFromFileName(file.strPath, "Dump_"), dtTo, dtFrom)) continue;
          if (!zip) zip.emplace(archive);
          zip->AddFile(file.strPath, file.strName);
        }
        if (zip) zip->Close();
      },
      [&](const std::string& error) {
        AppendLogError("ImportExportUtilities.GenerateDumpsFile Unable toinitialize ZipFile : {}", archive);
        TExceptionObject::SilentException(nullptr, "ImportExportUtilities.GenerateDumpsFile - Erro: " + error);
      });
  if (!bZipped) return {};
  return CheckDumpsSize(archive);
}

namespace {

// A request for days without files is still answered: with an archive that holds nothing, which the zip library does
// not write by itself.
void WriteEmptyArchiveIfMissing(const std::string& archive) {
  constexpr std::string_view c_EndOfCentralDirectory{"PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22};
  if (!FileExists(archive)) ReplaceFile(archive, c_EndOfCentralDirectory);
}

}  // namespace

bool ZipLogs(std::vector<std::string> files, const std::string& archive, TDateTime dtTo, TDateTime dtFrom) {
  const std::string day = FormatDateTime("yyyy_mm_dd", GetServerDateTime());
  const std::string temp = DatabaseTempFolder();
  const std::string bookmapInternal = temp + "BookmapInternalLogs_" + day + ".zip";
  const std::string bookmapPlatform = temp + "BrivoLibPluginBookmap_" + day + ".zip";

  ZipBookmapLogs(bookmapInternal, UserFolder("PluginBookmap/Logs/"), dtTo, dtFrom);
  if (FileExists(bookmapInternal)) files.push_back(bookmapInternal);
  ZipPlatformLogs({}, bookmapPlatform, UserFolder("bookmap/data/Logs/"), dtTo, dtFrom);
  if (FileExists(bookmapPlatform)) files.push_back(bookmapPlatform);

  const bool result = ZipPlatformLogs(std::move(files), archive, LogsFolder(), dtTo, dtFrom);
  DeleteFileLogs(bookmapInternal);
  DeleteFileLogs(bookmapPlatform);
  return result;
}

bool GenerateLogsFile(TLogRequest& request) {
  bool bZipped = false;
  Guarded(
      [&] {
        const std::string temp = DatabaseTempFolder();
        ForceDirectories(temp);
        request.strFilePath = CreateUniqueFile(temp, "tmp");
        std::vector<std::string> files;
        if (!request.strExtraFiles.empty() && FileExists(request.strExtraFiles)) files.push_back(request.strExtraFiles);
        bZipped = ZipLogs(std::move(files), request.strFilePath, request.dtTo, request.dtFrom);
        if (bZipped) WriteEmptyArchiveIfMissing(request.strFilePath);
      },
      [](const std::string& error) { LogInfoConnection("ImportExportUtilities.GenerateLogsFile : " + error); });
  return bZipped;
}

void RegisterLogFileProvider() { g_LogFileProvider = &GenerateLogsFile; }

}  // namespace velmar

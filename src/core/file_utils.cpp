/*
 * Looks up facts about files by name and deletes files. Where nothing can be learned the result is
 * an empty text, -1 or 0. GetMD5FIle opens and hashes in two guarded steps, while
 * GetDateFromFileName tries the name before it asks for the file's own time.
 */
#include "core/file_utils.h"

#include "core/guarded.h"
#include "core/md5.h"
#include "logging/log.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::size_t c_nDigestChunkSize = 64 * 1024;

std::string DigestOf(TFile& file) {
  TMD5 md5;
  TBytes chunk(c_nDigestChunkSize);
  while (const std::size_t count = file.Read(chunk)) md5.Update(TByteSpan(chunk).first(count));
  return md5.AsString();
}

std::optional<TDateTime> LeadingDate(std::string_view text) {
  const std::vector<std::string> pieces = Split(text, '_');
  // "2023_12_31_1" gives four pieces: the first three make the date and the rest is ignored. A
  // piece that is no number counts as 0.
  if (pieces.size() < 3) return std::nullopt;
  return TryEncodeDate(StrToIntDef(pieces[0], 0), StrToIntDef(pieces[1], 0), StrToIntDef(pieces[2], 0));
}

}  // namespace

std::string GetMD5FIle(const std::string& fileName) {
  if (!FileExists(fileName)) return {};
  std::optional<TFile> file;
  std::string digest;
  if (GuardedSilent("FileUtilsU.GetMD5FIle : Open Filename=" + fileName + " Error=",
                    [&] { file.emplace(fileName, TFileMode::fmOpenRead); })) {
    // The digest is assigned only once the whole file is hashed, so an error halfway leaves it
    // empty.
    GuardedSilent("FileUtilsU.GetMD5FIle : Other Filename=" + fileName + " Error=", [&] { digest = DigestOf(*file); });
  }
  return digest;
}

void DeleteFileIfExists(const std::string& fileName) {
  if (FileExists(fileName)) DeleteFile(fileName);
}

void DeleteFilesInFolder(const std::string& folder) {
  for (const TFileInfo& file : ListFiles(folder, "*.*")) DeleteFile(file.strPath);
}

std::int64_t GetFileSizeByName(const std::string& fileName) {
  const auto info = GetFileInfo(fileName);
  return info ? info->nSize : -1;
}

std::string GetFileDatesText(const std::string& fileName) {
  const auto times = GetFileTimes(fileName);
  if (!times) return {};
  return fmt::format("(Creation={} Access={})", DateTimeToStr(times->dtCreated),
                     FormatDateTime("d/m/y hh:mm:ss.zzz", times->dtAccessed));
}

TDateTime GetDateFromFileName(const std::string& fileName, std::string_view prefix) {
  // The extension must go before the split, or the day in "2023_12_31.dmp" would be "31.dmp",
  // which is no number.
  const std::string stem = ChangeFileExt(ReplaceText(ExtractFileName(fileName), prefix, ""), "");
  if (const auto date = LeadingDate(stem)) return *date;

  AppendLogError("RuvUtils.GetDateFromFileName - Unable to extract date from filename - strFileName: {}", stem);
  const auto info = GetFileInfo(fileName);
  return info ? info->dtModified : 0;
}

}  // namespace velmar

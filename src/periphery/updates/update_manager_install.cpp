// Installing a downloaded version: its archives are unpacked in place, each file checked against the version's list,
// and the file updater moved into the data folder, which replaces the program's files later, outside this library.
#include <fmt/format.h>

#include "core/messages.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "periphery/updates/update_manager.h"
#include "periphery/updates/update_support.h"
#include "periphery/updates/update_texts.h"
#include "platform/crypto.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/zip_archive.h"

namespace velmar {

using TStatus = updater::TUpdateStatus;

namespace {

constexpr std::string_view c_strFullUpdateArchive = "fullupdatevelmardll.zip";
constexpr std::string_view c_strWriteDenied = "Erro ao escrever arquivo. Acesso negado.";
constexpr std::string_view c_strPartSuffix = ".part";

// An unpacked file that the version does not list as it is: the archive and the install fail.
class EUnlistedFile : public EInOutError {
 public:
  explicit EUnlistedFile(std::string name)
      : EInOutError("The file " + name + " is not the one listed"), m_strName(std::move(name)) {}
  const std::string& Name() const { return m_strName; }

 private:
  std::string m_strName;
};

// Of what an entry of that name left in the update folder; -1 for a name that points elsewhere.
std::int64_t EntrySize(const std::string& folder, const std::string& name) {
  const std::optional<std::string> relative = RelativeUpdatePath(name, '/');
  return relative ? GetFileSize64(folder + *relative) : -1;
}

bool OffersNothing(TUpdateQueryResult result) {
  return IsOneOf(result, TUpdateQueryResult::uqNotAvailable, TUpdateQueryResult::uqError,
                 TUpdateQueryResult::uqUnknown);
}

}  // namespace

void TNewUpdateManager::WMInstallUpdate() {
  std::string error;
  const bool result = InstallUpdate(error);
  PostToHost(WM_INSTALL_UPDATE_RETURN, result, error);
}

bool TNewUpdateManager::InstallUpdate(std::string& error) {
  bool result = false;
  if (OffersNothing(m_UpdateResult)) {
    error = UpdateText("UpdateUnavailable");
    m_UpdateStatus = TStatus::usError;
  } else {
    result = true;
    std::vector<std::string> archives;
    try {
      archives = ListArchives(m_strPath);
      for (const std::string& archive : archives) {
        if (result) result = UnzipFile(archive, error);
      }
    } catch (const std::exception&) {
      result = false;
      error = FileCorruptedText(c_strFullUpdateArchive);
    }
    for (const std::string& archive : archives) DeleteFile(archive);
    if (result) {
      result = ReplaceInstalled("patcher.exe") && ReplaceInstalled("FileUpd.exe");
      if (!result) error = c_strWriteDenied;
    }
  }
  const std::string resultText(BoolToStr(result));
  if (result) {
    m_UpdateStatus = TStatus::usInstalled;
    AppendLogUpdater("TNewUpdateManager.InstallUpdate");
  } else {
    m_UpdateStatus = TStatus::usError;
    TExceptionObject::SilentException(this, "TNewUpdateManager.InstallUpdate : " + resultText);
  }
  SendStatistic(TVelmarStatisticType::stUpdateNewEnd, GetVersionText(), m_strNewVersion, resultText);
  AppendLogUpdater("TNewUpdateManager.InstallUpdate : Install finalizado. Result = {}. UpdateStatus = {}", resultText,
                   EnumName(m_UpdateStatus));
  return result;
}

// The old patcher only goes; the file updater is replaced by the new one.
bool TNewUpdateManager::ReplaceInstalled(const std::string& name) {
  const std::string fresh = m_strPath + name;
  const std::string installed = JoinPath(GetUserDirPath(), name);
  if (!FileExists(fresh)) return true;
  bool result = true;
  if (FileExists(installed)) result = DeleteFile(installed);
  if (result && name == "FileUpd.exe") result = RenameFile(fresh, installed);
  return result;
}

const TVelmarVersionFile* TNewUpdateManager::FindListedFile(const std::string& relative) const {
  if (!m_lstFilesTemp) return nullptr;
  for (const TVelmarVersionFile& file : *m_lstFilesTemp) {
    if (RelativeUpdatePath(file.strFile, '\\') == relative) return &file;
  }
  return nullptr;
}

bool TNewUpdateManager::UnzipFile(const std::string& archive, std::string& error) {
  const std::string folder = ExtractFilePath(archive);
  const std::string below = folder.substr(std::min(m_strPath.size(), folder.size()));
  const TZipReader zip(archive);
  bool written = true;
  for (std::size_t index = 0; index < zip.Count(); ++index) {
    std::string name;
    try {
      name = zip.Name(index);
      const std::optional<std::string> relative = RelativeUpdatePath(name, '/');
      if (!relative) throw EUnlistedFile(name);
      if (relative->ends_with('/')) continue;  // folders come with their files
      const std::string target = folder + *relative;
      const TVelmarVersionFile* listed = FindListedFile(below + *relative);
      if (!listed) throw EUnlistedFile(below + *relative);
      // Written beside its place and moved there only once its digest is the listed one.
      const std::string part = target + std::string(c_strPartSuffix);
      ForceDirectories(ExtractFilePath(target));
      THasher md5(THashAlgorithm::haMD5);
      {
        TFile out(part, TFileMode::fmCreate);
        zip.Extract(index, [&](TByteSpan piece) {
          md5.Update(piece);
          out.Write(piece);
        });
      }
      if (!SameText(LowerCase(BytesToHex(md5.Finish())), listed->strMD5)) {
        DeleteFile(part);
        throw EUnlistedFile(below + *relative);
      }
      if (!RenameFile(part, target)) {
        DeleteFile(part);
        throw EFCreateError("Cannot replace " + target);
      }
    } catch (const EFCreateError&) {
      AppendLogError("TNewUpdateManager.UnzipFile: Erro de permissão ao escrever arquivo={}", archive);
      written = false;
    } catch (const std::exception& failure) {
      AppendLogError("TNewUpdateManager.UnzipFile: Exception={}", failure.what());
      TExceptionObject::SilentException(this, std::string("TNewUpdateManager.UnzipFile") + failure.what());
      const std::string details =
          fmt::format(" Error={} FileIndex={} FileName=\"{}\" FileSize={} ZipFileName=\"{}\" ZipFileSize={}",
                      failure.what(), index, name, EntrySize(m_strPath, name), archive, GetFileSize64(archive));
      AppendLogError("TNewUpdateManager.InstallUpdate : {}", details);
      TExceptionObject::SilentException(this, "TNewUpdateManager.UnzipFile : " + details);
      const auto* unlisted = dynamic_cast<const EUnlistedFile*>(&failure);
      error = FileCorruptedText(unlisted ? unlisted->Name() : name);
      return false;
    }
  }
  if (!written) error = c_strWriteDenied;
  return written;
}

}  // namespace velmar

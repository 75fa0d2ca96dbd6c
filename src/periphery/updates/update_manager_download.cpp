// Downloading the files of the offered version, one at a time, moving to another host when one fails.
#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/messages.h"
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "core/safe_post.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "periphery/files/http_manager.h"
#include "periphery/updates/update_manager.h"
#include "periphery/updates/update_support.h"
#include "periphery/updates/update_texts.h"
#include "periphery/updates/version_reader.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace velmar {

using TStatus = updater::TUpdateStatus;

namespace {

constexpr std::int64_t c_nDownloadTimeoutMs = 30'000;
constexpr std::int64_t c_nProgressIntervalMs = 50;
constexpr std::int32_t c_nProgressScale = 70;
constexpr std::string_view c_strEmptyList = "Erro no download.";
constexpr std::string_view c_strWriteDenied = "Erro ao escrever arquivo. Acesso negado.";

// The counts are 32-bit; a version of more than 2 GiB shows as full.
std::int32_t Saturated(std::int64_t bytes) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, INT32_MAX));
}

bool OffersNothing(TUpdateQueryResult result) {
  return IsOneOf(result, TUpdateQueryResult::uqNotAvailable, TUpdateQueryResult::uqError,
                 TUpdateQueryResult::uqUnknown);
}

}  // namespace

void TNewUpdateManager::WMDownloadUpdate() {
  ClearFolder(m_strPath);
  if (!m_lstFilesTemp || m_lstFilesTemp->empty()) {
    AppendLogError("TNewUpdateManager.WMDownloadUpdate : Recebeu uma lista de arquivos vazia do servidor.");
    return EndDownloadRun(false, std::string(c_strEmptyList));
  }
  // A name that would lead out of the update folder spoils the whole list.
  for (const TVelmarVersionFile& file : *m_lstFilesTemp) {
    if (!RelativeUpdatePath(file.strFile, '\\') || file.strFile.ends_with('\\')) {
      AppendLogError("TNewUpdateManager.WMDownloadUpdate: [InvalidFileName] | File=\"{}\"", file.strFile);
      m_UpdateStatus = TStatus::usError;
      return EndDownloadRun(false, FileCorruptedText(file.strFile));
    }
  }
  FilterDownloadList();
  if (m_lstFiles.empty()) return EndDownloadRun(true, "");
  DownloadUpdate();
}

bool TNewUpdateManager::IsLocalFileUpToDate(const TVelmarVersionFile& file) const {
  const std::string path = JoinPath(GetUserDirPath(), *RelativeUpdatePath(file.strFile, '\\'));
  return FileExists(path) && SameText(GetLocalFileMD5(path), file.strMD5);
}

bool TNewUpdateManager::IsNeverDownloaded(const TVelmarVersionFile& file) const {
  const std::string md5 = AnsiLowerCase(file.strMD5);
  return std::ranges::any_of(m_Hosts.lstNeverDownloadMD5,
                             [&](const std::string& digest) { return AnsiLowerCase(digest) == md5; });
}

void TNewUpdateManager::FilterDownloadList() {
  m_lstFiles = *m_lstFilesTemp;
  m_nTotalDownloaded = 0;
  m_nDownloadSize = 0;
  std::erase_if(m_lstFiles, [&](const TVelmarVersionFile& file) {
    return file.bInstall || IsLocalFileUpToDate(file) || IsNeverDownloaded(file);
  });
  std::int64_t size = 0;
  for (const TVelmarVersionFile& file : m_lstFiles) size += file.nFileSize;
  m_nDownloadSize = Saturated(size);
  AppendLogUpdater(
      "TNewUpdateManager.FilterDownloadList : Updater will download {} files from the list (unfiltered = {} items)",
      m_lstFiles.size(), m_lstFilesTemp->size());
}

void TNewUpdateManager::DownloadUpdate() {
  const std::string result = UpdateQueryResultToString(m_UpdateResult);
  AppendLogUpdater("TNewUpdateManager.DownloadUpdate : UpdateResult={}", result);
  if (OffersNothing(m_UpdateResult)) {
    m_UpdateStatus = TStatus::usError;
    TExceptionObject::SilentException(this, "TNewUpdateManager.DownloadUpdate : " + result);
    SendStatistic(TVelmarStatisticType::stUpdateNewStart, GetVersionText(), m_strNewVersion, result);
    SendStatistic(TVelmarStatisticType::stUpdateConnection, "DownloadUpdate", "Fail",
                  std::to_string(ConnectedSeconds()));
    return EndDownloadRun(false, UpdateText("UpdateUnavailable"));
  }
  m_bCancel = false;
  m_nRetriesDownload = 0;
  m_UpdateStatus = TStatus::usDownloading;
  const std::scoped_lock lock(m_HttpLock);
  try {
    FreeHttpClient();
    m_HttpClient = std::make_unique<TRestClient>(MakeRestClient());
    m_HttpClient->Request.nTimeoutMs = c_nDownloadTimeoutMs;
    SendStatistic(TVelmarStatisticType::stUpdateNewStart, GetVersionText(), m_strNewVersion);
    DownloadNextFile();
  } catch (const std::exception& error) {
    const std::string url = m_HttpClient ? m_HttpClient->Request.strUrl : std::string();
    TExceptionObject::SilentException(
        this, fmt::format("TNewUpdateManager.DownloadUpdate : ERROR={} {} URL={}", error.what(), result, url));
    SendStatistic(TVelmarStatisticType::stUpdateNewStart, error.what());
    SendStatistic(TVelmarStatisticType::stUpdateConnection, "DownloadUpdate", "Fail",
                  std::to_string(ConnectedSeconds()));
  }
}

void TNewUpdateManager::DownloadNextFile() {
  m_UpdateFile.reset();
  const TVelmarVersionFile& file = m_lstFiles.back();
  const std::string path = m_strPath + *RelativeUpdatePath(file.strFile, '\\') + ".zip";
  try {
    ForceDirectories(ExtractFilePath(path));
    m_UpdateFile.emplace(path, TFileMode::fmCreate);
  } catch (const EFCreateError&) {
    m_UpdateStatus = TStatus::usError;
    AppendLogError("TNewUpdateManager.DownloadNextFile: Erro de permissão ao escrever arquivo={}", path);
    return EndDownloadRun(false, std::string(c_strWriteDenied));
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, std::string("TNewUpdateManager.DownloadNextFile") + error.what());
    throw Exception(error.what());
  }
  m_nFileReceived = 0;
  THttpRequest request = m_HttpClient->Request;
  request.strUrl = GetServerURL() + file.strURL;
  request.OnData = [this](TByteSpan piece) { WriteDownloaded(piece); };
  request.OnProgress = [this](std::int64_t received, std::int64_t) { OnDownloadProgress(received); };
  m_HttpClient->Request.strUrl = request.strUrl;
  m_HttpClient->Client->SendAsync(std::move(request), [this](THttpResponse response) { DownloadFileDone(response); });
}

// More than the listed size can only be a wrong file.
void TNewUpdateManager::WriteDownloaded(TByteSpan piece) {
  m_nFileReceived += static_cast<std::int64_t>(piece.size());
  if (m_lstFiles.empty() || !m_UpdateFile || m_nFileReceived > m_lstFiles.back().nFileSize) {
    throw EInOutError("The file is larger than listed");
  }
  m_UpdateFile->Write(piece);
}

void TNewUpdateManager::DownloadFileDone(const THttpResponse& response) {
  const std::scoped_lock lock(m_HttpLock);
  if (!m_HttpClient) return;
  GuardedSilent(this, "TNewUpdateManager.DownloadFileDone: ", [&] {
    const TVelmarVersionFile* file = m_lstFiles.empty() ? nullptr : &m_lstFiles.back();
    const bool received = file && ClassifyHttpStatus(response.nStatus, response.strReason) == 1 &&
                          response.nContentLength == file->nFileSize && response.nReceived >= file->nFileSize;
    m_UpdateFile.reset();
    if (!received || m_bCancel) return OnDownloadFailed(file, response);
    if (m_bFromPooling) {
      SendStatistic(TVelmarStatisticType::stUpdatePoolingBytes, "Files", std::to_string(response.nContentLength));
    }
    m_nRetriesDownload = 0;
    AppendLogUpdater("TNewUpdateManager.DownloadFileDone: [Success] | {}. MD5={}. FileSize={}", file->strFile,
                     file->strMD5, file->nFileSize);
    SendStatistic(TVelmarStatisticType::stFileDownloadSuccess, file->strFile, file->strMD5,
                  std::to_string(file->nFileSize));
    m_lstFiles.pop_back();
    if (m_lstFiles.empty()) return EndDownloadRun(true, "");
    m_nTotalDownloaded = Saturated(std::int64_t{m_nTotalDownloaded} + response.nReceived);
    DownloadNextFile();
  });
}

void TNewUpdateManager::OnDownloadFailed(const TVelmarVersionFile* file, const THttpResponse& response) {
  const TVelmarVersionFile none;
  const TVelmarVersionFile& failed = file ? *file : none;
  AppendLogUpdater(
      "TNewUpdateManager.DownloadFileDone: [Fail] | FileName=\"{}\" MD5={} FileSize={} HttpStatusCode={} "
      "HttpContentLen={} HttpRcvdCount={}",
      failed.strFile, failed.strMD5, failed.nFileSize, response.nStatus, response.nContentLength, response.nReceived);
  if (file) DeleteFile(m_strPath + *RelativeUpdatePath(file->strFile, '\\') + ".zip");
  if (!m_bCancel) {
    SendStatistic(TVelmarStatisticType::stFileDownloadFail, failed.strFile, failed.strMD5,
                  std::to_string(response.nStatus));
    SendStatistic(TVelmarStatisticType::stUpdateConnection, "DownloadFileDone", "Fail",
                  std::to_string(ConnectedSeconds()));
  }
  if (m_bCancel || m_nRetriesDownload > 1 || !file) {
    m_VersionConfig.reset();
    ClearFolder(m_strPath);
    m_UpdateStatus = TStatus::usError;
    const std::string text = m_bCancel ? UpdateText("UpdateCanceled")
                                       : fmt::format("{} StatusCode={} Reason=\"{}\"", UpdateText("ConnError"),
                                                     response.nStatus, response.strReason);
    AppendLogError("TNewUpdateManager.DownloadFileDone: {}", text);
    TExceptionObject::SilentException(this, text);
    return EndDownloadRun(false, text);
  }
  m_strProvider.clear();
  if (!TryChooseFileProvider(m_strProvider)) ++m_nRetriesDownload;
  DownloadNextFile();
}

void TNewUpdateManager::OnDownloadProgress(std::int64_t received) {
  const TDateTime now = Now();
  if ((now - m_dtLastReceivedTime) * MSecsPerDay <= c_nProgressIntervalMs) return;
  std::int64_t bytes = 0;
  std::int32_t progress = 0;
  if (m_nDownloadSize > 0) {
    bytes = m_nTotalDownloaded + received;
    progress = static_cast<std::int32_t>(
        Round(static_cast<double>(bytes) / static_cast<double>(m_nDownloadSize) * c_nProgressScale));
  }
  // A plain post: a progress report that cannot be delivered is not worth keeping.
  static_cast<void>(Post(m_MainWindow, WM_DOWNLOAD_PROGRESS_RETURN, bytes, progress));
  m_dtLastReceivedTime = now;
}

// Every run ends here, with one answer to the host.
void TNewUpdateManager::EndDownloadRun(bool bSuccess, const std::string& text) {
  PostToHost(WM_DOWNLOAD_UPDATE_RETURN, bSuccess, text);
  {
    const std::scoped_lock lock(m_HttpLock);
    FreeHttpClient();
  }
  GuardedLog("TNewUpdateManager.DownloadFileDone: registry Error=", [&] {
    const TRegIniFile key(ProgramRegistryKey());
    key.WriteString("", "UpdateVersion", GetVersionText());
    key.WriteString("", "NewUpdateVersion", m_strNewVersion);
  });
  if (m_UpdateStatus != TStatus::usError) AppendLogUpdater("TNewUpdateManager.DownloadFileDone: [Completed]");
}

void TNewUpdateManager::FreeHttpClient() {
  m_UpdateFile.reset();
  if (!m_HttpClient) return;
  m_HttpClient->Client->Abort();
  m_HttpClient.reset();
}

}  // namespace velmar

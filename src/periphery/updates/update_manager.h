// The updater: asks the version service which version the user's channel offers, tells the host window, and on
// request downloads, checks and unpacks the update files. It lives on the thread that makes it (the update thread,
// in a build that has one) and answers the update messages that TNewUpdateThread hands it:
//
//   WM_VERIFY_UPDATE, WM_REQUEST_UPDATE_NEWS, WM_DOWNLOAD_UPDATE, WM_INSTALL_UPDATE, WM_ABORT_UPDATE   nothing
//   WM_REFRESH_UPDATE_TYPE    TVelmarVersionType
//   WM_PROCESS_UPDATE_INFO    std::optional<TVelmarVersion>, bool (the check failed); posted to itself
//
// Its results go to the host windows it was given: WM_WILL_VERIFY_UPDATE (std::int32_t 4), WM_VERIFY_UPDATE_RETURN
// (UpdateInfoRec), WM_REQUEST_UPDATE_NEWS_RETURN (std::vector<std::string>), WM_DOWNLOAD_UPDATE_RETURN and
// WM_INSTALL_UPDATE_RETURN (bool, std::string), WM_DOWNLOAD_PROGRESS_RETURN (std::int64_t bytes, std::int32_t
// 0..70), and WM_SAVE_ON_UPDATE to the second window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/build_profile.h"
#include "core/safe_post.h"
#include "core/timer.h"
#include "periphery/updates/update_data_types.h"
#include "platform/files.h"
#include "platform/message.h"

namespace velmar {

class TBrivantoJsonSerializer;
struct TRestClient;
struct THttpResponse;

// The channel that this build itself belongs to.
inline constexpr TVelmarVersionType c_BuildUpdateChannel = TVelmarVersionType::putBeta;

class TBaseUpdateManager {
 public:
  TBaseUpdateManager() = default;
  virtual ~TBaseUpdateManager() = default;
  TBaseUpdateManager(const TBaseUpdateManager&) = delete;
  TBaseUpdateManager& operator=(const TBaseUpdateManager&) = delete;

  virtual void ProcessMessage(TMessage& message) = 0;

  const TFileVersionRec& FileVersion() const { return m_FileVersion; }

 protected:
  // The library's own version.
  void GetRunningVersionInfo();

  TFileVersionRec m_FileVersion;
};

// Where the updater finds its servers; each empty by default, and then nothing is asked of it.
struct TUpdateHosts {
  std::string strVersionURL;                     // the version service; the chosen download host when empty
  std::vector<std::string> lstManifestHosts;     // where the manifest of download hosts is fetched
  std::vector<std::string> lstProviderHosts;     // the manifest's own copy: weights 0.7, 0.3 and 0.0
  std::string strDefaultDownloadHost;            // when no provider is chosen
  std::vector<std::string> lstNeverDownloadMD5;  // entries of these digests are never fetched

  // From the settings "update.version_url", "update.manifest_hosts", "update.provider_hosts",
  // "update.default_download_host" and "update.never_download_md5".
  static TUpdateHosts FromSettings();
};

struct TUpdateManagerSetup {
  TVelmarVersionType UpdateChannel = c_BuildUpdateChannel;
  bool bDeveloper = false;
  TWindowHandle MainWindow = NoWindow;    // receives the results
  TWindowHandle SecondWindow = NoWindow;  // receives WM_SAVE_ON_UPDATE
  TUpdateHosts Hosts = TUpdateHosts::FromSettings();
  TRandomSource Random;  // the system's when empty
  TVelmarVersionType BuildChannel = c_BuildUpdateChannel;
  std::function<bool()> Terminating;  // true once the program is closing
};

class TNewUpdateManager final : public TBaseUpdateManager {
 public:
  explicit TNewUpdateManager(TUpdateManagerSetup setup);
  ~TNewUpdateManager() override;

  void ProcessMessage(TMessage& message) override;

  TUpdateQueryResult UpdateResult() const { return m_UpdateResult; }
  updater::TUpdateStatus UpdateStatus() const { return m_UpdateStatus; }
  const std::string& NewVersion() const { return m_strNewVersion; }
  const std::vector<std::string>& Features() const { return m_lstFeatures; }
  bool HasNewVersion() const { return m_bHasNewVersion; }
  bool IsCurrentVersion() const { return m_bIsCurrentVersion; }
  bool IsBugVersion() const { return m_bIsBugVersion; }
  std::int32_t PoolingMinute() const { return m_nPoolingMinute; }
  // The download folder, ending in "/".
  const std::string& Path() const { return m_strPath; }

  // Whether the polling timer checks at this minute of the hour.
  static bool IsPollingMinute(TVelmarVersionType buildChannel, int minute, int poolingMinute);

 private:
  void Dispatch(TMessage& message);
  bool Terminating() const { return m_Terminating && m_Terminating(); }
  template <class... Values>
  void PostToHost(TMessageID id, Values&&... values) const {
    SafePostMessage(m_MainWindow, id, std::forward<Values>(values)...);
  }
  void PostToSelf(TMessage message) const;

  // update_manager.cpp: the check.
  void OnPollingTimer();
  void WMVerifyUpdate();
  void DoVerifyUpdate();
  void OnVerifyFailed(TVelmarVersion& version, std::string& error, std::uint32_t lastError, bool& retrying);
  void WMProcessUpdateInfo(std::optional<TVelmarVersion> version);
  void WMRefreshUpdateType(TVelmarVersionType channel);
  void WMRequestUpdateNews();
  void WMAbortUpdate();
  std::string LanguageTag() const;

  // update_manager_manifest.cpp: the download hosts.
  std::optional<std::string> TryGetManifestFromURL();
  std::optional<TUpdateConfig> TryDeserializeManifest(std::string_view text);
  void LoadManifest();
  bool TryChooseFileProvider(std::string& host);
  std::string GetServerURL();
  std::string EmbeddedManifest() const;

  // update_manager_download.cpp
  void WMDownloadUpdate();
  void FilterDownloadList();
  bool IsLocalFileUpToDate(const TVelmarVersionFile& file) const;
  bool IsNeverDownloaded(const TVelmarVersionFile& file) const;
  void DownloadUpdate();
  void DownloadNextFile();
  void WriteDownloaded(TByteSpan piece);
  void DownloadFileDone(const THttpResponse& response);
  void OnDownloadFailed(const TVelmarVersionFile* file, const THttpResponse& response);
  void OnDownloadProgress(std::int64_t received);
  void EndDownloadRun(bool bSuccess, const std::string& text);
  void FreeHttpClient();

  // update_manager_install.cpp
  void WMInstallUpdate();
  bool InstallUpdate(std::string& error);
  bool UnzipFile(const std::string& archive, std::string& error);
  const TVelmarVersionFile* FindListedFile(const std::string& relative) const;
  bool ReplaceInstalled(const std::string& name);

  const TUpdateHosts m_Hosts;
  const TRandomSource m_Random;
  const TVelmarVersionType m_BuildChannel;
  const std::function<bool()> m_Terminating;
  const TWindowHandle m_MainWindow;
  const TWindowHandle m_SecondWindow;
  const TThreadID m_nThreadID;
  const std::unique_ptr<TBrivantoJsonSerializer> m_Serializer;

  std::unique_ptr<TRestClient> m_HttpClient;  // for the download run
  std::recursive_mutex m_HttpLock;
  std::string m_strPath;
  bool m_bCancel = false;
  bool m_bXMLProcessed = false;
  bool m_bInvalidVersion = false;
  bool m_bIsBellowMinVersion = false;
  bool m_bHasNewVersion = false;
  bool m_bIsCurrentVersion = true;
  bool m_bIsBugVersion = false;
  TVelmarVersionType m_putUpdateType;
  std::string m_strNewVersion;
  std::string m_strVideo;
  std::vector<std::string> m_lstFeatures;
  std::optional<std::vector<TVelmarVersionFile>> m_lstFilesTemp;
  std::vector<TVelmarVersionFile> m_lstFiles;
  std::int32_t m_nDownloadSize = 0;
  std::int32_t m_nTotalDownloaded = 0;
  TUpdateQueryResult m_UpdateResult = TUpdateQueryResult::uqUnknown;
  updater::TUpdateStatus m_UpdateStatus = updater::TUpdateStatus::usUnknown;
  bool m_bArchx64;
  const bool m_bDeveloper;
  TDateTime m_dtLastReceivedTime = 0;  // of the last progress message
  std::optional<TFile> m_UpdateFile;
  std::int64_t m_nFileReceived = 0;
  std::int32_t m_nRetriesVerify = 0;
  std::int32_t m_nRetriesDownload = 0;
  bool m_bCheckMandatory = false;
  bool m_bUseHTTPS = true;
  bool m_bFromPooling = false;
  std::int32_t m_nPoolingMinute = 0;
  std::optional<TUpdateConfig> m_VersionConfig;
  std::string m_strProvider;
  TVelmarTimer m_tmrPooling;
  TVelmarTimer m_tmrRetryVerify;
};

}  // namespace velmar

/*
 * Runs the version check and turns its answer into the updater's state. A check starts from a
 * message or from the polling timer, asks the service within DoVerifyUpdate, and posts the answer
 * back to its own thread, where WMProcessUpdateInfo sets the result and status and tells the host
 * window. A failed check that was not polled is tried again through a second timer, which posts
 * WM_VERIFY_UPDATE. The retry count and the polling flag tie these steps together, so each path
 * has to leave them right for the next check.
 */
#include "periphery/updates/update_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/json_integer.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "periphery/updates/update_support.h"
#include "periphery/updates/update_texts.h"
#include "periphery/updates/version_reader.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/https.h"
#include "platform/number_text.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace velmar {

using TStatus = updater::TUpdateStatus;

namespace {

// One minute, in milliseconds, to match IsPollingMinute, which compares minutes of the hour: a
// longer interval could step over the chosen minute.
constexpr std::uint32_t c_nPollingInterval = 60'000;
constexpr std::int32_t c_nMaxVerifyAttempts = 5;
constexpr std::int64_t c_nMaxRetryWait = 10'000;
// Half a second, in nanoseconds as TStopwatch gives them.
constexpr std::int64_t c_nSlowMessage = 500'000'000;
// What the record that a check posts says of the download's size.
constexpr std::int32_t c_nPostedDownloadSize = 2'147'483'647;

// Names the lower bound of the band, so 7 seconds give "5sec". Anything below 5 seconds is "1sec",
// even the half second at which ProcessMessage begins to report.
std::string DurationBand(std::int64_t nanos) {
  if (nanos >= 10 * NanosPerSecond) return "10sec";
  if (nanos >= 5 * NanosPerSecond) return "5sec";
  return "1sec";
}

std::vector<std::string> SettingList(std::string_view name) {
  std::vector<std::string> values;
  // Empty entries are dropped, so "a, ,b" gives "a" and "b", and a stray comma adds no empty host.
  for (const std::string& part : Split(SettingText(name), ',')) {
    if (std::string value = Trim(part); !value.empty()) values.push_back(std::move(value));
  }
  return values;
}

// "12175" as a word of its own names the certificate failure in a text that lost the code.
bool NamesCertificateError(std::string_view text) {
  const auto isWord = [](char c) { return IsDigit(c) || IsAsciiLetter(c) || c == '_'; };
  for (std::size_t at = text.find("12175"); at != text.npos; at = text.find("12175", at + 1)) {
    // "(12175)" counts, but "x12175" and "121750" do not. After such a miss the search goes on, as
    // the code may still stand alone further on.
    const bool before = at == 0 || !isWord(text[at - 1]);
    const bool after = at + 5 == text.size() || !isWord(text[at + 5]);
    if (before && after) return true;
  }
  return false;
}

// An address with nothing between its scheme and its path names no server.
bool HasHost(std::string_view url) {
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (url.starts_with(scheme)) url.remove_prefix(scheme.size());
  }
  return !url.empty() && url.front() != '/';
}

std::string ChannelText(TVelmarVersionType channel) { return VersionTypeToString(channel, true); }

}  // namespace

void TBaseUpdateManager::GetRunningVersionInfo() {
  m_FileVersion = {c_LibraryVersion.nMajor, c_LibraryVersion.nMinor, c_LibraryVersion.nRelease,
                   c_LibraryVersion.nBuild};
  const std::string version = FileVersionToStr(m_FileVersion);
  AppendLogUpdater("TBaseUpdateManager.GetRunningVersionInfo : {}", version);
  // Reported only when all four numbers are 0; the version stays set as it is, and the check sends
  // it like any other.
  if (m_FileVersion.Major == 0 && m_FileVersion.Minor == 0 && m_FileVersion.Release == 0 && m_FileVersion.Build == 0) {
    TExceptionObject::SilentException(this, "TBaseUpdateManager.GetRunningVersionInfo : the version is 0.0.0.0");
  }
}

TUpdateHosts TUpdateHosts::FromSettings() {
  // Trimmed, so that an address of mere spaces counts as empty, which is what DoVerifyUpdate tests
  // before it falls back to the download host.
  return {.strVersionURL = Trim(SettingText("update.version_url")),
          .lstManifestHosts = SettingList("update.manifest_hosts"),
          .lstProviderHosts = SettingList("update.provider_hosts"),
          .strDefaultDownloadHost = Trim(SettingText("update.default_download_host")),
          .lstNeverDownloadMD5 = SettingList("update.never_download_md5")};
}

// Members are initialised in the order of the class, not of this list. The timers are declared
// last there, so what their callbacks use exists before them and outlives them. The thread that
// runs this constructor is the one PostToSelf posts to, so it must be the one that handles the
// update messages.
TNewUpdateManager::TNewUpdateManager(TUpdateManagerSetup setup)
    : m_Hosts(std::move(setup.Hosts)),
      m_Random(setup.Random ? std::move(setup.Random) : SystemRandomSource()),
      m_BuildChannel(setup.BuildChannel),
      m_Terminating(std::move(setup.Terminating)),
      m_MainWindow(setup.MainWindow),
      m_SecondWindow(setup.SecondWindow),
      m_nThreadID(GetCurrentThreadID()),
      m_Serializer(CreateBrivantoJsonSerializer()),
      m_putUpdateType(setup.UpdateChannel),
      // This platform is 64-bit throughout.
      m_bArchx64(sizeof(void*) == 8),
      m_bDeveloper(setup.bDeveloper),
      m_tmrPooling(
          TVelmarTimer::Disabled("TNewUpdateManager.m_tmrPooling", c_nPollingInterval, [this] { OnPollingTimer(); })),
      m_tmrRetryVerify(TVelmarTimer::Disabled("TNewUpdateManager.m_tmrRetryVerify", c_nMaxRetryWait, [this] {
        // Switched off first, so that one failure leads to one retry. The retry arrives as an
        // ordinary WM_VERIFY_UPDATE, which leaves m_nRetriesVerify alone, and so the attempts keep
        // adding up.
        m_tmrRetryVerify.SetEnabled(false);
        if (!Terminating()) PostToSelf(TMessage(WM_VERIFY_UPDATE));
      })) {
  GetRunningVersionInfo();
  AppendLogUpdater("TNewUpdateManager.Create: VelmarVersion={} UpdateType={}", FileVersionToStr(m_FileVersion),
                   ChannelText(m_putUpdateType));
  // Joining with an empty name gives the path its closing separator.
  m_strPath = JoinPath(JoinPath(GetUserDirPath(), "update"), "");
  ForceDirectories(m_strPath);
  // From 0 to 59, drawn once for the manager's life, so that running programs spread their checks
  // over the hour. The timer starts after this, when the minute and the folder are set.
  m_nPoolingMinute = static_cast<std::int32_t>(m_Random(60));
  m_tmrPooling.SetEnabled(true);
}

TNewUpdateManager::~TNewUpdateManager() {
  // The timers stop before the client goes, so that no new check begins while the manager is taken
  // apart.
  m_tmrPooling.SetEnabled(false);
  m_tmrRetryVerify.SetEnabled(false);
  const std::scoped_lock lock(m_HttpLock);
  FreeHttpClient();
}

// The time covers the whole handler, so a check counts with its request to the service. A check
// from the polling timer does not pass through here; its time shows only in the log line that ends
// DoVerifyUpdate.
void TNewUpdateManager::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  GuardedSilent(this, "TNewUpdateManager.ProcessMessage: Exception=", [&] { Dispatch(message); });
  const std::int64_t elapsed = watch.ElapsedNanos();
  if (elapsed < c_nSlowMessage) return;
  const std::string name = GetWindowMessageName(message.ID());
  AppendLogPerformance("TNewUpdateManager.ProcessMessage(" + name + ")", PerformanceLogType::pltFiles, elapsed);
  SendStatistic(TVelmarStatisticType::stDelayFiles, name,
                FormatFloat("0.00", static_cast<double>(elapsed) / NanosPerSecond), DurationBand(elapsed));
}

void TNewUpdateManager::Dispatch(TMessage& message) {
  switch (message.ID()) {
    case WM_VERIFY_UPDATE: return WMVerifyUpdate();
    case WM_REQUEST_UPDATE_NEWS: return WMRequestUpdateNews();
    case WM_REFRESH_UPDATE_TYPE: return WMRefreshUpdateType(message.Get<TVelmarVersionType>());
    case WM_DOWNLOAD_UPDATE: return WMDownloadUpdate();
    case WM_INSTALL_UPDATE: return WMInstallUpdate();
    case WM_ABORT_UPDATE: return WMAbortUpdate();
    // The types must match those that DoVerifyUpdate posts. The bool is left aside, since an empty
    // optional already says that the check failed.
    case WM_PROCESS_UPDATE_INFO:
      return WMProcessUpdateInfo(std::get<0>(message.Take<std::optional<TVelmarVersion>, bool>()));
    default: return;  // WM_ROLLBACK_VERSION has no handler
  }
}

void TNewUpdateManager::PostToSelf(TMessage message) const { SafePost(m_nThreadID, std::move(message)); }

// With a drawn minute of 45, a stable build checks at 45 and a beta build at 45 and 15, as (45 +
// 30) % 60 is 15. An alpha build ignores the drawn minute and checks at 0, 10, 20 and so on; other
// channels do not poll.
bool TNewUpdateManager::IsPollingMinute(TVelmarVersionType buildChannel, int minute, int poolingMinute) {
  switch (buildChannel) {
    case TVelmarVersionType::putStable: return minute == poolingMinute;
    case TVelmarVersionType::putBeta: return minute == poolingMinute || minute == (poolingMinute + 30) % 60;
    case TVelmarVersionType::putAlpha: return minute % 10 == 0;
    default: return false;
  }
}

void TNewUpdateManager::OnPollingTimer() {
  // The build's own channel sets the pace, not the channel the user chose.
  if (Terminating() || !IsPollingMinute(m_BuildChannel, MinuteOf(Now()), m_nPoolingMinute)) return;
  // Set before the check, which reads it to send the polling statistic and to skip retries.
  m_bFromPooling = true;
  DoVerifyUpdate();
}

// Serves requests and retries alike, so it must not reset the retry count. Restarting the polling
// timer puts its next tick a full minute away.
void TNewUpdateManager::WMVerifyUpdate() {
  m_bFromPooling = false;
  m_tmrPooling.Restart();
  DoVerifyUpdate();
}

std::string TNewUpdateManager::LanguageTag() const {
  // Spanish users get the English notes.
  return CurrentLanguage() == TVelmarLanguage::PT_BR ? "pt-BR" : "en-US";
}

// The request is made within this call, but its answer is not applied here: it is posted as
// WM_PROCESS_UPDATE_INFO and handled after this check is over.
void TNewUpdateManager::DoVerifyUpdate() {
  const TStopwatch watch;
  if (!m_VersionConfig) LoadManifest();
  // Sent for the first attempt only; the retries of a failed check are not announced again.
  if (m_nRetriesVerify == 0) PostToHost(WM_WILL_VERIFY_UPDATE, std::int32_t{4});

  TVelmarVersion version;
  const std::string downloadURL = GetServerURL();
  const TUpdateVersionQuery query{.strServerURL = m_Hosts.strVersionURL.empty() ? downloadURL : m_Hosts.strVersionURL,
                                  .strEdition = ProductUpdateChannelWord(c_nProductCode),
                                  .strRunningVersion = FileVersionToStr(m_FileVersion),
                                  .bMandatory = m_bCheckMandatory,
                                  .bArchx64 = m_bArchx64,
                                  .strLanguage = LanguageTag(),
                                  .bDeveloper = m_bDeveloper,
                                  .UpdateChannel = m_putUpdateType,
                                  .BuildChannel = m_BuildChannel};
  bool bFailed = false;
  // While a retry is pending nothing is posted, so the host window hears of a failure only once
  // the attempts are used up.
  bool bRetrying = false;
  if (!HasHost(query.strServerURL)) {
    // Nothing configured: no request, and no retry either.
    AppendLogError("TNewUpdateManager.WMVerifyUpdate: [NoServer] | No version service is configured");
    bFailed = true;
    m_nRetriesVerify = 0;
  } else {
    TVersionReadResult result = GetUpdateVersion(query, version);
    if (result.bSuccess) {
      AppendLogUpdater(
          "TNewUpdateManager.WMVerifyUpdate: {} Video={} Header={} Footer={} strType={} BugVersion={} IsLatest={} {}",
          VersionNumbersText(version), version.strVideo, version.strHeader, version.strFooter, version.strType,
          BoolToStr(version.bBugVersion), BoolToStr(version.bIsLatest), result.strError);
      SendStatistic(TVelmarStatisticType::stUpdateConnection, "WMVerifyUpdate", "Success");
      if (m_bFromPooling) {
        // m_strNewVersion still holds the version of the check before, because this answer waits
        // in the queue. On the first check it is empty, which counts as "Same".
        const bool changed = !m_strNewVersion.empty() && m_strNewVersion != VersionNumbersText(version);
        SendStatistic(TVelmarStatisticType::stUpdatePoolingBytes, "Version", std::to_string(result.nResponseSize),
                      changed ? "Changed" : "Same");
      }
    } else {
      bFailed = true;
      OnVerifyFailed(version, result.strError, result.nLastError, bRetrying);
    }
  }

  // The flag holds for one request, whatever its outcome.
  m_bCheckMandatory = false;
  if (!bRetrying && !Terminating()) {
    std::optional<TVelmarVersion> answer;
    if (!bFailed) answer = std::move(version);
    PostToSelf(TMessage(WM_PROCESS_UPDATE_INFO, std::move(answer), bFailed));
    // Back to 0, so that the next check is announced and has all its attempts.
    m_nRetriesVerify = 0;
  }
  // The time is in microseconds: 2,500,000 ns are logged as 2500, with a thousands separator.
  AppendLogUpdater("TNewUpdateManager.WMVerifyUpdate: UpdateType={} Developer={} Time={}", ChannelText(m_putUpdateType),
                   BoolToStr(m_bDeveloper),
                   FormatFloat("#,##0", std::round(static_cast<double>(watch.ElapsedNanos()) / 1000.0)));
}

// Sets `retrying` when another attempt is scheduled; otherwise the caller reports the failure to
// the host.
void TNewUpdateManager::OnVerifyFailed(TVelmarVersion& version, std::string& error, std::uint32_t lastError,
                                       bool& retrying) {
  const bool certificate = lastError == c_nCertificateErrorCode || NamesCertificateError(error);
  // TLS is never turned off here: this platform counts as a current one.
  if (certificate) m_bUseHTTPS = true;
  SendStatistic(TVelmarStatisticType::stUpdateHttpFail, certificate ? "CertError" : "UnknownError",
                std::to_string(lastError));
  version = {};
  const std::int64_t seconds = ConnectedSeconds();
  AppendLogError("TNewUpdateManager.WMVerifyUpdate : Conectado a {} segundos. {}", seconds, error);
  SendStatistic(TVelmarStatisticType::stUpdateConnection, "WMVerifyUpdate", "Fail", std::to_string(seconds));

  ++m_nRetriesVerify;
  // A polled check is not retried, as the timer brings the next one anyway. Its failure is logged
  // as a warning rather than an error.
  if (m_nRetriesVerify >= c_nMaxVerifyAttempts || m_bFromPooling) {
    m_nRetriesVerify = 0;
    if (m_bFromPooling) {
      AppendLogWarning("TNewUpdateManager.WMVerifyUpdate: [Pooling] | {}", error);
    } else {
      AppendLogError("TNewUpdateManager.WMVerifyUpdate: [LimitReached] | {}", error);
    }
  } else {
    // Attempts 1 to 4 wait 10, 100, 1000 and 10000 ms; the fifth failure ends the check above. The
    // cap would hold the wait at 10 seconds if more attempts were allowed.
    const auto wait =
        std::min<std::int64_t>(static_cast<std::int64_t>(std::pow(10.0, m_nRetriesVerify)), c_nMaxRetryWait);
    AppendLogError("TNewUpdateManager.WMVerifyUpdate: [Failed] | Attempt={} MaxAttempts={} Wait={} Error=\"{}\"",
                   m_nRetriesVerify, c_nMaxVerifyAttempts, wait, error);
    m_tmrRetryVerify.Restart(static_cast<std::uint32_t>(wait));
    retrying = true;
  }
  if (certificate) error = UpdateText("ErrorSSLWin10");
}

void TNewUpdateManager::WMProcessUpdateInfo(std::optional<TVelmarVersion> version) {
  // Dropped before the cases are told apart, so a file list is held only when the latest check
  // offered a version.
  m_lstFilesTemp.reset();
  if (!version) {
    m_UpdateResult = TUpdateQueryResult::uqError;
    m_UpdateStatus = TStatus::usUnknown;
    m_nDownloadSize = 0;
    m_strVideo.clear();
  } else if (version->bIsLatest) {
    m_UpdateResult = TUpdateQueryResult::uqNotAvailable;
    m_UpdateStatus = TStatus::usUnknown;
    m_nDownloadSize = 0;
    m_strVideo = version->strVideo;
    // The running version replaces the numbers of the answer, so that the text built below names
    // what the user already has.
    version->nMajor = static_cast<std::int32_t>(m_FileVersion.Major);
    version->nMinor = static_cast<std::int32_t>(m_FileVersion.Minor);
    version->nRelease = static_cast<std::int32_t>(m_FileVersion.Release);
    version->nBuild = static_cast<std::int32_t>(m_FileVersion.Build);
  } else {
    m_bHasNewVersion = true;
    m_bIsCurrentVersion = false;
    m_bInvalidVersion = false;
    // An offer is necessary when the service flags it, or whenever an alpha build follows the
    // alpha channel.
    m_bIsBugVersion = version->bBugVersion || (m_putUpdateType == TVelmarVersionType::putAlpha &&
                                               m_BuildChannel == TVelmarVersionType::putAlpha);
    m_UpdateResult = m_bIsBugVersion ? TUpdateQueryResult::uqNecessary : TUpdateQueryResult::uqAvailable;
    // Goes out before the result is posted to the main window at the end.
    if (m_bIsBugVersion) SafePostMessage(m_SecondWindow, WM_SAVE_ON_UPDATE);
    m_lstFeatures = version->lstChanges;
    if (m_lstFeatures.empty()) m_lstFeatures.push_back(UpdateText("StandardMessage"));
    m_strVideo = version->strVideo;
    // Moved, not copied; the numbers and the video of `version` are still read below and must stay
    // in place.
    m_lstFilesTemp = std::move(version->lstFiles);
  }

  const std::string offered = version ? VersionNumbersText(*version) : FileVersionToStr(m_FileVersion);
  if (m_UpdateResult == TUpdateQueryResult::uqNecessary && m_UpdateStatus == TStatus::usInstalled &&
      !m_strNewVersion.empty() && m_strNewVersion != offered) {
    m_UpdateStatus = TStatus::usVerifying;
    AppendLogUpdater("TNewUpdateManager.WMProcessUpdateInfo: [VersionChange] | Previous={} Current={}", m_strNewVersion,
                     offered);
  } else if (m_UpdateStatus > TStatus::usDownloading) {
    switch (m_UpdateResult) {
      case TUpdateQueryResult::uqAvailable:
      case TUpdateQueryResult::uqRollback: m_UpdateStatus = TStatus::usAvailable; break;
      case TUpdateQueryResult::uqNecessary: m_UpdateStatus = TStatus::usVerifying; break;
      default: m_UpdateStatus = TStatus::usUnknown; break;
    }
  }

  AppendLogUpdater("TNewUpdateManager.WMProcessUpdateInfo : UpdateResult = {}. UpdateStatus = {}",
                   UpdateQueryResultToString(m_UpdateResult), EnumName(m_UpdateStatus));
  UpdateInfoRec info{.UpdateResult = m_UpdateResult,
                     .UpdateStatus = m_UpdateStatus,
                     .strNewVersion = offered,
                     .strLastVideo = version ? version->strVideo : std::string(),
                     .nDownloadSize = c_nPostedDownloadSize};
  m_strNewVersion = offered;
  AppendLogUpdater("TNewUpdateManager.WMProcessUpdateInfo : {} BugVersion={}", UpdateInfoToString(info),
                   BoolToStr(m_bIsBugVersion));
  // Last, because it moves the record that the log line above still reads.
  PostToHost(WM_VERIFY_UPDATE_RETURN, std::move(info));
}

void TNewUpdateManager::WMRefreshUpdateType(TVelmarVersionType channel) {
  AppendLogUpdater("TNewUpdateManager.WMRefreshUpdateType: OldUpdateType={} NewUpdateType={} UpdateResult={}",
                   ChannelText(m_putUpdateType), ChannelText(channel), UpdateQueryResultToString(m_UpdateResult));
  // Set before the check, which sends it in its query.
  m_putUpdateType = channel;
  WMVerifyUpdate();
}

// Answers from the list of the last offer without asking the service; until a version has been
// offered, the list is empty.
void TNewUpdateManager::WMRequestUpdateNews() { PostToHost(WM_REQUEST_UPDATE_NEWS_RETURN, m_lstFeatures); }

void TNewUpdateManager::WMAbortUpdate() {
  AppendLogUpdater("TNewUpdateManager.WMAbortUpdate : Update abortado pelo usuário");
  m_bCancel = true;
  m_UpdateStatus = TStatus::usAvailable;
  // The next check then starts as a first attempt and is announced to the host.
  m_nRetriesVerify = 0;
  {
    const std::scoped_lock lock(m_HttpLock);
    // The client stays until it reports the end of its request, which then ends the run as cancelled.
    if (m_HttpClient) m_HttpClient->Client->Abort();
    m_UpdateFile.reset();
  }
  // Only the list of the run is emptied; m_lstFilesTemp, the list of the last offer, stays.
  m_lstFiles.clear();
  SendStatistic(TVelmarStatisticType::stUpdateAborted, GetVersionText());
}

}  // namespace velmar

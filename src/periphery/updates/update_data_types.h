// The records of the updater: what a check found, the files of a version and the manifest of download hosts. Plain
// values, used on the update thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/build_profile.h"
#include "core/enum_names.h"
#include "model/market/file_version.h"

namespace velmar {

class TBrivantoJsonSerializer;

VELMAR_ENUM(TUpdateQueryResult, std::uint8_t, uqNecessary, uqAvailable, uqRollback, uqNotAvailable, uqError, uqUnknown);
// Apart from the login's TUpdateStatus, which says whether the servers accept this version.
namespace updater {
VELMAR_ENUM(TUpdateStatus, std::uint8_t, usInstalled, usInstalling, usDownloading, usAvailable, usVerifying, usError,
            usUnknown);
}  // namespace updater

// "Necessary" ... "Unknown"; another value prints as its number.
std::string UpdateQueryResultToString(TUpdateQueryResult result);
// "Installed" ... "Unknown"; usVerifying and another value print as the number.
std::string UpdateStatusToText(updater::TUpdateStatus status);

// What a check posts to the host window with WM_VERIFY_UPDATE_RETURN.
struct UpdateInfoRec {
  TUpdateQueryResult UpdateResult = TUpdateQueryResult::uqUnknown;
  updater::TUpdateStatus UpdateStatus = updater::TUpdateStatus::usUnknown;
  std::string strNewVersion;
  std::string strLastVideo;
  std::int32_t nDownloadSize = 0;
};

std::string UpdateInfoToString(const UpdateInfoRec& info);

// One file of a version. `strFile` is relative, with "\" between its steps as the service sends it turned.
struct TVelmarVersionFile {
  std::string strFile;
  std::string strMD5;
  std::uint32_t nFileSize = 0;
  bool bInstall = false;  // installed by other means: never downloaded
  std::string strURL;     // its path on the download host
};

// What the version service answered.
struct TVelmarVersion {
  std::int32_t nMajor = 0;
  std::int32_t nMinor = 0;
  std::int32_t nRelease = 0;
  std::int32_t nBuild = 0;
  std::string strVideo;
  std::string strHeader;  // never sent; stays empty
  std::string strFooter;
  std::vector<std::string> lstChanges;
  std::vector<TVelmarVersionFile> lstFiles;
  std::string strType;
  bool bBugVersion = false;
  bool bIsLatest = false;
};

// A name that the service or an archive gives, as a path below the update folder with "/" between its steps; nothing
// unless every step is a plain name (no "." or "..", no drive, no other separator) and the name is relative. A folder
// of an archive, which ends in the separator, keeps its "/".
std::optional<std::string> RelativeUpdatePath(std::string_view name, char separator);

// "1.2.3.4".
std::string VersionNumbersText(const TVelmarVersion& version);

// A number from 0 to below `range`, which is positive. The updater's draws come from one such source.
using TRandomSource = std::function<std::int64_t(std::int64_t range)>;
// Uniform, seeded from the system's random bytes.
TRandomSource SystemRandomSource();

// A download host of the manifest.
struct TUpdateProvider {
  std::string m_strUrl;  // the host and "/", without scheme
  double m_dWeight = 0;
  std::int64_t m_nCumulativeWeight = 0;  // filled by the draw
};

// The manifest of download hosts.
class TUpdateConfig {
 public:
  std::int32_t m_nVersion = 0;
  std::vector<TUpdateProvider> m_lstProviders;

  // By weight, ascending; once.
  void SortProviders();
  // Draws a provider in proportion to the weights and takes it out; nothing when none is left. A provider of weight
  // 0 is drawn only when every weight is 0, and then as often as any other.
  std::optional<TUpdateProvider> ExtractRandomProvider(const TRandomSource& random);
  // The first provider in sorted order whose cumulative weight reaches `value`, by binary search; -1 when there is
  // none at all.
  std::int32_t FindProviderIndex(std::int64_t value) const;

  bool Sorted() const { return m_bSorted; }

 private:
  bool m_bSorted = false;
};

// Reads a manifest; throws for what is not one.
TUpdateConfig DeserializeUpdateConfig(const TBrivantoJsonSerializer& serializer, std::string_view text);

}  // namespace velmar

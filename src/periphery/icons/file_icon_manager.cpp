#include "periphery/icons/file_icon_manager.h"

#include <fmt/format.h>

#include <numeric>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/messages.h"
#include "core/user_folder.h"
#include "hub/data_feed_manager.h"
#include "logging/log.h"
#include "logging/quiet_log.h"
#include "logging/silent_error.h"
#include "model/ports/icon_manager.h"
#include "periphery/images/image_utils.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::string_view c_strIconFolder = "database/asseticon/";
constexpr std::int32_t c_nInfoFileVersion = 2;
constexpr std::int32_t c_nMostRepeatedDownloads = 4;  // beyond this many repetitions a bad file is given up
constexpr std::int64_t c_nSlowMessage = 100'000'000;
constexpr TTextForm c_OldFileText{TLengthPrefix::VarInt, TTextEncoding::Utf8};

std::string UserPath(std::string_view relative) { return JoinPath(GetUserDirPath(), relative); }

// The icon folder as the log lines show it, under the data folder.
std::string ShownFolder(const std::string& relative) { return GetUserDirPath() + relative; }

std::uint32_t ByteSum(TByteSpan bytes) {
  return std::accumulate(bytes.begin(), bytes.end(), std::uint32_t{0},
                         [](std::uint32_t sum, std::uint8_t byte) { return sum + byte; });
}

// The wrapping sum of a file's bytes, read in blocks.
std::uint32_t GetFileCheckSum(const std::string& path) {
  TFile file(path, TFileMode::fmOpenRead);
  std::vector<std::uint8_t> block(16'384);
  std::uint32_t sum = 0;
  while (const std::size_t count = file.Read(block)) sum += ByteSum(TByteSpan(block).first(count));
  return sum;
}

template <class E>
E LowByte(std::int32_t value) {
  return static_cast<E>(static_cast<std::uint8_t>(value & 0xFF));
}

std::unique_ptr<TServerIconFileData> NewEntry(std::string name, TIconType type, TIconFormat format,
                                              TIconDimension dimension, TIconTheme theme) {
  auto entry = std::make_unique<TServerIconFileData>();
  entry->strName = std::move(name);
  entry->nType = type;
  entry->nFormat = format;
  entry->nDimensions = dimension;
  entry->nTheme = theme;
  return entry;
}

void ReadClassification(TByteReader& in, TServerIconFileData& entry) {
  entry.nType = LowByte<TIconType>(in.Int32());
  entry.nFormat = LowByte<TIconFormat>(in.Int32());
  entry.nDimensions = LowByte<TIconDimension>(in.Int32());
  entry.nTheme = LowByte<TIconTheme>(in.Int32());
}

std::vector<std::unique_ptr<TServerIconFileData>> LoadIconInfosV2(TByteReader& in) {
  std::vector<std::unique_ptr<TServerIconFileData>> entries;
  const std::int32_t count = in.Int32();
  for (std::int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<TServerIconFileData>();
    entry->strName = in.Text(AnsiStr16);
    ReadClassification(in, *entry);
    entry->strFileName = in.Text(AnsiStr16);
    entry->nFileSize = in.Int32();
    entry->nChecksum = in.UInt32();
    entry->dtLastUpdate = in.Double();
    entry->bCompleted = true;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Version 0 has no sum and no date: the date becomes the time of reading.
std::vector<std::unique_ptr<TServerIconFileData>> LoadIconInfosV0(TByteReader& in, bool version1, TDateTime now) {
  std::vector<std::unique_ptr<TServerIconFileData>> entries;
  const std::int32_t count = in.Int32();
  for (std::int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<TServerIconFileData>();
    entry->strName = in.Text(c_OldFileText);
    ReadClassification(in, *entry);
    entry->strFileName = in.Text(c_OldFileText);
    entry->nFileSize = in.Int32();
    entry->nChecksum = version1 ? in.UInt32() : 0;
    entry->dtLastUpdate = version1 ? in.Double() : now;
    entry->bCompleted = true;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::unique_ptr<TServerIconFileData>> LoadIconInfosV1(TByteReader& in, TDateTime now) {
  return LoadIconInfosV0(in, true, now);
}

bool SameIcon(const TServerIconFileData& entry, const std::string& name, TIconType type, TIconFormat format,
              TIconDimension dimension, TIconTheme theme) {
  return entry.strName == name && entry.nType == type && entry.nFormat == format && entry.nDimensions == dimension &&
         entry.nTheme == theme;
}

std::string RequestDescription(const TIconIdentifier& request) {
  return fmt::format("Ticker={} Type={} Format={} Dim={} Theme={} Resource={}", request.strIcon, Ord(request.IconType),
                     Ord(request.IconFormat), Ord(request.IconDimension), Ord(request.IconTheme), request.strResource);
}

TIconServerRequests HubRequests() {
  return {[](const TIconIdentifier& id) {
            TDataFeedManager* hub = DataFeedManager();
            return hub && hub->RequestServerIconInfo(id);
          },
          [](TServerIconFileData info) {
            if (TDataFeedManager* hub = DataFeedManager()) hub->RequestServerIconFile(std::move(info));
          }};
}

}  // namespace

TBytes EncodeIconInfoFile(const std::vector<std::unique_ptr<TServerIconFileData>>& a_lstEntries) {
  TByteWriter out;
  out.Int32(c_nInfoFileVersion);
  out.Int32(static_cast<std::int32_t>(a_lstEntries.size()));
  for (const auto& entry : a_lstEntries) {
    out.Text(entry->strName, AnsiStr16);
    out.Int32(Ord(entry->nType));
    out.Int32(Ord(entry->nFormat));
    out.Int32(Ord(entry->nDimensions));
    out.Int32(Ord(entry->nTheme));
    out.Text(entry->strFileName, AnsiStr16);
    out.Int32(entry->nFileSize);
    out.UInt32(entry->nChecksum);
    out.Double(entry->dtLastUpdate);
  }
  return out.Take();
}

std::vector<std::unique_ptr<TServerIconFileData>> DecodeIconInfoFile(TByteSpan a_File) {
  TByteReader in(a_File);
  // Only the lowest byte of the version counts.
  if ((in.Int32() & 0xFF) != c_nInfoFileVersion) return {};
  return LoadIconInfosV2(in);
}

std::vector<std::unique_ptr<TServerIconFileData>> DecodeOldIconInfoFile(TByteSpan a_File, TDateTime a_dtNow) {
  TByteReader in(a_File);
  switch (in.Byte()) {
    case 0: return LoadIconInfosV0(in, false, a_dtNow);
    case 1: return LoadIconInfosV1(in, a_dtNow);
    default: return {};
  }
}

TFileIconManager::TFileIconManager(TIconServerRequests a_Requests) : m_Requests(std::move(a_Requests)) {
  if (!m_Requests.RequestInfo || !m_Requests.RequestFile) m_Requests = HubRequests();
  GuardedSilent("TFileIconManager.Create Exception=", [&] {
    LoadIconInfos();
    AppendLogVelmar("TFileIconManager.Create: m_lstLogoInfos created");
    // Pieces of an earlier run's downloads are dropped.
    if (DirectoryExists(TempFolder())) DeleteDirectoryTree(TempFolder());
  });
}

TFileIconManager::~TFileIconManager() {
  GuardedSilent("TFileIconManager.Destroy Exception=", [&] { WriteOnInfoFile(); });
}

std::string TFileIconManager::InfoFilePath() { return UserPath("database/asseticon/AssetIconV2.dat"); }
std::string TFileIconManager::OldInfoFilePath() { return UserPath("database/asseticon/AssetIcon.dat"); }
std::string TFileIconManager::TempFolder() { return UserPath("database/asseticon/temp/"); }

std::string TFileIconManager::GetIconFolder(TIconType a_Type, TIconFormat a_Format, TIconDimension a_Dimension,
                                            TIconTheme a_Theme) {
  return fmt::format("{}{}/{}/{}/{}/", c_strIconFolder, IconTypeToString(a_Type), IconFormatToString(a_Format),
                     IconDimensionToString(a_Dimension), IconThemeToString(a_Theme));
}

std::string TFileIconManager::GetIconFolderOf(const TServerIconFileData& a_Info) {
  return GetIconFolder(a_Info.nType, a_Info.nFormat, a_Info.nDimensions, a_Info.nTheme);
}

void TFileIconManager::LoadIconInfos() {
  m_lstLogoInfos.clear();
  std::string path;
  std::int32_t version = 0;
  std::size_t size = 0;
  Guarded(
      [&] {
        const bool current = FileExists(InfoFilePath());
        if (!current && !FileExists(OldInfoFilePath())) return;
        path = current ? InfoFilePath() : OldInfoFilePath();
        const TBytes file = ReadFileBytes(path);
        size = file.size();
        if (size < 2) {
          TExceptionObject::SilentException(this, fmt::format("TFileIconManager.LoadIconInfos FileSize={}", size),
                                            TExceptionType::etInfo);
          return;
        }
        version = file[0];
        m_lstLogoInfos = current ? DecodeIconInfoFile(file) : DecodeOldIconInfoFile(file, Now());
      },
      [&](const std::string& error) {
        m_lstLogoInfos.clear();
        TExceptionObject::SilentException(this, fmt::format("TFileIconManager.LoadIconInfos File={} Version={} "
                                                            "FileSize={} Except: {}",
                                                            path, version, size, error));
      });
}

void TFileIconManager::WriteOnInfoFile() {
  Guarded(
      [&] {
        ForceDirectories(UserPath(c_strIconFolder));
        for (std::size_t i = m_lstLogoInfos.size(); i-- > 0;) {
          if (m_lstLogoInfos[i]->bCompleted) continue;
          if (!QuietLogSwitches.AnySet()) {
            AppendLogError("TFileIconManager.WriteOnInfoFile NoResponse={}", m_lstLogoInfos[i]->ToString());
          }
          m_lstLogoInfos.erase(m_lstLogoInfos.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ReplaceFile(InfoFilePath(), EncodeIconInfoFile(m_lstLogoInfos));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TFileIconManager.WriteOnInfoFile: ERROR={} : {}", CurrentExceptionClassName(), error));
      });
}

TServerIconFileData* TFileIconManager::FindIconInfo(const std::string& a_strName, TIconType a_Type,
                                                    TIconFormat a_Format, TIconDimension a_Dimension,
                                                    TIconTheme a_Theme, const std::string& a_strResource) {
  for (const auto& entry : m_lstLogoInfos) {
    if (!SameIcon(*entry, a_strName, a_Type, a_Format, a_Dimension, a_Theme)) continue;
    if (entry->bCompleted) entry->strResource = a_strResource;
    return entry.get();
  }
  if (a_strResource.empty()) return nullptr;
  bool found = false;
  Guarded([&] { found = FindResourceStream(a_strResource).has_value(); }, [](const std::string&) {});
  if (!found) return nullptr;
  auto entry = NewEntry(a_strName, a_Type, a_Format, a_Dimension, a_Theme);
  entry->strResource = a_strResource;
  entry->bTestLocal = true;
  return m_lstLogoInfos.emplace_back(std::move(entry)).get();
}

bool TFileIconManager::IsIconUpToDate(const TServerIconFileData& a_ServerInfo, const TServerIconFileData& a_Entry,
                                      bool& a_bResourceMatch) const {
  a_bResourceMatch = false;
  if (a_Entry.strResource.empty() || !a_Entry.bTestLocal) return a_ServerInfo.nChecksum == a_Entry.nChecksum;
  Guarded(
      [&] {
        const std::optional<TBytes> resource = FindResourceStream(a_Entry.strResource);
        a_bResourceMatch = resource && ByteSum(*resource) == a_ServerInfo.nChecksum;
      },
      [&](const std::string&) { a_bResourceMatch = false; });
  return a_bResourceMatch;
}

void TFileIconManager::ProcessMessage(TMessage& a_Message) {
  const TStopwatch watch;
  try {
    switch (a_Message.ID()) {
      case WM_SERVER_ICON_INFO_RETURN: HandleIconInfoData(a_Message.Take<TServerIconFileData>()); break;
      case WM_SERVER_ICON_FILE_RETURN: HandleIconFileData(a_Message.Take<TServerIconProcessData>()); break;
      case WM_SERVER_ICON_ERROR: HandleIconError(a_Message.Take<TServerIconFileData>()); break;
      default: break;
    }
  } catch (...) {  // what a handler leaves unreported goes no further
  }
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance("TFileIconManager.ProcessMessage : " + GetWindowMessageName(a_Message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TFileIconManager::HandleIconInfoData(TServerIconFileData a_Info) {
  const std::string folder = GetIconFolderOf(a_Info);
  const std::string path = JoinPath(UserPath(folder), EscapeFileName(a_Info.strFileName));
  TServerIconFileData* entry =
      FindIconInfo(a_Info.strName, a_Info.nType, a_Info.nFormat, a_Info.nDimensions, a_Info.nTheme, {});
  bool resourceMatch = false;
  bool needFile = !entry || !IsIconUpToDate(a_Info, *entry, resourceMatch);
  if (resourceMatch) {
    entry->bCompleted = true;
    entry->dtLastUpdate = Now();
    entry->bTestLocal = false;
  } else if (FileExists(path)) {
    if (GetFileCheckSum(path) != a_Info.nChecksum) {
      AppendLogError("TFileIconManager.HandleIconInfoData: File corrupted: {}", a_Info.strFileName);
      DeleteFile(path);
      needFile = true;
    } else {
      if (entry) entry->dtLastUpdate = Now();
      AppendLogVelmar("TFileIconManager.HandleIconInfoData: [LocalCache] {}", a_Info.ToString());
      LoadIconAndNotify(path, a_Info.strName, a_Info.nType, a_Info.nFormat, a_Info.nDimensions, a_Info.nTheme);
    }
  } else {
    AppendLogError("TFileIconManager.HandleIconInfoData: File missing: {}", a_Info.strFileName);
    needFile = true;
  }
  if (!needFile) return;
  a_Info.nReqTries = 0;
  m_Requests.RequestFile(std::move(a_Info));
}

void TFileIconManager::HandleIconFileData(TServerIconProcessData a_Piece) {
  TServerIconFileData& info = a_Piece.ServerIconFD;
  const std::string temporary = JoinPath(TempFolder(), EscapeFileName(info.strTempFileName));
  // The piece says where its bytes are; they must be inside it.
  const bool outside =
      a_Piece.nIndex < 0 ||
      (a_Piece.nFileContentSize > 0 && (static_cast<std::size_t>(a_Piece.nIndex) > a_Piece.arrByteBuffer.size() ||
                                        static_cast<std::size_t>(a_Piece.nFileContentSize) >
                                            a_Piece.arrByteBuffer.size() - static_cast<std::size_t>(a_Piece.nIndex)));
  if (outside) throw ERangeError("TFileIconManager.HandleIconFileData: the piece is shorter than it says");
  const TByteSpan bytes =
      a_Piece.nFileContentSize > 0
          ? TByteSpan(a_Piece.arrByteBuffer)
                .subspan(static_cast<std::size_t>(a_Piece.nIndex), static_cast<std::size_t>(a_Piece.nFileContentSize))
          : TByteSpan();
  if (info.nFileStart != 0 || a_Piece.nFileContentSize < 1) {
    TFile file(temporary, TFileMode::fmOpenReadWrite);
    file.Seek(file.Size());
    file.Write(bytes);
  } else {
    ForceDirectories(TempFolder());
    TFile(temporary, TFileMode::fmCreate).Write(bytes);
  }
  a_Piece.arrByteBuffer.clear();
  if (!a_Piece.bLastPacket) return;
  std::string folder;
  Guarded(
      [&] {
        if (!FileExists(temporary)) return;
        const std::uint32_t local = GetFileCheckSum(temporary);
        if (local != info.nChecksum) {
          if (TServerIconFileData* entry =
                  FindIconInfo(info.strName, info.nType, info.nFormat, info.nDimensions, info.nTheme, {})) {
            entry->bCompleted = false;
          }
          if (info.nReqTries > c_nMostRepeatedDownloads) {
            AppendLogError(
                "TFileIconManager.HandleIconFileData: Error Checksum File: {} | Temp Name:{} | Checksum Server: {} | "
                "Checksum Local: {}",
                info.strFileName, info.strTempFileName, info.nChecksum, local);
            return;
          }
          ++info.nReqTries;
          info.nFileStart = 0;
          m_Requests.RequestFile(std::move(info));
          return;
        }
        folder = GetIconFolderOf(info);
        ForceDirectories(UserPath(folder));
        const std::string target = JoinPath(UserPath(folder), EscapeFileName(info.strFileName));
        bool deleted = false;
        if (FileExists(target)) {
          deleted = DeleteFile(target);
          AppendLogError("TFileIconManager.HandleIconFileData | Error file alredy exists: {} deleted from {}",
                         info.strFileName, ShownFolder(folder));
        }
        if (!RenameFile(temporary, target)) {
          // The entry stays incomplete, so the icon is asked for again at the next run.
          TExceptionObject::SilentException(
              this,
              fmt::format("TFileIconManager.HandleIconFileData | Error while Moving file: {}{} bFileDeleted: "
                          "{} Except: {}",
                          ShownFolder(folder), info.strFileName, BoolToStr(deleted), "the file could not be moved"));
          if (TServerIconFileData* entry =
                  FindIconInfo(info.strName, info.nType, info.nFormat, info.nDimensions, info.nTheme, {})) {
            entry->bCompleted = false;
          }
          return;
        }
        info.bCompleted = true;
        info.dtLastUpdate = Now();
        AppendLogVelmar("TFileIconManager.HandleIconFileData: Success file created: {}", info.ToString());
        const TServerIconFileData kept = info;
        ReplaceEntry(std::move(info));
        LoadIconAndNotify(target, kept.strName, kept.nType, kept.nFormat, kept.nDimensions, kept.nTheme);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TFileIconManager.HandleIconFileData | Error File not found: {}{}Except: {}",
                              folder.empty() ? std::string() : ShownFolder(folder), info.strTempFileName, error));
      });
}

// The entry of the same icon gives its place to the new one, which otherwise joins the end.
void TFileIconManager::ReplaceEntry(TServerIconFileData a_Info) {
  auto entry = std::make_unique<TServerIconFileData>(std::move(a_Info));
  for (auto& listed : m_lstLogoInfos) {
    if (SameIcon(*listed, entry->strName, entry->nType, entry->nFormat, entry->nDimensions, entry->nTheme)) {
      listed = std::move(entry);
      return;
    }
  }
  m_lstLogoInfos.push_back(std::move(entry));
}

void TFileIconManager::HandleIconError(const TServerIconFileData& a_Info) {
  if (TServerIconFileData* entry =
          FindIconInfo(a_Info.strName, a_Info.nType, a_Info.nFormat, a_Info.nDimensions, a_Info.nTheme, {})) {
    entry->bCompleted = false;
  }
  if (IIconManager* manager = g_IconManager) {
    manager->NotifyNoLogo(
        TIconIdentifier::Create(a_Info.strName, a_Info.nType, a_Info.nDimensions, a_Info.nTheme, a_Info.nFormat));
  }
}

void TFileIconManager::HandleRequestIconToServer(const TIconIdentifier& a_irRequest) {
  std::string path;
  Guarded(
      [&] {
        AppendLogVelmar("TFileIconManager.HandleRequestIconToServer: {}", a_irRequest.ToString());
        TServerIconFileData* entry =
            FindIconInfo(a_irRequest.strIcon, a_irRequest.IconType, a_irRequest.IconFormat, a_irRequest.IconDimension,
                         a_irRequest.IconTheme, a_irRequest.strResource);
        bool served = false;
        bool stale = false;
        if (entry && entry->bCompleted) {
          stale = Now() - entry->dtLastUpdate >= 1.0;
          if (!entry->strFileName.empty()) {
            path = JoinPath(UserPath(GetIconFolderOf(*entry)), EscapeFileName(entry->strFileName));
            if (!FileExists(path)) {
              entry->bCompleted = false;
            } else {
              served = true;
              LoadIconAndNotify(path, a_irRequest.strIcon, a_irRequest.IconType, a_irRequest.IconFormat,
                                a_irRequest.IconDimension, a_irRequest.IconTheme);
            }
          } else if (entry->bCompleted) {
            served = true;
            if (stale) entry->bTestLocal = true;
          }
        }
        if (served && !stale) return;
        std::unique_ptr<TServerIconFileData> made;
        if (!entry) {
          made = NewEntry(a_irRequest.strIcon, a_irRequest.IconType, a_irRequest.IconFormat, a_irRequest.IconDimension,
                          a_irRequest.IconTheme);
          entry = made.get();
        }
        if (entry->bRequested) return;
        if (!m_Requests.RequestInfo(a_irRequest)) return;
        entry->bRequested = true;
        if (made) m_lstLogoInfos.push_back(std::move(made));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TFileIconManager.HandleRequestIconToServer Descr= {} "
                                                            "File={} Error={}",
                                                            RequestDescription(a_irRequest), path, error));
      });
}

void TFileIconManager::LoadIconAndNotify(const std::string& a_strPath, const std::string& a_strIcon, TIconType a_Type,
                                         TIconFormat a_Format, TIconDimension a_Dimension, TIconTheme a_Theme) {
  IIconManager* manager = g_IconManager;
  if (!manager || !FileExists(a_strPath)) return;
  TNotifyIcon notification;
  notification.IconID = TIconIdentifier::Create(a_strIcon, a_Type, a_Dimension, a_Theme, a_Format);
  notification.strFrom = "File";
  if (a_Format == TIconFormat::ifSVG) {
    notification.SVG = std::make_shared<TSVGDocument>();
    notification.SVG->LoadFromFile(a_strPath);
  } else if (a_Format == TIconFormat::ifPNG) {
    TPNGImage image = DecodePNG(ReadFileBytes(a_strPath));
    const TBitmap32 bitmap = std::move(image.Bitmap);
    notification.Icon = ConvertToPicture(&bitmap).Release();
  }
  manager->EnqueueIcon(std::move(notification));
}

}  // namespace velmar

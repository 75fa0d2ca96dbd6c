// The store of asset icon files on the local disk, on the files thread, which owns it. It keeps the table of the icon
// files that the Info server has described, in "database/asseticon/AssetIconV2.dat", and every downloaded file in a
// folder per type, format, dimension and theme under "database/asseticon/"; for each icon request it serves the local
// file or asks the server for the file's description and then for the file, which arrives in pieces through
// "database/asseticon/temp/" and is kept only when its byte sum is the server's. Loaded icons go to the icon manager.
//
// It takes these messages of the files thread:
//   WM_SERVER_ICON_INFO_RETURN   TServerIconFileData: the server's file name, size and sum
//   WM_SERVER_ICON_FILE_RETURN   TServerIconProcessData: one piece of a file
//   WM_SERVER_ICON_ERROR         TServerIconFileData: the server has no such icon
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/market/icon_types.h"
#include "platform/message.h"

namespace velmar {

// How the store reaches the Info server; the hub's requests unless a test gives its own.
struct TIconServerRequests {
  // False when the request could not be sent.
  std::function<bool(const TIconIdentifier&)> RequestInfo;
  std::function<void(TServerIconFileData)> RequestFile;
};

class TFileIconManager {
 public:
  // Loads the table and drops the pieces that an earlier run left. A failure is reported and leaves what was loaded.
  explicit TFileIconManager(TIconServerRequests a_Requests = {});
  // Writes the table.
  ~TFileIconManager();
  TFileIconManager(const TFileIconManager&) = delete;
  TFileIconManager& operator=(const TFileIconManager&) = delete;

  // For the three messages above; any other is ignored. Nothing escapes.
  void ProcessMessage(TMessage& a_Message);
  void HandleRequestIconToServer(const TIconIdentifier& a_irRequest);

  const std::vector<std::unique_ptr<TServerIconFileData>>& Entries() const { return m_lstLogoInfos; }

  static std::string InfoFilePath();
  static std::string OldInfoFilePath();
  static std::string TempFolder();
  // With a trailing separator: "database/asseticon/Company/SVG/32x32/Colored/" under the data folder.
  static std::string GetIconFolder(TIconType a_Type, TIconFormat a_Format, TIconDimension a_Dimension,
                                   TIconTheme a_Theme);
  static std::string GetIconFolderOf(const TServerIconFileData& a_Info);

 private:
  void LoadIconInfos();
  void WriteOnInfoFile();
  TServerIconFileData* FindIconInfo(const std::string& a_strName, TIconType a_Type, TIconFormat a_Format,
                                    TIconDimension a_Dimension, TIconTheme a_Theme, const std::string& a_strResource);
  bool IsIconUpToDate(const TServerIconFileData& a_ServerInfo, const TServerIconFileData& a_Entry,
                      bool& a_bResourceMatch) const;
  void HandleIconInfoData(TServerIconFileData a_Info);
  void HandleIconFileData(TServerIconProcessData a_Piece);
  void HandleIconError(const TServerIconFileData& a_Info);
  void LoadIconAndNotify(const std::string& a_strPath, const std::string& a_strIcon, TIconType a_Type,
                         TIconFormat a_Format, TIconDimension a_Dimension, TIconTheme a_Theme);
  void ReplaceEntry(TServerIconFileData a_Info);

  TIconServerRequests m_Requests;
  std::vector<std::unique_ptr<TServerIconFileData>> m_lstLogoInfos;
};

// The info file's form, for the store and the tests.
TBytes EncodeIconInfoFile(const std::vector<std::unique_ptr<TServerIconFileData>>& a_lstEntries);
// Throws on a cut or damaged file; an unknown version or a count of 0 or less gives no entries.
std::vector<std::unique_ptr<TServerIconFileData>> DecodeIconInfoFile(TByteSpan a_File);
std::vector<std::unique_ptr<TServerIconFileData>> DecodeOldIconInfoFile(TByteSpan a_File, TDateTime a_dtNow);

}  // namespace velmar

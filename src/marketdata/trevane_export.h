// Writes the trades and tiny books of chosen assets to one CSV file per asset and day, for outside tools to follow.
// Each market-data session owns one and uses it on its client thread. Failures are reported and go no further.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/book_records.h"
#include "model/market/serie_items.h"
#include "platform/files.h"

namespace velmar {

// The stored configuration: "1" when the export writes, the folder, then one asset a line in its file-name form.
struct TTrevaneConfig {
  bool bActive = false;
  std::string strDir;
  std::vector<TAssetIdentifier> lstAssets;
};
// Lines that are missing read as empty; an asset line that names no asset is passed over.
TTrevaneConfig ReadTrevaneConfig(TByteSpan File);
std::string BuildTrevaneConfig(const TTrevaneConfig& Config);
// An asset's export file of the day: always inside the folder, whether or not the folder ends in a separator. Without
// a folder there is none (empty).
std::string TrevaneExportFilePath(std::string_view strDir, const TAssetIdentifier& AssetID, std::string_view strDate);

class TTrevaneExport {
 public:
  // Reads the stored configuration.
  TTrevaneExport();
  ~TTrevaneExport();

  bool Active() const { return m_bActive; }

  // The lines are "1" or "0", the folder, and the assets of that exchange.
  void RefreshConfig(std::span<const std::string> lines, std::uint8_t nExchange);

  void AddNewCotation(const TAssetIdentifier& AssetID, const IntraSignal& trade);
  void AddNewTinyBook(const NewTinyBookSignal& tinyBook);

 private:
  struct TTickerFile {
    TAssetIdentifier AssetID;
    std::string strFilePath;
    std::optional<TFile> txtFile;  // absent while it cannot be opened
    std::string strBuffer;
    bool bLoaded = false;
    TDateTime dtLastWriteTime = 0;

    void Open();
    void Flush();
  };

  void ReadFileFromDisc();
  void SaveFileToDisc();
  void ApplyHeader(bool bActive, std::string strDir);
  void ReplaceAssets(std::span<const std::string> assets, std::uint8_t nExchange);
  TTickerFile& AddItem(const TAssetIdentifier& AssetID);
  void RemoveItems(std::string_view operation, auto shouldGo);
  void CloseAllFiles();
  TTickerFile* FindItem(const TAssetIdentifier& AssetID);
  static void WriteLine(TTickerFile& file, std::string_view line);

  const std::string m_strTrevaneFilePath;
  bool m_bActive = false;
  std::string m_strDir;
  std::string m_strDate;
  std::vector<TTickerFile> m_lstFiles;
};

}  // namespace velmar

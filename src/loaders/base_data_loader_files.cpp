// What the data loader keeps between runs: market hours, the synthetic assets and the marks of imported assets.
#include <fmt/format.h>

#include "assets/record_frames.h"
#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/registry_config.h"
#include "core/user_folder.h"
#include "loaders/base_data_loader.h"
#include "loaders/loader_files.h"
#include "logging/silent_error.h"
#include "model/calendar/market_hours.h"
#include "model/ports/market_data_feed.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace velmar {
namespace {

constexpr TRecordLengths c_SyntheticRecordLengths{.nMin = 11, .nMax = 10'240};

std::string SyntheticAssetsPath() { return GetUserDirPath() + "SyntheticAssetListV3.dat"; }

std::string MarketHoursFolder(bool bVersion2) {
  return JoinPath(GetUserDirPath(), bVersion2 ? c_strMarketHoursV2Folder : c_strMarketHoursFolder);
}

std::optional<TAssetIdentifier> ReadSyntheticAsset(TByteSpan payload) {
  TByteReader in(payload);
  TAssetIdentifier AssetID;
  const bool whole = Guarded(
      [&] {
        AssetID.nBolsa = StrToBolsa(in.Text(Str16));
        AssetID.ftFeed = static_cast<TFeedType>(in.Byte());
        AssetID.strTicker = in.Text(Str16);
      },
      [](const std::string&) {});
  return whole ? std::optional(AssetID) : std::nullopt;
}

void WriteSyntheticAsset(TByteWriter& out, const TAssetIdentifier& AssetID) {
  WriteFramedRecord(out, [&] {
    out.Text(BolsaToStr(AssetID.nBolsa), LowByteStr16);
    out.Byte(Ord(AssetID.ftFeed));
    out.Text(AssetID.strTicker, LowByteStr16);
  });
}

void ForgetImportsWithoutExchange() {
  const TRegistryKey imports(RegistryKeys().strConsistency);
  for (const std::string& name : imports.ValueNames()) {
    const std::uint8_t exchange = TAssetIdentifier::FromString2(name).nBolsa;
    if (exchange == 0 || exchange == ' ') imports.DeleteValue(name);
  }
}

void ParseMarketHours(TCustomAfterDateManager& sessions, std::uint8_t exchange, std::string_view text, bool version2) {
  version2 ? sessions.ParseMarketHoursFileV2(exchange, text) : sessions.ParseMarketHoursFile(exchange, text);
}

}  // namespace

void LoadMarketHoursFiles(TCustomAfterDateManager& Sessions, std::string_view strClass) {
  const std::string where = fmt::format("{}.LoadMarketHours", strClass);
  const std::lock_guard lock(g_csMarketHoursFiles);
  for (const bool version2 : {false, true}) {
    const std::string folder = MarketHoursFolder(version2);
    if (!DirectoryExists(folder)) continue;
    AppendLogVelmar("{}: ReadFile={}", where, folder);
    for (const TFileInfo& file : ListFiles(folder, "*.dat")) {
      Guarded(where, [&] {
        const std::uint8_t exchange = StrToBolsa(ChangeFileExt(file.strName, ""));
        ParseMarketHours(Sessions, exchange, MarketHoursFileText(ReadFileBytes(file.strPath)), version2);
      });
    }
  }
  AppendLogVelmar("{} Success", where);
}

std::string MarketHoursFileText(TByteSpan File) { return Join(DecodeTextLines(File), "\r\n"); }

void CleanConsistencyKeys() {
  Guarded(ForgetImportsWithoutExchange, [](const std::string&) {});
}

void TBaseDataLoader::LoadMarketHours() { LoadMarketHoursFiles(m_AfterDateManager, "TBaseDataLoader"); }

void TBaseDataLoader::ReloadAfterFile(std::uint8_t nExchange, const std::string& strData, std::uint16_t nVersion) {
  AppendLogVelmar("TBaseDataLoader.ReloadAfterFile: Exchange={} version={}", BolsaToStr(nExchange), nVersion);
  const bool version2 = nVersion != 0;
  GuardedSilent("TBaseDataLoader.HandleReloadAfterFile: Error=", [&] {
    ParseMarketHours(m_AfterDateManager, nExchange, strData, version2);
    // A name of one digit would be read back as that character.
    const std::string path = JoinPath(MarketHoursFolder(version2), fmt::format("{:02}.dat", nExchange));
    const std::lock_guard lock(g_csMarketHoursFiles);
    ReplaceFile(path, "\xEF\xBB\xBF" + strData, TReplaceMode::rmCache);
    AppendLogVelmar("TBaseDataLoader.ReloadAfterFile: SaveFilePath={}", path);
  });
}

void TBaseDataLoader::LoadPaperList() {
  AppendLogVelmar(
      "TBaseDataLoader.LoadPaperList: Start | FirstLogin=False RestoreAssetIDList=False ReloadDefault=False");
  Guarded("TBaseDataLoader.LoadPaperList", [] { ForceDirectories(GetUserDirPath() + "database/assets"); });
  CleanConsistencyKeys();
  AppendLogVelmar("TBaseDataLoader.LoadPaperList: End | NovadaxInOutCase=False");
}

void ReadSyntheticAssetFile(TByteSpan File, const std::function<void(const TAssetIdentifier&)>& Take) {
  if (File.empty()) return;
  ScanFramedRecords(File.subspan(1), c_SyntheticRecordLengths, [&](TByteSpan payload) {
    const auto AssetID = ReadSyntheticAsset(payload);
    if (!AssetID) return TRecordVerdict::NotARecord;
    Take(*AssetID);
    return TRecordVerdict::Taken;
  });
}

TBytes BuildSyntheticAssetFile(const std::unordered_set<TAssetIdentifier>& Assets) {
  TByteWriter out;
  out.Byte(0);  // the file's version
  for (const TAssetIdentifier& AssetID : Assets) WriteSyntheticAsset(out, AssetID);
  return out.Take();
}

void TBaseDataLoader::LoadSyntheticAssetsFromFile() {
  DeleteFile(GetUserDirPath() + "SyntheticAssetList.dat");
  const std::string path = SyntheticAssetsPath();
  if (!FileExists(path)) return;

  Guarded(
      [&] {
        ReadSyntheticAssetFile(ReadFileBytes(path), [this](const TAssetIdentifier& AssetID) {
          m_lstSyntheticAsset.insert(AssetID);
          if (IMarketDataFeed* feed = g_MarketDataFeed) feed->AddSyntheticAsset(AssetID);
        });
      },
      [&](const std::string& error) {
        const std::string text = "TBaseDataLoader.LoadSyntheticAssetsFromFile : Error=" + error;
        AppendLogError(text);
        TExceptionObject::SilentException(this, text + " Path=" + path);
      });
}

void TBaseDataLoader::SaveSyntheticAssetsToFile() const {
  Guarded(
      [this] {
        if (m_lstSyntheticAsset.empty()) {
          DeleteFile(SyntheticAssetsPath());
          return;
        }
        ReplaceFile(SyntheticAssetsPath(), BuildSyntheticAssetFile(m_lstSyntheticAsset));
      },
      [](const std::string&) {});
}

}  // namespace velmar

/*
 * Keeps an open file and a text buffer for each exported asset, and appends a CSV line for each
 * trade or tiny book of those assets while the export is active. The settings come from disk at
 * construction and from RefreshConfig later. Both ways go through ApplyHeader before any AddItem,
 * because an item's path is built once from the folder and date set there. Lines collect in the
 * buffer until WriteLine finds them due, and RemoveItems writes out the remainder before an item
 * goes.
 */
#include "marketdata/trevane_export.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/translator.h"
#include "core/user_folder.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

namespace velmar {
namespace {

constexpr std::size_t c_nHeaderLines = 2;
// A buffer of this many bytes is written at once, without waiting for the interval.
constexpr std::size_t c_nBufferSize = 2048;
constexpr std::int64_t c_nFlushInterval = 2000;  // milliseconds
constexpr std::string_view c_strUtf8Mark = "\xEF\xBB\xBF";

// The date and time patterns and the words for the book sides come from this translation group, so
// the look of the file follows it.
const std::string& ExportText(std::string_view key) { return Translate("TrevaneExportU", key); }

std::string TimeText(TDateTime time) { return FormatDateTime(ExportText("Time"), time); }

std::string PriceText(double price) { return Format("%.2f", price); }

}  // namespace

TTrevaneConfig ReadTrevaneConfig(TByteSpan File) {
  auto lines = DecodeTextLines(File);
  // Padding guarantees the flag and the folder, so the indexing and the subspan below stay in
  // range. An empty file gives an inactive export without folder or assets.
  lines.resize(std::max(lines.size(), c_nHeaderLines));
  TTrevaneConfig config{.bActive = lines[0] == "1", .strDir = lines[1]};
  for (const auto& line : std::span(lines).subspan(c_nHeaderLines)) {
    if (const auto asset = TAssetIdentifier::FromString(line); !asset.IsClear()) config.lstAssets.push_back(asset);
  }
  return config;
}

// Writes the lines in the order in which ReadTrevaneConfig takes them, so the two must change
// together.
std::string BuildTrevaneConfig(const TTrevaneConfig& Config) {
  auto text = fmt::format("{}\r\n{}\r\n", Config.bActive ? 1 : 0, Config.strDir);
  for (const auto& asset : Config.lstAssets) text += asset.ToFileName() + "\r\n";
  // Without the mark the file would be read back as Windows-1252.
  if (!IsAscii(text)) text.insert(0, c_strUtf8Mark);
  return text;
}

// The ticker is escaped, so that it cannot name a folder; the date comes from our own pattern.
std::string TrevaneExportFilePath(std::string_view strDir, const TAssetIdentifier& AssetID, std::string_view strDate) {
  if (strDir.empty()) return {};
  return JoinPath(strDir, fmt::format("{}_{}.csv", EscapeFileName(AssetID.strTicker), strDate));
}

// Leaves txtFile absent when there is no path. Append mode lets a second run on the same day
// continue the file.
void TTrevaneExport::TTickerFile::Open() {
  if (strFilePath.empty()) return;
  if (const auto folder = ExtractFilePath(strFilePath); !folder.empty()) ForceDirectories(folder);
  txtFile.emplace(strFilePath, TFileMode::fmAppend);
}

void TTrevaneExport::TTickerFile::Flush() {
  // The buffer is emptied before the write starts, so a failed write is not repeated with the next
  // flush. Without an open file the text stays where it is.
  if (txtFile && !strBuffer.empty()) txtFile->Write(std::exchange(strBuffer, {}));
}

TTrevaneExport::TTrevaneExport() : m_strTrevaneFilePath(GetUserDirPath() + "trevaneexportdata.dat") {
  GuardedSilent("TTrevaneExport.ReadFileFromDisc: ", [this] { ReadFileFromDisc(); });
}

TTrevaneExport::~TTrevaneExport() { CloseAllFiles(); }

// The predicate is asked twice for each item, once to flush and once to erase, so it must answer
// the same both times. Each flush has its own guard, so one failure does not keep the others from
// being written. Erasing shifts the list and invalidates pointers into it.
void TTrevaneExport::RemoveItems(std::string_view operation, auto shouldGo) {
  for (auto& file : m_lstFiles) {
    if (shouldGo(file)) GuardedSilent(operation, [&] { file.Flush(); });
  }
  std::erase_if(m_lstFiles, shouldGo);
}

void TTrevaneExport::CloseAllFiles() {
  RemoveItems("TTrevaneExport.CloseAllFiles: ", [](const TTickerFile&) { return true; });
}

void TTrevaneExport::ReadFileFromDisc() {
  if (!FileExists(m_strTrevaneFilePath)) return;
  TTrevaneConfig config = ReadTrevaneConfig(ReadFileBytes(m_strTrevaneFilePath));
  ApplyHeader(config.bActive, std::move(config.strDir));
  // The header stays applied when the folder is missing; only the items are not created.
  if (m_strDir.empty() || !DirectoryExists(m_strDir)) return;
  for (const auto& asset : config.lstAssets) AddItem(asset).bLoaded = true;
}

void TTrevaneExport::SaveFileToDisc() {
  TTrevaneConfig config{.bActive = m_bActive, .strDir = m_strDir};
  for (const auto& file : m_lstFiles) config.lstAssets.push_back(file.AssetID);
  GuardedSilent("TTrevaneExport.SaveFileToDisc: ",
                [&] { ReplaceFile(m_strTrevaneFilePath, BuildTrevaneConfig(config)); });
}

// The date is taken here, from the server's clock, and not for each line. Items created afterwards
// use it until the next header.
void TTrevaneExport::ApplyHeader(bool bActive, std::string strDir) {
  m_bActive = bActive;
  m_strDir = std::move(strDir);
  m_strDate = FormatDateTime(ExportText("Date"), GetServerDateTime());
}

void TTrevaneExport::RefreshConfig(std::span<const std::string> lines, std::uint8_t nExchange) {
  // This ends the export for the current run only; the stored configuration stays.
  if (lines.size() < c_nHeaderLines) {
    CloseAllFiles();
    m_bActive = false;
    m_strDir.clear();
    m_strDate.clear();
    return;
  }
  const auto assets = lines.subspan(c_nHeaderLines);
  // Existing items keep the path they were created with, so a new folder means closing them and
  // letting ReplaceAssets build them again. The comparison needs the old folder and must come
  // before ApplyHeader.
  if (!assets.empty() && lines[1] != m_strDir) CloseAllFiles();
  ApplyHeader(lines[0] == "1", lines[1]);
  ReplaceAssets(assets, nExchange);
  // The stored asset list is taken from the items, so saving has to follow the replacement.
  SaveFileToDisc();
}

// Touches only the items of this exchange. If it holds A and B and the lines name B and C, A is
// flushed and dropped, B keeps its file and buffer, and C is added.
void TTrevaneExport::ReplaceAssets(std::span<const std::string> assets, std::uint8_t nExchange) {
  RemoveItems("TTrevaneExport.DeleteItem: ", [&](const TTickerFile& file) {
    return file.AssetID.nBolsa == nExchange && std::ranges::count(assets, file.AssetID.ToFileName()) == 0;
  });
  for (const auto& line : assets) {
    const auto asset = TAssetIdentifier::FromString(line);
    if (!FindItem(asset)) AddItem(asset);
  }
}

// An item is kept even if its file does not open, and WriteLine tries again. The reference holds
// only until the list changes.
TTrevaneExport::TTickerFile& TTrevaneExport::AddItem(const TAssetIdentifier& AssetID) {
  auto& file = m_lstFiles.emplace_back();
  file.AssetID = AssetID;
  file.strFilePath = TrevaneExportFilePath(m_strDir, AssetID, m_strDate);
  file.dtLastWriteTime = Now();
  GuardedSilent("TTrevaneExport.AddItem: ", [&] { file.Open(); });
  return file;
}

TTrevaneExport::TTickerFile* TTrevaneExport::FindItem(const TAssetIdentifier& AssetID) {
  const auto file = std::ranges::find(m_lstFiles, AssetID, &TTickerFile::AssetID);
  return file == m_lstFiles.end() ? nullptr : &*file;
}

void TTrevaneExport::WriteLine(TTickerFile& file, std::string_view line) {
  const auto now = Now();
  if (!file.txtFile) file.Open();
  // Without a folder nothing is written, nor kept.
  if (!file.txtFile) return;
  // For an item not loaded from disk, the interval starts at its first line, so the quiet time
  // since its creation does not count.
  if (!std::exchange(file.bLoaded, true)) file.dtLastWriteTime = now;
  file.strBuffer += line;
  // Time is checked only when a line arrives. With lines at 0, 1500 and 2100 ms, the first two
  // wait and the third sends all three to the file.
  const bool isDue = MilliSecondsBetween(file.dtLastWriteTime, now) >= c_nFlushInterval;
  if (isDue) file.dtLastWriteTime = now;
  if (isDue || file.strBuffer.size() >= c_nBufferSize) file.Flush();
}

void TTrevaneExport::AddNewCotation(const TAssetIdentifier& AssetID, const IntraSignal& trade) {
  auto* file = m_bActive ? FindItem(AssetID) : nullptr;
  if (!file) return;
  GuardedSilent("TTrevaneExport.AddNewCotation: ", [&] {
    // The unary plus hands fmt a promoted copy of each number instead of the field itself.
    WriteLine(*file, fmt::format("{};Trade;{};{};{};{};{}\r\n", TimeText(trade.dtDate), PriceText(trade.dPrice),
                                 +trade.nQtd, +trade.nBuyAgent, +trade.nSellAgent, TradeTypeToStr(trade.TradeType)));
  });
}

// Stamped with the server's current time, and four columns long where a trade has seven; the
// second column tells the two apart.
void TTrevaneExport::AddNewTinyBook(const NewTinyBookSignal& tinyBook) {
  auto* file = m_bActive ? FindItem(tinyBook.AssetID) : nullptr;
  if (!file) return;
  GuardedSilent("TTrevaneExport.AddNewTinyBook: ", [&] {
    WriteLine(*file, fmt::format("{};{};{};{}\r\n", TimeText(GetServerDateTime()),
                                 ExportText(tinyBook.Side == TBookSide::bsBuy ? "Bid" : "Ask"),
                                 PriceText(tinyBook.dPrice), tinyBook.nQtd));
  });
}

}  // namespace velmar

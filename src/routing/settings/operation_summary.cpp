// The operation summary file: a byte, the save-password choice, then framed records of the key's length + 17 bytes:
// 0x02, the record's length (4 bytes), the key's length (2), the key, one byte per character, the quantity (8), the
// validity (1), 0x03. The loader scans past what does not frame a record.
#include "routing/settings/operation_summary.h"

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/log_name.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "routing/settings/order_entry_settings.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nRecordStart = 0x02;
constexpr std::uint8_t c_nRecordEnd = 0x03;
constexpr std::size_t c_nRecordOverhead = 17;
constexpr std::uint32_t c_nMaxRecordLength = 10'240;
constexpr std::size_t c_nMaxLoggedSummary = 200;

std::string SummaryFilePath() { return JoinPath(JoinPath(GetUserDirPath(), "roteamento"), "OpResume.dat"); }

}  // namespace

TOperationSummary::TOperationSummary(TOrderEntrySettings& OrderEntry) : m_OrderEntry(OrderEntry) {
  m_SaveSummaryTimer.SetInterval(3'600'000);
  m_SaveSummaryTimer.SetOnTimer([this] { OnSaveSummaryTimer(); });
}

void TOperationSummary::Close() {
  m_SaveSummaryTimer.SetEnabled(false);
  SaveOperationSummary();
}

void TOperationSummary::UpdateOperationSummary(const TAssetIdentifier& AssetID, TOrderValidity Validity,
                                               const TAccountDescription& AccountDesc, std::int64_t nQtd) {
  if (AccountDesc.bCorretoraIsTest) return;
  std::string key;
  {
    const std::lock_guard lock(m_csSummary);
    auto& [name, entry] = *EntryFor(AssetID);
    entry = {.nQtd = nQtd, .Validity = Validity};
    m_bUpdateSummary = true;
    key = name;
  }
  AppendLogRotOptional("TRotConfigManager.UpdateOperationSummary : AssetID={} NewQtd={} Validade={}", key, nQtd,
                       TLogName(Validity, ValidityToString));
}

// Orders mostly repeat the asset of the one before, so its entry is kept; entries are never erased, and equal
// identifiers have the same name.
TOperationSummary::TEntries::iterator TOperationSummary::EntryFor(const TAssetIdentifier& AssetID) {
  if (m_itLastAsset != m_lstAssets.end() && m_LastAssetID == AssetID) return m_itLastAsset;
  m_itLastAsset = m_lstAssets.try_emplace(AssetID.ToString()).first;
  m_LastAssetID = AssetID;
  return m_itLastAsset;
}

void TOperationSummary::OnSaveSummaryTimer() {
  {
    const std::lock_guard lock(m_csSummary);
    if (!m_bUpdateSummary) return;
  }
  SaveOperationSummary();
  {
    const std::lock_guard lock(m_csSummary);
    m_bUpdateSummary = false;
  }
  AppendLogRotOptional("TRotConfigManager.OnSaveSummaryTimer");
}

std::map<std::string, TOperationSummary::TOperationSummaryEntry> TOperationSummary::OperationSummary() const {
  const std::lock_guard lock(m_csSummary);
  return m_lstAssets;
}

void TOperationSummary::SaveOperationSummary() const {
  try {
    TByteWriter out;
    out.Byte(0);
    out.Boolean(m_OrderEntry.SavePassword());
    for (const auto& [key, entry] : OperationSummary()) {
      // The lengths count the stored bytes, one per character, not those of the text in memory.
      const std::string stored = Utf8ToAnsi(key);
      out.Byte(c_nRecordStart);
      out.UInt32(static_cast<std::uint32_t>(stored.size() + c_nRecordOverhead));
      out.Word(static_cast<std::uint16_t>(stored.size()));
      out.Bytes(AsBytes(stored));
      out.Int64(entry.nQtd);
      out.Byte(Ord(entry.Validity));
      out.Byte(c_nRecordEnd);
    }
    ReplaceFile(SummaryFilePath(), out.Written());
  } catch (...) {
    // The summary only spares the user some typing; a failed write is not worth a report.
  }
}

void TOperationSummary::LoadOperationSummary() {
  const std::string path = SummaryFilePath();
  if (!FileExists(path)) return;
  try {
    const TBytes content = ReadFileBytes(path);
    if (content.size() >= 2) m_OrderEntry.RestoreSavePassword(content[1] != 0);
    const TByteSpan rest = content.size() > 2 ? TByteSpan(content).subspan(2) : TByteSpan();
    std::size_t p = 0;
    while (rest.size() - p >= 5) {
      const std::uint32_t d = TByteReader(rest.subspan(p + 1, 4)).UInt32();
      if (rest[p] != c_nRecordStart || d > c_nMaxRecordLength) {
        ++p;
        continue;
      }
      // What runs past the end is a record cut short there, or no record at all: the scan goes on byte by byte.
      if (d > rest.size() - p) {
        ++p;
        continue;
      }
      // A record shorter than its own key and fields is no record, and the scan moves on by one byte.
      const std::size_t n = d >= 7 ? TByteReader(rest.subspan(p + 5, 2)).Word() : 0;
      if (d < 7 || d < n + c_nRecordOverhead || rest[p + d - 1] != c_nRecordEnd) {
        ++p;
        continue;
      }
      TByteReader record(rest.subspan(p + 7, d - 7));
      std::string key = record.Chars(n, TTextEncoding::Latin1);
      const std::int64_t quantity = record.Int64();
      const TOrderValidity validity{record.Byte()};
      if (key.find('_') == std::string::npos) key = TAssetIdentifier::FromString(key).ToString();
      std::size_t count = 0;
      {
        const std::lock_guard lock(m_csSummary);
        m_lstAssets.try_emplace(key, TOperationSummaryEntry{.nQtd = quantity, .Validity = validity});
        count = m_lstAssets.size();
      }
      if (count < c_nMaxLoggedSummary) {
        AppendLogRoteamento("TRotConfigManager.UpdateOperationSummary : Init AssetID={} NewQtd={} Validade={}", key,
                            quantity, ValidityToString(validity));
      }
      p += d;
    }
  } catch (...) {
    // An unreadable summary is as good as none.
  }
}

}  // namespace velmar

/*
 * Creates, finds and removes the adjustment records, and moves them between memory and the cache
 * file. The constructor fills the register from the file; lookups and server replies add records
 * later, and SaveToFile writes back those worth keeping. New records are made in FindAsset alone,
 * so its crypto rule covers file, server and callers alike. A change of view is stored here first
 * and then passed to the daemon.
 */
#include "calc/calc_adjust_manager.h"

#include <fmt/format.h>

#include "assets/record_frames.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/user_folder.h"
#include "platform/files.h"

namespace velmar {
namespace {

// A file of version 0 has neither this mark nor the version byte that follows it.
constexpr std::uint8_t c_nVersionMark = 0xFF;
constexpr std::uint8_t c_nFileVersion = 1;
// Shared by both directions: WriteAsset fills records up to it, and LoadFromFile gives it to the
// scan as the longest record.
constexpr std::int32_t c_nMaxRecordLength = 1024;

std::string AdjustFilePath() { return JoinPath(GetUserDirPath(), "NewAdjust.aju"); }

void WriteKey(TByteWriter& out, const TAssetIdentifier& AssetID) {
  out.Text(AssetID.strTicker, AnsiStr16);
  out.Text(BolsaToStr(AssetID.nBolsa), AnsiStr16);
  out.Write(AssetID.ftFeed);
}

// Version 0 holds the exchange as a single byte and no feed, which then keeps its default. Later
// versions hold the exchange as text, followed by the feed. The reads must follow the order of
// WriteKey.
TAssetIdentifier ReadKey(TByteReader& in, std::uint8_t version) {
  TAssetIdentifier key{.strTicker = in.Text(Str16)};
  key.nBolsa = version == 0 ? in.Byte() : StrToBolsa(in.Text(Str16));
  if (version > 0) key.ftFeed = in.Read<TFeedType>();
  return key;
}

// As many records as the events need. An event that fits into none ends the asset.
void WriteAsset(TByteWriter& out, const TCalcAdjustAsset& asset) {
  for (std::size_t next = 0; next < asset.AdjustCount();) {
    const std::size_t start = out.Position();
    const std::size_t first = next;
    WriteFramedRecord(out, [&] {
      WriteKey(out, asset.AssetID());
      // The bytes since the start count against the limit, key included: after 40 of them, 984
      // remain for events. The clamp keeps the unsigned subtraction from wrapping when the key
      // alone passes 1024.
      const std::size_t used = std::min<std::size_t>(out.Position() - start, c_nMaxRecordLength);
      next = asset.ToStream(out, c_nMaxRecordLength - used, first);
    });
    // Without progress the loop would never end. The rewind takes back the record that holds just
    // a key, and the records before it stay.
    if (next == first) return out.Rewind(start);
  }
}

}  // namespace

TCalcAdjustManager::TCalcAdjustManager(TCalcDaemon& a_Daemon) : m_Daemon(a_Daemon) {
  AppendLogMessages("TCalcAdjustManager     Creation Started");
  LoadFromFile();
  AppendLogMessages("TCalcAdjustManager     Creation Completed");
}

TCalcAdjustAsset* TCalcAdjustManager::FindAsset(const TAssetIdentifier& AssetID, bool bCreate) {
  if (m_Daemon.ExchangeManager().IsCripto(AssetID.nBolsa)) return nullptr;
  auto* asset = FindOrAdoptBlank(m_dicAssets, AssetID, [&](TCalcAdjustAsset& blank) { blank.SetAssetID(AssetID); });
  if (asset || !bCreate) return asset;
  return m_dicAssets.emplace(AssetID, std::make_unique<TCalcAdjustAsset>(AssetID, *this)).first->second.get();
}

TCalcAdjustAsset* TCalcAdjustManager::GetAdjustAsset(const TAssetIdentifier& AssetID) {
  TCalcAdjustAsset* asset = AssetID.IsClear() ? nullptr : FindAsset(AssetID, true);
  if (asset) asset->RequestHistory(false);
  return asset;
}

void TCalcAdjustManager::RemoveAsset(const TAssetIdentifier& AssetID) {
  const auto removed = m_dicAssets.extract(AssetID);  // kept to the end, because the argument may belong to it
  // Sent after the extraction, so a listener that looks the asset up no longer finds it. It goes
  // out even when there was nothing to remove.
  NotifyAssetListChange(AssetID, true);
}

void TCalcAdjustManager::NotifyAssetListChange(const TAssetIdentifier& AssetID, bool bRemoved) {
  NotifyAdjustSubscribers(m_lstSubscribers, "TCalcAdjustManager.NotifyAssetListChange",
                          [&](const auto& item) { item.pValue->AdjustAssetChange(AssetID, bRemoved); });
}

void TCalcAdjustManager::RequestAdjusts(const TAssetIdentifier& AssetID) {
  if (TCalcAdjustAsset* asset = FindAsset(AssetID, false)) asset->SendAdjusts(false);
}

void TCalcAdjustManager::AdjustHistory(const AdjustMessageResultRec& Result) {
  // A reply can come for an asset without a record, which is then created; for a crypto asset it
  // is dropped.
  if (auto* asset = FindAsset(Result.AssetID, true)) asset->AddAdjustList(Result.lstAdjusts, Result.nChecksum);
}

void TCalcAdjustManager::StartDataRequest(bool bReplay, TServerExchangeSpan arExchanges) {
  for (const auto& [id, asset] : m_dicAssets) {
    if (m_Daemon.ExchangeManager().IsReplay(id) == bReplay && m_Daemon.IsServedBy(arExchanges, id.nBolsa)) {
      asset->RequestHistory(false);
    }
  }
}

void TCalcAdjustManager::ChangeAdjustView(TShownAdjustments shown) {
  if (shown == m_Shown) return;
  // Set before the daemon is called, so that a recalculation that asks for GetAdjustFactor already
  // gets the new view.
  m_Shown = shown;
  m_Daemon.ChangeAdjustAssets(m_dicAssets);
  AppendLogVelmar("TCalcAdjustManager.ChangeAdjustView: Dividends={} Splits={}", BoolToLogText(shown.bShowDividends),
                  BoolToLogText(shown.bShowSplits));
}

std::int32_t TCalcAdjustManager::GetAdjustFactor(const TDataSerieIdentifier& DataSerieID) const {
  using enum TSerieLevel;
  if (DataSerieID.Level == lvPointFigure) return DataSerieID.Factor;
  const bool spansDays = IsOneOf(DataSerieID.Level, lvWeek, lvMonth, lvYear, lvVolume) ||
                         (DataSerieID.Level == lvDay && DataSerieID.Offset > 1);
  if (!spansDays) return 1;
  // A distinct value for each view, apart from the plain 1: 2 with nothing shown, 3 with
  // dividends, 4 with splits, 5 with both.
  return 2 + (m_Shown.bShowDividends ? 1 : 0) + (m_Shown.bShowSplits ? 2 : 0);
}

void TCalcAdjustManager::SaveToFile() const {
  const TStopwatch watch;
  int written = 0;
  const auto save = [&] {
    if (m_dicAssets.empty()) return void(DeleteFile(AdjustFilePath()));
    TByteWriter out;
    out.Byte(c_nVersionMark);
    out.Byte(c_nFileVersion);
    for (const auto& [id, asset] : m_dicAssets) {
      // Replay assets and those without events are left out. If that skips all of them, the file
      // holds just its two header bytes.
      if (asset->AdjustCount() == 0 || m_Daemon.ExchangeManager().IsReplay(id)) continue;
      WriteAsset(out, *asset);
      ++written;
    }
    ReplaceFile(AdjustFilePath(), out.Written(), TReplaceMode::rmCache);
  };
  // The file is only a cache: the server's checksum brings back whatever it lacks.
  Guarded(save, [&](const std::string&) { written = 0; });
  LogCalcPerformance(fmt::format("TCalcAdjustManager.SaveToFile Count={}", written), watch.ElapsedNanos());
}

void TCalcAdjustManager::LoadFromFile() {
  const TStopwatch watch;
  const std::string path = AdjustFilePath();
  const auto load = [&] {
    if (!FileExists(path)) return;
    const TBytes bytes = ReadFileBytes(path);
    TByteReader in(bytes, TShortRead::SkipToEnd);
    const bool hasHeader = in.Byte() == c_nVersionMark;
    const std::uint8_t version = hasHeader ? in.Byte() : 0;
    // Without the mark the first byte already belongs to a record, so the scan starts again at the
    // beginning of the file.
    ScanFramedRecords(hasHeader ? in.Rest() : TByteSpan(bytes), {.nMax = c_nMaxRecordLength}, [&](TByteSpan payload) {
      LoadRecord(payload, version);
      return TRecordVerdict::Taken;
    });
  };
  Guarded(load, [&](const std::string& error) {
    AppendLogError("TCalcAdjustManager.LoadFromFile: strPath={} Exception=\"{}\"", path, error);
  });
  LogCalcPerformance(fmt::format("TCalcAdjustManager.LoadFromFile Count={}", m_dicAssets.size()), watch.ElapsedNanos());
}

void TCalcAdjustManager::LoadRecord(TByteSpan payload, std::uint8_t nVersion) {
  TByteReader in(payload, TShortRead::SkipToEnd);
  const TAssetIdentifier key = ReadKey(in, nVersion);
  // A record that ends inside its key is skipped. An asset with many events comes in several
  // records, and each hands its events to the same object.
  if (in.Overran()) return;
  if (TCalcAdjustAsset* asset = FindAsset(key, true)) asset->FromStream(in.Rest());
}

}  // namespace velmar

/*
 * Holds the calculation thread's ticker information in one table, filled from a cache file of
 * framed records at the start and later from queued batches that a window message announces. A
 * loaded record and an update both end in AddTickerInfo, which marks the table as changed unless
 * the asset is a replay. SaveToFile acts only on that mark, and WriteFile leaves replay assets
 * out. The date of the newest batch goes to the registry after the file has been written, so the
 * date does not run ahead of the stored information.
 */
#include "loaders/calc_ticker_info_manager.h"

#include <fmt/format.h>

#include "assets/record_frames.h"
#include "assets/ticker_info_file.h"
#include "calc/calc_daemon.h"
#include "core/byte_writer.h"
#include "core/constant_texts.h"
#include "core/guarded.h"
#include "core/registry_config.h"
#include "loaders/calc_data_loader.h"
#include "loaders/loader_batches.h"
#include "logging/silent_error.h"
#include "platform/files.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nMaxRecordLength = 6'144;
// Counts queue items, each of which is a whole vector of tickers.
constexpr std::size_t c_nBatchesPerMessage = 100;
constexpr std::int64_t c_nSlowMessage = 100 * NanosPerMilli;
constexpr std::int32_t c_nMostFloatDigits = 16;

// On 'B', the fifth character of an option's ticker is its month: A to L for a call, M to X for a put.
void SetOptionSideFromTicker(TNewTickerInfo& info) {
  const std::string& ticker = info.AssetID.strTicker;
  // In ABCDM25 the character at index 4 is M, past L, so the flag becomes false. A shorter ticker,
  // or another character there, keeps the flag that the record brought.
  if (info.AssetID.nBolsa == 'B' && ticker.size() > 4 && InRange(ticker[4], 'A', 'X'))
    info.bBuyOption = ticker[4] <= 'L';
}

}  // namespace

TCalcTickerInfoManager::TCalcTickerInfoManager(TCalcDaemon& a_Daemon) : m_Daemon(a_Daemon) {
  AddHandleToDropBlacklist(m_Window.Handle());
  // Loading asks the daemon's exchange manager about each record, so the daemon must have it
  // before this object is built.
  LoadFromFile();
  AppendLogMessages("TCalcTickerInfoManager Handle:{}", m_Window.Handle());
  AppendLogMessages("TCalcTickerInfoManager Creation Completed");
}

TCalcTickerInfoManager::~TCalcTickerInfoManager() {
  RemoveHandleFromDropBlacklist(m_Window.Handle());
  SaveToFile();
}

TNewTickerInfo* TCalcTickerInfoManager::GetTicker(const TAssetIdentifier& AssetID) {
  const auto found = m_HashTickerInfo.find(AssetID);
  return found != m_HashTickerInfo.end() ? &found->second : nullptr;
}

TNewTickerInfo& TCalcTickerInfoManager::StoredOrDefault(const TAssetIdentifier& AssetID) {
  TNewTickerInfo& info = m_HashTickerInfo[AssetID];
  info.AssetID = AssetID;
  return info;
}

void TCalcTickerInfoManager::AddTickerInfo(TNewTickerInfo a_tiTickerInfo) {
  const TAssetIdentifier id = a_tiTickerInfo.AssetID;
  // An existing entry is replaced whole, so pointers from GetTicker stay valid but then show the
  // new information.
  m_HashTickerInfo.insert_or_assign(id, std::move(a_tiTickerInfo));
  if (!m_Daemon.ExchangeManager().IsReplay(id)) DataHasChanged();
}

void TCalcTickerInfoManager::SetIsInvalid(bool bIsInvalid, const TAssetIdentifier& AssetID, bool bFromServer) {
  TNewTickerInfo& info = StoredOrDefault(AssetID);
  info.bIsInvalid = bIsInvalid;
  // Once set, the mark stays: a later call with false does not clear it.
  info.bFromServer |= bFromServer;
  DataHasChanged();
}

void TCalcTickerInfoManager::MarkImported(const TAssetIdentifier& AssetID) {
  // The old flag decides, so marking an asset again causes no new save.
  if (!std::exchange(StoredOrDefault(AssetID).bImport, true)) DataHasChanged();
}

void TCalcTickerInfoManager::ProcessMessage(const TMessage& Message) {
  if (Message.ID() != WM_NEW_TICKER_INFO) return;
  const TStopwatch watch;
  Guarded([this] { ProcessNewTickerInfo(); }, [](const std::string&) {});
  LogIfSlow(
      watch, c_nSlowMessage,
      [&] { return "TCalcTickerInfoManager.ProcessMessage : " + GetWindowMessageName(Message.ID()); },
      PerformanceLogType::pltCalc);
}

void TCalcTickerInfoManager::ProcessNewTickerInfo() {
  DrainBatch(m_mhTickerInfoList, {.nItems = c_nBatchesPerMessage}, [this](std::vector<TInfoHistoryItem>& batch) {
    for (TInfoHistoryItem& item : batch) {
      if (item.nStatus == TInfoHistoryStatus::ihsUpdate) ApplyUpdate(std::move(item.TickerInfo));
    }
  });
  DataHasChanged();
  // The maximum keeps the date from moving back when the server's clock reads an earlier day.
  m_dtInfoHistory = std::max(m_dtInfoHistory, DateOf(m_Daemon.ServerClock(false)));
}

void TCalcTickerInfoManager::ApplyUpdate(TNewTickerInfo Info) {
  Info.bImport = Info.bIsInvalid = false;
  for (std::string* sector : {&Info.strSetor, &Info.strSubSetor, &Info.strSegmento}) {
    *sector = TranslateSectorName(*sector, false);
  }
  if (Info.bHistoric && Info.strNiceName.empty()) Info.strNiceName = Info.strDescription;
  // Must come before the next line, which moves Info away.
  m_Daemon.AssetManager().UpdateInfo(Info);
  AddTickerInfo(std::move(Info));
}

void TCalcTickerInfoManager::LoadFromFile() {
  bool loaded = false;
  const auto load = [&] {
    const auto path = ChooseTickerInfoFile();
    if (!path) return;
    ScanFramedRecords(ReadFileBytes(*path), {.nMax = c_nMaxRecordLength}, [this](TByteSpan payload) {
      auto info = FromStream(payload);
      // The first record that cannot be decoded ends the scan. Those taken before it stay in the
      // table.
      if (!info) return TRecordVerdict::Stop;
      SetOptionSideFromTicker(*info);
      AddTickerInfo(std::move(*info));
      return TRecordVerdict::Taken;
    });
    loaded = true;
  };
  Guarded(load, [this](const std::string&) {
    TExceptionObject::SilentException(this, "TCalcTickerInfoManager.LoadFromFile Failed");
  });
  // The date 0 says that no information is held.
  if (!loaded) SaveInfoHistory();
}

std::optional<TNewTickerInfo> TCalcTickerInfoManager::FromStream(TByteSpan payload) const {
  const int version = payload.empty() ? 0 : payload.front();
  std::optional<TNewTickerInfo> info;
  GuardedSilent(fmt::format("TCalcTickerInfoManager.FromStream Failed Versão: {} Erro: ", version),
                [&] { info = DecodeTickerInfo(payload, TStoredFromServer::Keep); });
  if (!info) return info;

  info->atAtivoType = AtivoTypeFromTickerInfo(*info, m_Daemon.ExchangeManager());
  if (std::int32_t& digits = info->nTickSizeDenominator; !InRange(digits, -c_nMostFloatDigits, c_nMostFloatDigits)) {
    // The record is kept: std::exchange stores 2 and gives the old value to the message, so 17
    // digits are logged as 17 and held as 2.
    TExceptionObject::SilentException(
        this, fmt::format("TTickerInfoManager.FromStream: FloatDigits = {} Asset: {} Version: {}",
                          std::exchange(digits, 2), info->AssetID.ToString(), version));
  }
  return info;
}

void TCalcTickerInfoManager::SaveToFile() {
  // A failed write leaves m_bNeedSave set, so the next call tries again.
  if (!m_bNeedSave || !Guarded("TCalcTickerInfoManager.SaveToFile", [this] { WriteFile(); })) return;
  m_bNeedSave = false;
  // Loading also marks the table as changed. Without a batch since the start the date is still 0
  // here, and writing it would erase the registry's date.
  if (m_dtInfoHistory > 0) SaveInfoHistory();
}

void TCalcTickerInfoManager::WriteFile() const {
  if (m_HashTickerInfo.empty()) return void(DeleteFile(TickerInfoFilePath()));
  TByteWriter out;
  for (const auto& entry : m_HashTickerInfo) {
    if (m_Daemon.ExchangeManager().IsReplay(entry.first)) continue;
    WriteFramedRecord(out, [&] { EncodeTickerInfo(out, entry.second); });
  }
  // The records are built in memory first, so an exception while encoding leaves the old file
  // untouched.
  ReplaceFile(TickerInfoFilePath(), out.Written(), TReplaceMode::rmCache);
}

void TCalcTickerInfoManager::SaveInfoHistory() const {
  Guarded("TCalcTickerInfoManager.SaveInfoHistory",
          [this] { TRegistryKey(RegistryKeys().strImport).WriteDouble("InfoHistory", m_dtInfoHistory); });
}

}  // namespace velmar

// Shared replay rooms. While the user is a client of a room, its list of assets is mirrored into the entries: the
// i-th room asset stands for the i-th entry, and the two are in step while they have the same replay id.

#include <fmt/format.h>

#include "loaders/base_data_loader.h"
#include "model/ports/data_manager.h"
#include "model/ports/market_data_feed.h"
#include "periphery/replay/replay_manager.h"
#include "platform/clock.h"

namespace velmar {
namespace {

// The progress of a room asset whose jump this client has still to apply.
constexpr std::int32_t c_nPendingJump = 101;
constexpr std::int32_t c_nLoaded = 100;

enum class TRoomAction : std::uint8_t { Enter = 1, Leave, Close };

}  // namespace

void TReplayManager::ReplayRoomRequestResult(const ReplayRoomRequestResultRec& R) {
  if (R.bResult) {
    m_strReplayRoomID = R.strID;
    m_bReplayRoomClient = true;
    m_bRoomAdded = true;
  } else {
    m_strReplayRoom.clear();
    m_strReplayRoomID.clear();
  }
}

void TReplayManager::ReplayRoomActionResult(const ReplayRoomActionResultRec& R) {
  if (!R.bResult) return;
  const auto action = static_cast<TRoomAction>(Ord(R.Action));
  if (action == TRoomAction::Enter) {
    m_strReplayRoomID = R.strRoomID;
    m_bReplayRoomClient = true;
  } else if (action == TRoomAction::Leave || action == TRoomAction::Close) {
    ReplayRoomAssetListResult({});
    m_strReplayRoom.clear();
    m_strReplayRoomID.clear();
  }
}

void TReplayManager::ReplayRoomStatusResult(const ReplayRoomStatusResultRec& S) {
  m_strReplayRoom = S.strRoomName;
  m_strReplayRoomID = S.strRoomID;
  // Leaving empties the list while the client flag still holds, which takes every mirrored entry off.
  if (m_strReplayRoomID.empty()) ReplayRoomAssetListResult({});
  m_bReplayRoomClient = S.bClient;
}

void TReplayManager::ReplayRoomListResult(std::vector<ReplayRoomListItem> L) { m_lstReplayRooms = std::move(L); }

void TReplayManager::ReplayRoomClientListResult(std::vector<ReplayRoomClientItem> L) {
  m_lstReplayRoomClients = std::move(L);
}

void TReplayManager::ReplayRoomAssetListResult(std::vector<ReplayRoomAssetItem> L) {
  std::int32_t pendingJump = -1;
  if (m_lstReplayRoomAssets) {
    for (const auto& item : *m_lstReplayRoomAssets) {
      if (item.nProgress == c_nPendingJump) pendingJump = item.nReplayID;
    }
  }
  auto& items = m_lstReplayRoomAssets.emplace(std::move(L));
  if (!m_bReplayRoomClient) return;

  for (std::size_t i = 0; i < items.size(); ++i) {
    auto& item = items[i];
    if (item.nReplayID == pendingJump) item.nProgress = c_nPendingJump;
    MirrorRoomAsset(i, item);
  }
  RemoveExtraRoomEntries(items.size());
}

void TReplayManager::ReportRoomStatus(const ActiveReplayRec& entry, const ReplayRoomAssetItem& item) {
  const ReplayStatusResultRec status{.nExchange = entry.TranslatedAssetID.nBolsa,
                                     .nReplayID = entry.nReplayID,
                                     .Status = item.Status,
                                     .nProgress = item.nProgress,
                                     .nSpeed = item.nSpeed};
  m_Controller->ReplayStatusResult(status, false);
}

void TReplayManager::MirrorRoomAsset(std::size_t index, ReplayRoomAssetItem& item) {
  if (index >= m_lstAssets.size()) return AddRoomEntry(item);
  auto& entry = *m_lstAssets[index];
  if (entry.nReplayID != item.nReplayID) return;
  entry.Status = item.Status;
  entry.nSpeed = item.nSpeed;
  ReportRoomStatus(entry, item);
  if (item.nProgress >= 1 && item.nProgress <= 99 && entry.dtGoToStart == 0) {
    if (const auto position = AssetPosition(entry)) entry.dtGoToStart = *position;
  } else if (item.nProgress == c_nPendingJump) {
    item.nProgress = c_nLoaded;
    // A jump that this client started waits for the next list or replay signal while the asset has not moved on yet;
    // without a start of its own there is nothing to wait for.
    if (entry.dtGoToStart != 0 && !FinishRoomJump(entry)) item.nProgress = c_nPendingJump;
  }
}

// True when the series were asked for from the jump's start.
bool TReplayManager::FinishRoomJump(ActiveReplayRec& entry) {
  if (entry.dtGoToStart == 0) return false;
  const auto position = AssetPosition(entry);
  if (!position) return false;
  entry.dtGoToEnd = *position;
  if (CompareDateTimeMS(entry.dtGoToEnd, entry.dtGoToStart) <= 0) return false;
  if (IDataManager* data = g_DataManager) data->RequestAllDataSeries(entry.TranslatedAssetID, entry.dtGoToStart, 0);
  entry.dtGoToStart = 0;
  entry.dtGoToEnd = 0;
  return true;
}

void TReplayManager::AddRoomEntry(const ReplayRoomAssetItem& item) {
  auto& entry = *m_lstAssets.emplace_back(
      std::make_unique<ActiveReplayRec>(ActiveReplayRec{.TranslatedAssetID = item.TranslatedAssetID,
                                                        .OriginalAssetID = item.OriginalAssetID,
                                                        .nReplayID = item.nReplayID,
                                                        .bActive = true,
                                                        .dtReplayDate = item.dtReplayDate,
                                                        .RefAssetID = item.RefAssetID,
                                                        .Status = item.Status,
                                                        .nSpeed = item.nSpeed}));
  m_dtReplaySignal = SessionStartOf(entry);
  m_dtReplaySignalRcvd = Now();
  AddAssetToDB(entry);
  if (IDataManager* data = g_DataManager) data->RequestAllDataSeries(entry.TranslatedAssetID, ReplayClock(), 0);
  PublishReplayClock();
  m_Controller->ReplayRoomAssetResult(entry);
  ReportRoomStatus(entry, item);
}

void TReplayManager::RemoveExtraRoomEntries(std::size_t count) {
  while (m_lstAssets.size() > count) {
    const auto& entry = *m_lstAssets.back();
    const auto survivor = SurvivorAsset(entry);
    if (TBaseDataLoader* loader = g_DataLoader) loader->RemoveAsset(entry.TranslatedAssetID, survivor, true);
    if (auto* hub = g_MarketDataFeed.load())
      hub->RemoveAssetIDTranslation(entry.OriginalAssetID, entry.TranslatedAssetID);
    m_lstAssets.pop_back();
  }
}

void TReplayManager::CheckPendingRoomJumps() {
  if (!m_lstReplayRoomAssets) return;
  auto& items = *m_lstReplayRoomAssets;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].nProgress != c_nPendingJump) continue;
    items[i].nProgress = c_nLoaded;
    if (i >= m_lstAssets.size()) continue;
    auto& entry = *m_lstAssets[i];
    if (entry.nReplayID != items[i].nReplayID || entry.dtGoToStart == 0 || !AssetPosition(entry)) continue;
    if (!FinishRoomJump(entry)) m_Controller->ReplayIntraProgress(entry.nReplayID, c_nLoaded);
    entry.dtGoToStart = 0;
    entry.dtGoToEnd = 0;
  }
}

}  // namespace velmar

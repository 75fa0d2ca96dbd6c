// Market replay on the library's side: one entry per replayed asset, the results of the replay connection, the
// replay clock, shared replay rooms, and the questions that routing, accounts and positions ask about replays. The
// start-up sequence owns the only one; everything runs on the connector thread, and the replay connection reaches it
// by posting to its window (g_ReplayManagerHandle):
//
//   WM_DOWNLOADED_INTRA_REPLAY_PROGRESS   std::int32_t percent, TAssetIdentifier
//   WM_REPLAY_REQUEST_RESULT              ReplayRequestResultRec
//   WM_REPLAY_ACTION_RESULT               TReplayActionRequestResultRec
//   WM_REPLAY_STATUS_RESULT               ReplayStatusResultRec
//   WM_REPLAY_AVAILABLE_RESULT            DaysRequestResultRec
//   WM_REPLAY_ROOM_REQUEST_RESULT         ReplayRoomRequestResultRec
//   WM_REPLAY_ROOM_ACTION_RESULT          ReplayRoomActionResultRec
//   WM_REPLAY_ROOM_STATUS_RESULT          ReplayRoomStatusResultRec
//   WM_REPLAY_ROOM_LIST_RESULT            std::vector<ReplayRoomListItem>
//   WM_REPLAY_ROOM_CLIENT_LIST_RESULT     std::vector<ReplayRoomClientItem>
//   WM_REPLAY_ROOM_ASSET_LIST_RESULT      std::vector<ReplayRoomAssetItem>
//   WM_REPLAY_REQUEST_TIMER               nothing
//   WM_REPLAY_OFFERBOOK_NOTIFICATION      nothing; the manager posts it to itself
//
// The library starts no replay and joins no room: it follows what the replay connection reports and what the
// controller passes in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mailboxes.h"
#include "core/subscriber_list.h"
#include "model/market/replay_records.h"
#include "model/ports/replay_manager.h"
#include "net/login/login_listeners.h"
#include "periphery/replay/replay_controller.h"

namespace velmar {

class TRoteamentoManager;
class TReplayManager;

// Told of every jump back, with the jump.
class IReplayNotifiable {
 public:
  virtual void ReplayActionChange(TReplayManager& sender, const ReplayActionRec& action) = 0;

 protected:
  ~IReplayNotifiable() = default;
};

// Whatever shows a replay to the user and can end it.
class IReplayView {
 public:
  virtual void StopReplay(bool bForce) = 0;

 protected:
  ~IReplayView() = default;
};

// An offer that a file named, to jump to.
struct TOfferImportCSV {
  std::int64_t nOfferID = 0;
  std::string strAsset;
  TDateTime dtDay = 0;
};

class TReplayManager final : public IReplayManager, public IServerConnectionNotifiable {
 public:
  using TEntries = std::vector<std::unique_ptr<ActiveReplayRec>>;

  // Publishes its window and subscribes to the connection states of the login manager, when there is one. Routing is
  // where the start-up publishes the routing manager, read when used, since the manager comes and goes on its own.
  explicit TReplayManager(TRoteamentoManager* const& Routing);
  ~TReplayManager();
  TReplayManager(const TReplayManager&) = delete;
  TReplayManager& operator=(const TReplayManager&) = delete;

  TWindowHandle Handle() const { return m_Window.Handle(); }

  // replay_manager.cpp: entries and actions.

  // False, with the reason in strMessage, when the action is refused; nothing is then sent.
  bool ReplayAction(std::int32_t nReplayID, TReplayAction Action, std::int32_t nSpeed, TDateTime dtDate,
                    std::string& strMessage, std::int32_t nAgentID = -1);
  void ReplayStatus(std::uint8_t nBolsa, std::int32_t nReplayID);
  // Null for an unknown id. Valid until the entry is removed.
  ActiveReplayRec* GetReplay(std::int32_t nReplayID) const;
  bool HasActiveReplay() override;
  bool HasActiveReplay(const TAssetIdentifier& AssetID, bool bFromRef) override;
  bool GetReplayDate(const TAssetIdentifier& AssetID, TDateTime& dtDate) override;
  void ReplayIntraProgress(const TAssetIdentifier& AssetID, std::int32_t nProgress);
  // The factor of a speed code: -5 is half the speed, 2 twice.
  static double CalcRealSpeed(std::int32_t nSpeed);
  // Takes every replay off the platform.
  void ClearlstAssets();
  void StopReplay();
  void AddReplaySubscriber(IReplayNotifiable* a_Notifiable);
  void RemoveReplaySubscriber(IReplayNotifiable* a_Notifiable);
  void ServerConnectionChange(TConnectionState state, std::int32_t clientIndex, BrivantoServiceType service) override;

  // replay_manager_clock.cpp: the replay's present time, which runs at the replay's speed while it plays.

  TDateTime ReplayClock();
  void NewReplaySignal(TDateTime dtDate, bool bIsRollBack) override;
  void UpdateCurrentClock(TDateTime dtDate) override;
  void PublishReplayClock();
  void ClearReplayClock();

  // replay_manager_lists.cpp: for the host's side of the replay screens.

  // Read from the files on first use.
  const std::map<std::string, ReplayList>& MultipleAssets();
  // True for a file of version 1 or later, even one that failed after its head.
  bool LoadMultipleAssetsFromFile(const std::string& strFileName);
  std::int32_t SelectedAgent() const { return m_nSelectedAgent; }
  void SetSelectedAgent(std::int32_t value);
  void AddAgentToRecents(std::int32_t a_nAgentID);
  // Most recent first.
  const std::vector<std::int32_t>& RecentAgents() const { return m_lstReplayRecentAgents; }

  // replay_manager_rooms.cpp: the results of shared rooms.

  void ReplayRoomRequestResult(const ReplayRoomRequestResultRec& R);
  void ReplayRoomActionResult(const ReplayRoomActionResultRec& R);
  void ReplayRoomStatusResult(const ReplayRoomStatusResultRec& S);
  void ReplayRoomListResult(std::vector<ReplayRoomListItem> L);
  void ReplayRoomClientListResult(std::vector<ReplayRoomClientItem> L);
  void ReplayRoomAssetListResult(std::vector<ReplayRoomAssetItem> L);

  // State.

  // The host side adds the entries of the replays that it asks for, with the replay id -1 until the answer.
  TEntries& Assets() { return m_lstAssets; }
  const TEntries& Assets() const { return m_lstAssets; }
  TReplayController& Controller() const { return *m_Controller; }
  TDateTime ReplayStartDate() const { return m_dtReplayStart; }
  TReplayStatus ReplayStatusValue() const { return m_rsReplayStatus; }
  std::string Speed() const { return m_Controller ? m_Controller->SpeedString() : ""; }
  bool CrossOrderFail() const { return m_bCrossOrderFail; }
  void SetCrossOrderFail(bool value) { m_bCrossOrderFail = value; }
  bool FirstFormShow() const { return m_bFirstFormShow; }
  void SetFirstFormShow(bool value) { m_bFirstFormShow = value; }
  const std::string& SelectedList() const { return m_strSelectedList; }
  void SetSelectedList(std::string value) { m_strSelectedList = std::move(value); }
  std::vector<TOfferImportCSV>& CSVOfferData() { return m_lstOfferIDFromCSV; }
  // Not owned; null for none. The library attaches none.
  void SetReplayView(IReplayView* view) { m_View = view; }

  const std::optional<std::vector<ReplayRoomListItem>>& ReplayRooms() const { return m_lstReplayRooms; }
  const std::optional<std::vector<ReplayRoomClientItem>>& ReplayRoomClients() const { return m_lstReplayRoomClients; }
  const std::optional<std::vector<ReplayRoomAssetItem>>& ReplayRoomAssets() const { return m_lstReplayRoomAssets; }
  const std::string& ReplayRoom() const { return m_strReplayRoom; }
  const std::string& ReplayRoomID() const { return m_strReplayRoomID; }
  bool ReplayRoomClient() const { return m_bReplayRoomClient; }
  bool RoomAdded() const { return m_bRoomAdded; }
  std::uint8_t ReplayRoomExchange() const { return m_nReplayRoomExchange; }
  void SetReplayRoomExchange(std::uint8_t value) { m_nReplayRoomExchange = value; }

 private:
  // replay_manager.cpp
  void ProcessMessage(TMessage& message);
  void Dispatch(TMessage& message);
  ActiveReplayRec* FindEntry(std::int32_t nReplayID, int* pIndex = nullptr) const;
  void ReplayRequestResult(const ReplayRequestResultRec& R);
  void ReplayActionResult(const TReplayActionRequestResultRec& R);
  void ApplyJumpResult(ActiveReplayRec& entry, const TReplayActionRequestResultRec& R, bool bBack);
  void ReplayStatusResult(ReplayStatusResultRec R);
  void ConfigureReplayStartDate(ActiveReplayRec* entry, const ReplayStatusResultRec* R);
  void AddAssetToDB(const ActiveReplayRec& entry);
  void SendKrovanRequestReplay(const TAssetIdentifier& AssetID, TDateTime dtDate);
  void RemoveReplayFromVelmar(ActiveReplayRec& entry);
  void RemoveEntry(const ActiveReplayRec& entry);
  TAssetIdentifier SurvivorAsset(const ActiveReplayRec& entry) const;
  // Where the replayed asset stands now: its last quote time, or the replay's day when that has no time.
  std::optional<TDateTime> AssetPosition(const ActiveReplayRec& entry) const;
  TDateTime SessionStartOf(const ActiveReplayRec& entry) const;
  void ChangeStatusRequestTimer();
  void NotifyReplayAction(const ReplayActionRec& action);

  // replay_manager_clock.cpp
  void LogReplayClock(TDateTime result);
  void MoveReplaySignal(TDateTime dtDate, TDateTime clock);
  void ApplyPendingBookTime();

  // replay_manager_lists.cpp
  void LoadRecentAgents();

  // replay_manager_rooms.cpp
  void MirrorRoomAsset(std::size_t index, ReplayRoomAssetItem& item);
  void ReportRoomStatus(const ActiveReplayRec& entry, const ReplayRoomAssetItem& item);
  void AddRoomEntry(const ReplayRoomAssetItem& item);
  void RemoveExtraRoomEntries(std::size_t count);
  bool FinishRoomJump(ActiveReplayRec& entry);
  void CheckPendingRoomJumps();

  TPublishedWindow m_Window;
  TEntries m_lstAssets;
  bool m_bFirstFormShow = false;
  bool m_bAddedDB = false;
  TDateTime m_dtReplaySignal = 0;
  TDateTime m_dtReplaySignalRcvd = 0;  // the local time at which m_dtReplaySignal was taken
  TDateTime m_dtReplayStart = 0;
  std::string m_strReplayRoom;
  std::string m_strReplayRoomID;
  std::uint8_t m_nReplayRoomExchange = 'U';
  bool m_bReplayRoomClient = false;
  std::optional<std::vector<ReplayRoomClientItem>> m_lstReplayRoomClients;
  std::optional<std::vector<ReplayRoomAssetItem>> m_lstReplayRoomAssets;
  std::optional<std::vector<ReplayRoomListItem>> m_lstReplayRooms;
  bool m_bRoomAdded = false;
  TReplayStatus m_rsReplayStatus = TReplayStatus::resUnknown;
  bool m_bCrossOrderFail = false;
  std::unique_ptr<TReplayController> m_Controller;
  std::vector<TOfferImportCSV> m_lstOfferIDFromCSV;
  std::vector<std::int32_t> m_lstReplayRecentAgents;
  std::int32_t m_nSelectedAgent = -1;
  std::optional<std::map<std::string, ReplayList>> m_dctMultipleAssets;
  std::string m_strSelectedList;
  std::optional<TDateTime> m_pdtLastReplayClock;  // the latest book time, not yet applied
  TDateTime m_LastTimeLogged = 0;
  bool m_bCancelReplay = false;
  TListSubscriber<IReplayNotifiable> m_lstReplaySubscribers;
  IReplayView* m_View = nullptr;
  bool m_bSubscribedToLogin = false;
  TRoteamentoManager* const& m_Routing;
};

// Null until the start-up creates it.
inline constinit TReplayManager* g_ReplayManagerObject = nullptr;

// The start-up step: creates the manager unless it exists, and publishes it. A failure is reported.
void CreateReplayManager(TRoteamentoManager* const& Routing);
void DestroyReplayManager();

}  // namespace velmar

// The state of a replay session as the user sees it: the replays it holds, their speed, status and progress, the
// start, current and end times, which days can be replayed, and a clock that moves the shown time on between the
// server's reports. The replay manager owns the only one and feeds it every result, on the connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/timer.h"
#include "model/market/replay_records.h"

namespace velmar {

class TReplayManager;
struct TMarketSession;

// The moment at which a replayed day starts: its electronic opening when it has one, else its date.
TDateTime MarketSessionDate(const TMarketSession& session);

class TReplayController {
 public:
  // The manager outlives the controller.
  explicit TReplayController(TReplayManager& manager);
  ~TReplayController();
  TReplayController(const TReplayController&) = delete;
  TReplayController& operator=(const TReplayController&) = delete;

  // Results.

  void ReplayRequestResult(const ReplayRequestResultRec& R);
  void ReplayActionResult(const TReplayActionRequestResultRec& R);
  // With bUpdate the status is taken also for a replay that the controller does not hold.
  void ReplayStatusResult(const ReplayStatusResultRec& R, bool bUpdate);
  void ReplayStatusResult(TReplayStatus status) { m_rsStatus = status; }
  void ReplayIntraProgress(std::int32_t nReplayID, std::int32_t nProgress);
  void ReplayDaysAvailableResult(const DaysRequestResultRec& R);
  void ReplayRoomAssetResult(const ActiveReplayRec& A);

  // The clock.

  // The shown time follows the replay clock, or stands at the start while there is no replay.
  void UpdateClock(bool bForce);
  void SetCurrentTime(TDateTime date);
  TDateTime GetCurrentTime() const { return m_dtCurrent; }
  void SetStartDate(TDateTime date);
  // In milliseconds: 800 at real speed, never more than 1,500.
  std::int32_t GetClockInterval() const;

  // Control.

  // True when there was nothing to stop, or every replay took the stop.
  bool Stop();
  void ResetOnlyAsset();
  // Sends the action for every replay held; true when each was accepted.
  bool ApplyReplayAction(TReplayAction Action, std::int32_t nSpeed, TDateTime dtDate, std::int32_t nAgentID = -1);

  // State.

  const std::vector<std::int32_t>& ReplayIDs() const { return m_lstReplayIDs; }
  std::vector<TAssetIdentifier>& AssetIDs() { return m_lstAssetIDs; }
  std::int32_t Speed() const { return m_nSpeed; }
  TDateTime StartDate() const { return m_dtStart; }
  TDateTime MarketDate() const { return m_dtMarket; }
  TDateTime CurrentTime() const { return m_dtCurrent; }
  TDateTime AdjustedCurrentTime() const { return m_dtAdjustedTime; }
  TDateTime EndDate() const { return m_dtEnd; }
  void SetEndDate(TDateTime date) { m_dtEnd = date; }
  TReplayStatus Status() const { return m_rsStatus; }
  std::int32_t Availability() const { return m_nAvailability; }
  bool RequestReceived() const { return m_bReqReceived; }
  std::int32_t Progress() const { return m_nProgress; }
  const std::string& MessageText() const { return m_strMessage; }
  TDateTime LastRequest() const { return m_dtLastRequest; }
  TDateTime MaxSeekedDate() const { return m_dtMaxSeekedDate; }
  void SetLastSeekTarget(TDateTime date) { m_dtLastReqSeekDate = date; }
  std::int32_t MaxSpeed() const { return m_nMaxSpeed; }
  bool CrossOrder() const { return m_bCrossOrder; }
  void SetCrossOrder(bool value) { m_bCrossOrder = value; }
  bool MultiAssets() const { return m_bMultipleAssets; }
  void SetMultiAssets(bool value) { m_bMultipleAssets = value; }
  std::int32_t CountRequests() const { return m_nCountRequests; }
  bool ClockRunning() const { return m_tmrClock.Enabled(); }

  // Some replay held is one that the manager knows.
  bool ReplayActive() const;
  // "2", or "0.5" for a slowed replay.
  std::string SpeedString() const;
  // "PETR4+12_73_0" for the replay at that index of ReplayIDs; empty when the manager does not know it.
  std::string GetReplayText(std::size_t index) const;
  std::string AssetIDsReplay() const;
  TAssetIdentifier AssetID() const;
  bool CanGoBack() const;

 private:
  struct TReplayReqFail {
    TAssetIdentifier AssetID;
    std::int32_t nID = 0;
  };

  void OnClock() { UpdateClock(false); }
  void RunClock();
  std::string ReplayTextOf(std::int32_t nReplayID) const;

  TReplayManager& m_Manager;
  std::vector<std::int32_t> m_lstReplayIDs;
  std::vector<TAssetIdentifier> m_lstAssetIDs;
  std::int32_t m_nSpeed = 1;
  TDateTime m_dtStart = 0;
  TDateTime m_dtMarket = 0;
  TDateTime m_dtCurrent = 0;
  TDateTime m_dtAdjustedTime = 0;
  TDateTime m_dtEnd = 0;
  TVelmarTimer m_tmrClock;
  TReplayStatus m_rsStatus = TReplayStatus::resUnknown;
  std::int32_t m_nAvailability = -1;  // the bits that every answer has
  bool m_bReqReceived = false;
  std::vector<std::int32_t> m_lstAvailability;
  std::int32_t m_nProgress = 0;
  std::string m_strMessage;
  TDateTime m_dtLastRequest = 0;
  TDateTime m_dtLastReqSeekDate = 0;
  TDateTime m_dtMaxSeekedDate = 0;
  std::int32_t m_nMaxSpeed = 10;
  bool m_bCrossOrder = false;
  bool m_bMultipleAssets = false;
  std::int32_t m_nCountRequests = 0;
  std::vector<TReplayReqFail> m_lstFailedReqs;
};

}  // namespace velmar

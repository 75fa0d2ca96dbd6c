#include "periphery/replay/replay_controller.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/globals.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "model/calendar/working_days.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/ports/market_data_feed.h"
#include "periphery/replay/replay_manager.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TReplayStatus;
using enum TReplayAction;

constexpr std::uint32_t c_nClockInterval = 800;
constexpr std::int32_t c_nMaxClockInterval = 1500;
constexpr std::uint8_t c_nBovespa = 'B';
// The seek that the server treats as a jump forward.
constexpr TReplayAction c_repSeek{9};

void LogPerformance(const std::string& text) { AppendLogPerformance(text, PerformanceLogType::pltVelmar, 0); }

}  // namespace

TDateTime MarketSessionDate(const TMarketSession& session) {
  return session.HasElectronicHours() ? session.GetOpenTime() : session.dtMarket;
}

TReplayController::TReplayController(TReplayManager& manager)
    : m_Manager(manager),
      m_dtStart(IncWorkingDays(c_nBovespa, -1, false, true, DateOf(GetServerDateTime()))),
      m_dtMarket(DateOf(m_dtStart)),
      m_tmrClock(TVelmarTimer::Disabled("TReplayController.m_tmrClock", c_nClockInterval, [this] { OnClock(); })) {}

TReplayController::~TReplayController() {
  Stop();
  m_tmrClock.SetEnabled(false);
}

std::int32_t TReplayController::GetClockInterval() const {
  // The factor comes from the server, and may be 0.
  const double factor = TReplayManager::CalcRealSpeed(m_nSpeed);
  if (!(factor > 0)) return c_nMaxClockInterval;
  return static_cast<std::int32_t>(std::min<std::int64_t>(Round(c_nClockInterval / factor), c_nMaxClockInterval));
}

void TReplayController::RunClock() {
  m_tmrClock.SetInterval(GetClockInterval());
  m_tmrClock.SetEnabled(true);
}

void TReplayController::ReplayRequestResult(const ReplayRequestResultRec& R) {
  m_lstReplayIDs.push_back(R.nReplayID);
  m_dtCurrent = m_dtStart;
  m_nSpeed = 1;
  m_strMessage = R.strMsg;
  if (!R.bResult) m_lstFailedReqs.push_back({R.AssetID, R.nReplayID});

  if (m_lstReplayIDs.size() >= m_lstAssetIDs.size() && !m_lstFailedReqs.empty()) {
    std::string failed;
    for (const auto& request : m_lstFailedReqs) {
      std::erase(m_lstReplayIDs, request.nID);
      failed += " " + request.AssetID.ToString();
    }
    AppendLogError("TReplayController.ReplayRequestResult: Failed to request some assets: {}", failed);
  }
  LogPerformance(fmt::format("TReplayController.ReplayRequestResult : {} : {} : {} : {}",
                             R.bResult ? "Success" : "Failed ", ReplayTextOf(R.nReplayID), DateToStr(m_dtCurrent),
                             m_strMessage));
}

void TReplayController::ReplayActionResult(const TReplayActionRequestResultRec& R) {
  const auto action = ReplayActionToStr(R.Action);
  if (std::ranges::count(m_lstReplayIDs, R.nReplayID) == 0) {
    return LogPerformance(fmt::format("TReplayController.ReplayActionResult : NotFound: {} in {} : {}", R.nReplayID,
                                      AssetIDsReplay(), action));
  }
  if (!R.bResult) {
    return LogPerformance(fmt::format("TReplayController.ReplayActionResult : Failed  : {} : {} Msg={}",
                                      ReplayTextOf(R.nReplayID), action, R.strMsg));
  }
  m_strMessage = R.strMsg;
  if (R.Action == repPlay) {
    RunClock();
    m_rsStatus = resPlaying;
  } else if (R.Action == repStop) {
    m_tmrClock.SetEnabled(false);
  } else if (R.Action == repForward) {
    m_nSpeed = R.nSpeed;
    RunClock();
    m_rsStatus = GetReplayClock().bRunning ? resPlaying : resPaused;
  } else if (R.Action == repGoTo || R.Action == c_repSeek) {
    m_tmrClock.SetEnabled(false);
    m_rsStatus = resOk;
    m_dtMaxSeekedDate = std::max(m_dtMaxSeekedDate, m_dtLastReqSeekDate);
    m_dtLastReqSeekDate = 0;
    AppendLogError("TReplayController.ReplayActionResult: MaxSeekedDate Updated to {}",
                   DateTimeToLogStr(m_dtMaxSeekedDate));
  } else if (Ord(R.Action) <= Ord(c_repSeek)) {
    m_tmrClock.SetEnabled(false);
    m_rsStatus = resPaused;
  }
  LogPerformance(fmt::format("TReplayController.ReplayActionResult : Success :  (View not assigned) {} : {}",
                             ReplayTextOf(R.nReplayID), action));
}

void TReplayController::ReplayStatusResult(const ReplayStatusResultRec& R, bool bUpdate) {
  const auto status = ReplayResultToStr(R.Status);
  if (!bUpdate && std::ranges::count(m_lstReplayIDs, R.nReplayID) == 0) {
    return LogPerformance(fmt::format("TReplayController.ReplayStatusResult : [NotFound] {} in {} : {}", R.nReplayID,
                                      AssetIDsReplay(), status));
  }
  m_nProgress = R.nProgress;
  m_nSpeed = R.nSpeed;
  m_rsStatus = R.Status;
  if (R.Status == resOk) {
    if (const auto start = m_Manager.ReplayStartDate(); start != 0) m_dtStart = start;
    m_dtCurrent = m_dtStart;
  } else if (R.Status == resPaused || R.Status == resWaitingGoTo) {
    m_tmrClock.SetEnabled(false);
  } else if (R.Status == resPlaying) {
    RunClock();
  }
  if (R.Status == resWaitingGoTo) return;
  LogPerformance(
      fmt::format("TReplayController.ReplayStatusResult : [Success] Start={} End={} (View not assigned) {} : {}",
                  DateTimeToLogStr(m_dtStart), DateTimeToLogStr(m_dtEnd), ReplayTextOf(R.nReplayID), status));
}

void TReplayController::ReplayIntraProgress(std::int32_t nReplayID, std::int32_t nProgress) {
  if (std::ranges::count(m_lstReplayIDs, nReplayID) == 0) return;
  m_nProgress = nProgress;
  m_tmrClock.SetInterval(GetClockInterval());
  if (m_rsStatus != resPaused) m_tmrClock.SetEnabled(true);
}

void TReplayController::ReplayDaysAvailableResult(const DaysRequestResultRec& R) {
  m_bReqReceived = true;
  m_lstAvailability.push_back(R.nResult);
  m_nAvailability = -1;
  for (const auto bits : m_lstAvailability) m_nAvailability &= bits;
}

void TReplayController::ReplayRoomAssetResult(const ActiveReplayRec& A) {
  m_lstReplayIDs.push_back(A.nReplayID);
  m_nSpeed = 1;
  m_dtCurrent = m_dtStart;
}

void TReplayController::UpdateClock(bool) {
  m_dtCurrent = IsOneOf(m_rsStatus, resNotAvailable, resUnknown) ? m_dtStart : GetServerDateTime(true);
  m_dtAdjustedTime = m_dtCurrent;
}

void TReplayController::SetCurrentTime(TDateTime date) {
  m_dtCurrent = date;
  m_dtAdjustedTime = date;
}

void TReplayController::SetStartDate(TDateTime date) {
  AppendLogError("TReplayController.SetStartDate: OldStart={} New={}", DateTimeToLogStr(m_dtStart),
                 DateTimeToLogStr(date));
  m_dtStart = DateOf(date);
  m_dtMarket = m_dtStart;
}

bool TReplayController::Stop() {
  const bool idle = IsOneOf(m_rsStatus, resNotAvailable, resUnknown);
  const bool result = idle || ApplyReplayAction(repStop, 1, 0, -1);
  if (result) m_dtCurrent = m_dtStart;
  m_dtLastReqSeekDate = 0;
  m_dtMaxSeekedDate = 0;
  LogPerformance(
      fmt::format("TReplayController.Stop : {} Status : {}", AssetIDsReplay(), ReplayResultToStr(m_rsStatus)));
  if (m_Manager.CrossOrderFail()) {
    if (auto* hub = g_MarketDataFeed.load()) hub->ReplayParams(AssetID().nBolsa, false);
    m_Manager.ClearlstAssets();
    m_rsStatus = resUnknown;
  }
  return result;
}

bool TReplayController::ApplyReplayAction(TReplayAction Action, std::int32_t nSpeed, TDateTime dtDate,
                                          std::int32_t nAgentID) {
  if (!g_ExchangeManager.load() || m_lstReplayIDs.empty()) return true;
  bool accepted = true;
  for (const auto id : std::vector(m_lstReplayIDs)) {
    accepted = m_Manager.ReplayAction(id, Action, nSpeed, dtDate, m_strMessage, nAgentID) && accepted;
  }
  return accepted;
}

void TReplayController::ResetOnlyAsset() {
  m_bCrossOrder = false;
  m_bMultipleAssets = false;
  if (m_lstAssetIDs.size() > 1) m_lstAssetIDs.resize(1);
}

bool TReplayController::ReplayActive() const {
  return std::ranges::any_of(m_lstReplayIDs, [&](std::int32_t id) { return id != -1 && m_Manager.GetReplay(id); });
}

std::string TReplayController::SpeedString() const {
  if (m_nSpeed >= 0) return std::to_string(m_nSpeed);
  return fmt::format("{:.1f}", TReplayManager::CalcRealSpeed(m_nSpeed));
}

std::string TReplayController::ReplayTextOf(std::int32_t nReplayID) const {
  const auto* replay = m_Manager.GetReplay(nReplayID);
  if (!replay) return "";
  const auto& asset = replay->TranslatedAssetID;
  return fmt::format("{}+{}_{}_{}", asset.strTicker, replay->nReplayID, asset.nBolsa, Ord(asset.ftFeed));
}

std::string TReplayController::GetReplayText(std::size_t index) const {
  return index < m_lstReplayIDs.size() ? ReplayTextOf(m_lstReplayIDs[index]) : "";
}

std::string TReplayController::AssetIDsReplay() const {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < m_lstReplayIDs.size(); ++i) texts.push_back(GetReplayText(i));
  return Join(texts, ", ");
}

TAssetIdentifier TReplayController::AssetID() const {
  return m_lstAssetIDs.empty() ? TAssetIdentifier::Clear() : m_lstAssetIDs.front();
}

bool TReplayController::CanGoBack() const {
  if (m_lstReplayIDs.empty()) return false;
  const auto* replay = m_Manager.GetReplay(m_lstReplayIDs.front());
  return replay && replay->bCanGoBack;
}

}  // namespace velmar

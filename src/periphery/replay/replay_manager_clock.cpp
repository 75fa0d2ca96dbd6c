// The replay clock: a base replay time and the local moment at which it was taken, run on at the replay's speed while
// the replay plays, moved on by what trades, quotes and books of the replayed assets report, and published to the
// calculation thread, to the rest of the process and to the replay connection.

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "core/globals.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_sets.h"
#include "model/ports/market_data_feed.h"
#include "periphery/replay/replay_manager.h"
#include "platform/clock.h"

namespace velmar {
namespace {

using enum TReplayStatus;

// A signal this close to the running clock leaves it alone.
constexpr std::int64_t c_nBehindTolerance = 1000;  // milliseconds
constexpr std::int64_t c_nAheadTolerance = 500;
constexpr std::int64_t c_nLargeJump = 5000;
constexpr std::int64_t c_nLogSecondsPerSpeed = 300;
constexpr std::int32_t c_nMinLogSpeed = 10;

constexpr TDateTime c_dtFirstValidDate = 1;
constexpr TDateTime c_dtLastValidDate = 116334;

bool Later(TDateTime a, TDateTime b) { return CompareDateTimeMS(a, b) > 0; }
bool Earlier(TDateTime a, TDateTime b) { return CompareDateTimeMS(a, b) < 0; }

}  // namespace

TDateTime TReplayManager::ReplayClock() {
  if (m_lstAssets.empty()) return 0;
  const auto& first = *m_lstAssets.front();
  const auto result = first.Status == resPlaying
                          ? (Now() - m_dtReplaySignalRcvd) * CalcRealSpeed(first.nSpeed) + m_dtReplaySignal
                          : m_dtReplaySignal;
  LogReplayClock(result);
  return result;
}

// At most one line per 3,000 seconds of replay time at speeds up to 10.
void TReplayManager::LogReplayClock(TDateTime result) {
  const auto speed = m_lstAssets.front()->nSpeed;
  const auto limit = c_nLogSecondsPerSpeed * std::max(c_nMinLogSpeed, std::abs(speed));
  if (SecondsBetween(m_LastTimeLogged, m_dtReplaySignal) <= limit) return;
  m_LastTimeLogged = m_dtReplaySignal;
  std::string text =
      fmt::format("TReplayManager.ReplayClock: Result={} ReplaySignal={} Now={} ReplaySignalRcvd={} Speed={}",
                  DateTimeMsToLogStr(result), DateTimeMsToLogStr(m_dtReplaySignal), DateTimeMsToLogStr(Now()),
                  DateTimeMsToLogStr(m_dtReplaySignalRcvd), speed);
  if (TBaseDataLoader* loader = g_DataLoader) {
    for (const auto& entry : m_lstAssets) {
      TAsset* asset = loader->GetAsset(entry->TranslatedAssetID);
      if (!asset) continue;
      const auto last = asset->Quote().Date();
      const auto name = entry->TranslatedAssetID.ToString();
      text += fmt::format(" LastQuote({})={} TimeDiff({})={}", name, DateTimeMsToLogStr(last), name,
                          SecondsBetween(result, last));
    }
  }
  AppendLogVelmar(text);
}

void TReplayManager::PublishReplayClock() {
  const ReplayClockRec previous = GetReplayClock();
  ReplayClockRec clock{.dtReplay = m_dtReplaySignal,
                       .dtLocalReference = m_dtReplaySignalRcvd,
                       .bRunning = m_rsReplayStatus == resPlaying,
                       .dSpeed = m_lstAssets.empty() ? 0 : CalcRealSpeed(m_lstAssets.front()->nSpeed)};
  // Between the assets of a replay of several, the published time never runs backwards.
  if (clock.bRunning && m_lstAssets.size() > 1 && Later(previous.dtReplay, clock.dtReplay)) {
    clock.dtReplay = previous.dtReplay;
  }
  SetReplayClock(clock);
  if (const auto calc = g_CalcDaemonThreadID.load()) SafePostThreadMessage(calc, WM_REPLAY_SYNC_CLOCK, clock);
  if (auto* hub = g_MarketDataFeed.load()) {
    hub->ReplayClockSync(clock.dtReplay, clock.dtLocalReference, clock.bRunning, clock.dSpeed);
  }
}

void TReplayManager::ClearReplayClock() {
  m_dtReplaySignal = 0;
  m_dtReplaySignalRcvd = 0;
  m_rsReplayStatus = resUnknown;
  PublishReplayClock();
}

void TReplayManager::NewReplaySignal(TDateTime dtDate, bool bIsRollBack) {
  if (!(dtDate > 0) || m_bCancelReplay) return;
  if (const auto end = m_Controller->EndDate(); end != 0 && Later(dtDate, end)) {
    return AppendLogVelmar("TReplayManager.NewReplaySignal: [Ignorado] Signal={} EndDate={}",
                           DateTimeMsToLogStr(dtDate), DateTimeMsToLogStr(end));
  }
  TDateTime clock = 0;
  try {
    clock = ReplayClock();
    if (clock > 0 && !m_lstAssets.empty() && std::floor(dtDate) >= std::floor(m_dtReplaySignal)) {
      // A jump back moves it, and so does a later time, or a step back of more than a second after the start.
      const bool mayMove = bIsRollBack || Later(dtDate, m_dtReplaySignal) ||
                           (Later(dtDate, m_dtReplayStart) && Earlier(dtDate + OneSecond, m_dtReplaySignal));
      if (mayMove) MoveReplaySignal(dtDate, clock);
    }
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(
        this,
        fmt::format("ReplayManager.NewReplaySignal: dtDate={} dtClock={} m_dtReplaySignal={} Error={}",
                    DateTimeMsToLogStr(dtDate), DateTimeMsToLogStr(clock), DateToStr(m_dtReplaySignal), error.what()));
    if (m_dtReplaySignal == 0) {
      m_bCancelReplay = true;
      StopReplay();
      return;
    }
  }
  CheckPendingRoomJumps();
}

// Inside the window around the running clock the clock is kept, so that late trades do not make it stutter.
void TReplayManager::MoveReplaySignal(TDateTime dtDate, TDateTime clock) {
  const auto diff = static_cast<std::int32_t>(MilliSecondsBetween(clock, dtDate));
  const bool behind = Earlier(dtDate, clock) && diff > c_nBehindTolerance;
  const bool ahead = Later(dtDate, clock) && diff > c_nAheadTolerance;
  if (m_dtReplaySignal == 0 || !(behind || ahead)) return;

  const bool changed = SecondsBetween(m_dtReplaySignal, dtDate) >= 1 || SecondOf(m_dtReplaySignal) != SecondOf(dtDate);
  m_dtReplaySignalRcvd = Now();
  m_dtReplaySignal = dtDate;
  if (!changed) return;
  PublishReplayClock();
  m_Controller->UpdateClock(false);
  if (diff > c_nLargeJump && !SameDateTime(clock, m_Controller->StartDate())) {
    AppendLogError("TReplayManager.NewReplaySignal: DiffMilli={} ClockWas={} NewSignal={}", diff,
                   DateTimeMsToLogStr(clock), DateTimeMsToLogStr(dtDate));
  }
}

// Books report many times a second; they cost one message until it is handled.
void TReplayManager::UpdateCurrentClock(TDateTime dtDate) {
  if (dtDate < c_dtFirstValidDate || dtDate > c_dtLastValidDate || !Later(dtDate, m_dtReplaySignal)) return;
  const bool wasPending = m_pdtLastReplayClock.has_value();
  m_pdtLastReplayClock = dtDate;
  if (!wasPending) SafePostMessage(Handle(), WM_REPLAY_OFFERBOOK_NOTIFICATION);
}

void TReplayManager::ApplyPendingBookTime() {
  if (m_pdtLastReplayClock) NewReplaySignal(*m_pdtLastReplayClock, false);
  if (m_rsReplayStatus == resPaused) m_Controller->UpdateClock(true);
  m_pdtLastReplayClock.reset();
}

}  // namespace velmar

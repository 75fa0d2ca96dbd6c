// History requests, the real-time subscription with its time-out, the update frequency and the consistency point.
#include <fmt/format.h>

#include <algorithm>

#include "assets/custom_asset.h"
#include "calc/calc_asset.h"
#include "calc/calc_log.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "logging/usage_statistics.h"
#include "model/calendar/after_date_manager.h"
#include "model/ports/market_data_feed.h"
#include "platform/clock.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nDefaultRequestCandles = 10'000;
constexpr std::int32_t c_nTradeRequestCandles = 102'400;
constexpr std::int64_t c_nSubscribeTimeoutNs = 30 * NanosPerSecond;
constexpr int c_nPriceActionMoveDays = 4;

}  // namespace

TQuoteIdentifier TCustomDataSerie::GetSerieRequestBeginDate() {
  TQuoteIdentifier begin;
  // Picks up at the last consistent point, or at the last stored quote when there is none. A
  // locally created series keeps the null identifier, which stands for an open start.
  if (m_DataSerie && !m_bCreatedLocal) begin = m_qidLastConsistent.IsValid() ? m_qidLastConsistent : GetLastQuoteID();
  // A wanted start can just move the beginning back: with 14:00 found above, 10:00 replaces it and
  // 15:00 is ignored. An open start is left alone, as it already reaches further.
  if (!begin.IsNull() && m_qidQuoteStart.IsValid() && m_qidQuoteStart < begin) begin = m_qidQuoteStart;
  return begin;
}

void TCustomDataSerie::CreateSerieValues(bool bUpdateFromReplay) {
  const TQuoteIdentifier begin = GetSerieRequestBeginDate();
  TQuoteIdentifier end;
  // History ends where the live quotes began, so the two meet without a gap. A replay update
  // leaves the end open.
  if (!(IsReplay() && bUpdateFromReplay) && m_qidFirstQuote.IsValid()) end = m_qidFirstQuote;
  RequestSerieValues(begin, end, 0);
  // The wanted start is spent by one request. It must be cleared after the beginning was computed
  // from it.
  m_qidQuoteStart = TQuoteIdentifier::Invalid();
}

void TCustomDataSerie::CreateSerieValues(const TQuoteIdentifier& a_qidEnd) {
  // Meant to run once per connection, for a series without a base; Connect and Disconnect clear
  // the flag that blocks a second run.
  if (m_bFirstQuoteReceived || m_BaseDataSerie) {
    return AppendLogError(
        "TCustomDataSerie.CreateSerieValues: {} | Invalid Serie Request | End={} FirstQuoteReceived={}", ToString(),
        a_qidEnd.ToString(), BoolToLogText(m_bFirstQuoteReceived));
  }
  AppendLogCalc("TCustomDataSerie.CreateSerieValues: {} | First Quote Subscribe/Request | {}", ToString(),
                a_qidEnd.ToString());
  const TDateTime first = m_DataSerieID.IsDailyOrLonger() ? m_Asset.FirstDaily() : m_Asset.FirstTrade();
  const std::int32_t count = Count();
  const TQuoteIdentifier firstStored = GetFirstQuoteID();
  // Tops up a short series: with 4,000 items stored and older ones known to exist, 6,000 more are
  // requested, ending just before the first stored quote. The regular request for the newest part
  // follows below.
  if (count >= 1 && count < c_nDefaultRequestCandles && !(first <= 0) && firstStored > TQuoteIdentifier{first}) {
    AppendLogCalc("TCustomDataSerie.CreateSerieValues: {} | Request to {} | FirstTrade={} Count={} FirstQuoteID={}",
                  ToString(), c_nDefaultRequestCandles, DateTimeToLogStr(first), count, firstStored.ToString());
    RequestSerieValues({}, firstStored.Prior(), c_nDefaultRequestCandles - count);
  }
  m_bFirstQuoteReceived = true;
  // Must be set before the call below, which reads it as the end of the request.
  m_qidFirstQuote = a_qidEnd;
  CreateSerieValues(false);
}

void TCustomDataSerie::RequestSerieValues(const TQuoteIdentifier& a_qidBegin, const TQuoteIdentifier& a_qidEnd,
                                          std::int32_t a_nRequestCandles) {
  // Without data to fetch, the load is finished on the spot, so views waiting for progress are
  // released.
  if (!m_bHasData) {
    m_bUpdating = false;
    NotificaProgress(100);
    return NotificaNewData(0, TDataChangeAction::caNothing);
  }
  DataSerieRequest request{.DataSerieID = m_DataSerieID};
  // An invalid bound becomes a null one, meaning open. Passed on unchanged, it would make
  // RequestQuoteSerieFromServer refuse the request.
  request.qidBegin = a_qidBegin.IsValid() ? a_qidBegin : TQuoteIdentifier{};
  request.qidEnd = a_qidEnd.IsValid() ? a_qidEnd : TQuoteIdentifier{};
  if (a_nRequestCandles <= 0) {
    request.nCandles = c_nDefaultRequestCandles;
  } else {
    request.nCandles =
        std::min(a_nRequestCandles, request.qidBegin.IsNull() ? c_nDefaultRequestCandles : GetMaxSerieRequestCount());
  }
  const bool bPriceAction = m_DataSerieID.IsPriceActionSerie();
  if (IsBaseTradeSerie() || bPriceAction) {
    const TDateTime clock = ServerClock();
    // The calculation thread's own sessions: this runs on that thread.
    TCalcDaemon* daemon = g_CalcDaemon;
    const TDateTime start =
        daemon ? daemon->AssetManager().AfterManager().GetStartDateForTrades(m_DataSerieID.AssetID, clock, 1.0) : 0;
    const bool before = request.qidBegin < TQuoteIdentifier{start};
    // A base trade series is cut to the start date whenever it begins earlier. A price action
    // series tolerates a gap of up to 4 days: 4 days earlier stays, 5 days earlier is moved.
    if (before && (!bPriceAction || DaysBetween(request.qidBegin.dtDate, start) > c_nPriceActionMoveDays)) {
      request.qidBegin = {start, 0};
    }
    // A request from a replay action must reach at least the replay clock, so an open or earlier
    // end is raised to it.
    if (m_bRequestFromReplayAction && (request.qidEnd.IsNull() || request.qidEnd < TQuoteIdentifier{clock})) {
      request.qidEnd = {clock, 0};
    }
    if (!request.qidBegin.IsNull()) {
      // With a known start the request is measured by time rather than by candles: the total for
      // the progress is the span in milliseconds, so 09:30 to 10:00 gives 1,800,000. An open end
      // counts up to now.
      request.nCandles = c_nTradeRequestCandles;
      const TDateTime end = request.qidEnd.dtDate == 0 ? Now() : request.qidEnd.dtDate;
      request.nBatchesTotalProgress = MilliSecondsBetween(request.qidBegin.dtDate, end);
      request.lstBatches.emplace();
    }
  }
  const TDateTime first = m_DataSerieID.IsDailyOrLonger() ? m_Asset.FirstDaily() : m_Asset.FirstTrade();
  if (!request.qidEnd.IsNull() && request.qidEnd < TQuoteIdentifier{first}) {
    AppendLogError(
        "TCustomDataSerie.RequestSerieValues: {} | Request before FirstTrade | FirstTrade={} RequestStart={} "
        "RequestEnd={}",
        ToString(), DateTimeToLogStr(first), request.qidBegin.ToString(), request.qidEnd.ToString());
    // Both bounds are made invalid so that the call below turns the request down and still reports
    // it as finished.
    request.qidBegin = request.qidEnd = TQuoteIdentifier::Invalid();
  }
  RequestQuoteSerieFromServer(std::move(request));
}

void TCustomDataSerie::RequestQuoteSerieFromServer(DataSerieRequest request) {
  const bool bBothSet = !request.qidBegin.IsNull() && !request.qidEnd.IsNull();
  // The order of the bounds is checked just when both are set, since a null one means open. A
  // refused request still reports 100 percent and notifies, so nobody is left waiting.
  if (request.qidBegin.IsInvalid() || request.qidEnd.IsInvalid() || (bBothSet && request.qidBegin > request.qidEnd) ||
      (m_bMaxCandleRequested && !IsReplay())) {
    NotificaProgress(100);
    return NotificaNewData(0, TDataChangeAction::caNothing);
  }
  // Once the connector thread has a copy, a reload no longer raises this flag, so NotifyMain keeps
  // passing changes on and OnNewData keeps listening to the base.
  if (!m_bClonedToMain) m_bUpdating = true;
  m_bConsistent = false;
  m_bRequesting = true;
  request.ThreadID = 0;
  request.dtLastTrade = 0;
  request.nLastTrade = 0;
  request.nProgress = 0;
  request.bFromChecksum = false;
  request.DataSerieHistory = nullptr;
  request.qidOriginalEnd = request.qidEnd;
  request.nPriority = m_nRequestPriority;
  const std::string line = "TCustomDataSerie.RequestQuoteSerieFromServer: " + DataSerieRangeToStr(request);
  TCalcDaemon* daemon = g_CalcDaemon;
  // A replay plays back trades that the live asset may hold already.
  if (std::unique_ptr<TPageDataSerie> local;
      daemon && IsBaseTradeSerie() && IsReplay() && daemon->RequestLocalReplay(request, local)) {
    m_nDownloadProgress = 100;
    // The count is taken before the series is moved into AddHistory, as the log line below still
    // needs it.
    const std::int32_t nCount = local->Count();
    AddHistory(std::move(local), request);
    LogCalcPerformance(fmt::format("{} | Added Locally | Size={} |", line, nCount));
    return SafePostMessage(g_ReplayManagerHandle, WM_DOWNLOADED_INTRA_REPLAY_PROGRESS, std::int32_t{100},
                           m_DataSerieID.AssetID);
  }
  if (daemon && daemon->RequestQuoteSerieFromServer(request)) return AppendLogCalc(line);
  AppendLogCalc(line + " | Not Requested");
  NotificaProgress(100);
  NotificaNewData(0, TDataChangeAction::caFull);
}

bool TCustomDataSerie::IsHistoryExpected(const DataSerieRequest& a_Request) const {
  // With an open start, an end or a candle count is enough to expect data. With a set start, data
  // is expected just if that start lies before the first quote held.
  if (a_Request.qidBegin.IsNull()) return !a_Request.qidEnd.IsNull() || a_Request.nCandles > 0;
  return a_Request.qidBegin < GetFirstQuoteID();
}

bool TCustomDataSerie::IsRequestToday(const DataSerieRequest& a_Request) const {
  // Compares whole days, so the time of day plays no part; a start later than today passes as
  // well.
  return Trunc(ServerClock()) <= Trunc(a_Request.qidBegin.dtDate);
}

TQuoteIdentifier TCustomDataSerie::GetDailyUpdateLimit() {
  const TCalcDaemon* daemon = g_CalcDaemon;
  const TDateTime now = daemon ? daemon->ServerClock(false) : GetServerDateTime();
  const TMarketSession session = m_Data.GetMarketSession(now);
  const TDateTime limit = IncSecond(session.GetCloseTime(), 1'800);
  TCustomAfterDateManager& sessions = m_Data.SessionManager();
  if (!sessions.HasSession(session, now) || CompareTime(limit, now) > 0) return {limit, 0};
  const TDateTime from = IsBaseDailySerie() ? session.GetOpenTime() : limit;
  return {sessions.IncSessions(m_DataSerieID.AssetID.nBolsa, -1, true, m_DataSerieID.AssetID.strTicker, from), 0};
}

bool TCustomDataSerie::NeedDailyUpdate() { return m_dtLastUpdateDate < GetDailyUpdateLimit(); }

void TCustomDataSerie::IncreaseRequestPriority(std::uint32_t a_nRequestPriority) {
  // A lower number is the more urgent one, and the value can just go down.
  m_nRequestPriority = std::min(m_nRequestPriority, a_nRequestPriority);
}

void TCustomDataSerie::SetQuoteStart(std::string_view strSender, const TQuoteIdentifier& a_qidStart) {
  if (a_qidStart.IsInvalid() || a_qidStart.IsNull()) return;
  // The earliest wanted start wins until CreateSerieValues uses it up: after 10:00, a call with
  // 11:00 changes nothing and 09:00 replaces it.
  if (m_qidQuoteStart.IsValid() && !(a_qidStart < m_qidQuoteStart)) return;
  AppendLogCalc("TCustomDataSerie.SetQuoteStart: {} | {} | Old={} New={}", ToString(), strSender,
                m_qidQuoteStart.ToString(), a_qidStart.ToString());
  m_qidQuoteStart = a_qidStart;
}

// Subscription.

void TCustomDataSerie::AddSubscribeTimeout() {
  if (!m_DataSerieID.IsCacheable()) return;
  m_dtSubscribe = GetNanoTickCount();
  if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AssetManager().AddSubscribeTimeoutNotifiable(this);
}

bool TCustomDataSerie::SubscribeTimeout() {
  // A start time of 0 means that no first quote is awaited. The result tells the caller whether
  // the wait is over: false keeps it going, true ends it.
  if (m_dtSubscribe == 0 || GetNanoTickCount() - m_dtSubscribe < c_nSubscribeTimeoutNs) return false;
  const std::string reason = SubscribeReasonToStr(m_srSubscribeReason);
  SendStatistic(TVelmarStatisticType::stSubscribeDataSerieTimeout, ToString(), reason);
  AppendLogError("TCustomDataSerie.SubscribeTimeout: {} | {} | First Quote Subscribe Timeout", ToString(), reason);
  // A derived series, or one that has been retried already, gives up waiting: it asks for a
  // checksum and reports 100 percent. A series without a base also requests history from its last
  // quote on.
  if (m_BaseDataSerie || m_nSubscribeRetryCount != 0) {
    RequestCheckSum();
    NotificaProgress(100);
    if (m_BaseDataSerie) return true;
    RequestSerieValues(GetLastQuoteID(), {}, 0);
    AppendLogError("TCustomDataSerie.SubscribeTimeout: {} | Force RequestSerieValues", ToString());
    return true;
  }
  ++m_nSubscribeRetryCount;
  m_srSubscribeReason = TSubscribeReason::srDisconnect;
  if (IMarketDataFeed* feed = g_MarketDataFeed) {
    feed->UnSubscribeDataSerie(m_DataSerieID);
    feed->SubscribeDataSerie(m_DataSerieID, m_fsuCurrentFrequency);
  }
  // The retry gets a full 30 seconds of its own; with the old start time the next check would time
  // out at once.
  m_dtSubscribe = GetNanoTickCount();
  AppendLogError("TCustomDataSerie.SubscribeTimeout: {} | Retry Subscribe", ToString());
  return false;
}

void TCustomDataSerie::SubscribeFail() {
  // A failure that arrives after the first quote is out of date and ignored.
  if (m_bFirstQuoteReceived) return;
  m_dtSubscribe = 0;
  if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AssetManager().RemoveSubscribeTimeoutNotifiable(this);
  SendStatistic(TVelmarStatisticType::stSubscribeDataSerieFail, ToString());
  AppendLogCalc("TCustomDataSerie.SubscribeFail: {}", ToString());
  NotificaProgress(100);
}

void TCustomDataSerie::Connect() {
  if (m_BaseDataSerie || !m_DataSerieID.IsCacheable()) return;
  m_bFirstQuoteReceived = false;
  m_nSubscribeRetryCount = 0;
  AddSubscribeTimeout();
  AppendLogCalc("TCustomDataSerie.Connect: {}", ToString());
}

void TCustomDataSerie::Disconnect() {
  m_bUpdating = false;
  m_qidLastTrade = m_qidFirstQuote = TQuoteIdentifier::Invalid();
  m_bWaitForBaseSerie = m_bFirstQuoteReceived = m_bMaxCandleRequested = false;
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddQuoteSerieMaxCandleSafe(m_DataSerieID, false);
  // The last quote held becomes the point from which the next request resumes, unless an earlier
  // point is already set. Quotes missed while disconnected lie after it.
  UpdateLastConsistent("TCustomDataSerie.Disconnect", GetLastQuoteID());
  m_srSubscribeReason = TSubscribeReason::srDisconnect;
  AppendLogCalc("TCustomDataSerie.Disconnect: {} |{}", ToString(), FirstLastQuoteText());
}

// Frequency.

void TCustomDataSerie::UpdateMainFrequency(TFrequencySerieUpdate a_fsuFrequency) {
  if (a_fsuFrequency == m_fsuMainFrequency) return;
  AppendLogCalc("TCustomDataSerie.UpdateMainFrequency: {} | OldFrequency={} NewFrequency={}", ToString(),
                FrequencySerieUpdateToStr(m_fsuMainFrequency), FrequencySerieUpdateToStr(a_fsuFrequency));
  m_fsuMainFrequency = a_fsuFrequency;
  RefreshFrequency();
}

// The fastest of what the connector thread and the views ask for.
void TCustomDataSerie::RefreshFrequency() {
  TFrequencySerieUpdate candidate = m_fsuMainFrequency;
  for (const IPriceSerieView* view : m_lstSGDB) {
    if (candidate == TFrequencySerieUpdate::fsuRealTime) break;
    // Taking the minimum relies on faster frequencies having lower enum values, which also lets
    // the loop stop at fsuRealTime.
    candidate = std::min(candidate, view->GetCurrentFrequency());
  }
  if (candidate == m_fsuCurrentFrequency) return;
  AppendLogCalc(
      "TCustomDataSerie.RefreshFrequency: {} | [Change] | OldFrequency={} NewFrequency={} | "
      "IsSerieSubscribe={}",
      ToString(), FrequencySerieUpdateToStr(m_fsuCurrentFrequency), FrequencySerieUpdateToStr(candidate),
      BoolToLogText(m_bIsSerieSubscribe));
  m_fsuCurrentFrequency = candidate;
  // The frequency is recorded for other series too, but just cacheable ones are subscribed at the
  // feed.
  if (!m_DataSerieID.IsCacheable()) return;
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->SubscribeDataSerie(m_DataSerieID, candidate);
}

// Consistency.

void TCustomDataSerie::ClearLastConsistent(std::string_view reason) {
  m_qidLastConsistent = TQuoteIdentifier::Invalid();
  AppendLogCalc("TCustomDataSerie.ClearLastConsistent: {} | From={}", ToString(), reason);
}

// Once set, the point only moves back.
void TCustomDataSerie::UpdateLastConsistent(std::string_view reason, const TQuoteIdentifier& qid) {
  const TQuoteIdentifier old = m_qidLastConsistent;
  // With no items there is nothing to be consistent up to, so a set point is dropped and qid is
  // ignored.
  if (GetSize() == 0 && old.IsValid()) {
    m_qidLastConsistent = TQuoteIdentifier::Invalid();
    return AppendLogCalc("TCustomDataSerie.UpdateLastConsistent: {} | {} | Count=0 Old={} New={}", ToString(), reason,
                         old.ToString(), m_qidLastConsistent.ToString());
  }
  // With the point at 10:00, 11:00 is ignored and 09:30 is taken. A null or invalid qid cannot
  // replace a set point; ClearLastConsistent is the way to drop it.
  if (old.IsValid() && !old.IsNull() && (qid.IsNull() || qid.IsInvalid() || !(qid < old))) return;
  m_qidLastConsistent = qid;
  AppendLogCalc("TCustomDataSerie.UpdateLastConsistent: {} | {} | Old={} New={}", ToString(), reason, old.ToString(),
                qid.ToString());
}

}  // namespace velmar

/*
 * Decides which history request goes out next and what becomes of it after a time-out.
 * AddRequestToQueue drops requests whose series is held back or whose range has already timed out,
 * merges the others through TMerge with requests of the same series, and files the rest by
 * priority. TakeNextDataSerieRequest moves one into the current slot, which TakeCurrent empties
 * and ResumeTimeouted swaps. RetryAfterTimeout sends a request through AddRequestToQueue again or
 * parks it until ReleaseExpiredBackoffRequests does so. Nothing here locks, so the calls must not
 * run concurrently.
 */
#include "marketdata/serie_request_queue.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>
#include <utility>

#include "model/market/page_data_serie.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nMaxRetries = 10;
constexpr std::int64_t c_nBackoffSeconds = 300;

// A request without an end reaches up to the latest data.
TQuoteIdentifier EffectiveEnd(const DataSerieRequest& request) {
  return request.qidEnd.IsNull() ? TQuoteIdentifier{MaxInt} : request.qidEnd;
}

// Two ranges meet when either one begins inside the other, so both begins are tested: 100 to 200
// meets 150 to 300 because of 150.
bool RequestsOverlap(const DataSerieRequest& a, const DataSerieRequest& b) {
  return InRange(a.qidBegin, b.qidBegin, EffectiveEnd(b)) || InRange(b.qidBegin, a.qidBegin, EffectiveEnd(a));
}

// What the log calls each outcome of meeting a batched request.
struct TBatchSteps {
  std::string_view strEndInside;
  std::string_view strBeginInsideEndOver;
  std::string_view strBothInside;
  std::string_view strApart;
};

constexpr TBatchSteps c_WaitingBatchSteps{"New End inside Expanded Request",
                                          "New Begin inside Expanded Request with End Over",
                                          "New Begin inside Expanded Request with End Inside", "New Added"};
constexpr TBatchSteps c_CurrentBatchSteps{"New End inside Current Request",
                                          "New Begin inside Current Request with End Over",
                                          "New Begin inside Current Request with End Inside", "New Added - Current"};

}  // namespace

TQuoteIdentifier QuoteIDAt(TPageDataSerie& serie, int index) { return serie.QuoteIDOf(serie.GetItem(index)); }

std::shared_ptr<TPageDataSerie> CreateHistorySerie(const TDataSerieIdentifier& DataSerieID, bool bTemporary) {
  return std::make_shared<TPageDataSerie>(
      "", DataSerieID, nullptr, TPageDataSerieOptions{.bPreventInitialize = true, .bTemporarySerie = bTemporary});
}

// Needs lstBatches to be set; when it is empty the end stays as it was. If the last batch starts
// at 500, the request now ends just before 500. qidOriginalEnd does not move, so WithBatched still
// counts the received part as covered.
void ContinueBeforeLastBatch(DataSerieRequest& request) {
  request.DataSerieHistory.reset();
  if (!request.lstBatches->empty()) request.qidEnd = QuoteIDAt(*request.lstBatches->back(), 0).Prior();
}

// The progress of merging one new request.
struct TSerieRequestQueue::TMerge {
  bool bAbsorbed = false;  // another request covers all of it now
  std::string_view strStep;
  std::string strExpanded;  // the range of the waiting request that it met last

  void Absorb(std::string_view step) {
    bAbsorbed = true;
    strStep = step;
  }

  // Only its beginning can move, because a batched download is already on its way back from its end.
  void WithBatched(DataSerieRequest& request, DataSerieRequest& batched, const TBatchSteps& steps) {
    // The lower bound is taken one identifier early so that the edge of the batched range counts
    // as touching. The upper bound is the original end, because qidEnd moves down as batches
    // arrive.
    const auto touches = [&](const TQuoteIdentifier& id) {
      return InRange(id, batched.qidBegin.Prior(), batched.qidOriginalEnd);
    };
    if (touches(request.qidEnd)) {
      // With a batched range of 100 to 200, a new request for 50 to 150 moves its begin to 50,
      // while 120 to 180 changes nothing.
      batched.qidBegin = std::min(batched.qidBegin, request.qidBegin);
      return Absorb(steps.strEndInside);
    }
    const bool beginsInside = touches(request.qidBegin);
    // A request up to the latest data goes on past any end that was set.
    if (beginsInside && EffectiveEnd(request) <= batched.qidOriginalEnd) return Absorb(steps.strBothInside);
    if (beginsInside) request.qidBegin = batched.qidOriginalEnd.Next();
    // Set for a range that lies apart as well. TakeNextDataSerieRequest then holds this request
    // back while an unflagged one of its series is queued.
    request.bWaitOthers = true;
    strStep = beginsInside ? steps.strBeginInsideEndOver : steps.strApart;
  }

  void WithWaiting(const DataSerieRequest& request, DataSerieRequest& waiting) {
    if (!RequestsOverlap(request, waiting)) return;
    waiting.qidBegin = std::min(waiting.qidBegin, request.qidBegin);
    // A new request without an end reaches furthest, so it is tested for separately. A waiting
    // request that has no end keeps it that way, or the merge would narrow it.
    const bool endsLater = request.qidEnd > waiting.qidEnd || request.qidEnd.dtDate == 0;
    if (endsLater && waiting.qidEnd != TQuoteIdentifier{}) waiting.qidEnd = request.qidEnd;
    waiting.nCandles = std::max(waiting.nCandles, request.nCandles);
    Absorb("Request completely Expanded");
  }

  // The server already has this one, so it is the new request that gives way.
  void WithSent(DataSerieRequest& request, const DataSerieRequest& sent) {
    const bool beginsEarlier = request.qidBegin < sent.qidBegin;
    const bool endsLater = EffectiveEnd(request) > EffectiveEnd(sent);
    if (!beginsEarlier && !endsLater) return Absorb("New Request completely inside current");
    if (!RequestsOverlap(request, sent)) return;
    // With 100 to 200 sent, 50 to 150 is cut to 50 to 100, and 150 to 300 to 200 to 300. A request
    // for 50 to 300 sticks out on both sides and stays whole. The sent end is not null where it is
    // copied, because endsLater must be true to get there.
    if (!endsLater) request.qidEnd = sent.qidBegin;
    if (!beginsEarlier) request.qidBegin = sent.qidEnd;
    strStep = "New Request completely expanded with current";
  }
};

void TSerieRequestQueue::AddRequestToQueue(DataSerieRequest request) {
  constexpr std::string_view operation = "TZephelClientProcessor.AddRequestToQueue";
  // A request may come back here from RetryAfterTimeout or ReleaseExpiredBackoffRequests, so flags
  // from its earlier round are cleared and the merge decides afresh whether it waits.
  request.bWaitOthers = false;
  request.bLocallySent = false;
  const auto serie = request.DataSerieID;
  const auto range = DataSerieRangeToStr(request);
  const bool batched = request.lstBatches.has_value();

  if (request.ThreadID != 0) {
    m_lstHistoryCheckSum.push_back(std::move(request));
    if (batched) return;
    return m_Log.Performance(
        fmt::format("{}: Add ChecksumRequest: {} CountInQueue:{}", operation, range, m_lstHistoryCheckSum.size()), 0);
  }
  if (IsBackoffActive(serie)) return m_Log("{}: Ignore: Backoff active {}", operation, range);
  if (IsSameRequestTimeouted(request)) {
    return m_Log.Performance(fmt::format("{}: Ignore: Same request in timeoutedlist {} CountInQueue:{}", operation,
                                         range, m_lstHistoryDataSeries.size()),
                             0);
  }

  TMerge merge;
  // A volume series holds the totals of exactly the range that was asked for.
  if (serie.Level != TSerieLevel::lvVolume) {
    if (!batched) MergeWithWaiting(request, merge);
    if (!merge.bAbsorbed) MergeWithCurrent(request, merge);
  }

  auto report = fmt::format("{}: {}\r\nOriginalRequest={}", operation, serie.ToString(), range);
  if (!merge.bAbsorbed) {
    report += "\r\n   AddedRequest=" + DataSerieRangeToStr(request);
    report += fmt::format("\r\n     AddedIndex={}", InsertByPriority(std::move(request)));
    // The queued request replaces the series' timed-out one, which ResumeTimeouted can then no
    // longer bring back. An absorbed request leaves that entry alone.
    m_lstTimeoutedRequests.erase(serie);
  }
  if (!merge.strExpanded.empty()) report += "\r\nExpandedRequest=" + merge.strExpanded;
  report += fmt::format("\r\n   CurrentCount={}", m_lstHistoryDataSeries.size());
  if (!merge.strStep.empty()) report += fmt::format("\r\n           Step={}", merge.strStep);
  if (!batched) m_Log.Write(report);
}

void TSerieRequestQueue::MergeWithWaiting(DataSerieRequest& request, TMerge& merge) {
  // A request that was only trimmed meets the remaining ones with its new begin; the walk stops
  // once one absorbs it.
  for (auto& waiting : std::views::reverse(m_lstHistoryDataSeries)) {
    if (waiting.DataSerieID != request.DataSerieID) continue;
    waiting.lstBatches ? merge.WithBatched(request, waiting, c_WaitingBatchSteps) : merge.WithWaiting(request, waiting);
    merge.strExpanded = DataSerieRangeToStr(waiting);
    if (merge.bAbsorbed) return;
  }
}

void TSerieRequestQueue::MergeWithCurrent(DataSerieRequest& request, TMerge& merge) {
  auto* current = Current();
  if (!current || current->ThreadID != 0 || current->DataSerieID != request.DataSerieID) return;
  // The batches that it has received would be lost with it.
  if (request.lstBatches && !request.lstBatches->empty()) return;
  // FindAwaited searches only the queue, so a wait set here for the current request counts only
  // once that one is queued again.
  current->lstBatches ? merge.WithBatched(request, *current, c_CurrentBatchSteps) : merge.WithSent(request, *current);
}

// Trade series, which are the long downloads, go behind all others. Among equals the newest request goes first.
std::size_t TSerieRequestQueue::InsertByPriority(DataSerieRequest request) {
  // A lower nPriority goes first. Given others at 1 and 2, then a trade series at 1, a new
  // non-trade request of priority 2 lands at index 1 and one of 3 at index 2, just before the
  // trade series.
  const auto place = std::ranges::find_if(m_lstHistoryDataSeries, [&](const DataSerieRequest& waiting) {
    const bool isTrades = waiting.DataSerieID.IsTradeSerie();
    const bool isNoSooner = waiting.nPriority >= request.nPriority;
    return request.DataSerieID.IsTradeSerie() ? isTrades && isNoSooner : isTrades || isNoSooner;
  });
  // Worked out before the insert, which invalidates the deque's iterators.
  const auto index = place - m_lstHistoryDataSeries.begin();
  m_lstHistoryDataSeries.insert(place, std::move(request));
  return index;
}

// Gives end() when the request is free to go. Only unflagged requests count, so two that both wait
// cannot hold each other up.
std::deque<DataSerieRequest>::iterator TSerieRequestQueue::FindAwaited(const DataSerieRequest& request) {
  if (!request.bWaitOthers) return m_lstHistoryDataSeries.end();
  return std::ranges::find_if(m_lstHistoryDataSeries, [&](const DataSerieRequest& other) {
    return !other.bWaitOthers && other.DataSerieID == request.DataSerieID;
  });
}

DataSerieRequest& TSerieRequestQueue::TakeNextDataSerieRequest() {
  auto& source = m_lstHistoryDataSeries.empty() ? m_lstHistoryCheckSum : m_lstHistoryDataSeries;
  // A head that must wait is put right behind the request it awaits, and the next head is tried.
  // If W awaits B, the queue W, X, B becomes X, B, W and X is taken. The awaited request is itself
  // unflagged, so the loop ends.
  for (;;) {
    auto head = std::move(source.front());
    source.pop_front();
    const auto awaited = FindAwaited(head);
    if (awaited == m_lstHistoryDataSeries.end()) {
      head.bWaitOthers = false;
      return m_RequestDataSerieHistory.emplace(std::move(head));
    }
    m_lstHistoryDataSeries.insert(awaited + 1, std::move(head));
  }
}

std::optional<DataSerieRequest> TSerieRequestQueue::TakeCurrent() {
  return std::exchange(m_RequestDataSerieHistory, std::nullopt);
}

std::vector<DataSerieRequest> TSerieRequestQueue::ExtractPartlyReceived() {
  std::vector<DataSerieRequest> extracted;
  for (auto request = m_lstHistoryDataSeries.begin(); request != m_lstHistoryDataSeries.end();) {
    if (request->DataSerieHistory && FindAwaited(*request) == m_lstHistoryDataSeries.end()) {
      extracted.push_back(std::move(*request));
      request = m_lstHistoryDataSeries.erase(request);
    } else {
      ++request;
    }
  }
  return extracted;
}

// Leaves the series' request in flight and its timed-out one alone, but forgets its count of
// time-outs.
void TSerieRequestQueue::RemoveWaiting(const TDataSerieIdentifier& serie) {
  m_dctDataSerieBackoff.erase(serie);
  std::erase_if(m_lstHistoryDataSeries, [&](const DataSerieRequest& request) {
    if (request.DataSerieID != serie) return false;
    m_Log("TZephelClientProcessor.RemoveRequestFromQueue: {}", DataSerieRangeToStr(request));
    return true;
  });
}

void TSerieRequestQueue::ResetForConnection() {
  std::erase_if(m_lstHistoryDataSeries, [](const DataSerieRequest& request) { return !request.lstBatches; });
  m_lstHistoryCheckSum.clear();
  m_lstTimeoutedRequests.clear();
  m_dctDataSerieBackoff.clear();
  // This drops a batched request in flight too; a caller that wants to continue it must take it
  // out first.
  m_RequestDataSerieHistory.reset();
}

void TSerieRequestQueue::AddToTimeoutedList(DataSerieRequest request) {
  const auto serie = request.DataSerieID;
  // try_emplace leaves an existing entry untouched, so the first timed-out request of a series is
  // kept and a later one is dropped.
  const auto [entry, added] = m_lstTimeoutedRequests.try_emplace(serie, std::move(request));
  if (added && !entry->second.DataSerieHistory) {
    m_Log("TZephelClientProcessor.AddToTimeoutedList: {}", DataSerieRangeToStr(entry->second));
  }
}

bool TSerieRequestQueue::IsSameRequestTimeouted(const DataSerieRequest& request) const {
  const auto entry = m_lstTimeoutedRequests.find(request.DataSerieID);
  return !request.lstBatches && entry != m_lstTimeoutedRequests.end() && entry->second.qidBegin == request.qidBegin &&
         entry->second.qidEnd == request.qidEnd;
}

std::optional<DataSerieRequest> TSerieRequestQueue::ExtractFromTimeoutedList(const TDataSerieIdentifier& serie) {
  auto node = m_lstTimeoutedRequests.extract(serie);
  return node ? std::optional(std::move(node.mapped())) : std::nullopt;
}

bool TSerieRequestQueue::ResumeTimeouted(const TDataSerieIdentifier& serie) {
  // The late request leaves the map first: the displaced one may belong to the same series, and
  // AddToTimeoutedList would drop it if the entry were still there.
  auto late = ExtractFromTimeoutedList(serie);
  if (!late) return false;
  if (auto displaced = std::exchange(m_RequestDataSerieHistory, std::move(late))) {
    AddToTimeoutedList(std::move(*displaced));
  }
  return true;
}

bool TSerieRequestQueue::IsBackoffActive(const TDataSerieIdentifier& serie) const {
  const auto entry = m_dctDataSerieBackoff.find(serie);
  return entry != m_dctDataSerieBackoff.end() && entry->second.pRequest;
}

// Success never lowers the count: a series that has failed this often is parked at each further time-out.
void TSerieRequestQueue::RetryAfterTimeout(DataSerieRequest request) {
  auto& backoff = m_dctDataSerieBackoff[request.DataSerieID];
  // The count goes up before the test, so with a limit of 10 the tenth time-out is still queued
  // again and the eleventh is parked.
  if (++backoff.nTimeoutCount <= c_nMaxRetries) return AddRequestToQueue(std::move(request));
  DeferDataSerieRequest(backoff, std::move(request));
}

void TSerieRequestQueue::DeferDataSerieRequest(TDataSerieBackoff& backoff, DataSerieRequest request) const {
  if (backoff.pRequest) return;
  backoff.dtReleaseTime = IncSecond(Now(), c_nBackoffSeconds);
  m_Log("TZephelClientProcessor.DeferDataSerieRequest: [Backoff] | Timeouts={} ReleaseAt={} | {}",
        backoff.nTimeoutCount, DateTimeToStr(backoff.dtReleaseTime), DataSerieRangeToStr(request));
  backoff.pRequest = std::move(request);
}

bool TSerieRequestQueue::ReleaseExpiredBackoffRequests() {
  const auto now = Now();
  bool released = false;
  for (auto& backoff : std::views::values(m_dctDataSerieBackoff)) {
    if (!backoff.pRequest || CompareDateTime(now, backoff.dtReleaseTime) < 0) continue;
    // Emptied before AddRequestToQueue, which ignores a request while its series has one parked.
    // That call neither adds nor removes entries in this map, so the loop can go on.
    auto request = *std::exchange(backoff.pRequest, std::nullopt);
    backoff.dtReleaseTime = 0;
    m_Log("TZephelClientProcessor.ReleaseExpiredBackoffRequests: [Requeue] | Timeouts={} | {}", backoff.nTimeoutCount,
          DataSerieRangeToStr(request));
    AddRequestToQueue(std::move(request));
    released = true;
  }
  return released;
}

void TSerieRequestQueue::CancelBackoffRequest(const TDataSerieIdentifier& serie) {
  const auto entry = m_dctDataSerieBackoff.find(serie);
  // The fresh value clears the parked request and its release time together; an unknown series
  // gets no entry.
  if (entry != m_dctDataSerieBackoff.end()) entry->second = {.nTimeoutCount = entry->second.nTimeoutCount};
}

}  // namespace velmar

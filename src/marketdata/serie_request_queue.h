// The history requests of one connection: those that wait, the one in flight, those that timed out, and the series
// that are held back after too many time-outs. The session owns it and uses it on its client thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/market/serie_requests.h"
#include "net/connection_log.h"

namespace velmar {

// The identifier of a page series' item; cleared when there is no such item.
TQuoteIdentifier QuoteIDAt(TPageDataSerie& serie, int index);

// An empty series, in the folder for temporary files, to receive a history.
std::shared_ptr<TPageDataSerie> CreateHistorySerie(const TDataSerieIdentifier& DataSerieID, bool bTemporary);

// A batched download runs backwards in time: this makes the request end just before the oldest batch received.
void ContinueBeforeLastBatch(DataSerieRequest& request);

class TSerieRequestQueue {
 public:
  explicit TSerieRequestQueue(TConnectionLog log) : m_Log(log) {}

  // Merges the request into others of its series where it can, and queues what is left by priority.
  void AddRequestToQueue(DataSerieRequest request);
  // Drops the series' waiting requests and its back-off.
  void RemoveWaiting(const TDataSerieIdentifier& serie);
  // For a new connection. Only the batched downloads stay, to be continued.
  void ResetForConnection();

  // Not counting those of the checksum threads, which are served last.
  const std::deque<DataSerieRequest>& Waiting() const { return m_lstHistoryDataSeries; }
  bool HasWaiting() const { return !m_lstHistoryDataSeries.empty() || !m_lstHistoryCheckSum.empty(); }
  // Takes out the waiting requests that hold part of a history, unless they wait for another of their series.
  std::vector<DataSerieRequest> ExtractPartlyReceived();

  // The request in flight, or null; valid until it is taken or replaced.
  DataSerieRequest* Current() { return m_RequestDataSerieHistory ? &*m_RequestDataSerieHistory : nullptr; }
  // Puts the next request in flight. There must be one.
  DataSerieRequest& TakeNextDataSerieRequest();
  std::optional<DataSerieRequest> TakeCurrent();

  // A request that timed out without data is kept, one per series, in case its answer comes after all.
  void AddToTimeoutedList(DataSerieRequest request);
  // Puts the series' timed-out request in flight again, in place of the current one; false when it has none.
  bool ResumeTimeouted(const TDataSerieIdentifier& serie);

  // Queues a batched request that timed out again, or parks it once its series has failed too often.
  void RetryAfterTimeout(DataSerieRequest request);
  // True when any request was queued again.
  bool ReleaseExpiredBackoffRequests();
  // Drops the parked request; the count of time-outs stays.
  void CancelBackoffRequest(const TDataSerieIdentifier& serie);

 private:
  struct TMerge;

  bool IsBackoffActive(const TDataSerieIdentifier& serie) const;
  bool IsSameRequestTimeouted(const DataSerieRequest& request) const;
  void MergeWithWaiting(DataSerieRequest& request, TMerge& merge);
  void MergeWithCurrent(DataSerieRequest& request, TMerge& merge);
  std::size_t InsertByPriority(DataSerieRequest request);
  std::deque<DataSerieRequest>::iterator FindAwaited(const DataSerieRequest& request);
  std::optional<DataSerieRequest> ExtractFromTimeoutedList(const TDataSerieIdentifier& serie);
  void DeferDataSerieRequest(TDataSerieBackoff& backoff, DataSerieRequest request) const;

  const TConnectionLog m_Log;
  std::deque<DataSerieRequest> m_lstHistoryDataSeries;
  std::deque<DataSerieRequest> m_lstHistoryCheckSum;
  std::optional<DataSerieRequest> m_RequestDataSerieHistory;
  std::unordered_map<TDataSerieIdentifier, DataSerieRequest> m_lstTimeoutedRequests;
  std::unordered_map<TDataSerieIdentifier, TDataSerieBackoff> m_dctDataSerieBackoff;
};

}  // namespace velmar

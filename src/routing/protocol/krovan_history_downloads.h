// The downloads of order and trade history on the routing connection, for the Krovan client processor that owns this
// concern: a request is pending, then downloading, and ends or times out; at most ten order and three trade downloads
// at once, an order download only while its broker is connected, and one retry of a download that timed out. Also
// the order checksum that the client waits for. Client thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/timer.h"
#include "model/routing/account_enums.h"
#include "model/routing/history_records.h"
#include "platform/clock.h"
#include "platform/date_time.h"

namespace velmar {

class TKrovanClientProcessor;

class TKrovanHistoryDownloads {
 public:
  explicit TKrovanHistoryDownloads(TKrovanClientProcessor& Processor);
  TKrovanHistoryDownloads(const TKrovanHistoryDownloads&) = delete;
  TKrovanHistoryDownloads& operator=(const TKrovanHistoryDownloads&) = delete;

  // Order history.
  void RequestOrderHistory(const KrovanOrderHistoryRec& request);
  void IncreaseHistoryPriority(const KrovanOrderHistoryRec& account);
  void RemoveHistoryRequest(const KrovanOrderHistoryRec& account);
  void SetBrokerState(std::int32_t nBrokerID, TBrokerConnectionState state);
  void OrderHistoryPacketReceived();
  // A download has ended. Gives its request's bHistory, or nothing when there was no such request.
  std::optional<bool> OrderHistoryReceived(std::int32_t nBrokerID, const std::string& strAccountID,
                                           std::int64_t nMessageID);
  // Leaves the dates alone when the account has no download.
  void GetOrderHistoryDates(std::int32_t nBrokerID, const std::string& strAccountID, TDateTime& dtEnd,
                            TDateTime& dtStart) const;
  void RequestOrderChecksum(const KrovanOrderHistoryRec& request);
  void OrderChecksumReceived() { m_bWaitingChecksum = false; }
  bool WaitingChecksum() const { return m_bWaitingChecksum; }

  // Trade history.
  void RequestTradeHistory(const KrovanTradeHistoryRec& request);
  void TradeHistoryReceived(std::int32_t nBrokerID, const std::string& strAccountID);

  // The life of the connection. A new or closed one waits for no checksum; a login or a closed connection forgets
  // all downloads; a reconnection puts those in flight back in their queues, to resume after the next login.
  void ClearWaitingChecksum() { m_bWaitingChecksum = false; }
  void ClearData();
  void Reconnect();
  void RequestAfterReconnect(bool bOnReconect);
  void ExecuteDestroy();

 private:
  // A queued request for order history.
  struct TRequestEntry {
    KrovanOrderHistoryRec Request;
    std::int64_t nTimeSent = 0;  // GetNanoTickCount
    std::uint32_t nTryCount = 0;

    bool CanRetry() const { return nTryCount == 0 && !Request.strAccountID.empty(); }
    std::int64_t Delay() const { return (GetNanoTickCount() - nTimeSent) / NanosPerMilli; }
    std::string Describe(std::string_view accountLabel = "Conta") const;
  };
  using TRequestEntries = std::deque<TRequestEntry>;

  void RequestNextOrderHistory();
  void SendPendingOrderHistory();
  void RetryTimedOutOrderHistory();
  bool StartDownload(TRequestEntry& entry);
  std::optional<TRequestEntry> TryGetNextOrderHistory();
  std::string_view WhyNoOrderHistory() const;
  void ClearOrderHistoryRequests(std::int32_t nBrokerID, const std::string& strAccountID);
  void OnOrderHistoryTimeout();
  void RequestNextTradeHistory();

  TKrovanClientProcessor& m_Processor;
  TRequestEntries m_lstPendingOrderHistory;
  TRequestEntries m_lstDownloadingOrderHistory;
  TRequestEntries m_lstTimedOutOrderHistory;
  std::deque<KrovanTradeHistoryRec> m_lstPendingTradeHistory;
  std::deque<KrovanTradeHistoryRec> m_lstDownloadingTradeHistory;
  std::map<std::int32_t, TBrokerConnectionState> m_dctBrokerState;
  bool m_bWaitingChecksum = false;
  TVelmarTimer m_tmrOrderHistoryTimeout;
};

}  // namespace velmar

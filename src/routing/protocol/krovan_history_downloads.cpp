// The queues of order and trade history: a request is pending, then downloading, and ends or times out.
#include "routing/protocol/krovan_history_downloads.h"

#include "core/log_text.h"
#include "logging/usage_statistics.h"
#include "platform/text.h"
#include "routing/protocol/account_encoders.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

// Both limits are compared with the size of the downloading queue before a start: with nine orders
// in flight a tenth may still go out, with ten the next one waits.
constexpr std::size_t c_nMaxOrderDownloads = 10;
constexpr std::size_t c_nMaxTradeDownloads = 3;
// With this many pending, a new request is no longer compared with them all.
constexpr std::size_t c_nMaxDuplicateScan = 100;

// Two of these cannot download at once, because their reports could not be told apart.
bool SameSeries(const KrovanOrderHistoryRec& a, const KrovanOrderHistoryRec& b) {
  // The account is compared as it stands, so a request for all accounts of a broker (empty
  // account) and one for a single account of the same broker are different series and may download
  // side by side.
  return a.nBrokerID == b.nBrokerID && a.strAccountID == b.strAccountID && a.strSubAccountID == b.strSubAccountID &&
         a.bReplay == b.bReplay && a.bHistory == b.bHistory;
}

bool SamePeriod(const KrovanOrderHistoryRec& a, const KrovanOrderHistoryRec& b) {
  return a.dtStart == b.dtStart && a.dtEnd == b.dtEnd;
}

// The predicate keeps a reference to the account, so it must not outlive the caller's string.
// Being generic, it takes trade requests directly and order entries through the projection to
// their Request.
auto OfAccount(std::int32_t nBrokerID, const std::string& strAccountID) {
  return [nBrokerID, &strAccountID](const auto& request) {
    return request.nBrokerID == nBrokerID && request.strAccountID == strAccountID;
  };
}

std::string DescribePeriod(const KrovanOrderHistoryRec& request) {
  return fmt::format("Broker={} Conta={} MessageID={} Start={} End={}", request.nBrokerID, request.strAccountID,
                     request.nMessageID, DateTimeToLogStr(request.dtStart), DateTimeToLogStr(request.dtEnd));
}

std::string DescribeRequest(const KrovanOrderHistoryRec& request) {
  return fmt::format("{} Replay={} History={}", DescribePeriod(request), BoolToStr(request.bReplay),
                     BoolToStr(request.bHistory));
}

void LogScheduled(const KrovanOrderHistoryRec& request) {
  LogRecord("RequestNextOrderHistory: ", "TKrovanClientProcessor.RequestNextOrderHistory: ", {}, request);
}

// Moves all of `from` to the front of `to`, in their order.
void PutBack(auto& from, auto& to) {
  // Inserting the whole range at once keeps its order: {A, B} put back before {C} gives {A, B, C}.
  // The source still holds moved-from entries afterwards, hence the clear.
  to.insert(to.begin(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}

template <class Queue>
auto TakeAt(Queue& queue, typename Queue::iterator position) {
  // The entry is moved out before the erase destroys its slot. The position must point at an
  // element, and iterators into the queue must not be used after the call.
  auto entry = std::move(*position);
  queue.erase(position);
  return entry;
}

}  // namespace

// One timer of 90 s serves all order downloads together. Its callback holds this object's address,
// which stays valid because the class cannot be copied.
TKrovanHistoryDownloads::TKrovanHistoryDownloads(TKrovanClientProcessor& Processor)
    : m_Processor(Processor),
      m_tmrOrderHistoryTimeout(TVelmarTimer::Disabled("TKrovanClientProcessor.m_tmrOrderHistoryTimeout", 90'000,
                                                      [this] { OnOrderHistoryTimeout(); })) {}

std::string TKrovanHistoryDownloads::TRequestEntry::Describe(std::string_view accountLabel) const {
  return fmt::format("Broker={} {}={} Start={} End={} TryCount={} Delay={}", Request.nBrokerID, accountLabel,
                     Request.strAccountID, DateTimeToLogStr(Request.dtStart), DateTimeToLogStr(Request.dtEnd),
                     nTryCount, Delay());
}

void TKrovanHistoryDownloads::RequestOrderHistory(const KrovanOrderHistoryRec& request) {
  TRequestEntries& pending = m_lstPendingOrderHistory;
  const auto isDuplicate = [&](const TRequestEntry& entry) {
    return SameSeries(entry.Request, request) && SamePeriod(entry.Request, request);
  };
  // With 99 pending the scan still runs, with 100 it does not. A duplicate let in that way is
  // still dropped by TryGetNextOrderHistory if its twin is downloading when its turn comes.
  if (pending.size() < c_nMaxDuplicateScan && std::ranges::any_of(pending, isDuplicate)) {
    return AppendLogRoteamento("TKrovanClientProcessor.RequestOrderHistory: Skip | {}", DescribeRequest(request));
  }
  // A priority request goes before everything pending, earlier priority requests included, so the
  // latest of them is looked at first.
  pending.insert(request.bPriority ? pending.begin() : pending.end(), {request});
  RequestNextOrderHistory();
}

void TKrovanHistoryDownloads::IncreaseHistoryPriority(const KrovanOrderHistoryRec& account) {
  TRequestEntries& pending = m_lstPendingOrderHistory;
  const auto found =
      std::ranges::find_if(pending, OfAccount(account.nBrokerID, account.strAccountID), &TRequestEntry::Request);
  // Rotating this range brings the found entry to the front and shifts those before it back by
  // one: with C found, {A, B, C} becomes {C, A, B}. Only the account's first pending request
  // moves; without one nothing changes.
  if (found != pending.end()) std::rotate(pending.begin(), found, std::next(found));
}

// Forgets the requests on this side only, as nothing is sent to the server. An answer that still
// comes for one of them ends in the "Not Found" branch of OrderHistoryReceived. An empty account
// in the record removes everything of the broker.
void TKrovanHistoryDownloads::RemoveHistoryRequest(const KrovanOrderHistoryRec& account) {
  m_tmrOrderHistoryTimeout.SetEnabled(false);
  ClearOrderHistoryRequests(account.nBrokerID, account.strAccountID);
  RequestNextOrderHistory();
}

// Without an account: all of the broker's.
void TKrovanHistoryDownloads::ClearOrderHistoryRequests(std::int32_t nBrokerID, const std::string& strAccountID) {
  const auto clear = [&](TRequestEntries& queue, std::string_view queueName) {
    const auto isCleared = [&](const TRequestEntry& entry) {
      return entry.Request.nBrokerID == nBrokerID &&
             (strAccountID.empty() || entry.Request.strAccountID == strAccountID);
    };
    // The entries are logged before erase_if discards them, since their description is gone
    // afterwards.
    for (auto entry = queue.rbegin(); entry != queue.rend(); ++entry) {
      // Requests for all accounts go to the main log and those for one account to the optional
      // one. Testing Enabled first spares building the description for a log that is off.
      const TLogCategory& log = entry->Request.strAccountID.empty() ? AppendLogRoteamento : AppendLogRotOptional;
      if (!isCleared(*entry) || !log.Enabled()) continue;
      log("TKrovanClientProcessor.ClearOrderHistoryRequests: {} | {}", queueName, entry->Describe("Account"));
    }
    return std::erase_if(queue, isCleared);
  };
  const std::size_t nPending = clear(m_lstPendingOrderHistory, "Pending");
  const std::size_t nDownloading = clear(m_lstDownloadingOrderHistory, "Downloading");
  const std::size_t nTimedOut = clear(m_lstTimedOutOrderHistory, "TimedOut");
  AppendLogRoteamento("TKrovanClientProcessor.ClearOrderHistoryRequests Pending={} Downloading={} Timeout={}", nPending,
                      nDownloading, nTimedOut);
}

void TKrovanHistoryDownloads::SetBrokerState(std::int32_t nBrokerID, TBrokerConnectionState state) {
  // The inserted state only gives the log an old value to print for a broker not seen before. bNew
  // tells that case from a repeat, so a first report of hcsDisconnected is still handled, while a
  // repeated state returns early.
  const auto [known, bNew] = m_dctBrokerState.try_emplace(nBrokerID, TBrokerConnectionState::hcsDisconnected);
  const TBrokerConnectionState oldState = std::exchange(known->second, state);
  if (!bNew && oldState == state) return;
  m_Processor.Log()("TKrovanClientProcessor.SetBrokerState: BrokerID={} OldState={} NewState={}", nBrokerID,
                    ToString(oldState), ToString(state));
  if (state == TBrokerConnectionState::hcsDisconnected) {
    // The empty account clears the broker's entries from all three queues, so its histories must
    // be requested anew after it connects again.
    ClearOrderHistoryRequests(nBrokerID, {});
    // Nor may the broker's next download inherit the time-out of those it lost.
    m_tmrOrderHistoryTimeout.SetEnabled(!m_lstDownloadingOrderHistory.empty());
  }
  // Requests of this broker may have been passed over while it was not connected, so the queue is
  // run again now that they can start.
  if (state == TBrokerConnectionState::hcsBrokerConnected) RequestNextOrderHistory();
}

// Runs after every change of the queues, and starts one download at most.
void TKrovanHistoryDownloads::RequestNextOrderHistory() {
  if (!m_Processor.CanSendMessage()) {
    LogStructured("TKrovanClientProcessor.RequestNextOrderHistory: Message=%s", {m_Processor.CannotSendText()});
    return m_Processor.Log()("TKrovanClientProcessor.RequestNextOrderHistory: Message={}",
                             m_Processor.CannotSendText());
  }
  const std::size_t nPending = m_lstPendingOrderHistory.size();
  const std::size_t nDownloading = m_lstDownloadingOrderHistory.size();
  if (nDownloading < c_nMaxOrderDownloads) {
    nPending > 0 ? SendPendingOrderHistory() : RetryTimedOutOrderHistory();
  } else if (nPending > 0 || std::ranges::any_of(m_lstTimedOutOrderHistory, &TRequestEntry::CanRetry)) {
    // The warning is written only when all slots are taken while work is waiting; a full queue
    // with nothing behind it is normal.
    LogStructured(
        "TKrovanClientProcessor.RequestNextOrderHistory: Alerta - Fila cheia PendingCount=%d DownloadingCount=%d",
        {nPending, nDownloading});
    AppendLogRoteamento(
        "TKrovanClientProcessor.RequestNextOrderHistory: Alerta - Fila cheia | PendingCount={} DownloaddingCount={}",
        nPending, nDownloading);
  }
  m_tmrOrderHistoryTimeout.SetEnabled(!m_lstDownloadingOrderHistory.empty());
}

// A request that cannot be sent is dropped.
bool TKrovanHistoryDownloads::StartDownload(TRequestEntry& entry) {
  // The caller has already taken the entry out of its queue, so returning here without putting it
  // anywhere is what drops it.
  if (!m_Processor.TrySendRequest(BuildOrderHistoryPacket, entry.Request).IsSent()) return false;
  entry.nTimeSent = GetNanoTickCount();
  ++entry.nTryCount;
  // The time and the count are set before the copy goes into the queue, so that Delay and the
  // count are right there. The caller's entry is changed too, which its log line relies on.
  m_lstDownloadingOrderHistory.push_back(entry);
  return true;
}

void TKrovanHistoryDownloads::SendPendingOrderHistory() {
  std::optional<TRequestEntry> entry = TryGetNextOrderHistory();
  // Having pending requests does not mean that one can start: each may wait for its broker or for
  // a download of the same series. They then stay queued and only the reason is logged.
  if (!entry) {
    return AppendLogRoteamento("TKrovanClientProcessor.RequestNextOrderHistory: [{}] | PendingCount={}",
                               WhyNoOrderHistory(), m_lstPendingOrderHistory.size());
  }
  StartDownload(*entry);
  AppendLogRoteamento("TKrovanClientProcessor.RequestNextOrderHistory: [Pending] | {} TryCount={}",
                      DescribeRequest(entry->Request), entry->nTryCount);
  LogScheduled(entry->Request);
}

void TKrovanHistoryDownloads::RetryTimedOutOrderHistory() {
  TRequestEntries& timedOut = m_lstTimedOutOrderHistory;
  const auto newest = std::find_if(timedOut.rbegin(), timedOut.rend(), std::mem_fn(&TRequestEntry::CanRetry));
  if (newest == timedOut.rend()) return;
  TRequestEntry entry = TakeAt(timedOut, std::prev(newest.base()));
  if (StartDownload(entry))
    SendStatistic(TVelmarStatisticType::stOrderHistoryTimoutRetryLimit, std::to_string(entry.Request.nBrokerID));
  LogScheduled(entry.Request);
  AppendLogRoteamento("TKrovanClientProcessor.RequestNextOrderHistory: TimedOut | {} TryCount={}",
                      DescribePeriod(entry.Request), entry.nTryCount);
}

// Takes the first pending request that can start and passes over blocked ones without reordering
// them, so one broker that is down does not hold up the others. Duplicates of running downloads
// are removed on the way. Say account 10 is downloading January: a pending January request for the
// same series is erased, one for February stays, and one for account 11 behind them is returned if
// its broker is connected.
auto TKrovanHistoryDownloads::TryGetNextOrderHistory() -> std::optional<TRequestEntry> {
  TRequestEntries& pending = m_lstPendingOrderHistory;
  for (auto entry = pending.begin(); entry != pending.end();) {
    const KrovanOrderHistoryRec& request = entry->Request;
    const auto rival = std::ranges::find_if(
        m_lstDownloadingOrderHistory, [&](const TRequestEntry& other) { return SameSeries(other.Request, request); });
    if (rival == m_lstDownloadingOrderHistory.end()) {
      // A broker whose state was never reported counts as not connected, so its requests wait for
      // SetBrokerState.
      const auto broker = m_dctBrokerState.find(request.nBrokerID);
      if (broker != m_dctBrokerState.end() && broker->second == TBrokerConnectionState::hcsBrokerConnected)
        return TakeAt(pending, entry);
    } else if (SamePeriod(rival->Request, request)) {
      // The log line comes before the erase because the request is a reference into the entry
      // being erased.
      AppendLogRoteamento("TKrovanClientProcessor.TryGetNextOrderHistory: [Skip] | {} TryCount={}",
                          DescribeRequest(request), entry->nTryCount);
      // Erasing invalidates the iterator, so the loop goes on from the one returned and skips the
      // increment below.
      entry = pending.erase(entry);
      continue;
    }
    ++entry;
  }
  return std::nullopt;
}

// Gives only the text for the log. Running downloads are tested first; after them, one pending
// request of a broker known to be down is enough for "Disconnected", while brokers with no
// reported state count as "Waiting".
std::string_view TKrovanHistoryDownloads::WhyNoOrderHistory() const {
  if (!m_lstDownloadingOrderHistory.empty()) return "Nothing";
  const auto brokerIsDown = [this](const TRequestEntry& entry) {
    const auto broker = m_dctBrokerState.find(entry.Request.nBrokerID);
    return broker != m_dctBrokerState.end() && broker->second != TBrokerConnectionState::hcsBrokerConnected;
  };
  return std::ranges::any_of(m_lstPendingOrderHistory, brokerIsDown) ? "Disconnected" : "Waiting";
}

void TKrovanHistoryDownloads::OrderHistoryPacketReceived() {
  // A packet of any download restarts the shared timer, so it measures 90 s of silence on all of
  // them and not the length of one. A stopped timer is not started here.
  if (!m_lstDownloadingOrderHistory.empty() && m_tmrOrderHistoryTimeout.Enabled()) m_tmrOrderHistoryTimeout.Restart();
}

void TKrovanHistoryDownloads::OnOrderHistoryTimeout() {
  m_tmrOrderHistoryTimeout.SetEnabled(false);
  if (TRequestEntries& downloading = m_lstDownloadingOrderHistory; !downloading.empty()) {
    // Downloads are appended as they start, so the front is the one running longest, and each
    // expiry moves just that one. It is kept in the timed-out queue so that a late answer can
    // still be matched to it.
    const TRequestEntry& entry = m_lstTimedOutOrderHistory.emplace_back(TakeAt(downloading, downloading.begin()));
    AppendLogRoteamento("TKrovanClientProcessor.OnOrderHistoryTimeout: {} | {}",
                        entry.CanRetry() ? "Scheduled for retry" : "Server did not respond - will not retry",
                        entry.Describe());
  }
  RequestNextOrderHistory();
}

std::optional<bool> TKrovanHistoryDownloads::OrderHistoryReceived(std::int32_t nBrokerID,
                                                                  const std::string& strAccountID,
                                                                  std::int64_t nMessageID) {
  m_tmrOrderHistoryTimeout.SetEnabled(false);
  for (TRequestEntries* queue : {&m_lstDownloadingOrderHistory, &m_lstTimedOutOrderHistory}) {
    // The account is left out of the match because a download of all accounts is answered under
    // the name of each. With such a request under message id 70, answers for accounts 10 and 11
    // both find it and leave it in place, and the answer with an empty account removes it.
    const auto found = std::ranges::find_if(*queue, [&](const TRequestEntry& entry) {
      return entry.Request.nMessageID == nMessageID && entry.Request.nBrokerID == nBrokerID;
    });
    if (found == queue->end()) continue;
    const bool bDownloading = queue == &m_lstDownloadingOrderHistory;
    AppendLogRoteamento("TKrovanClientProcessor.OrderHistoryReceived: {} | {}",
                        bDownloading ? "Downloading" : "TimedOut", found->Describe());
    // A download of all accounts ends once for each of them before it ends for good.
    if (bDownloading && found->Request.strAccountID != strAccountID) return found->Request.bHistory;
    // The entry is taken out by value, since the run below may change the queues while its
    // bHistory is still needed for the result.
    const TRequestEntry entry = TakeAt(*queue, found);
    // The time is reported only for an end without an account, which closes a download of all
    // accounts, so single-account downloads do not enter the statistic.
    if (strAccountID.empty())
      SendStatistic(TVelmarStatisticType::stOrderHistoryTime, std::to_string(nBrokerID), std::to_string(entry.Delay()));
    RequestNextOrderHistory();
    return entry.Request.bHistory;
  }
  AppendLogRoteamento("TKrovanClientProcessor.OrderHistoryReceived: Not Found | Broker={} Conta={} nMessageID={}",
                      nBrokerID, strAccountID, nMessageID);
  // The timer was stopped on entry, and an answer that belongs to no request must not leave the
  // running downloads without a time-out.
  m_tmrOrderHistoryTimeout.SetEnabled(!m_lstDownloadingOrderHistory.empty());
  return std::nullopt;
}

// A running download takes precedence over a timed-out one. The account must match exactly, so a
// download of all accounts is not found under a single account's name. The end date comes before
// the start date in the parameters, and both have the same type, so swapped arguments would
// compile.
void TKrovanHistoryDownloads::GetOrderHistoryDates(std::int32_t nBrokerID, const std::string& strAccountID,
                                                   TDateTime& dtEnd, TDateTime& dtStart) const {
  for (const TRequestEntries* queue : {&m_lstDownloadingOrderHistory, &m_lstTimedOutOrderHistory}) {
    const auto found = std::ranges::find_if(*queue, OfAccount(nBrokerID, strAccountID), &TRequestEntry::Request);
    if (found == queue->end()) continue;
    dtStart = found->Request.dtStart;
    dtEnd = found->Request.dtEnd;
    return AppendLogRoteamento("TKrovanClientProcessor.GetOrderHistoryDates: {} | {}",
                               queue == &m_lstDownloadingOrderHistory ? "Downloading" : "TimedOut", found->Describe());
  }
}

void TKrovanHistoryDownloads::RequestOrderChecksum(const KrovanOrderHistoryRec& request) {
  // The flag is raised only once the request has gone out; after a failed send no answer would
  // come to lower it.
  if (m_Processor.SendRequest(BuildOrderChecksumPacket, request).IsSent()) m_bWaitingChecksum = true;
}

// Trades.

void TKrovanHistoryDownloads::RequestTradeHistory(const KrovanTradeHistoryRec& request) {
  m_lstPendingTradeHistory.push_back(request);
  RequestNextTradeHistory();
}

// Starts at most one download, the oldest pending. With three in flight a fourth request stays
// queued until TradeHistoryReceived frees a slot and calls this again. Trade downloads have no
// timer here.
void TKrovanHistoryDownloads::RequestNextTradeHistory() {
  if (!m_Processor.CanSendMessage())
    return m_Processor.Log()("TKrovanClientProcessor.RequestNextTradeHistory : Message={}",
                             m_Processor.CannotSendText());
  auto& pending = m_lstPendingTradeHistory;
  auto& downloading = m_lstDownloadingTradeHistory;
  if (pending.empty()) return;
  if (downloading.size() >= c_nMaxTradeDownloads) {
    return AppendLogRoteamento(
        "TKrovanClientProcessor.RequestNextTradeHistory : ERRO : Fila cheia  : PendingCount={} DownloaddingCount={}",
        pending.size(), downloading.size());
  }
  // The request leaves the queue before the send, so one that cannot be sent is dropped and not
  // tried again. The log line at the end is written in both cases.
  const KrovanTradeHistoryRec request = TakeAt(pending, pending.begin());
  if (m_Processor.TrySendRequest(BuildTradeHistoryPacket, request).IsSent()) {
    downloading.push_back(request);
    // Registers the message id that TradeHistoryReceived later settles when the answer comes.
    m_Processor.Pending().AddPendingMessage(request.nBrokerID, {}, TPendingKind::pkTradeHistory, request.nMessageID);
  }
  AppendLogRoteamento("TKrovanClientProcessor.RequestNextTradeHistory : Broker={} Conta={} Date={} WalletID={}",
                      request.nBrokerID, request.strAccountID, DateTimeToLogStr(request.dtDate), request.nWalletID);
}

void TKrovanHistoryDownloads::TradeHistoryReceived(std::int32_t nBrokerID, const std::string& strAccountID) {
  auto& downloading = m_lstDownloadingTradeHistory;
  // With two downloads of one account in flight, the first started is taken to be the one
  // answered. The message id stored in the request stands in for the missing one.
  if (const auto found = std::ranges::find_if(downloading, OfAccount(nBrokerID, strAccountID));
      found != downloading.end()) {
    // The answer has no message id of its own.
    m_Processor.Pending().PendingMsgIDReceived(nBrokerID, strAccountID, TAnswerKind::akRouting,
                                               TakeAt(downloading, found).nMessageID);
    AppendLogRoteamento("TKrovanClientProcessor.TradeHistoryReceived : nBrokerID={} Conta={}", nBrokerID, strAccountID);
  }
  // Runs for an unmatched answer too, which costs nothing when the queue is empty or full.
  RequestNextTradeHistory();
}

// The life of the connection.

void TKrovanHistoryDownloads::ClearData() {
  // The known broker states and the checksum flag are not touched here; the flag has its own
  // ClearWaitingChecksum.
  m_lstPendingOrderHistory.clear();
  m_lstDownloadingOrderHistory.clear();
  m_lstTimedOutOrderHistory.clear();
  m_lstPendingTradeHistory.clear();
  m_lstDownloadingTradeHistory.clear();
  // The time-out runs while downloads are in flight, and those just went: a download of the next login must not
  // inherit what is left of their 90 s.
  m_tmrOrderHistoryTimeout.SetEnabled(false);
}

void TKrovanHistoryDownloads::Reconnect() {
  // Each queue goes to the front in turn, so the one handled last ends up first: downloading {A},
  // timed out {B} and pending {C} become pending {A, B, C}. The try counts start again from zero,
  // as the requests will be sent anew.
  for (TRequestEntries* entries : {&m_lstTimedOutOrderHistory, &m_lstDownloadingOrderHistory}) {
    for (TRequestEntry& entry : *entries) entry.nTryCount = 0;
    PutBack(*entries, m_lstPendingOrderHistory);
  }
  PutBack(m_lstDownloadingTradeHistory, m_lstPendingTradeHistory);
}

void TKrovanHistoryDownloads::RequestAfterReconnect(bool bOnReconect) {
  // After a reconnection both queues are run even when empty; otherwise only one with something
  // pending is. Each call starts one download at most.
  if (bOnReconect || !m_lstPendingOrderHistory.empty()) RequestNextOrderHistory();
  if (bOnReconect || !m_lstPendingTradeHistory.empty()) RequestNextTradeHistory();
}

// Stops the timer so that its callback does not start downloads during the shutdown; the queues
// keep their contents.
void TKrovanHistoryDownloads::ExecuteDestroy() { m_tmrOrderHistoryTimeout.SetEnabled(false); }

}  // namespace velmar

// The watch over the requests that the server has not answered, for the Krovan client processor that owns this
// concern: each sent request that waits for an answer is recorded, by broker, account and kind, until its answer
// comes. When 60 s pass with some pending and none sent or answered, the unanswered orders are reported as perhaps
// live and the connection is given up. Client thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/timer.h"
#include "routing/protocol/pending_messages.h"

namespace velmar {

class TKrovanClientProcessor;

class TKrovanPendingRequests {
 public:
  explicit TKrovanPendingRequests(TKrovanClientProcessor& Processor);
  TKrovanPendingRequests(const TKrovanPendingRequests&) = delete;
  TKrovanPendingRequests& operator=(const TKrovanPendingRequests&) = delete;

  void AddPendingMessage(std::int32_t nBrokerID, std::string_view strAccount, TPendingKind kind,
                         std::int64_t nMessageID);
  void PendingMsgIDReceived(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                            std::int64_t nMessageID);
  void ParcialMsgIDReceived(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                            std::int64_t nMessageID);
  void ResetMessageEventTimer() { RestartWait(GetNanoTickCount()); }

  // A new connection counts its requests from none.
  void Connected() { m_nMsgsPending = m_nMsgsTotal = 0; }
  // A closed connection or a new login forgets the unanswered requests.
  void ClearData() { m_PendingMsgIDList.Clear(); }
  void StopTimer() { m_tmrMsgEvents.SetEnabled(false); }

 private:
  // The 60 s start again from `now`, the nanosecond clock. A timer that runs already is left as it is: only the start
  // is noted, and when the timer fires before 60 s have passed since then, it waits for the rest. One that fires with
  // no request pending stops.
  void RestartWait(std::int64_t now);
  void OnMsgEventsProc();

  TKrovanClientProcessor& m_Processor;
  TPendingMessageList m_PendingMsgIDList;
  std::int64_t m_nMsgsPending = 0;  // these two since the connection opened
  std::int64_t m_nMsgsTotal = 0;
  TVelmarTimer m_tmrMsgEvents;
  std::int64_t m_nWaitStart = 0;  // the nanosecond clock when the 60 s last started
};

}  // namespace velmar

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

  void AddPendingMessage(std::int32_t nBrokerID, std::string strAccount, TPendingKind kind, std::int64_t nMessageID);
  void PendingMsgIDReceived(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                            std::int64_t nMessageID);
  void ParcialMsgIDReceived(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                            std::int64_t nMessageID);
  void ResetMessageEventTimer() { m_tmrMsgEvents.Restart(); }

  // A new connection counts its requests from none.
  void Connected() { m_nMsgsPending = m_nMsgsTotal = 0; }
  // A closed connection or a new login forgets the unanswered requests.
  void ClearData() { m_PendingMsgIDList.Clear(); }
  void StopTimer() { m_tmrMsgEvents.SetEnabled(false); }

 private:
  void OnMsgEventsProc();

  TKrovanClientProcessor& m_Processor;
  TPendingMessageList m_PendingMsgIDList;
  std::int64_t m_nMsgsPending = 0;  // these two since the connection opened
  std::int64_t m_nMsgsTotal = 0;
  TVelmarTimer m_tmrMsgEvents;
};

}  // namespace velmar

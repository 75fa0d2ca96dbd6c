#include "routing/protocol/krovan_pending_requests.h"

#include "net/custom_client.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

using enum TMessageResultCode;

constexpr std::size_t c_nMaxIDListLength = 500;
constexpr std::uint32_t c_nWaitMillis = 60'000;
constexpr std::int64_t c_nWaitNanos = std::int64_t{c_nWaitMillis} * NanosPerMilli;

}  // namespace

TKrovanPendingRequests::TKrovanPendingRequests(TKrovanClientProcessor& Processor)
    : m_Processor(Processor),
      m_tmrMsgEvents(TVelmarTimer::Disabled("TKrovanClientProcessor.m_tmrMsgEvents", c_nWaitMillis,
                                            [this] { OnMsgEventsProc(); })) {}

void TKrovanPendingRequests::RestartWait(std::int64_t now) {
  m_nWaitStart = now;
  if (!m_tmrMsgEvents.Enabled()) m_tmrMsgEvents.Restart(c_nWaitMillis);
}

void TKrovanPendingRequests::AddPendingMessage(std::int32_t nBrokerID, std::string_view strAccount, TPendingKind kind,
                                               std::int64_t nMessageID) {
  // One reading serves the request's time stamp and the start of the wait for its answer.
  const std::int64_t now = m_Processor.ClockReading();
  m_PendingMsgIDList.Add({nMessageID, nBrokerID, strAccount, kind, now});
  ++m_nMsgsTotal;
  ++m_nMsgsPending;
  RestartWait(now);
}

void TKrovanPendingRequests::PendingMsgIDReceived(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                                                  std::int64_t nMessageID) {
  if (nMessageID != -1 && m_PendingMsgIDList.Remove(nBrokerID, strAccount, kind, nMessageID)) --m_nMsgsPending;
  // An answer that empties the map leaves the timer running: a firing that finds the map empty only stops it, so this
  // is the same as stopping it now, and the next request, which would start it again, only notes its start.
  if (!m_PendingMsgIDList.IsEmpty()) RestartWait(m_Processor.ClockReading());
}

void TKrovanPendingRequests::ParcialMsgIDReceived(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                                                  std::int64_t nMessageID) {
  TPendingMessage* request =
      nMessageID == -1 ? nullptr : m_PendingMsgIDList.Find(nBrokerID, strAccount, kind, nMessageID);
  if (!request) return;
  request->nTimeStamp = m_Processor.ClockReading();
  RestartWait(request->nTimeStamp);
}

void TKrovanPendingRequests::OnMsgEventsProc() {
  const std::int64_t nWaited = GetNanoTickCount() - m_nWaitStart;
  if (nWaited < c_nWaitNanos && !m_PendingMsgIDList.IsEmpty()) {
    const std::int64_t nLeft = c_nWaitNanos - nWaited;
    m_tmrMsgEvents.Restart(static_cast<std::uint32_t>((nLeft + NanosPerMilli - 1) / NanosPerMilli));
    return;
  }
  m_tmrMsgEvents.SetEnabled(false);
  if (m_PendingMsgIDList.IsEmpty()) return;
  const std::vector<TPendingMessage> unanswered = m_PendingMsgIDList.OldestFirst();
  std::string ids;
  for (const TPendingMessage& request : unanswered) {
    ids += fmt::format(" {}({})", request.nMsgID, static_cast<int>(request.mtType));
    if (request.mtType != TPendingKind::pkRouting) continue;
    // The order may be live, so its code must not be one that rejects it.
    TLentOrderResult result;
    result->nBrokerID = request.nBrokerID;
    result->nMessageID = request.nMsgID;
    result->ResultCode = mrcSentToKrovanProxy;
    result->strMessage = KrovanText("NotConnectedToServer");
    result.HandOver();
  }
  m_Processor.Log()("TKrovanClientProcessor.OnMsgEventsProc : TRIGGERED BY TIMER : nPendingCount={}",
                    unanswered.size());
  m_Processor.Log()(
      "TKrovanClientProcessor.OnMsgEventsProc : Disconnected by timeout - Pending/Total={}/{} - MsgIDs ={}",
      m_nMsgsPending, m_nMsgsTotal, ids);
  if (ids.size() > c_nMaxIDListLength) ids.replace(c_nMaxIDListLength - 3, ids.npos, "...");
  m_Processor.SendCloseReason(TCloseReasonType::crOrderTimeout, "MessageIDs = " + ids);
  m_Processor.Parent().Reconnect();
}

}  // namespace velmar

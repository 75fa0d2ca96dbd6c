// The statements that an account asks of the server: one at a time, the others waiting their turn.
#include "routing/accounts/account_statements.h"

#include <fmt/format.h>

#include <cmath>

#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "platform/date_time.h"
#include "routing/accounts/roteamento_account.h"

namespace velmar {

std::int32_t TAccountStatements::RequestTarnisExtratoInfo(TDateTime dtStartDate, TDateTime dtFinalDate,
                                                          std::int32_t nRequestID) {
  KrovanExtratoRequest request;
  request.strAccount = m_Account.AccountID();
  // Whole days are asked for: a start of 45000.75 becomes 45000.0.
  request.dtStartDate = std::floor(dtStartDate);
  // To the last whole second of the day.
  request.dtFinalDate = std::floor(dtFinalDate) + (1380.0 * 60 + 3540 + 59) / SecsPerDay;
  request.nBrokerID = m_Account.GetCorretoraID();
  // A request that comes back from the waiting list carries its own id, so the id first given to
  // the caller stays good; only -1 draws a new one.
  request.nRequestID = nRequestID == -1 ? static_cast<std::int32_t>(m_Account.NewMessageID()) : nRequestID;
  const bool disconnected = m_Account.Broker().ConnectionState() < TBrokerConnectionState::hcsConnected;
  const std::string head = fmt::format(
      "TRoteamentoAccount.RequestTarnisExtratoInfo : CorretoraID{} AccountID={} "
      "Start={} End={} RequestID={}",
      m_Account.GetCorretoraID(), m_Account.AccountID(), DateTimeToStr(request.dtStartDate),
      DateTimeToStr(request.dtFinalDate), request.nRequestID);
  // Read out now because both branches below move the request away.
  const std::int32_t id = request.nRequestID;
  // The comparison relies on the order of the connection states: those below hcsConnected count as
  // disconnected.
  if (m_bWaitingExtrato || disconnected) {
    if (!m_lstPendingExtratoRequest) m_lstPendingExtratoRequest = std::make_unique<std::vector<KrovanExtratoRequest>>();
    m_lstPendingExtratoRequest->push_back(std::move(request));
    AppendLogRoteamento("{} Count={}", head, m_lstPendingExtratoRequest->size());
  } else {
    m_bWaitingExtrato = true;
    if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendTarnisExtratoRequest(std::move(request));
    AppendLogRoteamento(head);
  }
  return id;
}

void TAccountStatements::RequestPendingExtrato() {
  if (!m_lstPendingExtratoRequest || m_lstPendingExtratoRequest->empty()) return;
  // Copied because the erase destroys the element. The final date already ends at 23:59:59, but it
  // is floored again before the seconds are added, so a second pass gives the same day.
  // ClearWaitingExtrato must have run before, or the request is only queued again.
  const KrovanExtratoRequest first = m_lstPendingExtratoRequest->front();
  m_lstPendingExtratoRequest->erase(m_lstPendingExtratoRequest->begin());
  RequestTarnisExtratoInfo(first.dtStartDate, first.dtFinalDate, first.nRequestID);
}

}  // namespace velmar

// The statements that an account asks of the server, for the account that owns this concern: one at a time, and
// while one is awaited or the broker is not connected the others wait their turn. Connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/routing/back_office_records.h"
#include "platform/date_time.h"

namespace velmar {

class TRoteamentoAccount;

class TAccountStatements {
 public:
  explicit TAccountStatements(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountStatements(const TAccountStatements&) = delete;
  TAccountStatements& operator=(const TAccountStatements&) = delete;

  // nRequestID -1 takes a new one. Answers the request id.
  std::int32_t RequestTarnisExtratoInfo(TDateTime dtStartDate, TDateTime dtFinalDate, std::int32_t nRequestID);
  void RequestPendingExtrato();
  // The statement asked is answered, or went with the connection.
  void ClearWaitingExtrato() { m_bWaitingExtrato = false; }
  const std::vector<KrovanExtratoRequest>* PendingExtratoRequests() const { return m_lstPendingExtratoRequest.get(); }
  bool WaitingExtrato() const { return m_bWaitingExtrato; }

 private:
  TRoteamentoAccount& m_Account;
  std::unique_ptr<std::vector<KrovanExtratoRequest>> m_lstPendingExtratoRequest;
  bool m_bWaitingExtrato = false;
};

}  // namespace velmar

// The leverage changes of a broker's accounts that wait for the back office's answer.
#include <memory>

#include "model/routing/leverage_records.h"
#include "routing/brokers/broker_back_office_results.h"
#include "routing/brokers/corretora.h"

namespace velmar {
namespace {

// The table keeps the low 32 bits of the message id, as the answer's key.
std::int32_t LeverageKey(std::int64_t nMessageID) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(nMessageID)));
}

}  // namespace

void TBrokerBackOfficeResults::AddLeverageRequest(std::int64_t nMessageID, const TLeverageChangeRequest& Request) {
  if (!m_dctLeverageRequests) {
    m_dctLeverageRequests = std::make_unique<std::unordered_map<std::int32_t, TLeverageChangeRequest>>();
  }
  (*m_dctLeverageRequests)[LeverageKey(nMessageID)] = Request;
}

const TLeverageChangeRequest* TBrokerBackOfficeResults::FindLeverageRequest(std::int64_t nMessageID) const {
  if (!m_dctLeverageRequests) return nullptr;
  const auto found = m_dctLeverageRequests->find(LeverageKey(nMessageID));
  return found == m_dctLeverageRequests->end() ? nullptr : &found->second;
}

void TBrokerBackOfficeResults::RemoveLeverageRequest(std::int64_t nMessageID) {
  if (m_dctLeverageRequests) m_dctLeverageRequests->erase(LeverageKey(nMessageID));
}

}  // namespace velmar

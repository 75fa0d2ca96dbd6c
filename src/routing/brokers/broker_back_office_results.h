// The leverage changes of a broker's accounts that wait for the back office's answer, by the low 32 bits of their
// message id.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "model/routing/leverage_records.h"

namespace velmar {

class TCorretora;

class TBrokerBackOfficeResults {
 public:
  explicit TBrokerBackOfficeResults(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerBackOfficeResults(const TBrokerBackOfficeResults&) = delete;
  TBrokerBackOfficeResults& operator=(const TBrokerBackOfficeResults&) = delete;

  void AddLeverageRequest(std::int64_t nMessageID, const TLeverageChangeRequest& Request);
  const TLeverageChangeRequest* FindLeverageRequest(std::int64_t nMessageID) const;
  void RemoveLeverageRequest(std::int64_t nMessageID);
  const std::unordered_map<std::int32_t, TLeverageChangeRequest>* LeverageRequests() const {
    return m_dctLeverageRequests.get();
  }

 private:
  TCorretora& m_Corretora;  // the owner
  std::unique_ptr<std::unordered_map<std::int32_t, TLeverageChangeRequest>> m_dctLeverageRequests;
};

}  // namespace velmar

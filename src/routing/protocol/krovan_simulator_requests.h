// The requests about simulator accounts on the routing connection, for the Krovan client processor that owns this
// concern: those that wait for an answer keep their ids, by broker and account, until it comes; the answer is shown
// to the user. Client thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/routing/simulator_records.h"

namespace velmar {

class TKrovanClientProcessor;

class TKrovanSimulatorRequests {
 public:
  explicit TKrovanSimulatorRequests(TKrovanClientProcessor& Processor) : m_Processor(Processor) {}
  TKrovanSimulatorRequests(const TKrovanSimulatorRequests&) = delete;
  TKrovanSimulatorRequests& operator=(const TKrovanSimulatorRequests&) = delete;

  void SimBalanceVariation(const TSimBalanceVariation& request);
  void SimResetAccount(const TSimResetAccount& request);
  void RequestChangeSimBalance(const TSimBalanceChangeToKrovan& request);
  void RequestSimRiskUpdate(const TSimRiskUpdateToKrovan& request);
  void RequestAssetRuleUpdate(const TSimAssetRuleUpdateToKrovan& request);
  void ProcessSimMwResponse(bool bSuccess, std::int32_t nBrokerID, const std::string& strMessage,
                            std::int64_t nRequestID, const std::string& strAccount);
  // A closed connection or a new login forgets the unanswered requests.
  void ClearData();

 private:
  // The ids of the unanswered simulator requests of one kind, by broker and account.
  using TSimRequests = std::map<std::pair<std::int64_t, std::string>, std::vector<std::int64_t>>;

  void SendSimRequest(TSimRequests& requests, auto encode, const auto& request);

  TKrovanClientProcessor& m_Processor;
  TSimRequests m_dctRiskSimMwRqtID;
  TSimRequests m_dctBalanceSimMwRqtID;
  TSimRequests m_dctAssetRuleSimMwRqtID;
};

}  // namespace velmar

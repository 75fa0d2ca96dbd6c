// What the routing server's risk control says of an account, for the account that owns this concern: its margins and
// their allocation history, its zeroing monitors, its challenge's progress and risk, and the simulator's risk.
// Connector thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/routing/challenge_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/simulator_records.h"

namespace velmar {

class TRoteamentoAccount;

class TAccountRiskState {
 public:
  explicit TAccountRiskState(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountRiskState(const TAccountRiskState&) = delete;
  TAccountRiskState& operator=(const TAccountRiskState&) = delete;

  // A margin state joins the allocation history and, once the account has its risk definition, updates it.
  void UpdateInfoMargem(const KrovanRiskMargemRec& MargemRisk);
  // Oldest first.
  std::vector<KrovanRiskMargemRec> GetAllocationHistory() const;
  void RequestAllocationHistory(bool a_bForceRequest);
  void ClearAllocationHistory();
  bool RequestedAllocationHistory() const { return m_bRequestedAllocHistory; }
  // The history held goes with the connection; whether it was asked stays.
  void ClearRequests() { m_dctAllocationHistory.reset(); }
  // A monitor replaces the one of the same asset and sub-account. Null changes nothing.
  void UpdateZeroingMonitor(std::unique_ptr<KrovanRiskZeroingMonitorRec> a_pZeroingRec);
  const std::vector<KrovanRiskZeroingMonitorRec>& ZeroingMonitorList() const { return m_lstZeroingMonitor; }

  void ApplyChallengeUpdate(const KrovanAccountChallengeUpdateRec& a_pUpdate);
  void ApplyAccountChallengeInfo(const KrovanAccountChallengeInfoRec& a_pUpdate);
  const TRoteamentoAccountChallengeData& ChallengeData() const { return m_ChallengeData; }
  const TRoteamentoAccountChallengeInfo& ChallengeInfo() const { return m_ChallengeInfo; }

  void UpdateSimRisk(const TKrovanSimRiskUpdateRec& pSimRisk);
  const TKrovanSimRiskUpdateRec& SimRisk() const { return m_SimRisk; }

 private:
  TRoteamentoAccount& m_Account;
  bool m_bRequestedAllocHistory = false;
  std::unique_ptr<std::unordered_map<std::string, KrovanRiskMargemRec>> m_dctAllocationHistory;  // by record key
  std::vector<KrovanRiskZeroingMonitorRec> m_lstZeroingMonitor;
  TRoteamentoAccountChallengeData m_ChallengeData;
  TRoteamentoAccountChallengeInfo m_ChallengeInfo;
  TKrovanSimRiskUpdateRec m_SimRisk;
};

}  // namespace velmar

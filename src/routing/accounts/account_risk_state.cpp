// What the routing server's risk control says of an account: its margins and their allocation history, its zeroing
// monitors, its challenge's progress and risk, and the simulator's risk.
#include "routing/accounts/account_risk_state.h"

#include <algorithm>

#include "logging/log.h"
#include "platform/date_time.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"

namespace velmar {

// Margin and allocation.

void TAccountRiskState::UpdateInfoMargem(const KrovanRiskMargemRec& MargemRisk) {
  // The map is made at the first record, and both ClearAllocationHistory and ClearRequests free it
  // again, so its readers must check for null.
  if (!m_dctAllocationHistory)
    m_dctAllocationHistory = std::make_unique<std::unordered_map<std::string, KrovanRiskMargemRec>>();
  // One record is kept per ToKey, and a later one with the same key replaces it. This comes before
  // the check of the risk definition, so the history also grows for an account that has no
  // definition yet.
  m_dctAllocationHistory->insert_or_assign(MargemRisk.ToKey(), MargemRisk);
  if (!m_Account.Definitions().AccountRisk()) return;
  RiskAccountDesc& risk = *m_Account.Definitions().AccountRisk();
  risk.tmZeroType = MargemRisk.tmUpdate;
  risk.zltLevel = MargemRisk.zltLevel;
  risk.dThreshold = MargemRisk.dThreshold;
  risk.dAllocThreshold = MargemRisk.dAllocThreshold;
  // The kind of margin decides which of the two dates moves: tmZeroPass and tmZeroFail move the
  // zeroing date, tmThreshold, tmL1 and tmL2 the threshold date. Another kind leaves both dates
  // alone, although its level and thresholds were already copied above.
  switch (MargemRisk.tmUpdate) {
    case TTypeMargem::tmZeroPass:
    case TTypeMargem::tmZeroFail: risk.dtZeroLastUpdate = MargemRisk.dtLastUpdate; break;
    case TTypeMargem::tmThreshold:
    case TTypeMargem::tmL1:
    case TTypeMargem::tmL2: risk.dtLastUpdateThreshold = MargemRisk.dtLastUpdate; break;
    default: break;
  }
}

std::vector<KrovanRiskMargemRec> TAccountRiskState::GetAllocationHistory() const {
  std::vector<KrovanRiskMargemRec> history;
  if (!m_dctAllocationHistory) return history;
  for (const auto& [key, record] : *m_dctAllocationHistory) history.push_back(record);
  // The hash map gives its records in no useful order, so the copies are sorted by date here.
  // Equal dates keep the order in which the map gave them.
  std::ranges::stable_sort(history, [](const KrovanRiskMargemRec& a, const KrovanRiskMargemRec& b) {
    return CompareDateTime(a.dtLastUpdate, b.dtLastUpdate) < 0;
  });
  return history;
}

// Asks once and then stays silent until ClearAllocationHistory resets the flag; a_bForceRequest
// asks regardless. ClearRequests does not reset it.
void TAccountRiskState::RequestAllocationHistory(bool a_bForceRequest) {
  if (!a_bForceRequest && m_bRequestedAllocHistory) return;
  m_Account.Services().RequestRiskAllocation(m_Account.GetCorretoraID(), m_Account.AccountID(), true);
  m_bRequestedAllocHistory = true;
}

void TAccountRiskState::ClearAllocationHistory() {
  m_bRequestedAllocHistory = false;
  m_dctAllocationHistory.reset();
}

void TAccountRiskState::UpdateZeroingMonitor(std::unique_ptr<KrovanRiskZeroingMonitorRec> a_pZeroingRec) {
  if (!a_pZeroingRec) return;
  // Exchange, ticker and sub-account together identify a monitor, so the same ticker under two
  // sub-accounts makes two entries.
  const auto same = std::ranges::find_if(m_lstZeroingMonitor, [&](const KrovanRiskZeroingMonitorRec& entry) {
    return entry.nBolsa == a_pZeroingRec->nBolsa && entry.strTicker == a_pZeroingRec->strTicker &&
           entry.strSubAccount == a_pZeroingRec->strSubAccount;
  });
  if (same != m_lstZeroingMonitor.end()) {
    *same = std::move(*a_pZeroingRec);
  } else {
    m_lstZeroingMonitor.push_back(std::move(*a_pZeroingRec));
  }
}

// Challenges.

void TAccountRiskState::ApplyChallengeUpdate(const KrovanAccountChallengeUpdateRec& a_pUpdate) {
  // Only the TChallengeProgress part is assigned; what the derived record adds to it stays. The
  // subscribed mark is set after the copy so that it ends true whatever the update carries.
  static_cast<TChallengeProgress&>(m_ChallengeData) = a_pUpdate;
  m_ChallengeData.bSubscribed = true;
  AppendLogRoteamento(
      "TRoteamentoAccount.ApplyChallengeUpdate AccountID={} ChallengeID={} ChallengeName={} Status={} Fase={} "
      "UserChallengeID={} Active={}",
      m_Account.AccountID(), a_pUpdate.nChallengeID, a_pUpdate.strChallengeName, static_cast<int>(a_pUpdate.Status),
      a_pUpdate.nFase, a_pUpdate.nUserChallengeID, BoolToLogText(a_pUpdate.bActive));
}

void TAccountRiskState::ApplyAccountChallengeInfo(const KrovanAccountChallengeInfoRec& a_pUpdate) {
  // As with the progress, only the base part is overwritten, here TChallengeRisk, and the mark
  // follows the copy.
  static_cast<TChallengeRisk&>(m_ChallengeInfo) = a_pUpdate;
  m_ChallengeInfo.bSubscribed = true;
  AppendLogRoteamento(
      "TRoteamentoAccount.ApplyAccountChallengeInfo AccountID={} RiskName={} InitialBalance={} Balance={} "
      "TodayResult={} TotalResult={} ProfileID={} IsBlocked={} BlockedMessage={}",
      m_Account.AccountID(), a_pUpdate.strRiskName, a_pUpdate.dInitialBalance, a_pUpdate.dBalance,
      a_pUpdate.dTodayResult, a_pUpdate.dTotalResult, a_pUpdate.nProfileID, BoolToLogText(a_pUpdate.bIsBlocked),
      a_pUpdate.strBlockedMessage);
}

// The simulator.

void TAccountRiskState::UpdateSimRisk(const TKrovanSimRiskUpdateRec& pSimRisk) { m_SimRisk = pSimRisk; }

}  // namespace velmar

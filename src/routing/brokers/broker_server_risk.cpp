// What the routing server says of the risk control that it runs for the broker's accounts, handed to their positions.
#include "routing/brokers/broker_server_risk.h"
#include "logging/log.h"
#include "model/routing/risk_rules.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {

// The account is only looked up, never created, so rules for an account that the broker doesn't
// hold are dropped, as are those for an account without a position.
void TBrokerServerRisk::UpdateVelmarRiskInnerInfo(const TVelmarRiskInner* a_RiskInfo) {
  if (!a_RiskInfo) return;
  TRoteamentoAccount* account =
      m_Corretora.Accounts().GetAccountByID(a_RiskInfo->strAccount, TAccountLookup::alFind, "");
  if (account && account->Position()) account->Position()->ServerRisk().UpdateVelmarRiskInnerInfo(a_RiskInfo);
}

// Lines are applied in order, and an inoperative one ends the walk. With A active, then an
// inoperative line, then B active, A's line is applied, every position gets the inoperative line,
// and B's is skipped.
void TBrokerServerRisk::UpdateVelmarRiskInnerSummary(const TVelmarRiskInnerSummary* a_RiskSummary) {
  if (!a_RiskSummary) return;
  for (const TVelmarRiskInnerSummaryItem& item : a_RiskSummary->lstItems) {
    if (item.State == TRiskState::rsInoperative) {
      // The server stopped its control for the whole broker.
      for (const auto& [accountID, account] : m_Corretora.Accounts().AccountItems()) {
        // Each position gets the same line, whatever account the line itself names.
        if (account->Position()) account->Position()->ServerRisk().UpdateVelmarRiskInnerSummary(&item);
      }
      AppendLogRoteamento("TCorretora.UpdateVelmarRiskInnerSummary : Inoperative BrokerID={}",
                          m_Corretora.CorretoraID());
      return;
    }
    // Here a missing account is created, unlike in UpdateVelmarRiskInnerInfo, so a summary line
    // may be the first mention of an account.
    TRoteamentoAccount* account = m_Corretora.Accounts().GetAccountByID(item.strAccount, TAccountLookup::alFindOrCreate,
                                                                        "TCorretora.UpdateVelmarRiskInnerSummary");
    if (account && account->Position()) account->Position()->ServerRisk().UpdateVelmarRiskInnerSummary(&item);
  }
}

}  // namespace velmar

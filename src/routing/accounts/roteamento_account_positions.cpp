/*
 * Sets position records aside for later and keeps the account's brokerage rules and simulator risk
 * data. Records put aside here wait in a list that is created on first use, as copies independent
 * of the caller's. The brokerage tables are shared by the clearing, logging and updating methods:
 * clearing can spare the table keyed by rule group, which the asset-rule update fills and the log
 * does not print. Risk data is replaced whole, while asset rules are either replaced or merged, as
 * the update itself says.
 */
#include <fmt/format.h>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/host_text.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// An empty table still gets one line saying nil, so the log shows that it was looked at.
template <class Table>
void LogRules(const Table& table, std::string_view head) {
  if (table.IsEmpty()) return AppendLogRoteamento("TRoteamentoAccount.LogBrokerage : Brokerage {}= nil", head);
  for (const auto& rule : table.Values())
    AppendLogRoteamento("TRoteamentoAccount.LogBrokerage : Brokerage {}= {}", head, rule.ToString());
}

}  // namespace

// Either pointer may be null, and the entry then holds only the other record. The entry is added
// to the list in every case.
void TRoteamentoAccount::AddToPendingList(const AccountOpenPositionRec* PIntra, const AccountTotalPositionRec* PDaily) {
  TPedingPosition pending;
  if (PIntra) {
    pending.PIntra = std::make_unique<AccountOpenPositionRec>(*PIntra);
    if (DetailedOrderLogging()) {
      AppendLogRotOptional("TRoteamentoAccount.AddToPendingList : PIntra : CorretoraID={} AccountID={} SubAccountID={}",
                           PIntra->nBrokerID, PIntra->strAccountID, PIntra->strSubAccountID);
    }
  }
  if (PDaily) {
    pending.PDaily = std::make_unique<AccountTotalPositionRec>(*PDaily);
    if (DetailedOrderLogging()) {
      AppendLogRotOptional("TRoteamentoAccount.AddToPendingList : PDaily : CorretoraID={} AccountID={} SubAccountID={}",
                           PDaily->nBrokerID, PDaily->strAccountID, PDaily->strSubAccountID);
    }
  }
  // The list does not exist until something is pending, so other code has to expect a null
  // pointer.
  if (!m_lstPendingListPosition) m_lstPendingListPosition = std::make_unique<std::vector<TPedingPosition>>();
  m_lstPendingListPosition->push_back(std::move(pending));
}

// With bMarlow false the group rules survive, which lets the other tables be reloaded without
// asking for those again.
void TRoteamentoAccount::ClearBrokerage(bool bMarlow) {
  m_lstBrokerageBovespa.Clear();
  m_lstBrokerageIVRANDEL.Clear();
  m_lstBrokerageBMF.Clear();
  m_lstBrokerageCripto.Clear();
  m_dctBrokerageMarlow.Clear();
  if (bMarlow) m_lstBrokerageMarlowV2.Clear();
}

void TRoteamentoAccount::LogBrokerage() const {
  LogRules(m_lstBrokerageBovespa, "Bovespa");
  LogRules(m_lstBrokerageIVRANDEL, "IVRANDEL");
  LogRules(m_lstBrokerageBMF, "BM&F");
  LogRules(m_lstBrokerageCripto, "Cripto");
  // This return ends the whole method, so a table logged after the loop would be left out whenever
  // this one is empty.
  if (m_dctBrokerageMarlow.IsEmpty())
    return AppendLogRoteamento("TRoteamentoAccount.LogBrokerage : Brokerage Kestova= nil");
  for (const auto& [exchange, rules] : m_dctBrokerageMarlow) {
    for (const TBrokerageDesc& rule : rules.Values()) {
      AppendLogRoteamento("TRoteamentoAccount.LogBrokerage : Marlow Exchange= {} Brokerage= {}", exchange,
                          rule.ToString());
    }
  }
}

// The held record is overwritten as a whole; nothing of the earlier one is kept.
void TRoteamentoAccount::UpdateSimRisk(const TKrovanSimRiskUpdateRec& pSimRisk) { m_SimRisk = pSimRisk; }

// A full response empties the table first, so a full response without rules leaves none. A partial
// one touches only the groups it names, and a null response changes nothing.
void TRoteamentoAccount::UpdateAssetRules(const TKrovanSimAssetRuleResponse* pSimRisk) {
  if (!pSimRisk) return;
  if (pSimRisk->bFull) m_lstBrokerageMarlowV2.Clear();
  for (const TKrovanSimAssetRuleConfig& rule : pSimRisk->lstRulesConfig) {
    // A group that is named again goes to the end of the table.
    if (!pSimRisk->bFull) m_lstBrokerageMarlowV2.RemoveStable(rule.nGroupID);
    // With groups 1, 2 and 3 held, a partial update that names 1 leaves the order 2, 3, 1.
    m_lstBrokerageMarlowV2.AddOrSetValue(rule.nGroupID, rule);
  }
}

}  // namespace velmar

/*
 * Hands both recalculations to m_ServerBrokerage and copies brokerage from the account's orders
 * into the open operations.
 */
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {

void TRoteamentoAccountAsset::RecalcBrokerage() { m_ServerBrokerage.RecalcBrokerage(); }

void TRoteamentoAccountAsset::RecalcServerBrokerage() { m_ServerBrokerage.RecalcServerBrokerage(); }

void TRoteamentoAccountAsset::RefreshOpenBrokerage() {
  if (!m_Trades.ComputeBrokerage() || !m_Account) return;
  for (const auto& operation : m_Trades.OpenOperations()) {
    // An operation whose order GetOrder does not find keeps the brokerage it already had.
    if (const TRoteamentoOrder* order = m_Account->OrderQueries().GetOrder(operation->strClOrdID, -1, -1))
      operation->curBrokerage = order->Brokerages().Brokerage();
  }
}

}  // namespace velmar

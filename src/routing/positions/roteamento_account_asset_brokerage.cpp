#include <cstdlib>

#include "core/number_utils.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/cripto_coins.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {
namespace {

// The operation that carries the position of earlier days; it has no order behind it.
constexpr const char* c_strCustodyOperation = "Custody";

// Sums in ten-thousandths, in extended precision.
double AddUnits(double dMoney, std::int64_t nUnits) {
  return static_cast<double>((static_cast<Extended>(dMoney) * Currency::c_Scale + static_cast<Extended>(nUnits)) /
                             Currency::c_Scale);
}

const TAsset* KnownAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->GetAsset(AssetID, {.strFromClass = "TRoteamentoAccountAsset.RecalcBrokerage"}) : nullptr;
}

}  // namespace

// The order's balance asset and the position are spot coins with the same base coin on the same exchange; for any
// other pair of assets, the same identifier.
bool TRoteamentoAccountAsset::SameCriptoBalanceAsset(const TRoteamentoOrder& Order) const {
  TAssetIdentifier balance;
  GetAssetIDSaldo(DataLoaderOf(m_Roteamento), Settings(), Order.AssetID(), m_Account && m_Account->BrokerIsTest(),
                  balance);
  const TAsset* orderAsset = KnownAsset(DataLoaderOf(m_Roteamento), balance);
  if (orderAsset && orderAsset->IsCriptoSpot() && m_Asset && m_Asset->IsCriptoSpot()) {
    return GetCriptoBaseSymbol(orderAsset->Ticker()) == GetCriptoBaseSymbol(m_Asset->Ticker()) &&
           orderAsset->Bolsa() == m_Asset->Bolsa();
  }
  return Order.AssetID() == m_AssetID;
}

// A sub-account's position counts only the orders of that sub-account.
bool TRoteamentoAccountAsset::OrderCountsForBrokerage(const TRoteamentoOrder& Order) const {
  return !m_SubAccount || Order.SubConta() == m_strSubAccount;
}

void TRoteamentoAccountAsset::RecalcBrokerage() {
  if (!m_Trades.ComputeBrokerage()) return;
  m_Trades.SetTodayBrokerage(0);
  // A total that holds the marker for none keeps it, so that the results use the computed brokerage.
  const bool bServerTotal = m_curTodayServerBrokerage != c_curNoServerBrokerage;
  if (bServerTotal) m_curTodayServerBrokerage = {};
  const auto add = [&](const TRoteamentoOrder& order) {
    if (!OrderCountsForBrokerage(order)) return;
    const Currency brokerage = order.Brokerages().Brokerage();
    m_Trades.SetTodayBrokerage(AddUnits(m_Trades.TodayBrokerage(), brokerage.nUnits));
    if (order.Brokerages().IsServerBrokerage() && bServerTotal) m_curTodayServerBrokerage += brokerage;
  };
  if (!m_Account) return;
  if (const auto* byAsset = m_Account->DicAuxOrderByAsset()) {
    const auto found = byAsset->find(m_AssetID);
    if (found == byAsset->end()) return;
    for (const TRoteamentoOrder* order : found->second) add(*order);
    if (const auto* cripto = m_Account->LstCriptoOrders()) {
      for (const TRoteamentoOrder* order : *cripto) {
        if (SameCriptoBalanceAsset(*order)) add(*order);
      }
    }
    return;
  }
  for (const auto& order : DayOrders()) {
    if (order->HedgeID() == m_nHedgeID && SameCriptoBalanceAsset(*order)) add(*order);
  }
}

const TOrderList& TRoteamentoAccountAsset::DayOrders() const {
  return GetIsReplay() ? m_Account->OrdersReplay() : m_Account->OrdersToday();
}

void TRoteamentoAccountAsset::RecalcServerBrokerage() {
  if (!m_Trades.ComputeBrokerage()) return UpdateServerBrokerage();
  m_Trades.SetOpenBrokerage(0);
  const bool bServerTotal = m_curOpenServerBrokerage != c_curNoServerBrokerage;
  if (bServerTotal) m_curOpenServerBrokerage = {};
  for (const auto& operation : m_Trades.OpenOperations()) {
    m_Trades.SetOpenBrokerage(AddUnits(m_Trades.OpenBrokerage(), operation->curBrokerage.nUnits));
    if (operation->bServerBrokerage && bServerTotal) m_curOpenServerBrokerage += operation->curBrokerage;
  }
}

void TRoteamentoAccountAsset::UpdateServerBrokerage() {
  if (m_SubAccount && m_curOpenServerBrokerage != c_curNoServerBrokerage)
    m_Trades.SetOpenBrokerage(m_curOpenServerBrokerage.ToDouble());
}

void TRoteamentoAccountAsset::RefreshOpenBrokerage() {
  if (!m_Trades.ComputeBrokerage() || !m_Account) return;
  for (const auto& operation : m_Trades.OpenOperations()) {
    if (const TRoteamentoOrder* order = m_Account->GetOrder(operation->strClOrdID, -1, -1))
      operation->curBrokerage = order->Brokerages().Brokerage();
  }
}

void TRoteamentoAccountAsset::RecalcOpenBrokerage() {
  m_Trades.ClearOpenOperations();
  if (!m_Trades.ComputeBrokerage()) return UpdateServerBrokerage();
  std::int64_t custody = 0;
  const TRotConfigManager* settings = Settings();
  if (settings && settings->Results().PositionType() == TPositionType::ptConsolidated) {
    const std::int64_t bought = m_nBuyQtdTotal - m_nBuyQtdIntraday;
    const std::int64_t sold = m_nSellQtdTotal - m_nSellQtdIntraday;
    if (bought > 0 || sold > 0) {
      custody = bought > 0 ? bought : sold;
      auto operation = std::make_unique<OperationOrderRec>();
      operation->strClOrdID = c_strCustodyOperation;
      operation->nQtd = custody;
      operation->Side = bought > 0 ? TOrderSide::bosBuy : TOrderSide::bosSell;
      operation->dPrice = GetLastClose();
      operation->dtDate = m_Roteamento ? DateOf(m_Roteamento->Clock().ServerClock(false)) : 0;
      // Only in the list: no order of that id will ever report.
      m_Trades.OpenOperations().push_back(std::move(operation));
    }
  }
  if (m_Account) {
    for (const auto& order : DayOrders()) {
      if (order->TradedQtd() != 0 && SameCriptoBalanceAsset(*order))
        m_Trades.UpdateOrderBrokerage(*order, order->TradedQtd(), 0);
    }
  }
  RecalcServerBrokerage();
  RecalcBrokerage();
  if (m_Trades.OpenBrokerage() != 0 && custody != SafeAbs(m_nQtd)) {
    AppendLogRotOptional(
        "TRoteamentoAccountAsset.RecalcOpenBrokerage : AssetID={} OrdersOnOpenOperations={} OpenBrokerage={} "
        "QtdCustodia={} QtdSaldo={}",
        m_AssetID.ToString(), m_Trades.OpenOperations().size(), FloatToStr(m_Trades.OpenBrokerage()), custody, m_nQtd);
  }
}

}  // namespace velmar

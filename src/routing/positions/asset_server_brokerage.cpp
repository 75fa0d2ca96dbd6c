#include "routing/positions/asset_server_brokerage.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/number_utils.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/cripto_coins.h"
#include "platform/number_text.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/position_account.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/settings/rot_config_manager.h"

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

Currency TAssetServerBrokerage::ServerBrokerage(double dBrokerage) {
  constexpr Extended c_dUnitsLimit = 0x1p63L;
  if (!std::isfinite(dBrokerage) || std::fabs(static_cast<Extended>(dBrokerage) * Currency::c_Scale) >= c_dUnitsLimit)
    return c_curNoServerBrokerage;
  return Currency::FromFloat(dBrokerage);
}

void TAssetServerBrokerage::ZeroTodayServerBrokerage() {
  if (m_curTodayServerBrokerage != c_curNoServerBrokerage) m_curTodayServerBrokerage = {};
}

void TAssetServerBrokerage::ZeroOpenServerBrokerage() {
  if (m_curOpenServerBrokerage != c_curNoServerBrokerage) m_curOpenServerBrokerage = {};
}

// The order's balance asset and the position are spot coins with the same base coin on the same exchange; for any
// other pair of assets, the same identifier.
bool TAssetServerBrokerage::SameCriptoBalanceAsset(const TRoteamentoOrder& Order) const {
  const IPositionAccount& account = m_Asset.Account();
  const TAsset* asset = m_Asset.Asset();
  TAssetIdentifier balance;
  GetAssetIDSaldo(m_Asset.DataLoader(), m_Asset.Settings(), Order.AssetID(), account.BrokerIsTest(), balance);
  const TAsset* orderAsset = KnownAsset(m_Asset.DataLoader(), balance);
  if (orderAsset && orderAsset->IsCriptoSpot() && asset && asset->IsCriptoSpot()) {
    return GetCriptoBaseSymbol(orderAsset->Ticker()) == GetCriptoBaseSymbol(asset->Ticker()) &&
           orderAsset->Bolsa() == asset->Bolsa();
  }
  return Order.AssetID() == m_Asset.AssetID();
}

// A sub-account's position counts only the orders of that sub-account.
bool TAssetServerBrokerage::OrderCountsForBrokerage(const TRoteamentoOrder& Order) const {
  return !m_Asset.SubAccount() || Order.SubConta() == m_Asset.SubAccountID();
}

void TAssetServerBrokerage::RecalcBrokerage() {
  TAssetTrades& trades = m_Asset.Trades();
  if (!trades.ComputeBrokerage()) return;
  trades.SetTodayBrokerage(0);
  // A total that holds the marker for none keeps it, so that the results use the computed brokerage.
  const bool bServerTotal = m_curTodayServerBrokerage != c_curNoServerBrokerage;
  if (bServerTotal) m_curTodayServerBrokerage = {};
  const auto add = [&](const TRoteamentoOrder& order) {
    if (!OrderCountsForBrokerage(order)) return;
    const Currency brokerage = TOrderBrokerage(order).Brokerage();
    trades.SetTodayBrokerage(AddUnits(trades.TodayBrokerage(), brokerage.nUnits));
    if (TOrderBrokerage(order).IsServerBrokerage() && bServerTotal) m_curTodayServerBrokerage += brokerage;
  };
  const IPositionAccount& account = m_Asset.Account();
  if (const auto* byAsset = account.DicAuxOrderByAsset()) {
    const auto found = byAsset->find(m_Asset.AssetID());
    if (found == byAsset->end()) return;
    for (const TRoteamentoOrder* order : found->second) add(*order);
    if (const auto* cripto = account.LstCriptoOrders()) {
      for (const TRoteamentoOrder* order : *cripto) {
        if (SameCriptoBalanceAsset(*order)) add(*order);
      }
    }
    return;
  }
  for (const auto& order : DayOrders()) {
    if (order->HedgeID() == m_Asset.HedgeID() && SameCriptoBalanceAsset(*order)) add(*order);
  }
}

const TOrderList& TAssetServerBrokerage::DayOrders() const {
  return m_Asset.Kind().GetIsReplay() ? m_Asset.Account().OrdersReplay() : m_Asset.Account().OrdersToday();
}

void TAssetServerBrokerage::RecalcServerBrokerage() {
  TAssetTrades& trades = m_Asset.Trades();
  if (!trades.ComputeBrokerage()) return UpdateServerBrokerage();
  // The operations' sums are kept in whole ten-thousandths as they open, close and change, so a fill costs the same
  // however many stay open; the money figure is that sum turned into money once.
  trades.SetOpenBrokerage(AddUnits(0, trades.OpenOperationsBrokerage().nUnits));
  if (m_curOpenServerBrokerage != c_curNoServerBrokerage)
    m_curOpenServerBrokerage = trades.OpenOperationsServerBrokerage();
}

void TAssetServerBrokerage::UpdateServerBrokerage() {
  if (m_Asset.SubAccount() && m_curOpenServerBrokerage != c_curNoServerBrokerage)
    m_Asset.Trades().SetOpenBrokerage(m_curOpenServerBrokerage.ToDouble());
}

void TAssetServerBrokerage::RecalcOpenBrokerage() {
  TAssetTrades& trades = m_Asset.Trades();
  trades.ClearOpenOperations();
  if (!trades.ComputeBrokerage()) return UpdateServerBrokerage();
  std::int64_t custody = 0;
  const TRotConfigManager* settings = m_Asset.Settings();
  if (settings && settings->Results().PositionType() == TPositionType::ptConsolidated) {
    const TAssetDayTotals& day = m_Asset.DayTotals();
    const std::int64_t bought = day.BuyQtdTotal() - day.BuyQtdIntraday();
    const std::int64_t sold = day.SellQtdTotal() - day.SellQtdIntraday();
    if (bought > 0 || sold > 0) {
      custody = bought > 0 ? bought : sold;
      auto operation = std::make_unique<OperationOrderRec>();
      operation->strClOrdID = c_strCustodyOperation;
      operation->nQtd = custody;
      operation->Side = bought > 0 ? TOrderSide::bosBuy : TOrderSide::bosSell;
      operation->dPrice = m_Asset.GetLastClose();
      operation->dtDate = DateOf(m_Asset.Services().ServerClock(false));
      // Only in the list: no order of that id will ever report.
      trades.AddOpenOperation(std::move(operation));
    }
  }
  for (const auto& order : DayOrders()) {
    // A sub-account's open operations are its own orders', as its day's brokerage is.
    if (order->TradedQtd() != 0 && OrderCountsForBrokerage(*order) && SameCriptoBalanceAsset(*order))
      trades.UpdateOrderBrokerage(*order, order->TradedQtd(), 0);
  }
  RecalcServerBrokerage();
  RecalcBrokerage();
  if (trades.OpenBrokerage() != 0 && custody != SafeAbs(m_Asset.Custody().Qtd())) {
    AppendLogRotOptional(
        "TRoteamentoAccountAsset.RecalcOpenBrokerage : AssetID={} OrdersOnOpenOperations={} OpenBrokerage={} "
        "QtdCustodia={} QtdSaldo={}",
        m_Asset.AssetID().ToString(), trades.OpenOperations().size(), FloatToStr(trades.OpenBrokerage()), custody,
        m_Asset.Custody().Qtd());
  }
}

void TAssetServerBrokerage::AddOrderBrokerageChange(TRoteamentoOrder& OrderObj, Currency curOldBrokerage) {
  TAssetTrades& trades = m_Asset.Trades();
  const Currency delta = TOrderBrokerage(OrderObj).Brokerage() - curOldBrokerage;
  trades.SetTodayBrokerage(static_cast<double>(
      (static_cast<Extended>(trades.TodayBrokerage()) * Currency::c_Scale + static_cast<Extended>(delta.nUnits)) /
      Currency::c_Scale));
  // A total that holds the marker for none keeps it: the results then use the computed brokerage.
  if (TOrderBrokerage(OrderObj).IsServerBrokerage() && m_curTodayServerBrokerage != c_curNoServerBrokerage)
    m_curTodayServerBrokerage += delta;
  if (delta.nUnits == 0) return;
  AppendLogRotOptional(
      "TRoteamentoAccountAsset.UpdateOrder : {} OrdersOnOpenOperations={} OpenBrokerage={} OldBrokerage={} "
      "TodayBrokerage={} LastOpenResult={} LastDailyResult={}",
      OrderObj.ToString(), trades.OpenOperations().size(), FloatToStr(trades.OpenBrokerage()),
      CurrToStr(curOldBrokerage), FloatToStr(trades.TodayBrokerage()), FloatToStr(m_dLastOpenResult),
      FloatToStr(m_dLastDailyResult));
  TOrderBrokerage(OrderObj).CalculateBrokerage(true);
  m_Asset.InvalidatePosition();
  m_Asset.Services().SafeAddBrokerageChanged(
      {.AssetID = m_Asset.AssetID(), .AccDesc = m_Asset.GetAccountDesc(), .nHedgeID = m_Asset.HedgeID()});
}

}  // namespace velmar

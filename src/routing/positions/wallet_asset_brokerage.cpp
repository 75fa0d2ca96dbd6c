/*
 * Works out the brokerage of one wallet in one asset and leaves the sums in the asset's trades.
 * The wallet's broker leads to its account, the account to the day's orders, and a matching test
 * picks those that belong to this wallet and asset. Today's sum is added up from the orders, while
 * the open sum is read from the open operations, so the operations have to be right before it is
 * taken. A full recalculation therefore empties the operations, refills them from the carried
 * position and the day's orders, and sums last.
 */
#include "routing/positions/wallet_asset_brokerage.h"

#include <cstdlib>
#include <memory>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/calendar/working_days.h"
#include "model/market/cripto_coins.h"
#include "platform/number_text.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_broker.h"
#include "routing/positions/position_services.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_services.h"

namespace velmar {
namespace {

using enum TPositionType;

// The client order id of the operation that stands for what earlier days left open.
constexpr const char* c_strCustodyOperation = "Custody";

}  // namespace

TRoteamentoAccount* TWalletAssetBrokerage::WalletAccount() const {
  const TWalletPosition& wallet = m_WalletAsset.Wallet();
  IAccountBroker* broker = m_WalletAsset.Services().FindBroker(wallet.BrokerID());
  return broker ? broker->LookUpAccount(wallet.Account(), "TRoteamentoWalletAsset") : nullptr;
}

// The list stays with the wallet services; it is read here and not kept between calls.
const TOrderList* TWalletAssetBrokerage::DayOrders() const {
  const TRoteamentoAccount* account = WalletAccount();
  if (!account) return nullptr;
  return &m_WalletAsset.WalletServices().AccountDayOrders(*account, IsReplayExchange(m_WalletAsset.AssetID().nBolsa));
}

// An order of this wallet in this asset; a crypto order counts by the coin whose balance it moves.
bool TWalletAssetBrokerage::OrderMatches(const TRoteamentoOrder& Order, TAsset*& LastBalanceAsset,
                                         TAssetIdentifier& LastBalanceID) const {
  const TAssetIdentifier& assetID = m_WalletAsset.AssetID();
  const TWalletPosition& wallet = m_WalletAsset.Wallet();
  if (Order.WalletID() != wallet.WalletID()) return false;
  const TAssetIdentifier& orderID = Order.AssetID();
  // Outside crypto the order's own identifier must agree in exchange, ticker and feed.
  if (!orderID.IsCripto()) {
    return orderID.nBolsa == assetID.nBolsa && orderID.strTicker == assetID.strTicker &&
           orderID.ftFeed == assetID.ftFeed;
  }
  IAccountBroker* broker = m_WalletAsset.Services().FindBroker(wallet.BrokerID());
  TAssetIdentifier balanceID;
  GetAssetIDSaldo(m_WalletAsset.DataLoader(), m_WalletAsset.ResultDisplay(), orderID,
                  broker && broker->IsNewTestAccount(wallet.Account()), balanceID);
  // The last balance asset and its id are the caller's memory for one pass over the orders: a run
  // of orders on the same balance id asks the loader once. An asset that was not found is asked
  // for again.
  if (!LastBalanceAsset || !(LastBalanceID == balanceID)) {
    TBaseDataLoader* loader = m_WalletAsset.DataLoader();
    LastBalanceAsset =
        loader ? loader->GetAsset(balanceID, {.strFromClass = "TRoteamentoWalletAsset.CalculateTodayBrokerage"})
               : nullptr;
    LastBalanceID = balanceID;
  }
  if (!LastBalanceAsset || !m_WalletAsset.Asset() || !LastBalanceAsset->IsCriptoSpot() ||
      !m_WalletAsset.Asset()->IsCriptoSpot())
    return false;
  // The base coins and the exchanges are compared, not the whole tickers, so an order in another
  // pair of the same coin can count here.
  return GetCriptoBaseSymbol(LastBalanceAsset->Ticker()) == GetCriptoBaseSymbol(m_WalletAsset.Asset()->Ticker()) &&
         LastBalanceAsset->Bolsa() == m_WalletAsset.Asset()->Bolsa();
}

void TWalletAssetBrokerage::CalculateOpenBrokerage() {
  // The operations keep their sum as they open, close and change, so a fill costs the same however many are open.
  TAssetTrades& trades = m_WalletAsset.Trades();
  trades.SetOpenBrokerage(trades.OpenOperationsBrokerage().ToDouble());
}

void TWalletAssetBrokerage::CalculateTodayBrokerage() {
  TAssetTrades& trades = m_WalletAsset.Trades();
  // Zeroed first, so that a repeated call rebuilds the sum instead of adding to it; without an
  // account it stays zero.
  trades.SetTodayBrokerage(0);
  const auto* orders = DayOrders();
  if (!orders) return;
  TAsset* balanceAsset = nullptr;
  TAssetIdentifier balanceID;
  for (const auto& order : *orders) {
    if (OrderMatches(*order, balanceAsset, balanceID))
      trades.SetTodayBrokerage(trades.TodayBrokerage() + TOrderBrokerage(*order).Brokerage().ToDouble());
  }
}

void TWalletAssetBrokerage::RefreshOpenBrokerage() {
  const TRoteamentoAccount* account = WalletAccount();
  if (!account) return;
  const IWalletServices& wallets = m_WalletAsset.WalletServices();
  TAssetTrades& trades = m_WalletAsset.Trades();
  for (const auto& operation : trades.OpenOperations()) {
    // An operation whose order is not found, such as the custody one, keeps the brokerage it has.
    if (const TRoteamentoOrder* order = wallets.AccountOrder(*account, operation->strClOrdID))
      trades.SetOperationBrokerage(*operation, TOrderBrokerage(*order).Brokerage());
  }
}

void TWalletAssetBrokerage::RecalcOpenBrokerage() {
  const TAssetDayTotals& totals = m_WalletAsset.DayTotals();
  TAssetTrades& trades = m_WalletAsset.Trades();
  trades.ClearOpenOperations();
  std::string strCustody;
  // The total less the intraday part is what earlier days brought: 500 bought in total with 200 of
  // them today leaves 300 for the custody operation.
  const std::int64_t nBought = totals.BuyQtdTotal() - totals.BuyQtdIntraday();
  const std::int64_t nSold = totals.SellQtdTotal() - totals.SellQtdIntraday();
  // Only a consolidated view holds earlier days, so the other position types start from the day's
  // orders alone.
  if (m_WalletAsset.ResolvePositionType(ptUndefined) == ptConsolidated && (nBought > 0 || nSold > 0)) {
    auto operation = std::make_unique<OperationOrderRec>();
    operation->strClOrdID = c_strCustodyOperation;
    operation->dtDate = DateOf(m_WalletAsset.Services().ServerClock(false));
    operation->Side = nBought > 0 ? TOrderSide::bosBuy : TOrderSide::bosSell;
    operation->nQtd = nBought > 0 ? nBought : nSold;
    operation->dPrice = m_WalletAsset.GetLastClose();
    // A difference from the custody changes no figure; it only adds the two quantities to the log
    // line at the end.
    if (std::abs(m_WalletAsset.Custody().Qtd()) != operation->nQtd) {
      strCustody = " QtdCustodia=" + std::to_string(m_WalletAsset.Custody().Qtd()) +
                   " QtdSaldo=" + std::to_string(operation->nQtd);
    }
    // Only in the list: no order of that id will ever report.
    trades.AddOpenOperation(std::move(operation));
  }
  if (const auto* orders = DayOrders()) {
    TAsset* balanceAsset = nullptr;
    TAssetIdentifier balanceID;
    for (const auto& order : *orders) {
      // The previous quantity is given as 0 because the list was just emptied: an order with 300
      // traded has to count with all 300, not with its last step.
      if (order->TradedQtd() != 0 && OrderMatches(*order, balanceAsset, balanceID))
        trades.UpdateOrderBrokerage(*order, order->TradedQtd(), 0);
    }
    // Both sums wait until every order has gone into the operations; taken earlier, the open one
    // would miss those still to come.
    CalculateOpenBrokerage();
    CalculateTodayBrokerage();
  }
  if (trades.OpenBrokerage() != 0 && !strCustody.empty()) {
    AppendLogRotOptional(
        "TRoteamentoWalletAsset.RecalcOpenBrokerage : AssetID={} OrdersOnOpenOperations={} "
        "OpenBrokerage={}{}",
        m_WalletAsset.AssetID().ToString(), trades.OpenOperations().size(), FloatToStr(trades.OpenBrokerage()),
        strCustody);
  }
}

}  // namespace velmar

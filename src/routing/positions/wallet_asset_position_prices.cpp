// The brokerage of a wallet's orders in a wallet asset.
#include <cstdlib>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "model/calendar/working_days.h"
#include "model/market/cripto_coins.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_manager_link.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

using enum TPositionType;

// The client order id of the operation that stands for what earlier days left open.
constexpr const char* c_strCustodyOperation = "Custody";

}  // namespace

// Brokerage.

const TOrderList* TRoteamentoWalletAsset::DayOrders() const {
  // Null when the wallet, manager, broker or account is missing, which callers treat as having no
  // orders. The pointer refers to the account's list, not to a copy.
  const TWalletPosition* wallet = Wallet();
  TRoteamentoManager* manager = Roteamento();
  if (!wallet || !manager) return nullptr;
  TCorretora* broker = manager->Brokers().FindBroker(wallet->BrokerID());
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(wallet->Account(), false, "TRoteamentoWalletAsset") : nullptr;
  if (!account) return nullptr;
  // Replay orders have a list of their own, so the exchange of this asset decides which of the two
  // is read.
  return IsReplayExchange(m_AssetID.nBolsa) ? &account->OrdersReplay() : &account->OrdersToday();
}

// An order of this wallet in this asset; a crypto order counts by the coin whose balance it moves.
bool TRoteamentoWalletAsset::OrderMatches(const TRoteamentoOrder& Order, TAsset*& LastBalanceAsset,
                                          TAssetIdentifier& LastBalanceID) const {
  const TWalletPosition* wallet = Wallet();
  // The account's list can hold orders of other wallets, so the wallet is compared before anything
  // about the asset.
  if (!wallet || Order.WalletID() != wallet->WalletID()) return false;
  const TAssetIdentifier& orderID = Order.AssetID();
  // Outside crypto the exchange, ticker and feed must all be equal, and the caller's cached
  // balance asset is left untouched.
  if (!orderID.IsCripto()) {
    return orderID.nBolsa == m_AssetID.nBolsa && orderID.strTicker == m_AssetID.strTicker &&
           orderID.ftFeed == m_AssetID.ftFeed;
  }
  TRoteamentoManager* manager = Roteamento();
  TCorretora* broker = manager ? manager->Brokers().FindBroker(wallet->BrokerID()) : nullptr;
  TAssetIdentifier balanceID;
  GetAssetIDSaldo(DataLoaderOf(manager), Settings(), orderID,
                  broker && broker->Accounts().GetIsNewTest(wallet->Account()), balanceID);
  // The two references are a small cache owned by the caller's loop: consecutive orders on the
  // same balance reuse the loaded asset. A failed load leaves a null asset, so the next crypto
  // order tries again.
  if (!LastBalanceAsset || !(LastBalanceID == balanceID)) {
    TBaseDataLoader* loader = DataLoaderOf(manager);
    LastBalanceAsset =
        loader ? loader->GetAsset(balanceID, {.strFromClass = "TRoteamentoWalletAsset.CalculateTodayBrokerage"})
               : nullptr;
    LastBalanceID = balanceID;
  }
  if (!LastBalanceAsset || !m_Asset || !LastBalanceAsset->IsCriptoSpot() || !m_Asset->IsCriptoSpot()) return false;
  // Compares base symbols and not whole tickers, so two pairs with different quote currencies both
  // match when they share the base coin and the exchange.
  return GetCriptoBaseSymbol(LastBalanceAsset->Ticker()) == GetCriptoBaseSymbol(m_Asset->Ticker()) &&
         LastBalanceAsset->Bolsa() == m_Asset->Bolsa();
}

// Rebuilds the sum from zero, so it can be called repeatedly. It must run after any change to the
// operations or to their curBrokerage, or the stored sum goes stale.
void TRoteamentoWalletAsset::CalculateOpenBrokerage() {
  m_Trades.SetOpenBrokerage(0);
  for (const auto& operation : m_Trades.OpenOperations())
    m_Trades.SetOpenBrokerage(m_Trades.OpenBrokerage() + operation->curBrokerage.ToDouble());
}

// A full recount over the day's orders, whereas UpdateOrder moves the same sum by differences.
void TRoteamentoWalletAsset::CalculateTodayBrokerage() {
  // Reset before the orders are looked up, so a wallet whose account cannot be found ends with 0
  // and not with an old amount.
  m_Trades.SetTodayBrokerage(0);
  const auto* orders = DayOrders();
  if (!orders) return;
  // Declared outside the loop so that OrderMatches can carry its loaded asset from one order to
  // the next.
  TAsset* balanceAsset = nullptr;
  TAssetIdentifier balanceID;
  for (const auto& order : *orders) {
    if (OrderMatches(*order, balanceAsset, balanceID))
      m_Trades.SetTodayBrokerage(m_Trades.TodayBrokerage() + order->Brokerages().Brokerage().ToDouble());
  }
}

// Copies the current brokerage of each order into its open operation. The total is not touched, so
// CalculateOpenBrokerage has to follow before the new amounts show in it.
void TRoteamentoWalletAsset::RefreshOpenBrokerage() {
  const TWalletPosition* wallet = Wallet();
  TRoteamentoManager* manager = Roteamento();
  if (!wallet || !manager) return;
  TCorretora* broker = manager->Brokers().FindBroker(wallet->BrokerID());
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(wallet->Account(), false, "TRoteamentoWalletAsset") : nullptr;
  if (!account) return;
  for (const auto& operation : m_Trades.OpenOperations()) {
    // An operation whose order is not found keeps the brokerage it had.
    if (const TRoteamentoOrder* order = account->OrderQueries().GetOrder(operation->strClOrdID, -1, -1))
      operation->curBrokerage = order->Brokerages().Brokerage();
  }
}

// Rebuilds the open operations from nothing: first one operation for what earlier days left, then
// the day's orders in list order, and last the two brokerage sums.
void TRoteamentoWalletAsset::RecalcOpenBrokerage() {
  m_Trades.ClearOpenOperations();
  std::string strCustody;
  // Total less intraday is what came from earlier days: 500 bought in total with 300 of them today
  // leaves 200.
  const std::int64_t nBought = m_DayTotals.BuyQtdTotal() - m_DayTotals.BuyQtdIntraday();
  const std::int64_t nSold = m_DayTotals.SellQtdTotal() - m_DayTotals.SellQtdIntraday();
  // The carried quantity belongs to the consolidated view; for any other resolved type the list
  // starts with the day's orders.
  if (ResolvePositionType(ptUndefined) == ptConsolidated && (nBought > 0 || nSold > 0)) {
    auto operation = std::make_unique<OperationOrderRec>();
    operation->strClOrdID = c_strCustodyOperation;
    const TRoteamentoManager* manager = Roteamento();
    operation->dtDate = manager ? DateOf(manager->Clock().ServerClock()) : 0;
    // When both differences are positive the bought one wins, for the side here and for the
    // quantity below.
    operation->Side = nBought > 0 ? TOrderSide::bosBuy : TOrderSide::bosSell;
    operation->nQtd = nBought > 0 ? nBought : nSold;
    operation->dPrice = GetLastClose();
    // A custody that disagrees with the balance is noted for the log; the operation keeps the
    // balance's quantity.
    if (std::abs(m_Custody.Qtd()) != operation->nQtd) {
      strCustody = " QtdCustodia=" + std::to_string(m_Custody.Qtd()) + " QtdSaldo=" + std::to_string(operation->nQtd);
    }
    // Only in the list: no order of that id will ever report.
    m_Trades.OpenOperations().push_back(std::move(operation));
  }
  if (const auto* orders = DayOrders()) {
    TAsset* balanceAsset = nullptr;
    TAssetIdentifier balanceID;
    for (const auto& order : *orders) {
      // The previous quantity is passed as 0 because the list was just cleared, so the whole
      // traded quantity counts as new. Orders without trades are dropped before the costlier
      // match.
      if (order->TradedQtd() != 0 && OrderMatches(*order, balanceAsset, balanceID))
        m_Trades.UpdateOrderBrokerage(*order, order->TradedQtd(), 0);
    }
    // Both sums wait until the loop has ended, because the orders in it can still change the open
    // operations.
    CalculateOpenBrokerage();
    CalculateTodayBrokerage();
  }
  if (m_Trades.OpenBrokerage() != 0 && !strCustody.empty()) {
    AppendLogRotOptional(
        "TRoteamentoWalletAsset.RecalcOpenBrokerage : AssetID={} OrdersOnOpenOperations={} "
        "OpenBrokerage={}{}",
        m_AssetID.ToString(), m_Trades.OpenOperations().size(), FloatToStr(m_Trades.OpenBrokerage()), strCustody);
  }
}

}  // namespace velmar

// The open-order questions of an account: the walk over its working orders from the newest, with the rules by which
// an order's asset and side count for the asset asked.
#include "routing/accounts/account_open_orders.h"

#include <algorithm>

#include "core/globals.h"
#include "core/guarded.h"
#include "logging/silent_error.h"
#include "model/market/cripto_coins.h"
#include "model/market/exchange_manager.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/open_order_walk.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// An account compares the coins of a pair with the base coin of the asked asset.
constexpr TCoinMatchRule c_QuantityRule{.bOrderExchange = false, .bSpotTickerOnly = true};
constexpr TCoinMatchRule c_CountRule{.bOrderExchange = true, .bSpotTickerOnly = true};

// The crypto exchanges whose open orders are asked pair by pair rather than by coin.
constexpr std::uint8_t c_arPairExchanges[] = {66, 70};

// The working orders of a wallet, or of every wallet for 0.
auto OpenOrdersOf(const TRoteamentoAccount& account, const TAssetIdentifier& AssetID, std::int64_t nWalletID) {
  return [&account, &AssetID, nWalletID](auto&& visit) {
    WalkOpenOrders(OpenOrderList(account, AssetID), [&](const TRoteamentoOrder& order) {
      if ((nWalletID == 0 || order.WalletID() == nWalletID) && IsOpenOrderStatus(order.Status())) visit(order);
    });
  };
}

// Working orders as order validation counts them: a scheduled order is not yet one.
bool IsWorkingStatus(TOrderStatus status) {
  return status != TOrderStatus::bstScheduledOrder && IsOpenOrderStatus(status);
}

bool IsCriptoExchange(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsCripto(nBolsa);
}

}  // namespace

std::int64_t TAccountOpenOrders::GetQtdOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                                   std::int64_t nWalletID) const {
  return OpenOrdersQuantity(OpenOrdersOf(m_Account, AssetID, nWalletID), AssetID, GetCriptoBaseCoin(AssetID),
                            c_QuantityRule, Side);
}

std::int64_t TAccountOpenOrders::GetTotalOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                                     std::int64_t nWalletID) const {
  return OpenOrdersCount(OpenOrdersOf(m_Account, AssetID, nWalletID), AssetID, GetCriptoBaseCoin(AssetID), c_CountRule,
                         Side);
}

void TAccountOpenOrders::GetTotalAndQtdOpenOrders(const TAssetIdentifier& AssetID, std::int64_t& nTotal,
                                                  std::int64_t& nQtdBuy, std::int64_t& nQtdSell,
                                                  std::int64_t nWalletID) const {
  OpenOrdersTotals(OpenOrdersOf(m_Account, AssetID, nWalletID), AssetID, GetCriptoBaseCoin(AssetID), c_CountRule,
                   nTotal, nQtdBuy, nQtdSell);
}

bool TAccountOpenOrders::HasOpensOrders(const TAssetIdentifier& AssetID, bool bOCO, std::uint8_t Side,
                                        std::int64_t nWalletID) const {
  TBaseDataLoader* loader = m_Account.Services().DataLoader();
  const auto& orders = OpenOrderList(m_Account, AssetID);
  for (auto item = orders.rbegin(); item != orders.rend(); ++item) {
    const TRoteamentoOrder& order = **item;
    if (nWalletID != 0 && order.WalletID() != nWalletID) continue;
    if (order.CloseDate() != 0) return false;
    if (PassesSide(order, Side, false) && (!bOCO || order.m_OCO.IsOCO()) &&
        IsSamePositionAsset(loader, order.AssetID(), AssetID) && IsWorkingStatus(order.Status())) {
      return true;
    }
  }
  return false;
}

bool TAccountOpenOrders::GetHasOpensOrders(const TAssetIdentifier& AssetID) const {
  if (IsCriptoExchange(AssetID.nBolsa) &&
      std::ranges::find(c_arPairExchanges, AssetID.nBolsa) == std::end(c_arPairExchanges)) {
    return GetQtdOpensOrders(AssetID, 200, 0) != 0;
  }
  TBaseDataLoader* loader = m_Account.Services().DataLoader();
  bool found = false;
  const bool bWalked = Guarded(
      [&] {
        found = AnyOpenOrder(OpenOrderList(m_Account, AssetID), [&](const TRoteamentoOrder& order) {
          return IsSamePositionAsset(loader, order.AssetID(), AssetID) && IsOpenOrderStatus(order.Status()) &&
                 order.LeavesQtd() != 0;
        });
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            &m_Account,
            fmt::format("TRoteamentoAccount.GetHasOpensOrders: Exception={} Asset={}", error, AssetID.ToString()));
      });
  return bWalked && found;
}

}  // namespace velmar

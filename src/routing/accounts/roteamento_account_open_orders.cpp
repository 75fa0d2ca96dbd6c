/*
 * Reports what an account still has working on an asset, as a quantity, as an order count, or as
 * both with the quantity split by side. Each query wraps the same filtered walk in a callable and
 * hands it to a shared helper, which calls it with its own visitor.
 */
#include "model/market/cripto_coins.h"
#include "routing/accounts/open_order_walk.h"
#include "routing/accounts/roteamento_account.h"

namespace velmar {
namespace {

// An account compares the coins of a pair with the base coin of the asked asset.
constexpr TCoinMatchRule c_QuantityRule{.bOrderExchange = false, .bSpotTickerOnly = true};
// Also used for the combined totals, so quantities there are matched under this rule and not under
// c_QuantityRule.
constexpr TCoinMatchRule c_CountRule{.bOrderExchange = true, .bSpotTickerOnly = true};

// The working orders of a wallet, or of every wallet for 0.
auto OpenOrdersOf(const TRoteamentoAccount& account, const TAssetIdentifier& AssetID, std::int64_t nWalletID) {
  // The account and the asset are held by reference, so the callable must be used up while both
  // live; the callers below pass it straight into the helper call.
  return [&account, &AssetID, nWalletID](auto&& visit) {
    WalkOpenOrders(OpenOrderList(account, AssetID), [&](const TRoteamentoOrder& order) {
      if ((nWalletID == 0 || order.WalletID() == nWalletID) && IsOpenOrderStatus(order.Status())) visit(order);
    });
  };
}

}  // namespace

std::int64_t TRoteamentoAccount::GetQtdOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                                   std::int64_t nWalletID) const {
  return OpenOrdersQuantity(OpenOrdersOf(*this, AssetID, nWalletID), AssetID, GetCriptoBaseCoin(AssetID),
                            c_QuantityRule, Side);
}

std::int64_t TRoteamentoAccount::GetTotalOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                                     std::int64_t nWalletID) const {
  return OpenOrdersCount(OpenOrdersOf(*this, AssetID, nWalletID), AssetID, GetCriptoBaseCoin(AssetID), c_CountRule,
                         Side);
}

void TRoteamentoAccount::GetTotalAndQtdOpenOrders(const TAssetIdentifier& AssetID, std::int64_t& nTotal,
                                                  std::int64_t& nQtdBuy, std::int64_t& nQtdSell,
                                                  std::int64_t nWalletID) const {
  // One walk fills all three outputs, so they describe the same set of orders.
  OpenOrdersTotals(OpenOrdersOf(*this, AssetID, nWalletID), AssetID, GetCriptoBaseCoin(AssetID), c_CountRule, nTotal,
                   nQtdBuy, nQtdSell);
}

}  // namespace velmar

/*
 * Decides which open orders count for a question about an asset and how much they count. An order
 * is matched first as the same position, then through the base or quote coin of its crypto pair;
 * the kind of match tells the templates in the header whether to take the order's remaining
 * quantity or to convert its remaining value. The functions keep no state of their own and read
 * the global exchange manager, which may be null. Failures caught here are reported silently, so
 * that one bad order does not stop the question.
 */
#include "routing/accounts/open_order_walk.h"
#include "model/routing/order_status_sets.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/silent_error.h"
#include "model/market/cripto_coins.h"
#include "model/market/exchange_manager.h"
#include "platform/numbers.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_utils.h"

namespace velmar {
namespace {

// The asset as the loader of the order's manager holds it.
TAsset* LoadedAsset(const TRoteamentoOrder& order, const TAssetIdentifier& AssetID) {
  TBaseDataLoader* loader = order.DataLoader();
  return loader ? loader->GetAsset(AssetID) : nullptr;
}

bool IsCriptoExchange(std::uint8_t exchange) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsCripto(exchange);
}

}  // namespace

bool IsOpenOrderStatus(TOrderStatus status) { return c_OpenOrderStatuses.Contains(status); }

TAssetMatch MatchOpenOrderAsset(const TRoteamentoOrder& order, const TAssetIdentifier& asked, std::string_view coin,
                                TCoinMatchRule rule) {
  const auto& asset = order.AssetID();
  // The position test comes first, so an order in the asked asset itself never counts through its
  // coins.
  if (IsSamePositionAsset(order.DataLoader(), asset, asked)) return TAssetMatch::amPosition;
  if (!IsCriptoExchange(rule.bOrderExchange ? asset.nBolsa : asked.nBolsa)) return TAssetMatch::amNone;
  // The descriptor is looked up only for a question on exchange '4' under this rule. Without one,
  // tickerOnly is false and the two exchanges have to be equal.
  const TAsset* descriptor = rule.bSpotTickerOnly && asked.nBolsa == '4' ? LoadedAsset(order, asked) : nullptr;
  const bool tickerOnly = descriptor && descriptor->IsCriptoSpot();
  if (!tickerOnly && asset.nBolsa != asked.nBolsa) return TAssetMatch::amNone;
  // The base coin is tested before the quote coin, so an order that fits both counts by its own
  // quantity and not by its value.
  if (GetCriptoBaseCoin(asset) == coin) return TAssetMatch::amBaseCoin;
  if (GetCriptoQuoteCoin(asset) == coin) return TAssetMatch::amQuoteCoin;
  return TAssetMatch::amNone;
}

bool PassesSide(const TRoteamentoOrder& order, std::uint8_t side, bool inverted) {
  if (side == 200) return true;
  // The inequality works as an exclusive or: an order of the asked side gives true, which passes
  // when inverted is false and fails when it is true.
  return (static_cast<std::uint8_t>(order.m_Entry.m_Side) == side) != inverted;
}

std::int64_t QuoteCoinQuantity(const TRoteamentoOrder& order, const TAssetIdentifier& asked) {
  // Declared outside the guarded call so that the failure text can show the increment that was
  // reached.
  double increment = 0;
  std::int64_t quantity = 0;
  Guarded(
      [&] {
        const TAsset* descriptor = LoadedAsset(order, asked);
        // Without a loaded descriptor the default increment is that of the order's own asset, not
        // of the asked one.
        increment =
            descriptor ? descriptor->QtdRotIncrement() : TExchangeManager::GetDefaultQtdIncrement(order.AssetID());
        // A floating-point division by zero need not throw, so the zero is turned into an
        // exception here and takes the reporting path; the quantity stays 0. Otherwise a remaining
        // value of 50 with an increment of 0.5 gives 100.
        if (increment == 0) throw EDivByZero("Division by zero");
        quantity = Round(order.TotalLeaveValue() / increment);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            nullptr,
            fmt::format("TRoteamentoAccount.GetQtdOpensOrders: Exception={} Asset={} LeaveValue={} LeaveQtd={} "
                        "Increment={}",
                        error, asked.ToString(), order.TotalLeaveValue(), order.LeavesQtd(), increment));
      });
  return quantity;
}

void ReportOpenOrderWalkFailure(const std::string& error, const TAssetIdentifier& asked) {
  TExceptionObject::SilentException(
      nullptr, fmt::format("TRoteamentoAccount.GetQtdOpensOrders: Exception={} Asset={}", error, asked.ToString()));
}

const TRoteamentoBasicAccount::TOrderList& OpenOrderList(const TRoteamentoBasicAccount& account,
                                                         const TAssetIdentifier& asked) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  // Without an exchange manager the question goes to today's list.
  return exchanges && exchanges->IsReplay(asked) ? account.OrdersReplay() : account.OrdersToday();
}

}  // namespace velmar

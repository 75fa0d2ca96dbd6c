// The walk over an account's open orders that the open-order questions of accounts and sub-accounts share. Connector
// thread, like the accounts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/guarded.h"
#include "core/number_utils.h"
#include "model/market/asset_identifier.h"
#include "model/routing/order_enums.h"
#include "platform/exceptions.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {

// How an order's asset counts for a question about an asset: as the same position, or, on a crypto exchange, through
// the base or the quote coin of its pair.
enum class TAssetMatch : std::uint8_t { amNone, amPosition, amBaseCoin, amQuoteCoin };

struct TCoinMatchRule {
  bool bOrderExchange = false;  // the crypto test is on the order's exchange rather than the asked one's
  bool bSpotTickerOnly = true;  // on exchange '4', a spot pair is matched by its coins alone, whatever its exchange
};

// The statuses of a working order, 207 (scheduled) included.
bool IsOpenOrderStatus(TOrderStatus status);

TAssetMatch MatchOpenOrderAsset(const TRoteamentoOrder& order, const TAssetIdentifier& asked, std::string_view coin,
                                TCoinMatchRule rule);

// Side 200 passes every order. Inverted, an order of the other side passes.
bool PassesSide(const TRoteamentoOrder& order, std::uint8_t side, bool inverted);

// What an order in the quote coin still spends, in quantity increments of the asset. A failure is reported and
// counts 0.
std::int64_t QuoteCoinQuantity(const TRoteamentoOrder& order, const TAssetIdentifier& asked);

// The replay list for a replay asset, else today's.
const TRoteamentoBasicAccount::TOrderList& OpenOrderList(const TRoteamentoBasicAccount& account,
                                                         const TAssetIdentifier& asked);

// Open orders stand at the end of the sorted lists, so the walk goes from the newest and ends at the first closed one,
// or at the first open order that `test` accepts: whether there is one. A day of many open orders is then walked only
// as far as the newest that answers.
template <class Test>
bool AnyOpenOrder(const TRoteamentoBasicAccount::TOrderList& orders, Test&& test) {
  for (auto item = orders.rbegin(); item != orders.rend(); ++item) {
    if (!*item) throw EListError("The order list holds no order");
    if ((*item)->CloseDate() != 0) return false;
    if (test(**item)) return true;
  }
  return false;
}

// Every open order, by the same walk.
template <class Visit>
void WalkOpenOrders(const TRoteamentoBasicAccount::TOrderList& orders, Visit&& visit) {
  AnyOpenOrder(orders, [&](const TRoteamentoOrder& order) {
    visit(order);
    return false;
  });
}

// The questions about the open orders that `walk` visits: walk(visit) calls visit for each order that belongs to the
// account and is working. A failure of the walk is reported; the quantity is then 0, the others keep what they had.
void ReportOpenOrderWalkFailure(const std::string& error, const TAssetIdentifier& asked);

template <class Walk>
std::int64_t OpenOrdersQuantity(Walk&& walk, const TAssetIdentifier& asked, std::string_view coin, TCoinMatchRule rule,
                                std::uint8_t side) {
  std::int64_t total = 0;
  const bool bWalked = Guarded(
      [&] {
        walk([&](const TRoteamentoOrder& order) {
          const auto match = MatchOpenOrderAsset(order, asked, coin, rule);
          if (match == TAssetMatch::amNone) return;
          // What is bought with the quote coin spends it: the other side counts.
          const bool quoteCoin = match == TAssetMatch::amQuoteCoin;
          if (!PassesSide(order, side, quoteCoin)) return;
          const auto quantity = quoteCoin ? QuoteCoinQuantity(order, asked) : order.LeavesQtd();
          total = SafeAdd(total, SafeAbs(quantity));
        });
      },
      [&](const std::string& error) { ReportOpenOrderWalkFailure(error, asked); });
  return bWalked ? total : 0;
}

template <class Walk>
std::int64_t OpenOrdersCount(Walk&& walk, const TAssetIdentifier& asked, std::string_view coin, TCoinMatchRule rule,
                             std::uint8_t side) {
  std::int64_t count = 0;
  Guarded(
      [&] {
        walk([&](const TRoteamentoOrder& order) {
          if (PassesSide(order, side, false) && MatchOpenOrderAsset(order, asked, coin, rule) != TAssetMatch::amNone) {
            ++count;
          }
        });
      },
      [&](const std::string& error) { ReportOpenOrderWalkFailure(error, asked); });
  return count;
}

template <class Walk>
void OpenOrdersTotals(Walk&& walk, const TAssetIdentifier& asked, std::string_view coin, TCoinMatchRule rule,
                      std::int64_t& nTotal, std::int64_t& nQtdBuy, std::int64_t& nQtdSell) {
  nTotal = 0;
  nQtdBuy = 0;
  nQtdSell = 0;
  // The sums reached before a failure stand.
  Guarded(
      [&] {
        walk([&](const TRoteamentoOrder& order) {
          const auto match = MatchOpenOrderAsset(order, asked, coin, rule);
          if (match == TAssetMatch::amNone) return;
          ++nTotal;
          const auto side = order.m_Entry.m_Side;
          const bool buyOrSell = side == TOrderSide::bosBuy || side == TOrderSide::bosSell;
          // The server's quantities may be any Int64: sizes and sums stay at the largest.
          const auto quantity = SafeAbs(match == TAssetMatch::amQuoteCoin && buyOrSell ? QuoteCoinQuantity(order, asked)
                                                                                       : order.LeavesQtd());
          if (side == TOrderSide::bosBuy) nQtdBuy = SafeAdd(nQtdBuy, quantity);
          if (side == TOrderSide::bosSell) nQtdSell = SafeAdd(nQtdSell, quantity);
        });
      },
      [&](const std::string& error) { ReportOpenOrderWalkFailure(error, asked); });
}

}  // namespace velmar

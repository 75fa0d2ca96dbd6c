// The walks over every position that a changed setting asks for, and the questions about the accounts' orders.
#include "routing/manager/routing_position_walks.h"

#include <fmt/format.h>

#include <algorithm>

#include "logging/log.h"
#include "model/market/cripto_coins.h"
#include "model/market/exchange_manager.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/algoritmos_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar {

// Walks over every position.

void TRoutingPositionWalks::PositionChange() {
  // The positions of an account and of its sub-accounts are rechecked before the back office hears
  // of that account, so a listener that asks about open positions meets the new result.
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      if (TRoteamentoAccountPosition* position = account->Position()) position->VerifyHasAnyOpenPosition();
      // The list is null for an account without sub-accounts. Each sub-account has a position of
      // its own, which the check of the account's position above does not stand in for.
      if (const auto* subAccounts = account->SubAccounts().SubAccountItems()) {
        for (const auto& sub : subAccounts->Values()) {
          if (TRoteamentoAccountPosition* position = sub->Position()) position->VerifyHasAnyOpenPosition();
        }
      }
      // Sent once per account, also for one without a position; sub-accounts get no notification
      // of their own.
      m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker.get(), nullptr, account.get());
    }
  }
  if (TWalletManager* wallets = m_Manager.FindWalletManager()) wallets->Intake().PositionChange();
}

// Accounts, sub-accounts and wallets all go through the one lambda, so a new kind of position
// needs just another call to it. The count is of assets, not of positions: an account with 3
// assets and a sub-account with 2 are logged as PositionCount=5.
void TRoutingPositionWalks::InvalidateAllPositions() {
  const TStopwatch watch;
  std::int64_t count = 0;
  const auto invalidate = [&](const TRoteamentoBasicPosition* position) {
    // An account or sub-account may have no position, so the callers pass the pointer on
    // unchecked.
    if (!position) return;
    for (const auto& asset : position->AssetValues()) {
      if (!asset) continue;
      asset->InvalidatePosition();
      ++count;
    }
  };
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      invalidate(account->Position());
      if (const auto* subAccounts = account->SubAccounts().SubAccountItems()) {
        for (const auto& sub : subAccounts->Values()) invalidate(sub->Position());
      }
    }
  }
  if (TWalletManager* wallets = m_Manager.FindWalletManager()) {
    // A wallet is itself a position, so it is passed directly instead of through a Position()
    // call.
    for (const auto& [walletID, wallet] : wallets->Wallets()) invalidate(wallet.get());
  }
  AppendLogPerformance(fmt::format("TRoteamentoManager.InvalidateAllPositions: PositionCount={}", count),
                       PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

void TRoutingPositionWalks::UpdateAccount(TRoteamentoBasicAccount* Account) {
  if (!Account) return;
  // The visibility tested is that of the account passed in, not of a sub-account's master. For a
  // hidden one the listeners still hear of a change, but with neither broker nor account named.
  if (!Account->Display().Visible()) {
    m_Manager.Subscribers().NotifyAccountChange(nullptr, nullptr);
    return;
  }
  // A sub-account is reported through its account.
  auto* account = dynamic_cast<TRoteamentoAccount*>(Account->IsSubAccount() ? Account->GetMasterAccount() : Account);
  // The broker is that of the account passed in. The cast gives null when the object is not a full
  // account, and the listeners then get the broker with a null account.
  m_Manager.Subscribers().NotifyAccountChange(&Account->Corretora(), account);
}

// Questions about the accounts' orders.

bool TRoutingPositionWalks::HasOpenOrders(bool bReplay) const {
  // One open order at any broker is enough, and the walk ends there. An order in bstPendingNew
  // does not count here, though HasOrdersCriptoSpot treats it as working.
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      const auto& orders = bReplay ? account->OrdersReplay() : account->OrdersToday();
      // Read from the newest end back to the first order with a close date. This relies on the
      // orders without a close date standing together at the end of the list; it spares a pass
      // over the closed ones.
      for (auto order = orders.rbegin(); order != orders.rend(); ++order) {
        // Ends the walk of this account only; the next account is still looked at.
        if ((*order)->CloseDate() != 0) break;
        const TOrderStatus status = (*order)->Status();
        if (status == TOrderStatus::bstNew || status == TOrderStatus::bstPartiallyFilled ||
            status == TOrderStatus::bstScheduledOrder) {
          return true;
        }
      }
    }
  }
  return false;
}

bool TRoutingPositionWalks::HasOrdersCriptoSpot(const TAssetIdentifier& AssetID, TRoteamentoAccount* Account,
                                                std::unique_ptr<std::vector<std::string>>& lstClOrdIDs,
                                                std::unique_ptr<std::vector<TRoteamentoOrder*>>& lstOrders,
                                                const std::string& strSubAccountID, std::uint8_t Side, bool bOnlyOCO,
                                                bool bAnySideSameAsset) const {
  // Cleared before any return, so the caller never keeps lists from an earlier question. Each list
  // is created with its first entry, so a null list means that there is none.
  lstClOrdIDs.reset();
  lstOrders.reset();
  if (!Account) return false;
  const TExchangeManager* exchanges = g_ExchangeManager;
  const bool replay = exchanges && exchanges->IsReplay(AssetID);
  const auto& orders = replay ? Account->OrdersReplay() : Account->OrdersToday();
  const bool testBroker = Account->Corretora().IsTest();
  const std::string baseCoin = GetCriptoBaseCoin(AssetID);
  const auto sideMatches = [&](const TRoteamentoOrder& order) {
    // The unknown side matches every order.
    return Side == static_cast<std::uint8_t>(TOrderSide::bosUnknown) ||
           static_cast<std::uint8_t>(order.m_Entry.m_Side) == Side;
  };
  for (auto item = orders.rbegin(); item != orders.rend(); ++item) {
    const TRoteamentoOrder& order = **item;
    if (order.CloseDate() != 0) break;
    if (!strSubAccountID.empty() && order.SubConta() != strSubAccountID) continue;
    if (bOnlyOCO && !order.m_OCO.IsOCO()) continue;
    const TAssetIdentifier& orderAsset = order.AssetID();
    // At a test broker the ticker alone decides, and the exchange comparison further down is
    // skipped as well.
    const bool samePosition = testBroker ? orderAsset.strTicker == AssetID.strTicker
                                         : IsSamePositionAsset(m_Manager.DataLoader(), orderAsset, AssetID);
    const bool future = IsCriptoFutureAssetID(orderAsset, false);
    bool counts = false;
    // bAnySideSameAsset lifts the side condition for this case only, not for orders in other
    // pairs.
    if (samePosition) {
      counts = bAnySideSameAsset || sideMatches(order);
    } else if (!future && GetCriptoBaseCoin(orderAsset) == baseCoin) {
      counts = sideMatches(order);
    } else if (GetCriptoQuoteCoin(orderAsset) == baseCoin) {
      // An order quoted in the coin moves it the other way. For a BTC spot position and the sell
      // side, a sell order of BTC against another currency counts through the branch above, and a
      // buy order of ETH paid in BTC counts here. When Side is unknown, buy and sell both differ
      // from it, so both count.
      counts = static_cast<std::uint8_t>(order.m_Entry.m_Side) != Side;
    }
    if (!counts) continue;
    if (!testBroker && orderAsset.nBolsa != AssetID.nBolsa) continue;
    // A filled order can still lack a close date; without this line it would land in lstOrders
    // below.
    if (order.Status() == TOrderStatus::bstFilled) continue;
    const TOrderStatus status = order.Status();
    if (status == TOrderStatus::bstNew || status == TOrderStatus::bstPartiallyFilled ||
        status == TOrderStatus::bstPendingNew || status == TOrderStatus::bstScheduledOrder) {
      if (!lstClOrdIDs) lstClOrdIDs = std::make_unique<std::vector<std::string>>();
      lstClOrdIDs->push_back(order.ClOrdID());
    } else {
      if (!lstOrders) lstOrders = std::make_unique<std::vector<TRoteamentoOrder*>>();
      // The pointers stay the account's property and are good only as long as its order list keeps
      // the orders.
      lstOrders->push_back(item->get());
    }
  }
  // Only working orders make the answer true; lstOrders can be filled while the answer is false.
  return lstClOrdIDs != nullptr;
}

}  // namespace velmar

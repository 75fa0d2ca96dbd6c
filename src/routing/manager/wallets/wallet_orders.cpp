// The wallet manager's share of the accounts' orders and trades: each order or trade goes to the wallet whose id it
// carries, or to the account's general wallet when it carries none; wallet positions are rebuilt from the orders, and
// transfers between wallets of one account are checked before they are sent.
#include "routing/manager/wallets/wallet_orders.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/asset_quote.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/notifications.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_brokers.h"
#include "routing/manager/routing_clock.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/manager/wallets/wallet_notifications.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// 50 ms. ProcessOrder logs from this value upwards, whereas the notification loops log only above
// their limit.
constexpr std::int64_t c_nSlowProcessOrderNs = 50'000'000;
constexpr TColor c_clRoutingPopUp = 0x00DFA900;
constexpr TNotificationType c_ntRouting = static_cast<TNotificationType>(0);

std::string Text(std::string_view key) { return Translate("WalletManagerU", key); }

// A missing position counts as 0, so the zeroing checks below treat a wallet that never held the
// asset like one that is flat in it.
std::int64_t OpenQtd(const TRoteamentoBasicAsset* Asset) {
  return Asset ? Asset->GetQtdOpenPosition(TPositionType::ptUndefined) : 0;
}

}  // namespace

// Id 0 means that the order names no wallet, and it then goes to the default wallet of its broker
// and account. The result can be null, so callers test it before use.
TWalletPosition* TWalletOrders::GetWalletByOrder(const TRoteamentoOrder& Order) const {
  // The order's description would name its wallet, broker and account as the order does.
  return Order.WalletID() != 0 ? m_Manager.GetWalletByID(Order.WalletID())
                               : m_Manager.GetWalletDefault(Order.Corretora(), Order.Conta());
}

// The old brokerage is what the wallet has already counted for this order. UpdateOrder takes the
// last two arguments in the opposite order; since bool and double convert to each other, mixing
// them up would still compile. An order whose wallet is not found is passed over silently.
void TWalletOrders::NewOrderFull(TRoteamentoOrder& Order, double curOldBrokerage, bool bUpdateFull) {
  if (TWalletPosition* wallet = GetWalletByOrder(Order)) wallet->UpdateOrder(Order, bUpdateFull, curOldBrokerage);
}

void TWalletOrders::DeleteOrder(TRoteamentoOrder& Order, bool bRemoveZeroOrder) {
  if (TWalletPosition* wallet = GetWalletByOrder(Order)) wallet->DeleteOrder(&Order, bRemoveZeroOrder);
}

bool TWalletOrders::OrderBelongsToWallet(const TRoteamentoOrder& Order, bool bGeneralWallet,
                                         std::int64_t nWalletID) const {
  // -1 accepts every order. With nWalletID 7, an order of wallet 7 belongs and one of wallet 9
  // does not. An order with id 0 belongs only if bGeneralWallet is set and its default wallet
  // exists and is of the general type.
  if (nWalletID == -1 || Order.WalletID() == nWalletID) return true;
  if (!bGeneralWallet || Order.WalletID() != 0) return false;
  const TWalletPosition* wallet = GetWalletByOrder(Order);
  return wallet && wallet->WalletType() == TWalletType::wtGeneralWallet;
}

// Feeds the account's orders to their wallets again as full updates. The daily brokerage is zeroed
// first, because the rebuilt wallets then receive each order with an old brokerage of 0; without
// that step the day's brokerage would be counted on top of the earlier sum. A wallet id of -1
// rebuilds all wallets of the account.
void TWalletOrders::ReprocessAccountOrders(TRoteamentoAccount* Account, std::int64_t nWalletID) {
  if (!Account) return;
  Account->Positions().ZeroDailyBrokerage(nWalletID);
  // The first pass takes the account's normal orders, the second its replay orders.
  for (const bool bReplay : {false, true}) {
    for (std::int32_t i = 0; i < Account->OrderQueries().GetOrderCount(bReplay); ++i) {
      TRoteamentoOrder* order = Account->OrderQueries().GetOrderItems(bReplay, i);
      if (!order || !OrderBelongsToWallet(*order, true, nWalletID)) continue;
      // An order of another wallet, the general one, keeps today's brokerage that its wallet already counted.
      const TWalletPosition* wallet = GetWalletByOrder(*order);
      // When wallet 7 is rebuilt, its own orders pass 0.0 as old brokerage. An order with id 0
      // also gets through the filter, but its general wallet, say id 3, was not the one zeroed, so
      // its current brokerage, say 2.50, is passed as already counted.
      const bool bRebuilt = nWalletID == -1 || (wallet && wallet->WalletID() == nWalletID);
      NewOrderFull(*order, bRebuilt ? 0.0 : TOrderBrokerage(*order).Brokerage().ToDouble(), true);
    }
  }
}

// A description with a wallet id rebuilds that wallet on its account. Without one, the work covers
// all accounts of the matching brokers, and the account id in the description is not used to
// narrow it.
void TWalletOrders::ProcessOrder(const TAccountDescription& AccDesc) {
  const std::int64_t nStart = GetNanoTickCount();
  if (AccDesc.nWalletID != 0) {
    ReprocessAccountOrders(m_Manager.PositionServices().AccountOfDescription(AccDesc), AccDesc.nWalletID);
  } else {
    for (const auto& broker : m_Brokers.CorretoraItems().Values()) {
      // The broker with id 0 is always included: for broker 5, the accounts of brokers 5 and 0 are
      // processed and those of broker 8 are skipped.
      if (broker->CorretoraID() != AccDesc.nCorretoraID && broker->CorretoraID() != 0) continue;
      for (const auto& account : broker->Accounts().AccountItems().Values()) ReprocessAccountOrders(account.get(), -1);
    }
  }
  if (const std::int64_t elapsed = GetNanoTickCount() - nStart; elapsed >= c_nSlowProcessOrderNs) {
    AppendLogPerformance(
        fmt::format("TWalletManager.ProcessOrder WalletID={} BrokerID={}", AccDesc.nWalletID, AccDesc.nCorretoraID),
        PerformanceLogType::pltRoteamento, elapsed);
  }
}

// Trade history.

void TWalletOrders::RestoreTradesByAccID(const std::string& strAccountID) {
  // All wallets are asked; the account id is handed on and not compared here.
  for (const auto& [id, wallet] : m_Manager.Wallets()) wallet->RestoreTradesByAccID(strAccountID);
}

void TWalletOrders::ClearHistoryTrades(const TAccountDescription& AccDesc) {
  if (TWalletPosition* wallet = m_Manager.GetWalletByDescription(AccDesc)) wallet->ClearHistoryTradesAll();
}

void TWalletOrders::AddTradesHistory(const TAccountDescription& AccDesc,
                                     const std::vector<PositionTradeRec>& lstTrades) {
  TWalletPosition* wallet = m_Manager.GetWalletByDescription(AccDesc);
  if (!wallet || lstTrades.empty()) return;
  // Today's trades come with the live orders.
  const double dToday = std::floor(m_Clock.KrovanClock());
  for (const PositionTradeRec& trade : lstTrades) {
    if (std::floor(trade.dtDate) < dToday) wallet->AddTradesHistory(trade);
  }
}

// Replaces the trade history instead of adding to it: the wallets concerned are cleared before the
// list is handed out, as otherwise a second refresh would add the same trades again. Unlike
// AddTradesHistory, it does not filter by date.
void TWalletOrders::RefreshWalletTradeList(const TAccountDescription& AccDesc, const TPositionTradeList& lstTrades) {
  const std::int64_t nStart = GetNanoTickCount();
  if (AccDesc.nWalletID != 0) {
    ClearHistoryTrades(AccDesc);
    if (TWalletPosition* wallet = m_Manager.GetWalletByDescription(AccDesc)) {
      for (const auto& trade : lstTrades) {
        if (trade->nWalletID != 0 && trade->nWalletID == AccDesc.nWalletID) wallet->AddTradesHistory(*trade);
      }
    }
  } else {
    // A description without a wallet id stands for the whole account. All its wallets are cleared,
    // whatever their subaccount, including those that get no trade from the new list.
    for (const auto& [id, wallet] : m_Manager.Wallets()) {
      if (wallet->BrokerID() == AccDesc.nCorretoraID && wallet->Account() == AccDesc.strAccountID) {
        wallet->ClearHistoryTradesAll();
      }
    }
    for (const auto& trade : lstTrades) {
      // Trades that name no wallet are left out; they do not go to the general wallet as orders
      // do.
      if (trade->nWalletID == 0) continue;
      if (const auto found = m_Manager.Wallets().find(trade->nWalletID); found != m_Manager.Wallets().end()) {
        found->second->AddTradesHistory(*trade);
      }
    }
  }
  // Logged at every refresh, with no time limit.
  AppendLogPerformance(
      fmt::format("TRoteamentoAccount.RefreshWalletTradeList : {} nCount={}", AccDesc.ToString(), lstTrades.size()),
      PerformanceLogType::pltRoteamento, GetNanoTickCount() - nStart);
}

// Transfers between the wallets of one account.

std::string TWalletOrders::TransferError(const TAccountDescription& Origin, const TAccountDescription& Destination,
                                         const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side,
                                         TRoteamentoBasicAsset*& Position, bool& bFailed) const {
  // Set first so that every early return is a refusal; only the last step clears it. Some refusals
  // have no text, so the caller must test bFailed and not the string.
  bFailed = true;
  TCorretora* broker = nullptr;
  if (!m_Brokers.TryGetBrokerByID(Origin.nCorretoraID, broker) || !broker) return Text("ErrorCantComplete");
  // Tested before the account comparison below. Once both are passed, origin and destination share
  // broker, account and subaccount and differ only in the wallet.
  if (Origin.nCorretoraID == Destination.nCorretoraID && Origin.strAccountID == Destination.strAccountID &&
      Origin.strSubAccountID == Destination.strSubAccountID && Origin.nWalletID == Destination.nWalletID) {
    return Text("ErrorSameWallet");
  }
  if (Origin.nCorretoraID != Destination.nCorretoraID || Origin.strAccountID != Destination.strAccountID ||
      Origin.strSubAccountID != Destination.strSubAccountID) {
    return Text("ErrorDistinctAccounts");
  }
  if (AssetID == TAssetIdentifier::Clear()) return Text("ErrorInvalidTicker");
  std::int64_t nFree = 0;
  if (Origin.nWalletID != 0) {
    const TWalletPosition* wallet = m_Manager.GetWalletByDescription(Origin);
    if (!wallet) return {};
    TRoteamentoWalletAsset* asset = wallet->GetPositionAsset(AssetID);
    if (!asset) return Text("ErrorPositionAsset");
    Position = asset;
    nFree = asset->GetQtdAvailablePosition(TPositionType::ptUndefined);
  } else {
    TRoteamentoAccount* account = broker->Accounts().GetAccountByID(Origin.strAccountID, TAccountLookup::alFind, "");
    if (!account) return {};
    // Without a subaccount, the position of the account itself is the origin; otherwise that of
    // the subaccount.
    TRoteamentoBasicAsset* asset = Origin.strSubAccountID.empty()
                                       ? account->Positions().GetPositionAsset(AssetID, 0)
                                       : account->Positions().GetSubPositionAsset(Origin.strSubAccountID, AssetID, 0);
    if (!asset) return Text("ErrorPositionAsset");
    Position = asset;
    nFree = asset->GetQtdAvailablePosition(TPositionType::ptUndefined);
    // What the wallets on the transfer's side hold of the account is not free.
    std::vector<TWalletPosition*> wallets;
    if (m_Manager.TryGetWallets(Origin.nCorretoraID, Origin.strAccountID, Origin.strSubAccountID, wallets)) {
      for (TWalletPosition* wallet : wallets) {
        TRoteamentoWalletAsset* held = wallet->GetPositionAsset(AssetID);
        // Only wallets whose open position is on the transfer's side reduce the free quantity. If
        // the account has 100 available and two such wallets hold 30 and 20, 50 remain free: a
        // transfer of 60 is refused and one of 50 passes.
        if (held && held->GetSideOpenPosition(TPositionType::ptUndefined) == Side) {
          nFree -= held->GetQtdAvailablePosition(TPositionType::ptUndefined);
        }
      }
    }
  }
  // The size is compared without its sign, so a free quantity of -70 covers a transfer of up to
  // 70.
  if (std::llabs(nFree) < nQtd) return Text("ErrorPositionAsset");
  bFailed = false;
  return {};
}

bool TWalletOrders::SendTransferWalletAsset(const TAccountDescription& Origin, const TAccountDescription& Destination,
                                            const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side,
                                            const std::string& strNote, bool bUseQuotePrice) {
  // Filled by TransferError. When bFailed comes back false, both the position and the origin's
  // broker have been found, which is why the block below uses them without a null check.
  TRoteamentoBasicAsset* position = nullptr;
  bool bFailed = true;
  std::string strError = TransferError(Origin, Destination, AssetID, nQtd, Side, position, bFailed);
  bool bSent = false;
  if (!bFailed) {
    double dPrice = 0;
    TAsset* asset = position->Asset();
    if (bUseQuotePrice && asset) {
      const double dClose = asset->Quote().GetClose();
      // A close of 0 counts as no price: with a close of 0 and a last close of 12.40, the transfer
      // goes out at 12.40. When no quote price is asked for, or the position has no asset, the
      // average price of the open position is used instead.
      dPrice = dClose != 0 ? dClose : asset->Quote().LastClose();
    } else {
      dPrice = position->AvgPrices().GetAvgPriceOpenPosition(std::string(), TPositionType::ptConsolidated);
    }
    TCorretora* broker = nullptr;
    // The result is not tested because TransferError has already found this same broker.
    m_Brokers.TryGetBrokerByID(Origin.nCorretoraID, broker);
    bSent = broker->CopyRequests().SendTransferWalletAsset(Origin, Destination, AssetID, nQtd, Side, dPrice, strNote,
                                                           strError);
  }
  // Counts attempts, so transfers that were refused or not sent are included.
  SendStatistic(TVelmarStatisticType::stWalletPosition, "Transfer", Origin.bCorretoraIsTest ? "SIMULATOR" : "REAL");
  if (!bSent) {
    AppendLogRoteamento("TWalletManager.SendTransferWalletAsset : WalletID={} ERROR={}", Origin.nWalletID, strError);
  }
  return bSent;
}

// Zeroing.

bool TWalletOrders::ShowWarningWallet(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID) const {
  // Warns when the account's general wallet is flat in the asset while another wallet of the same
  // account and subaccount still holds it. The wallets may come in any order, so both findings are
  // kept across the loop, and it ends as soon as both are true. Without a general wallet the
  // answer is false.
  bool bGeneralFlat = false;
  bool bOtherHolds = false;
  for (const auto& [id, wallet] : m_Manager.Wallets()) {
    if (wallet->BrokerID() != AccDesc.nCorretoraID || wallet->Account() != AccDesc.strAccountID ||
        wallet->SubAccount() != AccDesc.strSubAccountID) {
      continue;
    }
    const std::int64_t nOpen = OpenQtd(wallet->GetPositionAsset(AssetID));
    if (wallet->WalletType() == TWalletType::wtGeneralWallet) {
      bGeneralFlat = bGeneralFlat || nOpen == 0;
    } else {
      bOtherHolds = bOtherHolds || nOpen != 0;
    }
    if (bGeneralFlat && bOtherHolds) return true;
  }
  return false;
}

void TWalletOrders::ClearZeroOrders(bool bPasswordError) {
  for (const auto& [id, wallet] : m_Manager.Wallets()) wallet->ClearZeroOrders(bPasswordError);
}

void TWalletOrders::ClearZeroOrdersByAccountID(const std::string& strAccountID, bool bPasswordError) {
  for (const auto& [id, wallet] : m_Manager.Wallets()) {
    // Only the account id is compared, not the broker.
    if (wallet->Account() == strAccountID) wallet->ClearZeroOrders(bPasswordError);
  }
}

// After a wallet's position has been zeroed, tells the user which other wallets of the account
// still hold the asset. Only wallets created by the user are named; the general wallet is not.
void TWalletOrders::AfterZeroWalletPosition(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID) {
  // Without a wallet id, no single wallet was zeroed and there are no others to name.
  if (AccDesc.nWalletID == 0) return;
  std::string strNames;
  for (const auto& [id, wallet] : m_Manager.Wallets()) {
    if (wallet->WalletID() == AccDesc.nWalletID || wallet->BrokerID() != AccDesc.nCorretoraID ||
        wallet->Account() != AccDesc.strAccountID || wallet->WalletType() != TWalletType::wtCreatedByUser ||
        OpenQtd(wallet->GetPositionAsset(AssetID)) == 0) {
      continue;
    }
    if (!strNames.empty()) strNames += ", ";
    strNames += '"' + wallet->GetWalletNamePretty() + '"';
  }
  // Nothing is shown if no other wallet holds the asset or there is no main window to post to.
  if (strNames.empty() || MainWindowHandle == NoWindow) return;
  const std::string strFormat =
      Text(strNames.find(',') != std::string::npos ? "AfterZeroWalletPlural" : "AfterZeroWallet");
  std::string strAccount;
  m_Manager.PositionServices().AccountDisplayName(AccDesc, strAccount);
  // The translated text gets the ticker, the quoted wallet names and the account name in that
  // order, so translations must keep to it.
  SafePostMessage(MainWindowHandle, WM_NEW_POPUP,
                  GenericPopUp{{},
                               Text("TitleAfterZeroWallet"),
                               Format(strFormat, AssetID.strTicker, strNames, strAccount),
                               {},
                               c_clRoutingPopUp,
                               {},
                               c_ntRouting});
}

}  // namespace velmar

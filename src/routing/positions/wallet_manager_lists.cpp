// The wallet manager's list reconciliation: full wallet lists of a broker or of a copy-service instance, single wallet
// definitions, and creation results. Definitions whose account or wallet is not there yet wait and are retried.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "core/message_queue.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/market/notifications.h"
#include "platform/clock.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/copy_trading_manager.h"
#include "routing/positions/multi_account.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_manager.h"
#include "routing/positions/wallet_notifications.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_strategy.h"

namespace velmar {
namespace {

// A wake-up takes at most this many lists plus one.
constexpr int c_nMaxLists = 50;
// This is 30 ms in nanoseconds. A list that takes longer gets a line in the performance log.
constexpr std::int64_t c_nSlowListNs = 30'000'000;
constexpr TColor c_clRoutingPopUp = 0x00DFA900;
constexpr TNotificationType c_ntRouting = static_cast<TNotificationType>(0);

// Keeps the low 32 bits of a wallet id, which is the key of m_dctPendingCopyUpdate: 4294967301,
// which is 2^32 + 5, becomes 5. Insertion and lookup must both go through it, or a kept definition
// is not found again.
std::int32_t LowID(std::int64_t nWalletID) { return static_cast<std::int32_t>(nWalletID); }

// Only broker and wallet: what the order replay of a broker needs.
TAccountDescription BrokerDescription(std::int32_t nBrokerID) {
  TAccountDescription AccDesc;
  AccDesc.nCorretoraID = nBrokerID;
  return AccDesc;
}

// Writes one line for each record of a list, with the state that the reconciliation gave it. It
// reads the record's names, so it has to run before the record is moved into a waiting list.
void LogListRecord(std::string_view strOperation, std::string_view strState, const TNewWallet& Record,
                   bool bWithAccount) {
  // Leaves before any text is formatted, so long lists cost little while the optional log is off.
  if (!AppendLogRotOptional.Enabled()) return;
  std::string line = fmt::format("TWalletManager.{} : {} : WalletID={} WalletName={} WalletType={}", strOperation,
                                 strState, Record.nWalletID, Record.strWalletName, ToString(Record.wtWallet));
  if (bWithAccount) line += fmt::format(" Conta={} SubConta={}", Record.strAccountID, Record.strSubAccountID);
  AppendLogRotOptional("{}", line);
}

// The part of a wallet's display name from its first blank on; the whole name when it has none.
std::string NameFromFirstBlank(const std::string& strName) {
  const std::size_t blank = strName.find(' ');
  // The cut starts at the blank itself, which therefore stays in front: "Alpha One" gives " One",
  // while "Alpha" comes back whole.
  return blank == std::string::npos ? strName : strName.substr(blank);
}

// Hands the pop-up to the main window as a message, so the caller does not wait for it to be
// shown. Without a main window the text is dropped.
void PostRoutingPopUp(std::string strTitle, std::string strMessage) {
  if (MainWindowHandle == NoWindow) return;
  SafePostMessage(MainWindowHandle, WM_NEW_POPUP,
                  GenericPopUp{{}, std::move(strTitle), std::move(strMessage), {}, c_clRoutingPopUp, {}, c_ntRouting});
}

}  // namespace

// Producers, on the Krovan client thread.

void TWalletManager::SafeAddWalletHistoryFull(WalletHistoryListRec&& PositionFull) {
  // The log line comes first because the list is moved into the queue right after it, and its
  // strings can't be relied on from then on.
  AppendLogRotOptional("TWalletManager.SafeAddWalletHistoryFull : BrokerID={} Conta={} nWalletID={} SubConta={}",
                       PositionFull.nBrokerID, PositionFull.strAccountID, PositionFull.nWalletID,
                       PositionFull.strSubAccountID);
  AddMessageToQueue<WalletHistoryListRec>(Handle(), WM_WALLET_HISTORY_FULL, std::move(PositionFull), m_lstWalletFull,
                                          m_csWalletFull);
}

// Strategy lists have a queue, a lock and a message of their own, apart from those of the broker
// lists. ProcessWalletStrategyHistoryFull drains this queue and ProcessWalletHistoryFull the
// other, so neither kind uses up the other's share of a wake-up.
void TWalletManager::SafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& PositionFull) {
  AppendLogRotOptional(
      "TWalletManager.SafeAddWalletStrategyHistoryFull : BrokerID={} Conta={} nWalletID={} SubConta={}",
      PositionFull.nBrokerID, PositionFull.strAccountID, PositionFull.nWalletID, PositionFull.strSubAccountID);
  AddMessageToQueue<WalletHistoryListRec>(Handle(), WM_WALLET_STRATEGY_HISTORY_FULL, std::move(PositionFull),
                                          m_lstWalletStrategyFull, m_csWalletStrategyFull);
}

// The next three producers keep nothing here. They pass ownership of the record straight to the
// copy-trading manager, which has to exist before the first of them is called.
void TWalletManager::SafeAddWalletStrategyFull(WalletStrategyListRec&& PTradeFollowList) {
  m_CopyTradingsManager->SafeAddWalletStrategyFull(std::move(PTradeFollowList));
}

void TWalletManager::SafeAddRealTimeData(RealTimePacket&& RTPacket) {
  m_CopyTradingsManager->SafeAddRealTimeData(std::move(RTPacket));
}

void TWalletManager::SafeAddWalletStrategySingle(WalletStrategyRec&& StrategyRec) {
  m_CopyTradingsManager->SafeAddWalletStrategySingle(std::move(StrategyRec));
}

// Full lists.

void TWalletManager::ProcessWalletHistoryFull() {
  std::size_t nCount = 0;
  {
    const std::lock_guard lock(m_csWalletFull);
    nCount = m_lstWalletFull.size();
  }
  SendStatistic(TVelmarStatisticType::stWalletPosition, "Count", std::to_string(nCount));
  // The count taken on entry sets the budget. With 3 lists waiting nLeft starts at 3 and falls
  // below zero at the fourth list, if one has arrived by then; with 80 waiting it starts at 50 and
  // the check first applies after list 51.
  int nLeft = static_cast<int>(std::min<std::size_t>(nCount, c_nMaxLists));
  std::string strError;
  bool bTook = false;
  while (std::optional<WalletHistoryListRec> list = GetMessageFromQueue(m_lstWalletFull, m_csWalletFull)) {
    bTook = true;
    const std::int64_t nStart = GetNanoTickCount();
    // Built before the list is moved into UpdateFullHistory, because the performance line further
    // down still needs the account after the list has been handed over.
    const std::string strAccount =
        fmt::format(" BrokerID={} Conta={} SubConta={}", list->nBrokerID, list->strAccountID, list->strSubAccountID);
    AppendLogRoteamento("TWalletManager.ProcessWalletHistoryFull :{}", strAccount);
    // An error in one list is collected as text and the loop goes on with the next list. The
    // collected errors are reported together after the loop.
    Guarded([&] { UpdateFullHistory(std::move(*list)); }, [&](const std::string& error) { strError += " " + error; });
    if (--nLeft < 0) {
      const std::lock_guard lock(m_csWalletFull);
      // Only a queue that still holds something needs another wake-up. If it is empty the loop
      // simply goes on, and the next fetch ends it.
      if (!m_lstWalletFull.empty()) {
        SafePostMessage(Handle(), WM_WALLET_HISTORY_FULL);
        break;
      }
    }
    if (const std::int64_t elapsed = GetNanoTickCount() - nStart; elapsed > c_nSlowListNs) {
      AppendLogPerformance(fmt::format("TWalletManager.ProcessWalletHistoryFull : {} Count={}", strAccount, nCount),
                           PerformanceLogType::pltRoteamento, elapsed);
    }
  }
  if (!strError.empty()) {
    TExceptionObject::SilentException(this, "TWalletManager.ProcessWalletHistoryFull : Error=" + strError);
  }
  // A wake-up that found the queue empty, because an earlier one had already drained it, tells the
  // subscribers nothing.
  if (bTook) TWalletNotifications::NotifyWalletListChange(m_lstWalletSubscribers);
}

// Works like ProcessWalletHistoryFull with the other queue, but differs in two points: once the
// budget is used up it posts the next wake-up without looking whether anything is left, and it
// tells the subscribers even when it took no list. The extra wake-up is harmless, since an empty
// queue ends the loop at once.
void TWalletManager::ProcessWalletStrategyHistoryFull() {
  std::size_t nCount = 0;
  {
    const std::lock_guard lock(m_csWalletStrategyFull);
    nCount = m_lstWalletStrategyFull.size();
  }
  SendStatistic(TVelmarStatisticType::stWalletPosition, "Count", std::to_string(nCount));
  int nLeft = static_cast<int>(std::min<std::size_t>(nCount, c_nMaxLists));
  std::string strError;
  while (std::optional<WalletHistoryListRec> list =
             GetMessageFromQueue(m_lstWalletStrategyFull, m_csWalletStrategyFull)) {
    AppendLogRoteamento("TWalletManager.ProcessWalletStrategyHistoryFull : BrokerID={} Conta={} SubConta={}",
                        list->nBrokerID, list->strAccountID, list->strSubAccountID);
    Guarded([&] { UpdateFullHistoryStrategy(std::move(*list)); },
            [&](const std::string& error) { strError += " " + error; });
    if (--nLeft < 0) {
      SafePostMessage(Handle(), WM_WALLET_STRATEGY_HISTORY_FULL);
      break;
    }
  }
  if (!strError.empty()) {
    TExceptionObject::SilentException(this, "TWalletManager.ProcessWalletStrategyHistoryFull : Error=" + strError);
  }
  TWalletNotifications::NotifyWalletListChange(m_lstWalletSubscribers);
}

// Reconciles by mark and sweep. The broker's wallets are first marked invalid, each record that
// matches a wallet makes it valid again through UpdateFromFull, and what is still invalid at the
// end is removed. If the broker holds wallets 1, 2 and 3 and the list names 1, 3 and 4, then 1 and
// 3 are updated, 4 is created or waits, and 2 goes.
void TWalletManager::UpdateFullHistory(WalletHistoryListRec&& List) {
  AppendLogRotOptional(
      "TWalletManager.UpdateFullHistory : Beginning updating wallets : BrokerID={} Conta={} SubConta={} "
      "WalletCount={}",
      List.nBrokerID, List.strAccountID, List.strSubAccountID, List.lstWallets.size());
  // Every wallet of the broker, whatever its account, must be named again to stay.
  for (const auto& [id, wallet] : m_dctWallets) {
    if (wallet->BrokerID() == List.nBrokerID) wallet->Flags().SetIsValid(false);
  }
  int nNew = 0, nUpdated = 0, nPending = 0;
  for (TNewWallet& record : List.lstWallets) {
    const auto found = m_dctWallets.find(record.nWalletID);
    TWalletPosition* wallet = found == m_dctWallets.end() ? nullptr : found->second.get();
    std::string_view strState = "NOT FOUND";
    // The mark loop has already covered wallets of the list's broker. Setting the flag here also
    // catches a wallet that is filed under another broker but named for removal.
    if (wallet && record.bDelete) {
      wallet->Flags().SetIsValid(false);
      strState = "REMOVED";
    } else if (wallet) {
      // The old trade history goes before the update, and UpdateFromFull then sets the valid flag
      // that lets the wallet survive the sweep.
      wallet->ClearHistoryTradesAll();
      wallet->UpdateFromFull(record, false);
      strState = "UPDATED";
      ++nUpdated;
    } else if (!record.bDelete) {
      // A null result means that the wallet can't be created yet. The record then waits in
      // m_lstPendingFullHistory until ProcessPendingFullHistory tries it again.
      if (CreateNewWallet(record, true)) {
        strState = "NEW";
        ++nNew;
      } else {
        strState = "PENDING";
        ++nPending;
      }
    }
    LogListRecord("UpdateFullHistory", strState, record, true);
    // The move comes after the log line, which still reads the record's strings.
    if (strState == "PENDING") m_lstPendingFullHistory.push_back(std::move(record));
  }
  // The ids are collected first and the wallets removed in a second loop, because removing an
  // entry from the map while walking it would invalidate the iterator.
  std::vector<std::int64_t> invalid;
  for (const auto& [id, wallet] : m_dctWallets) {
    if (wallet->Flags().IsValid()) continue;
    AppendLogRotOptional("TWalletManager.UpdateFullHistory : INVALID : WalletID={} WalletName={} WalletType={}",
                         wallet->WalletID(), wallet->WalletName(), ToString(wallet->WalletType()));
    invalid.push_back(id);
  }
  for (const std::int64_t id : invalid)
    DisposeWallet(RemoveWalletFromDictionary(List.nBrokerID, List.strAccountID, id));
  // Orders are replayed only now, when the broker's wallets have been created, updated or removed,
  // so that they meet the reconciled set.
  m_Orders.ProcessOrder(BrokerDescription(List.nBrokerID));
  AppendLogRotOptional(
      "TWalletManager.UpdateFullHistory : Finished updating wallets : BrokerID={} Conta={} SubConta={} "
      "TotalWallets={} nNew={} nRemoved={} nUpdated={} nPending={}",
      List.nBrokerID, List.strAccountID, List.strSubAccountID, m_dctWallets.size(), nNew, invalid.size(), nUpdated,
      nPending);
}

// The counterpart of UpdateFullHistory for a copy-service instance. It marks and sweeps
// m_dctMAMWallets, but looks records up in both dictionaries, since a copy wallet of this license
// may live in m_dctWallets. Wallets there are updated but never removed by this sweep.
void TWalletManager::UpdateFullHistoryStrategy(WalletHistoryListRec&& List) {
  AppendLogRotOptional(
      "TWalletManager.UpdateFullHistoryStrategy : Beginning updating wallets : Conta={} SubConta={} WalletCount={}",
      List.strAccountID, List.strSubAccountID, List.lstWallets.size());
  for (const auto& [id, wallet] : m_dctMAMWallets) {
    // The wallet's instance id is cut to 32 bits to match the width of the list's id.
    if (static_cast<std::int32_t>(wallet->CopyFields().InstanceID()) == List.nInstanceID)
      wallet->Flags().SetIsValid(false);
  }
  int nNew = 0, nUpdated = 0, nPending = 0;
  for (TNewWallet& record : List.lstWallets) {
    TWalletPosition* wallet = FindAnyWallet(record.nWalletID);
    std::string_view strState = "NOT FOUND";
    // A wallet of this license is not created from the copy definition. The record waits under its
    // id until ProcessWalletHistoryUpdate brings the wallet itself, and ProcessPendingCopyUpdate
    // then applies the copy fields.
    if (!wallet && record.bFromThisLicense) {
      strState = "PENDING";
      ++nPending;
    } else if (!wallet && !record.bDelete) {
      // A removal of a wallet that this manager never held creates nothing.
      CreateNewWallet(record, true);
      strState = "NEW";
      ++nNew;
    } else if (wallet && !record.bDelete) {
      wallet->ClearHistoryTradesAll();
      wallet->UpdateFromFull(record, true);
      // This test has to follow UpdateFromFull, which takes the license flag from the record. A
      // wallet that turns out to belong to another license changes dictionary by moving its owning
      // pointer, so the object stays the same and the wallet pointer remains usable.
      if (m_dctWallets.contains(record.nWalletID) && !wallet->Flags().FromThisLicense()) {
        AppendLogRotOptional(
            "TWalletManager.UpdateFullHistoryStrategy : Carteira não é dessa licença, removendo da estrutura de "
            "carteiras e seletor de contas.");
        AddWalletToMAMDictionary(RemoveWalletFromDictionary(wallet->BrokerID(), wallet->Account(), record.nWalletID));
      }
      if (record.bFromThisLicense)
        m_CopyCommands.RemoveWaitingCopy(record.nSignalUserID, record.nSignalWalletID, record.nInstanceID);
      strState = "UPDATED";
      ++nUpdated;
    }
    LogListRecord("UpdateFullHistoryStrategy", strState, record, false);
    if (strState == "PENDING") AddPendingCopyUpdate(std::move(record));
  }
  // A list that names no wallet leaves the marks as they are.
  std::size_t nRemoved = 0;
  if (!List.lstWallets.empty()) {
    std::vector<std::int64_t> invalid;
    for (const auto& [id, wallet] : m_dctMAMWallets) {
      if (wallet->Flags().IsValid()) continue;
      AppendLogRotOptional(
          "TWalletManager.UpdateFullHistoryStrategy : INVALID : WalletID={} WalletName={} WalletType={}",
          wallet->WalletID(), wallet->WalletName(), ToString(wallet->WalletType()));
      invalid.push_back(id);
    }
    for (const std::int64_t id : invalid) DisposeWallet(RemoveWalletFromMAMDictionary(id));
    nRemoved = invalid.size();
    // The multi-account structure is cleared and built anew after the removals, so that it
    // reflects the wallets that are left.
    if (TMultiAccountManagementManager* mam = MultiAccountManagementManager()) {
      mam->ClearStructure("UpdateFullHistoryStrategy");
      mam->BuildStructure();
    }
  }
  AppendLogRotOptional(
      "TWalletManager.UpdateFullHistoryStrategy : Finished updating wallets : Conta={} SubConta={} TotalWallets={} "
      "TotalMAMWallets={} nUpdated={} nNew={} nRemoved={} nPending={}",
      List.strAccountID, List.strSubAccountID, m_dctWallets.size(), m_dctMAMWallets.size(), nUpdated, nNew, nRemoved,
      nPending);
}

// Looks in m_dctWallets first, so that one wins if both dictionaries hold the id. The result is a
// borrowed pointer that ends with the dictionary entry's wallet; null means that neither has it.
TWalletPosition* TWalletManager::FindAnyWallet(std::int64_t nWalletID) const {
  if (const auto own = m_dctWallets.find(nWalletID); own != m_dctWallets.end()) return own->second.get();
  if (const auto mam = m_dctMAMWallets.find(nWalletID); mam != m_dctMAMWallets.end()) return mam->second.get();
  return nullptr;
}

// Takes the wallet out of both dictionaries and gives its ownership to the caller. If both held an
// object for the id, the one from m_dctMAMWallets is disposed of here and the other returned. The
// result is null when neither had one.
std::unique_ptr<TWalletPosition> TWalletManager::DetachWallet(std::int64_t nWalletID) {
  std::unique_ptr<TWalletPosition> own = RemoveWalletFromDictionary(0, {}, nWalletID);
  std::unique_ptr<TWalletPosition> mam = RemoveWalletFromMAMDictionary(nWalletID);
  if (own && mam) DisposeWallet(std::move(mam));
  return own ? std::move(own) : std::move(mam);
}

// Single definitions.

void TWalletManager::ProcessWalletHistoryUpdate(TNewWallet&& Record) {
  TAccountDescription AccDesc;
  const auto found = m_dctWallets.find(Record.nWalletID);
  TWalletPosition* wallet = found == m_dctWallets.end() ? nullptr : found->second.get();
  std::string strState;
  TWalletUpdateType wutType = TWalletUpdateType::wutUpdated;
  bool bCreated = false;
  if (wallet && Record.bDelete) {
    // The description is taken while the wallet still exists, because the notification below needs
    // it after the wallet has been disposed of.
    AccDesc = wallet->GetAccDesc();
    DisposeWallet(DetachWallet(Record.nWalletID));
    wallet = nullptr;  // the listeners hear of the description only
    strState = "REMOVED";
    wutType = TWalletUpdateType::wutRemoved;
  } else if (wallet) {
    wutType = wallet->Update(Record, false, false) == TWalletUpdateType::wutUpdatedLight
                  ? TWalletUpdateType::wutUpdatedLight
                  : TWalletUpdateType::wutUpdated;
    strState = wutType == TWalletUpdateType::wutUpdatedLight ? "UPDATED LIGHT" : "UPDATED";
    AccDesc = wallet->GetAccDesc();
  } else if (!Record.bDelete) {
    wallet = CreateNewWallet(Record, true);
    if (!wallet) {
      AppendLogRotOptional("TWalletManager.ProcessWalletHistoryUpdate : WalletName={} strText=PENDING",
                           Record.strWalletName);
      m_lstPendingFullHistory.push_back(std::move(Record));
      return;
    }
    AccDesc = wallet->GetAccDesc();
    m_Orders.ProcessOrder(AccDesc);
    // Picks up the message id that ProcessWalletResult left when the acceptance came before the
    // definition, and resets the slot to -1 so that the next new wallet does not get the same id.
    wallet->Flags().SetReceivedMsgID(std::exchange(m_nMsgIDWaitingToCreate, -1));
    strState = "NEW";
    wutType = TWalletUpdateType::wutCreated;
    bCreated = true;
  }
  // Runs once the wallet exists, so a kept copy definition finds it through FindAnyWallet. For a
  // removal it only drops the kept definition.
  ProcessPendingCopyUpdate(&Record);
  AppendLogRotOptional("TWalletManager.ProcessWalletHistoryUpdate : WalletID={} WalletName={} strText={}",
                       Record.nWalletID, Record.strWalletName, strState);
  TWalletNotifications::NotifyWalletDefinitionChange(m_lstWalletSubscribers, AccDesc, wallet, wutType);
  // Positions that arrived before their wallet can be applied now. This comes after the
  // notification, so the subscribers know the wallet before its positions are worked through.
  if (bCreated) m_Intake.ProcessPendingPosition();
}

// Applies one definition from the copy service. Unlike ProcessWalletHistoryUpdate it finds the
// wallet in either dictionary and updates its copy fields as well. A wallet of this license that
// is not there yet is not created; its definition waits for the routing side.
void TWalletManager::ProcessWalletStrategyHistoryUpdate(TNewWallet&& Record) {
  TAccountDescription AccDesc;
  TWalletPosition* wallet = FindAnyWallet(Record.nWalletID);
  std::string strState;
  TWalletUpdateType wutType = TWalletUpdateType::wutUpdated;
  if (wallet && Record.bDelete) {
    m_CopyCommands.RemoveWaitingCopy(Record.nSignalUserID, Record.nSignalWalletID, Record.nInstanceID);
    AccDesc = wallet->GetAccDesc();
    std::unique_ptr<TWalletPosition> removed = DetachWallet(Record.nWalletID);
    // The pending edit is sent again after the wallet has left the dictionaries, so a lookup by id
    // no longer finds it, but before the object itself is disposed of.
    m_CopyCommands.ResendPendingEditFollow(Record.nSignalUserID, Record.nSignalWalletID, Record.nInstanceID);
    DisposeWallet(std::move(removed));
    wallet = nullptr;
    strState = "REMOVED";
    wutType = TWalletUpdateType::wutRemoved;
  } else if (wallet) {
    // Compared before Update, which overwrites the stored copy status. Only the change to paused
    // counts, so a repeated paused record raises no second pop-up.
    if (wallet->WalletType() == TWalletType::wtSignalFollower &&
        wallet->CopyFields().CopyStatus() != Record.wssStatus && Record.wssStatus == TWalletRunStatus::wssPaused) {
      // Erasing is also the test: an id found in the list is used up and keeps the pop-up away,
      // while a count of 0 means that the pause was not noted there and the user is told.
      if (std::erase(m_lstCopyPausedByUser, Record.nWalletID) == 0) {
        PostRoutingPopUp(Translate("WalletManagerU", "TitlePopUpStrategiePaused"),
                         NameFromFirstBlank(wallet->GetWalletNamePretty()));
      }
    }
    wutType = wallet->Update(Record, true, false) == TWalletUpdateType::wutUpdatedLight
                  ? TWalletUpdateType::wutUpdatedLight
                  : TWalletUpdateType::wutUpdated;
    strState = wutType == TWalletUpdateType::wutUpdatedLight ? "UPDATED LIGHT" : "UPDATED";
    AccDesc = wallet->GetAccDesc();
    if (Record.bFromThisLicense) {
      UpdateCopyWithStrategy(wallet, &Record);
      m_CopyCommands.RemoveWaitingCopy(Record.nSignalUserID, Record.nSignalWalletID, Record.nInstanceID);
    }
  } else if (!Record.bDelete && Record.bFromThisLicense) {
    AppendLogRotOptional("TWalletManager.ProcessWalletStrategyHistoryUpdate : WalletName={} strText=PENDING",
                         Record.strWalletName);
    AddPendingCopyUpdate(std::move(Record));
    return;
  } else if (!Record.bDelete) {
    wallet = CreateNewWallet(Record, true);
    strState = "WalletName=" + Record.strWalletName + " strText=NEW";
    wutType = TWalletUpdateType::wutCreated;
  }
  AppendLogRotOptional("TWalletManager.ProcessWalletStrategyHistoryUpdate : WalletName={} strText={}",
                       Record.strWalletName, strState);
  TWalletNotifications::NotifyWalletDefinitionChange(m_lstWalletSubscribers, AccDesc, wallet, wutType);
}

// Definitions that wait.

void TWalletManager::ProcessPendingFullHistory() {
  if (m_lstPendingFullHistory.empty()) return;
  // The list is emptied before the walk, so anything added to it in the meantime is not touched by
  // the loop.
  std::vector<TNewWallet> detached = std::exchange(m_lstPendingFullHistory, {});
  std::vector<TNewWallet> stillPending;
  int nNew = 0;
  for (auto entry = detached.rbegin(); entry != detached.rend(); ++entry) {
    if (std::unique_ptr<TWalletPosition> mam = RemoveWalletFromMAMDictionary(entry->nWalletID)) {
      // It moves: the other dictionary lets go of it as this one takes it.
      AddWalletToDictionary(std::move(mam))->Flags().RcvdFromServer();
    } else if (const auto own = m_dctWallets.find(entry->nWalletID); own != m_dctWallets.end()) {
      own->second->Flags().RcvdFromServer();
    } else if (CreateNewWallet(*entry, true)) {
      ++nNew;
    } else {
      stillPending.push_back(std::move(*entry));
    }
  }
  AppendLogRotOptional("TWalletManager.ProcessPendingFullHistory : TotalWallets={} nNew={} nPending={}",
                       m_dctWallets.size(), nNew, stillPending.size());
  // Appended and not assigned, which keeps entries that were added during the walk.
  for (TNewWallet& entry : stillPending) m_lstPendingFullHistory.push_back(std::move(entry));
  if (nNew > 0) m_Intake.ProcessPendingPosition();
}

void TWalletManager::AddPendingCopyUpdate(TNewWallet&& Record) {
  // A wallet has one slot, so a newer definition replaces the one that was waiting.
  m_dctPendingCopyUpdate.insert_or_assign(LowID(Record.nWalletID), std::move(Record));
}

// Asks for the start of copying by a message to this manager's own window, so the start runs after
// the current update has finished. Clearing the strategy's flag makes the request happen once,
// however many definitions follow.
void TWalletManager::PostPlayOnFollow(const TNewWallet& Definition, TWalletStrategy& Strategy) {
  SafePostMessage(Handle(), WM_WALLET_PLAYONFOLLOW,
                  TPlayOnFollowRec{TAccountDescription(Definition.nBrokerID, Definition.strAccountID,
                                                       Definition.strSubAccountID, Definition.nWalletID),
                                   Definition.nSignalUserID, Definition.nSignalWalletID, Definition.nInstanceID});
  Strategy.SetPlayOnFollow(false);
}

void TWalletManager::ProcessPendingCopyUpdate(const TNewWallet* Record) {
  if (!Record) return;
  const auto kept = m_dctPendingCopyUpdate.find(LowID(Record->nWalletID));
  if (kept == m_dctPendingCopyUpdate.end()) return;
  // Moved out before the erase, which destroys the map's entry. The slot is freed for a removal
  // too, so a deleted wallet leaves no definition behind.
  TNewWallet definition = std::move(kept->second);
  m_dctPendingCopyUpdate.erase(kept);
  if (Record->bDelete) return;
  if (TWalletPosition* wallet = FindAnyWallet(definition.nWalletID)) wallet->Update(definition, true, false);
  if (TWalletStrategy* strategy = m_CopyQueries.GetStrategyByID(definition.nSignalUserID, definition.nSignalWalletID);
      strategy && strategy->PlayOnFollow()) {
    PostPlayOnFollow(definition, *strategy);
  }
}

// Completes a follow that was asked to start at once. It acts only while the strategy still has
// its play-on-follow flag, which PostPlayOnFollow clears, so later definitions of the same copy
// pass through without effect.
void TWalletManager::UpdateCopyWithStrategy(TWalletPosition* Wallet, const TNewWallet* Record) {
  if (!Record || !Wallet) return;
  TWalletStrategy* strategy = m_CopyQueries.GetStrategyByID(Record->nSignalUserID, Record->nSignalWalletID);
  if (!strategy || Record->bDelete || !strategy->PlayOnFollow()) return;
  AppendLogRotOptional("TWalletManager.UpdateCopyWithStrategy : WalletName={} Created", Record->strWalletName);
  TWalletNotifications::NotifyWalletDefinitionChange(m_lstWalletSubscribers, Wallet->GetAccDesc(), Wallet,
                                                     TWalletUpdateType::wutCreated);
  PostPlayOnFollow(*Record, *strategy);
  if (!strategy->Favorite()) {
    // The strategy is made a favourite on the same occasion, unless it already is one.
    m_Favorites.SendFavoriteWallet(strategy->BrokerID(), strategy->UserID(), strategy->WalletID(),
                                   strategy->InstanceID(), strategy->AccountID(), strategy->SubAccountID());
  }
}

void TWalletManager::ProcessPlayOnFollow(TPlayOnFollowRec& Record) {
  m_CopyCommands.SendStartTrading(Record.AccDesc, Record.nUserID, Record.nInstanceID, Record.nWalletID, nullptr, true);
}

// Handles the answer to a creation or an edit. An accepted one updates the wallet if it is known
// and otherwise keeps the message id for the definition still to come; a rejected one is reported
// without a wallet. Other codes are only logged.
void TWalletManager::ProcessWalletResult(WalletResultRec& Record) {
  const TAccountDescription AccDesc(Record.nBrokerID, Record.strAccount, Record.strSubAccount, Record.nWalletID);
  if (Record.ResultCode == TMessageResultCode::mrcAccepted) {
    if (TWalletPosition* wallet = GetWalletByDescription(AccDesc)) {
      wallet->Flags().SetReceivedMsgID(Record.nMessageID);
      // An empty name never replaces the present one, and a wallet in execution status 2 keeps its
      // name as well.
      if (!Record.strWalletName.empty() && wallet->Flags().ExecutionStatus() != 2)
        wallet->SetWalletName(Record.strWalletName);
      TWalletNotifications::NotifyWalletDefinitionChange(m_lstWalletSubscribers, AccDesc, wallet,
                                                         TWalletUpdateType::wutUpdated);
    } else {
      // There is a single slot, so a second acceptance before the definition arrives replaces the
      // first id.
      m_nMsgIDWaitingToCreate = Record.nMessageID;
    }
  } else if (Record.ResultCode == TMessageResultCode::mrcRejectedKrovan) {
    TWalletNotifications::NotifyWalletDefinitionChange(m_lstWalletSubscribers, AccDesc, nullptr,
                                                       TWalletUpdateType::wutRejectedCreation);
  }
  AppendLogRotOptional("TWalletManager.ProcessWalletResult : WalletID={} WalletName={} ResultCode={}", Record.nWalletID,
                       Record.strWalletName, ToString(Record.ResultCode));
}

}  // namespace velmar

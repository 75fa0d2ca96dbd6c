// The wallet manager's list reconciliation: full wallet lists of a broker or of a copy-service instance, single wallet
// definitions, and creation results. Definitions whose account or wallet is not there yet wait and are retried.
#include "routing/manager/wallets/wallet_lists.h"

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
#include "routing/manager/wallets/copy_trading_manager.h"
#include "routing/manager/wallets/multi_account.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/manager/wallets/wallet_notifications.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_strategy.h"

namespace velmar {
namespace {

// A wake-up takes at most this many lists plus one.
constexpr int c_nMaxLists = 50;
// This is 30 ms in nanoseconds, compared with the difference of two GetNanoTickCount readings. A
// list that takes exactly 30'000'000 ns is not logged, one nanosecond more is.
constexpr std::int64_t c_nSlowListNs = 30'000'000;
constexpr TColor c_clRoutingPopUp = 0x00DFA900;
constexpr TNotificationType c_ntRouting = static_cast<TNotificationType>(0);

// Keeps the low 32 bits, so 4'294'967'303 gives 7 and 3'000'000'000 gives -1'294'967'296. Storing
// into m_dctPendingCopyUpdate and looking up in it must both go through this function, or a kept
// definition is not found again.
std::int32_t LowID(std::int64_t nWalletID) { return static_cast<std::int32_t>(nWalletID); }

// Only broker and wallet: what the order replay of a broker needs.
TAccountDescription BrokerDescription(std::int32_t nBrokerID) {
  // Only nCorretoraID is set here. The account and the wallet id keep the defaults of
  // TAccountDescription, so the result stands for a whole broker and not for one wallet.
  TAccountDescription AccDesc;
  AccDesc.nCorretoraID = nBrokerID;
  return AccDesc;
}

void LogListRecord(std::string_view strOperation, std::string_view strState, const TNewWallet& Record,
                   bool bWithAccount) {
  // Leaves before the format calls when the optional log is off, because a full list comes through
  // here once for each of its records.
  if (!AppendLogRotOptional.Enabled()) return;
  std::string line = fmt::format("TWalletManager.{} : {} : WalletID={} WalletName={} WalletType={}", strOperation,
                                 strState, Record.nWalletID, Record.strWalletName, ToString(Record.wtWallet));
  if (bWithAccount) line += fmt::format(" Conta={} SubConta={}", Record.strAccountID, Record.strSubAccountID);
  // The finished line goes in as an argument and not as the format string, so a brace in a wallet
  // or account name is not read as a placeholder.
  AppendLogRotOptional("{}", line);
}

// The part of a wallet's display name from its first blank on; the whole name when it has none.
std::string NameFromFirstBlank(const std::string& strName) {
  // "Alfa Beta Gama" gives " Beta Gama": the blank itself stays at the front. A name that begins
  // with a blank comes back whole.
  const std::size_t blank = strName.find(' ');
  return blank == std::string::npos ? strName : strName.substr(blank);
}

void PostRoutingPopUp(std::string strTitle, std::string strMessage) {
  if (MainWindowHandle == NoWindow) return;
  SafePostMessage(MainWindowHandle, WM_NEW_POPUP,
                  GenericPopUp{{}, std::move(strTitle), std::move(strMessage), {}, c_clRoutingPopUp, {}, c_ntRouting});
}

}  // namespace

// Producers, on the Krovan client thread.

void TWalletLists::SafeAddWalletHistoryFull(WalletHistoryListRec&& PositionFull) {
  // The log reads the record, so it must come before the call that moves the record into the
  // queue.
  AppendLogRotOptional("TWalletManager.SafeAddWalletHistoryFull : BrokerID={} Conta={} nWalletID={} SubConta={}",
                       PositionFull.nBrokerID, PositionFull.strAccountID, PositionFull.nWalletID,
                       PositionFull.strSubAccountID);
  // The list and its mutex are handed over as a pair, and ProcessWalletHistoryFull and Clear lock
  // the same mutex for this list. Strategy lists have a pair of their own; mixing the two would
  // leave a list unguarded.
  AddMessageToQueue<WalletHistoryListRec>(m_Manager.Handle(), WM_WALLET_HISTORY_FULL, std::move(PositionFull),
                                          m_lstWalletFull, m_csWalletFull);
}

void TWalletLists::SafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& PositionFull) {
  AppendLogRotOptional(
      "TWalletManager.SafeAddWalletStrategyHistoryFull : BrokerID={} Conta={} nWalletID={} SubConta={}",
      PositionFull.nBrokerID, PositionFull.strAccountID, PositionFull.nWalletID, PositionFull.strSubAccountID);
  AddMessageToQueue<WalletHistoryListRec>(m_Manager.Handle(), WM_WALLET_STRATEGY_HISTORY_FULL, std::move(PositionFull),
                                          m_lstWalletStrategyFull, m_csWalletStrategyFull);
}

// The copy-trading records are not queued here but handed on to the copy-trading manager. Its
// pointer is used without a null test, so TWalletManager::AfterCreate must have run before a
// producer calls this or the two methods below.
void TWalletLists::SafeAddWalletStrategyFull(WalletStrategyListRec&& PTradeFollowList) {
  m_Manager.CopyTradings()->Updates().SafeAddWalletStrategyFull(std::move(PTradeFollowList));
}

void TWalletLists::SafeAddRealTimeData(RealTimePacket&& RTPacket) {
  m_Manager.CopyTradings()->Updates().SafeAddRealTimeData(std::move(RTPacket));
}

void TWalletLists::SafeAddWalletStrategySingle(WalletStrategyRec&& StrategyRec) {
  m_Manager.CopyTradings()->Updates().SafeAddWalletStrategySingle(std::move(StrategyRec));
}

// Full lists.

void TWalletLists::ProcessWalletHistoryFull() {
  std::size_t nCount = 0;
  {
    // The lock covers just the size reading. The count is a snapshot for the statistic, the
    // performance log and the limit; producers may add lists while the loop runs.
    const std::lock_guard lock(m_csWalletFull);
    nCount = m_lstWalletFull.size();
  }
  SendStatistic(TVelmarStatisticType::stWalletPosition, "Count", std::to_string(nCount));
  // With 120 lists queued nLeft starts at 50, the 51st list takes it to -1, and the rest wait for
  // the next message. With 3 queued it starts at 3, and only a list that arrives during the loop
  // can take it below zero.
  int nLeft = static_cast<int>(std::min<std::size_t>(nCount, c_nMaxLists));
  std::string strError;
  // An earlier wake-up may have taken the lists of several messages, so this one can find the
  // queue empty. The flag keeps such a wake-up from telling the listeners of a change.
  bool bTook = false;
  while (std::optional<WalletHistoryListRec> list = GetMessageFromQueue(m_lstWalletFull, m_csWalletFull)) {
    bTook = true;
    const std::int64_t nStart = GetNanoTickCount();
    // The text is built before the list is moved into UpdateFullHistory, since the performance log
    // below still needs it.
    const std::string strAccount =
        fmt::format(" BrokerID={} Conta={} SubConta={}", list->nBrokerID, list->strAccountID, list->strSubAccountID);
    AppendLogRoteamento("TWalletManager.ProcessWalletHistoryFull :{}", strAccount);
    // An error is caught per list and its text collected, so one failing list does not keep the
    // others from being processed. The collected text is reported once, after the loop.
    Guarded([&] { UpdateFullHistory(std::move(*list)); }, [&](const std::string& error) { strError += " " + error; });
    if (--nLeft < 0) {
      const std::lock_guard lock(m_csWalletFull);
      // The message is posted only while lists are left. If the queue is empty the loop goes on,
      // and the next GetMessageFromQueue ends it.
      if (!m_lstWalletFull.empty()) {
        SafePostMessage(m_Manager.Handle(), WM_WALLET_HISTORY_FULL);
        break;
      }
    }
    if (const std::int64_t elapsed = GetNanoTickCount() - nStart; elapsed > c_nSlowListNs) {
      AppendLogPerformance(fmt::format("TWalletManager.ProcessWalletHistoryFull : {} Count={}", strAccount, nCount),
                           PerformanceLogType::pltRoteamento, elapsed);
    }
  }
  if (!strError.empty()) {
    TExceptionObject::SilentException(&m_Manager, "TWalletManager.ProcessWalletHistoryFull : Error=" + strError);
  }
  if (bTook) TWalletNotifications::NotifyWalletListChange(m_Manager.WalletSubscribers());
}

void TWalletLists::ProcessWalletStrategyHistoryFull() {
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
    // Past the limit this posts a new message without looking at the queue. The wake-up it causes
    // may find nothing to take, in which case the loop body does not run at all.
    if (--nLeft < 0) {
      SafePostMessage(m_Manager.Handle(), WM_WALLET_STRATEGY_HISTORY_FULL);
      break;
    }
  }
  if (!strError.empty()) {
    TExceptionObject::SilentException(&m_Manager,
                                      "TWalletManager.ProcessWalletStrategyHistoryFull : Error=" + strError);
  }
  TWalletNotifications::NotifyWalletListChange(m_Manager.WalletSubscribers());
}

// Works by mark and sweep: the broker's wallets are marked invalid, the records update or create
// wallets, and what is still invalid afterwards is removed. The list must therefore be the
// broker's complete one; a list of only one account would take the wallets of the other accounts
// with it.
void TWalletLists::UpdateFullHistory(WalletHistoryListRec&& List) {
  AppendLogRotOptional(
      "TWalletManager.UpdateFullHistory : Beginning updating wallets : BrokerID={} Conta={} SubConta={} "
      "WalletCount={}",
      List.nBrokerID, List.strAccountID, List.strSubAccountID, List.lstWallets.size());
  // Every wallet of the broker, whatever its account, must be named again to stay.
  for (const auto& [id, wallet] : m_Manager.Wallets()) {
    // Only the manager's own dictionary is marked. Wallets in the MAM dictionary belong to the
    // strategy lists and are marked in UpdateFullHistoryStrategy.
    if (wallet->BrokerID() == List.nBrokerID) wallet->Flags().SetIsValid(false);
  }
  int nNew = 0, nUpdated = 0, nPending = 0;
  for (TNewWallet& record : List.lstWallets) {
    const auto found = m_Manager.Wallets().find(record.nWalletID);
    TWalletPosition* wallet = found == m_Manager.Wallets().end() ? nullptr : found->second.get();
    std::string_view strState = "NOT FOUND";
    if (wallet && record.bDelete) {
      // The removal itself is left to the sweep below, which also counts it in nRemoved.
      wallet->Flags().SetIsValid(false);
      strState = "REMOVED";
    } else if (wallet) {
      wallet->ClearHistoryTradesAll();
      // The wallet has to come out of this call valid again, or the sweep takes it although the
      // list named it.
      wallet->UpdateFromFull(record, false);
      strState = "UPDATED";
      ++nUpdated;
    } else if (!record.bDelete) {
      // bDelete is false here, so a null result means that CreationError did not find the broker
      // or the account. The record then waits for ProcessPendingFullHistory.
      if (m_Manager.CreateNewWallet(record, true)) {
        strState = "NEW";
        ++nNew;
      } else {
        strState = "PENDING";
        ++nPending;
      }
    }
    // The record is logged before the next line may move it away. CreateNewWallet leaves it whole
    // when it refuses, so the full definition is there for the retry.
    LogListRecord("UpdateFullHistory", strState, record, true);
    if (strState == "PENDING") m_lstPendingFullHistory.push_back(std::move(record));
  }
  // The ids are collected first because erasing from the dictionary while walking it would
  // invalidate the loop's iterator.
  std::vector<std::int64_t> invalid;
  for (const auto& [id, wallet] : m_Manager.Wallets()) {
    if (wallet->Flags().IsValid()) continue;
    AppendLogRotOptional("TWalletManager.UpdateFullHistory : INVALID : WalletID={} WalletName={} WalletType={}",
                         wallet->WalletID(), wallet->WalletName(), ToString(wallet->WalletType()));
    invalid.push_back(id);
  }
  // The broker and the account passed here play no part in the lookup, which goes by id alone. A
  // wallet of another account than the list's is therefore found and removed too.
  for (const std::int64_t id : invalid)
    m_Manager.DisposeWallet(m_Manager.RemoveWalletFromDictionary(List.nBrokerID, List.strAccountID, id));
  // Comes after the sweep, so the orders are gone through against the wallets that stay and the
  // new ones.
  m_Manager.Orders().ProcessOrder(BrokerDescription(List.nBrokerID));
  AppendLogRotOptional(
      "TWalletManager.UpdateFullHistory : Finished updating wallets : BrokerID={} Conta={} SubConta={} "
      "TotalWallets={} nNew={} nRemoved={} nUpdated={} nPending={}",
      List.nBrokerID, List.strAccountID, List.strSubAccountID, m_Manager.Wallets().size(), nNew, invalid.size(),
      nUpdated, nPending);
}

// The same mark and sweep as in UpdateFullHistory, but over the MAM dictionary and by copy-service
// instance. Own wallets that a record names are updated here, yet this list never marks or sweeps
// them.
void TWalletLists::UpdateFullHistoryStrategy(WalletHistoryListRec&& List) {
  AppendLogRotOptional(
      "TWalletManager.UpdateFullHistoryStrategy : Beginning updating wallets : Conta={} SubConta={} WalletCount={}",
      List.strAccountID, List.strSubAccountID, List.lstWallets.size());
  for (const auto& [id, wallet] : m_Manager.MAMWallets()) {
    // The wallet's instance id is narrowed to 32 bits to match the type it is compared with in the
    // list.
    if (static_cast<std::int32_t>(wallet->CopyFields().InstanceID()) == List.nInstanceID)
      wallet->Flags().SetIsValid(false);
  }
  int nNew = 0, nUpdated = 0, nPending = 0;
  for (TNewWallet& record : List.lstWallets) {
    TWalletPosition* wallet = FindAnyWallet(record.nWalletID);
    std::string_view strState = "NOT FOUND";
    // A copy of this licence that is not held yet is not created from a strategy record. The
    // record is kept until CreateNewWallet makes the wallet and calls ProcessPendingCopyUpdate,
    // which applies it.
    if (!wallet && record.bFromThisLicense) {
      strState = "PENDING";
      ++nPending;
    } else if (!wallet && !record.bDelete) {
      // A removal of a wallet that this manager never held creates nothing.
      m_Manager.CreateNewWallet(record, true);
      // The result of the creation needs no test: records of other licences pass CreationError
      // unchecked, so CreateNewWallet does not refuse them.
      strState = "NEW";
      ++nNew;
    } else if (wallet && !record.bDelete) {
      wallet->ClearHistoryTradesAll();
      wallet->UpdateFromFull(record, true);
      // Tested after UpdateFromFull, so the flag is read as the new record leaves it. A wallet
      // that is not of this licence has no place in the own dictionary and moves to the MAM one.
      if (m_Manager.Wallets().contains(record.nWalletID) && !wallet->Flags().FromThisLicense()) {
        AppendLogRotOptional(
            "TWalletManager.UpdateFullHistoryStrategy : Carteira não é dessa licença, removendo da estrutura de "
            "carteiras e seletor de contas.");
        // The wallet pointer must not be used after this move. If the MAM dictionary already holds
        // the id, it keeps its own wallet and the one handed in is destroyed.
        m_Manager.AddWalletToMAMDictionary(
            m_Manager.RemoveWalletFromDictionary(wallet->BrokerID(), wallet->Account(), record.nWalletID));
      }
      // The server now names the copy, so it no longer counts as waited for. The key is the
      // signal's user and wallet plus the instance, not the id of the copy itself.
      if (record.bFromThisLicense)
        m_Manager.CopyCommands().RemoveWaitingCopy(record.nSignalUserID, record.nSignalWalletID, record.nInstanceID);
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
    for (const auto& [id, wallet] : m_Manager.MAMWallets()) {
      // Looks at the mark only and not at the instance, so any MAM wallet still marked invalid
      // goes here, whichever list marked it.
      if (wallet->Flags().IsValid()) continue;
      AppendLogRotOptional(
          "TWalletManager.UpdateFullHistoryStrategy : INVALID : WalletID={} WalletName={} WalletType={}",
          wallet->WalletID(), wallet->WalletName(), ToString(wallet->WalletType()));
      invalid.push_back(id);
    }
    for (const std::int64_t id : invalid) m_Manager.DisposeWallet(m_Manager.RemoveWalletFromMAMDictionary(id));
    nRemoved = invalid.size();
    // The structure is built again from nothing after the removals, so that it reflects the
    // wallets as they stand now.
    if (TMultiAccountManagementManager* mam = MultiAccountManagementManager()) {
      mam->ClearStructure("UpdateFullHistoryStrategy");
      mam->BuildStructure();
    }
  }
  AppendLogRotOptional(
      "TWalletManager.UpdateFullHistoryStrategy : Finished updating wallets : Conta={} SubConta={} TotalWallets={} "
      "TotalMAMWallets={} nUpdated={} nNew={} nRemoved={} nPending={}",
      List.strAccountID, List.strSubAccountID, m_Manager.Wallets().size(), m_Manager.MAMWallets().size(), nUpdated,
      nNew, nRemoved, nPending);
}

// The result is a plain pointer into one of the dictionaries and null when neither has the id. It
// is good only until the wallet is removed or replaced.
TWalletPosition* TWalletLists::FindAnyWallet(std::int64_t nWalletID) const {
  if (const auto own = m_Manager.Wallets().find(nWalletID); own != m_Manager.Wallets().end()) return own->second.get();
  if (const auto mam = m_Manager.MAMWallets().find(nWalletID); mam != m_Manager.MAMWallets().end())
    return mam->second.get();
  return nullptr;
}

// An id can sit in both dictionaries, since UpdateFullHistory looks only at the own one before it
// creates. Then the own wallet is returned and the MAM one is disposed of here. The result is null
// when neither holds the id.
std::unique_ptr<TWalletPosition> TWalletLists::DetachWallet(std::int64_t nWalletID) {
  std::unique_ptr<TWalletPosition> own = m_Manager.RemoveWalletFromDictionary(0, {}, nWalletID);
  std::unique_ptr<TWalletPosition> mam = m_Manager.RemoveWalletFromMAMDictionary(nWalletID);
  if (own && mam) m_Manager.DisposeWallet(std::move(mam));
  return own ? std::move(own) : std::move(mam);
}

// Single definitions.

void TWalletLists::ProcessWalletHistoryUpdate(TNewWallet&& Record) {
  TAccountDescription AccDesc;
  const auto found = m_Manager.Wallets().find(Record.nWalletID);
  TWalletPosition* wallet = found == m_Manager.Wallets().end() ? nullptr : found->second.get();
  std::string strState;
  TWalletUpdateType wutType = TWalletUpdateType::wutUpdated;
  bool bCreated = false;
  if (wallet && Record.bDelete) {
    // The description is copied while the wallet still exists; after the next line it is all the
    // listeners can be given.
    AccDesc = wallet->GetAccDesc();
    m_Manager.DisposeWallet(DetachWallet(Record.nWalletID));
    wallet = nullptr;  // the listeners hear of the description only
    strState = "REMOVED";
    wutType = TWalletUpdateType::wutRemoved;
  } else if (wallet) {
    // Whatever Update returns besides wutUpdatedLight is reported as wutUpdated, so the listeners
    // hear of just these two kinds of update.
    wutType = wallet->Update(Record, false, false) == TWalletUpdateType::wutUpdatedLight
                  ? TWalletUpdateType::wutUpdatedLight
                  : TWalletUpdateType::wutUpdated;
    strState = wutType == TWalletUpdateType::wutUpdatedLight ? "UPDATED LIGHT" : "UPDATED";
    AccDesc = wallet->GetAccDesc();
  } else if (!Record.bDelete) {
    wallet = m_Manager.CreateNewWallet(Record, true);
    if (!wallet) {
      AppendLogRotOptional("TWalletManager.ProcessWalletHistoryUpdate : WalletName={} strText=PENDING",
                           Record.strWalletName);
      // Nobody is notified for a record that waits. It is moved away here, so the method must
      // leave at once and not reach the code below that reads it.
      m_lstPendingFullHistory.push_back(std::move(Record));
      return;
    }
    AccDesc = wallet->GetAccDesc();
    m_Manager.Orders().ProcessOrder(AccDesc);
    // Takes the message id that ProcessWalletResult stored when the acceptance came before the
    // wallet, and sets it back to -1 so that the next new wallet does not get it as well.
    wallet->Flags().SetReceivedMsgID(std::exchange(m_nMsgIDWaitingToCreate, -1));
    strState = "NEW";
    wutType = TWalletUpdateType::wutCreated;
    bCreated = true;
  }
  // After a creation this finds nothing more, as CreateNewWallet has already applied what was
  // kept. It matters for a wallet that existed before and for a removal, which drops the kept
  // definition.
  ProcessPendingCopyUpdate(&Record);
  AppendLogRotOptional("TWalletManager.ProcessWalletHistoryUpdate : WalletID={} WalletName={} strText={}",
                       Record.nWalletID, Record.strWalletName, strState);
  TWalletNotifications::NotifyWalletDefinitionChange(m_Manager.WalletSubscribers(), AccDesc, wallet, wutType);
  // Positions that came before their wallet are tried again, after the listeners have heard of the
  // wallet.
  if (bCreated) m_Manager.Intake().ProcessPendingPosition();
}

void TWalletLists::ProcessWalletStrategyHistoryUpdate(TNewWallet&& Record) {
  TAccountDescription AccDesc;
  TWalletPosition* wallet = FindAnyWallet(Record.nWalletID);
  std::string strState;
  TWalletUpdateType wutType = TWalletUpdateType::wutUpdated;
  // The order matters: the wait for this copy ends, the wallet leaves the dictionaries, and only
  // then is a pending follow edit sent again. The wallet itself is destroyed last.
  if (wallet && Record.bDelete) {
    m_Manager.CopyCommands().RemoveWaitingCopy(Record.nSignalUserID, Record.nSignalWalletID, Record.nInstanceID);
    AccDesc = wallet->GetAccDesc();
    std::unique_ptr<TWalletPosition> removed = DetachWallet(Record.nWalletID);
    m_Manager.CopyCommands().ResendPendingEditFollow(Record.nSignalUserID, Record.nSignalWalletID, Record.nInstanceID);
    m_Manager.DisposeWallet(std::move(removed));
    wallet = nullptr;
    strState = "REMOVED";
    wutType = TWalletUpdateType::wutRemoved;
  } else if (wallet) {
    // Must come before Update, which brings in the new status: the pop-up is for a follower that
    // changes to paused, not for one that was paused already.
    if (wallet->WalletType() == TWalletType::wtSignalFollower &&
        wallet->CopyFields().CopyStatus() != Record.wssStatus && Record.wssStatus == TWalletRunStatus::wssPaused) {
      // std::erase returns how many entries it took out. An id found in the list suppresses the
      // pop-up and is used up by it.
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
      // Runs before RemoveWaitingCopy and after Update, so the listeners told inside it see the
      // wallet with its new values.
      UpdateCopyWithStrategy(wallet, &Record);
      m_Manager.CopyCommands().RemoveWaitingCopy(Record.nSignalUserID, Record.nSignalWalletID, Record.nInstanceID);
    }
  } else if (!Record.bDelete && Record.bFromThisLicense) {
    AppendLogRotOptional("TWalletManager.ProcessWalletStrategyHistoryUpdate : WalletName={} strText=PENDING",
                         Record.strWalletName);
    // Waits by wallet id until the broker's own definition creates the wallet; CreateNewWallet
    // then applies it.
    AddPendingCopyUpdate(std::move(Record));
    return;
  } else if (!Record.bDelete) {
    wallet = m_Manager.CreateNewWallet(Record, true);
    strState = "WalletName=" + Record.strWalletName + " strText=NEW";
    wutType = TWalletUpdateType::wutCreated;
  }
  AppendLogRotOptional("TWalletManager.ProcessWalletStrategyHistoryUpdate : WalletName={} strText={}",
                       Record.strWalletName, strState);
  TWalletNotifications::NotifyWalletDefinitionChange(m_Manager.WalletSubscribers(), AccDesc, wallet, wutType);
}

// Definitions that wait.

void TWalletLists::ProcessPendingFullHistory() {
  if (m_lstPendingFullHistory.empty()) return;
  // The member is emptied before the loop, so a record added to it during the loop is neither
  // visited in this pass nor able to invalidate the iterators.
  std::vector<TNewWallet> detached = std::exchange(m_lstPendingFullHistory, {});
  std::vector<TNewWallet> stillPending;
  int nNew = 0;
  for (auto entry = detached.rbegin(); entry != detached.rend(); ++entry) {
    // The wallet came first through the copy service. Moving the object keeps what it already
    // holds, where a new one built from the record would start afresh.
    if (std::unique_ptr<TWalletPosition> mam = m_Manager.RemoveWalletFromMAMDictionary(entry->nWalletID)) {
      // It moves: the other dictionary lets go of it as this one takes it.
      m_Manager.AddWalletToDictionary(std::move(mam))->Flags().RcvdFromServer();
    } else if (const auto own = m_Manager.Wallets().find(entry->nWalletID); own != m_Manager.Wallets().end()) {
      own->second->Flags().RcvdFromServer();
    } else if (m_Manager.CreateNewWallet(*entry, true)) {
      ++nNew;
    } else {
      // Still no broker or account. The record goes back into the member below and waits for the
      // next changed account.
      stillPending.push_back(std::move(*entry));
    }
  }
  AppendLogRotOptional("TWalletManager.ProcessPendingFullHistory : TotalWallets={} nNew={} nPending={}",
                       m_Manager.Wallets().size(), nNew, stillPending.size());
  for (TNewWallet& entry : stillPending) m_lstPendingFullHistory.push_back(std::move(entry));
  if (nNew > 0) m_Manager.Intake().ProcessPendingPosition();
}

void TWalletLists::AddPendingCopyUpdate(TNewWallet&& Record) {
  // A newer definition replaces the one kept under the same key, so at most one waits per key.
  // std::move is only a cast, so the id can still be read for the key in the same call.
  m_dctPendingCopyUpdate.insert_or_assign(LowID(Record.nWalletID), std::move(Record));
}

// The description names the copy's own wallet, while the three ids after it name the strategy that
// is followed and its instance.
void TWalletLists::PostPlayOnFollow(const TNewWallet& Definition, TWalletStrategy& Strategy) {
  SafePostMessage(m_Manager.Handle(), WM_WALLET_PLAYONFOLLOW,
                  TPlayOnFollowRec{TAccountDescription(Definition.nBrokerID, Definition.strAccountID,
                                                       Definition.strSubAccountID, Definition.nWalletID),
                                   Definition.nSignalUserID, Definition.nSignalWalletID, Definition.nInstanceID});
  // Clearing the flag makes the start a one-time matter: both callers test PlayOnFollow first and
  // post nothing for the next definition.
  Strategy.SetPlayOnFollow(false);
}

// The wallet must already be in one of the dictionaries, as it is looked up by id. That is why
// CreateNewWallet stores it before calling this.
void TWalletLists::ProcessPendingCopyUpdate(const TNewWallet* Record) {
  if (!Record) return;
  const auto kept = m_dctPendingCopyUpdate.find(LowID(Record->nWalletID));
  if (kept == m_dctPendingCopyUpdate.end()) return;
  // The definition is moved out and its entry erased before Update runs, so it is applied once,
  // even if the calls below lead back here. For a removal it is dropped unused.
  TNewWallet definition = std::move(kept->second);
  m_dctPendingCopyUpdate.erase(kept);
  if (Record->bDelete) return;
  if (TWalletPosition* wallet = FindAnyWallet(definition.nWalletID)) wallet->Update(definition, true, false);
  if (TWalletStrategy* strategy =
          m_Manager.CopyQueries().GetStrategyByID(definition.nSignalUserID, definition.nSignalWalletID);
      strategy && strategy->PlayOnFollow()) {
    PostPlayOnFollow(definition, *strategy);
  }
}

void TWalletLists::UpdateCopyWithStrategy(TWalletPosition* Wallet, const TNewWallet* Record) {
  if (!Record || !Wallet) return;
  TWalletStrategy* strategy = m_Manager.CopyQueries().GetStrategyByID(Record->nSignalUserID, Record->nSignalWalletID);
  // Without a waiting play-on-follow request there is nothing to do, which is the case for every
  // later update of a copy that has already been started.
  if (!strategy || Record->bDelete || !strategy->PlayOnFollow()) return;
  AppendLogRotOptional("TWalletManager.UpdateCopyWithStrategy : WalletName={} Created", Record->strWalletName);
  // The wallet already exists, but it is reported as created because only now is it known as the
  // copy that was asked for.
  TWalletNotifications::NotifyWalletDefinitionChange(m_Manager.WalletSubscribers(), Wallet->GetAccDesc(), Wallet,
                                                     TWalletUpdateType::wutCreated);
  PostPlayOnFollow(*Record, *strategy);
  if (!strategy->Favorite()) {
    m_Manager.Favorites().SendFavoriteWallet(strategy->BrokerID(), strategy->UserID(), strategy->WalletID(),
                                             strategy->InstanceID(), strategy->AccountID(), strategy->SubAccountID());
  }
}

void TWalletLists::ProcessPlayOnFollow(TPlayOnFollowRec& Record) {
  // The instance id goes before the wallet id here, the other way round than in TPlayOnFollowRec.
  // Both are 64-bit fields in the record, so a swap would compile without complaint.
  m_Manager.CopyCommands().SendStartTrading(Record.AccDesc, Record.nUserID, Record.nInstanceID, Record.nWalletID,
                                            nullptr, true);
}

// The two queues are shared with the producers' thread and are cleared under their mutexes. What
// waits is touched on the manager's thread alone and needs no lock.
void TWalletLists::Clear() {
  {
    const std::lock_guard lock(m_csWalletFull);
    m_lstWalletFull.clear();
  }
  {
    const std::lock_guard lock(m_csWalletStrategyFull);
    m_lstWalletStrategyFull.clear();
  }
  m_dctPendingCopyUpdate.clear();
  m_lstPendingFullHistory.clear();
  m_lstCopyPausedByUser.clear();
}

// Accepted and rejected creations are acted on; any other result code is only logged.
void TWalletLists::ProcessWalletResult(WalletResultRec& Record) {
  const TAccountDescription AccDesc(Record.nBrokerID, Record.strAccount, Record.strSubAccount, Record.nWalletID);
  if (Record.ResultCode == TMessageResultCode::mrcAccepted) {
    if (TWalletPosition* wallet = m_Manager.GetWalletByDescription(AccDesc)) {
      wallet->Flags().SetReceivedMsgID(Record.nMessageID);
      // An empty name in the answer leaves the wallet's name as it is, and so does an execution
      // status of 2.
      if (!Record.strWalletName.empty() && wallet->Flags().ExecutionStatus() != 2)
        wallet->SetWalletName(Record.strWalletName);
      TWalletNotifications::NotifyWalletDefinitionChange(m_Manager.WalletSubscribers(), AccDesc, wallet,
                                                         TWalletUpdateType::wutUpdated);
    } else {
      // The acceptance overtook the definition. One id is kept, which the next wallet made by
      // ProcessWalletHistoryUpdate takes; a second acceptance before that replaces it.
      m_nMsgIDWaitingToCreate = Record.nMessageID;
    }
  } else if (Record.ResultCode == TMessageResultCode::mrcRejectedKrovan) {
    TWalletNotifications::NotifyWalletDefinitionChange(m_Manager.WalletSubscribers(), AccDesc, nullptr,
                                                       TWalletUpdateType::wutRejectedCreation);
  }
  AppendLogRotOptional("TWalletManager.ProcessWalletResult : WalletID={} WalletName={} ResultCode={}", Record.nWalletID,
                       Record.strWalletName, ToString(Record.ResultCode));
}

}  // namespace velmar

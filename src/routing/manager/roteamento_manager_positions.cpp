// The routing manager's intake of positions: open and daily records one asset at a time, the full positions of an
// account applied in slices, the custody lists of the back office, and the walks over every position that a changed
// setting asks for.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "core/guarded.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/market/cripto_coins.h"
#include "model/market/exchange_manager.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/algoritmos/algoritmos_manager.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_manager.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// A full-position run works this long and then lets other messages through.
constexpr std::int64_t c_nFullPositionSliceNs = 100 * NanosPerMilli;
// Delay in milliseconds passed to Resend when a run of the open, daily or full position queue
// ends.
constexpr std::uint32_t c_nPositionResendMs = 100;
// Caps one run of ProcessAccountPositionList. With 2500 lists waiting and none arriving, the work
// takes three runs of 1000, 1000 and 500, with a posted message between them.
constexpr std::size_t c_nPositionListsPerRun = 1000;

// Every run ends by re-arming its queue, also one that returns early or fails: what is left is tried again later.
template <class Queue>
struct TResendOnExit {
  Queue& Items;
  // The work sits in the destructor so that it also happens on an early return or while an
  // exception unwinds. The queue is held by reference and must outlive the guard.
  ~TResendOnExit() { Items.Resend(c_nPositionResendMs); }
};

// Marks the answer that closes a load of all positions. It belongs to no single account, so the
// code below handles it without one.
bool IsEndAll(TKrovanResultType type) { return type == TKrovanResultType::hrtPositionEndAll; }

// The assets that a run touched, once per key. The notices go out after the run, and a listener may call the host
// in between: each keeps its asset's identifier, not the asset.
struct TTouchedAssets {
  struct TTouched {
    TCorretora* Corretora;
    TRoteamentoBasicAccount* Account;
    TAssetIdentifier AssetID;
  };
  // Keys already added. The caller builds the key and thereby decides which records share a
  // notice: open positions include the hedge ID in it, daily positions do not.
  std::unordered_set<std::string> dctKeys;
  std::vector<TTouched> lstAssets;

  void Add(std::string key, TCorretora* broker, const TRoteamentoAccountAsset& asset) {
    // The first asset added under a key stays; later ones are ignored. The notices thus go out in
    // the order in which the assets were first touched.
    if (!dctKeys.insert(std::move(key)).second) return;
    // The asset's own account: the sub-account of a sub-account's position.
    TRoteamentoBasicAccount* account = asset.SubAccount();
    // An asset without a sub-account is reported under its main account.
    if (!account) account = asset.Account();
    lstAssets.push_back({broker, account, asset.AssetID()});
  }
};

// Works for open and daily records alike, as both carry the sub-account, asset and hedge ID. The
// result may be null, which callers check before adding the asset to the touched ones.
template <class Record>
TRoteamentoAccountAsset* TouchedAsset(TRoteamentoAccount& account, const Record& record) {
  return record.strSubAccountID.empty()
             ? account.GetPositionAsset(record.AssetID, record.nHedgeID)
             : account.GetSubPositionAsset(record.strSubAccountID, record.AssetID, record.nHedgeID);
}

}  // namespace

bool TRoteamentoManager::HasPendingOrderSignals() const { return m_PendingOrderSignals.Count() > 0; }

// Open and daily positions.

void TRoteamentoManager::ProcessAccountOpenPosition(TMessage& Message) {
  // Declared before the first return, so that each way out of this method re-arms the queue.
  const TResendOnExit<decltype(m_HandOver.m_mhOpenPosition)> resend{m_HandOver.m_mhOpenPosition};
  // A full load is under way: its answers come first and these wait.
  if (m_HandOver.m_mhAddFullPosition.Count() > 0) return;
  // Order signals are handled before positions. If ProcessOrderFull cannot clear them all, no
  // record is taken from the queue and the handler posts its own message to try again.
  if (HasPendingOrderSignals()) {
    ProcessOrderFull(Message);
    if (HasPendingOrderSignals()) {
      m_bNeededRetry = true;
      SafePostMessage(GetHandle(), WM_KROVAN_OPEN_POSITION_RETURN);
      return;
    }
  }
  // The flag only serves to log, once, that this run follows such a postponement.
  if (m_bNeededRetry) {
    AppendLogRoteamento("TRoteamentoManager.ProcessAccountOpenPosition : Processing after resend");
    m_bNeededRetry = false;
  }
  std::string errors;
  std::string missing;
  TTouchedAssets touched;
  // Empties the queue in one run. The try block is inside the loop, so a record that throws is
  // noted in errors and the next one is still processed.
  while (std::optional<AccountOpenPositionRec> record = m_HandOver.m_mhOpenPosition.Get()) {
    try {
      TCorretora* broker = FindOrCreateBroker(record->nBrokerID);
      if (!broker) continue;
      TRoteamentoAccount* account = broker->GetAccountByID(record->strAccountID, false, "");
      // Reported before the account is checked, so that an answer for an unknown account also
      // counts as received for the subscription.
      broker->PositionSubscriptions().ReceivedPosition(record->strAccountID);
      if (!account) {
        SendStatistic(TVelmarStatisticType::stRotAccountNotFound, "ProcessAccountOpenPosition",
                      std::to_string(m_BrokerStates.AccountListProcessed()),
                      std::to_string(m_BrokerStates.AccountListTotal()));
        missing += " AccountID=" + record->strAccountID;
        AppendLogError(
            "TRoteamentoManager.ProcessAccountOpenPosition : AccountNotFound : BrokerID={} Conta={} SubConta={}",
            record->nBrokerID, record->strAccountID, record->strSubAccountID);
        // The record is not parked: it has left the queue and is dropped, with its account named
        // in the summary logged at the end.
        continue;
      }
      // Any result other than rrSucess leaves the asset out of the notices.
      if (account->UpdateOpenPosition(*record) != TRotResultType::rrSucess) continue;
      if (TRoteamentoAccountAsset* asset = TouchedAsset(*account, *record)) {
        // The hedge ID is part of the key, so hedge positions 1 and 2 of the same asset give two
        // entries and two notices, while ten records for hedge position 1 give one.
        touched.Add(fmt::format("{} | {} | {} | {} | {}", record->strAccountID, record->nBrokerID,
                                record->strSubAccountID, record->AssetID.ToString(), record->nHedgeID),
                    broker, *asset);
      }
    } catch (const std::exception& error) {
      errors += " " + std::string(error.what());
    }
  }
  // Listeners are called only after the queue is drained, so they see the outcome of the whole
  // batch and not of each record.
  for (const auto& [broker, account, assetID] : touched.lstAssets) {
    m_Subscribers.BackOffice().NotifyPositionChange(broker, &assetID, account);
  }
  for (const auto& [id, broker] : m_dctCorretora) broker->PositionSubscriptions().SendPositionStatistic();
  if (!errors.empty() || !missing.empty()) {
    AppendLogError("TRoteamentoManager.ProcessAccountOpenPosition: Error={} Missing={}", errors, missing);
  }
}

void TRoteamentoManager::ProcessAccountDailyPosition(TMessage& Message) {
  const TResendOnExit<decltype(m_HandOver.m_mhDailyPosition)> resend{m_HandOver.m_mhDailyPosition};
  if (m_HandOver.m_mhAddFullPosition.Count() > 0) return;
  // The same precedence as for open positions: outstanding order signals first, and a message to
  // itself if some remain.
  if (HasPendingOrderSignals()) {
    ProcessOrderFull(Message);
    if (HasPendingOrderSignals()) {
      SafePostMessage(GetHandle(), WM_KROVAN_DAILY_POSITION_RETURN);
      return;
    }
  }
  TTouchedAssets touched;
  while (std::optional<AccountTotalPositionRec> record = m_HandOver.m_mhDailyPosition.Get()) {
    // Each record has its own guard. A return inside the lambda ends only that record, and the
    // loop goes on with the next.
    GuardedSilent("TRoteamentoManager.ProcessAccountDailyPosition: Exception=", [&] {
      TCorretora* broker = FindOrCreateBroker(record->nBrokerID);
      if (!broker) return;
      TRoteamentoAccount* account = broker->GetAccountByID(record->strAccountID, false, "");
      if (!account) {
        SendStatistic(TVelmarStatisticType::stRotAccountNotFound, "ProcessAccountDailyPosition",
                      std::to_string(m_BrokerStates.AccountListProcessed()),
                      std::to_string(m_BrokerStates.AccountListTotal()));
        AppendLogError(
            "TRoteamentoManager.ProcessAccountDailyPosition : AccountNotFound : BrokerID={} Conta={} SubConta={}",
            record->nBrokerID, record->strAccountID, record->strSubAccountID);
        return;
      }
      if (account->UpdateDailyPosition(*record) != TRotResultType::rrSucess) return;
      // The hedge positions of one asset give one notice.
      if (TRoteamentoAccountAsset* asset = TouchedAsset(*account, *record)) {
        // Without the hedge ID in the key, hedge positions 1 and 2 of one asset share an entry,
        // and the notice goes to the account of the first one touched.
        touched.Add(fmt::format("{} | {} | {} | {}", record->strAccountID, record->nBrokerID, record->strSubAccountID,
                                record->AssetID.ToString()),
                    broker, *asset);
      }
    });
  }
  for (const auto& [broker, account, assetID] : touched.lstAssets) {
    m_Subscribers.BackOffice().NotifyPositionChange(broker, &assetID, account);
  }
}

// Full positions.

void TRoteamentoManager::ProcessAccountPositionFull(KrovanOrderHistoryListRec&& Positions) {
  std::string errors;
  try {
    TCorretora* broker = FindOrCreateBroker(Positions.nBrokerID);
    // The closing answer of a load names no account to look up, so it is handled apart from the
    // answers for single accounts.
    if (broker && IsEndAll(Positions.ResultType)) {
      std::unique_ptr<std::vector<TRoteamentoAccount*>> cleared;
      // Fills cleared with the accounts to report, or leaves it null when there are none to walk.
      broker->PositionSubscriptions().ReceivedAllPositions(Positions.ResultType, cleared);
      if (cleared) {
        for (TRoteamentoAccount* account : *cleared)
          m_Subscribers.BackOffice().NotifyPositionChange(broker, nullptr, account);
      }
      // Passed on with a null account: nothing gets cleared, but an item still enters the queue
      // and drives the load to its end.
      AddToUpdateAccountPositionFull(nullptr, broker, std::move(Positions));
    } else if (broker) {
      TRoteamentoAccount* account = broker->GetAccountByID(Positions.strAccountID, false, "");
      broker->PositionSubscriptions().ReceivedPosition(Positions.strAccountID);
      if (account) {
        LogStructured("TRoteamentoManager.ProcessAccountPositionFull: BrokerID=%d AccountID=%s SubAccountID=%s",
                      {Positions.nBrokerID, Positions.strAccountID, Positions.strSubAccountID}, {}, TLogLevel::llError);
        // Positions is moved from here on, so the log line above has to read its fields first.
        AddToUpdateAccountPositionFull(account, broker, std::move(Positions));
      } else {
        LogStructured(
            "TRoteamentoManager.ProcessAccountPositionFull: [AccountNotFound] | BrokerID=%d AccountID=%s "
            "SubAccountID=%s",
            {Positions.nBrokerID, Positions.strAccountID, Positions.strSubAccountID}, {}, TLogLevel::llError);
        // Live and replay answers wait apart: a later answer replaces only one of its own kind.
        const std::uint64_t key =
            CalcSubAccountHashKey(Positions.nBrokerID, Positions.strAccountID, Positions.strSubAccountID,
                                  static_cast<std::int64_t>(Positions.ResultType));
        // The key is computed in a statement of its own because Positions is moved in this call.
        // The history waits until ProcessPendingPositionHistory finds the account.
        m_ParkedResults.m_dctPendingPositionHistory.AddOrSetValue(key, std::move(Positions));
      }
    }
  } catch (const std::exception& error) {
    errors += " " + std::string(error.what());
  }
  // Runs after a failure too, since the exception was caught above.
  for (const auto& [id, broker] : m_dctCorretora) broker->PositionSubscriptions().SendPositionStatistic();
  if (!errors.empty()) {
    TExceptionObject::SilentException(this, "TRoteamentoManager.ProcessAccountPositionFull : Error=" + errors);
  }
}

void TRoteamentoManager::AddToUpdateAccountPositionFull(TRoteamentoAccount* Account, TCorretora* /*Corretora*/,
                                                        KrovanOrderHistoryListRec&& Positions) {
  // Takes over the answer at once, so the caller's object must not be used afterwards. Being
  // const, it keeps its lists intact while the queue items are copied from it.
  const KrovanOrderHistoryListRec answer(std::move(Positions));
  const TKrovanResultType type = answer.ResultType;
  const bool empty = answer.lstOpen.empty() && answer.lstDaily.empty();

  // An empty replay answer that repeats the message of the last one with positions clears nothing.
  bool duplicate = false;
  // Suppose message 7 brought positions. An empty answer with message 7 then counts as a
  // duplicate, while an empty one with message 8 does not and clears the account. Without this
  // test, the repeated empty answer would wipe positions that had just arrived.
  if (type == TKrovanResultType::hrtPositionReplayEnd) {
    const std::string key = fmt::format("{}|{}|{}", answer.nBrokerID, answer.strAccountID, answer.strSubAccountID);
    auto& lastMessages = m_ParkedResults.m_dctLastReplayPosDataMsg;
    if (!empty) {
      // Only answers with positions are remembered. An empty one leaves the stored message number
      // as it was.
      lastMessages[key] = answer.nMessageID;
    } else if (const auto last = lastMessages.find(key); last != lastMessages.end()) {
      duplicate = last->second == answer.nMessageID;
    }
  }

  bool cleared = false;
  if (!IsEndAll(type) && Account) {
    // Stays false until FinishFullPositionLoad has recomputed the account, so
    // HasAllAccountFullUpdatedPosition answers false for a connected broker in the meantime.
    Account->SetFullUpdatedPosition(false);
    if (duplicate) {
      AppendLogRoteamento(
          "TRoteamentoManager.AddToUpdateAccountPositionFull: [SkipDupEmptyReplayClear] BrokerID={} AccountID={} "
          "SubAccountID={} MessageID={}",
          answer.nBrokerID, answer.strAccountID, answer.strSubAccountID, answer.nMessageID);
      // Nothing was cleared, but the value makes the count below at least 1. The resulting empty
      // item puts the account through the load, which sets its updated flag back to true.
      cleared = true;
    } else {
      cleared = Account->ClearAccountPositions(answer.strSubAccountID, type);
    }
  }

  // The closing answer goes to the main routing log, and the frequent answers for single accounts
  // to the optional one.
  const TLogCategory& log = IsEndAll(type) ? AppendLogRoteamento : AppendLogRotOptional;
  if (log.Enabled()) {
    log("TRoteamentoManager.AddToUpdateAccountPositionFull: BrokerID={} AccountID={} SubAccountID={} CountOpen={} "
        "CountDaily={}",
        answer.nBrokerID, answer.strAccountID, answer.strSubAccountID, answer.lstOpen.size(), answer.lstDaily.size());
  }

  // A cleared account with nothing left still gets one empty item, so that the load reports it; an answer that
  // cleared nothing and carries nothing queues none.
  const std::size_t count =
      std::max({std::size_t{IsEndAll(type) || cleared ? 1U : 0U}, answer.lstOpen.size(), answer.lstDaily.size()});
  // A crypto exchange's synthetic assets come with its security list, which the positions of its assets need.
  std::unordered_set<std::uint8_t> exchanges;
  // The set lives for one answer, so an exchange is subscribed once per answer: five positions on
  // two exchanges lead to two calls.
  const auto meet = [&](const TAssetIdentifier& AssetID) {
    if (exchanges.insert(AssetID.nBolsa).second) SubscribeCriptoSecurityList(AssetID.nBolsa);
  };
  // Open and daily positions are paired by index only, not by asset. With 3 open and 5 daily ones,
  // five items are queued: the first three carry both, the last two only a daily position.
  for (std::size_t index = 0; index < count; ++index) {
    AccountFullPositionRec item;
    item.nBrokerID = answer.nBrokerID;
    item.strAccountID = answer.strAccountID;
    item.strSubAccountID = answer.strSubAccountID;
    item.ResultType = type;
    if (index < answer.lstOpen.size()) {
      item.OpenPosition = answer.lstOpen[index];
      meet(item.OpenPosition->AssetID);
    }
    if (index < answer.lstDaily.size()) {
      item.DailyPosition = answer.lstDaily[index];
      meet(item.DailyPosition->AssetID);
    }
    // From here the positions wait for HandleUpdateProcessFullPosition. As long as items remain,
    // the open and daily handlers return without taking records.
    m_HandOver.m_mhAddFullPosition.Send(std::move(item));
  }
}

void TRoteamentoManager::HandleUpdateProcessFullPosition(TMessage& /*Message*/) {
  const TResendOnExit<decltype(m_HandOver.m_mhAddFullPosition)> resend{m_HandOver.m_mhAddFullPosition};
  // The map outlives a single run: a load that needs several slices keeps collecting its accounts
  // here until the queue is empty.
  if (!m_dctToRecalcAndNotify) {
    m_dctToRecalcAndNotify = std::make_unique<std::unordered_map<const TRoteamentoAccount*, std::int64_t>>();
  }
  const std::int64_t start = GetNanoTickCount();
  // The lookup cache lasts for this run only, so no broker or account pointer is carried over to
  // the next slice.
  TCorretora* broker = nullptr;
  std::int32_t brokerID = 0;
  TRoteamentoAccount* account = nullptr;
  // The time is checked between items, so one slow item can stretch the run beyond the slice.
  while (GetNanoTickCount() - start < c_nFullPositionSliceNs) {
    std::optional<AccountFullPositionRec> item = m_HandOver.m_mhAddFullPosition.Get();
    if (!item) break;
    // The closing item has no account and is only consumed. It still matters, because taking it
    // can empty the queue and so finish the load.
    if (IsEndAll(item->ResultType)) continue;
    Guarded(
        [&] {
          // Consecutive items mostly belong to one account.
          const bool newBroker = !broker || item->nBrokerID != brokerID;
          if (newBroker) {
            broker = FindOrCreateBroker(item->nBrokerID);
            brokerID = item->nBrokerID;
          }
          // The account is also looked up again when only the broker changed, because two brokers
          // may use the same account number.
          if (broker && (newBroker || !account || account->AccountID() != item->strAccountID)) {
            account = broker->GetAccountByID(item->strAccountID, false, "");
          }
          if (!broker || !account) return;
          // An empty map means that this is the first account of a load, so the start is logged
          // once and not in each slice.
          if (m_dctToRecalcAndNotify->empty()) {
            AppendLogRoteamento("TRoteamentoManager.HandleUpdateProcessFullPosition: [Start] | QueueCount={}",
                                m_HandOver.m_mhAddFullPosition.Count());
          }
          (*m_dctToRecalcAndNotify)[account] = GetNanoTickCount();
          // The account was entered in the map just above, even if the item carries no position,
          // so a cleared account is still recomputed. Anything but rrPending renews its time;
          // unlike in the open position handler, success is not required.
          if (item->OpenPosition && account->UpdateOpenPosition(*item->OpenPosition) != TRotResultType::rrPending) {
            const std::int64_t tick = GetNanoTickCount();
            (*m_dctToRecalcAndNotify)[account] = tick;
            if (!item->strSubAccountID.empty()) {
              // The sub-account gets the same tick as its account, which is why it was read once
              // into a variable.
              if (TRoteamentoSubAccount* sub = account->GetSubAccountByID(item->strSubAccountID)) {
                sub->SetClockLastUpdate(tick);
              }
            }
          }
          if (item->DailyPosition && account->UpdateDailyPosition(*item->DailyPosition) != TRotResultType::rrPending) {
            (*m_dctToRecalcAndNotify)[account] = GetNanoTickCount();
          }
        },
        [](const std::string& error) {
          AppendLogError("TRoteamentoManager.HandleUpdateProcessFullPosition: [Loop] | Error=\"{}\"", error);
        });
  }
  // If the slice ran out with items left, the map is kept and the re-armed queue continues the
  // load. A run that finds the queue empty from the start also finishes, with no accounts to
  // recompute.
  if (m_HandOver.m_mhAddFullPosition.Count() == 0) FinishFullPositionLoad();
}

// The queue ran empty: every account of the load is recomputed and reported once.
void TRoteamentoManager::FinishFullPositionLoad() {
  // The map must exist here; HandleUpdateProcessFullPosition creates it before calling.
  AppendLogRoteamento("TRoteamentoManager.HandleUpdateProcessFullPosition: [End] | AccountCount={}",
                      m_dctToRecalcAndNotify->size());
  // The pointers are copied out and the map is released before listeners are called, so items
  // handled from then on belong to a new load.
  std::vector<const TRoteamentoAccount*> accounts;
  accounts.reserve(m_dctToRecalcAndNotify->size());
  for (const auto& [account, tick] : *m_dctToRecalcAndNotify) accounts.push_back(account);
  m_dctToRecalcAndNotify.reset();
  for (const TRoteamentoAccount* entry : accounts) {
    // A listener may have removed an account meanwhile, so each is found again by its broker.
    TRoteamentoAccount* account = FindLiveAccount(entry);
    if (!account) continue;
    RecalcOpenBrokerage(*account);
    // Set after the recalculation and its notice, so a listener called from that notice still
    // finds the account marked as not updated.
    account->SetFullUpdatedPosition(true);
  }
  // Must follow the loop, because it checks the flags that were set there.
  AfterPositionFull();
  m_Subscribers.NotifyUpdateFull();
}

TRoteamentoAccount* TRoteamentoManager::FindLiveAccount(const TRoteamentoAccount* Account) const {
  for (const auto& [id, broker] : m_dctCorretora) {
    for (const auto& [accountID, account] : broker->AccountItems()) {
      // Compares addresses only and does not dereference the given pointer, which may belong to an
      // account that no longer exists. The result comes from the broker's own list.
      if (account.get() == Account) return account.get();
    }
  }
  return nullptr;
}

void TRoteamentoManager::RecalcOpenBrokerage(TRoteamentoAccount& Account) {
  AppendLogRotOptional("TRoteamentoManager.RecalcOpenBrokerage : BrokerID={} Conta={}", Account.GetCorretoraID(),
                       Account.AccountID());
  // Recalculated before the notice, so that listeners read the new brokerage. The null asset
  // reports the account as a whole.
  Account.RecalcOpenBrokerage();
  m_Subscribers.BackOffice().NotifyPositionChange(Account.Corretora(), nullptr, &Account);
}

void TRoteamentoManager::AfterPositionFull() {
  // Does nothing until the loaded flag is set, and nothing again once m_bContractNotify is set, so
  // later loads pass through without repeating the check.
  if (!m_bIsProcessVelmarLoaded || m_bContractNotify) return;
  // The host-side processor that would hear of the load is never installed by this library.
  m_bContractNotify = true;
  // The answer is only logged and does not change what follows.
  if (!HasAllAccountFullUpdatedPosition()) {
    AppendLogVelmar("TRoteamentoManager.AfterPositionFull: HasAllAccountFullUpdatedPosition=False");
  }
}

bool TRoteamentoManager::HasAllAccountFullUpdatedPosition() const {
  // Stays false if no broker is connected, so "all updated" needs at least one connected broker. A
  // connected broker without accounts is enough to make it true.
  bool answer = false;
  for (const auto& [id, broker] : m_dctCorretora) {
    // Accounts of a broker that is not connected are left out, so they cannot hold the answer at
    // false.
    if (broker->ConnectionState() != TBrokerConnectionState::hcsBrokerConnected) continue;
    answer = true;
    for (const auto& [accountID, account] : broker->AccountItems()) {
      if (!account->FullUpdatedPosition()) return false;
    }
  }
  return answer;
}

// Custody lists.

void TRoteamentoManager::ProcessAccountPositionList(TMessage& /*Message*/) {
  std::string errors;
  for (std::size_t taken = 0; taken < c_nPositionListsPerRun; ++taken) {
    std::optional<KrovanAccountPositionReturnRec> list = m_HandOver.m_lstAccountPositionList.Get();
    if (!list) break;
    try {
      TCorretora* broker = FindOrCreateBroker(list->nBrokerID);
      // A missing broker gives a null account, so both cases end in the parking branch below.
      TRoteamentoAccount* account = broker ? broker->GetAccountByID(list->strAccountID, false, "") : nullptr;
      if (account) {
        // The list is moved only here or into the parking list, never both, and the log line in
        // the other branch reads it before the move.
        account->PositionList(std::move(*list));
        m_Subscribers.BackOffice().NotifyPositionChange(broker, nullptr, account);
      } else {
        LogStructured("TRoteamentoManager.ProcessAccountPositionList: [AccountNotFound] | BrokerID=%d AccountID=%s",
                      {list->nBrokerID, list->strAccountID}, {}, TLogLevel::llError);
        // Kept in order of arrival, so several lists for one account may wait together.
        // ProcessPendingPositionList then applies the newest.
        m_ParkedResults.m_lstPendingPositionList.push_back(std::move(*list));
      }
    } catch (const std::exception& error) {
      errors += " " + std::string(error.what());
    }
  }
  // Lists left over after the cap are taken up through a new message, which lets other messages
  // run in between.
  if (m_HandOver.m_lstAccountPositionList.Count() > 0) {
    SafePostMessage(GetHandle(), WM_KROVAN_ACCOUNT_POSITION_LIST);
  }
  if (!errors.empty()) {
    TExceptionObject::SilentException(this, "TRoteamentoManager.ProcessAccountPositionList : Error=" + errors);
  }
}

// Walks over every position.

void TRoteamentoManager::PositionChange() {
  for (const auto& [id, broker] : m_dctCorretora) {
    for (const auto& [accountID, account] : broker->AccountItems()) {
      // The check runs on the account and its sub-accounts before the notice, so listeners find
      // the open-position state already refreshed.
      if (TRoteamentoAccountPosition* position = account->Position()) position->VerifyHasAnyOpenPosition();
      if (const auto* subAccounts = account->SubAccountItems()) {
        for (const auto& sub : subAccounts->Values()) {
          if (TRoteamentoAccountPosition* position = sub->Position()) position->VerifyHasAnyOpenPosition();
        }
      }
      // One notice per account covers its sub-accounts as well.
      m_Subscribers.BackOffice().NotifyPositionChange(broker.get(), nullptr, account.get());
    }
  }
  if (m_WalletManager) m_WalletManager->Intake().PositionChange();
}

void TRoteamentoManager::InvalidateAllPositions() {
  const TStopwatch watch;
  std::int64_t count = 0;
  // Shared by accounts, sub-accounts and wallets. Null positions and null assets are skipped and
  // not counted, so the logged figure is the number of assets invalidated.
  const auto invalidate = [&](const TRoteamentoBasicPosition* position) {
    if (!position) return;
    for (const auto& asset : position->AssetValues()) {
      if (!asset) continue;
      asset->InvalidatePosition();
      ++count;
    }
  };
  for (const auto& [id, broker] : m_dctCorretora) {
    for (const auto& [accountID, account] : broker->AccountItems()) {
      invalidate(account->Position());
      if (const auto* subAccounts = account->SubAccountItems()) {
        for (const auto& sub : subAccounts->Values()) invalidate(sub->Position());
      }
    }
  }
  if (m_WalletManager) {
    for (const auto& [walletID, wallet] : m_WalletManager->Wallets()) invalidate(wallet.get());
  }
  AppendLogPerformance(fmt::format("TRoteamentoManager.InvalidateAllPositions: PositionCount={}", count),
                       PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

void TRoteamentoManager::AssetRemoved(const TAssetIdentifier& AssetID) {
  for (const auto& [id, broker] : m_dctCorretora) {
    for (const auto& [accountID, account] : broker->AccountItems()) {
      // Accounts whose AssetRemoved returns false cause no notices.
      if (!account->AssetRemoved(AssetID)) continue;
      m_Subscribers.NotifyOrderListChange(broker.get(), account.get());
      m_Subscribers.BackOffice().NotifyPositionChange(broker.get(), nullptr, account.get());
    }
  }
  // The data loader tells the routing side once; the wallets hear of it from here.
  if (m_WalletManager) m_WalletManager->AssetRemoved(AssetID);
  if (TAlgoritmosManager* manager = m_AlgoritmosManager.get()) manager->AssetRemoved(AssetID);
}

void TRoteamentoManager::UpdateAccount(TRoteamentoBasicAccount* Account) {
  if (!Account || !Account->Corretora()) return;
  if (!Account->Visible()) {
    // A hidden account is announced with two nulls, so listeners learn of a change without
    // receiving the account.
    m_Subscribers.NotifyAccountChange(nullptr, nullptr);
    return;
  }
  // A sub-account is reported through its account.
  auto* account = dynamic_cast<TRoteamentoAccount*>(Account->IsSubAccount() ? Account->GetMasterAccount() : Account);
  m_Subscribers.NotifyAccountChange(Account->Corretora(), account);
}

// Questions about the accounts' orders.

bool TRoteamentoManager::HasOpenOrders(bool bReplay) const {
  // Answers for replay orders or today's orders, depending on bReplay, across all brokers.
  for (const auto& [id, broker] : m_dctCorretora) {
    for (const auto& [accountID, account] : broker->AccountItems()) {
      const auto& orders = bReplay ? account->OrdersReplay() : account->OrdersToday();
      for (auto order = orders.rbegin(); order != orders.rend(); ++order) {
        // The walk starts at the back and ends at the first order with a close date, so it relies
        // on open orders standing behind closed ones. With closed, closed, open, open, it looks at
        // two orders and stops at the third.
        if ((*order)->CloseDate() != 0) break;
        const TOrderStatus status = (*order)->Status();
        // bstPendingNew does not count here, although HasOrdersCriptoSpot does accept it.
        if (status == TOrderStatus::bstNew || status == TOrderStatus::bstPartiallyFilled ||
            status == TOrderStatus::bstScheduledOrder) {
          return true;
        }
      }
    }
  }
  return false;
}

bool TRoteamentoManager::HasOrdersCriptoSpot(const TAssetIdentifier& AssetID, TRoteamentoAccount* Account,
                                             std::unique_ptr<std::vector<std::string>>& lstClOrdIDs,
                                             std::unique_ptr<std::vector<TRoteamentoOrder*>>& lstOrders,
                                             const std::string& strSubAccountID, std::uint8_t Side, bool bOnlyOCO,
                                             bool bAnySideSameAsset) const {
  // Both results are reset first, so on any return a null list means that nothing was found for
  // it, not that an old result is left.
  lstClOrdIDs.reset();
  lstOrders.reset();
  if (!Account) return false;
  const TExchangeManager* exchanges = g_ExchangeManager;
  // The asset decides which orders are searched. Without an exchange manager, today's orders are
  // used.
  const bool replay = exchanges && exchanges->IsReplay(AssetID);
  const auto& orders = replay ? Account->OrdersReplay() : Account->OrdersToday();
  const TCorretora* broker = Account->Corretora();
  const bool testBroker = broker && broker->IsTest();
  const std::string baseCoin = GetCriptoBaseCoin(AssetID);
  const auto sideMatches = [&](const TRoteamentoOrder& order) {
    // bosUnknown as Side matches orders of both sides.
    return Side == static_cast<std::uint8_t>(TOrderSide::bosUnknown) || static_cast<std::uint8_t>(order.Side()) == Side;
  };
  for (auto item = orders.rbegin(); item != orders.rend(); ++item) {
    const TRoteamentoOrder& order = **item;
    // As in HasOpenOrders, the first closed order from the back ends the search.
    if (order.CloseDate() != 0) break;
    if (!strSubAccountID.empty() && order.SubConta() != strSubAccountID) continue;
    if (bOnlyOCO && !order.IsOCO()) continue;
    const TAssetIdentifier& orderAsset = order.AssetID();
    // For a test broker the ticker alone has to match; otherwise IsSamePositionAsset decides.
    const bool samePosition =
        testBroker ? orderAsset.strTicker == AssetID.strTicker : IsSamePositionAsset(DataLoader(), orderAsset, AssetID);
    const bool future = IsCriptoFutureAssetID(orderAsset, false);
    bool counts = false;
    // The three cases are tried in order. For an asset with base coin BTC: the same asset counts
    // by side, or on either side with bAnySideSameAsset; another non-future asset with base BTC
    // counts by side; an asset quoted in BTC counts by the opposite side.
    if (samePosition) {
      counts = bAnySideSameAsset || sideMatches(order);
    } else if (!future && GetCriptoBaseCoin(orderAsset) == baseCoin) {
      counts = sideMatches(order);
    } else if (GetCriptoQuoteCoin(orderAsset) == baseCoin) {
      // Buying a coin quoted in BTC spends BTC, just as selling BTC does, so the side is reversed.
      // With Side as bosUnknown, every order with a known side counts.
      counts = static_cast<std::uint8_t>(order.Side()) != Side;
    }
    if (!counts) continue;
    // Orders on another exchange are left out, except for a test broker.
    if (!testBroker && orderAsset.nBolsa != AssetID.nBolsa) continue;
    // A filled order without a close date is skipped and does not end the walk; it would otherwise
    // land in lstOrders.
    if (order.Status() == TOrderStatus::bstFilled) continue;
    const TOrderStatus status = order.Status();
    if (status == TOrderStatus::bstNew || status == TOrderStatus::bstPartiallyFilled ||
        status == TOrderStatus::bstPendingNew || status == TOrderStatus::bstScheduledOrder) {
      // Working orders are returned by their ClOrdID. The list is created on the first hit, which
      // is what the return value tests.
      if (!lstClOrdIDs) lstClOrdIDs = std::make_unique<std::vector<std::string>>();
      lstClOrdIDs->push_back(order.ClOrdID());
    } else {
      if (!lstOrders) lstOrders = std::make_unique<std::vector<TRoteamentoOrder*>>();
      // Orders in other states are returned as plain pointers still owned by the account, so they
      // must not be used after the account drops them.
      lstOrders->push_back(item->get());
    }
  }
  // True only if a working order was found. The result can be false while lstOrders holds entries,
  // so a caller interested in those has to check that list itself.
  return lstClOrdIDs != nullptr;
}

}  // namespace velmar

// The routing manager's intake of positions: open and daily records one asset at a time, the full positions of an
// account applied in slices, and the custody lists of the back office.
#include "routing/manager/routing_position_intake.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {
namespace {

// A full-position run works this long and then lets other messages through.
constexpr std::int64_t c_nFullPositionSliceNs = 100 * NanosPerMilli;
// Passed to a queue's Resend when TResendOnExit leaves scope. The open, daily and full-position
// handlers all share this one value.
constexpr std::uint32_t c_nPositionResendMs = 100;
// Upper bound on the custody lists handled per message. With 2500 lists waiting, one run takes
// 1000, posts the message again, the next takes 1000 and the last takes 500.
constexpr std::size_t c_nPositionListsPerRun = 1000;

// Every run ends by re-arming its queue, also one that returns early or fails: what is left is tried again later.
template <class Queue>
struct TResendOnExit {
  // Held by reference, so the queue must outlive the handler's scope. The queues used here belong
  // to the manager's hand-over object, not to the handler.
  Queue& Items;
  ~TResendOnExit() { Items.Resend(c_nPositionResendMs); }
};

// An answer of this type closes the load of a whole broker and is handled without an account. Its
// queue item carries no work for the slice run, but it still makes that run reach the end of the
// load.
bool IsEndAll(TKrovanResultType type) { return type == TKrovanResultType::hrtPositionEndAll; }

// The assets that a run touched, once per key. The notices go out after the run, and a listener may call the host
// in between: each keeps its asset's identifier, not the asset.
struct TTouchedAssets {
  // A record's account, broker, sub-account, asset as its identifier is written and, where hedges are told apart,
  // hedge.
  struct TKey {
    std::string strAccountID;
    std::int32_t nBrokerID = 0;
    std::string strSubAccountID;
    std::string strAsset;
    // Left empty by the daily intake, so that hedges fold into one key. An empty value never
    // equals a present one, not even hedge 0.
    std::optional<std::int32_t> nHedgeID;

    // Compares all five fields. TKeyHash folds in the same five, so a field added to the key
    // belongs in both places, or the hash stops telling such keys apart.
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    std::size_t operator()(const TKey& key) const {
      std::size_t seed = std::hash<std::string_view>{}(key.strAccountID);
      // The running seed is shifted and added at each step, so the order of the folds matters.
      // With a plain XOR, equal text in the sub-account and the asset would cancel out.
      const auto fold = [&seed](std::size_t value) { seed ^= value + 0x9E3779B97F4A7C15u + (seed << 6) + (seed >> 2); };
      fold(std::hash<std::int32_t>{}(key.nBrokerID));
      fold(std::hash<std::string_view>{}(key.strSubAccountID));
      fold(std::hash<std::string_view>{}(key.strAsset));
      // The hash of an empty optional may coincide with that of some real hedge id. This costs at
      // most a collision, because operator== still tells the two apart.
      fold(std::hash<std::optional<std::int32_t>>{}(key.nHedgeID));
      return seed;
    }
  };
  // The broker and the account are raw pointers that this record doesn't own, while the asset
  // identifier is a copy and stays valid if the asset goes away.
  struct TTouched {
    TCorretora* Corretora;
    TRoteamentoBasicAccount* Account;
    TAssetIdentifier AssetID;
  };
  // Used only to reject repeats. The notices run over lstAssets, which keeps the order in which
  // the assets were first touched.
  std::unordered_set<TKey, TKeyHash> dctKeys;
  std::vector<TTouched> lstAssets;

  void Add(TKey key, TCorretora* broker, const TRoteamentoAccountAsset& asset) {
    // The first record of a key decides the entry, and later ones are ignored. The key is moved
    // into the set, so it must not be read after this line.
    if (!dctKeys.insert(std::move(key)).second) return;
    // The asset's own account: the sub-account of a sub-account's position.
    lstAssets.push_back({broker, &asset.ResultAccount()->BasicAccount(), asset.AssetID()});
  }
};

// Works for open and daily records alike, as it needs just the sub-account, asset and hedge
// fields. The result may be null, and both callers then skip the notice.
template <class Record>
TRoteamentoAccountAsset* TouchedAsset(TRoteamentoAccount& account, const Record& record) {
  // An empty sub-account id means that the position is the account's own. The choice must match
  // where the update stored the record, or the notice would name another position.
  return record.strSubAccountID.empty()
             ? account.Positions().GetPositionAsset(record.AssetID, record.nHedgeID)
             : account.Positions().GetSubPositionAsset(record.strSubAccountID, record.AssetID, record.nHedgeID);
}

}  // namespace

// Maps a window message to the member that handles it. A new position message needs an entry here
// as well as its handler, and all handlers share the TMessage& signature.
TRoutingPositionIntake::TMessageHandler TRoutingPositionIntake::FindPositionIntakeHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_OPEN_POSITION_RETURN, &TRoutingPositionIntake::ProcessAccountOpenPosition},
      {WM_KROVAN_DAILY_POSITION_RETURN, &TRoutingPositionIntake::ProcessAccountDailyPosition},
      {WM_ADD_FULL_POSITION, &TRoutingPositionIntake::HandleUpdateProcessFullPosition},
      {WM_KROVAN_ACCOUNT_POSITION_LIST, &TRoutingPositionIntake::ProcessAccountPositionList},
  };
  return FindHandler(c_arHandlers, id);
}

// Open and daily positions.

void TRoutingPositionIntake::ProcessAccountOpenPosition(TMessage& Message) {
  // Declared before the first return, so the destructor re-arms the queue on the early exits below
  // as well as after a complete run.
  const TResendOnExit<decltype(m_Manager.HandOver().m_mhOpenPosition)> resend{m_Manager.HandOver().m_mhOpenPosition};
  // A full load is under way: its answers come first and these wait.
  if (m_Manager.HandOver().m_mhAddFullPosition.Count() > 0) return;
  // Order results are applied before positions. If some signals are still pending after one pass,
  // no record has been taken yet, so the queue stays intact and the message is posted again for a
  // later run.
  if (m_Manager.HasPendingOrderSignals()) {
    m_Manager.OrderResults().ProcessOrderFull(Message);
    if (m_Manager.HasPendingOrderSignals()) {
      // Affects nothing but the log: the next run that gets past the order signals writes one line
      // and clears it.
      m_bNeededRetry = true;
      SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_OPEN_POSITION_RETURN);
      return;
    }
  }
  if (m_bNeededRetry) {
    AppendLogRoteamento("TRoteamentoManager.ProcessAccountOpenPosition : Processing after resend");
    m_bNeededRetry = false;
  }
  std::string errors;
  std::string missing;
  // Filled while the queue drains and read after the loop, so that several records for one asset
  // and hedge lead to a single notice.
  TTouchedAssets touched;
  // Each place goes back to the queue once its record is handled.
  while (const auto record = m_Manager.HandOver().m_mhOpenPosition.Get()) {
    // The try block is inside the loop so that a failing record costs only itself. That record has
    // already left the queue and isn't tried again; its error text goes into the summary line at
    // the end.
    try {
      TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(record->nBrokerID);
      if (!broker) continue;
      TRoteamentoAccount* account = broker->Accounts().GetAccountByID(record->strAccountID, TAccountLookup::alFind, "");
      // Comes before the test for the account, so the broker's subscription records the answer
      // even when the account is unknown here.
      broker->PositionSubscriptions().ReceivedPosition(record->strAccountID);
      if (!account) {
        SendStatistic(TVelmarStatisticType::stRotAccountNotFound, "ProcessAccountOpenPosition",
                      std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                      std::to_string(m_Manager.BrokerStates().AccountListTotal()));
        missing += " AccountID=" + record->strAccountID;
        AppendLogError(
            "TRoteamentoManager.ProcessAccountOpenPosition : AccountNotFound : BrokerID={} Conta={} SubConta={}",
            record->nBrokerID, record->strAccountID, record->strSubAccountID);
        continue;
      }
      // Any other result, rrPending included, leads to no notice for this record.
      if (account->Positions().UpdateOpenPosition(*record) != TRotResultType::rrSucess) continue;
      if (TRoteamentoAccountAsset* asset = TouchedAsset(*account, *record)) {
        // The hedge id is part of the key here: records for hedges 7 and 8 of the same asset make
        // two entries, whereas two records for hedge 7 make one.
        touched.Add({record->strAccountID, record->nBrokerID, record->strSubAccountID, record->AssetID.ToString(),
                     record->nHedgeID},
                    broker, *asset);
      }
    } catch (const std::exception& error) {
      errors += " " + std::string(error.what());
    }
  }
  for (const auto& [broker, account, assetID] : touched.lstAssets) {
    m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker, &assetID, account);
  }
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems())
    broker->PositionSubscriptions().SendPositionStatistic();
  // Accounts that weren't found and exceptions are gathered over the run and written as one line,
  // in addition to the line already logged for each missing account.
  if (!errors.empty() || !missing.empty()) {
    AppendLogError("TRoteamentoManager.ProcessAccountOpenPosition: Error={} Missing={}", errors, missing);
  }
}

void TRoutingPositionIntake::ProcessAccountDailyPosition(TMessage& Message) {
  const TResendOnExit<decltype(m_Manager.HandOver().m_mhDailyPosition)> resend{m_Manager.HandOver().m_mhDailyPosition};
  // Daily records give way to a full load just as open ones do, so an older full answer isn't
  // applied on top of a newer single record.
  if (m_Manager.HandOver().m_mhAddFullPosition.Count() > 0) return;
  if (m_Manager.HasPendingOrderSignals()) {
    m_Manager.OrderResults().ProcessOrderFull(Message);
    if (m_Manager.HasPendingOrderSignals()) {
      SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_DAILY_POSITION_RETURN);
      return;
    }
  }
  TTouchedAssets touched;
  while (const auto record = m_Manager.HandOver().m_mhDailyPosition.Get()) {
    // A return inside this lambda ends the work on one record, not the run. An exception is
    // likewise confined to its record, and the loop goes on.
    GuardedSilent("TRoteamentoManager.ProcessAccountDailyPosition: Exception=", [&] {
      TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(record->nBrokerID);
      if (!broker) return;
      TRoteamentoAccount* account = broker->Accounts().GetAccountByID(record->strAccountID, TAccountLookup::alFind, "");
      if (!account) {
        SendStatistic(TVelmarStatisticType::stRotAccountNotFound, "ProcessAccountDailyPosition",
                      std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                      std::to_string(m_Manager.BrokerStates().AccountListTotal()));
        AppendLogError(
            "TRoteamentoManager.ProcessAccountDailyPosition : AccountNotFound : BrokerID={} Conta={} SubConta={}",
            record->nBrokerID, record->strAccountID, record->strSubAccountID);
        return;
      }
      if (account->Positions().UpdateDailyPosition(*record) != TRotResultType::rrSucess) return;
      // The hedge positions of one asset give one notice.
      if (TRoteamentoAccountAsset* asset = TouchedAsset(*account, *record)) {
        // The fifth field of the key is left out on purpose and stays empty: hedges 7 and 8 of one
        // asset give equal keys, and the second Add does nothing.
        touched.Add({record->strAccountID, record->nBrokerID, record->strSubAccountID, record->AssetID.ToString()},
                    broker, *asset);
      }
    });
  }
  for (const auto& [broker, account, assetID] : touched.lstAssets) {
    m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker, &assetID, account);
  }
}

// Full positions.

void TRoutingPositionIntake::ProcessAccountPositionFull(KrovanOrderHistoryListRec&& Positions) {
  std::string errors;
  try {
    TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(Positions.nBrokerID);
    // An end-all answer concerns the broker as a whole, so no account is looked up and the
    // queueing below receives null for it.
    if (broker && IsEndAll(Positions.ResultType)) {
      std::unique_ptr<std::vector<TRoteamentoAccount*>> cleared;
      // The out parameter may come back null, which means that there are no accounts to report.
      // Otherwise each one is reported with a null asset, as a change to the whole account.
      broker->PositionSubscriptions().ReceivedAllPositions(Positions.ResultType, cleared);
      if (cleared) {
        for (TRoteamentoAccount* account : *cleared)
          m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker, nullptr, account);
      }
      AddToUpdateAccountPositionFull(nullptr, broker, std::move(Positions));
    } else if (broker) {
      TRoteamentoAccount* account =
          broker->Accounts().GetAccountByID(Positions.strAccountID, TAccountLookup::alFind, "");
      // As with single open positions, the receipt is recorded before it is known whether the
      // account exists.
      broker->PositionSubscriptions().ReceivedPosition(Positions.strAccountID);
      if (account) {
        LogStructured("TRoteamentoManager.ProcessAccountPositionFull: BrokerID=%d AccountID=%s SubAccountID=%s",
                      {Positions.nBrokerID, Positions.strAccountID, Positions.strSubAccountID}, {}, TLogLevel::llError);
        // The answer is moved away here, so the log call that reads its fields has to stay before
        // this line.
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
        // The key is computed first because this call moves the answer out. A second answer with
        // the same broker, account, sub-account and result type takes the place of the first.
        m_Manager.ParkedResults().m_dctPendingPositionHistory.AddOrSetValue(key, std::move(Positions));
      }
    }
  } catch (const std::exception& error) {
    errors += " " + std::string(error.what());
  }
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems())
    broker->PositionSubscriptions().SendPositionStatistic();
  if (!errors.empty()) {
    TExceptionObject::SilentException(&m_Manager, "TRoteamentoManager.ProcessAccountPositionFull : Error=" + errors);
  }
}

// Splits one answer into items for the full-position queue after clearing what the account held.
// Account may be null only for an end-all answer; with null and any other type, the items are
// still queued but nothing is cleared.
void TRoutingPositionIntake::AddToUpdateAccountPositionFull(TRoteamentoAccount* Account, TCorretora* /*Corretora*/,
                                                            KrovanOrderHistoryListRec&& Positions) {
  const KrovanOrderHistoryListRec answer(std::move(Positions));
  const TKrovanResultType type = answer.ResultType;
  const bool empty = answer.lstOpen.empty() && answer.lstDaily.empty();

  // An empty replay answer that repeats the message of the last one with positions clears nothing.
  bool duplicate = false;
  // Suppose a replay answer with positions has message id 41. An empty answer for the same account
  // and sub-account with id 41 is then a duplicate and clears nothing, while an empty one with id
  // 42 clears as usual.
  if (type == TKrovanResultType::hrtPositionReplayEnd) {
    const std::string key = fmt::format("{}|{}|{}", answer.nBrokerID, answer.strAccountID, answer.strSubAccountID);
    auto& lastMessages = m_Manager.ParkedResults().m_dctLastReplayPosDataMsg;
    if (!empty) {
      // Stored just for answers that carry positions. Empty ones leave the entry alone, so any
      // number of empty repeats of message 41 are recognised.
      lastMessages[key] = answer.nMessageID;
    } else if (const auto last = lastMessages.find(key); last != lastMessages.end()) {
      duplicate = last->second == answer.nMessageID;
    }
  }

  bool cleared = false;
  if (!IsEndAll(type) && Account) {
    // Marks the account as loading. FinishFullPositionLoad sets the flag back once the queue has
    // drained, and HasAllAccountFullUpdatedPosition answers false in the meantime if the broker is
    // connected.
    Account->Positions().SetFullUpdatedPosition(false);
    if (duplicate) {
      AppendLogRoteamento(
          "TRoteamentoManager.AddToUpdateAccountPositionFull: [SkipDupEmptyReplayClear] BrokerID={} AccountID={} "
          "SubAccountID={} MessageID={}",
          answer.nBrokerID, answer.strAccountID, answer.strSubAccountID, answer.nMessageID);
      // Nothing was cleared, but the value makes the count below at least one. The empty item it
      // queues takes the account through the end of the load, which turns its updated flag on
      // again.
      cleared = true;
    } else {
      cleared = Account->Positions().ClearAccountPositions(answer.strSubAccountID, type);
    }
  }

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
  // The set lives for one answer, so an exchange is subscribed once however many of the answer's
  // positions trade on it.
  const auto meet = [&](const TAssetIdentifier& AssetID) {
    if (exchanges.insert(AssetID.nBolsa).second) m_Manager.Queries().SubscribeCriptoSecurityList(AssetID.nBolsa);
  };
  // Open and daily records are paired by index alone, so the two in one item may concern different
  // assets. Three open and one daily record give three items: the first holds both kinds, the
  // other two hold an open one.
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
    m_Manager.HandOver().m_mhAddFullPosition.Send(std::move(item));
  }
}

// Applies queued items until the time slice is used up or the queue is empty. The set of touched
// accounts is a member and survives between slices; the broker and account cached below are local
// to one run.
void TRoutingPositionIntake::HandleUpdateProcessFullPosition(TMessage& /*Message*/) {
  const TResendOnExit<decltype(m_Manager.HandOver().m_mhAddFullPosition)> resend{
      m_Manager.HandOver().m_mhAddFullPosition};
  // Created at the start of a load and kept until FinishFullPositionLoad resets it. A map that
  // StampToRecalc made earlier is kept, and its accounts are reported with this load.
  if (!m_dctToRecalcAndNotify) {
    m_dctToRecalcAndNotify = std::make_unique<std::unordered_map<const TRoteamentoAccount*, std::int64_t>>();
  }
  const std::int64_t start = GetNanoTickCount();
  TCorretora* broker = nullptr;
  std::int32_t brokerID = 0;
  TRoteamentoAccount* account = nullptr;
  // The clock is read before an item is taken, never during one, so a run can exceed the slice by
  // the time its last item needs.
  while (GetNanoTickCount() - start < c_nFullPositionSliceNs) {
    std::optional<AccountFullPositionRec> item = m_Manager.HandOver().m_mhAddFullPosition.Get();
    if (!item) break;
    // Skipped before any account is stamped. If such an item is alone in the queue, the load still
    // finishes below: no account is recomputed, but the subscribers hear of the full update.
    if (IsEndAll(item->ResultType)) continue;
    Guarded(
        [&] {
          // Consecutive items mostly belong to one account.
          const bool newBroker = !broker || item->nBrokerID != brokerID;
          if (newBroker) {
            broker = m_Manager.Brokers().FindOrCreateBroker(item->nBrokerID);
            brokerID = item->nBrokerID;
          }
          // A change of broker forces a new lookup even if the account id is the same: account 100
          // at broker 3 and account 100 at broker 5 are different objects. An account that wasn't
          // found is looked up again for the next item.
          if (broker && (newBroker || !account || account->AccountID() != item->strAccountID)) {
            account = broker->Accounts().GetAccountByID(item->strAccountID, TAccountLookup::alFind, "");
          }
          // The item has already left the queue, so without a broker or an account its positions
          // are dropped here.
          if (!broker || !account) return;
          // An empty map means that no account of this load has been stamped yet. The stamp
          // follows at once and doesn't depend on the item having positions, so the empty item of
          // a cleared account counts too.
          if (m_dctToRecalcAndNotify->empty()) {
            AppendLogRoteamento("TRoteamentoManager.HandleUpdateProcessFullPosition: [Start] | QueueCount={}",
                                m_Manager.HandOver().m_mhAddFullPosition.Count());
          }
          (*m_dctToRecalcAndNotify)[account] = GetNanoTickCount();
          // Any result but rrPending renews the stamp, which is wider than the test for success in
          // the single-record handlers. A pending update leaves the stamp just set above.
          if (item->OpenPosition &&
              account->Positions().UpdateOpenPosition(*item->OpenPosition) != TRotResultType::rrPending) {
            // Read once so that the account and its sub-account get the same time.
            const std::int64_t tick = GetNanoTickCount();
            (*m_dctToRecalcAndNotify)[account] = tick;
            if (!item->strSubAccountID.empty()) {
              if (TRoteamentoSubAccount* sub = account->SubAccounts().GetSubAccountByID(item->strSubAccountID)) {
                sub->OpenBrokerage().SetClockLastUpdate(tick);
              }
            }
          }
          if (item->DailyPosition &&
              account->Positions().UpdateDailyPosition(*item->DailyPosition) != TRotResultType::rrPending) {
            (*m_dctToRecalcAndNotify)[account] = GetNanoTickCount();
          }
        },
        [](const std::string& error) {
          AppendLogError("TRoteamentoManager.HandleUpdateProcessFullPosition: [Loop] | Error=\"{}\"", error);
        });
  }
  // A slice that stops with items left skips this, and the accounts wait in the map for a later
  // run. If the last item was taken just as the time ran out, the load still finishes in this run.
  if (m_Manager.HandOver().m_mhAddFullPosition.Count() == 0) FinishFullPositionLoad();
}

// The queue ran empty: every account of the load is recomputed and reported once.
void TRoutingPositionIntake::FinishFullPositionLoad() {
  AppendLogRoteamento("TRoteamentoManager.HandleUpdateProcessFullPosition: [End] | AccountCount={}",
                      m_dctToRecalcAndNotify->size());
  // The keys are copied and the map is dropped before any listener runs. A listener that leads to
  // StampToRecalc or ForgetAccountToRecalc then works on a new map or on none, and can't disturb
  // this loop.
  std::vector<const TRoteamentoAccount*> accounts;
  accounts.reserve(m_dctToRecalcAndNotify->size());
  for (const auto& [account, tick] : *m_dctToRecalcAndNotify) accounts.push_back(account);
  m_dctToRecalcAndNotify.reset();
  for (const TRoteamentoAccount* entry : accounts) {
    // A listener may have removed an account meanwhile, so each is found again by its broker.
    TRoteamentoAccount* account = FindLiveAccount(entry);
    if (!account) continue;
    // Also sends the account's notice, so a listener called from here still sees the updated flag
    // as it was; the flag goes up on the next line.
    RecalcOpenBrokerage(*account);
    account->Positions().SetFullUpdatedPosition(true);
  }
  // Has to follow the loop, because it tests the updated flags of all accounts at connected
  // brokers.
  AfterPositionFull();
  m_Manager.Subscribers().NotifyUpdateFull();
}

// Compares addresses and never reads through Account, so a pointer to an account that has since
// been removed may be passed. The search covers every account of every broker, and null means that
// there was no match.
TRoteamentoAccount* TRoutingPositionIntake::FindLiveAccount(const TRoteamentoAccount* Account) const {
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      if (account.get() == Account) return account.get();
    }
  }
  return nullptr;
}

void TRoutingPositionIntake::RecalcOpenBrokerage(TRoteamentoAccount& Account) {
  AppendLogRotOptional("TRoteamentoManager.RecalcOpenBrokerage : BrokerID={} Conta={}", Account.GetCorretoraID(),
                       Account.AccountID());
  Account.Positions().RecalcOpenBrokerage();
  // The null asset makes this a notice for the whole account and not for one position.
  m_Manager.Subscribers().BackOffice().NotifyPositionChange(&Account.Corretora(), nullptr, &Account);
}

void TRoutingPositionIntake::AfterPositionFull() {
  // Does nothing until m_bIsProcessVelmarLoaded is set, and nothing more once m_bContractNotify
  // is. A load that ends before the first flag is set doesn't use up the one pass.
  if (!m_bIsProcessVelmarLoaded || m_bContractNotify) return;
  // The host-side processor that would hear of the load is never installed by this library.
  m_bContractNotify = true;
  // The answer decides only whether a line is logged. The flag above is already set, so a false
  // result doesn't bring another pass at the next load.
  if (!HasAllAccountFullUpdatedPosition()) {
    AppendLogVelmar("TRoteamentoManager.AfterPositionFull: HasAllAccountFullUpdatedPosition=False");
  }
}

// Brokers that aren't connected are left out. With one connected and one not, the accounts of the
// first decide; with none connected the answer is false, and a connected broker without accounts
// counts as complete.
bool TRoutingPositionIntake::HasAllAccountFullUpdatedPosition() const {
  bool answer = false;
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
    if (broker->ServiceState().ConnectionState() != TBrokerConnectionState::hcsBrokerConnected) continue;
    answer = true;
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      if (!account->Positions().GetFullUpdatedPosition()) return false;
    }
  }
  return answer;
}

// Custody lists.

void TRoutingPositionIntake::ProcessAccountPositionList(TMessage& /*Message*/) {
  std::string errors;
  // The bound keeps a long queue from holding the thread; the test after the loop posts the
  // message again for what remains.
  for (std::size_t taken = 0; taken < c_nPositionListsPerRun; ++taken) {
    std::optional<KrovanAccountPositionReturnRec> list = m_Manager.HandOver().m_lstAccountPositionList.Get();
    if (!list) break;
    try {
      TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(list->nBrokerID);
      // A missing broker is treated like a missing account: the list is parked below, whereas the
      // open and daily handlers drop a record without a broker.
      TRoteamentoAccount* account =
          broker ? broker->Accounts().GetAccountByID(list->strAccountID, TAccountLookup::alFind, "") : nullptr;
      if (account) {
        account->Positions().PositionList(std::move(*list));
        m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker, nullptr, account);
      } else {
        LogStructured("TRoteamentoManager.ProcessAccountPositionList: [AccountNotFound] | BrokerID=%d AccountID=%s",
                      {list->nBrokerID, list->strAccountID}, {}, TLogLevel::llError);
        // Moved out last, after the log line has read its ids. Parked lists are appended, so
        // several for one account are all kept, unlike parked full positions, where a later answer
        // replaces an earlier one.
        m_Manager.ParkedResults().m_lstPendingPositionList.push_back(std::move(*list));
      }
    } catch (const std::exception& error) {
      errors += " " + std::string(error.what());
    }
  }
  // This handler has no TResendOnExit, so this post is how it asks for another run when the limit
  // was reached or new lists arrived meanwhile.
  if (m_Manager.HandOver().m_lstAccountPositionList.Count() > 0) {
    SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_ACCOUNT_POSITION_LIST);
  }
  if (!errors.empty()) {
    TExceptionObject::SilentException(&m_Manager, "TRoteamentoManager.ProcessAccountPositionList : Error=" + errors);
  }
}

// The accounts that a full load touched.

void TRoutingPositionIntake::ForgetAccountToRecalc(const TRoteamentoAccount* Account) {
  // The map's keys are raw pointers, so erasing one keeps the end of the load from handling that
  // account. Between loads there is no map and the call does nothing.
  if (m_dctToRecalcAndNotify && Account) m_dctToRecalcAndNotify->erase(Account);
}

// True from the account's first stamp until the load finishes or the account is forgotten. It is
// false for null and whenever no map exists.
bool TRoutingPositionIntake::IsWaitingToRecalc(const TRoteamentoAccount* Account) const {
  return m_dctToRecalcAndNotify && Account && m_dctToRecalcAndNotify->contains(Account);
}

void TRoutingPositionIntake::StampToRecalc(const TRoteamentoAccount* Account) {
  // May run while no load is under way. The map made here stays until a full-position run empties
  // its queue, and that run then recomputes and reports the account.
  if (!m_dctToRecalcAndNotify) {
    m_dctToRecalcAndNotify = std::make_unique<std::unordered_map<const TRoteamentoAccount*, std::int64_t>>();
  }
  (*m_dctToRecalcAndNotify)[Account] = GetNanoTickCount();
}

}  // namespace velmar

// Results of the routing server that came before the account or request they belong to, parked until it exists, and
// the pass that replays them in slices. Connector thread only; the routing manager owns them, and a lost connection
// drops them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/list_map.h"
#include "core/message_queue.h"
#include "logging/log.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/history_records.h"
#include "model/routing/position_records.h"
#include "model/routing/treasury_records.h"
#include "platform/clock.h"

namespace velmar {

class TRoutingParkedResults {
 public:
  // What a lost connection drops.
  void ClearConnectionData();
  bool IsEmpty() const;

  std::vector<KrovanAccountPositionReturnRec> m_lstPendingPositionList;
  // Keyed by the hash key of broker and account.
  TListMap<std::uint64_t, KrovanOrderHistoryListRec> m_dctPendingPositionHistory;
  TListMap<std::uint64_t, TesouroAccountListRec> m_dctPendingTesouro;
  TListMap<std::uint64_t, KrovanBalanceReturnMsgRec> m_dctPendingFinancialBalance;
  // The message of the last replay position answer, by account key.
  std::unordered_map<std::string, std::int64_t> m_dctLastReplayPosDataMsg;
};

// The broker and account that a parked entry names.
std::int32_t ParkedBrokerID(const KrovanAccountPositionReturnRec& entry);
std::int32_t ParkedBrokerID(const KrovanOrderHistoryListRec& entry);
std::int32_t ParkedBrokerID(const TesouroAccountListRec& entry);
std::int32_t ParkedBrokerID(const KrovanBalanceReturnMsgRec& entry);
const std::string& ParkedAccountID(const KrovanAccountPositionReturnRec& entry);
const std::string& ParkedAccountID(const KrovanOrderHistoryListRec& entry);
const std::string& ParkedAccountID(const TesouroAccountListRec& entry);
const std::string& ParkedAccountID(const KrovanBalanceReturnMsgRec& entry);

// The parked entries of one kind in the order they were parked, seen by index.
template <class Entry>
class TParkedEntries {
 public:
  explicit TParkedEntries(std::vector<Entry>& list) : m_pList(&list) {}
  template <class Key>
  explicit TParkedEntries(TListMap<Key, Entry>& map)
      : m_Size([&map] { return map.Count(); }),
        m_At([&map](std::size_t i) -> Entry& { return const_cast<Entry&>(map.At(i).second); }),
        m_Take([&map](std::size_t i) { return std::move(*map.RemoveStable(Key(map.At(i).first))); }) {}

  std::size_t Size() const { return m_pList ? m_pList->size() : m_Size(); }
  const Entry& At(std::size_t i) const { return m_pList ? (*m_pList)[i] : m_At(i); }
  Entry Take(std::size_t i) {
    if (!m_pList) return m_Take(i);
    Entry taken = std::move((*m_pList)[i]);
    m_pList->erase(m_pList->begin() + static_cast<std::ptrdiff_t>(i));
    return taken;
  }

 private:
  std::vector<Entry>* m_pList = nullptr;
  std::function<std::size_t()> m_Size;
  std::function<Entry&(std::size_t)> m_At;
  std::function<Entry(std::size_t)> m_Take;
};

// One pass of a replay handler: for each broker id in the queue, the entries of that broker whose account exists now
// are taken out, from the last parked to the first, and applied; at most 50 entries and about 100 ms a pass, after
// which the broker goes back to the queue, whose timer wakes the handler again 500 ms later. With bNewestOnly an
// account's newer entry replaces its older ones, which are dropped unapplied.
//
//   FindBroker(id) -> Broker* (null: skip), FindAccount(Broker&, account id) -> Account* (null: stays parked),
//   Apply(Broker&, Account&, Entry&&); Report(broker id, account id, error) when Apply throws, after which the entry
//   is gone all the same.
struct TParkedReplayOptions {
  std::string_view strPerformanceText;
  bool bNewestOnly = false;
  // How a failure names broker and account (see ParkedFailureText).
  bool bAccountFirst = false;
};

// The report of an entry that failed to apply: the text, then the broker and the account, or with bAccountFirst the
// account and then the broker, as the custody lists have always said it.
inline std::string ParkedFailureText(std::string_view strErrorText, bool bAccountFirst, std::int32_t nBrokerID,
                                     const std::string& accountID, const std::string& error) {
  return bAccountFirst ? fmt::format("{}{} Corretora={} Error={}", strErrorText, accountID, nBrokerID, error)
                       : fmt::format("{}{} AccountID={} Error={}", strErrorText, nBrokerID, accountID, error);
}

inline constexpr int c_nParkedPassEntries = 50;
inline constexpr std::int64_t c_nParkedPassNs = 100 * NanosPerMilli;
inline constexpr std::uint32_t c_nParkedPassPauseMs = 500;

template <class Entry, class FindBroker, class FindAccount, class Apply, class Report>
void ReplayParked(TMessageQueueHandler<std::int32_t>& queue, TParkedEntries<Entry> entries,
                  const TParkedReplayOptions& options, FindBroker&& findBroker, FindAccount&& findAccount,
                  Apply&& apply, Report&& report) {
  const std::int64_t start = GetNanoTickCount();
  const auto overBudget = [&](int applied) {
    return applied >= c_nParkedPassEntries || GetNanoTickCount() - start > c_nParkedPassNs;
  };
  Guarded(
      [&] {
        int applied = 0;
        while (!overBudget(applied)) {
          const std::optional<std::int32_t> id = queue.Get();
          if (!id) break;
          auto* broker = findBroker(*id);
          if (!broker) continue;
          for (std::size_t k = entries.Size(); k-- > 0;) {
            if (overBudget(applied)) {
              queue.Send(*id);
              break;
            }
            if (ParkedBrokerID(entries.At(k)) != *id) continue;
            const std::string accountID = ParkedAccountID(entries.At(k));
            auto* account = findAccount(*broker, accountID);
            if (!account) continue;
            Entry entry = entries.Take(k);
            if (options.bNewestOnly) {
              for (std::size_t older = k; older-- > 0;) {
                if (ParkedBrokerID(entries.At(older)) == *id && ParkedAccountID(entries.At(older)) == accountID) {
                  entries.Take(older);
                  --k;
                }
              }
            }
            Guarded([&] { apply(*broker, *account, std::move(entry)); },
                    [&](const std::string& error) { report(*id, accountID, error); });
            ++applied;
          }
        }
      },
      [&](const std::string& error) { AppendLogError("{}ERROR={}", options.strPerformanceText, error); });
  queue.Resend(c_nParkedPassPauseMs);
  const std::int64_t elapsed = GetNanoTickCount() - start;
  if (elapsed >= NanosPerMilli) {
    AppendLogPerformance(options.strPerformanceText, PerformanceLogType::pltRoteamento, elapsed);
  }
}

}  // namespace velmar

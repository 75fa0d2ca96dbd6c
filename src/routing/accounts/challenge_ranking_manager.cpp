/*
 * Updates come in by value, are matched to a subscription by challenge id, stored there in place
 * of the last one, and then shown to that subscription's listeners by reference. The map of
 * subscriptions is the shared state, and a listener may call back into it while it is being told.
 * For that reason a counter of running notifications holds back the removal of emptied
 * subscriptions, and each update checks for an empty one after its own walk. Adding and removing
 * listeners works on the same lists that the walk reads, so the walk goes by index and not by
 * iterator.
 */
#include "routing/accounts/challenge_ranking_manager.h"

#include <algorithm>

#include "core/guarded.h"
#include "logging/log.h"

namespace velmar {
namespace {

// Each listener in order; one that throws is dropped and the others still hear of it. A listener may leave the list
// during its own call: the walk then goes on with the one that took its place.
template <class Call>
void NotifyListeners(std::vector<IChallengeRankingNotifiable*>& listeners, std::string_view strErrorLine, Call&& call) {
  // An index survives a listener that adds or removes entries during its call, where an iterator
  // could be left dangling. The size is read again on each turn, so a listener appended meanwhile
  // is told as well.
  std::size_t index = 0;
  while (index < listeners.size()) {
    IChallengeRankingNotifiable* listener = listeners[index];
    const bool bHeard = Guarded([&] { call(*listener); },
                                [&](const std::string& error) { AppendLogError("{}{}", strErrorLine, error); });
    // The pointer is only compared here, never followed, since the listener may be gone by now.
    // With A, B, C in the list and A leaving during its call, the list is B, C and index 0 already
    // names B, so the index must not advance.
    const bool bStayed = index < listeners.size() && listeners[index] == listener;
    if (bHeard && bStayed) {
      ++index;
    } else if (!bHeard) {
      std::erase(listeners, listener);
    }
  }
}

}  // namespace

TChallengeSubscriptionRec* TChallengeRankingManager::Subscribed(std::int64_t nChallengeID) {
  // Ids of zero or less count as unsubscribed without a lookup.
  if (nChallengeID <= 0) return nullptr;
  const auto found = m_dctChallengeById.find(nChallengeID);
  return found == m_dctChallengeById.end() ? nullptr : &found->second;
}

void TChallengeRankingManager::ProcessUpdate(TChallengeRankingUpdateRec a_pRec) {
  TChallengeSubscriptionRec* subscription = Subscribed(a_pRec.nChallengeID);
  if (!subscription) {
    AppendLogVelmar("TChallengeRankingManager.HandleUpdate: ChallengeID nao mapeado={} RequestID={}",
                    a_pRec.nChallengeID, a_pRec.nRequestID);
    return;
  }
  // Copied before the record is moved into the cache, because the id is needed again after the
  // walk.
  const std::int64_t nChallengeID = a_pRec.nChallengeID;
  const TChallengeRankingUpdateRec& cached = subscription->pCachedData.emplace(std::move(a_pRec));
  // While the count is above zero DropIfUnheard erases nothing, so the list being walked and the
  // cached update stay in place even if the last listener leaves. It is a count and not a flag
  // because a listener may set off another notification.
  ++m_nNotifying;
  NotifyListeners(subscription->lstNotifiables, "TChallengeRankingManager.HandleUpdate Error=",
                  [&](IChallengeRankingNotifiable& listener) { listener.RankingUpdate(cached); });
  --m_nNotifying;
  DropIfUnheard(nChallengeID);
}

void TChallengeRankingManager::ProcessOwnedAccountsUpdate(TChampionshipOwnedAccountsUpdateRec a_pRec) {
  TChallengeSubscriptionRec* subscription = Subscribed(a_pRec.nChallengeID);
  if (!subscription) {
    AppendLogVelmar("TChallengeRankingManager.ProcessOwnedAccountsUpdate: ChallengeID nao mapeado={} RequestID={}",
                    a_pRec.nChallengeID, a_pRec.nRequestID);
    return;
  }
  const std::int64_t nChallengeID = a_pRec.nChallengeID;
  // The reference stays good if a listener subscribes to another challenge: inserting into an
  // unordered_map does not move its elements.
  const TChampionshipOwnedAccountsUpdateRec& cached = subscription->pCachedOwnedAccountsData.emplace(std::move(a_pRec));
  ++m_nNotifying;
  NotifyListeners(subscription->lstNotifiables, "TChallengeRankingManager.ProcessOwnedAccountsUpdate Error=",
                  [&](IChallengeRankingNotifiable& listener) { listener.OwnedAccountsUpdate(cached); });
  --m_nNotifying;
  DropIfUnheard(nChallengeID);
}

void TChallengeRankingManager::AddSubscription(std::int32_t nBrokerID, std::int64_t nChallengeID,
                                               std::int64_t nSubscriptionID, IChallengeRankingNotifiable* Listener) {
  // A repeated call for the same challenge overwrites the broker and subscription ids but keeps
  // the cached updates and the listeners already there.
  TChallengeSubscriptionRec& subscription = m_dctChallengeById[nChallengeID];
  subscription.nBrokerID = nBrokerID;
  subscription.nChallengeID = nChallengeID;
  subscription.nSubscriptionID = nSubscriptionID;
  // A listener stands in the list at most once, so it hears each update once. A null one still
  // creates the subscription, which then goes at the next update or removal that finds it without
  // listeners.
  if (Listener && std::ranges::find(subscription.lstNotifiables, Listener) == subscription.lstNotifiables.end()) {
    subscription.lstNotifiables.push_back(Listener);
  }
}

void TChallengeRankingManager::RemoveSubscription(std::int64_t nChallengeID,
                                                  const IChallengeRankingNotifiable* Listener) {
  const auto found = m_dctChallengeById.find(nChallengeID);
  if (found == m_dctChallengeById.end()) return;
  std::erase(found->second.lstNotifiables, Listener);
  DropIfUnheard(nChallengeID);
}

void TChallengeRankingManager::DropIfUnheard(std::int64_t nChallengeID) {
  if (m_nNotifying > 0) return;
  const auto found = m_dctChallengeById.find(nChallengeID);
  if (found != m_dctChallengeById.end() && found->second.lstNotifiables.empty()) m_dctChallengeById.erase(found);
}

// The pointer is good until the subscription is dropped; callers should not keep it past a removal
// or an update.
const TChallengeSubscriptionRec* TChallengeRankingManager::FindSubscription(std::int64_t nChallengeID) const {
  const auto found = m_dctChallengeById.find(nChallengeID);
  return found == m_dctChallengeById.end() ? nullptr : &found->second;
}

TChallengeRankingManager& ChallengeRankingManager() {
  static TChallengeRankingManager manager;
  return manager;
}

}  // namespace velmar

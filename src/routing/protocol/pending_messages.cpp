/*
 * Tracks open requests in a hash multimap keyed by message id, broker and kind of answer, and
 * settles the account by a walk over the entries of one key. Add, Find and Remove all look up
 * through Locate, so they agree on which request an answer belongs to. Remove keeps the node it
 * takes out, and the next new request goes into that node. A running sequence number gives
 * OldestFirst the order that the hash table does not hold.
 */
#include "routing/protocol/pending_messages.h"

#include <map>

namespace velmar {

std::size_t TPendingMessageList::TKeyHash::operator()(const TPendingMessageKey& key) const {
  // Only the low 32 bits of the message id count, and the sum wraps. Routing message 10 of broker
  // 2 gives 0 + 10 + 13026 = 13036. Ids 2^32 apart hash alike, and operator== tells them apart by
  // the full id.
  return static_cast<std::uint32_t>(key.Kind) * 205'867U + static_cast<std::uint32_t>(key.nMsgID) +
         static_cast<std::uint32_t>(key.nBrokerID) * 6'513U;
}

// Requests of one key lie side by side: the walk stops at the first that matches, or at another key.
auto TPendingMessageList::Locate(const TPendingMessageKey& key, std::string_view strAccount) -> TRequests::iterator {
  const auto end = m_dctRequests.end();
  for (auto found = m_dctRequests.find(key); found != end && found->first == key; ++found) {
    const std::string& pending = found->second.Request.strAccount;
    // The first match wins. If accounts A and B both wait under one key, a lookup with an empty
    // account gets whichever the container holds first.
    if (pending.empty() || strAccount.empty() || pending == strAccount) return found;
  }
  return end;
}

namespace {

// The node of an answered request keeps its account's room for the next one.
void Fill(TPendingMessage& stored, const TNewPendingMessage& request) {
  stored.nMsgID = request.nMsgID;
  stored.nBrokerID = request.nBrokerID;
  if (request.strAccount.empty()) {
    stored.strAccount.clear();
  } else {
    stored.strAccount.assign(request.strAccount);
  }
  stored.mtType = request.mtType;
  stored.nTimeStamp = request.nTimeStamp;
}

}  // namespace

void TPendingMessageList::Add(const TNewPendingMessage& request) {
  // pkRouting and pkTradeHistory share one key space, so an order request and a trade history
  // request with the same id and broker can match each other here. Only Dumbar tasks are kept
  // apart.
  const auto kind = request.mtType == TPendingKind::pkDumbarTask ? TAnswerKind::akDumbar : TAnswerKind::akRouting;
  const TPendingMessageKey key{request.nMsgID, request.nBrokerID, kind};
  // The sequence number is left alone, so a replaced request keeps its age in OldestFirst. An
  // empty account matches here too: adding one over a pending request of account A leaves the
  // entry with no account.
  if (const auto found = Locate(key, request.strAccount); found != m_dctRequests.end()) {
    Fill(found->second.Request, request);
    return;
  }
  const auto record = [&](TEntry& entry) {
    Fill(entry.Request, request);
    entry.nSequence = m_nNextSequence++;
  };
  if (!m_SpareNode) return record(m_dctRequests.emplace(key, TEntry{})->second);
  // A node's key can be written only while the node is outside the map, so key and entry are
  // filled before the insert. The insert empties the handle, and the next new request allocates
  // unless a Remove comes first.
  m_SpareNode.key() = key;
  record(m_SpareNode.mapped());
  m_dctRequests.insert(std::move(m_SpareNode));
}

TPendingMessage* TPendingMessageList::Find(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                                           std::int64_t nMsgID) {
  const auto found = Locate({nMsgID, nBrokerID, kind}, strAccount);
  // The pointer leads into the list's own entry, so changes through it are kept. Rehashing does
  // not move it, but after Remove the same node may hold another request.
  return found == m_dctRequests.end() ? nullptr : &found->second.Request;
}

bool TPendingMessageList::Remove(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                                 std::int64_t nMsgID) {
  const auto found = Locate({nMsgID, nBrokerID, kind}, strAccount);
  if (found == m_dctRequests.end()) return false;
  // At most one node is spare: a second Remove before the next Add frees the one kept by the
  // first.
  m_SpareNode = m_dctRequests.extract(found);
  return true;
}

std::vector<TPendingMessage> TPendingMessageList::OldestFirst() const {
  // Sequence numbers are unique, so emplace drops no entry. The map holds pointers only while it
  // sorts; the caller gets copies that outlive later changes to the list.
  std::map<std::uint64_t, const TPendingMessage*> bySequence;
  for (const auto& [key, entry] : m_dctRequests) bySequence.emplace(entry.nSequence, &entry.Request);
  std::vector<TPendingMessage> requests;
  for (const auto& [sequence, request] : bySequence) requests.push_back(*request);
  return requests;
}

}  // namespace velmar

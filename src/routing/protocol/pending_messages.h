// The requests that the routing server has yet to answer. The Krovan processor owns them, on the client thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmar {

enum class TPendingKind : std::uint8_t { pkRouting, pkTradeHistory, pkDumbarTask };
// Whose answer it is. Dumbar numbers its messages apart from the brokers and the wallets.
enum class TAnswerKind : std::uint8_t { akRouting, akDumbar };

struct TPendingMessage {
  std::int64_t nMsgID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccount;  // empty, here or in the answer, matches any account
  TPendingKind mtType{};
  std::int64_t nTimeStamp = 0;  // GetNanoTickCount of the request, or of its last partial answer
};

// A request as it is recorded: its account is copied into the list.
struct TNewPendingMessage {
  std::int64_t nMsgID = 0;
  std::int32_t nBrokerID = 0;
  std::string_view strAccount;
  TPendingKind mtType{};
  std::int64_t nTimeStamp = 0;
};

class TPendingMessageList {
 public:
  // A request that is pending already is replaced in its place.
  void Add(const TNewPendingMessage& request);
  // Null when the answer is to no pending request.
  TPendingMessage* Find(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind, std::int64_t nMsgID);
  bool Remove(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind, std::int64_t nMsgID);
  void Clear() { m_dctRequests.clear(); }

  bool IsEmpty() const { return m_dctRequests.empty(); }
  std::vector<TPendingMessage> OldestFirst() const;

 private:
  struct TPendingMessageKey {
    std::int64_t nMsgID;
    std::int32_t nBrokerID;
    TAnswerKind Kind;
    bool operator==(const TPendingMessageKey&) const = default;
  };
  struct TKeyHash {
    std::size_t operator()(const TPendingMessageKey& key) const;
  };
  struct TEntry {
    TPendingMessage Request;
    std::uint64_t nSequence;
  };
  using TRequests = std::unordered_multimap<TPendingMessageKey, TEntry, TKeyHash>;

  TRequests::iterator Locate(const TPendingMessageKey& key, std::string_view strAccount);

  TRequests m_dctRequests;
  // The node of the last answered request, which the next new request takes: a request and its answer then cost
  // the heap nothing.
  TRequests::node_type m_SpareNode;
  std::uint64_t m_nNextSequence = 0;
};

}  // namespace velmar

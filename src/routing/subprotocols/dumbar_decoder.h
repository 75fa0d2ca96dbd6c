// The algorithmic-task and care-order service on the routing connection: it builds every request to the Dumbar server
// and decodes its answers. The Krovan client processor owns one and uses it on its client thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/routing/algo_requests.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

class TKrovanClientProcessor;

class TDumbarProtocolDecoder {
 public:
  explicit TDumbarProtocolDecoder(TKrovanClientProcessor& parent) : m_Parent(parent) {}

  // A whole frame of outer id 12.
  void ProcessDumbarMessage(TByteSpan frame);
  // A service-state frame of the Dumbar services.
  void ProcessProtocolMessage(TByteSpan frame);
  // Downloads in progress are lost with the connection.
  void Disconnect() { m_lstBrokers.clear(); }

  // 0 until the broker's service has reported its state.
  std::uint8_t ProtocolVersion(std::int32_t nBrokerID) const;

 private:
  // What one account has received of its history and event downloads.
  struct AccountDecodingRec {
    std::vector<TTaskRec> lstTaskToday;  // closed on the server's day, or still open
    std::vector<TTaskRec> lstTaskHistory;
    std::vector<AlgoTaskEventDesc> lstTaskEvents;
    std::vector<TCareRec> lstCareToday;
    std::vector<TCareRec> lstCareHistory;
  };
  struct BrokerDecodingRec {
    std::int32_t nBrokerID = 0;
    std::map<std::string, AccountDecodingRec> dctAccounts;  // by account id
    std::uint8_t nProtocolVersion = 0;
  };
  enum class THistoryKind : std::uint8_t { Tasks, Cares };

  BrokerDecodingRec& GetBrokerDecodingRec(std::int32_t nBrokerID);
  void Dispatch(std::int32_t nBrokerID, std::uint8_t innerType, TKrovanReader& in);
  void ProcessDumbarLoginResult(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarMessageResult(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarTask(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarTaskStatus(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarTaskHistoryResult(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarTaskEvents(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarCare(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarCareHistoryResult(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarCareStatus(std::int32_t nBrokerID, TKrovanReader& in);
  void ProcessDumbarTaskValidResult(std::int32_t nBrokerID, TKrovanReader& in);
  KrovanTaskHistoryListRec TakeHistory(std::int32_t nBrokerID, const std::string& strAccountID, THistoryKind kind);
  bool ClosedToday(TDateTime dtClose) const;

  TKrovanClientProcessor& m_Parent;
  std::vector<BrokerDecodingRec> m_lstBrokers;
};

}  // namespace velmar

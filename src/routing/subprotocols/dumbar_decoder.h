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

  // Each writes one frame at the start of the buffer and gives its length, or 0 (logged) for a request that the frame
  // cannot express. They keep no state.
  std::size_t BuildNewTaskParticipativaPacket(TFrameBuffer buffer, const TTaskRec& task) const;
  std::size_t BuildNewDumbarSpreadPacket(TFrameBuffer buffer, const TTaskRec& task) const;
  std::size_t BuildNewTaskCustomPacket(TFrameBuffer buffer, const TTaskRec& task) const;
  std::size_t BuildCancelDumbarTaskPacket(TFrameBuffer buffer, const TaskChangeState& change) const;
  std::size_t BuildPauseDumbarTaskPacket(TFrameBuffer buffer, const TaskChangeState& change) const;
  std::size_t BuildTaskHistoryPacket(TFrameBuffer buffer, const TTaskHistoryRequest& request) const;
  std::size_t BuildCareHistoryPacket(TFrameBuffer buffer, const TTaskHistoryRequest& request) const;
  std::size_t BuildFixAttachmentPacket(TFrameBuffer buffer, const TFixAttachmentParams& params) const;
  std::size_t BuildEventRequestPacket(TFrameBuffer buffer, const AlgoTaskEventRequestDesc& request) const;
  std::size_t BuildCareActionPacket(TFrameBuffer buffer, const TCareActionRec& action) const;
  std::size_t BuildNewCarePacket(TFrameBuffer buffer, const TCareRec& care) const;
  std::size_t BuildCareManualFillPacket(TFrameBuffer buffer, const TCareManualFillRec& fill) const;
  std::size_t BuildDumbarCashActionPacket(TFrameBuffer buffer, const TCashCarryActionRec& action) const;
  std::size_t BuildValidateDumbarTaskPacket(TFrameBuffer buffer, const TTaskValidateRec& validate) const;
  std::size_t BuildDumbarManualOrderPacket(TFrameBuffer buffer, const TNewManualOrderRec& order) const;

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

// The bodies of tasks and care orders, from the reader's position on. A block that is longer or shorter than what
// this client reads is realigned to its stated end and logged.
void DecodeDumbarTask(TKrovanReader& in, TTaskRec& task);
void DecodeDumbarTaskStatus(TKrovanReader& in, TTaskRec& task);
void DecodeDumbarCare(TKrovanReader& in, TCareRec& care);
void DecodeDumbarCareStatus(TKrovanReader& in, TCareRec& care);

// The spread strategies that cross a buyer and a seller.
bool IsCrossSpreadStrategy(TSpreadStrategyType strategy);

}  // namespace velmar

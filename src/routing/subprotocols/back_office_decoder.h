// The broker's back office on the routing connection: custody, registration data, brokerage notes, statements,
// balances, earnings, leverage and position settings. The Krovan processor owns one and uses it on its client thread:
// the Process operations take the server's frames and hand every finished reply to the routing manager, which then
// owns it. The requests are in back_office_requests.h.
//
// A reply that the server sends in several packets is collected per broker and account until its last packet. A body
// whose counts or lengths run past its frame is logged and dropped, adds nothing to what is being collected, and
// leaves the connection up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/safe_post.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/protocol/message_histogram.h"
#include "routing/subprotocols/subprotocol_inner_types.h"

namespace velmar {

class TKrovanClientProcessor;
struct KrovanBalanceReturnMsgRec;
struct KrovanNotasReturnRec;
struct TKrovanExtratoCCReturnRec;

class TBackOfficeProtocolDecoder {
 public:
  explicit TBackOfficeProtocolDecoder(TKrovanClientProcessor& parent);
  ~TBackOfficeProtocolDecoder();

  // A frame of outer id 7: the broker id, the inner type and the body.
  void ProcessBackOfficeMessage(TByteSpan frame);
  // A frame of outer id 4 that carries the state of the back-office service.
  void ProcessProtocolMessage(TByteSpan frame);

  // Forgets every reply half received. The balance that waits for its events and the statistics stay.
  void Disconnect() { ClearData(); }
  void ClearData();

  // NoWindow while there is no routing manager.
  TWindowHandle RoutingManagerHandle() const;
  // By inner type; the Krovan processor prints and clears it.
  TMessageHistogram& Histogram() { return m_MsgTimeHistogram; }

 private:
  struct AccountDecodingRec;
  struct BrokerDecodingRec;
  struct TInnerDecoder;
  // The decoder of one inner type. The reader holds the body without its end byte.
  using TDecode = void(std::int32_t nBrokerID, TKrovanReader& in);

  static const TInnerDecoder* FindInnerDecoder(TKrovanBackOfficeMessage innerType);
  BrokerDecodingRec& GetBrokerDecoding(std::int32_t nBrokerID);
  AccountDecodingRec& GetAccountDecoding(std::int32_t nBrokerID, const std::string& strAccountID);
  void Post(TMessageID id, auto&&... payload) const {
    SafePostMessage(RoutingManagerHandle(), id, std::forward<decltype(payload)>(payload)...);
  }

  // Accounts, custody, leverage, exposure and position settings.
  TDecode ProcessBackOfficeErrorMessageResult, ProcessPositionList, ProcessBackOfficeInfo, ProcessBackOfficeAccountInfo,
      ProcessBackOfficeAccountInfoHistory, ProcessTitulosTesouro, ProcessRLPConfirmationRequest, ProcessAccountLeverage,
      ProcessAccountExposure, ProcessTarnisExtrato, ProcessPositionModeChange, ProcessAccountConfig,
      ProcessGenericPacketResult;

  // Brokerage notes.
  KrovanNotasReturnRec& GetReceivingNotas(std::int32_t nBrokerID, const std::string& strAccountID);
  void PostReceivingNotas(std::int32_t nBrokerID, const std::string& strAccountID);
  template <class Nota, class List, class Add>
  void CollectNotas(std::int32_t nBrokerID, const std::string& strAccountID, std::vector<Nota>& notas, List list,
                    Add add, std::int64_t nMessageID, bool bPost);
  template <class Decode, class List, class Add>
  void ProcessNotasNew(std::int32_t nBrokerID, TKrovanReader& in, Decode decode, List list, Add add);
  template <class Decode, class List, class Add>
  void ProcessNoteLines(std::int32_t nBrokerID, TKrovanReader& in, Decode decode, List list, Add add);
  TDecode ProcessNotasListResult, ProcessBMFNotas, ProcessBovespaNotas, ProcessBMFNotasNew, ProcessBovespaNotasNew,
      ProcessBovespaNoteLines, ProcessBMFNoteLines;

  // Statements, balances, earnings, brokerage volumes and the broker's letterhead.
  TKrovanExtratoCCReturnRec& ReceivingStatement(std::int32_t nBrokerID, const std::string& strAccountID);
  void PostStatement(std::int32_t nBrokerID, const std::string& strAccountID);
  TDecode ProcessBackOfficeExtratoCCResult, ProcessBackOfficeExtratoCCNewResult, ProcessFinancialBalanceResult,
      ProcessFinancialBalanceEvents, ProcessFinancialBalanceHistory, ProcessProventosResult, ProcessCorretagemResult,
      ProcessBrokerInfoResult;

  TKrovanClientProcessor& m_Parent;
  std::vector<std::unique_ptr<BrokerDecodingRec>> m_lstBrokers;
  // The balance that waits for its list of events; a disconnection leaves it.
  std::unique_ptr<KrovanBalanceReturnMsgRec> m_BalanceMsg;
  TMessageHistogram m_MsgTimeHistogram;
};

}  // namespace velmar

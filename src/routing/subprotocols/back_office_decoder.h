// The broker's back office on the routing connection: custody, registration data, brokerage notes, statements,
// balances, earnings, leverage and position settings. The Krovan processor owns one and uses it on its client thread:
// the Build operations write the requests, the Process operations take the server's frames and hand every finished
// reply to the routing manager, which then owns it.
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
struct ConfirmationRec;
struct KrovanBackOfficeAccountRec;
struct KrovanBackOfficeNewPositionRec;
struct KrovanBalanceReturnMsgRec;
struct KrovanBalanceRequestRec;
struct KrovanCorretagemRequestRec;
struct KrovanExtratoRequest;
struct KrovanNotasListRequestRec;
struct KrovanNotasReturnRec;
struct TKrovanExtratoCCReturnRec;
struct KrovanNotasRequestRec;
struct KrovanProventosRequestRec;
struct TAccountTransfer;
struct TKrovanBrokerInfoRequestRec;
struct TLeverageChangeRequest;
struct TPositionModeRequest;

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

  // The requests, each one whole frame of outer id 5, its length returned. A request that does not fit its buffer is
  // logged and not built: the result is 0. A text of more than 255 bytes goes with its length modulo 256 and that
  // many bytes, except in the position-mode and configuration requests, where it is an EEncodeOverflow.
  static std::size_t BuildNotasListRequestPacket(TFrameBuffer buffer, const KrovanNotasListRequestRec& request);
  static std::size_t BuildExtratoCCRequestPacket(TFrameBuffer buffer, const KrovanNotasRequestRec& request);
  static std::size_t BuildBalanceRequestPacket(TFrameBuffer buffer, const KrovanBalanceRequestRec& request);
  static std::size_t BuildProventosRequestPacket(TFrameBuffer buffer, const KrovanProventosRequestRec& request);
  static std::size_t BuildCorretagemRequestPacket(TFrameBuffer buffer, const KrovanCorretagemRequestRec& request);
  static std::size_t BuildBackOfficeAccountRequestPacket(TFrameBuffer buffer,
                                                         const KrovanBackOfficeAccountRec& request);
  static std::size_t BuildConfirmRLPPacket(TFrameBuffer buffer, const ConfirmationRec& answer);
  static std::size_t BuildNewSubscribePosition(TFrameBuffer buffer, const KrovanBackOfficeNewPositionRec& request);
  static std::size_t BuildLeverageChangeRequest(TFrameBuffer buffer, const TLeverageChangeRequest& request);
  static std::size_t BuildAccounTransferRequest(TFrameBuffer buffer, const TAccountTransfer& request);
  static std::size_t BuildTarnisExtratoRequest(TFrameBuffer buffer, const KrovanExtratoRequest& request);
  static std::size_t BuildPositionModeChange(TFrameBuffer buffer, const TPositionModeRequest& request);
  static std::size_t BuildAccountConfigRequest(TFrameBuffer buffer, const TPositionModeRequest& request);
  static std::size_t BuildNotasRequestPacket(TFrameBuffer buffer, const KrovanNotasRequestRec& request);
  static std::size_t BuildBrokerInfoRequestPacket(TFrameBuffer buffer, const TKrovanBrokerInfoRequestRec& request);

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

  // back_office_accounts.cpp
  TDecode ProcessBackOfficeErrorMessageResult, ProcessPositionList, ProcessBackOfficeInfo, ProcessBackOfficeAccountInfo,
      ProcessBackOfficeAccountInfoHistory, ProcessTitulosTesouro, ProcessRLPConfirmationRequest, ProcessAccountLeverage,
      ProcessAccountExposure, ProcessTarnisExtrato, ProcessPositionModeChange, ProcessAccountConfig,
      ProcessGenericPacketResult;

  // back_office_notes.cpp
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

  // back_office_statements.cpp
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

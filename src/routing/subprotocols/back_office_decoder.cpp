// The decoder's state, the service state and the dispatch by inner type.
#include "core/guarded.h"
#include "core/messages.h"
#include "logging/silent_error.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/subprotocols/back_office_state.h"

namespace velmar {

struct TBackOfficeProtocolDecoder::TInnerDecoder {
  std::uint8_t nInnerType;
  TDecode TBackOfficeProtocolDecoder::*Decode;
  std::string_view strName;  // where a body that does not hold together is reported
};

auto TBackOfficeProtocolDecoder::FindInnerDecoder(std::uint8_t innerType) -> const TInnerDecoder* {
  using TDecoder = TBackOfficeProtocolDecoder;
  // The oldest layout of the Bovespa notes (104) is no longer decoded.
  static constexpr TInnerDecoder c_arDecoders[] = {
      {2, &TDecoder::ProcessBackOfficeErrorMessageResult,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeErrorMessageResult"},
      {100, &TDecoder::ProcessPositionList, "TBackOfficeProtocolDecoder.ProcessPositionList"},
      {101, &TDecoder::ProcessBackOfficeInfo, "TBackOfficeProtocolDecoder.ProcessBackOfficeInfo"},
      {102, &TDecoder::ProcessNotasListResult, "TBackOfficeProtocolDecoder.ProcessNotasListResult"},
      {103, &TDecoder::ProcessBMFNotas, "TBackOfficeProtocolDecoder.ProcessBMFNotas"},
      {105, &TDecoder::ProcessBackOfficeExtratoCCResult, "TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCResult"},
      {106, &TDecoder::ProcessFinancialBalanceResult, "TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult"},
      {107, &TDecoder::ProcessProventosResult, "TBackOfficeProtocolDecoder.ProcessProventosResult"},
      {108, &TDecoder::ProcessCorretagemResult, "TBackOfficeProtocolDecoder.ProcessCorretagemResult"},
      {109, &TDecoder::ProcessBackOfficeAccountInfo, "TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfo"},
      {110, &TDecoder::ProcessTitulosTesouro, "TBackOfficeProtocolDecoder.ProcessTitulosTesouro"},
      {114, &TDecoder::ProcessRLPConfirmationRequest, "TBackOfficeProtocolDecoder.ProcessRLPConfirmationRequest"},
      {122, &TDecoder::ProcessAccountLeverage, "TBackOfficeProtocolDecoder.ProcessAccountLeverage"},
      {124, &TDecoder::ProcessAccountExposure, "TBackOfficeProtocolDecoder.ProcessAccountExposure"},
      {125, &TDecoder::ProcessTarnisExtrato, "TBackOfficeProtocolDecoder.ProcessTarnisExtrato"},
      {126, &TDecoder::ProcessPositionModeChange, "TBackOfficeProtocolDecoder.ProcessPositionModeChange"},
      {127, &TDecoder::ProcessAccountConfig, "TBackOfficeProtocolDecoder.ProcessAccountConfig"},
      {128, &TDecoder::ProcessGenericPacketResult, "TBackOfficeProtocolDecoder.ProcessGenericPacketResult"},
      {131, &TDecoder::ProcessFinancialBalanceHistory, "TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistory"},
      {134, &TDecoder::ProcessBackOfficeAccountInfoHistory,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfoHistory"},
      {135, &TDecoder::ProcessBovespaNotas, "TBackOfficeProtocolDecoder.ProcessBovespaNotas"},
      {136, &TDecoder::ProcessFinancialBalanceEvents, "TBackOfficeProtocolDecoder.ProcessFinancialBalanceEvents"},
      {137, &TDecoder::ProcessBMFNotasNew, "TBackOfficeProtocolDecoder.ProcessBMFNotasNew"},
      {138, &TDecoder::ProcessBovespaNotasNew, "TBackOfficeProtocolDecoder.ProcessBovespaNotasNew"},
      {139, &TDecoder::ProcessBovespaNoteLines, "TBackOfficeProtocolDecoder.ProcessBovespaNoteLines"},
      {140, &TDecoder::ProcessBMFNoteLines, "TBackOfficeProtocolDecoder.ProcessBMFNoteLines"},
      {141, &TDecoder::ProcessBackOfficeExtratoCCNewResult,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCNewResult"},
      {142, &TDecoder::ProcessBrokerInfoResult, "TBackOfficeProtocolDecoder.ProcessBrokerInfoResult"},
  };
  return FindByInnerType(c_arDecoders, innerType);
}

TBackOfficeProtocolDecoder::TBackOfficeProtocolDecoder(TKrovanClientProcessor& parent) : m_Parent(parent) {}

TBackOfficeProtocolDecoder::~TBackOfficeProtocolDecoder() = default;

void TBackOfficeProtocolDecoder::ClearData() { m_lstBrokers.clear(); }

TWindowHandle TBackOfficeProtocolDecoder::RoutingManagerHandle() const { return m_Parent.RoutingManagerHandle(); }

auto TBackOfficeProtocolDecoder::GetBrokerDecoding(std::int32_t nBrokerID) -> BrokerDecodingRec& {
  return BrokerDecoding(m_lstBrokers, nBrokerID);
}

auto TBackOfficeProtocolDecoder::GetAccountDecoding(std::int32_t nBrokerID, const std::string& strAccountID)
    -> AccountDecodingRec& {
  return AccountDecoding(GetBrokerDecoding(nBrokerID).dctAccounts, strAccountID);
}

void TBackOfficeProtocolDecoder::ProcessBackOfficeMessage(TByteSpan frame) {
  const TStopwatch watch;
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  std::uint16_t nBrokerID = 0;
  std::uint8_t innerType = 0;
  if (!in.Holds(sizeof nBrokerID + sizeof innerType)) return;
  in.Fields(nBrokerID, innerType);
  if (const TInnerDecoder* decoder = FindInnerDecoder(innerType)) {
    Guarded(decoder->strName, [&] { (this->*decoder->Decode)(nBrokerID, in); });
  }
  m_MsgTimeHistogram.Add(innerType, watch.ElapsedNanos(), frame.size());
}

void TBackOfficeProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const KrovanConnectionStateRec state = DecodeConnectionState(frame);
  GetBrokerDecoding(state.nBrokerID);
  if (ReconnectWithoutVersion(state, m_Parent, "Serviço")) return;
  Post(WM_BACKOFFICE_CONNECTION_STATE, state.nBrokerID, state.State);
}

}  // namespace velmar

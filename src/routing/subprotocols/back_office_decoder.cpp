// The decoder's state, the service state and the dispatch by inner type.
#include "core/guarded.h"
#include "core/messages.h"
#include "logging/silent_error.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/subprotocols/back_office_state.h"

namespace velmar {

struct TBackOfficeProtocolDecoder::TInnerDecoder {
  TKrovanBackOfficeMessage nInnerType;
  TDecode TBackOfficeProtocolDecoder::*Decode;
  std::string_view strName;  // where a body that does not hold together is reported
};

auto TBackOfficeProtocolDecoder::FindInnerDecoder(TKrovanBackOfficeMessage innerType) -> const TInnerDecoder* {
  using TDecoder = TBackOfficeProtocolDecoder;
  using enum TKrovanBackOfficeMessage;
  // The oldest layout of the Bovespa notes is no longer decoded.
  static constexpr TInnerDecoder c_arDecoders[] = {
      {MsgBackOfficeErrorMessageResult, &TDecoder::ProcessBackOfficeErrorMessageResult,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeErrorMessageResult"},
      {MsgBackOfficePositionList, &TDecoder::ProcessPositionList, "TBackOfficeProtocolDecoder.ProcessPositionList"},
      {MsgBackOfficeInfo, &TDecoder::ProcessBackOfficeInfo, "TBackOfficeProtocolDecoder.ProcessBackOfficeInfo"},
      {MsgBackOfficeNotasListResult, &TDecoder::ProcessNotasListResult,
       "TBackOfficeProtocolDecoder.ProcessNotasListResult"},
      {MsgBackOfficeNotasBMFResult, &TDecoder::ProcessBMFNotas, "TBackOfficeProtocolDecoder.ProcessBMFNotas"},
      {MsgBackOfficeExtratoCCResult, &TDecoder::ProcessBackOfficeExtratoCCResult,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCResult"},
      {MsgBackOfficeBalanceResult, &TDecoder::ProcessFinancialBalanceResult,
       "TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult"},
      {MsgBackOfficeProventosResult, &TDecoder::ProcessProventosResult,
       "TBackOfficeProtocolDecoder.ProcessProventosResult"},
      {MsgBackOfficeCorretagemResult, &TDecoder::ProcessCorretagemResult,
       "TBackOfficeProtocolDecoder.ProcessCorretagemResult"},
      {MsgBackOfficeAccountInfoResult, &TDecoder::ProcessBackOfficeAccountInfo,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfo"},
      {MsgBackOfficeTitulosTesouro, &TDecoder::ProcessTitulosTesouro,
       "TBackOfficeProtocolDecoder.ProcessTitulosTesouro"},
      {MsgBackOfficeRLPConfirmationRequest, &TDecoder::ProcessRLPConfirmationRequest,
       "TBackOfficeProtocolDecoder.ProcessRLPConfirmationRequest"},
      {MsgBackOfficeAccountLeverageResult, &TDecoder::ProcessAccountLeverage,
       "TBackOfficeProtocolDecoder.ProcessAccountLeverage"},
      {MsgBackOfficeAccountExposureResult, &TDecoder::ProcessAccountExposure,
       "TBackOfficeProtocolDecoder.ProcessAccountExposure"},
      {MsgBackOfficeTarnisExtrato, &TDecoder::ProcessTarnisExtrato, "TBackOfficeProtocolDecoder.ProcessTarnisExtrato"},
      {MsgBackOfficePositionModeResult, &TDecoder::ProcessPositionModeChange,
       "TBackOfficeProtocolDecoder.ProcessPositionModeChange"},
      {MsgBackOfficeAccountConfigResult, &TDecoder::ProcessAccountConfig,
       "TBackOfficeProtocolDecoder.ProcessAccountConfig"},
      {MsgBackOfficeGenericPacketResult, &TDecoder::ProcessGenericPacketResult,
       "TBackOfficeProtocolDecoder.ProcessGenericPacketResult"},
      {MsgBackOfficeBalanceHistoryResult, &TDecoder::ProcessFinancialBalanceHistory,
       "TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistory"},
      {MsgBackOfficeAccountInfoHistory, &TDecoder::ProcessBackOfficeAccountInfoHistory,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfoHistory"},
      {BovespaNotas, &TDecoder::ProcessBovespaNotas, "TBackOfficeProtocolDecoder.ProcessBovespaNotas"},
      {FinancialBalanceEvents, &TDecoder::ProcessFinancialBalanceEvents,
       "TBackOfficeProtocolDecoder.ProcessFinancialBalanceEvents"},
      {BMFNotasNew, &TDecoder::ProcessBMFNotasNew, "TBackOfficeProtocolDecoder.ProcessBMFNotasNew"},
      {BovespaNotasNew, &TDecoder::ProcessBovespaNotasNew, "TBackOfficeProtocolDecoder.ProcessBovespaNotasNew"},
      {BovespaNoteLines, &TDecoder::ProcessBovespaNoteLines, "TBackOfficeProtocolDecoder.ProcessBovespaNoteLines"},
      {BMFNoteLines, &TDecoder::ProcessBMFNoteLines, "TBackOfficeProtocolDecoder.ProcessBMFNoteLines"},
      {BackOfficeExtratoCCNewResult, &TDecoder::ProcessBackOfficeExtratoCCNewResult,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCNewResult"},
      {BrokerInfoResult, &TDecoder::ProcessBrokerInfoResult, "TBackOfficeProtocolDecoder.ProcessBrokerInfoResult"},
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

// A message of the back office:
//    0  byte     STX
//    1  byte     outer id
//    2  uint16   length of the whole frame
//    4  uint16   broker id
//    6  byte     inner type, TKrovanBackOfficeMessage
//    7           the body, and the ETX
// A frame too short for the broker and the type is dropped.
void TBackOfficeProtocolDecoder::ProcessBackOfficeMessage(TByteSpan frame) {
  const TStopwatch watch;
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  std::uint16_t nBrokerID = 0;
  TKrovanBackOfficeMessage innerType{};
  if (!in.Holds(sizeof nBrokerID + sizeof innerType)) return;
  in.Fields(nBrokerID, innerType);
  if (const TInnerDecoder* decoder = FindInnerDecoder(innerType)) {
    Guarded(decoder->strName, [&] { (this->*decoder->Decode)(nBrokerID, in); });
  }
  m_MsgTimeHistogram.Add(Ord(innerType), watch.ElapsedNanos(), frame.size());
}

// The state of a broker's back-office service, as DecodeConnectionState reads it.
void TBackOfficeProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const KrovanConnectionStateRec state = DecodeConnectionState(frame);
  GetBrokerDecoding(state.nBrokerID);
  if (ReconnectWithoutVersion(state, m_Parent, "Serviço")) return;
  Post(WM_BACKOFFICE_CONNECTION_STATE, state.nBrokerID, state.State);
}

}  // namespace velmar

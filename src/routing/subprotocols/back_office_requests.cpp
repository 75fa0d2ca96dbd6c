// The requests to a broker's back office. Each is a frame of outer id 5 whose header carries the request id twice.
#include "routing/subprotocols/back_office_requests.h"

#include "logging/log.h"
#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_records.h"
#include "platform/encodings.h"
#include "platform/text.h"
#include "routing/subprotocols/subprotocol_inner_types.h"

namespace velmar {
namespace {

constexpr std::uint8_t MsgToKrovanBackOfficeRequest = 5;

// The head of a back-office request:
//    0  byte     STX
//    1  byte     outer id 5
//    2  uint16   length of the whole frame
//    4  uint16   broker id, its low 16 bits
//    6  int64    request id
//   14  byte     inner type, TKrovanBackOfficeRequest
//   15  int64    the request id again
//   23           the body, and the ETX
// A "wrapped" text below is its ANSI bytes behind a one-byte length, cut to the length modulo 256 (Wrapped).
class TBackOfficeRequest : public TKrovanWriter {
 public:
  TBackOfficeRequest(TFrameBuffer buffer, TKrovanBackOfficeRequest innerType, std::int64_t nBrokerID,
                     std::int64_t nRequestID)
      : TKrovanWriter(buffer, MsgToKrovanBackOfficeRequest) {
    Fields(As<std::uint16_t>(nBrokerID), nRequestID, innerType, nRequestID);
  }
};

// The server reads a text of more than 255 bytes as its length modulo 256 and that many bytes, so that is what goes.
// The result is the text whose Latin-1 form is those bytes.
std::string Wrapped(std::string_view text) {
  std::string bytes = Utf8ToAnsi(text);
  bytes.resize(bytes.size() % 256);
  return Latin1ToUtf8(bytes);
}

struct TWrappedText {
  std::string strText;
};

auto WireText(const TWrappedText& text) { return InForm(text.strText, Str8); }

// A request that does not fit its buffer is not sent in part.
std::size_t Built(std::string_view encoder, auto write) {
  try {
    return write();
  } catch (const EEncodeOverflow&) {
    AppendLogError("TBackOfficeProtocolDecoder.{} : the request does not fit its buffer", encoder);
    return 0;
  }
}

}  // namespace

// The list of an account's brokerage notes:
//   account            str8     wrapped
//   version            int32    4
std::size_t TBackOfficeRequests::BuildNotasListRequestPacket(TFrameBuffer buffer,
                                                             const KrovanNotasListRequestRec& request) {
  return Built("BuildNotasListRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::NotasList, request.nBrokerID, request.nMessageID)
        .Fields(WireText(account), std::int32_t{4})
        .Finish();
  });
}

// An account's statement:
//   account            str8     wrapped
//   date               double   a date-time
//   version            int32    as the caller gives it
//   statement kind     byte     TExtratoType
//   exchange           byte     as it stands
//   final date         double   a date-time
std::size_t TBackOfficeRequests::BuildExtratoCCRequestPacket(TFrameBuffer buffer,
                                                             const KrovanNotasRequestRec& request) {
  return Built("BuildExtratoCCRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::ExtratoCC, request.nBrokerID, request.nMessageID)
        .Fields(WireText(account), request.dtDate, request.nVersion, request.nExtratoType, request.nBolsa,
                request.dtDataFinal)
        .Finish();
  });
}

// An account's balance:
//   account            str8     wrapped
//   version            byte     1
std::size_t TBackOfficeRequests::BuildBalanceRequestPacket(TFrameBuffer buffer,
                                                           const KrovanBalanceRequestRec& request) {
  return Built("BuildBalanceRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::Balance, request.nBrokerID, request.nMessageID)
        .Fields(WireText(account), std::uint8_t{1})
        .Finish();
  });
}

// An account's earnings:
//   account            str8     wrapped
std::size_t TBackOfficeRequests::BuildProventosRequestPacket(TFrameBuffer buffer,
                                                             const KrovanProventosRequestRec& request) {
  return Built("BuildProventosRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::Proventos, request.nBrokerID, request.nMessageID)
        .Fields(WireText(account))
        .Finish();
  });
}

// The brokerage fees over a period:
//   start, end         double each   date-times
std::size_t TBackOfficeRequests::BuildCorretagemRequestPacket(TFrameBuffer buffer,
                                                              const KrovanCorretagemRequestRec& request) {
  return Built("BuildCorretagemRequestPacket", [&] {
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::Corretagem, request.nBrokerID, request.nMessageID)
        .Fields(request.dtStartDate, request.dtEndDate)
        .Finish();
  });
}

// An account's back-office details: the layout of BuildProventosRequestPacket.
std::size_t TBackOfficeRequests::BuildBackOfficeAccountRequestPacket(TFrameBuffer buffer,
                                                                     const KrovanBackOfficeAccountRec& request) {
  return Built("BuildBackOfficeAccountRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::BackOfficeAccount, request.nBrokerID,
                              request.nMessageID)
        .Fields(WireText(account))
        .Finish();
  });
}

// The user's answer to a question of the back office:
//   account            str8     wrapped
//   result id          str8     wrapped, the question's
//   confirmed          byte
std::size_t TBackOfficeRequests::BuildConfirmRLPPacket(TFrameBuffer buffer, const ConfirmationRec& answer) {
  return Built("BuildConfirmRLPPacket", [&] {
    const TWrappedText account{Wrapped(answer.strAccount)};
    const TWrappedText resultID{Wrapped(answer.strResultID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::ConfirmRLP, answer.nBrokerID, answer.nMessageID)
        .Fields(WireText(account), WireText(resultID), answer.bConfirm)
        .Finish();
  });
}

// The positions of an account, and their updates:
//   subscribe          byte
//   account            str8     wrapped
std::size_t TBackOfficeRequests::BuildNewSubscribePosition(TFrameBuffer buffer,
                                                           const KrovanBackOfficeNewPositionRec& request) {
  const std::size_t size = Built("BuildNewSubscribePosition", [&] {
    const TWrappedText account{Wrapped(request.strAccount)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::NewSubscribePosition, request.nBrokerID,
                              request.nMessageID)
        .Fields(request.bSubscribe, WireText(account))
        .Finish();
  });
  AppendLogRoteamento(
      "TBackOfficeProtocolDecoder.BuildNewSubscribePosition : CorretoraID={} | Account={} | Subscribe={} | MsgID={}",
      request.nBrokerID, request.strAccount, BoolToStr(request.bSubscribe), request.nMessageID);
  return size;
}

// A change of an asset's leverage:
//   version            int32    2
//   account            str8     wrapped
//   ticker             str8     wrapped, as it stands
//   exchange           byte     a blank for none
//   buy leverage       int32    its whole part
//   margin type        byte     TMarginType
//   position mode      byte     TPositionMode
//   buy leverage       double
//   sell leverage      double
std::size_t TBackOfficeRequests::BuildLeverageChangeRequest(TFrameBuffer buffer,
                                                            const TLeverageChangeRequest& request) {
  return Built("BuildLeverageChangeRequest", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    const TWrappedText ticker{Wrapped(request.AssetID.strTicker)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::LeverageChange, request.nBrokerID, request.nRequestID)
        .Fields(std::int32_t{2}, WireText(account), WireText(ticker), ExchangeOrBlank(request.AssetID.nBolsa),
                static_cast<std::int32_t>(Trunc(request.dLeverBuy)), request.mtMargin, request.pmPosition,
                request.dLeverBuy, request.dLeverSell)
        .Finish();
  });
}

// A transfer of an asset between an account's exchanges:
//   version            int32    1
//   account            str8     wrapped
//   from exchange      byte
//   to exchange        byte
//   ticker             str8     wrapped
//   quantity           int64
std::size_t TBackOfficeRequests::BuildAccounTransferRequest(TFrameBuffer buffer, const TAccountTransfer& request) {
  return Built("BuildAccounTransferRequest", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    const TWrappedText ticker{Wrapped(request.strTicker)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::AccountTransfer, request.nBrokerID, request.nMessageID)
        .Fields(std::int32_t{1}, WireText(account), request.SourceExchange, request.DestExchange, WireText(ticker),
                request.nQtd)
        .Finish();
  });
}

// An account's statement over a period, under the caller's 32-bit request id, which the head widens with its sign:
//   version            int32    0
//   account            str8     wrapped
//   start, end         double each   date-times
//   request id         int32
std::size_t TBackOfficeRequests::BuildTarnisExtratoRequest(TFrameBuffer buffer, const KrovanExtratoRequest& request) {
  return Built("BuildTarnisExtratoRequest", [&] {
    const TWrappedText account{Wrapped(request.strAccount)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::TarnisExtrato, request.nBrokerID,
                              std::int64_t{request.nRequestID})
        .Fields(std::int32_t{0}, WireText(account), request.dtStartDate, request.dtFinalDate, request.nRequestID)
        .Finish();
  });
}

// These two refuse a text that its length byte cannot hold, and the caller hears of it.
//
// A change of an account's position mode:
//   version            int32    0
//   account            str8
//   ticker             str8
//   exchange           byte     as it stands
//   position mode      byte     TPositionMode
std::size_t TBackOfficeRequests::BuildPositionModeChange(TFrameBuffer buffer, const TPositionModeRequest& request) {
  return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::PositionModeChange, request.nBrokerID, request.nMessageID)
      .Fields(std::int32_t{0}, request.strAccountID, request.strTicker, request.nBolsa, request.pmPositionMode)
      .Finish();
}

// An account's configuration: the layout of BuildPositionModeChange without the position mode.
std::size_t TBackOfficeRequests::BuildAccountConfigRequest(TFrameBuffer buffer, const TPositionModeRequest& request) {
  return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::AccountConfig, request.nBrokerID, request.nMessageID)
      .Fields(std::int32_t{0}, request.strAccountID, request.strTicker, request.nBolsa)
      .Finish();
}

// An account's brokerage notes of a day:
//   version            int32    4
//   account            str8     wrapped
//   exchange           byte     as it stands
//   date               double   a date-time
std::size_t TBackOfficeRequests::BuildNotasRequestPacket(TFrameBuffer buffer, const KrovanNotasRequestRec& request) {
  return Built("BuildNotasRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::Notas, request.nBrokerID, request.nMessageID)
        .Fields(std::int32_t{4}, WireText(account), request.nBolsa, request.dtDate)
        .Finish();
  });
}

// The broker's details:
//   version            int32    1
//   no account         int32    0
std::size_t TBackOfficeRequests::BuildBrokerInfoRequestPacket(TFrameBuffer buffer,
                                                              const TKrovanBrokerInfoRequestRec& request) {
  return Built("BuildBrokerInfoRequestPacket", [&] {
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::BrokerInfo, request.nBrokerID, request.nMessageID)
        .Fields(std::int32_t{1}, std::int32_t{0})
        .Finish();
  });
}

}  // namespace velmar

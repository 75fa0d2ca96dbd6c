// The requests to a broker's back office. Each is a frame of outer id 5 whose header carries the request id twice.
#include "logging/log.h"
#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_records.h"
#include "platform/encodings.h"
#include "platform/text.h"
#include "routing/subprotocols/back_office_decoder.h"

namespace velmar {
namespace {

constexpr std::uint8_t MsgToKrovanBackOfficeRequest = 5;

// The broker's low 16 bits, the request id, the inner type and the request id again.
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

std::size_t TBackOfficeProtocolDecoder::BuildNotasListRequestPacket(TFrameBuffer buffer,
                                                                    const KrovanNotasListRequestRec& request) {
  return Built("BuildNotasListRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::NotasList, request.nBrokerID, request.nMessageID)
        .Fields(WireText(account), std::int32_t{4})
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildExtratoCCRequestPacket(TFrameBuffer buffer,
                                                                    const KrovanNotasRequestRec& request) {
  return Built("BuildExtratoCCRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::ExtratoCC, request.nBrokerID, request.nMessageID)
        .Fields(WireText(account), request.dtDate, request.nVersion, request.nExtratoType, request.nBolsa,
                request.dtDataFinal)
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildBalanceRequestPacket(TFrameBuffer buffer,
                                                                  const KrovanBalanceRequestRec& request) {
  return Built("BuildBalanceRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::Balance, request.nBrokerID, request.nMessageID)
        .Fields(WireText(account), std::uint8_t{1})
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildProventosRequestPacket(TFrameBuffer buffer,
                                                                    const KrovanProventosRequestRec& request) {
  return Built("BuildProventosRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::Proventos, request.nBrokerID, request.nMessageID)
        .Fields(WireText(account))
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildCorretagemRequestPacket(TFrameBuffer buffer,
                                                                     const KrovanCorretagemRequestRec& request) {
  return Built("BuildCorretagemRequestPacket", [&] {
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::Corretagem, request.nBrokerID, request.nMessageID)
        .Fields(request.dtStartDate, request.dtEndDate)
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildBackOfficeAccountRequestPacket(TFrameBuffer buffer,
                                                                            const KrovanBackOfficeAccountRec& request) {
  return Built("BuildBackOfficeAccountRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::BackOfficeAccount, request.nBrokerID,
                              request.nMessageID)
        .Fields(WireText(account))
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildConfirmRLPPacket(TFrameBuffer buffer, const ConfirmationRec& answer) {
  return Built("BuildConfirmRLPPacket", [&] {
    const TWrappedText account{Wrapped(answer.strAccount)};
    const TWrappedText resultID{Wrapped(answer.strResultID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::ConfirmRLP, answer.nBrokerID, answer.nMessageID)
        .Fields(WireText(account), WireText(resultID), answer.bConfirm)
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildNewSubscribePosition(TFrameBuffer buffer,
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

std::size_t TBackOfficeProtocolDecoder::BuildLeverageChangeRequest(TFrameBuffer buffer,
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

std::size_t TBackOfficeProtocolDecoder::BuildAccounTransferRequest(TFrameBuffer buffer,
                                                                   const TAccountTransfer& request) {
  return Built("BuildAccounTransferRequest", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    const TWrappedText ticker{Wrapped(request.strTicker)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::AccountTransfer, request.nBrokerID, request.nMessageID)
        .Fields(std::int32_t{1}, WireText(account), request.SourceExchange, request.DestExchange, WireText(ticker),
                request.nQtd)
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildTarnisExtratoRequest(TFrameBuffer buffer,
                                                                  const KrovanExtratoRequest& request) {
  return Built("BuildTarnisExtratoRequest", [&] {
    const TWrappedText account{Wrapped(request.strAccount)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::TarnisExtrato, request.nBrokerID,
                              std::int64_t{request.nRequestID})
        .Fields(std::int32_t{0}, WireText(account), request.dtStartDate, request.dtFinalDate, request.nRequestID)
        .Finish();
  });
}

// These two refuse a text that its length byte cannot hold, and the caller hears of it.
std::size_t TBackOfficeProtocolDecoder::BuildPositionModeChange(TFrameBuffer buffer,
                                                                const TPositionModeRequest& request) {
  return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::PositionModeChange, request.nBrokerID, request.nMessageID)
      .Fields(std::int32_t{0}, request.strAccountID, request.strTicker, request.nBolsa, request.pmPositionMode)
      .Finish();
}

std::size_t TBackOfficeProtocolDecoder::BuildAccountConfigRequest(TFrameBuffer buffer,
                                                                  const TPositionModeRequest& request) {
  return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::AccountConfig, request.nBrokerID, request.nMessageID)
      .Fields(std::int32_t{0}, request.strAccountID, request.strTicker, request.nBolsa)
      .Finish();
}

std::size_t TBackOfficeProtocolDecoder::BuildNotasRequestPacket(TFrameBuffer buffer,
                                                                const KrovanNotasRequestRec& request) {
  return Built("BuildNotasRequestPacket", [&] {
    const TWrappedText account{Wrapped(request.strAccountID)};
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::Notas, request.nBrokerID, request.nMessageID)
        .Fields(std::int32_t{4}, WireText(account), request.nBolsa, request.dtDate)
        .Finish();
  });
}

std::size_t TBackOfficeProtocolDecoder::BuildBrokerInfoRequestPacket(TFrameBuffer buffer,
                                                                     const TKrovanBrokerInfoRequestRec& request) {
  return Built("BuildBrokerInfoRequestPacket", [&] {
    return TBackOfficeRequest(buffer, TKrovanBackOfficeRequest::BrokerInfo, request.nBrokerID, request.nMessageID)
        .Fields(std::int32_t{1}, std::int32_t{0})
        .Finish();
  });
}

}  // namespace velmar

#include "routing/subprotocols/tesouro_decoder.h"

#include <map>
#include <optional>

#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/treasury_records.h"
#include "platform/encodings.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

constexpr std::uint8_t MsgToKrovanTesouroOrder = 9;

// What a list end closes.
enum class TTesouroListKind : std::uint8_t { Markets, Titles, UserTitles, UserOrders };

// The frame carries one byte per character.
bool FitsOneByte(std::string_view text) {
  bool bFits = true;
  ForEachUtf16Unit(text, [&](char16_t unit) { bFits = bFits && unit <= 0xFF; });
  return bFits;
}

}  // namespace

struct TTesouroProtocolDecoder::AccountDecodingRec {
  std::string strAccountID;
  std::vector<TesouroUserTitleRec> lstTitles;  // no message of the service fills it
  std::vector<TesouroUserOrderRec> lstTesouroOrders;
};

struct TTesouroProtocolDecoder::BrokerDecodingRec {
  std::int32_t nBrokerID = 0;
  std::optional<std::vector<TesouroMarketRec>> lstMarkets;  // none until a market arrives
  std::optional<std::vector<TesouroTitleRec>> lstTitles;
  std::map<std::string, AccountDecodingRec> dctAccounts;
};

struct TTesouroProtocolDecoder::TInnerDecoder {
  TKrovanTesouroMessage nInnerType;
  TDecode TTesouroProtocolDecoder::*Decode;
  std::string_view strName;  // where a body that does not hold together is reported
};

auto TTesouroProtocolDecoder::FindInnerDecoder(TKrovanTesouroMessage innerType) -> const TInnerDecoder* {
  using TDecoder = TTesouroProtocolDecoder;
  using enum TKrovanTesouroMessage;
  static constexpr TInnerDecoder c_arDecoders[] = {
      {TesouroLoginResult, &TDecoder::ProcessTesouroLoginResult, "TTesouroProtocolDecoder.ProcessTesouroLoginResult"},
      {TesouroResult, &TDecoder::ProcessTesouroResult, "TTesouroProtocolDecoder.ProcessTesouroResult"},
      {TesouroMarket, &TDecoder::ProcessTesouroMarket, "TTesouroProtocolDecoder.ProcessTesouroMarket"},
      {TesouroTitle, &TDecoder::ProcessTesouroTitle, "TTesouroProtocolDecoder.ProcessTesouroTitle"},
      {TesouroListEnd, &TDecoder::ProcessTesouroListEnd, "TTesouroProtocolDecoder.ProcessTesouroListEnd"},
      {TesouroInfo, &TDecoder::ProcessTesouroInfo, "TTesouroProtocolDecoder.ProcessTesouroInfo"},
      {TesouroUserOrder, &TDecoder::ProcessTesouroUserOrder, "TTesouroProtocolDecoder.ProcessTesouroUserOrder"},
  };
  return FindByInnerType(c_arDecoders, innerType);
}

TTesouroProtocolDecoder::TTesouroProtocolDecoder(TKrovanClientProcessor& parent) : m_Parent(parent) {}

TTesouroProtocolDecoder::~TTesouroProtocolDecoder() = default;

void TTesouroProtocolDecoder::ClearData() { m_lstBrokers.clear(); }

TWindowHandle TTesouroProtocolDecoder::RoutingManagerHandle() const { return m_Parent.RoutingManagerHandle(); }

auto TTesouroProtocolDecoder::GetBrokerDecoding(std::int32_t nBrokerID) -> BrokerDecodingRec& {
  return BrokerDecoding(m_lstBrokers, nBrokerID);
}

auto TTesouroProtocolDecoder::GetAccountDecoding(BrokerDecodingRec& broker, const std::string& strAccountID)
    -> AccountDecodingRec& {
  return AccountDecoding(broker.dctAccounts, strAccountID);
}

// A message of the treasury service:
//    0  byte     STX
//    1  byte     outer id
//    2  uint16   length of the whole frame
//    4  uint16   broker id
//    6  byte     inner type, TKrovanTesouroMessage
//    7           the body, and the ETX
// A frame too short for the broker and the type is dropped.
void TTesouroProtocolDecoder::ProcessTesouroMessage(TByteSpan frame) {
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  std::uint16_t nBrokerID = 0;
  TKrovanTesouroMessage innerType{};
  if (!in.Holds(sizeof nBrokerID + sizeof innerType)) return;
  in.Fields(nBrokerID, innerType);
  if (const TInnerDecoder* decoder = FindInnerDecoder(innerType)) {
    Guarded(decoder->strName, [&] { (this->*decoder->Decode)(GetBrokerDecoding(nBrokerID), in); });
  }
}

// The state of a broker's treasury service, as DecodeConnectionState reads it.
void TTesouroProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const KrovanConnectionStateRec state = DecodeConnectionState(frame);
  GetBrokerDecoding(state.nBrokerID);
  if (ReconnectWithoutVersion(state, m_Parent, "Serviço")) return;
  Post(WM_TESOURO_CONNECTION_STATE, state.nBrokerID, state.State);
}

// The result of a login to the service:
//   result             byte
void TTesouroProtocolDecoder::ProcessTesouroLoginResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  Post(WM_TESOURO_LOGIN_RETURN, in.Byte(), broker.nBrokerID);
}

// The result of a request:
//   message id         int64
//   result code        byte
//   message            str16, Latin-1
void TTesouroProtocolDecoder::ProcessTesouroResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  TesouroResultMessage result;
  in.Fields(result.nMessageID, result.ResultCode, Wide16(result.strMessage));
  Post(WM_TESOURO_RESULT_RETURN, std::move(result), broker.nBrokerID);
}

// A market, into the broker's list until the list ends:
//   code               int32
//   start, end         double each   date-times
//   extended closing   double   a date-time
//   extension          int32
//   suspended          int32
void TTesouroProtocolDecoder::ProcessTesouroMarket(BrokerDecodingRec& broker, TKrovanReader& in) {
  TesouroMarketRec market;
  in.Fields(market.nCode, market.dtStart, market.dtEnd, market.dtExtension, market.nExtension, market.nSuspended);
  if (!broker.lstMarkets) broker.lstMarkets.emplace();
  broker.lstMarkets->push_back(market);
}

// A bond on offer, into the broker's list until the list ends:
//   market             int32    a market's code
//   code               int32
//   name               str16, Latin-1
//   type code          int32
//   type name          str16, Latin-1
//   SELIC code         int32
//   ISIN               str16, Latin-1
//   emission, expiration             double each   date-times
//   business           int32
//   available to buy, to sell        double each
//   base value         double
//   buy value, buy rate              double each
//   sell value, sell rate            double each
//   indexer code       int32
//   indexer name       str16, Latin-1
void TTesouroProtocolDecoder::ProcessTesouroTitle(BrokerDecodingRec& broker, TKrovanReader& in) {
  TesouroTitleRec title;
  in.Fields(title.nMarket, title.nCode, Wide16(title.strName), title.nTypeCode, Wide16(title.strTypeName), title.nSELIC,
            Wide16(title.strISIN), title.dtEmission, title.dtExpiration, title.nBusiness, title.sQntAvailableBuy,
            title.sQntAvailableSell, title.sBaseValue, title.sBuyValue, title.sTaxBuyValue, title.sSellValue,
            title.sTaxSellValue, title.nIndexerCode, Wide16(title.strIndexerName));
  if (!broker.lstTitles) broker.lstTitles.emplace();
  broker.lstTitles->push_back(std::move(title));
}

// The end of a list:
//   list kind          byte     TTesouroListKind; another kind ends nothing
//   account            str16, Latin-1, for the user's bonds and orders only
// The main message window may have no handle; a list that no market or bond started goes as nothing.
void TTesouroProtocolDecoder::ProcessTesouroListEnd(BrokerDecodingRec& broker, TKrovanReader& in) {
  const auto PostList = [](TMessageID id, auto& list) {
    if (list) {
      SafePostMessage(MainWindowHandle, id, *Detach(list));
    } else {
      SafePostMessage(MainWindowHandle, id);
    }
  };
  const auto kind = static_cast<TTesouroListKind>(in.Byte());
  if (kind == TTesouroListKind::Markets) return PostList(WM_TESOURO_MARKET_RETURN, broker.lstMarkets);
  if (kind == TTesouroListKind::Titles) return PostList(WM_TESOURO_AVAILABLE_TITLES_RETURN, broker.lstTitles);
  if (kind != TTesouroListKind::UserTitles && kind != TTesouroListKind::UserOrders) return;

  std::string strAccount;
  in.Fields(Wide16(strAccount));
  AccountDecodingRec& account = GetAccountDecoding(broker, strAccount);
  if (kind == TTesouroListKind::UserTitles) {
    HandOver(&IRoteamentoManager::SafeAddTesouroUserTitles,
             TesouroAccountListRec{
                 .nBrokerID = broker.nBrokerID, .strAccountID = strAccount, .lstData = Detach(account.lstTitles)});
  } else {
    Post(WM_TESOURO_USERORDER_LIST, broker.nBrokerID, strAccount, Detach(account.lstTesouroOrders));
  }
}

// The broker's treasury details:
//   short name         str16, Latin-1
//   full name          str16, Latin-1
//   broker id          int32
void TTesouroProtocolDecoder::ProcessTesouroInfo(BrokerDecodingRec&, TKrovanReader& in) {
  TesouroInfoRec info;
  in.Fields(Wide16(info.strBrokerName), Wide16(info.strBrokerFullName), info.nBrokerId);
  Post(WM_TESOURO_INFO, std::move(info));
}

// An order of the user, live or, with the history flag, into the account's list until the list ends:
//   account            str16, Latin-1
//   bond code          int32
//   quantity           double
//   result code        byte
//   result             str16, Latin-1
//   client order id    str16, Latin-1
//   side               byte     as the service codes it
//   message id         int64
//   local order id     int64
//   creation           double   a date-time
//   history            byte
void TTesouroProtocolDecoder::ProcessTesouroUserOrder(BrokerDecodingRec& broker, TKrovanReader& in) {
  TesouroUserOrderRec order{.nBrokerID = broker.nBrokerID};
  in.Fields(Wide16(order.strAccountID), order.nTituloCode, order.sQtdOrdem, order.nResultCode, Wide16(order.strResult),
            Wide16(order.strClrOrdID), order.ttsSide, order.nMsgID, order.nVelmarID, order.dtCreation, order.bHistory);
  if (!order.bHistory) return Post(WM_TESOURO_USERORDER, std::move(order));
  GetAccountDecoding(broker, order.strAccountID).lstTesouroOrders.push_back(std::move(order));
}

// A new treasury order:
//    0  byte     STX
//    1  byte     outer id 9
//    2  uint16   length of the whole frame
//    4  uint16   broker id, its low 16 bits
//    6  int64    message id, from 32 bits with its sign
//   14  byte     side, as the service codes it
//   15  str16    account, Latin-1
//       str16    routing password, Latin-1
//       int32    market code
//       int32    bond code
//       double   quantity
//       double   now, a date-time
//       int64    local order id
//       byte     ETX
// An account or password with a character beyond Latin-1 is not sent.
std::size_t TTesouroProtocolDecoder::BuildNewTesouroOrderPacket(TFrameBuffer buffer, const TransactionTitleRec& order) {
  if (!FitsOneByte(order.strAccountID) || !FitsOneByte(order.strSenha)) {
    AppendLogError(
        "TTesouroProtocolDecoder.BuildNewTesouroOrderPacket : the account or password of BrokerID={} "
        "MessageID={} has a character that the service cannot take",
        order.nBrokerID, order.nMessageID);
    return 0;
  }
  std::size_t size = 0;
  try {
    size = TKrovanWriter(buffer, MsgToKrovanTesouroOrder)
               .Fields(As<std::uint16_t>(order.nBrokerID), std::int64_t{order.nMessageID}, order.ttsSide,
                       Wide16(order.strAccountID), Wide16(order.strSenha), order.nMercadoCode, order.nTituloCode,
                       order.sTituloQnt, Now(), order.nVelmarID)
               .Finish();
  } catch (const EEncodeOverflow&) {
    AppendLogError("TTesouroProtocolDecoder.BuildNewTesouroOrderPacket : the order does not fit its buffer");
    return 0;
  }
  AppendLogRoteamento(
      "TTesouroProtocolDecoder.BuildNewTesouroOrderPacket : BrokerID={} Conta={} ClOrdID= MessageID={} VelmarID={} "
      "TimeStamp={}",
      order.nBrokerID, order.strAccountID, order.nMessageID, order.nVelmarID, GetNanoTickCount());
  return size;
}

}  // namespace velmar

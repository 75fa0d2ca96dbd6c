// What comes back about orders: message results, reports, executions, events and checksums.
#include "routing/protocol/krovan_decoder_orders.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/log_name.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "model/market/asset_log_name.h"
#include "model/routing/live_counts.h"
#include "platform/text.h"
#include "routing/protocol/decoding_state.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {

// What the routing log says of a report between its identifiers and its route, kept by value for the log's writer to
// format. The line's texts travel beside it as the line's own arguments, which the log copies once into its queue.
struct TKrovanOrderDescription {
  using TLogByValue = void;
  using TLogPlainText = void;  // appended to the line by AppendTo

  std::int64_t nMessageID, nVelmarID;
  TOrderStatus Status;
  TOrderOrigin Origin;
  TLogDate Creation, LastUpdate, Close;
  std::int64_t nQtd, nCumQtd, nLeavesQtd;
  TLogNumber Price, AvgPrice, Brokerage;
  TDumbarSourceType Source;
  // The asset's name, as its text: a short ticker as plain bytes, which copy as they stand, or a longer one's name made
  // at once.
  TShortAssetName ShortAsset;
  std::optional<std::string> LongAsset;
  TLogDate Server, Exchange;  // the exchange's time is the server's where no offset is known, as in a test

  // "MessageID=... ExchangeDate=...", each field written straight into the line. Flattened: the appends of its
  // labels and texts, in line, made the buffer's resize a call of its own for each.
  [[gnu::flatten]] void AppendTo(fmt::memory_buffer& line) const;
};

void TKrovanOrderDescription::AppendTo(fmt::memory_buffer& line) const {
  const auto number = [&](std::string_view label, const std::int64_t& value) {
    log_detail::AppendPlainText(line, label);
    log_detail::WriteDecimal<std::int64_t>(line, &value);
  };
  const auto figure = [&](std::string_view label, const TLogNumber& value) {
    log_detail::AppendPlainText(line, label);
    value.AppendTo(line);
  };
  const auto text = [&](std::string_view label, std::string_view value) {
    log_detail::AppendPlainText(line, label);
    log_detail::AppendPlainText(line, value);
  };
  number("MessageID=", nMessageID);
  number(" VelmarID=", nVelmarID);
  text(" Status=", TLogName(Status, ToString).View());
  text(" Origin=", OrderOriginLogName(Origin).View());
  text(" Creation=", Creation.View());
  text(" LastUpdate=", LastUpdate.View());
  text(" Close=", Close.View());
  number(" Qtd=", nQtd);
  number(" CumQtd=", nCumQtd);
  number(" LeavesQtd=", nLeavesQtd);
  figure(" Price=", Price);
  figure(" AvgPrice=", AvgPrice);
  figure(" Brokerage=", Brokerage);
  text(" Source=", TLogName<TDumbarSourceType>(Source, &EnumName<TDumbarSourceType>).View());
  std::array<char, TShortAssetName::c_nMaxName> name;
  text(" AssetID=",
       LongAsset ? std::string_view(*LongAsset) : std::string_view(name.data(), ShortAsset.Put(name.data())));
  text(" ServerDate=", Server.View());
  text(" ExchangeDate=", Exchange.View());
}

}  // namespace velmar

template <>
struct fmt::formatter<velmar::TKrovanOrderDescription> {
  constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }
  auto format(const velmar::TKrovanOrderDescription& order, fmt::format_context& context) const {
    fmt::memory_buffer text;
    order.AppendTo(text);
    return std::copy(text.begin(), text.end(), context.out());
  }
};

namespace velmar {
namespace {

constexpr std::uint8_t c_nFirstVersionWithTaskID = 2;
// Entries of the two lists that have no count go on while this many bytes are left.
constexpr std::size_t c_nLeastTradeSize = 10;
constexpr std::size_t c_nLeastEventSize = 9;

// What a report says of itself.
struct TOrderReport {
  bool bHasTrades = false;  // its executions follow in messages of their own
  bool bHistory = false;    // it is part of a download
};

// The stop of a report or an event:
//   stop type          byte     TStopType
//   stop price         double
//   stop-loss price    double
//   loss price         double
//   stop-gain price    double
//   gain price         double
//   triggered side     byte     as received
void ReadStopFields(TKrovanReader& in, auto& order) {
  in.Fields(order.TipoStop, order.sStopPrice, order.sStopLossPrice, order.sLossPrice, order.sStopGainPrice,
            order.sGainPrice, order.StopTriggeredSide);
}

// What follows a report's history flag, each field only while the message holds it whole, and otherwise its default:
//   local order id     int64    -1
//   brokerage          currency -1
//   message id         int64    -1
//   reserved           16 bytes, skipped
//   origin             byte     TOrderOrigin, 0
//   financial          byte     false
//   wallet id          int32    0
//   scheduled time     double   0
//   reject reason      byte     200
//   event id           int64    -1
//   strategy id        int64    -2
//   hedge id           int32    0
//   reserved           9 bytes, skipped
//   operator           str8
//   desk               str8
//   memo               str8
//   closing kind       byte     TOrderClosingType, 255
//   call id            int64    -1
//   cross id           str8
//   sender             str8
//   algorithm source   byte     0
//   commission         double   0
//   route              str8
//   first origin       byte     TOrderOrigin, 0
//   sender comp id     str8
//   holder             str8
//   group id           int64    -1
// A text left out is empty.
void ReadOrderTail(TKrovanReader& in, KrovanOrderRec& order) {
  order.nVelmarID = order.nMessageID = order.nEventID = order.nCallID = order.nGroupID = -1;
  order.nStrategyID = -2;
  order.curBrokerage = Currency{-Currency::c_Scale};
  order.brrRejectReason = 200;
  order.octClosing = TOrderClosingType{255};
  std::int32_t nWalletID = 0;

  in.OptionalFields(order.nVelmarID, order.curBrokerage, order.nMessageID);
  in.Fields(Reserved{16});
  in.OptionalFields(order.ostOrigin, order.bIsFinancial, nWalletID, order.dtSchedule, order.brrRejectReason,
                    order.nEventID, order.nStrategyID, order.nHedgeID);
  in.Fields(Reserved{9});
  in.OptionalFields(order.strOperatorID, order.strDeskID, order.strMEMO, order.octClosing, order.nCallID,
                    order.strCrossID, order.strSenderName, order.cstDumbarSource, order.dCommissionValue,
                    order.strRoute, order.ostFirstOrigin, order.strSenderCompID, order.strTitular, order.nGroupID);
  order.nWalletID = nWalletID;
}

// An order report, the body of a broker message:
//   account            str8
//   ticker             str8     as the library knows the asset (TKrovanReader::Asset)
//   exchange           byte
//   client order id    str8
//   order id           str8
//   secondary order id str8
//   price              int64 in ten-thousandths below the broker's version 3, double from it on
//   quantity           int64
//   validity           byte     TOrderValidity
//   validity date      double
//   order type         byte     TOrderType
//   side               byte     TOrderSide
//   status             byte     TOrderStatus
//   average price      double
//   filled             int64
//   left               int64
//   created            double   a date-time
//   last update        double
//   closed             double   0 while it is open
//   stop type          byte     TStopType
//   stop price, stop-loss price, loss price, stop-gain price, gain price   double each
//   stop triggered by  byte     TOrderSide
//   trade strategy     int32    whose low 16 bits are the TBrokerStrategyType
//   sub-account        str16
//   message            str16
//   maximum floor      int64
//   task id            int64    from the broker's version 2 on; -1 before
//   execution type     byte     kept as it comes
//   has executions     byte     they follow in messages of their own
//   history            byte     part of a download
//   the tail           (ReadOrderTail)
// Into `order`, a record as made.
TOrderReport DecodeOrder(TKrovanReader& in, std::int32_t nBrokerID, std::uint8_t protocolVersion,
                         KrovanOrderRec& order) {
  TOrderReport report;
  order.nBrokerID = nBrokerID;
  in.Fields(order.strAccountID);
  in.AssetInto(order.AssetID, AnsiStr8);
  in.Fields(order.strClOrdID, order.strOrderID, order.strSecondaryOrderID);
  order.dPrice = protocolVersion >= c_nFirstVersionWithRealPrices ? in.Double() : in.Read<Currency>().ToDouble();
  in.Fields(order.nQtd, order.Validade, order.dtValidityDate, order.TipoOrdem, order.Side, order.Status,
            order.sAvgPrice, order.nCumQtd, order.nLeavesQtd, order.dtCreationDate, order.dtLastUpdate,
            order.dtCloseDate);
  ReadStopFields(in, order);
  in.Fields(As<std::int32_t>(order.TradeStrategy), Ansi16(order.strSubAccountID), Ansi16(order.strMessage),
            order.nMaxFloor);
  order.nTaskID = protocolVersion >= c_nFirstVersionWithTaskID ? in.Int64() : -1;
  in.Fields(order.ExecType, report.bHasTrades, report.bHistory);
  ReadOrderTail(in, order);
  if (IsCorruptKrovanOrderRec(order)) {
    GuardedSilent("DecodeOrder: ", [&] {
      AppendLogError("TKrovanProtocolDecoder.DecodeOrder [SANITYCHECK] {}", KrovanOrderRecToString(order));
    });
  }
  return report;
}

// An execution, after its list's head:
//   date               double
//   quantity           int64
//   price              double
//   type               byte     TExecutionType
//   execution id       str8, Latin-1
//   commission         double   when the message holds it; 0 otherwise
KrovanTradeRec DecodeOrderTrade(TKrovanReader& in) {
  KrovanTradeRec trade;
  in.Fields(trade.dtDate, trade.nQtd, trade.dPrice, trade.TradeType, Wide(trade.strExecID));
  in.OptionalFields(trade.dCommissionValue);
  return trade;
}

// An event of an order, after its list's head, one after another:
//   login              str8, Latin-1
//   date               double
//   message id         int64
//   client order id    str8, Latin-1
//   execution id       str8, Latin-1
//   execution ref id   str8, Latin-1
//   execution type     byte     kept as it comes
//   status             byte     TOrderStatus
//   reject reason      byte     kept as it comes
//   text               str8, Latin-1
//   average price      double
//   filled             int64
//   last price         double
//   last quantity      int64
//   order quantity     int64
//   order type         byte     TOrderType
//   price              double
//   side               byte     TOrderSide
//   time in force      byte     TOrderValidity
//   expiry             double
//   left               int64
//   stop type, the five stop and target prices and the triggering side, as in a report
//   maximum floor      int64
//   origin             byte     TOrderOrigin
//   sender             str8     from here on each only while the message holds it
//   commission         double
//   route              str8
KrovanOrderEventRec DecodeOrderEvent(TKrovanReader& in) {
  KrovanOrderEventRec event;
  in.Fields(Wide(event.strLogin), event.dtDate, event.nMessageID, Wide(event.strClOrdID), Wide(event.strExecID),
            Wide(event.strExecRefID), event.ExecType, event.OrdStatus, event.RejectReason, Wide(event.strText));
  in.Fields(event.sAvgPrice, event.nCumQtd, event.sLastPrice, event.nLastQtd, event.nOrderQtd, event.OrdType,
            event.dPrice, event.Side, event.TimeInForce, event.dtExpireDate, event.nLeavesQtd);
  ReadStopFields(in, event);
  in.Fields(event.nOrderMaxFloor, event.ostOrigin);
  in.OptionalFields(event.strSenderName, event.dCommissionValue, event.strRoute);
  return event;
}

// The head of a list of executions or events:
//   account            str8, Latin-1
//   client order id    str8, Latin-1
//   last               byte     the list ends with this message
struct TOrderListHead {
  explicit TOrderListHead(TKrovanReader& in) { in.Fields(Wide(strAccountID), Wide(strClOrdID), bLast); }

  std::string strAccountID;
  std::string strClOrdID;
  bool bLast = false;
};

// `now` is the client's reading of the clock for the frame.
void LogResult(std::string_view decoder, const KrovanMessageResultRec& result, std::int64_t now) {
  if (!AppendLogRoteamento.Enabled()) return;
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.{} : BrokerID={} ClOrdID={} MessageID={} Result={} TimeStamp={} Message={}", decoder,
      result.nBrokerID, result.strClOrdID, result.nMessageID, TLogName(result.ResultCode, ToString), now,
      result.strMessage);
}

bool IsSubAccountResult(TMessageResultCode code) {
  using enum TMessageResultCode;
  return InRange(code, mrcSubAccount, mrcSubAccountGroupInsertion) ||
         IsOneOf(code, mrcSubAccountPrefixSuccess, mrcSubAccountPrefixError, mrcSubAccountAssetsUpdateSuccess,
                 mrcSubAccountAssetsUpdateError);
}

// The message as which a result is posted, for those that are not about an order or a sub-account.
std::optional<TMessageID> MessageOfResult(TMessageResultCode code) {
  using enum TMessageResultCode;
  constexpr TMessageResultCode c_FirstActionResult{82};
  constexpr TMessageResultCode c_LastActionResult{83};
  if (InRange(code, mrcRiskGroup, mrcRiskAccount)) return WM_KROVAN_RISK_RESULT_CODE;
  if (code == mrcResetPasswordResult) return WM_KROVAN_RESULT_RESET_PASSWORD;
  if (IsOneOf(code, mrcFinEditTradeResultSucess, mrcFinTradeResultErro)) return WM_PERFORMANCE_EDIT_TRADE_RESULT;
  if (code == mrcRejectSubscriberAccount) return WM_KROVAN_REJECT_SUBSCRIBER_ACCOUNT;
  if (InRange(code, c_FirstActionResult, c_LastActionResult)) return WM_ACTION_MESSAGE_RESULT;
  return std::nullopt;
}

void CheckHistoryPeriod(const KrovanOrderRec& order, TDateTime dtStart, TDateTime dtEnd) {
  if (order.dtCloseDate == 0 || dtStart == 0 || dtEnd == 0) return;
  if (order.dtLastUpdate >= dtStart && order.dtLastUpdate <= dtEnd) return;
  AppendLogError("Should not received this order | BrokerID={} Conta={} dtLastUpdate={} dtStart={} dtEnd={}",
                 order.nBrokerID, order.strAccountID, DateTimeToLogStr(order.dtLastUpdate), DateTimeToLogStr(dtStart),
                 DateTimeToLogStr(dtEnd));
  ++g_nInvalidOrderCount;
}

}  // namespace

// The server's own result of a request, from the frame's start:
//    4  uint16   broker id
//    6  int64    message id
//   14  byte     result, TMessageResultCode
//   15  str8     text, Latin-1
void TKrovanOrderDecoder::ProcessBrokerMessageResult(TByteSpan frame) {
  TLentOrderResult lent;
  KrovanMessageResultRec& result = *lent;
  TKrovanReader::OfFrame(frame).Fields(As<std::uint16_t>(result.nBrokerID), result.nMessageID, result.ResultCode,
                                       Wide(result.strMessage));
  LogResult("ProcessBrokerMessageResult", result, m_Decoder.Processor().ClockReading());
  if (IsOneOf(result.ResultCode, TMessageResultCode::mrcSentToKrovanProxy, TMessageResultCode::mrcSentToKrovan)) {
    m_Decoder.Processor().Pending().ParcialMsgIDReceived(result.nBrokerID, {}, TAnswerKind::akRouting,
                                                         result.nMessageID);
  } else {
    m_Decoder.Processor().Pending().PendingMsgIDReceived(result.nBrokerID, {}, TAnswerKind::akRouting,
                                                         result.nMessageID);
  }
  lent.HandOver();
}

// The broker's result of a request:
//   message id         int64
//   result             byte     TMessageResultCode
//   client order id    str8, Latin-1
//   text               str8, Latin-1
void TKrovanOrderDecoder::ProcessMessageResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  TLentOrderResult lent;
  KrovanMessageResultRec& result = *lent;
  result.nBrokerID = broker.nBrokerID;
  in.Fields(result.nMessageID, result.ResultCode, Wide(result.strClOrdID), Wide(result.strMessage));
  LogRecord("ProcessMessageResult: ", "TKrovanProtocolDecoder.ProcessMessageResult: ", {}, result);
  LogResult("ProcessMessageResult", result, m_Decoder.Processor().ClockReading());
  if (result.ResultCode == TMessageResultCode::mrcRejectedKrovan) {
    m_Decoder.Processor().Pending().PendingMsgIDReceived(result.nBrokerID, {}, TAnswerKind::akRouting,
                                                         result.nMessageID);
  }
  if (const auto id = MessageOfResult(result.ResultCode)) {
    m_Decoder.Post(*id, std::move(result));
  } else if (IsSubAccountResult(result.ResultCode)) {
    HandOver(&IRoteamentoManager::SafeAddSubAccountResultCode, std::move(result));
  } else {
    lent.HandOver();
  }
}

// An order report (DecodeOrder). It is made in the routing manager's list where the manager lends the room, so that
// a report handed over at once moves nothing; one that waits for its executions or joins a history moves out of it.
void TKrovanOrderDecoder::ProcessOrder(BrokerDecodingRec& broker, TKrovanReader& in) {
  IRoteamentoManager* const manager = g_IRoteamento;
  TFullOrderLoan loan = manager ? manager->LendFullOrder() : TFullOrderLoan();
  std::optional<KrovanOrderRec> own;
  KrovanOrderRec& order = loan ? *loan : own.emplace();
  const TOrderReport report = DecodeOrder(in, broker.nBrokerID, broker.nProtocolVersion, order);
  AccountDecodingRec* account = TKrovanProtocolDecoder::RequireAccount(broker, order.strAccountID, "ProcessOrder");
  if (!account) return;
  if (account->dtStartOrderHistory == 0 && account->dtEndOrderHistory == 0) {
    m_Decoder.Processor().HistoryDownloads().GetOrderHistoryDates(
        broker.nBrokerID, order.strAccountID, account->dtEndOrderHistory, account->dtStartOrderHistory);
  }
  account->ReceivingOrder.reset();
  account->bReceivingOrderHistory = report.bHistory;
  if (report.bHistory) CheckHistoryPeriod(order, account->dtStartOrderHistory, account->dtEndOrderHistory);

  GuardedSilent("TKrovanProtocolDecoder.ProcessOrder : ERROR=", [&] {
    if (IsStructuredLogOpen()) {
      AppendKrovanOrderRecTo(
          TFmtTarget::Log(), order,
          "TKrovanProtocolDecoder.ProcessOrder bToday=%d bReplay=%d bHistory=%d bHasTrade=%d ",
          {IsOfToday(order), m_Decoder.IsReplay(order.AssetID.nBolsa), report.bHistory, report.bHasTrades});
    }
    if (AppendLogRotOptional.Enabled()) {
      const TKrovanOrderDescription description = DescribeOrder(order);
      AppendLogRotOptional(
          "TKrovanProtocolDecoder.ProcessOrder : BrokerID={} Conta={} SubConta={} ClOrdID={} {} Route={} TimeStamp={}",
          order.nBrokerID, order.strAccountID, order.strSubAccountID, order.strClOrdID, description, order.strRoute,
          m_Decoder.Processor().ClockReading());
    }
  });

  m_Decoder.Processor().HistoryDownloads().OrderHistoryPacketReceived();
  // The wait for the answer, which only this thread reads, ends after the hand-over; the account's key outlives the
  // report.
  const std::string& accountID = broker.pLastAccount->first;
  const std::int64_t nMessageID = order.nMessageID;
  if (report.bHasTrades) {
    account->ReceivingOrder = std::move(order);
  } else if (loan && !account->bReceivingOrderHistory) {
    manager->SafeAddLentFullOrder(std::move(loan));
  } else {
    DeliverOrder(*account, std::move(order));
  }
  m_Decoder.Processor().Pending().PendingMsgIDReceived(broker.nBrokerID, accountID, TAnswerKind::akRouting, nMessageID);
}

bool TKrovanOrderDecoder::IsOfToday(const KrovanOrderRec& order) const {
  return order.dtCloseDate == 0 ||
         std::trunc(order.dtCloseDate) == std::trunc(m_Decoder.Processor().GetServerDateTime());
}

TKrovanOrderDescription TKrovanOrderDecoder::DescribeOrder(const KrovanOrderRec& order) const {
  const TDateTime dtServer = m_Decoder.Processor().GetServerDateTime();
  const TLogDate server = TLogDate::Of(dtServer);
  const TDateTime dtExchange =
      m_Decoder.Processor().TimeZones().ServerToExchangeTime(order.AssetID.nBolsa, dtServer, server);
  const bool bShortAsset = TShortAssetName::Fits(order.AssetID);
  return {.nMessageID = order.nMessageID,
          .nVelmarID = order.nVelmarID,
          .Status = order.Status,
          .Origin = order.ostOrigin,
          .Creation = TLogDate::WithMs(order.dtCreationDate),
          .LastUpdate = TLogDate::WithMs(order.dtLastUpdate),
          .Close = TLogDate::WithMs(order.dtCloseDate),
          .nQtd = order.nQtd,
          .nCumQtd = order.nCumQtd,
          .nLeavesQtd = order.nLeavesQtd,
          .Price = TLogNumber(order.dPrice),
          .AvgPrice = TLogNumber(order.sAvgPrice),
          .Brokerage = TLogNumber(order.curBrokerage),
          .Source = order.cstDumbarSource,
          .ShortAsset = bShortAsset ? TShortAssetName(order.AssetID) : TShortAssetName(),
          .LongAsset = bShortAsset ? std::nullopt : std::optional(order.AssetID.ToString()),
          .Server = server,
          .Exchange = dtExchange == dtServer ? server : TLogDate::Of(dtExchange)};
}

void TKrovanOrderDecoder::DeliverOrder(AccountDecodingRec& account, KrovanOrderRec&& order) {
  if (!account.bReceivingOrderHistory) {
    HandOver(&IRoteamentoManager::SafeAddFullOrder, std::move(order));
  } else if (m_Decoder.IsReplay(order.AssetID.nBolsa)) {
    account.lstOrderReplay.push_back(std::move(order));
  } else {
    (IsOfToday(order) ? account.lstOrderToday : account.lstOrderHistory).push_back(std::move(order));
  }
}

// The executions of the order whose report is waiting for them:
//   head               (TOrderListHead)
//   executions         (DecodeOrderTrade), one after another
void TKrovanOrderDecoder::ProcessOrderTradeList(BrokerDecodingRec& broker, TKrovanReader& in) {
  const TOrderListHead head(in);
  AccountDecodingRec* account =
      TKrovanProtocolDecoder::RequireAccount(broker, head.strAccountID, "ProcessOrderTradeList");
  if (!account || !account->ReceivingOrder || account->ReceivingOrder->strClOrdID != head.strClOrdID) return;
  KrovanOrderRec& order = *account->ReceivingOrder;
  while (in.Has(c_nLeastTradeSize)) {
    const KrovanTradeRec& trade = order.lstTrade.emplace_back(DecodeOrderTrade(in));
    LogRecord("ProcessOrderTradeList: ", "TKrovanProtocolDecoder.ProcessOrderTradeList: AccountID=%s ClOrdID=%s ",
              {head.strAccountID, head.strClOrdID}, trade);
  }
  if (!head.bLast) return;
  if (AppendLogRotOptional.Enabled()) {
    GuardedSilent("ProcessOrderTradeList: ", [&] {
      const TKrovanOrderDescription description = DescribeOrder(order);
      AppendLogRotOptional(
          "TKrovanProtocolDecoder.ProcessOrderTradeList : BrokerID={} Conta={} SubConta={} ClOrdID={} {} Route={} "
          "TimeStamp={} TotalTrades={}",
          order.nBrokerID, order.strAccountID, order.strSubAccountID, order.strClOrdID, description, order.strRoute,
          m_Decoder.Processor().ClockReading(), order.lstTrade.size());
    });
  }
  DeliverOrder(*account, std::move(order));
  account->ReceivingOrder.reset();
}

// A part of the events of an order:
//   head               (TOrderListHead)
//   events             (DecodeOrderEvent), one after another
void TKrovanOrderDecoder::ProcessOrderEventList(BrokerDecodingRec& broker, TKrovanReader& in) {
  const TOrderListHead head(in);
  AccountDecodingRec* account =
      TKrovanProtocolDecoder::RequireAccount(broker, head.strAccountID, "ProcessOrderEventList");
  if (!account) return;
  auto& events = account->ReceivingEvents;
  if (!events)
    events = {.nBrokerID = broker.nBrokerID, .strAccountID = head.strAccountID, .strClOrdID = head.strClOrdID};
  if (events->strClOrdID != head.strClOrdID) return;
  while (in.Has(c_nLeastEventSize)) {
    const KrovanOrderEventRec& event = events->lstEvent.emplace_back(DecodeOrderEvent(in));
    LogRecord("ProcessOrderEventList: ", "TKrovanProtocolDecoder.ProcessOrderEventList: AccountID=%s ClOrdID=%s ",
              {head.strAccountID, head.strClOrdID}, event);
  }
  if (head.bLast) m_Decoder.Post(WM_KROVAN_EVENT_HISTORY_RETURN, *Detach(events));
}

// The checksum of an account's orders of today:
//   account            str8
//   checksum           int32
//   sub-account        str8
//   order count        int32    when the message holds it; -1 otherwise
void TKrovanOrderDecoder::ProcessOrderChecksum(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanOrderHistoryChecksumRec checksum{.nBrokerID = broker.nBrokerID, .nOrderCount = -1};
  in.Fields(checksum.strAccount, checksum.nChecksum, checksum.strSubAccount);
  in.OptionalFields(checksum.nOrderCount);
  LogStructured(
      "TKrovanProtocolDecoder.ProcessOrderChecksum BrokerID=%d AccountID=%s SubAccountID=%s Checksum=%x OrderCount=%d",
      {checksum.nBrokerID, checksum.strAccount, checksum.strSubAccount, checksum.nChecksum, checksum.nOrderCount});
  m_Decoder.Processor().HistoryDownloads().OrderChecksumReceived();
  HandOver(&IRoteamentoManager::SafeAddOrderChecksum, std::move(checksum));
}

// A question of the server that the user must answer:
//   account            str8, Latin-1
//   result id          str8, Latin-1   named again by the answer
//   text               str16, Latin-1
void TKrovanOrderDecoder::ProcessConfirmationRequest(BrokerDecodingRec& broker, TKrovanReader& in) {
  ConfirmationRec question{.nBrokerID = broker.nBrokerID};
  in.Fields(Wide(question.strAccount), Wide(question.strResultID), Wide16(question.strMessage));
  m_Decoder.Post(WM_KROVAN_ORDER_CONFIRMATION, std::move(question));
}

}  // namespace velmar

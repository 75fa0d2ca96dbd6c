/*
 * Turns the routing server's records into "Name=value" log text and tells an implausible order
 * report from a plausible one. For an order's state and for a message result, one append function
 * holds the format, and the block version calls it with an empty heading, so both give the same
 * fields. Trades and order events build their block directly. In every format the arguments match
 * the placeholders by position, so a field must be added to or removed from both lists at the same
 * place. No function changes the record it reads.
 */
#include "model/routing/order_records.h"

#include "logging/structured_log.h"
#include "model/market/asset_log_name.h"
#include "model/routing/printable_names.h"

namespace velmar {
namespace {

// Ten thousand whole units of the currency, scaled as Currency::nUnits is. The check applies it to
// both signs, so a moderate negative brokerage passes.
constexpr std::int64_t c_nMaxBrokerageUnits = 10'000 * Currency::c_Scale;
constexpr std::int64_t c_nMinMessageID = -10;
constexpr std::int32_t c_nMinHedgeID = -1;
constexpr std::int32_t c_nMaxHedgeID = 20;

// Corrupt reports are logged and kept, so a date that is no date must not make the logging throw.
TLogMadeArg ReportDate(TDateTime value) {
  // The lambda captures nothing: the date and the format settings reach it as parameters, so it
  // does not depend on this call's locals.
  return LogDate(value, [](TDateTime date, const TFormatSettings& settings, std::string& text) {
    try {
      AppendDateTime(text, c_RoutingLogDateMask, date, settings);
    } catch (const Exception&) {
      // The raw number keeps an impossible date visible in the log, where it helps to diagnose the
      // misread report.
      text += FloatToStr(date, settings);  // as RoutingRecordDate writes it
    }
  });
}

}  // namespace

TFmtBlock KrovanTradeRec::ToFmtBlock() const {
  return {"Date=%s Price=%f Qtd=%d TradeType=%d ExecID=%s Commission=%f",
          {RoutingLogDate(dtDate), dPrice, nQtd, Ord(TradeType), strExecID, dCommissionValue}};
}

// One value out of bounds is enough. A message id of -10 still passes and -11 does not; a hedge id
// of 0, no particular leg, is within its range.
bool IsCorruptKrovanOrderRec(const KrovanOrderRec& order) {
  return !InRange(order.curBrokerage.nUnits, -c_nMaxBrokerageUnits, c_nMaxBrokerageUnits) ||
         order.nMessageID < c_nMinMessageID || !InRange(order.nHedgeID, c_nMinHedgeID, c_nMaxHedgeID);
}

std::string KrovanOrderRecToString(const KrovanOrderRec& order) { return KrovanOrderRecToFmtBlock(order).ToString(); }

TFmtBlock KrovanOrderRecToFmtBlock(const KrovanOrderRec& order) {
  TFmtBlock block;
  AppendKrovanOrderRecTo(block, order, "", {});
  return block;
}

// The trades appear only as their count. Side, strMessage and nLeavesQtd are not written at all,
// so an entry that needs one of them has to carry it in its heading.
void AppendKrovanOrderRecTo(TFmtTarget target, const KrovanOrderRec& order, TLiteralText heading,
                            std::initializer_list<TLogArg> headingArgs) {
  // clang-format off
  target.Append(heading, headingArgs, "BrokerID=%d AccountID=%s SubAccountID=%s WalletID=%d AssetID=%s "
          "TradeCount=%d ClOrdID=%s OrderID=%s SecondaryOrderID=%s "
          "Status=%s Origin=%s FirstOrigin=%s "
          "MessageID=%d VelmarID=%d Price=%f AvgPrice=%f Qtd=%d AcumQtd=%d "
          "Brokerage=%m CreationDate=%s LastUpdate=%s "
          "CloseDate=%s ScheduledDate=%s TipoOrdem=%s "
          "HedgeID=%d EventID=%d CallID=%d CrossID=%s TaskID=%d ExecType=%d "
          "TradeStrategy=%d StrategyID=%d StopPrice=%f StopLossPrice=%f LossPrice=%f "
          "StopGainPrice=%f GainPrice=%f BrokerRejectReason=%d",
          {order.nBrokerID, order.strAccountID, order.strSubAccountID, order.nWalletID, LogAssetName(order.AssetID),
           order.lstTrade.size(), order.strClOrdID, order.strOrderID, order.strSecondaryOrderID,
           LogEnum(order.Status), LogEnum<OrderOriginToString>(order.ostOrigin),
           LogEnum<OrderOriginToString>(order.ostFirstOrigin),
           order.nMessageID, order.nVelmarID, order.dPrice, order.sAvgPrice, order.nQtd, order.nCumQtd,
           order.curBrokerage, ReportDate(order.dtCreationDate), ReportDate(order.dtLastUpdate),
           ReportDate(order.dtCloseDate), ReportDate(order.dtSchedule), LogEnum(order.TipoOrdem),
           order.nHedgeID, order.nEventID, order.nCallID, order.strCrossID, order.nTaskID, Ord(order.ExecType),
           Ord(order.TradeStrategy), order.nStrategyID, order.sStopPrice, order.sStopLossPrice, order.sLossPrice,
           order.sStopGainPrice, order.sGainPrice, order.brrRejectReason});
  // clang-format on
}

// Status, type, side and origin are turned into names here, while the block is built; ExecType,
// TimeInForce, TipoStop and the reject reason stay numbers. strText is not part of the line.
TFmtBlock KrovanOrderEventRec::ToFmtBlock() const {
  // clang-format off
  return {"Login=%s Date=%s MessageID=%d ClOrdID=%s ExecID=%s ExecRefID=%s ExecType=%d "
          "OrdStatus=%s RejectReason=%d AvgPrice=%f AcumQtd=%d LastPrice=%f LastQtd=%d OrderQtd=%d OrderMaxFloor=%d "
          "OrderType=%s Price=%f Side=%s TimeInForce=%d LeavesQtd=%d TipoStop=%d "
          "ExpireDate=%sStopPrice=%f StopLossPrice=%f LossPrice=%f StopGainPrice=%f GainPrice=%f "
          "StopTriggeredSide=%d ostOrigin=%s",
          {strLogin, RoutingLogDate(dtDate), nMessageID, strClOrdID, strExecID, strExecRefID, Ord(ExecType),
           ToString(OrdStatus), RejectReason, sAvgPrice, nCumQtd, sLastPrice, nLastQtd, nOrderQtd, nOrderMaxFloor,
           ToString(OrdType), dPrice, ToString(Side), Ord(TimeInForce), nLeavesQtd, Ord(TipoStop),
           RoutingLogDate(dtExpireDate), sStopPrice, sStopLossPrice, sLossPrice, sStopGainPrice, sGainPrice,
           StopTriggeredSide, OrderOriginToString(ostOrigin)}};
  // clang-format on
}

TFmtBlock KrovanMessageResultRec::ToFmtBlock() const {
  TFmtBlock block;
  AppendTo(block, "", {});
  return block;
}

void KrovanMessageResultRec::AppendTo(TFmtTarget target, TLiteralText heading,
                                      std::initializer_list<TLogArg> headingArgs) const {
  // The server's free text comes last, so that nothing in it can be mistaken for a field that
  // follows.
  target.Append(heading, headingArgs, "BrokerID=%d MessageID=%d ResultCode=%s ClOrdID=%s VelmarID=%d Message=%s",
                {nBrokerID, nMessageID, LogEnum(ResultCode), strClOrdID, nVelmarID, strMessage});
}

}  // namespace velmar

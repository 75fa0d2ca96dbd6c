// The records of the strategy runtime's simulated orders and trades, the configuration of a strategy run and the
// enumerations that classify orders. Plain values: the runtime that holds them runs on the thread of its price series,
// and the chart side receives copies of the trades.
#pragma once

#include <cstdint>
#include <memory>

#include "core/enum_names.h"
#include "model/market/indicator_data_types.h"
#include "model/market/quote_identifier.h"
#include "platform/date_time.h"

namespace velmar {

// The runtime's own order types (not the routing order types). The values are stored in records and compared as
// numbers: market 0-3, limit 4-7, stop 8-11; the last three are markers.
VELMAR_ENUM(OrderType, std::uint8_t, otBuyAtMarket, otSellShortAtMarket, otBuyToCoverAtMarket, otSellToCoverAtMarket,
            otBuy, otSellToCover, otSellShort, otBuyToCover, otBuyStop, otSellToCoverStop, otSellShortStop,
            otBuyToCoverStop, otZero, otReverse, otUnknown);

// What a fill check answers: the order stays pending, fills now at the price given, or cannot be placed or filled.
VELMAR_ENUM(CanExecuteType, std::uint8_t, cePending, ceExecute, ceFail);

VELMAR_ENUM(TGoalType, std::uint8_t, gtPauseZero, gtPause);
VELMAR_ENUM(TLanguagePositionOption, std::uint8_t, lpoBuySell, lpoBuyOnly, lpoSellOnly);

constexpr bool IsCoverOrder(OrderType ot) {
  switch (ot) {
    case OrderType::otBuyToCoverAtMarket:
    case OrderType::otSellToCoverAtMarket:
    case OrderType::otSellToCover:
    case OrderType::otBuyToCover:
    case OrderType::otSellToCoverStop:
    case OrderType::otBuyToCoverStop: return true;
    default: return false;
  }
}
constexpr bool IsMarketOrder(OrderType ot) { return static_cast<std::uint8_t>(ot) < 4; }
constexpr bool IsLimitOrder(OrderType ot) {
  return static_cast<std::uint8_t>(ot) >= 4 && static_cast<std::uint8_t>(ot) <= 7;
}
constexpr bool IsStopOrder(OrderType ot) {
  return static_cast<std::uint8_t>(ot) >= 8 && static_cast<std::uint8_t>(ot) <= 11;
}
// The buy side is a fixed set; the side is never derived from the value's parity.
constexpr bool IsBuySideOrder(OrderType ot) {
  switch (ot) {
    case OrderType::otBuyAtMarket:
    case OrderType::otBuyToCoverAtMarket:
    case OrderType::otBuy:
    case OrderType::otBuyToCover:
    case OrderType::otBuyStop:
    case OrderType::otBuyToCoverStop: return true;
    default: return false;
  }
}
constexpr TradeSide OrderSide(OrderType ot) { return IsBuySideOrder(ot) ? TradeSide::Buy : TradeSide::Sell; }

// An order as placed: by value in the queue of orders to send, by pointer as the exit order of a pending trade.
struct OrderStgRec {
  TQuoteIdentifier qidCreate;  // the bar where it was first placed
  TQuoteIdentifier qidUpdate;  // the bar where it was last placed again
  std::int32_t nSeriePos = 0;
  OrderType otOrder = OrderType::otBuyAtMarket;
  double dLimit = 0;  // of a market order, the fill price
  double dStop = -1;  // -1: none
  std::int64_t nQtd = 0;
  std::int32_t nValidity = 0;
  std::int32_t nLine = 0;  // the code position of the library call that placed it
  bool bDefault = false;
  bool bCover = false;
  bool bFakeCover = false;  // placed by the runtime to flatten before an opposite entry
  bool bHasChangedOnLoop = false;
  std::int32_t nIndex = 0;
  bool bFromRisk = false;
};

// The running figures of the day at the close of a trade.
struct DebugReportPerf {
  double dMaxGain = 0;
  double dMaxLoss = 0;
  double dResult = 0;
};

// A trade or a pending order.
struct TradeStgRec {
  TQuoteIdentifier qidStart;
  double dStartPrice = 0;  // of a pending entry, the order price (the stop of a stop order)
  TQuoteIdentifier qidEnd = TQuoteIdentifier::Invalid();
  double dEndPrice = 0;
  // Of a pending exit: the exit that the record stands for. Of a closed trade: the order that closed it. The record
  // owns it.
  std::unique_ptr<OrderStgRec> osOrderCover;
  OrderType otOrderType = OrderType::otBuyAtMarket;
  TradeSide Side = TradeSide::Buy;
  std::int64_t nQtd = 0;
  DebugReportPerf drpReport;
  bool bDefault = false;
  bool bFromRisk = false;

  TradeStgRec() = default;
  TradeStgRec(const TradeStgRec& other) { *this = other; }
  TradeStgRec& operator=(const TradeStgRec& other) {
    if (this == &other) return *this;
    qidStart = other.qidStart;
    dStartPrice = other.dStartPrice;
    qidEnd = other.qidEnd;
    dEndPrice = other.dEndPrice;
    osOrderCover = other.osOrderCover ? std::make_unique<OrderStgRec>(*other.osOrderCover) : nullptr;
    otOrderType = other.otOrderType;
    Side = other.Side;
    nQtd = other.nQtd;
    drpReport = other.drpReport;
    bDefault = other.bDefault;
    bFromRisk = other.bFromRisk;
    return *this;
  }
  TradeStgRec(TradeStgRec&&) = default;
  TradeStgRec& operator=(TradeStgRec&&) = default;
};

// The configuration of a strategy run. Amounts are in the user's currency view.
struct TDebugConfigurations {
  bool bCloseOnTime = false;
  TDateTime dtCloseTime = 0;  // its time of day counts
  bool bGainGoal = false;
  double dGainValue = 0;
  TGoalType gtGainType = TGoalType::gtPauseZero;
  bool bLossLimit = false;
  double dLossValue = 0;  // a negative amount
  bool bUseConfigPos = false;
  bool bUseInterval = false;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  bool bUseLastDate = false;
  TLanguagePositionOption lpoPosition = TLanguagePositionOption::lpoBuySell;
  std::int64_t nQtdByOrder = 0;  // 0: the program's default
  std::int64_t nMaxQtd = 0;
  double dSlippage = 0;        // in price increments
  double dSpreadAskTicks = 0;  // a price amount added on the buy side of international exchanges
  bool bExecuteAtLimits = false;
  bool bExecuteonPriceAction = false;
};

// An item that the runtime appends to a caller's list of signals; the caller owns it.
struct SignalStgRec {
  static constexpr std::uint8_t c_nBuy = 0;
  static constexpr std::uint8_t c_nSell = 1;
  static constexpr std::uint8_t c_nExitSell = 3;  // exit of a sell trade
  static constexpr std::uint8_t c_nExitBuy = 4;   // exit of a buy trade

  std::uint8_t nKind = c_nBuy;
  OrderType otOrder = OrderType::otUnknown;
  double dPrice = 0;
  bool bPending = false;
  std::int64_t nQtd = 0;  // signed (negative for sell) in the OCO values
};

}  // namespace velmar

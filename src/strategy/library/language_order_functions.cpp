// The order verbs and the position and result queries.
#include "strategy/library/language_order_functions.h"

#include <bit>
#include <cmath>

#include "assets/custom_asset.h"
#include "platform/numbers.h"
#include "strategy/compiler/language_data_types.h"
#include "strategy/library/language_basic_library.h"
#include "strategy/runtime/language_trade_strategy.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

using ITrade = ITradeStrategyEngineInterface;
using Q = const TQuoteIdentifier&;

// The quantity of programs compiled before quantities existed, and the argument's default.
constexpr double c_dDefaultQuantity = -9999.0;

// A quantity ready for the engine, along with whether the program left it to the default. The two
// travel together into the market, limit and stop calls, so the engine can tell a default from a
// number the program gave.
struct TOrderQuantity {
  std::int64_t nQtd = 0;
  bool bDefault = false;
};

// Generation 1 reads an INTEGER quantity, the later ones a FLOAT.
TOrderQuantity ReadQuantity(TCustomLanguageVirtualMachine& VM, std::int64_t nCell, bool bInteger) {
  // Starting from the default means that for a compiler version below 2 the stack cell is ignored,
  // whatever it holds: the order takes the machine's default quantity and bDefault is true.
  double q = c_dDefaultQuantity;
  // A cell is 64 raw bits. An INTEGER 100 has to be converted to 100.0, while a FLOAT cell already
  // holds the bits of a double and is reinterpreted. Reading the integer 100 as double bits would
  // give a number next to 0.
  if (VM.CompilerVersion() >= 2) q = bInteger ? static_cast<double>(nCell) : std::bit_cast<double>(nCell);
  // The flag repeats the test inside GetOrderQuantity on the unconverted q, so the two conditions
  // must change together. A q of -9999 is flagged as default; a q of -5 is not and is converted
  // like any other number.
  return {GetOrderQuantity(VM, q), q <= c_dDefaultQuantity || std::isnan(q)};
}

// n is the number of arguments of the call and k the wanted one, counted from 1 in the order the
// program writes them. n has to agree with the argument count registered for the verb in the
// header's table.
double ArgFloat(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return LibArgFloat(Stack, nTop, n, k);
}

using TMarketOpen = bool (ITrade::*)(Q, std::int32_t, std::int64_t, bool);
using TMarketClose = bool (ITrade::*)(Q, std::int32_t, std::int64_t, bool, bool);
using TLimitOrder = bool (ITrade::*)(Q, std::int32_t, double, std::int64_t, bool, bool);
using TStopOrder = bool (ITrade::*)(Q, std::int32_t, double, double, std::int64_t, bool, bool);
using TPlainOrder = bool (ITrade::*)(Q, std::int32_t);

// The engine method is a template argument, so each verb becomes a plain function of its own that
// fits the library table, with no lookup at run time.
template <TMarketOpen Op, bool bInteger>
std::int64_t MarketOpen(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade) return 0;
  const TOrderQuantity qty = ReadQuantity(VM, LibArg(Stack, nTop, 1, 1), bInteger);
  (trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos(), qty.nQtd, qty.bDefault);
  // The engine's bool is dropped: the cell is 0 whether the call returned true or false.
  return 0;
}

// Kept apart from MarketOpen because the closing methods take one more flag, which is passed as
// false here.
template <TMarketClose Op, bool bInteger>
std::int64_t MarketClose(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade) return 0;
  const TOrderQuantity qty = ReadQuantity(VM, LibArg(Stack, nTop, 1, 1), bInteger);
  (trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos(), qty.nQtd, qty.bDefault, false);
  return 0;
}

// Opening and closing limits alike: the last flag is CanReversePosition (only with bReverse) or false.
template <TLimitOrder Op, bool bInteger, bool bReverse>
std::int64_t LimitOrder(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade) return 0;
  // The argument count depends on the variant: price and quantity, plus the reverse flag when
  // bReverse is set. Every argument read below uses it, so it must match the 2 or 3 in the table.
  constexpr std::int32_t n = bReverse ? 3 : 2;
  const double sLimit = RoundToPriceStep(VM, ArgFloat(Stack, nTop, n, 1));
  const TOrderQuantity qty = ReadQuantity(VM, LibArg(Stack, nTop, n, 2), bInteger);
  // The short circuit matters: without bReverse the call has two arguments, and a third must not
  // be read from the stack.
  const bool bFlag = bReverse && LibArgBool(Stack, nTop, n, 3);
  (trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos(), sLimit, qty.nQtd, qty.bDefault, bFlag);
  return 0;
}

// Whether the limit lies on the right side of the stop; the text of the error otherwise.
bool StopPairOk(TCustomLanguageVirtualMachine& VM, bool bSell, double sStop, double sLimit) {
  // The rule binds just a TLanguageTradeStrategy; with any other engine the pair passes unchecked
  // and no message is set.
  if (!dynamic_cast<TLanguageTradeStrategy*>(VM.TradeStrategy())) return true;
  // A limit equal to the stop passes on both sides. GetStopLimitPrice keeps a limit inside the
  // band even on the wrong side, and that is what fails here: a sell stop of 10.00 with a limit of
  // 10.05 and a band of 0.10 gives false.
  const bool bOk = bSell ? sLimit <= sStop : sLimit >= sStop;
  if (!bOk) VM.SetExceptionMsg(LanguageBasicLibraryTexts()->Text(bSell ? "SellStopError" : "BuyStopError"));
  return bOk;
}

// Opens by stop. The limit is derived from the stop, so the stop is read and rounded first. The
// check of the pair comes after the engine call and can therefore only leave a message, unlike in
// StopClose.
template <TStopOrder Op, bool bSell, bool bInteger, bool bReverse>
std::int64_t StopOpen(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade) return 0;
  // Stop, limit and quantity, plus the reverse flag for the variants registered with 4 arguments.
  constexpr std::int32_t n = bReverse ? 4 : 3;
  const double sStop = RoundToPriceStep(VM, ArgFloat(Stack, nTop, n, 1));
  const double sLimit = GetStopLimitPrice(VM, bSell, sStop, ArgFloat(Stack, nTop, n, 2));
  const TOrderQuantity qty = ReadQuantity(VM, LibArg(Stack, nTop, n, 3), bInteger);
  // As in LimitOrder, the fourth argument is read just for the variants that have one.
  const bool bReversePosition = bReverse && LibArgBool(Stack, nTop, n, 4);
  (trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos(), sStop, sLimit, qty.nQtd, qty.bDefault, bReversePosition);
  // The order is sent either way.
  StopPairOk(VM, bSell, sStop, sLimit);
  return 0;
}

// Closes by stop, with the same price and quantity steps as StopOpen. It has no reverse variant,
// so the argument count is fixed at 3 and the last engine flag is false.
template <TStopOrder Op, bool bSell, bool bInteger>
std::int64_t StopClose(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade) return 0;
  const double sStop = RoundToPriceStep(VM, ArgFloat(Stack, nTop, 3, 1));
  const double sLimit = GetStopLimitPrice(VM, bSell, sStop, ArgFloat(Stack, nTop, 3, 2));
  const TOrderQuantity qty = ReadQuantity(VM, LibArg(Stack, nTop, 3, 3), bInteger);
  // Here the check comes before the engine call: a limit on the wrong side sets the message and no
  // order goes out.
  if (!StopPairOk(VM, bSell, sStop, sLimit)) return 0;
  (trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos(), sStop, sLimit, qty.nQtd, qty.bDefault, false);
  return 0;
}

// Side, Type, Quantity, Limit, Stop; no compiler-version rule, no default and no band.
template <bool bInteger>
std::int64_t SendOrderBody(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade) return 0;
  const std::int64_t nCell = LibArg(Stack, nTop, 5, 3);
  // The cell is decoded as in ReadQuantity but without looking at the compiler version, so the
  // program's quantity is used for every generation.
  const double q = bInteger ? static_cast<double>(nCell) : std::bit_cast<double>(nCell);
  const double sLimit = RoundToPriceStep(VM, ArgFloat(Stack, nTop, 5, 4));
  const double sStop = RoundToPriceStep(VM, ArgFloat(Stack, nTop, 5, 5));
  // The shared conversion applies here too, lot cut included. A q of -9999 or less, or NaN, comes
  // back as the machine's default quantity, and the engine call carries no flag to say so.
  const std::int64_t nQtd = GetOrderQuantity(VM, q);
  // The engine takes the stop before the limit, the reverse of the program's order. Side and type
  // keep their low byte alone, so 256 arrives as 0 and -1 as 255.
  trade->SendOrder(VM.CurrentQuoteID(), VM.CurrentPos(), sStop, sLimit, nQtd, LibArg(Stack, nTop, 5, 1) & 0xFF,
                   LibArg(Stack, nTop, 5, 2) & 0xFF);
  return 0;
}

// For verbs registered with 0 arguments; the stack parameters stay unnamed because nothing is read
// from them.
template <TPlainOrder Op>
std::int64_t PlainOrder(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  if (ITrade* trade = VM.TradeStrategy()) (trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos());
  return 0;
}

// Queries.

template <class Result>
using TQuery = Result (ITrade::*)(Q, std::int32_t);
template <class Result>
using TFlagQuery = Result (ITrade::*)(Q, std::int32_t, bool);

// The overload chosen by the engine's result type decides how the cell is encoded, so Query needs
// no case per type.
std::int64_t Cell(bool bValue) { return LibBool(bValue); }
std::int64_t Cell(double dValue) { return LibFloat(dValue); }
// Without this overload an int32 result would fit bool and double equally well and Query would not
// compile for it.
std::int64_t Cell(std::int32_t nValue) { return nValue; }

template <class Result, TQuery<Result> Op>
std::int64_t Query(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ITrade* trade = VM.TradeStrategy();
  // The plain 0 serves every result type, as a cell with all bits 0 also reads as false and as
  // 0.0.
  if (!trade) return 0;
  return Cell((trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos()));
}

// The engine's 64-bit integer is already the cell, so it goes out unconverted. Unlike Query, these
// also answer 0 when the machine has no main series.
template <TQuery<std::int64_t> Op>
std::int64_t LotQuery(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade || !VM.DataSerie()) return 0;
  return (trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos());
}

// In the asset's quantity units.
template <TQuery<std::int64_t> Op>
std::int64_t QtyQuery(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade || !VM.DataSerie()) return 0;
  const std::int64_t n = (trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos());
  // The result is a FLOAT cell on both paths: the asset turns the engine's integer into its own
  // units, and without an asset the integer is just widened to double.
  if (const TCustomAsset* asset = VM.DataSerie()->GetCustomAsset()) return LibFloat(asset->GetQtdFormated(n));
  return LibFloat(static_cast<double>(n));
}

// The registered default of DAILYRESULT, -9999, includes the open result.
bool OpenResultFlag(std::int64_t nCell) { return nCell == -9999 || (nCell & 0xFF) != 0; }

template <TFlagQuery<double> Op>
std::int64_t FlagQuery(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ITrade* trade = VM.TradeStrategy();
  if (!trade) return 0;
  // The argument is handed over as a raw cell: -9999 and 1 give true, 0 gives false, and 256 gives
  // false too because its low byte is 0.
  return LibFloat((trade->*Op)(VM.CurrentQuoteID(), VM.CurrentPos(), OpenResultFlag(LibArg(Stack, nTop, 1, 1))));
}

}  // namespace

// Converts q to whole steps of the series' increment, then cuts it down to full lots. With an
// increment of 1 and a lot of 100, 250 becomes 200 and 50 becomes 0.
std::int64_t GetOrderQuantity(TCustomLanguageVirtualMachine& VM, double q) {
  ILanguageDataSerie* serie = VM.DataSerie();
  std::int64_t n = 0;
  if (q <= c_dDefaultQuantity || std::isnan(q)) {
    // The default skips the division by the increment but still passes through the lot cut below.
    n = VM.DefaultQty();
  } else {
    const double i = serie ? serie->GetRotIncrement() : 1.0;
    // Division can land a hair beside a whole number, so the quotient is rounded, not truncated.
    // An increment of 0 leaves q undivided.
    n = Round(i != 0 ? q / i : q);
  }
  // Without a series the asset counts as not international, so the lot cut applies.
  const bool bInternational = serie && serie->GetAssetID().IsInternational();
  const std::int64_t L = VM.RotCrossLote();
  // Integer division drops the remainder toward 0, so -250 becomes -200 with a lot of 100. A lot
  // of 0 means no cut and must not reach the division.
  if (!bInternational && L != 0) n = (n / L) * L;
  return n;
}

// A step of 0 would divide by 0: the price stays.
double RoundToPriceStep(TCustomLanguageVirtualMachine& VM, double dPrice) {
  // Prices follow the current series, whereas quantities follow the one from DataSerie().
  ILanguageDataSerie* serie = VM.CurrentSerie();
  if (!serie) return dPrice;
  const double p = serie->GetPriceIncrement();
  if (p == 0) return dPrice;
  // In the default rounding mode, halves go to the even step: with a step of 0.5, 10.25 is 20.5
  // steps and becomes 10.0, while 10.75 is 21.5 steps and becomes 11.0.
  return std::rint(dPrice / p) * p;
}

// With no asset and a stop of 100 the band is 1: a limit of 100.6 is kept, while 103 becomes 101
// for a buy and 99 for a sell, before rounding.
double GetStopLimitPrice(TCustomLanguageVirtualMachine& VM, bool bSell, double dStop, double dLimit) {
  ILanguageDataSerie* serie = VM.CurrentSerie();
  const TCustomAsset* asset = serie ? serie->GetCustomAsset() : nullptr;
  // The asset's band depends on the stop price; without an asset it is one percent of the stop.
  const double b = asset ? asset->GetMarketPriceIncrement(dStop) : dStop * 0.01;
  const double distance = std::abs(dLimit - dStop);
  // The comparison is negated so that a NaN limit, for which every comparison is false, is
  // replaced as well. The side is not looked at here; that is left to StopPairOk.
  if (dLimit == static_cast<double>(c_nNoValue) || !(distance <= b)) dLimit = bSell ? dStop - b : dStop + b;
  // Rounding comes last because the stop moved by the band need not lie on a price step.
  return RoundToPriceStep(VM, dLimit);
}

namespace orderlib {

// The parameter names are part of the contract: VELMAR_LIB_FORWARD passes VM, Stack and nTop on by
// name.
#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
// Variadic because the commas in a template argument list split it into several macro arguments;
// __VA_ARGS__ joins them again.
#define VELMAR_LIB_FORWARD(Name, ...) \
  VELMAR_LIB_BODY(Name) { return __VA_ARGS__(VM, Stack, nTop); }

VELMAR_LIB_FORWARD(BuyAtMarketI, MarketOpen<&ITrade::BuyAtMarket, true>)
VELMAR_LIB_FORWARD(BuyAtMarketF, MarketOpen<&ITrade::BuyAtMarket, false>)
VELMAR_LIB_FORWARD(SellShortAtMarketI, MarketOpen<&ITrade::SellShortAtMarket, true>)
VELMAR_LIB_FORWARD(SellShortAtMarketF, MarketOpen<&ITrade::SellShortAtMarket, false>)
VELMAR_LIB_FORWARD(BuyToCoverAtMarketI, MarketClose<&ITrade::BuyToCoverAtMarket, true>)
VELMAR_LIB_FORWARD(BuyToCoverAtMarketF, MarketClose<&ITrade::BuyToCoverAtMarket, false>)
VELMAR_LIB_FORWARD(SellToCoverAtMarketI, MarketClose<&ITrade::SellToCoverAtMarket, true>)
VELMAR_LIB_FORWARD(SellToCoverAtMarketF, MarketClose<&ITrade::SellToCoverAtMarket, false>)
VELMAR_LIB_FORWARD(BuyLimitI, LimitOrder<&ITrade::BuyLimit, true, false>)
VELMAR_LIB_FORWARD(BuyLimitF, LimitOrder<&ITrade::BuyLimit, false, false>)
VELMAR_LIB_FORWARD(BuyLimitR, LimitOrder<&ITrade::BuyLimit, false, true>)
VELMAR_LIB_FORWARD(SellShortLimitI, LimitOrder<&ITrade::SellShortLimit, true, false>)
VELMAR_LIB_FORWARD(SellShortLimitF, LimitOrder<&ITrade::SellShortLimit, false, false>)
VELMAR_LIB_FORWARD(SellShortLimitR, LimitOrder<&ITrade::SellShortLimit, false, true>)
VELMAR_LIB_FORWARD(BuyToCoverLimitI, LimitOrder<&ITrade::BuyToCoverLimit, true, false>)
VELMAR_LIB_FORWARD(BuyToCoverLimitF, LimitOrder<&ITrade::BuyToCoverLimit, false, false>)
VELMAR_LIB_FORWARD(SellToCoverLimitI, LimitOrder<&ITrade::SellToCoverLimit, true, false>)
VELMAR_LIB_FORWARD(SellToCoverLimitF, LimitOrder<&ITrade::SellToCoverLimit, false, false>)
VELMAR_LIB_FORWARD(BuyStopI, StopOpen<&ITrade::BuyStop, false, true, false>)
VELMAR_LIB_FORWARD(BuyStopF, StopOpen<&ITrade::BuyStop, false, false, false>)
VELMAR_LIB_FORWARD(BuyStopR, StopOpen<&ITrade::BuyStop, false, false, true>)
VELMAR_LIB_FORWARD(SellShortStopI, StopOpen<&ITrade::SellShortStop, true, true, false>)
VELMAR_LIB_FORWARD(SellShortStopF, StopOpen<&ITrade::SellShortStop, true, false, false>)
VELMAR_LIB_FORWARD(SellShortStopR, StopOpen<&ITrade::SellShortStop, true, false, true>)
VELMAR_LIB_FORWARD(BuyToCoverStopI, StopClose<&ITrade::BuyToCoverStop, false, true>)
VELMAR_LIB_FORWARD(BuyToCoverStopF, StopClose<&ITrade::BuyToCoverStop, false, false>)
VELMAR_LIB_FORWARD(SellToCoverStopI, StopClose<&ITrade::SellToCoverStop, true, true>)
VELMAR_LIB_FORWARD(SellToCoverStopF, StopClose<&ITrade::SellToCoverStop, true, false>)
VELMAR_LIB_FORWARD(SendOrderI, SendOrderBody<true>)
VELMAR_LIB_FORWARD(SendOrderF, SendOrderBody<false>)
VELMAR_LIB_FORWARD(ClosePosition, PlainOrder<&ITrade::ClosePosition>)
VELMAR_LIB_FORWARD(ReversePosition, PlainOrder<&ITrade::ReversePosition>)
VELMAR_LIB_FORWARD(CancelPendingOrders, PlainOrder<&ITrade::CancelPendingOrders>)

VELMAR_LIB_FORWARD(IsBought, Query<bool, &ITrade::IsBought>)
VELMAR_LIB_FORWARD(IsSold, Query<bool, &ITrade::IsSold>)
VELMAR_LIB_FORWARD(HasPosition, Query<bool, &ITrade::HasPosition>)
VELMAR_LIB_FORWARD(HasPendingOrders, Query<bool, &ITrade::HasPendingOrders>)
VELMAR_LIB_FORWARD(NumberOfPendingOrders, Query<std::int32_t, &ITrade::NumberOfPendingOrders>)
VELMAR_LIB_FORWARD(Position, LotQuery<&ITrade::PositionLote>)
VELMAR_LIB_FORWARD(BuyPosition, LotQuery<&ITrade::BuyPositionLote>)
VELMAR_LIB_FORWARD(SellPosition, LotQuery<&ITrade::SellPositionLote>)
VELMAR_LIB_FORWARD(PositionQty, QtyQuery<&ITrade::PositionQty>)
VELMAR_LIB_FORWARD(BuyPositionQty, QtyQuery<&ITrade::BuyPositionQty>)
VELMAR_LIB_FORWARD(SellPositionQty, QtyQuery<&ITrade::SellPositionQty>)
VELMAR_LIB_FORWARD(BuyPrice, Query<double, &ITrade::BuyPrice>)
VELMAR_LIB_FORWARD(SellPrice, Query<double, &ITrade::SellPrice>)
VELMAR_LIB_FORWARD(Price, Query<double, &ITrade::Price>)
VELMAR_LIB_FORWARD(OpenResult, Query<double, &ITrade::OpenResult>)
VELMAR_LIB_FORWARD(DailyResult, FlagQuery<&ITrade::DailyResult>)
VELMAR_LIB_FORWARD(LastTradeResult, Query<double, &ITrade::LastTradeResult>)
VELMAR_LIB_FORWARD(AvgTradeResult, FlagQuery<&ITrade::AvgTradesResult>)
VELMAR_LIB_FORWARD(AvgTradeResultDaily, FlagQuery<&ITrade::AvgTradesResultDaily>)
VELMAR_LIB_FORWARD(AutomationResult, FlagQuery<&ITrade::AutomationResult>)

#undef VELMAR_LIB_FORWARD
#undef VELMAR_LIB_BODY

}  // namespace orderlib

}  // namespace velmar

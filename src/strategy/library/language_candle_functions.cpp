// The candlestick-pattern built-ins.
#include "strategy/library/language_candle_functions.h"

#include <algorithm>
#include <cmath>

#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Items of a bar.
constexpr std::int64_t c_nClose = 0;
constexpr std::int64_t c_nOpen = 3;
constexpr std::int64_t c_nHigh = 4;
constexpr std::int64_t c_nLow = 5;

struct TCandle {
  double O = 0, H = 0, L = 0, C = 0;

  double Body() const { return std::abs(C - O); }
  bool White() const { return O < C; }
  bool Black() const { return O > C; }
  double Top() const { return std::max(O, C); }
  double Bottom() const { return std::min(O, C); }
  double UpperShadow() const { return H - Top(); }
  double LowerShadow() const { return Bottom() - L; }
  double Range() const { return H - L; }
  double Middle() const { return (H + L) / 2; }
};

// a equals b within a relative 1e-12, or 1e-12 near zero.
bool TolerantEqual(double a, double b) {
  return std::abs(a - b) <= std::max(std::min(std::abs(a), std::abs(b)) * 1e-12, 1e-12);
}
bool AtMost(double a, double b) { return a < b || TolerantEqual(a, b); }
bool AtLeast(double a, double b) { return a > b || TolerantEqual(a, b); }

// The bars of the main series back from the one being evaluated: bar 0 is it, bar 1 the one before.
class TCandles {
 public:
  explicit TCandles(TCustomLanguageVirtualMachine& VM) : m_Serie(VM.DataSerie()), m_nPos(VM.CurrentPos()) {}

  bool HasSerie() const { return m_Serie != nullptr; }
  // A series with at least nBefore bars before the current one, and a length of at least 1.
  bool Enough(std::int32_t nBefore, std::int64_t nLength) const {
    return HasSerie() && m_nPos >= nBefore && nLength >= 1;
  }

  bool Read(std::int32_t nBack, TCandle& Candle) const {
    const std::int32_t pos = m_nPos - nBack;
    return Item(pos, c_nOpen, Candle.O) && Item(pos, c_nHigh, Candle.H) && Item(pos, c_nLow, Candle.L) &&
           Item(pos, c_nClose, Candle.C);
  }
  TCandle Bar(std::int32_t nBack) const {
    TCandle candle;
    Read(nBack, candle);
    return candle;
  }
  // The mean body of the window of nLength bars that ends nBack bars back, cut short at position 0; divided by the
  // bars summed, or by nLength itself.
  double AverageBody(std::int32_t nBack, std::int64_t nLength, bool bByLength) const {
    return Average(nBack, nLength, bByLength, [&](std::int32_t pos) {
      TCandle candle;
      Item(pos, c_nOpen, candle.O);
      Item(pos, c_nClose, candle.C);
      return candle.Body();
    });
  }
  double AverageClose(std::int64_t nLength) const {
    return Average(0, nLength, false, [&](std::int32_t pos) {
      double close = 0;
      Item(pos, c_nClose, close);
      return close;
    });
  }

 private:
  bool Item(std::int32_t nPos, std::int64_t nItem, double& dValue) const {
    return m_Serie && nPos >= 0 && m_Serie->GetBasicItem(nPos, dValue, nItem);
  }
  template <class TValue>
  double Average(std::int32_t nBack, std::int64_t nLength, bool bByLength, TValue&& Value) const {
    double sum = 0;
    std::int64_t count = 0;
    for (std::int32_t pos = m_nPos - nBack; pos >= 0 && count < nLength; --pos, ++count) sum += Value(pos);
    return sum / static_cast<double>(bByLength ? nLength : count);
  }

  ILanguageDataSerie* m_Serie;
  std::int32_t m_nPos;
};

// A pair function: both outputs, the last two of its n arguments, are written on every call.
std::int64_t Pair(TCustomLanguageVirtualMachine& VM, std::int32_t nTop, bool bFirst, bool bSecond) {
  VM.SetStackCell(nTop - 1, LibBool(bFirst));
  VM.SetStackCell(nTop, LibBool(bSecond));
  return LibBool(bFirst || bSecond);
}

bool Downtrend(double dAverageClose, const TCandle& Bar0) { return dAverageClose > Bar0.C; }
bool Uptrend(double dAverageClose, const TCandle& Bar0) { return dAverageClose < Bar0.C; }

// What a pattern over the current bar and the one before reads first: the bars, the mean close and the
// mean bodies of the windows that end at each of the two bars. Ready is false without a series, with fewer than
// nBefore bars before the current one, or with a length below 1.
struct TTwoBars {
  TTwoBars(TCustomLanguageVirtualMachine& VM, std::int64_t nLength, std::int32_t nBefore)
      : Candles(VM), Ready(Candles.Enough(nBefore, nLength)) {
    if (!Ready) return;
    Bar0 = Candles.Bar(0);
    Bar1 = Candles.Bar(1);
    AverageClose = Candles.AverageClose(nLength);
    AverageBody0 = Candles.AverageBody(0, nLength, false);
    AverageBody1 = Candles.AverageBody(1, nLength, false);
  }

  // The closes fell to a white bar that follows a black one, or rose to a black bar that follows a white one.
  bool BullishTurn() const { return Downtrend(AverageClose, Bar0) && Bar0.White() && Bar1.Black(); }
  bool BearishTurn() const { return Uptrend(AverageClose, Bar0) && Bar0.Black() && Bar1.White(); }

  const TCandles Candles;
  const bool Ready;
  TCandle Bar0, Bar1;
  double AverageClose = 0, AverageBody0 = 0, AverageBody1 = 0;
};

// The morning and the evening star: a long bar 2, a star at bar 1 that gaps away from its body, and bar 0 of the other
// colour closing back into it. How long and how small is for the caller to say.
std::int64_t Stars(TCustomLanguageVirtualMachine& VM, std::int32_t nTop, const TCandles& Candles, bool bLongFirst,
                   bool bStar) {
  const TCandle bar0 = Candles.Bar(0);
  const TCandle bar1 = Candles.Bar(1);
  const TCandle bar2 = Candles.Bar(2);
  const bool morning =
      bar2.Black() && bLongFirst && bar2.Bottom() > bar1.Top() && bStar && bar0.White() && bar0.Top() > bar2.Bottom();
  const bool evening = !morning && bar2.White() && bLongFirst && bar2.Top() < bar1.Bottom() && bStar && bar0.Black() &&
                       bar0.Bottom() < bar2.Top();
  return Pair(VM, nTop, morning, evening);
}

}  // namespace

namespace candlelib {

std::int64_t Doji(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t percent = LibArg(Stack, nTop, 1, 1);
  TCandle bar;
  if (!TCandles(VM).Read(0, bar)) return 0;
  return LibBool(AtMost(bar.Body(), bar.Range() * static_cast<double>(percent) / 100));
}

std::int64_t ShootingStar(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 2, 1);
  const double factor = LibArgFloat(Stack, nTop, 2, 2);
  const TCandles candles(VM);
  if (!candles.Enough(1, length)) return 0;
  const TCandle bar0 = candles.Bar(0);
  const TCandle bar1 = candles.Bar(1);
  const double body0 = bar0.Body();
  const bool found = Uptrend(candles.AverageClose(length), bar0) && bar1.White() &&
                     bar1.Body() > candles.AverageBody(1, length, false) && bar0.Bottom() > bar1.Top() && body0 > 0 &&
                     body0 < candles.AverageBody(0, length, false) && bar0.Top() < bar0.Middle() &&
                     bar0.LowerShadow() < body0 && bar0.UpperShadow() > factor * body0;
  return LibBool(found);
}

std::int64_t HammerHangingMan(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 4, 1);
  const auto factor = static_cast<double>(LibArg(Stack, nTop, 4, 2));
  const TCandles candles(VM);
  if (!candles.Enough(0, length)) return Pair(VM, nTop, false, false);
  const TCandle bar0 = candles.Bar(0);
  const double body0 = bar0.Body();
  const double averageClose = candles.AverageClose(length);
  const bool shape = body0 > 0 && body0 < candles.AverageBody(0, length, false) && bar0.Bottom() > bar0.Middle() &&
                     bar0.LowerShadow() > factor * body0 && bar0.UpperShadow() < body0;
  return Pair(VM, nTop, shape && Downtrend(averageClose, bar0), shape && Uptrend(averageClose, bar0));
}

std::int64_t Engulfing(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const TTwoBars w(VM, LibArg(Stack, nTop, 3, 1), 2);
  if (!w.Ready) return Pair(VM, nTop, false, false);
  const TCandle& bar0 = w.Bar0;
  const TCandle& bar1 = w.Bar1;
  const bool longShort = bar0.Body() > w.AverageBody0 && bar1.Body() < w.AverageBody1;
  const bool bullish = w.BullishTurn() && longShort && AtLeast(bar0.C, bar1.O) && AtMost(bar0.O, bar1.C) &&
                       (bar1.O < bar0.C || bar1.C > bar0.O);
  const bool bearish = !bullish && w.BearishTurn() && longShort && AtMost(bar0.C, bar1.O) && AtLeast(bar0.O, bar1.C) &&
                       (bar1.O > bar0.C || bar1.C < bar0.O);
  return Pair(VM, nTop, bullish, bearish);
}

std::int64_t Harami(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const TTwoBars w(VM, LibArg(Stack, nTop, 3, 1), 1);
  if (!w.Ready) return Pair(VM, nTop, false, false);
  const TCandle& bar0 = w.Bar0;
  const TCandle& bar1 = w.Bar1;
  const bool shortLong =
      bar0.Body() < w.AverageBody0 && bar1.Body() > w.AverageBody1 && bar1.Body() / bar0.Body() >= 1.3;
  const bool bullish = w.BullishTurn() && shortLong && bar0.C <= bar1.O && bar0.O >= bar1.C;
  const bool bearish = !bullish && w.BearishTurn() && shortLong && bar0.C >= bar1.O && bar0.O <= bar1.C;
  return Pair(VM, nTop, bullish, bearish);
}

std::int64_t PiercingLineDarkCloud(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const TTwoBars w(VM, LibArg(Stack, nTop, 3, 1), 1);
  if (!w.Ready) return Pair(VM, nTop, false, false);
  const TCandle& bar0 = w.Bar0;
  const TCandle& bar1 = w.Bar1;
  const double body1 = bar1.Body();
  const bool longBar1 = body1 > w.AverageBody1 && bar1.UpperShadow() < body1 && bar1.LowerShadow() < body1;
  const double halfway = bar1.Bottom() + 0.5 * body1;
  const bool piercing = longBar1 && Downtrend(w.AverageClose, bar0) && bar1.Black() && bar0.O < bar1.L &&
                        bar0.C < bar1.Top() && bar0.C > halfway;
  const bool darkCloud = !piercing && longBar1 && Uptrend(w.AverageClose, bar0) && bar1.White() && bar0.O > bar1.H &&
                         bar0.C > bar1.Bottom() && bar0.C < halfway;
  return Pair(VM, nTop, piercing, darkCloud);
}

std::int64_t MorningEveningStar(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 3, 1);
  const TCandles candles(VM);
  if (!candles.Enough(2, length)) return Pair(VM, nTop, false, false);
  return Stars(VM, nTop, candles, candles.Bar(2).Body() > candles.AverageBody(2, length, true),
               candles.Bar(1).Body() < candles.AverageBody(1, length, true));
}

std::int64_t MorningEveningDojiStar(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 4, 1);
  const double percent = LibArgFloat(Stack, nTop, 4, 2);
  const TCandles candles(VM);
  if (!candles.Enough(2, length)) return Pair(VM, nTop, false, false);
  const TCandle bar1 = candles.Bar(1);
  // The percent is scaled by a tenth, not a hundredth.
  return Stars(VM, nTop, candles, candles.Bar(2).Body() > candles.AverageBody(2, length, false),
               AtMost(bar1.Body(), bar1.Range() * percent * 0.1));
}

std::int64_t SoldiersCrows(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 4, 1);
  const double ratio = static_cast<std::int32_t>(LibArg(Stack, nTop, 4, 2)) / 100.0;
  const TCandles candles(VM);
  if (!candles.Enough(2, length)) return Pair(VM, nTop, false, false);
  const TCandle bars[3] = {candles.Bar(0), candles.Bar(1), candles.Bar(2)};
  bool longBodies = true;
  for (std::int32_t k = 0; k < 3; ++k) longBodies = longBodies && bars[k].Body() > candles.AverageBody(k, length, true);
  const auto all = [&](auto&& test) { return test(bars[0]) && test(bars[1]) && test(bars[2]); };
  const TCandle& b0 = bars[0];
  const TCandle& b1 = bars[1];
  const TCandle& b2 = bars[2];
  const bool soldiers = longBodies && all([](const TCandle& b) { return b.White(); }) && b2.C < b1.C && b1.C < b0.C &&
                        b1.O < b0.O && b0.O < b1.C && b2.O < b1.O && b1.O < b2.C &&
                        all([&](const TCandle& b) { return b.UpperShadow() / b.Range() < ratio; });
  const bool crows = !soldiers && longBodies && all([](const TCandle& b) { return b.Black(); }) && b0.C < b1.C &&
                     b1.C < b2.C && b1.C < b0.O && b0.O < b1.O && b2.C < b1.O && b1.O < b2.O &&
                     all([&](const TCandle& b) { return b.LowerShadow() / b.Range() < ratio; });
  return Pair(VM, nTop, soldiers, crows);
}

}  // namespace candlelib

}  // namespace velmar

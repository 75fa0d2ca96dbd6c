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

  std::int32_t Position() const { return m_nPos; }
  bool HasSerie() const { return m_Serie != nullptr; }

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
  if (!candles.HasSerie() || candles.Position() <= 0 || length < 1) return 0;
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
  if (!candles.HasSerie() || length < 1) return Pair(VM, nTop, false, false);
  const TCandle bar0 = candles.Bar(0);
  const double body0 = bar0.Body();
  const double averageClose = candles.AverageClose(length);
  const bool shape = body0 > 0 && body0 < candles.AverageBody(0, length, false) && bar0.Bottom() > bar0.Middle() &&
                     bar0.LowerShadow() > factor * body0 && bar0.UpperShadow() < body0;
  return Pair(VM, nTop, shape && Downtrend(averageClose, bar0), shape && Uptrend(averageClose, bar0));
}

std::int64_t Engulfing(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 3, 1);
  const TCandles candles(VM);
  if (!candles.HasSerie() || candles.Position() <= 1 || length < 1) return Pair(VM, nTop, false, false);
  const TCandle bar0 = candles.Bar(0);
  const TCandle bar1 = candles.Bar(1);
  const double averageClose = candles.AverageClose(length);
  const double averageBody = candles.AverageBody(0, length, false);
  const double averageBody1 = candles.AverageBody(1, length, false);
  const bool bullish = Downtrend(averageClose, bar0) && bar0.White() && bar0.Body() > averageBody && bar1.Black() &&
                       bar1.Body() < averageBody1 && AtLeast(bar0.C, bar1.O) && AtMost(bar0.O, bar1.C) &&
                       (bar1.O < bar0.C || bar1.C > bar0.O);
  const bool bearish = !bullish && Uptrend(averageClose, bar0) && bar0.Black() && bar0.Body() > averageBody &&
                       bar1.White() && bar1.Body() < averageBody1 && AtMost(bar0.C, bar1.O) &&
                       AtLeast(bar0.O, bar1.C) && (bar1.O > bar0.C || bar1.C < bar0.O);
  return Pair(VM, nTop, bullish, bearish);
}

std::int64_t Harami(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 3, 1);
  const TCandles candles(VM);
  if (!candles.HasSerie() || candles.Position() <= 0 || length < 1) return Pair(VM, nTop, false, false);
  const TCandle bar0 = candles.Bar(0);
  const TCandle bar1 = candles.Bar(1);
  const double averageClose = candles.AverageClose(length);
  const double averageBody = candles.AverageBody(0, length, false);
  const double averageBody1 = candles.AverageBody(1, length, false);
  const bool bullish = Downtrend(averageClose, bar0) && bar0.White() && bar0.Body() < averageBody && bar1.Black() &&
                       bar1.Body() > averageBody1 && bar0.C <= bar1.O && bar0.O >= bar1.C &&
                       bar1.Body() / bar0.Body() >= 1.3;
  const bool bearish = !bullish && Uptrend(averageClose, bar0) && bar0.Black() && bar0.Body() < averageBody &&
                       bar1.White() && bar1.Body() > averageBody1 && bar0.C >= bar1.O && bar0.O <= bar1.C &&
                       bar1.Body() / bar0.Body() >= 1.3;
  return Pair(VM, nTop, bullish, bearish);
}

std::int64_t PiercingLineDarkCloud(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 3, 1);
  const TCandles candles(VM);
  if (!candles.HasSerie() || candles.Position() <= 0 || length < 1) return Pair(VM, nTop, false, false);
  const TCandle bar0 = candles.Bar(0);
  const TCandle bar1 = candles.Bar(1);
  const double averageClose = candles.AverageClose(length);
  const double body1 = bar1.Body();
  const bool longBar1 =
      body1 > candles.AverageBody(1, length, false) && bar1.UpperShadow() < body1 && bar1.LowerShadow() < body1;
  const double halfway = bar1.Bottom() + 0.5 * body1;
  const bool piercing = longBar1 && Downtrend(averageClose, bar0) && bar1.Black() && bar0.O < bar1.L &&
                        bar0.C < bar1.Top() && bar0.C > halfway;
  const bool darkCloud = !piercing && longBar1 && Uptrend(averageClose, bar0) && bar1.White() && bar0.O > bar1.H &&
                         bar0.C > bar1.Bottom() && bar0.C < halfway;
  return Pair(VM, nTop, piercing, darkCloud);
}

std::int64_t MorningEveningStar(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 3, 1);
  const TCandles candles(VM);
  if (!candles.HasSerie() || candles.Position() <= 1 || length < 1) return Pair(VM, nTop, false, false);
  const TCandle bar0 = candles.Bar(0);
  const TCandle bar1 = candles.Bar(1);
  const TCandle bar2 = candles.Bar(2);
  const bool smallStar = bar1.Body() < candles.AverageBody(1, length, true);
  const bool longFirst = bar2.Body() > candles.AverageBody(2, length, true);
  const bool morning = bar2.Black() && longFirst && bar2.Bottom() > bar1.Top() && smallStar && bar0.White() &&
                       bar0.Top() > bar2.Bottom();
  const bool evening = !morning && bar2.White() && longFirst && bar2.Top() < bar1.Bottom() && smallStar &&
                       bar0.Black() && bar0.Bottom() < bar2.Top();
  return Pair(VM, nTop, morning, evening);
}

std::int64_t MorningEveningDojiStar(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 4, 1);
  const double percent = LibArgFloat(Stack, nTop, 4, 2);
  const TCandles candles(VM);
  if (!candles.HasSerie() || candles.Position() <= 1 || length < 1) return Pair(VM, nTop, false, false);
  const TCandle bar0 = candles.Bar(0);
  const TCandle bar1 = candles.Bar(1);
  const TCandle bar2 = candles.Bar(2);
  const bool longFirst = bar2.Body() > candles.AverageBody(2, length, false);
  // The percent is scaled by a tenth, not a hundredth.
  const bool doji = AtMost(bar1.Body(), bar1.Range() * percent * 0.1);
  const bool morning =
      bar2.Black() && longFirst && bar2.Bottom() > bar1.Top() && doji && bar0.White() && bar0.Top() > bar2.Bottom();
  const bool evening = !morning && bar2.White() && longFirst && bar2.Top() < bar1.Bottom() && doji && bar0.Black() &&
                       bar0.Bottom() < bar2.Top();
  return Pair(VM, nTop, morning, evening);
}

std::int64_t SoldiersCrows(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 4, 1);
  const double ratio = static_cast<std::int32_t>(LibArg(Stack, nTop, 4, 2)) / 100.0;
  const TCandles candles(VM);
  if (!candles.HasSerie() || candles.Position() <= 1 || length < 1) return Pair(VM, nTop, false, false);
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

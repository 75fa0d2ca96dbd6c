// The oscillator built-ins.
#include "strategy/library/language_oscillator_functions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Items of a bar.
constexpr std::int64_t c_nClose = 0;
constexpr std::int64_t c_nVolume = 1;
constexpr std::int64_t c_nHigh = 4;
constexpr std::int64_t c_nLow = 5;

// No value.
constexpr double c_dNone = -1.0;

// Reads one item of a main-series bar, and gives 0 without a series or before position 0. That 0
// looks like a real value, so functions that need a full window must check the position
// themselves.
double Item(TCustomLanguageVirtualMachine& VM, std::int32_t nPos, std::int64_t nItem) {
  double value = 0;
  if (ILanguageDataSerie* serie = VM.DataSerie(); serie && nPos >= 0) serie->GetBasicItem(nPos, value, nItem);
  return value;
}

struct TExtremes {
  double dHigh;
  double dLow;
};

// The highest high and lowest low of the window of nLength bars that ends at nPos, cut short at position 0; a length
// of 1 or less takes the bar alone.
TExtremes WindowExtremes(TCustomLanguageVirtualMachine& VM, std::int32_t nPos, std::int64_t nLength) {
  TExtremes extremes{Item(VM, nPos, c_nHigh), Item(VM, nPos, c_nLow)};
  // The bar at nPos is already counted. A length of 3 at position 1 takes bars 1 and 0 and then
  // stops for lack of bars.
  std::int64_t taken = 1;
  for (std::int32_t pos = nPos - 1; taken < nLength && pos >= 0; --pos, ++taken) {
    extremes.dHigh = std::max(extremes.dHigh, Item(VM, pos, c_nHigh));
    extremes.dLow = std::min(extremes.dLow, Item(VM, pos, c_nLow));
  }
  return extremes;
}

// Where the close lies between the window's extremes, in percent: a high of 12, a low of 8 and a
// close of 11 give 75.
double StochasticK(TCustomLanguageVirtualMachine& VM, std::int32_t nPos, std::int64_t nLength) {
  const TExtremes extremes = WindowExtremes(VM, nPos, nLength);
  return 100 * (Item(VM, nPos, c_nClose) - extremes.dLow) / (extremes.dHigh - extremes.dLow);
}

}  // namespace

namespace oscillatorlib {

// The length is not checked here: 0 or less shrinks the window to the current bar, where FastD and
// PercentR answer -1.
std::int64_t FastK(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(StochasticK(VM, VM.CurrentPos(), LibArg(Stack, nTop, 1, 1)));
}

std::int64_t FastD(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 1, 1);
  if (length <= 0) return LibFloat(c_dNone);
  double sum = 0;
  int windows = 0;
  // Counts the windows it could take, so the start of the series is averaged over fewer: at
  // position 1 there are two, ending at bars 1 and 0, and the sum is divided by 2.
  for (std::int32_t back = 0; back < 3 && VM.CurrentPos() - back >= 0; ++back, ++windows)
    sum += StochasticK(VM, VM.CurrentPos() - back, length);
  return LibFloat(sum / windows);
}

// Measured down from the high, so over the same window it and FastK add up to 100: a high of 12, a
// low of 8 and a close of 11 give 25.
std::int64_t PercentR(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 1, 1);
  if (length <= 0) return LibFloat(c_dNone);
  const TExtremes extremes = WindowExtremes(VM, VM.CurrentPos(), length);
  return LibFloat(100 * (extremes.dHigh - Item(VM, VM.CurrentPos(), c_nClose)) / (extremes.dHigh - extremes.dLow));
}

std::int64_t ExtremePriceRatio(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 2, 1);
  if (length <= 0) return LibFloat(c_dNone);
  const TExtremes extremes = WindowExtremes(VM, VM.CurrentPos(), length);
  // A high of 110 over a low of 100 gives 1.1, or about 0.041 as the base-10 logarithm.
  const double ratio = extremes.dHigh / extremes.dLow;
  // UseLog true gives the plain ratio, false its logarithm.
  return LibFloat(LibArgBool(Stack, nTop, 2, 2) ? ratio : std::log10(ratio));
}

std::int64_t UltimateOscillator(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t shortLength = LibArg(Stack, nTop, 3, 1);
  const std::int64_t middleLength = LibArg(Stack, nTop, 3, 2);
  const std::int64_t longLength = LibArg(Stack, nTop, 3, 3);
  const std::int32_t current = VM.CurrentPos();
  // The oldest bar of the long window also needs the close before it. With a long length of 28 the
  // first position that gets a value is 29.
  if (shortLength <= 0 || middleLength <= 0 || longLength <= 0 || current <= longLength) return LibFloat(c_dNone);
  struct TSums {
    double dPressure = 0;
    double dRange = 0;
  } shortSums, middleSums, longSums;
  // One pass over the long window fills all three sums, the shorter ones from its newest bars. A
  // short or middle length above the long one would therefore still sum just longLength bars.
  for (std::int64_t taken = 0; taken < longLength; ++taken) {
    const auto pos = static_cast<std::int32_t>(current - taken);
    const double high = Item(VM, pos, c_nHigh);
    const double low = Item(VM, pos, c_nLow);
    const double previousClose = Item(VM, pos - 1, c_nClose);
    // The previous close widens the bar's range across a gap. With a low of 10, a high of 12, a
    // close of 11 and a previous close of 9, the true low is 9, the pressure 2 and the range 3.
    const double trueLow = previousClose <= low ? previousClose : low;
    const double trueHigh = previousClose >= high ? previousClose : high;
    const double pressure = Item(VM, pos, c_nClose) - trueLow;
    const double range = trueHigh - trueLow;
    longSums.dPressure += pressure;
    longSums.dRange += range;
    if (taken < shortLength) {
      shortSums.dPressure += pressure;
      shortSums.dRange += range;
    }
    if (taken < middleLength) {
      middleSums.dPressure += pressure;
      middleSums.dRange += range;
    }
  }
  // Shorter windows weigh more: lengths of 7, 14 and 28 give weights of 4, 2 and 1. Dividing by
  // their sum, 7, brings the result back to a percentage.
  const double weight1 = static_cast<double>(longLength) / static_cast<double>(shortLength);
  const double weight2 = static_cast<double>(longLength) / static_cast<double>(middleLength);
  const double weight3 = 1;
  const double weighted = weight1 * (shortSums.dPressure / shortSums.dRange) +
                          weight2 * (middleSums.dPressure / middleSums.dRange) +
                          weight3 * (longSums.dPressure / longSums.dRange);
  return LibFloat(100 * weighted / (weight1 + weight2 + weight3));
}

std::int64_t VolumeOsc(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t fastLength = LibArg(Stack, nTop, 2, 1);
  const std::int64_t slowLength = LibArg(Stack, nTop, 2, 2);
  const std::int32_t current = VM.CurrentPos();
  // The slow window must fit whole: with a slow length of 20 the first value comes at position 19.
  // Equal or swapped lengths are refused.
  if (fastLength >= slowLength || fastLength <= 0 || current < slowLength - 1) return LibFloat(c_dNone);
  double slowSum = 0;
  double fastSum = 0;
  for (std::int64_t taken = 0; taken < slowLength; ++taken) {
    const double volume = Item(VM, static_cast<std::int32_t>(current - taken), c_nVolume);
    slowSum += volume;
    // The fast window is the newest part of the slow one, so one pass serves both.
    if (taken < fastLength) fastSum += volume;
  }
  // The difference of the two average volumes, in units of volume and not in percent.
  return LibFloat(fastSum / static_cast<double>(fastLength) - slowSum / static_cast<double>(slowLength));
}

std::int64_t VolumeRoc(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t length = LibArg(Stack, nTop, 1, 1);
  const std::int32_t current = VM.CurrentPos();
  if (length <= 0 || current < length) return LibFloat(c_dNone);
  const double volume = Item(VM, current, c_nVolume);
  const double before = Item(VM, static_cast<std::int32_t>(current - length), c_nVolume);
  // Guards the division below. Otherwise a volume of 150 after 100 gives 50.
  if (before == 0) return LibFloat(c_dNone);
  return LibFloat(100 * (volume - before) / before);
}

std::int64_t Volatility(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t period = LibArg(Stack, nTop, 1, 1);
  const std::int32_t current = VM.CurrentPos();
  // Too little data answers 0 here, not -1. Two terms are the least because the variance divides
  // by period - 1, and the oldest term reads the close at current - period.
  if (period < 2 || current < period) return LibFloat(0.0);
  std::vector<double> terms;
  terms.reserve(static_cast<std::size_t>(period));
  double sum = 0;
  for (std::int64_t back = 0; back < period; ++back) {
    const auto pos = static_cast<std::int32_t>(current - back);
    const double close = Item(VM, pos, c_nClose);
    const double previous = Item(VM, pos - 1, c_nClose);
    // The term is 1 plus the ratio of the closes: 102 after 100 gives 2.02. The constant does not
    // matter, since it cancels when the mean is subtracted.
    terms.push_back(previous > 0 ? (close + previous) / previous : 0);
    sum += terms.back();
  }
  const double mean = sum / static_cast<double>(period);
  double squares = 0;
  // The terms were kept because the mean has to be known before the deviations can be summed.
  for (const double term : terms) squares += (term - mean) * (term - mean);
  // The sample standard deviation, annualised by the root of 252 and given in percent.
  return LibFloat(100 * std::sqrt(252.0) * std::sqrt(squares / static_cast<double>(period - 1)));
}

}  // namespace oscillatorlib

}  // namespace velmar

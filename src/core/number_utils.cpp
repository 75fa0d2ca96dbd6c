/*
 * Computes saturated conversions, normal-distribution values, extremes over raw records and number
 * texts. The functions keep no state; the fixed-format helpers pass invariant settings, which lets
 * the digit count search for a literal point.
 */
#include "core/number_utils.h"

#include <array>

#include "core/byte_reader.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

namespace velmar {

double PercentChange(double base, double value) {
  // Dividing by the magnitude keeps the direction for negative bases: -50 to -25 gives +50.
  if (base != 0) return (value - base) / std::fabs(base) * 100;
  return 100.0 * Sign(value);
}

std::int64_t DoubleToInt64Saturated(int& overflow, double value) {
  // Both bounds are exact doubles, whereas INT64_MAX is not; NaN fails both comparisons and so
  // yields 1.
  overflow = value <= -0x1p63 ? -1 : value < 0x1p63 ? 0 : 1;
  if (overflow == 0) return Round(value);
  return overflow > 0 ? INT64_MAX : INT64_MIN;
}

double NormalPDF(double x) { return std::exp(-x * x / 2) * 0.3989422804; }

double NormalCDF(double x) {
  if (x == 0) return 0.5;
  const double t = 1 / (1 + 0.2316419 * std::fabs(x));
  // The polynomial approximates the upper tail at |x|; symmetry gives the other side, so -1 yields
  // 1 - 0.8413 = 0.1587.
  const double polynomial =
      t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
  const double p = 1 - NormalPDF(x) * polynomial;
  return x > 0 ? p : 1 - p;
}

std::optional<TMaxMinInRange> FindMaxMinInRange(TByteSpan records, std::size_t stride, std::size_t min_offset,
                                                std::size_t max_offset) {
  const auto count = static_cast<std::int64_t>(CheckedDiv(records.size(), stride));
  if (count == 0) return std::nullopt;

  TByteReader in(records);
  const auto field = [&](std::int64_t index, std::size_t offset) {
    in.Seek(index * stride + offset);
    return in.Double();
  };
  TMaxMinInRange result{field(0, min_offset), field(0, max_offset)};
  for (std::int64_t i = 1; i < count; ++i) {
    // Strict comparison keeps the first of equal values; once the extreme is NaN, only the isnan
    // test can succeed.
    if (const double low = field(i, min_offset); low < result.dMin || std::isnan(low)) {
      result.dMin = low;
      result.nMinIndex = i;
    }
    if (const double high = field(i, max_offset); high > result.dMax || std::isnan(high)) {
      result.dMax = high;
      result.nMaxIndex = i;
    }
  }
  return result;
}

std::string FormatAbbreviatedNumber(int digits, double value) {
  constexpr std::array c_Suffixes = {"", "k", "M", "B", "T"};
  Extended quotient = std::fabs(value);
  std::size_t steps = 0;
  // Stops at the last suffix, so 2.5e15 stays 2500 with T.
  for (; quotient >= 1'000 && steps + 1 < c_Suffixes.size(); ++steps) quotient /= 1'000;
  if (digits == 0) quotient = std::trunc(quotient);
  return (value < 0 ? "-" : "") + FloatToStrF(quotient, TFloatFormat::ffNumber, 18, digits) + c_Suffixes[steps];
}

std::string FloatToStrFFixed(int precision, int digits, Extended value) {
  return FloatToStrF(value, TFloatFormat::ffFixed, precision, digits, InvariantFormatSettings());
}

std::string FloatToStrFixedFormat(Extended value) { return FloatToStr(value, InvariantFormatSettings()); }

int CountDecimalDigits(double value) {
  const auto text = FloatToStrFixedFormat(value);
  const auto point = text.find('.');
  // For 1.25 the size is 4 and the point is at 1, leaving 2.
  return point == text.npos ? 0 : static_cast<int>(text.size() - point - 1);
}

}  // namespace velmar

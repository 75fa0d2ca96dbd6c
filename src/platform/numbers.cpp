#include "platform/numbers.h"

#include "platform/exceptions.h"

namespace velmar {
namespace {

template <class Rounding>
double RoundToDigit(Extended value, int digit, Rounding rounding) {
  if (digit < -20 || digit > 20) throw EArgumentException("Invalid argument");
  // Positive powers of ten are exact and their reciprocals are not, so the operation flips instead.
  const Extended scale = IntPower(10, std::abs(digit));
  return static_cast<double>(digit <= 0 ? rounding(value * scale) / scale : rounding(value / scale) * scale);
}

}  // namespace

void ThrowInvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

double RoundTo(Extended value, int digit) {
  return RoundToDigit(value, digit, [](Extended scaled) { return std::rint(scaled); });
}

double SimpleRoundTo(Extended value, int digit) {
  return RoundToDigit(value, digit, [](Extended scaled) { return std::round(scaled); });
}

}  // namespace velmar

// A call's arguments as the start-up code pushed them: the defaults of those left out, the text that tells calls
// apart and the calculator's parameters.
#include "strategy/vm/language_indicator_calls.h"

#include <gtest/gtest.h>

#include <bit>

#include "strategy/library/language_indicator_functions.h"

namespace velmar {
namespace {

using enum IndicatorType;

// A float argument lies in its slot as the bits of the double, while an integer lies there as its
// plain value. The row tells the two apart, not the slot.
std::int64_t Bits(double value) { return std::bit_cast<std::int64_t>(value); }

// Gives the first entry of that name, or null when there is none. A second entry of the same name
// would go unnoticed, so a test that cares has to count.
const ParamRec* Named(const ParamArray& params, std::string_view name) {
  const auto found = std::ranges::find(params, name, &ParamRec::Name);
  return found == params.end() ? nullptr : &*found;
}

TEST(IndicatorArguments, LeftOutArgumentsTakeTheirDefaultsAndTheKeyShowsEveryValue) {
  const TIndicatorFunctionRow& bands = *FindIndicatorFunctionRow(itBollingerBands);
  const std::vector<std::int64_t> slots = {Bits(2.5), 14};
  const TIndicatorArguments arguments(bands, slots);
  ASSERT_EQ(arguments.Count(), 3u);
  // Two slots are given and the third argument takes its default 0, so the key has three values.
  // It is thus the same as for a call that writes the 0 out.
  EXPECT_EQ(arguments.KeyText(), "2.5,14,0");
  // A float default of the row is a whole number.
  EXPECT_EQ(TIndicatorArguments(bands, {}).KeyText(), "2,20,0");
  const ParamArray params = arguments.CalculatorParams(*FindIndicatorCallMap(itBollingerBands));
  // The three arguments and the "itType" entry that is added to them.
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(Named(params, "itType")->Value, 12);
  EXPECT_EQ(Named(params, "sDevs")->AsDouble(), 2.5);
  EXPECT_EQ(Named(params, "nDays")->Value, 14);
  EXPECT_EQ(Named(params, "kaType")->Value, 0);
}

TEST(IndicatorArguments, EachArgumentTakesTheCalculatorsType) {
  const TIndicatorFunctionRow& sma = *FindIndicatorFunctionRow(itAverage);
  const TIndicatorFunctionRow& tilson = *FindIndicatorFunctionRow(itTillsonMA);
  const std::vector<std::int64_t> nine = {9, 1, 2};
  const std::vector<std::int64_t> factor = {Bits(0.75), 4};
  // These maps are made by hand, so that the type the calculator wants differs from the type the
  // row gives the argument.
  const TIndicatorCallMap toFloat{itAverage, {TIndicatorArgumentMap{"f", TLanguageDataType::dtFloat}}};
  const TIndicatorCallMap toInteger{
      itTillsonMA, {TIndicatorArgumentMap{"i"}, TIndicatorArgumentMap{"b", TLanguageDataType::dtBoolean}}};
  const TIndicatorCallMap toBoolean{itTillsonMA, {TIndicatorArgumentMap{"b", TLanguageDataType::dtBoolean}}};
  // The slot holds the integer 9, which has to be converted; its bits read as a double would be a
  // tiny number.
  EXPECT_EQ(Named(TIndicatorArguments(sma, nine).CalculatorParams(toFloat), "f")->AsDouble(), 9.0);
  const ParamArray fromFloat = TIndicatorArguments(tilson, factor).CalculatorParams(toInteger);
  // The fraction is cut off; rounding would give 1.
  EXPECT_EQ(Named(fromFloat, "i")->Value, 0) << "0.75 as a whole number";
  EXPECT_EQ(Named(fromFloat, "b")->Value, 1) << "4 as a Boolean";
  // A Boolean asks whether the float itself is other than zero. Cut to a whole number first, 0.75
  // would be false.
  EXPECT_EQ(Named(TIndicatorArguments(tilson, factor).CalculatorParams(toBoolean), "b")->Value, 1);
  const std::vector<std::int64_t> zero = {Bits(0.0)};
  EXPECT_EQ(Named(TIndicatorArguments(tilson, zero).CalculatorParams(toBoolean), "b")->Value, 0);
}

TEST(IndicatorArguments, AnArgumentMayGoUnderTwoNamesOrBeTheCalculatorsOwnType) {
  const std::vector<std::int64_t> ten = {10};
  const ParamArray stochastic = TIndicatorArguments(*FindIndicatorFunctionRow(itRSIStoch), ten)
                                    .CalculatorParams(*FindIndicatorCallMap(itRSIStoch));
  // The call has one argument, 10, and its map hands the same slot on under both names.
  EXPECT_EQ(Named(stochastic, "PeriodRSI")->Value, 10);
  EXPECT_EQ(Named(stochastic, "PeriodoStoch")->Value, 10);

  // The decision points' calculator reads their kind of display as "itType": their own type is not handed on.
  const std::vector<std::int64_t> display = {2, 1};
  const ParamArray points = TIndicatorArguments(*FindIndicatorFunctionRow(itTRDecisionPoints), display)
                                .CalculatorParams(*FindIndicatorCallMap(itTRDecisionPoints));
  // Named finds the first match, so the count is what shows that no second "itType" was added.
  EXPECT_EQ(std::ranges::count(points, std::string("itType"), &ParamRec::Name), 1);
  // The 2 is the first argument of the call, the kind of display.
  EXPECT_EQ(Named(points, "itType")->Value, 2);
  EXPECT_EQ(Named(points, "lnLine")->Value, 1);

  // Every one of the divergence detector's thirteen arguments, the switches left out being false.
  const std::vector<std::int64_t> candles = {7, 3, 1};
  const ParamArray divergence = TIndicatorArguments(*FindIndicatorFunctionRow(itDivergenceDetector), candles)
                                    .CalculatorParams(*FindIndicatorCallMap(itDivergenceDetector));
  // Thirteen arguments and "itType", although three slots were given.
  EXPECT_EQ(divergence.size(), 14u);
  EXPECT_EQ(Named(divergence, "PivotLeft")->Value, 7);
  EXPECT_EQ(Named(divergence, "PivotRight")->Value, 3);
  EXPECT_EQ(Named(divergence, "MACD")->Value, 1);
  // MFI is one of the switches left out, while MACD above took the third slot.
  EXPECT_EQ(Named(divergence, "MFI")->Value, 0);
}

}  // namespace
}  // namespace velmar

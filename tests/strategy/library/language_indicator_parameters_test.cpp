/*
 * Checks the two lookups behind indicator parameters: the display name for a key, and the values
 * accepted at a position of an indicator's parameter list. The fixture's tests compare English
 * texts, among them the message a refused value leaves behind. The table test needs no language:
 * it checks that the keys of the value sets are packed as expected and do not repeat.
 */
#include "strategy/library/language_indicator_parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "support/strix_language.h"

namespace velmar {
namespace {

class IndicatorParameters : public testing::Test, private test::TEnglishLanguage {};

TEST_F(IndicatorParameters, NamesInEnglish) {
  const auto names = IndicatorParameterNames();
  EXPECT_EQ(names->Name("Type"), "Type");
  EXPECT_EQ(names->Name("ValueLevel"), "Level Value");
  EXPECT_EQ(names->Name("CalculateMode"), "Calculation Mode");
  EXPECT_EQ(names->Name("UseVwap"), "Using VWAP");
  EXPECT_EQ(names->Name("AgressorOnly"), "AggressorOnly");
  EXPECT_EQ(names->Name("Multiplier"), "Multiplier");
  // An unknown key answers the placeholder DUMMY, which is why the loop below can spot a listed
  // key without a text.
  EXPECT_EQ(names->Name("NoSuchKey"), "DUMMY");
  for (const std::string_view key : c_arIndicatorParameterNameKeys) EXPECT_NE(names->Name(key), "DUMMY") << key;
}

TEST_F(IndicatorParameters, AllowedValues) {
  std::string message;
  // BollingerBands (type 12): the averaging kind is its third parameter.
  for (std::int64_t value = 0; value <= 4; ++value) EXPECT_TRUE(CheckParameterValue(12, 2, value, "Type", message));
  // 256 would pass as the allowed 0 if the value were cut to a byte, so the whole number has to be
  // compared.
  for (const std::int64_t value : {5, 255, 256, -1, 1000}) {
    EXPECT_FALSE(CheckParameterValue(12, 2, value, "Type", message)) << value;
  }
  // The loop ended on 1000; a fresh call with 5 puts a known value into the message, which
  // replaces the earlier text.
  EXPECT_FALSE(CheckParameterValue(12, 2, 5, "Type", message));
  EXPECT_EQ(message, "The value 5 is not valid for the parameter \"Type\".");
  // Other positions and parameters without an entry take anything.
  EXPECT_TRUE(CheckParameterValue(12, 1, 99, "Deviation", message));
  EXPECT_TRUE(CheckParameterValue(9999, 0, 99, "Type", message));
  // Positions count over the whole list: DruskIndex's kinds are 1, 3 and 5.
  for (const std::int32_t position : {1, 3, 5}) EXPECT_FALSE(CheckParameterValue(40, position, 5, "T", message));
  for (const std::int32_t position : {0, 2, 4}) EXPECT_TRUE(CheckParameterValue(40, position, 5, "T", message));
  // The smaller sets.
  EXPECT_TRUE(CheckParameterValue(3, 1, 3, "ValueType", message));
  // One step past the accepted 3. The pairs for indicators 1, 103 and 86 straddle their upper ends
  // in the same way.
  EXPECT_FALSE(CheckParameterValue(3, 1, 4, "ValueType", message));
  EXPECT_TRUE(CheckParameterValue(1, 1, 1, "Type", message));
  EXPECT_FALSE(CheckParameterValue(1, 1, 2, "Type", message));
  EXPECT_TRUE(CheckParameterValue(103, 0, 2, "Type", message));
  EXPECT_FALSE(CheckParameterValue(103, 0, 3, "Type", message));
  EXPECT_TRUE(CheckParameterValue(86, 0, 4, "Type", message));
  EXPECT_FALSE(CheckParameterValue(86, 0, 5, "Type", message));
  EXPECT_TRUE(CheckParameterValue(428, 1, 0, "ValueType", message));
  EXPECT_FALSE(CheckParameterValue(428, 1, 4, "ValueType", message));
}

TEST(IndicatorParameterTable, HasItsFortyThreeEntriesOnce) {
  static_assert(std::size(c_arIndicatorParameterValueSets) == 43);
  // Compares each pair of entries once; two entries with one key would leave the lookup ambiguous.
  for (std::size_t i = 0; i < std::size(c_arIndicatorParameterValueSets); ++i)
    for (std::size_t j = i + 1; j < std::size(c_arIndicatorParameterValueSets); ++j)
      EXPECT_NE(c_arIndicatorParameterValueSets[i].nKey, c_arIndicatorParameterValueSets[j].nKey) << i << " " << j;
  // Indicator times 256 plus position: 428 and 1 give 109569, more than 16 bits can hold.
  static_assert(ParameterValueSetKey(428, 1) == 428 * 256 + 1);
  // Only the low byte of the position enters the key: 257 counts as 1, giving 769.
  static_assert(ParameterValueSetKey(3, 257) == 3 * 256 + 1);
}

}  // namespace
}  // namespace velmar

#include "core/enum_names.h"
#include "core/enum_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmar {
namespace {

VELMAR_ENUM(TSample, std::int16_t, smNone = -1, smZero, smTen = 10, smEleven, smLetter = 'B', smHex = 0xFF,
            smAlias = smTen, );

TEST(EnumNames, NamesFollowImplicitAndExplicitValues) {
  const std::pair<int, const char*> cases[] = {{-1, "smNone"},   {0, "smZero"},  {10, "smTen"}, {11, "smEleven"},
                                               {66, "smLetter"}, {255, "smHex"}, {19, "19"}};
  for (const auto& [value, name] : cases) EXPECT_EQ(EnumName(static_cast<TSample>(value)), name);
}

// A value past those found by index, one named twice (the first name is its name) and a name without capitals.
VELMAR_ENUM(TWide, std::int32_t, wdLow = 300, wdZero = 0, wdAgain = 0, wdHigh = 1000, wdLast = 255, wdlower = 7);

TEST(EnumNames, NamesLargeValuesAndTheFirstOfTwoNames) {
  const std::pair<int, const char*> cases[] = {{300, "wdLow"}, {0, "wdZero"}, {1000, "wdHigh"}, {255, "wdLast"},
                                               {256, "256"},   {1, "1"},      {-1, "-1"},       {999, "999"}};
  for (const auto& [value, name] : cases) EXPECT_EQ(EnumName(static_cast<TWide>(value)), name) << value;
  EXPECT_FALSE(IsKnownEnum(static_cast<TWide>(256)));
  EXPECT_TRUE(IsKnownEnum(TWide::wdLow));
}

TEST(EnumNames, BareNamesAndStemsDropTheLowerCasePrefix) {
  EXPECT_EQ(BareEnumName(TWide::wdZero), "Zero");
  EXPECT_EQ(BareEnumName(TWide::wdLow), "Low");
  EXPECT_EQ(BareEnumName(static_cast<TWide>(12)), "12");
  EXPECT_THROW(BareEnumName(TWide::wdlower), std::out_of_range);
  EXPECT_EQ(EnumStem(TWide::wdHigh), "High");
  EXPECT_EQ(EnumStem(TWide::wdlower), "");
  EXPECT_EQ(EnumStem(static_cast<TWide>(12)), std::nullopt);
  EXPECT_EQ(BareEnumNameOr(static_cast<TWide>(12), "none"), "none");
}

TEST(EnumNames, TellsKnownValuesAndNamesFromUnknownOnes) {
  EXPECT_TRUE(IsKnownEnum(TSample::smEleven));
  EXPECT_FALSE(IsKnownEnum(static_cast<TSample>(12)));
  EXPECT_EQ(EnumFromName<TSample>("smAlias"), TSample::smTen);
  EXPECT_EQ(EnumFromName<TSample>("smMissing"), std::nullopt);
}

}  // namespace
}  // namespace velmar

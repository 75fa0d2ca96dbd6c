#include "core/enum_names.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

VELMAR_ENUM(TSample, std::int16_t, smNone = -1, smZero, smTen = 10, smEleven, smLetter = 'B', smHex = 0xFF,
            smAlias = smTen, );

TEST(EnumNames, NamesFollowImplicitAndExplicitValues) {
  const std::pair<int, const char*> cases[] = {{-1, "smNone"},   {0, "smZero"},  {10, "smTen"}, {11, "smEleven"},
                                               {66, "smLetter"}, {255, "smHex"}, {19, "19"}};
  for (const auto& [value, name] : cases) EXPECT_EQ(EnumName(static_cast<TSample>(value)), name);
}

TEST(EnumNames, TellsKnownValuesAndNamesFromUnknownOnes) {
  EXPECT_TRUE(IsKnownEnum(TSample::smEleven));
  EXPECT_FALSE(IsKnownEnum(static_cast<TSample>(12)));
  EXPECT_EQ(EnumFromName<TSample>("smAlias"), TSample::smTen);
  EXPECT_EQ(EnumFromName<TSample>("smMissing"), std::nullopt);
}

}  // namespace
}  // namespace velmar

#include "core/enum_set.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

enum class TBit : std::uint8_t { First, Third = 2, Last = 7, Beyond = 255 };

TEST(EnumSet, AMembersValueIsItsBitNumber) {
  TEnumSet<TBit> set{TBit::First, TBit::Last};
  EXPECT_EQ(set.Bits(), 0x81);
  set.Exclude(TBit::First);
  set.Include(TBit::Third);
  EXPECT_EQ(set.Bits(), 0x84);
  EXPECT_TRUE(set.Contains(TBit::Third));
  EXPECT_FALSE(set.Contains(TBit::First));
}

TEST(EnumSet, KeepsUnnamedBitsAndIgnoresValuesBeyondTheMask) {
  auto set = TEnumSet<TBit>::FromBits(0xFF);
  EXPECT_FALSE(set.Contains(TBit::Beyond));
  set.Exclude(TBit::Beyond);
  set.Exclude(TBit::Third);
  EXPECT_EQ(set.Bits(), 0xFB);
  EXPECT_TRUE(TEnumSet<TBit>{TBit::Beyond}.IsEmpty());
}

}  // namespace
}  // namespace velmar

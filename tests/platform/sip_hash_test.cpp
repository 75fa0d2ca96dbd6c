#include "platform/sip_hash.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace velmar {
namespace {

// The published values for the key 00 01 .. 0f: of no message, and of the fifteen bytes 00 01 .. 0e, whose last word
// is a partial one, and the wide value of no message.
TEST(SipHash, GivesThePublishedValues) {
  const TSipHashKey key = {0x0706050403020100U, 0x0f0e0d0c0b0a0908U};
  std::vector<std::uint8_t> message(15);
  std::iota(message.begin(), message.end(), std::uint8_t{0});
  EXPECT_EQ(SipHash24(key, {}), 0x726fdb47dd0e0e31U);
  EXPECT_EQ(SipHash24(key, message), 0xa129ca6149be45e5U);
  // The 128-bit value of no message: a3 81 7f 04 ba 25 a8 e6 6d f6 72 14 c7 55 02 93.
  const std::array<std::uint64_t, 2> wide = {0xe6a825ba047f81a3U, 0x930255c71472f66dU};
  EXPECT_EQ(SipHash24Wide(key, {}), wide);
}

}  // namespace
}  // namespace velmar

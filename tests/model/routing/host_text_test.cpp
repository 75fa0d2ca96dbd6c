/*
 * Pins a copy that returns the needed UTF-16 length, writes only when everything fits, adds no
 * terminator and accepts a null target.
 */
#include "model/routing/host_text.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

TEST(HostText, IsCopiedWholeOrNotAtAll) {
  std::u16string buffer = u"......";
  EXPECT_EQ(StrToWideArrayChecked("Zé 😀", buffer.data(), 4), 5);
  EXPECT_EQ(buffer, u"......");
  EXPECT_EQ(StrToWideArrayChecked("Zé 😀", buffer.data(), 5), 5);
  EXPECT_EQ(buffer, u"Zé 😀.");
  EXPECT_EQ(StrToWideArrayChecked("Zé", nullptr, 10), 2);
}

}  // namespace
}  // namespace velmar

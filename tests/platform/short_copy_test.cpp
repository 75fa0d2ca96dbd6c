#include "platform/short_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace velmar {
namespace {

// Every size around the widths of the words that carry the copy, from and to places of every alignment: the bytes
// land where memcpy puts them, and the bytes on either side of the target stay as they were.
TEST(ShortCopy, CopiesWhatMemcpyCopiesAndNothingAround) {
  std::string source(80, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 53);
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t shift = 0; shift < 8; ++shift) {
      std::string target(64, '.');
      CopyShort(target.data() + 8 + shift, source.data() + shift, size);
      std::string expected(64, '.');
      expected.replace(8 + shift, size, source, shift, size);
      ASSERT_EQ(target, expected) << "size " << size << " shift " << shift;
    }
  }
}

}  // namespace
}  // namespace velmar

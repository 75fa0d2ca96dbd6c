// A copy of a few bytes without a call: most texts that the log writers move are a few bytes long, for which a call
// to memcpy and its loop cost more than the copy itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmar {

namespace short_copy_detail {

// The first and the last `Word` of `size` bytes at `in`, which has that many or more, copied to `out`. A function of
// its own, and not a lambda, so that every copy is put in line: a lambda was put out of line once a file had more
// copies.
template <class Word>
[[gnu::always_inline]] inline void CopyEnds(char* out, const char* in, std::size_t size) {
  Word first, last;
  std::memcpy(&first, in, sizeof first);
  std::memcpy(&last, in + size - sizeof last, sizeof last);
  std::memcpy(out, &first, sizeof first);
  std::memcpy(out + size - sizeof last, &last, sizeof last);
}

}  // namespace short_copy_detail

// What memcpy does. Up to 32 bytes are moved as the first and the last words of their size that they hold, which may
// overlap: no byte is read or written outside the two places, and none is left out. Longer copies call memcpy.
[[gnu::always_inline]] inline void CopyShort(char* out, const char* in, std::size_t size) {
  using short_copy_detail::CopyEnds;
  struct TSixteen {
    std::uint64_t nLow, nHigh;
  };
  if (size > 32) {
    std::memcpy(out, in, size);
  } else if (size >= 16) {
    CopyEnds<TSixteen>(out, in, size);
  } else if (size >= 8) {
    CopyEnds<std::uint64_t>(out, in, size);
  } else if (size >= 4) {
    CopyEnds<std::uint32_t>(out, in, size);
  } else if (size > 0) {
    // 1 to 3 bytes: the first, the middle and the last.
    out[0] = in[0];
    out[size / 2] = in[size / 2];
    out[size - 1] = in[size - 1];
  }
}

}  // namespace velmar

// The size of the processor's cache line, for fields that two threads write often: each on a line of its own, a write
// by one thread does not take the line from the other, whose next access would then wait for it to come back.
#pragma once

#include <cstddef>

namespace velmar {

inline constexpr std::size_t c_nCacheLineSize = 64;

}  // namespace velmar

// Which real-time messages take a reading of the clock for the latency statistics: one in so many, drawn at random.
// One per client processor, on its thread. A fixed seed keeps runs alike; the draws need no secret.
#pragma once

#include <cstdint>

namespace velmar {

class TArrivalSampler {
 public:
  // True for one draw in `oneIn`, from a uniform number below 2^32 (the high half of a 64-bit linear congruential
  // generator) scaled down to below `oneIn`, which is 0 for the first 2^32 / oneIn of them. In line and without a
  // division: each trade's daily bar is drawn for.
  bool Draw(std::uint32_t oneIn) {
    m_nState = m_nState * c_nMultiplier + c_nIncrement;
    return ((m_nState >> 32) * oneIn) >> 32 == 0;
  }

 private:
  static constexpr std::uint64_t c_nMultiplier = 6364136223846793005;
  static constexpr std::uint64_t c_nIncrement = 1442695040888963407;

  std::uint64_t m_nState = 1;
};

}  // namespace velmar

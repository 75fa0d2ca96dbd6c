// The reading of the monotonic clock that stands for "now" while a thread handles one frame: taken once as the frame
// starts, it serves all that follows within it, so that a frame's handlers do not read the clock each for itself.
#pragma once

#include <cstdint>

namespace velmar {

// While it lives, FrameNanoTickCount gives `now` on this thread. Frames nest: the inner one's reading serves until it
// ends, and then the outer one's again.
class TFrameClock {
 public:
  explicit TFrameClock(std::int64_t now) noexcept;
  ~TFrameClock();
  TFrameClock(const TFrameClock&) = delete;
  TFrameClock& operator=(const TFrameClock&) = delete;

 private:
  // This thread's reading, looked up once for both ends of the frame.
  std::int64_t& m_nFrameTime;
  std::int64_t m_nOuter;
};

// The reading of this thread's frame; outside a frame, GetNanoTickCount.
std::int64_t FrameNanoTickCount();

}  // namespace velmar

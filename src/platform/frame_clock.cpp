#include "platform/frame_clock.h"

#include <limits>

#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nNoFrame = std::numeric_limits<std::int64_t>::min();

thread_local std::int64_t t_nFrameTime = c_nNoFrame;

}  // namespace

TFrameClock::TFrameClock(std::int64_t now) noexcept : m_nFrameTime(t_nFrameTime), m_nOuter(m_nFrameTime) {
  m_nFrameTime = now;
}

TFrameClock::~TFrameClock() { m_nFrameTime = m_nOuter; }

std::int64_t FrameNanoTickCount() { return t_nFrameTime != c_nNoFrame ? t_nFrameTime : GetNanoTickCount(); }

}  // namespace velmar

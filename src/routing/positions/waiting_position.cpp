// The throttle of the callback that a position asset waits with for a pending conversion.
#include "routing/positions/waiting_position.h"

#include <utility>

#include "platform/clock.h"

namespace velmar {

// Counts the calls of a window that restarts when more than 30 seconds of a minute have passed since the last one.
void TAssetWaitingPosition::SetWaitingPosition(TWaitingPositionEvent a_WaitingPosition) {
  const TDateTime now = Now();
  if (m_dtLastTryWaitingPosition == 0) m_dtLastTryWaitingPosition = now;
  if (SecondOf(now - m_dtLastTryWaitingPosition) > 30) m_nCountTryWaitingPosition = 0;
  if (m_nCountTryWaitingPosition > 4) return;
  ++m_nCountTryWaitingPosition;
  m_WaitingPosition = std::move(a_WaitingPosition);
  m_dtLastTryWaitingPosition = now;
}

TWaitingPositionEvent TAssetWaitingPosition::TakeWaitingPosition() { return std::exchange(m_WaitingPosition, nullptr); }

}  // namespace velmar

// The event that a position asset calls once a result it could not compute yet (a currency rate was still missing)
// can be had, and the throttle that keeps the one a position asset waits with. Positions pass one of their own
// callbacks; an empty event means that the caller does not wait. Connector thread only; the position asset holds its
// throttle by value.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/date_time.h"

namespace velmar {

class TRoteamentoBasicAsset;

// Sender is the asset whose result became available; null when the call comes from elsewhere.
using TWaitingPositionEvent = std::function<void(TRoteamentoBasicAsset* Sender)>;

// The callback of a pending conversion, and how often it was set lately: a result that keeps missing its rate may not
// replace the callback more than five times in a window of about 30 seconds.
class TAssetWaitingPosition {
 public:
  // At most five times in a window of about 30 seconds.
  void SetWaitingPosition(TWaitingPositionEvent a_WaitingPosition);
  // The callback set, which is forgotten here; empty when none waits.
  TWaitingPositionEvent TakeWaitingPosition();
  const TWaitingPositionEvent& WaitingPosition() const { return m_WaitingPosition; }

 private:
  TWaitingPositionEvent m_WaitingPosition;
  std::int8_t m_nCountTryWaitingPosition = 0;
  TDateTime m_dtLastTryWaitingPosition = 0;  // local time
};

}  // namespace velmar

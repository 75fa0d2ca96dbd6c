// The least time between two runs of a data-loader handler that would make a front end repaint. The library has no
// front end and leaves the control off. The connector thread's data loader holds it, and only that thread uses it.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace velmar {

class TFPSControl {
 public:
  static constexpr std::int64_t c_nDefaultDelay = 40 * NanosPerMilli;

  bool Enabled() const { return m_bEnabled; }
  void SetEnabled(bool Value) { m_bEnabled = Value; }

  // In nanoseconds.
  std::int64_t FPSReadControl() const { return m_nFPSReadControl; }
  void SetFPSDelay(std::int64_t nDelay);
  std::int64_t DelayMillis() const { return m_nFPSReadControl / NanosPerMilli; }

  // Stores the longest delay of this run. Never throws.
  void SaveSessionMax() const;

 private:
  std::int64_t m_nFPSReadControl = c_nDefaultDelay;
  std::int64_t m_nSessionMax = DelayMillis();
  bool m_bEnabled = false;
};

}  // namespace velmar

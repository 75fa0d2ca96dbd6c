// The progress of a full calculation as whole percentages, each reported once, as it rises. One lives on the stack of
// a single calculation, on the calculation thread; the calculator it reports to is not owned.
#pragma once

#include <cmath>
#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TProgressSteps {
 public:
  // Reports dFrom at no work done and dFrom + dSpan at all of it; a null target hears nothing.
  TProgressSteps(TCalcIndicatorData* Target, double dFrom, double dSpan)
      : m_Target(Target), m_dFrom(dFrom), m_dSpan(dSpan) {}

  void Report(double dDone, double dTotal) {
    if (!m_Target || dTotal <= 0) return;
    const auto nValue = static_cast<std::int32_t>(std::lround(m_dFrom + dDone * m_dSpan / dTotal));
    if (nValue <= m_nLast) return;
    m_nLast = nValue;
    m_Target->NotificaProgress(nValue);
  }

 private:
  TCalcIndicatorData* m_Target;
  double m_dFrom;
  double m_dSpan;
  std::int32_t m_nLast = -1;
};

}  // namespace velmar

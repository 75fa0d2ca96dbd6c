#include "platform/awake_wait.h"

#include <algorithm>
#include <utility>

namespace velmar {

void TAwakeWaitRule::Came(std::int64_t at) {
  if (m_nLast != 0) Gap(at - m_nLast);
  m_nLast = std::max(m_nLast, at);
}

void TAwakeWaitRule::Gap(std::int64_t gap) {
  std::shift_right(m_arGaps.begin(), m_arGaps.end(), 1);
  m_arGaps.front() = std::max<std::int64_t>(gap, 0);
}

bool TAwakeWaitRule::Close() const {
  return std::all_of(m_arGaps.begin(), m_arGaps.end(), [&](std::int64_t gap) { return gap < m_nWait; });
}

std::int64_t TAwakeWaitRule::Allowed(std::int64_t now) { return Close() && Budget(now) >= m_nWait ? m_nWait : 0; }

void TAwakeWaitRule::Lapsed(std::int64_t since) { m_nLapsedSince = since; }

std::int64_t TAwakeWaitRule::Budget(std::int64_t now) {
  if (m_nBudgetAt == 0) m_nBudgetAt = now;
  if (now > m_nBudgetAt) {
    m_nBudget = std::min(kMostBudget, m_nBudget + (now - m_nBudgetAt) / kBudgetShare);
    m_nBudgetAt = now;
  }
  if (m_nLapsedSince != 0 && now >= m_nLapsedSince) {
    m_nBudget -= std::min(m_nWait, now - std::exchange(m_nLapsedSince, 0));
  }
  return m_nBudget;
}

}  // namespace velmar

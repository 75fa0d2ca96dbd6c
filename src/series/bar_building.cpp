#include "series/bar_building.h"

#include "series/custom_data_serie.h"

namespace velmar {

void TBuildProgress::Step(std::int32_t nIndex, std::int32_t nCount) {
  if (nCount <= 0) return;
  const std::int64_t progress = Round(static_cast<double>(nIndex) / nCount * 100.0);
  if (progress <= m_nLast || progress >= 100) return;
  m_nLast = progress;
  m_Serie.NotificaProgress(static_cast<std::int32_t>(progress));
}

void TBuildProgress::Done() { m_Serie.NotificaProgress(100); }

}  // namespace velmar

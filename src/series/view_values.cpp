/*
 * Keeps per-bar strategy values in one vector per key, created on the first kept value, and
 * computes a bar's financial average price. Set sizes a key's vector to the bar count it is given,
 * and Get finds nothing past that size.
 */
#include "series/view_values.h"

#include <algorithm>

#include "model/calendar/working_days.h"

namespace velmar {

bool TStrategyValues::Get(std::int64_t nKey, std::int32_t nPos, double& dValue) const {
  dValue = 0;
  if (!m_dctValues) return false;
  const auto found = m_dctValues->find(nKey);
  if (found == m_dctValues->end() || nPos < 0 || nPos >= static_cast<std::int32_t>(found->second.size())) return false;
  dValue = found->second[static_cast<std::size_t>(nPos)];
  return true;
}

void TStrategyValues::Set(std::int64_t nKey, std::int32_t nPos, double dValue, std::int32_t nCount) {
  if (!IsKey(nKey)) return;
  if (!m_dctValues) m_dctValues.emplace();
  std::vector<double>& values = (*m_dctValues)[nKey];
  // A smaller count than last time drops the values of the bars past it.
  values.resize(static_cast<std::size_t>(std::max(nCount, 0)), 0.0);
  if (nPos >= 0 && nPos < static_cast<std::int32_t>(values.size())) values[static_cast<std::size_t>(nPos)] = dValue;
}

void TStrategyValues::Clear() {
  if (!m_dctValues) return;
  // Swapping with an empty vector gives the memory back, which clear() need not do. Get then fails
  // for the key until Set sizes it again.
  for (auto& [key, values] : *m_dctValues) std::vector<double>().swap(values);
}

std::uintptr_t TStrategyValues::Address() const {
  return m_dctValues ? reinterpret_cast<std::uintptr_t>(&*m_dctValues) : 0;
}

double FinancialAveragePrice(double dVolume, double dQuantity, double dTypical, const TDI1Terms* DI1) {
  if (dQuantity == 0) return dTypical;
  // A volume of 1000 over a quantity of 40 gives 25.
  const double price = dVolume / dQuantity;
  if (!DI1) return price;
  return price > 0 ? CalcDI1PUVolume(DI1->nBolsa, price, DI1->dtMaturity, DI1->dtDate) : dTypical;
}

}  // namespace velmar

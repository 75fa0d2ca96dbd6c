#include "series/custom_adjust_asset.h"

#include <algorithm>

#include "assets/custom_asset.h"

namespace velmar {

// On the CME group's exchanges, what trades after the day's after-market belongs to the next day.
TDateTime TCustomAdjustAsset::ToTradingDay(TDateTime dtDate) const {
  if (!CMEGroupBolsas.Contains(m_AssetID.nBolsa)) return dtDate;
  TCustomAsset* asset = FindMarketAsset();
  if (!asset) return dtDate;
  const TDateTime end = asset->GetMarketSession(DateOf(dtDate), false).dtEndAfter;
  return end != 0 && CompareDateTimeMS(dtDate, end) > 0 ? IncHour(dtDate, HoursPerDay) : dtDate;
}

std::optional<std::size_t> TCustomAdjustAsset::TryGetFirstAdjustAfter(TDateTime dtDate) const {
  if (m_lstAdjusts.empty()) return std::nullopt;
  const TDateTime date = ToTradingDay(dtDate);
  const auto first = std::ranges::partition_point(
      m_lstAdjusts, [&](const TAdjustmentRec& event) { return CompareDateTimeMS(event.dtAjuste, date) <= 0; });
  if (first == m_lstAdjusts.end()) return std::nullopt;
  return first - m_lstAdjusts.begin();
}

TAdjustMultiplier TCustomAdjustAsset::FindAdjustMultiplierForDate(TDateTime dtDate) const {
  if (!HasMultipliers()) return {};
  const auto index = TryGetFirstAdjustAfter(dtDate);
  return index ? m_lstAdjustMultipliers[*index] : TAdjustMultiplier{};
}

}  // namespace velmar

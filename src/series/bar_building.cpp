/*
 * Helps bar series build over a base series: BaseToBuildFrom opens a full build and ReadTradeToAdd
 * serves a single trade, while TBuildProgress tells the series being built how far it has come.
 */
#include "series/bar_building.h"

#include "platform/date_time.h"
#include "series/custom_data_serie.h"

namespace velmar {

void TBuildProgress::Step(std::int32_t nIndex, std::int32_t nCount) {
  if (nCount <= 0) return;
  const std::int64_t progress = Round(static_cast<double>(nIndex) / nCount * 100.0);
  // With 300 items, index 1 gives 0.33, which rounds to 0 and is not sent; index 2 gives 0.67 and
  // sends 1. Values that round to 100 are left to Done.
  if (progress <= m_nLast || progress >= 100) return;
  m_nLast = progress;
  m_Serie.NotificaProgress(static_cast<std::int32_t>(progress));
}

void TBuildProgress::Done() { m_Serie.NotificaProgress(100); }

TDateTime TimeBarsAnchor(const TMarketSession& session) {
  const TDateTime open = session.GetDisplayOpenTime();
  return RecodeTime(open, HourOf(open), 0, 0, 0);
}

TPageDataSerie* BaseToBuildFrom(TPageDataSerie* base, TPageDataSerie* own, TBuildProgress& progress) {
  if (base && own && base->Count() > 0) return base;
  progress.Done();
  return nullptr;
}

std::int32_t ReadTradeToAdd(TPageDataSerie* base, TPageDataSerie* own, IPriceSerieData& data, std::int32_t nIndex,
                            TTradeToAdd& out) {
  if (!base || !own || base->Count() == 0) return 0;
  if (nIndex < 0 || nIndex >= base->Count()) return -1;
  out.trade = ItemOf<IntraSignal>(*base, nIndex);
  out.session = data.GetMarketSession(out.trade.dtDate);
  out.last.reset();
  if (own->Count() > 0) out.last = ItemOf<QuoteRec>(*own, own->Count() - 1);
  return 1;
}

}  // namespace velmar

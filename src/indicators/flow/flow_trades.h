// Reading trades of a trade series on the calculation thread: the trade at the cursor, a page of trades at once, and
// the earlier version of a trade that a notification under way edited or deleted.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "model/market/serie_items.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {

// The trades of the page that holds the cursor's trade, with the cursor's place in it.
struct TTradePage {
  TByteSpan Items;
  std::int32_t nPos = 0;
  std::int32_t nCount = 0;

  IntraSignal At(std::int32_t i) const {
    IntraSignal trade;
    std::memcpy(static_cast<void*>(&trade), Items.data() + static_cast<std::size_t>(i) * sizeof(IntraSignal),
                sizeof trade);
    return trade;
  }
};

inline TTradePage CursorPage(TCustomCalcPriceSGDB& Serie) {
  TTradePage page;
  page.Items = Serie.GetQuoteFrame(page.nPos, page.nCount);
  if (page.Items.size() < static_cast<std::size_t>(page.nCount) * sizeof(IntraSignal)) page = {};
  return page;
}

// The trade under the cursor; none outside the series.
inline std::optional<IntraSignal> CursorTrade(TCustomCalcPriceSGDB& Serie) {
  const TTradePage page = CursorPage(Serie);
  if (page.nCount <= 0 || page.nPos < 0 || page.nPos >= page.nCount) return std::nullopt;
  return page.At(page.nPos);
}

// The earlier version of the trade that the notification under way edited or deleted; none at any other time, and
// none from a series of anything but trades.
inline std::optional<IntraSignal> NotifiedOldTrade(const TCustomCalcPriceSGDB& Serie) {
  const TCustomDataSerie* data = Serie.DataSerie();
  if (!data || !data->DataSerieID().IsTradeSerie() || data->NotifiedOldItem().size() < sizeof(IntraSignal)) {
    return std::nullopt;
  }
  return ItemAs<IntraSignal>(data->NotifiedOldItem());
}
// The same for the series that sent a notification; none from a calculator.
inline std::optional<IntraSignal> NotifiedOldTrade(const TCustomCalcSGDB* Sender) {
  const auto* serie = dynamic_cast<const TCustomCalcPriceSGDB*>(Sender);
  return serie ? NotifiedOldTrade(*serie) : std::nullopt;
}

}  // namespace velmar

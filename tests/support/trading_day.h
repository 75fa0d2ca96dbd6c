// A trading day for the tests of positions: the moment of the stock exchange's session they run in, the server clock
// that shows it, and a stock that no fractional market prices.
#pragma once

#include <string>

#include "core/time_markers.h"
#include "model/market/ticker_info.h"
#include "platform/date_time.h"
#include "support/test_loader.h"

namespace velmar::test {

// A Monday afternoon, inside the stock exchange's session.
inline const TDateTime c_dtTradingSession = EncodeDateTime(2026, 12, 28, 14, 0, 0, 0);

// The server's time as the routing connection would report it now.
inline TServerTimeMarker AliveAt(TDateTime serverTime) {
  return TServerTimeMarker::Create(TServerTime::FromDateTime(serverTime), TTimeMarker::Create());
}

// Lots of one: an open quantity is never below a lot, so the stock prices its positions itself.
inline TNewTickerInfo OneLotStockInfo(const std::string& ticker) {
  TNewTickerInfo info = TTestLoader::StockInfo(ticker);
  info.nLote = info.nMinOrderQtd = info.nQtdDefault = 1;
  return info;
}

}  // namespace velmar::test

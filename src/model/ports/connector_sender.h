// How market data gets to the host's callbacks. TConnectorCallbackManager implements it. Any thread may call it: every
// call only queues for the connector thread.
#pragma once

#include <atomic>
#include <span>

#include "model/market/adjustments.h"
#include "model/market/book_records.h"
#include "model/market/serie_requests.h"

namespace velmar {

class IConnectorSender {
 public:
  virtual void AddQuoteRTSafe(TDataSerieQuote a_dsQuote) = 0;
  // The same for several items, in their order; their queue may take them as one.
  virtual void AddQuotesRTSafe(std::span<TDataSerieQuote> a_lstQuotes) {
    for (TDataSerieQuote& quote : a_lstQuotes) AddQuoteRTSafe(std::move(quote));
  }
  virtual void AddQuoteHistorySafe(TDataSerieQuote a_dsQuote) = 0;
  virtual void AddProgressSafe(const TDataSerieProgress& a_dpProgress) = 0;
  virtual void AddOfferBookSafe(BookOfferUpdateSignal a_OfferBook) = 0;
  virtual void AddAdjustment(const TAdjustmentRec& a_arAdjust) = 0;
  virtual void AddInvalidTicker(const TAssetIdentifier& a_AssetID) = 0;

 protected:
  ~IConnectorSender() = default;
};

// Not owned: null until the callback manager exists, and cleared before it goes.
inline std::atomic<IConnectorSender*> g_ConnectorSender = nullptr;

}  // namespace velmar

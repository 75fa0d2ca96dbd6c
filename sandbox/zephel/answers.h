// Encodes the Zephel answers that need no state of the connection. A result may be several frames, back to back.
#pragma once

#include "sandbox/zephel/listing.h"

namespace velmar::sandbox {

struct TAssetName {
  std::string strTicker;
  char cExchange = 0;
};

struct TSerieName {
  TAssetName Asset;
  std::uint8_t nLevel = 0;
  std::int32_t nOffset = 1;
  std::int32_t nFactor = 1;

  bool IsTrades() const { return nLevel == 0 && nOffset == 1; }
  bool IsDaily() const { return nLevel == 2 && nOffset == 1; }
};

// A place in a series.
struct TQuotePlace {
  TServerTime Time;
  std::uint32_t nNumber = 0;

  auto operator<=>(const TQuotePlace&) const = default;
};

struct THistoryRequest {
  TSerieName Serie;
  TQuotePlace First;
  TQuotePlace Last;
  std::int64_t nMostItems = 0;  // the newest are sent; no limit unless above 0
};

// The listing is null for an asset that the server does not know.
TBytes TickerInfoFrame(std::int64_t requestID, const TAssetName& asset, const TListing* listing);
TBytes AdjustmentFrames(const TAssetName& asset, const TListing* listing, TServerTime since);
// Series other than the trades and the days have no items.
TBytes HistoryFrames(const THistoryRequest& request, const TListing* listing);
// It lists no days.
TBytes ChecksumFrame(const TSerieName& serie, const TListing* listing, TServerTime now);

}  // namespace velmar::sandbox

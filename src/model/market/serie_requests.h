// The records in which series are asked for, loaded, checked and reported on. They move between the market-data
// clients, the calculation thread and the connector thread, and belong to whoever holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/market/serie_identifier.h"

namespace velmar {

class TPageDataSerie;

VELMAR_ENUM(TSerieRequestOrigin, std::uint8_t, sroNone, sroHistory, sroChecksum);

// Padded to eight characters, for aligned log columns; empty for a value that has no name.
std::string SerieRequestOriginToStr(TSerieRequestOrigin origin);

// One item of a series on its way to the host's callbacks: a live trade or bar, or an item of a history that the host
// asked for. A market-data client thread makes the live ones and the calculation thread those of a history; the
// connector thread's queue owns each until it is delivered.
struct TDataSerieQuote {
  TDataSerieIdentifier DataSerieID;
  TSerieItem pQuote;
  bool bIsLast = false;  // the end of a history request: its consumer follows it with a progress of 100

  // Copies the item.
  static TDataSerieQuote Create(const TDataSerieIdentifier& id, TByteSpan item, bool isLast) {
    return {id, id.CloneItem(item), isLast};
  }
};

struct TDataSerieProgress {
  TDataSerieIdentifier DataSerieID;
  std::int32_t nProgress = 0;  // percent
};
using QuoteSerieProgressRec = TDataSerieProgress;

struct TDataSerieRefreshConsistent {
  TDataSerieIdentifier DataSerieID;
  bool Consistent = false;
};

struct TDataSerieRefreshMaxCandle {
  TDataSerieIdentifier DataSerieID;
  bool MaxCandle = false;
};

struct TDataSerieSubscribeRequest {
  TDataSerieIdentifier DataSerieID;
  TFrequencySerieUpdate fsuFrequency{};

  std::string ToString() const;
};

// A request for history. Copies share the pages received so far.
struct DataSerieRequest {
  TDataSerieIdentifier DataSerieID;
  TQuoteIdentifier qidBegin;
  TQuoteIdentifier qidEnd;
  std::int32_t nCandles = 0;
  TDateTime dtLastTrade = 0;
  std::uint32_t nLastTrade = 0;
  std::uint32_t ThreadID = 0;  // of the requester
  std::int32_t nProgress = 0;
  bool bPartial = false;
  std::int64_t nBatchesTotalProgress = 0;
  std::optional<std::vector<std::shared_ptr<TPageDataSerie>>> lstBatches;
  bool bFromChecksum = false;
  bool bWaitOthers = false;
  bool bLocallySent = false;
  std::shared_ptr<TPageDataSerie> DataSerieHistory;  // the pages that are receiving data
  TQuoteIdentifier qidOriginalEnd;
  std::uint32_t nPriority = 0;
};

std::string DataSerieRangeToStr(const DataSerieRequest& request);

// A request that timed out, held back until its release time.
struct TDataSerieBackoff {
  std::int32_t nTimeoutCount = 0;
  TDateTime dtReleaseTime = 0;
  std::optional<DataSerieRequest> pRequest;
};

struct DataSerieChecksumRequest {
  TDataSerieIdentifier DataSerieID;
  TDateTime dtStart = 0;
  std::uint32_t ThreadID = 0;
  std::int32_t nRebuildCount = 0;
  TDateTime dtFirstDaily = 0;
  TDateTime dtFirstTrade = 0;
};

std::string DataSerieChecksumRequestToStr(const DataSerieChecksumRequest& request);

struct DataSerieCheckDay {
  TDateTime dtDate = 0;
  TQuoteIdentifier qidLastLocal;
  std::uint32_t nChecksum = 0;
  std::int64_t nFilePos = 0;
  std::int64_t nSize = 0;
  bool bPriorToFirstTrade = false;
};

// The server's checksums of a series.
struct DataSerieChecksumAssetRec {
  TDataSerieIdentifier DataSerieID;
  TDateTime dtStart = 0;
  TQuoteIdentifier qidLastServ;
  std::vector<DataSerieCheckDay> lstChecksum;
};

struct AssetCheckResult {
  TDataSerieIdentifier DataSerieID;
  std::vector<DataSerieCheckDay> lstChecksum;
  std::vector<DataSerieCheckDay> lstFix;
  bool bServerEmpty = false;
};

// The server's items for each period that needs a change, with those periods.
struct ChecksumResult {
  TDataSerieIdentifier DataSerieID;
  std::optional<std::vector<std::shared_ptr<TPageDataSerie>>> PageSeries;
  std::vector<TQuoteIdentifier> lstDates;
  std::int32_t nDelQuote = 0;
  std::int32_t nAddQuote = 0;
  std::int32_t nEditQuote = 0;
};

}  // namespace velmar

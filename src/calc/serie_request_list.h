// The requests and releases of series, indicators and settlement previews that wait for the calculation thread, in the
// order in which it serves them. That thread owns the list; any thread may use it.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/message_queue.h"
#include "model/market/asset_keys.h"
#include "model/market/indicator_type.h"
#include "model/market/param_rec.h"
#include "model/market/serie_identifier.h"

namespace velmar {

VELMAR_ENUM(TRequestSerieType, std::uint8_t, rstQuote, rstIndicator, rstAdjustment);

struct RequestSerieRec {
  TRequestSerieType ReqType{};
  bool bRequest = false;  // else a release
  TDataSerieIdentifier DataSerieID;
  std::int32_t nID = -1;  // of the calculator
  IndicatorType itpIndicator = IndicatorType::itPrice;
  ParamArray lstParam;
  std::optional<TAssetIndexer> AssetIndexer;
  TQuoteIdentifier qidStart;
  TQuoteIdentifier qidEnd;
  bool bShowAfter = false;
  std::int64_t nTimeStamp = 0;   // when a series' record was queued (GetNanoTickCount)
  std::uint32_t nPriority = 10;  // the lower is served first
  TFrequencySerieUpdate fsuFrequency = TFrequencySerieUpdate::fsuRealTime;
  std::int64_t nParentID = 0;
};

std::string RequestSerieRecToStr(const RequestSerieRec& Rec);

// Requests before releases, then by priority, by the parents of two indicators, and by kind.
struct PRequestSerieRecPriorityComparer {
  bool operator()(const RequestSerieRec& Left, const RequestSerieRec& Right) const;
};

class TSerieRequestList : public TMessageHandlerBase {
 public:
  explicit TSerieRequestList(TThreadID thread);

  // Each drops what waits to do the opposite.
  void RequestDataSerie(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier qidStart, TQuoteIdentifier qidEnd,
                        std::uint32_t nPriority, TFrequencySerieUpdate fsuFrequency);
  void UnrequestDataSerie(const TDataSerieIdentifier& DataSerieID);
  // Whether any request was dropped.
  bool ClearRequestsDataSerie(const TDataSerieIdentifier& DataSerieID);

  // A calculation of the indicator nID of the main side over that series. The parameters go with the request.
  void RequestIndicatorDataSerie(std::int32_t nID, const TDataSerieIdentifier& DataSerieID, IndicatorType itpIndicator,
                                 ParamArray lstParam, std::optional<TAssetIndexer> AssetIndexer,
                                 std::uint32_t nPriority);
  // A release that finds its request still waiting only drops that.
  void UnrequestIndicatorDataSerie(std::int32_t nID, const TDataSerieIdentifier& DataSerieID,
                                   IndicatorType itpIndicator);
  bool TryUnrequestIndicatorDataSerie(const TAssetIdentifier& AssetID, std::int32_t nID);
  void RequestAdjustmentData(const TAssetIdentifier& AssetID);
  void UnrequestAdjustmentData(const TAssetIdentifier& AssetID);

  // Queues a record as it is.
  void Send(RequestSerieRec Rec);
  // The record to serve next. Among equals that is the newest.
  std::optional<RequestSerieRec> Get();

 private:
  // Where a record went, for the log.
  struct TPlace {
    std::size_t nIndex = 0;
    std::size_t nCount = 0;
  };

  // Releases the lock.
  TPlace Insert(std::unique_lock<TBriefLock>& lock, RequestSerieRec rec);
  void InsertAdjustment(std::unique_lock<TBriefLock>& lock, const TAssetIdentifier& AssetID, bool bRequest);
  template <class Predicate>
  bool DropFirstRequest(TRequestSerieType type, Predicate&& matches);
  template <class Log>
  bool DropSerieRecords(const TDataSerieIdentifier& DataSerieID, bool bRequest, Log&& log);

  std::deque<RequestSerieRec> m_lstPendingRequestSerie;
};

}  // namespace velmar

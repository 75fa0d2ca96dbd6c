/*
 * Keeps one sorted queue of pending work for the calculation thread and builds the records that go
 * into it. A caller takes the lock, in some cases first removes waiting records that the new call
 * makes pointless, and hands the lock to Insert, which places the record and gives the lock up.
 * Get takes records from the front, one for each call. Removal and insertion happen under a single
 * hold of the lock, so Get cannot take a record between the two. The text helpers describe a
 * record for the log.
 */
#include "calc/serie_request_list.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/globals.h"
#include "indicators/framework/indicator_catalogue.h"
#include "logging/log.h"

namespace velmar {
namespace {

using enum TRequestSerieType;

std::string RangeText(const RequestSerieRec& rec) {
  return fmt::format("[{} - {}]", rec.qidStart.ToString(), rec.qidEnd.ToString());
}

std::string IndicatorText(const RequestSerieRec& rec) {
  const TIndicatorCatalogueRow* row = FindIndicator(rec.itpIndicator);
  // The range is left out only when both ends are null; with one end set, both are printed. A type
  // that the catalogue lacks shows as NotFound with its ordinal.
  return fmt::format("{}{} | [Indicator] | {} MainID={}{}", rec.DataSerieID.ToString(),
                     rec.qidStart.IsNull() && rec.qidEnd.IsNull() ? "" : RangeText(rec),
                     row ? row->strName : fmt::format("NotFound {}", Ord(rec.itpIndicator)), rec.nID,
                     rec.AssetIndexer ? " | Indexer: [" + rec.AssetIndexer->IndexedAsset.ToString() + "]" : "");
}

}  // namespace

std::string RequestSerieRecToStr(const RequestSerieRec& Rec) {
  std::string head = Rec.bRequest ? "[Request]" : "[Unrequest]";
  switch (Rec.ReqType) {
    case rstQuote:
      return fmt::format("{} | {}{} | [Serie] | ShowAfter={} Frequency={}", head, Rec.DataSerieID.ToString(),
                         RangeText(Rec), BoolToLogText(Rec.bShowAfter), FrequencySerieUpdateToStr(Rec.fsuFrequency));
    case rstIndicator: return head + " | " + IndicatorText(Rec);
    case rstAdjustment: return head + " | [Adjustment]";
  }
  // The switch has no default, so a kind outside the three ends up here with the direction alone.
  return head;
}

// The first field that differs decides, so direction outweighs priority: a request of priority 50
// goes ahead of a release of priority 1. Insert searches the list by this order, so the list must
// stay sorted by it, and two records alike in these fields must compare false both ways.
bool PRequestSerieRecPriorityComparer::operator()(const RequestSerieRec& Left, const RequestSerieRec& Right) const {
  if (Left.bRequest != Right.bRequest) return Left.bRequest;
  if (Left.nPriority != Right.nPriority) return Left.nPriority < Right.nPriority;
  if (Left.ReqType != Right.ReqType) return Left.ReqType < Right.ReqType;
  // The kinds are equal by now, so testing Left is enough. Records built in this file leave
  // nParentID at 0; another parent can come in only through Send.
  return Left.ReqType == rstIndicator && Left.nParentID < Right.nParentID;
}

TSerieRequestList::TSerieRequestList(TThreadID thread)
    : TMessageHandlerBase(thread, WM_REQUEST_SERIE, "TSerieRequestList.m_Timer") {}

// The caller must hold m_csMutex through the lock it passes. The lock is released on return, so
// callers write their log lines without it and must not touch the list afterwards.
TSerieRequestList::TPlace TSerieRequestList::Insert(std::unique_lock<TBriefLock>& lock, RequestSerieRec rec) {
  auto& list = m_lstPendingRequestSerie;
  // The search stops at the first record that does not go before the new one, which puts the new
  // one ahead of its equals. With requests of one kind at priorities 5, 10 and 10, another at 10
  // gets index 1 and count 4.
  const auto position = std::ranges::lower_bound(list, rec, PRequestSerieRecPriorityComparer{});
  // Worked out before the insertion, which invalidates the iterator.
  const TPlace place{.nIndex = static_cast<std::size_t>(position - list.begin()), .nCount = list.size() + 1};
  list.insert(position, std::move(rec));
  // A count of 1 means that the list was empty before this record. The lock may come back already
  // released, hence the check below: unlocking a unique_lock that owns nothing throws.
  FinishSend(lock, place.nCount == 1, "TSerieRequestList.Insert Failed : ");
  if (lock.owns_lock()) lock.unlock();
  return place;
}

// Removes at most one waiting request, the one nearest to being served, and never a release. The
// caller must hold the lock. The result tells whether one was found.
template <class Predicate>
bool TSerieRequestList::DropFirstRequest(TRequestSerieType type, Predicate&& matches) {
  const auto found = std::ranges::find_if(m_lstPendingRequestSerie, [&](const RequestSerieRec& rec) {
    return rec.ReqType == type && rec.bRequest && matches(rec);
  });
  if (found == m_lstPendingRequestSerie.end()) return false;
  m_lstPendingRequestSerie.erase(found);
  return true;
}

// Removes every waiting series record of the given direction for that exact series, unlike
// DropFirstRequest, which stops at one. The log callback sees each record before it is erased, and
// runs under the lock that the caller holds.
template <class Log>
bool TSerieRequestList::DropSerieRecords(const TDataSerieIdentifier& DataSerieID, bool bRequest, Log&& log) {
  return std::erase_if(m_lstPendingRequestSerie, [&](const RequestSerieRec& rec) {
           const bool matches = rec.ReqType == rstQuote && rec.bRequest == bRequest && rec.DataSerieID == DataSerieID;
           if (matches) log(rec);
           return matches;
         }) > 0;
}

void TSerieRequestList::Send(RequestSerieRec Rec) {
  std::unique_lock lock(m_csMutex);
  Insert(lock, std::move(Rec));
}

std::optional<RequestSerieRec> TSerieRequestList::Get() {
  const std::lock_guard lock(m_csMutex);
  // Tells whether anything remains once this call has taken its record: true for 3 waiting, false
  // for 1 or none. It has to be computed before the removal, or the limit would be 0.
  m_bHasData = m_lstPendingRequestSerie.size() > 1;
  if (m_lstPendingRequestSerie.empty()) return std::nullopt;
  std::optional<RequestSerieRec> first(std::move(m_lstPendingRequestSerie.front()));
  m_lstPendingRequestSerie.pop_front();
  return first;
}

// Only waiting releases of the series are dropped. Earlier requests for it stay, so several with
// different ranges can wait side by side.
void TSerieRequestList::RequestDataSerie(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier qidStart,
                                         TQuoteIdentifier qidEnd, std::uint32_t nPriority,
                                         TFrequencySerieUpdate fsuFrequency) {
  const RequestSerieRec request{.ReqType = rstQuote,
                                .bRequest = true,
                                .DataSerieID = DataSerieID,
                                .qidStart = qidStart,
                                .qidEnd = qidEnd,
                                .nTimeStamp = GetNanoTickCount(),
                                .nPriority = nPriority,
                                .fsuFrequency = fsuFrequency};
  std::unique_lock lock(m_csMutex);
  // Started once the lock is held, so the time spent waiting for the lock is not counted.
  const TStopwatch locked;
  DropSerieRecords(DataSerieID, false, [&](const RequestSerieRec&) {
    AppendLogVelmar("TCalcDaemon.RequestDataSerie: {} | Pending Unrequest deleted", DataSerieID.ToString());
  });
  const TPlace place = Insert(lock, request);
  AppendLogPerformance(fmt::format("TCalcDaemon.RequestDataSerie: Index={} Count={} | {}", place.nIndex, place.nCount,
                                   RequestSerieRecToStr(request)),
                       PerformanceLogType::pltVelmar, locked.ElapsedNanos());
}

// The release is queued even when a waiting request was dropped, because an earlier request for
// the series may already have been taken by Get. It has the default priority of 10 and, as a
// release, stands behind all requests.
void TSerieRequestList::UnrequestDataSerie(const TDataSerieIdentifier& DataSerieID) {
  const RequestSerieRec release{.ReqType = rstQuote, .DataSerieID = DataSerieID, .nTimeStamp = GetNanoTickCount()};
  std::unique_lock lock(m_csMutex);
  DropSerieRecords(DataSerieID, true, [&](const RequestSerieRec& request) {
    AppendLogVelmar("TCalcDaemon.UnrequestQuoteDataSerie: {} | Pending request deleted | Start: {}",
                    DataSerieID.ToString(), request.qidStart.ToString());
  });
  const TPlace place = Insert(lock, release);
  AppendLogVelmar("TCalcDaemon.UnrequestDataSerie: Index={} Count={} | {}", place.nIndex, place.nCount,
                  RequestSerieRecToStr(release));
}

// Drops the waiting requests without queuing a release, so whatever Get has already handed out is
// unaffected.
bool TSerieRequestList::ClearRequestsDataSerie(const TDataSerieIdentifier& DataSerieID) {
  const std::lock_guard lock(m_csMutex);
  return DropSerieRecords(DataSerieID, true, [](const RequestSerieRec& request) {
    AppendLogVelmar("TCalcDaemon.ClearRequestsDataSerie: {}", RequestSerieRecToStr(request));
  });
}

void TSerieRequestList::RequestIndicatorDataSerie(std::int32_t nID, const TDataSerieIdentifier& DataSerieID,
                                                  IndicatorType itpIndicator, ParamArray lstParam,
                                                  std::optional<TAssetIndexer> AssetIndexer, std::uint32_t nPriority) {
  RequestSerieRec request{.ReqType = rstIndicator,
                          .bRequest = true,
                          .DataSerieID = DataSerieID,
                          .nID = nID,
                          .itpIndicator = itpIndicator,
                          .lstParam = std::move(lstParam),
                          .AssetIndexer = std::move(AssetIndexer),
                          .nPriority = nPriority};
  std::unique_lock lock(m_csMutex);
  // The record is moved in with its parameters, so the log line below reads the arguments and the
  // place, not the emptied record.
  const TPlace place = Insert(lock, std::move(request));
  if (!IsDeveloperMode()) return;
  AppendLogVelmar(
      "TCalcDaemon.RequestIndicatorDataSerie: [RequestCalc] | Type=Indicator Request=True Priority={} Index={} "
      "Count={} | {} Indicator={}",
      nPriority, place.nIndex, place.nCount, DataSerieID.ToString(), IndicatorTypeToStr(itpIndicator));
}

void TSerieRequestList::UnrequestIndicatorDataSerie(std::int32_t nID, const TDataSerieIdentifier& DataSerieID,
                                                    IndicatorType itpIndicator) {
  std::unique_lock lock(m_csMutex);
  // The calculator's id and the series identify the request; the indicator type is not compared.
  // When one is found, it was never handed out, so no release is needed and the function ends
  // here, logging under the lock.
  if (DropFirstRequest(rstIndicator,
                       [&](const auto& rec) { return rec.nID == nID && rec.DataSerieID == DataSerieID; })) {
    return AppendLogVelmar("TCalcDaemon.UnrequestIndicatorDataSerie : Found : not unrequested {}",
                           IndicatorTypeToStr(itpIndicator));
  }
  const RequestSerieRec release{
      .ReqType = rstIndicator, .DataSerieID = DataSerieID, .nID = nID, .itpIndicator = itpIndicator};
  const TPlace place = Insert(lock, release);
  if (!IsDeveloperMode()) return;
  AppendLogVelmar(
      "TCalcDaemon.UnrequestIndicatorDataSerie: [RequestCalc] | Type=Indicator Request=False Priority={} Index={} "
      "Count={} | {} Indicator={}",
      release.nPriority, place.nIndex, place.nCount, DataSerieID.ToString(), IndicatorTypeToStr(itpIndicator));
}

// Matches the asset instead of the whole series, so the caller need not know the period. It never
// queues a release: false means that no such request was waiting.
bool TSerieRequestList::TryUnrequestIndicatorDataSerie(const TAssetIdentifier& AssetID, std::int32_t nID) {
  const std::lock_guard lock(m_csMutex);
  return DropFirstRequest(rstIndicator,
                          [&](const auto& rec) { return rec.nID == nID && rec.DataSerieID.AssetID == AssetID; });
}

void TSerieRequestList::RequestAdjustmentData(const TAssetIdentifier& AssetID) {
  std::unique_lock lock(m_csMutex);
  InsertAdjustment(lock, AssetID, true);
}

// A request still waiting cancels out with this call and nothing is queued. Only when none is
// found does a release go to the calculation thread.
void TSerieRequestList::UnrequestAdjustmentData(const TAssetIdentifier& AssetID) {
  std::unique_lock lock(m_csMutex);
  if (DropFirstRequest(rstAdjustment, [&](const auto& rec) { return rec.DataSerieID.AssetID == AssetID; })) return;
  InsertAdjustment(lock, AssetID, false);
}

// Adjustments belong to an asset, not to a series; the daily series merely carries the asset in
// the record. The lock is passed on to Insert and is released when this returns.
void TSerieRequestList::InsertAdjustment(std::unique_lock<TBriefLock>& lock, const TAssetIdentifier& AssetID,
                                         bool bRequest) {
  const RequestSerieRec rec{
      .ReqType = rstAdjustment, .bRequest = bRequest, .DataSerieID = TDataSerieIdentifier::CreateDailySerie(AssetID)};
  const TPlace place = Insert(lock, rec);
  if (!IsDeveloperMode()) return;
  AppendLogVelmar("TCalcDaemon.{}: [RequestCalc] | Type=Adjustment Request={} Priority={} Index={} Count={} | {}",
                  bRequest ? "RequestAdjustmentData" : "UnrequestAdjustmentData", BoolToLogText(bRequest),
                  rec.nPriority, place.nIndex, place.nCount, AssetID.ToString());
}

}  // namespace velmar

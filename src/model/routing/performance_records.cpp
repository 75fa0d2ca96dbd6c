/*
 * Searches, reorders and prunes lists of performance operations, and turns trades and operations
 * into log text. The list functions keep no state and work on the caller's list, so an insertion
 * or removal here ends the validity of pointers that an earlier search returned. Both searches and
 * the repositioning share one backward scan, which yields an index and a pointer. Repositioning
 * moves a single operation and expects the others to be in order already.
 */
#include "model/routing/performance_records.h"

#include <fmt/format.h>
#include <algorithm>
#include <cstdint>

#include "logging/log.h"
#include "logging/structured_log.h"
#include "model/routing/printable_names.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace velmar {
namespace {

template <class Predicate>
TFoundOperation FindLast(TOperationList& operations, Predicate matches) {
  const auto found = std::find_if(operations.rbegin(), operations.rend(), matches);
  if (found == operations.rend()) return {};
  // The distance to rend counts the match itself, hence the minus one: in a list of three, a match
  // on the last element gives 3 - 1 = index 2.
  return {static_cast<int>(operations.rend() - found) - 1, &*found};
}

bool SameRoundTrip(const OperationPerformance& a, const OperationPerformance& b) {
  return a.dtOpen == b.dtOpen && a.dtClose == b.dtClose && a.Side == b.Side && a.nSellQtd == b.nSellQtd &&
         a.nBuyQtd == b.nBuyQtd && a.AssetID == b.AssetID;
}

// An open operation may follow closed and open ones; a closed one may follow only those that
// closed no later. Equality counts as preceding, which keeps ties in order of arrival.
bool MayPrecede(const OperationPerformance& a, const OperationPerformance& b) {
  if (b.dtClose == 0) return a.dtClose >= 0;
  return a.dtClose > 0 && b.dtClose > 0 && CompareDateTime(a.dtClose, b.dtClose) <= 0;
}

bool IsStale(const OperationPerformance& operation) {
  return operation.lstTrades.empty() || operation.lstTrades.back().poPriceOrigem != TPriceOrigem::poServer;
}

void LogLastTrade(const OperationPerformance& operation) {
  if (operation.lstTrades.empty()) return;
  const TradesOperation& trade = operation.lstTrades.back();
  AppendLogRoteamento(
      "ClearReportPerformance: {} ClOrdID={} Ticker={} Qtd={} ExecDate={} Clear={} PriceOrigin={} PriceStatus={}",
      trade.nTradeID, trade.strClOrdID, trade.strTicker, trade.nQtd, DateTimeToStr(trade.dtExecDate),
      BoolToStr(IsStale(operation)), Ord(trade.poPriceOrigem), Ord(trade.psPriceStatus));
}

}  // namespace

std::string TradesOperationToString(const TradesOperation& trade) {
  return fmt::format(
      "\tTradeID={}\r\n\tClOrdID={}\r\n\tTicker={}\r\n\tQtd={}\r\n\tPrice={}\r\n"
      "\tpsStatus={}\r\n\tpoOrigem={}\r\n\tdtExec={}",
      trade.nTradeID, trade.strClOrdID, trade.strTicker, trade.nQtd, FloatToStr(trade.dPrice),
      ToString(trade.psPriceStatus), Ord(trade.poPriceOrigem), DateTimeToStr(trade.dtExecDate));
}

TAssetHedgeIdentifier OperationPerformance::AssetHedgeID() const { return {AssetID, nHedgeID}; }

// Signed quantities of +5, -8 and +3 run through 5, -3 and 0, so the result is 5.
std::int64_t OperationMaxExposure(const OperationPerformance& operation) {
  std::int64_t running = 0;
  std::int64_t largest = 0;
  for (const TradesOperation& trade : operation.lstTrades) {
    // The size of the lowest sum has no 64-bit form either.
    if (__builtin_add_overflow(running, trade.nQtd, &running) || running == INT64_MIN) {
      throw ERangeError("Integer overflow ItemTrade=" + TradesOperationToString(trade));
    }
    largest = std::max(largest, running < 0 ? -running : running);
  }
  return largest;
}

TFmtBlock OperationPerformance::ToFmtBlock() const {
  return {
      "OperationID=%d AssetID=%s DateOpen=%s DateClose=%s DateCloseVis=%s Side=%s SellQtd=%d BuyQtd=%d "
      "SellPrice=%f BuyPrice=%f Brokerage=%f TradeCount=%d HedgeID=%d",
      {nOperationID, AssetID.ToString(), RoutingLogDate(dtOpen), RoutingLogDate(dtClose), RoutingLogDate(dtCloseVis),
       ToString(Side), nSellQtd, nBuyQtd, dSellPrice, dBuyPrice, dBrokerage, lstTrades.size(), nHedgeID}};
}

TFoundOperation FindOperationByID(TOperationList& operations, std::uint64_t operationID) {
  return FindLast(operations, [&](const auto& operation) { return operation.nOperationID == operationID; });
}

TFoundOperation FindOperationReport(TOperationList& operations, const OperationPerformance& wanted) {
  const TFoundOperation found = FindLast(operations, [&](const auto& operation) {
    return operation.nOperationID == wanted.nOperationID || SameRoundTrip(operation, wanted);
  });
  // The ids differ when the match came from SameRoundTrip. That is logged, and the operation found
  // is still returned under its own id.
  if (found.pOperation && found.pOperation->nOperationID != wanted.nOperationID) {
    AppendLogError(
        "FindOperationReport Found operation with perfect match but different ids:  LocalOp.nOperationID={}"
        " OpToFind.nOperationID= {}",
        found.pOperation->nOperationID, wanted.nOperationID);
  }
  return found;
}

std::uint64_t LastClosedOperationID(const TOperationList& operations) {
  std::uint64_t lastID = 0;
  TDateTime lastClose = 0;
  for (const auto& operation : operations) {
    // Starting from zero skips the open operations, and a tie keeps the earlier entry. The list
    // need not be sorted.
    if (CompareDateTime(operation.dtClose, lastClose) <= 0) continue;
    lastID = operation.nOperationID;
    lastClose = operation.dtClose;
  }
  return lastID;
}

bool RemoveAssetFromPerformanceList(TOperationList& operations, const TAssetIdentifier& asset) {
  // By value, as the caller may have taken the asset from one of the operations that go.
  return std::erase_if(operations, [asset](const auto& operation) { return operation.AssetID == asset; }) > 0;
}

// With closes 10, 20 and a changed item of 15 at index 2, the removal leaves 10 and 20, the scan
// stops at index 0, and 15 goes in at index 1. Without a predecessor the index is -1, which
// inserts at the front.
void RepositionPerformanceItem(TOperationList& operations, int index) {
  if (operations.size() < 2) return;
  OperationPerformance moved = std::move(CheckedAt(operations, index));
  // Taken out before the scan, or the operation would count as its own predecessor.
  operations.erase(operations.begin() + index);
  const int predecessor = FindLast(operations, [&](const auto& other) { return MayPrecede(other, moved); }).nIndex;
  operations.insert(operations.begin() + (predecessor + 1), std::move(moved));
}

void ClearReportPerformance(TOperationList& operations, bool onlyStale) {
  // Logged before the removal, while the trades still exist. Clear in the entry tells staleness,
  // so with onlyStale false an operation can go although its entry says it is not stale.
  std::for_each(operations.rbegin(), operations.rend(), LogLastTrade);
  std::erase_if(operations, [&](const auto& operation) { return !onlyStale || IsStale(operation); });
}

}  // namespace velmar

// One event of an order, as its status machine (`TOrderEvents::Apply`) takes it: what happened to the order, the
// execution type that the server gave it, and the fields that came with it. A report or a result stays its caller's:
// the event points at it and lives no longer than the call that applies it. Connector thread.
#pragma once

#include <cstdint>

#include "core/enum_names.h"
#include "model/routing/order_enums.h"
#include "model/routing/order_records.h"
#include "model/routing/report_exec_type.h"
#include "routing/orders/order_reports.h"

namespace velmar {

// What happened: a report of the routing server, the result of a request, a cancel or change recorded before it goes,
// the order marked with a status of the library's own (only never created is such a mark), or its status read back
// from a file.
VELMAR_ENUM(TOrderEventKind, std::uint8_t, oekReport, oekResult, oekCancel, oekChange, oekStatusMark, oekRestored);

// What a change asks for; its visible quantity and date take no part in the order until the server reports them.
struct TOrderChangeTerms {
  std::int64_t nQtd = -1;
  double dPrice = -1.0;
  double dStopPrice = -1.0;
};

// What Apply did with an event, for those who follow the order. An event that the order takes no part in (a report out
// of sequence, a result of another request, a request while one is pending) changes nothing of it, but its figures
// follow all the same where its row says so: they find the order as it was.
struct TOrderApplied {
  // Reads as whether the order took part.
  operator bool() const { return bTookPart; }
  // An order made from a report takes it whole, as the report's row says, with nothing before it.
  static constexpr TOrderApplied OfNewOrder() { return {.bTookPart = true, .bFiguresFollow = true}; }

  bool bTookPart = false;
  // The account's position, the wallets and the position of the order's sub-account take the order as it now stands.
  bool bFiguresFollow = false;
};

struct TOrderEvent {
  // With `rtMoved` the report's broker and exchange ids and its message move into the order, for a report that ends
  // with its handling. The report's hedge id and brokerage may be reset by the garbage rule.
  static TOrderEvent Report(KrovanOrderRec& report, TReportTexts texts = TReportTexts::rtCopied) {
    return {.Kind = TOrderEventKind::oekReport,
            .ExecType = report.ExecType,
            .Status = report.Status,
            .nMessageID = report.nMessageID,
            .Texts = texts,
            .pReport = &report};
  }
  static TOrderEvent Result(const KrovanMessageResultRec& result) {
    return {.Kind = TOrderEventKind::oekResult, .nMessageID = result.nMessageID, .pResult = &result};
  }
  static TOrderEvent Cancel(std::int64_t nMessageID) {
    return {.Kind = TOrderEventKind::oekCancel, .nMessageID = nMessageID};
  }
  static TOrderEvent Change(std::int64_t nMessageID, const TOrderChangeTerms& terms) {
    return {.Kind = TOrderEventKind::oekChange, .nMessageID = nMessageID, .Terms = terms};
  }
  static TOrderEvent StatusMark(TOrderStatus status) {
    return {.Kind = TOrderEventKind::oekStatusMark, .Status = status};
  }
  static TOrderEvent Restored(TOrderStatus status) { return {.Kind = TOrderEventKind::oekRestored, .Status = status}; }

  TOrderEventKind Kind;
  TReportExecType ExecType = TReportExecType::retUnknown;  // a report's
  TOrderStatus Status = TOrderStatus::bstUnknown;          // a report's, a mark's, or the one read back
  std::int64_t nMessageID = -1;                            // of the request that the event answers or records
  TReportTexts Texts = TReportTexts::rtCopied;
  TOrderChangeTerms Terms;  // a change's
  KrovanOrderRec* pReport = nullptr;
  const KrovanMessageResultRec* pResult = nullptr;
};

}  // namespace velmar

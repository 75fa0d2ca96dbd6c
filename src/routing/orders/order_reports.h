// The steps of an order's events that write what a report of the routing server carries into the order's fields, in
// the order that its events call them, with the check that resets a misread report's hedge id and brokerage.
// Connector thread; a view that its callers build on the order for each step, holding only the order's reference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/routing/order_records.h"

namespace velmar {

class TAsset;
class TRoteamentoOrder;

// Whether the order copies a report's broker and exchange ids and its message, or moves them out of a report that
// ends with its handling, which spares the order a text of each.
enum class TReportTexts : std::uint8_t { rtCopied, rtMoved };

class TOrderReports {
 public:
  explicit TOrderReports(TRoteamentoOrder& Order) : m_Order(Order) {}
  TOrderReports(const TOrderReports&) = delete;
  TOrderReports& operator=(const TOrderReports&) = delete;

  // The order's text, written under the lock of the order texts.
  void SetMessage(const std::string& strMessage);
  void SetMessage(std::string&& strMessage);

  // A report's event id; the executions of the last report go.
  void TakeReportEvent(const KrovanOrderRec& report);
  // Ids, message id, own id and brokerage; the report's garbage hedge id and brokerage are reset first.
  void TakeReportIdentity(KrovanOrderRec& report, TReportTexts texts);
  // Both value the order by `asset`, the order's own asset as the loader has it (null when it has none).
  void TakeReportTerms(const KrovanOrderRec& report, const TAsset* asset);
  void TakeReportQuantities(const KrovanOrderRec& report, const TAsset* asset);
  void TakeReportDetails(KrovanOrderRec& report, TReportTexts texts);
  void UpdateQueueTime(bool bPriceOrQtyUp, std::int64_t nOldQtd, double dOldPrice, double dEps);
  // The least price difference that counts, by the order's asset (null: not known).
  static double PriceEpsilon(const TAsset* asset);
  void CheckReportGarbage(KrovanOrderRec& report) const;
  // The silent error of a report whose hedge id or brokerage is garbage; the order's creation reports it too.
  void ReportGarbage(std::string_view prefix, const KrovanOrderRec& report, std::int32_t nBrokerID) const;

 private:
  TRoteamentoOrder& m_Order;
};

}  // namespace velmar

// The steps of an order's events that write what a report of the routing server carries into the order's fields, in
// the order that its events call them, with the check that resets a misread report's hedge id and brokerage.
// Connector thread; the order owns it.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/routing/order_records.h"

namespace velmar {

class TRoteamentoOrder;
struct TOrderEntry;
struct TOrderFill;
struct TOrderIdentity;
struct TOrderReportDetails;

class TOrderReports {
 public:
  TOrderReports(TRoteamentoOrder& Order, TOrderIdentity& Identity, TOrderEntry& Entry, TOrderFill& Fill,
                TOrderReportDetails& Details)
      : m_Order(Order), m_Identity(Identity), m_Entry(Entry), m_Fill(Fill), m_Details(Details) {}
  TOrderReports(const TOrderReports&) = delete;
  TOrderReports& operator=(const TOrderReports&) = delete;

  // A report's event id; the executions of the last report go.
  void TakeReportEvent(const KrovanOrderRec& report);
  // Ids, message id, own id and brokerage; the report's garbage hedge id and brokerage are reset first.
  void TakeReportIdentity(KrovanOrderRec& report);
  void TakeReportTerms(const KrovanOrderRec& report);
  void TakeReportQuantities(const KrovanOrderRec& report);
  void TakeReportDetails(const KrovanOrderRec& report);
  void UpdateQueueTime(bool bPriceOrQtyUp, std::int64_t nOldQtd, double dOldPrice, double dEps);
  double PriceEpsilon() const;
  void CheckReportGarbage(KrovanOrderRec& report) const;
  // The silent error of a report whose hedge id or brokerage is garbage; the order's creation reports it too.
  void ReportGarbage(std::string_view prefix, const KrovanOrderRec& report, std::int32_t nBrokerID) const;

 private:
  TRoteamentoOrder& m_Order;
  TOrderIdentity& m_Identity;
  TOrderEntry& m_Entry;
  TOrderFill& m_Fill;
  TOrderReportDetails& m_Details;
};

}  // namespace velmar

/*
 * Matches an order to locally tracked records; the notification handlers produce nothing, so only
 * FindOrder has an effect. It may write into the caller's list.
 */
#include "routing/manager/roteamento_alarm.h"

#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

constexpr bool c_bAlarmEnabled = false;

}  // namespace

TRoteamentoAlarm::TRoteamentoAlarm() { UpdatePaths(); }

void TRoteamentoAlarm::UpdatePaths() {}

// The account and the order come typed, so there is nothing to check before the switch.
void TRoteamentoAlarm::OnOrderChange(TCorretora*, TRoteamentoAccount*, TOrderUpdateType, TRoteamentoOrder*) {
  if (!c_bAlarmEnabled) return;
}

void TRoteamentoAlarm::URLEventFired(const void*, const std::string&) const {}

// The first match in list order wins. Message ids below zero never match.
std::int32_t TRoteamentoAlarm::FindOrder(const TRoteamentoOrder& Order, std::vector<RecLocalOrder>& lstOrders) {
  for (std::size_t i = 0; i < lstOrders.size(); ++i) {
    RecLocalOrder& record = lstOrders[i];
    const bool byMessage = record.nMessageID >= 0 && record.nMessageID == Order.GetLastMessageID();
    const bool byClOrdID = !Order.ClOrdID().empty() && Order.ClOrdID() == record.strClOrdID;
    // VelmarID counts only while the record lacks a client order id: a record with "A1" and 7
    // doesn't match order "B2" with 7 through it.
    const bool byVelmarID = record.strClOrdID.empty() && record.nVelmarID == Order.VelmarID();
    if (byMessage || byClOrdID || byVelmarID) {
      if (record.strClOrdID.empty()) record.strClOrdID = Order.ClOrdID();
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

}  // namespace velmar

// An order as the order enumerations hand it to the host: a TConnectorOrder whose texts this object owns. It is
// filled under the engine lock, from one state of the order, and read by the host's callback after the lock is let go.
#pragma once

#include <cstdint>
#include <string>

#include "api/marshalling.h"
#include "routing/orders/roteamento_order.h"
#include "velmar/velmar.h"

namespace velmar {

class TRoteamentoOrder;

// The quantities, prices, codes and dates of an order, into a record of the host's that names them as TConnectorOrder
// does.
template <class Record>
void FillOrderValues(Record& record, const TRoteamentoOrder& order) {
  record.Quantity = order.Qtd();
  record.TradedQuantity = order.TradedQtd();
  record.LeavesQuantity = order.LeavesQtd();
  record.Price = order.Price();
  record.StopPrice = order.StopPrice();
  record.AveragePrice = order.AvgPrice();
  record.OrderSide = static_cast<std::uint8_t>(order.m_Entry.m_Side);
  record.OrderType = static_cast<std::uint8_t>(order.m_Entry.m_TipoOrdem);
  record.OrderStatus = static_cast<std::uint8_t>(order.Status());
  record.ValidityType = static_cast<std::uint8_t>(order.m_Entry.m_Validade);
  record.Date = DateTimeToSystemTime(order.Date());
  record.LastUpdate = DateTimeToSystemTime(order.LastUpdate());
  record.CloseDate = DateTimeToSystemTime(order.CloseDate());
  record.ValidityDate = DateTimeToSystemTime(order.ValidityDate());
  if (record.Version == 1) record.EventID = order.LastEventID();
}

class THostOrder {
 public:
  // Of version 0 or 1: the enumerations refuse a later one.
  THostOrder(const TRoteamentoOrder& order, std::uint8_t version);
  THostOrder(const THostOrder&) = delete;
  THostOrder& operator=(const THostOrder&) = delete;

  const TConnectorOrder& Record() const { return m_Record; }

 private:
  std::u16string m_strClOrdID;
  std::u16string m_strAccountID;
  std::u16string m_strSubAccountID;
  std::u16string m_strTicker;
  std::u16string m_strExchange;
  std::u16string m_strTextMessage;
  TConnectorOrder m_Record{};
};

}  // namespace velmar

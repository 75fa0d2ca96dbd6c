// An order's brokerage: the server's when it reported one, or one computed from the brokerage rules of its account by
// the exchange of its asset. Reads the order and its account only; a view that its callers build on the order when
// they ask, holding only the order's reference.
#pragma once

#include "core/list_map.h"
#include "model/routing/broker_records.h"
#include "platform/numbers.h"

namespace velmar {

class TAsset;
class TRoteamentoOrder;

class TOrderBrokerage {
 public:
  explicit TOrderBrokerage(const TRoteamentoOrder& Order) : m_Order(Order) {}
  TOrderBrokerage(const TOrderBrokerage&) = delete;
  TOrderBrokerage& operator=(const TOrderBrokerage&) = delete;

  // The server's brokerage when it gave one, in the display currency for a crypto asset; else CalculateBrokerage.
  Currency Brokerage() const;
  // The server reported a brokerage.
  bool IsServerBrokerage() const;
  // From the brokerage rules of the account; Log writes each computed value to the routing log.
  Currency CalculateBrokerage(bool Log) const;

 private:
  // The Ivrandel exchange has rules of the same kind as Bovespa's, logged under its own name.
  Currency BrokerageBovespaRule(const TListMap<TAtivoType, TBrokerageDesc>& lstRules, const TAsset* Asset,
                                bool bIvrandel, bool Log) const;
  Currency BrokerageCriptoRule(const TAsset* Asset, bool Log) const;
  Currency BrokerageBMFRule(bool Log) const;

  const TRoteamentoOrder& m_Order;
};

}  // namespace velmar

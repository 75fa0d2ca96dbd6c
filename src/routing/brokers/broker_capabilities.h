// The broker's order capabilities: its permission list by exchange group, as the routing server sent it or its file
// kept it, and what an order may be at each exchange, with the rules of some agents of their own. Connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/routing/broker_records.h"
#include "model/routing/order_enums.h"

namespace velmar {

class TCorretora;

class TBrokerCapabilities {
 public:
  explicit TBrokerCapabilities(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerCapabilities(const TBrokerCapabilities&) = delete;
  TBrokerCapabilities& operator=(const TBrokerCapabilities&) = delete;

  // The lists pair each name with its code.
  std::vector<std::pair<std::string, TOrderValidity>> GetListValidity(std::uint8_t nBolsa) const;
  std::vector<std::pair<std::string, TOrderType>> GetListOrderTypes(std::uint8_t nBolsa) const;
  bool HasValidity(std::uint8_t nBolsa, TOrderValidity Validity) const;
  bool CanSendOrder(std::uint8_t nBolsa, TOrderType OrderType) const;
  bool HasMarketOrder(std::uint8_t nBolsa) const;
  bool CanEditStop(std::uint8_t nBolsa) const;
  bool HasIceberg(std::uint8_t nBolsa) const;
  bool CanSendIceberg(std::uint8_t nBolsa) const;
  bool HasDayTrade(std::uint8_t nBolsa) const;
  bool IsDayTrade() const;
  bool BrokerUseUTC() const;
  bool CanSendKrovanRequest() const;
  const BrokerPermissionRec* PermissionOfExchange(std::uint8_t nBolsa) const;

  // The permission list; an empty one is kept as none.
  void SetPermissions(const std::vector<BrokerPermissionRec>* lstPermission);
  bool PermissionsEqual(const std::vector<BrokerPermissionRec>* lstPermission) const;
  std::string PermissionsToText() const;
  const std::vector<BrokerPermissionRec>* Permissions() const { return m_lstPermission.get(); }
  // A new entry at the end of the list, for the broker file to fill.
  BrokerPermissionRec& AddPermission() {
    if (!m_lstPermission) m_lstPermission = std::make_unique<std::vector<BrokerPermissionRec>>();
    return m_lstPermission->emplace_back();
  }
  void InvalidateDayTradeCache() { m_bHasDayTradeCacheIsValid = false; }

 private:
  // Calls visit(const BrokerPermissionRec&) for each permission entry of the exchange's group, in list order.
  template <class Visit>
  void ForEachPermissionOfExchange(std::uint8_t nBolsa, Visit&& visit) const;

  TCorretora& m_Corretora;                                            // the owner
  std::unique_ptr<std::vector<BrokerPermissionRec>> m_lstPermission;  // never kept empty
  bool m_bHasDayTradeCacheIsValid = false;
};

}  // namespace velmar

// The broker's order capabilities by exchange, from its permission list and its agent code.
#include <algorithm>

#include "core/globals.h"
#include "model/market/exchange_manager.h"
#include "routing/brokers/broker_capabilities.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_texts.h"
#include "routing/common/routing_utils.h"

namespace velmar {
namespace {

using enum TOrderValidity;

// Agent codes at the exchange with rules of their own.
constexpr std::int32_t c_nAgentNoFillOrKill = 308;
constexpr std::int32_t c_nAgentDMA4 = 4090;
constexpr std::int32_t c_nAgentNoDayTrade = 85;
// This one is compared with the CorretoraID, while the other constants here are compared with the
// AgentID, so the two kinds of number must not be mixed.
constexpr std::int32_t c_nBrokerNoDayTrade = 54;
// These agents have market orders at exchange 'B' and nowhere else, unless a permission entry
// covers the exchange. HasMarketOrder reads this table before c_arNoMarketOrder, so an agent
// listed in both would follow this one.
constexpr std::int32_t c_arMarketOnlyOnBovespa[] = {3, 37, 74, 82, 86, 88, 115, 186, 227, 232, 262, 386};
constexpr std::int32_t c_arNoMarketOrder[] = {15, 90, 93, 107};
constexpr std::int32_t c_arNoStopEdit[] = {37, 74, 82, 86, 88, 115};
// An exchange of the international group, which keeps its times in UTC.
constexpr std::uint8_t c_nUTCExchange = 'W';

bool IsListed(std::span<const std::int32_t> agents, std::int32_t agent) {
  return std::ranges::find(agents, agent) != agents.end();
}

template <class T>
bool Lists(const std::vector<T>& values, T value) {
  return std::ranges::find(values, value) != values.end();
}

// Validities that are never offered, whatever the permissions say.
bool IsHiddenValidity(TOrderValidity validity) { return IsOneOf(validity, btfAtTheClose, btfGoodForAuction); }

std::pair<std::string, TOrderValidity> ValidityItem(TOrderValidity validity) {
  return {ValidityDisplayText(Ord(validity), 200), validity};
}

}  // namespace

// Every entry of the permission list for the group of the exchange, in list order.
template <class Visit>
void TBrokerCapabilities::ForEachPermissionOfExchange(std::uint8_t nBolsa, Visit&& visit) const {
  // Without a list visit is never called, so each caller keeps the value it started with: an empty
  // list, false, or the rule of its agent.
  if (!m_lstPermission) return;
  const std::uint8_t group = GetMarketKind(nBolsa);
  for (const BrokerPermissionRec& permission : *m_lstPermission) {
    // The group is matched with the market kind, not with the exchange code, so exchanges of the
    // same kind share their entries.
    if (Ord(permission.PermissionGroup) == group) visit(permission);
  }
}

const BrokerPermissionRec* TBrokerCapabilities::PermissionOfExchange(std::uint8_t nBolsa) const {
  if (!m_lstPermission) return nullptr;
  const std::uint8_t group = GetMarketKind(nBolsa);
  const auto found = std::ranges::find_if(*m_lstPermission, [&](const BrokerPermissionRec& permission) {
    return Ord(permission.PermissionGroup) == group;
  });
  // The pointer leads into the vector itself. SetPermissions frees that vector and AddPermission
  // may move its entries, so it must not be kept across either call.
  return found != m_lstPermission->end() ? &*found : nullptr;
}

std::vector<std::pair<std::string, TOrderValidity>> TBrokerCapabilities::GetListValidity(std::uint8_t nBolsa) const {
  std::vector<std::pair<std::string, TOrderValidity>> list;
  // The first entry of the group decides alone. If its validities are empty or all hidden, the
  // result is an empty list and not the defaults below.
  if (const BrokerPermissionRec* permission = PermissionOfExchange(nBolsa)) {
    for (const TOrderValidity validity : permission->arValidateType) {
      if (!IsHiddenValidity(validity)) list.push_back(ValidityItem(validity));
    }
    return list;
  }
  list.push_back(ValidityItem(btfDay));
  list.push_back(ValidityItem(btfGoodTillDate));
  // With no entry for the exchange, agent 308 is offered only btfDay and btfGoodTillDate, and
  // every other agent gets these two as well.
  if (m_Corretora.AgentID() != c_nAgentNoFillOrKill) {
    list.push_back(ValidityItem(btfFillOrKill));
    list.push_back(ValidityItem(btfGoodTillCancel));
  }
  return list;
}

bool TBrokerCapabilities::HasValidity(std::uint8_t nBolsa, TOrderValidity Validity) const {
  const BrokerPermissionRec* permission = PermissionOfExchange(nBolsa);
  // There are no defaults here as in GetListValidity: without an entry for the exchange the answer
  // is false, even for btfDay.
  return permission && !IsHiddenValidity(Validity) && Lists(permission->arValidateType, Validity);
}

std::vector<std::pair<std::string, TOrderType>> TBrokerCapabilities::GetListOrderTypes(std::uint8_t nBolsa) const {
  std::vector<std::pair<std::string, TOrderType>> list;
  ForEachPermissionOfExchange(nBolsa, [&](const BrokerPermissionRec& permission) {
    // The types of all matching entries are joined without dropping repeats: one entry with two
    // types and another that repeats one of them give three pairs.
    for (const TOrderType type : permission.arOrderType) list.emplace_back(OrderTypeToCaption(type), type);
  });
  return list;
}

bool TBrokerCapabilities::CanSendOrder(std::uint8_t nBolsa, TOrderType OrderType) const {
  bool listed = false;
  ForEachPermissionOfExchange(nBolsa, [&](const BrokerPermissionRec& permission) {
    // One entry with the type is enough, and a later entry without it cannot take the answer back.
    listed = listed || Lists(permission.arOrderType, OrderType);
  });
  return listed;
}

bool TBrokerCapabilities::HasMarketOrder(std::uint8_t nBolsa) const {
  // The agent rule is only the starting value. Agent 37 starts with true at 'B' and false
  // elsewhere, agent 90 with false everywhere, and an agent in neither table with true.
  bool result = true;
  if (IsListed(c_arMarketOnlyOnBovespa, m_Corretora.AgentID())) {
    result = nBolsa == 'B';
  } else if (IsListed(c_arNoMarketOrder, m_Corretora.AgentID())) {
    result = false;
  }
  // The last entry of the exchange decides.
  ForEachPermissionOfExchange(nBolsa, [&](const BrokerPermissionRec& permission) {
    // This assigns rather than combines, so any entry overrides the agent rule. With two entries,
    // the first listing botMarket and the second not, the result is false.
    result = Lists(permission.arOrderType, TOrderType::botMarket);
  });
  return result;
}

bool TBrokerCapabilities::CanEditStop(std::uint8_t nBolsa) const {
  // An entry outranks the agent table: agent 37 may edit stops where its entry has bEditStop set,
  // and is refused by the table only where there is no entry.
  if (const BrokerPermissionRec* permission = PermissionOfExchange(nBolsa)) return permission->bEditStop;
  return !IsListed(c_arNoStopEdit, m_Corretora.AgentID());
}

bool TBrokerCapabilities::HasIceberg(std::uint8_t nBolsa) const {
  const BrokerPermissionRec* permission = PermissionOfExchange(nBolsa);
  return permission && permission->bHasIceberg;
}

// This library sends no iceberg orders, whatever the permissions say.
bool TBrokerCapabilities::CanSendIceberg(std::uint8_t) const { return false; }

bool TBrokerCapabilities::HasDayTrade(std::uint8_t nBolsa) const {
  // This value survives only when no entry matches the exchange. The first matching entry replaces
  // it, so even agent 308 gets false if no entry allows day trade.
  bool result = IsOneOf(m_Corretora.AgentID(), c_nAgentNoFillOrKill, c_nAgentDMA4) || m_Corretora.IsTest();
  bool decided = false;
  ForEachPermissionOfExchange(nBolsa, [&](const BrokerPermissionRec& permission) {
    // The first entry that allows day trade settles the answer. Without this return, a later entry
    // that lacks it would set the result back to false.
    if (decided) return;
    // Broker 54 and agent 85 fail this test even when the entry lists stDayTrade, so their
    // matching entries give false.
    if (Lists(permission.arStrategyType, TBrokerStrategyType::stDayTrade) &&
        m_Corretora.CorretoraID() != c_nBrokerNoDayTrade && m_Corretora.AgentID() != c_nAgentNoDayTrade) {
      result = decided = true;
    } else {
      result = false;
    }
  });
  return result;
}

bool TBrokerCapabilities::IsDayTrade() const { return m_Corretora.Nome().find("DayTrade") != std::string::npos; }

bool TBrokerCapabilities::BrokerUseUTC() const {
  const TExchangeManager* exchanges = g_ExchangeManager;
  // The broker's own exchange is asked first and can settle the answer without a permission list.
  // With no exchange manager only the permissions count.
  if (exchanges && exchanges->IsInternational(GetBolsaByBrokerID(m_Corretora.CorretoraID(), false))) return true;
  if (!m_lstPermission) return false;
  const std::uint8_t utcGroup = GetMarketKind(c_nUTCExchange);
  return std::ranges::any_of(*m_lstPermission, [&](const BrokerPermissionRec& permission) {
    return Ord(permission.PermissionGroup) == utcGroup;
  });
}

bool TBrokerCapabilities::CanSendKrovanRequest() const {
  using enum TBrokerConnectionState;
  // The range test rests on the order in which TBrokerConnectionState declares its values: a state
  // inserted between these two would be accepted here too.
  return m_Corretora.ServiceState().ConnectionState() >= hcsConnected &&
         m_Corretora.ServiceState().ConnectionState() <= hcsBrokerConnected;
}

// The permission list.

void TBrokerCapabilities::SetPermissions(const std::vector<BrokerPermissionRec>* lstPermission) {
  m_bHasDayTradeCacheIsValid = false;
  // The old list is freed before the new one is copied, so the argument must not be the pointer
  // that Permissions() returns.
  m_lstPermission.reset();
  if (lstPermission && !lstPermission->empty()) {
    m_lstPermission = std::make_unique<std::vector<BrokerPermissionRec>>(*lstPermission);
  }
}

bool TBrokerCapabilities::PermissionsEqual(const std::vector<BrokerPermissionRec>* lstPermission) const {
  // An empty list is kept as none.
  const bool givenAbsent = !lstPermission || lstPermission->empty();
  // When either side is absent, the lists are equal only if both are: no list against an empty one
  // is true, no list against one entry is false.
  if (!m_lstPermission || givenAbsent) return !m_lstPermission && givenAbsent;
  // Order counts, both for the entries and inside their type lists, so the same permissions in
  // another order compare as different.
  return std::ranges::equal(*m_lstPermission, *lstPermission, [](const auto& a, const auto& b) {
    return a.PermissionGroup == b.PermissionGroup && a.bEditStop == b.bEditStop && a.bHasIceberg == b.bHasIceberg &&
           a.bHasFinancial == b.bHasFinancial && a.bHasCrossMatch == b.bHasCrossMatch &&
           a.arStrategyType == b.arStrategyType && a.arValidateType == b.arValidateType &&
           a.arOrderType == b.arOrderType;
  });
}

std::string TBrokerCapabilities::PermissionsToText() const {
  std::string text;
  if (!m_lstPermission) return text;
  for (const BrokerPermissionRec& permission : *m_lstPermission) text.append(permission.ToString()).append("\r\n");
  return text;
}

}  // namespace velmar

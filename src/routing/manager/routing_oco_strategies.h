// The OCO strategies that the routing server keeps working, for the routing manager that owns this concern: kept in
// step with what the server reports of them. A strategy that the server ends is removed from control for good: its id
// is remembered while the manager lives, so no later report brings it back. Connector thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/routing/order_requests.h"
#include "model/routing/strategy_records.h"
#include "platform/message.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoManager;
class TRoteamentoOrder;
struct TActiveStrategiesCell;

class TRoutingOcoStrategies {
 public:
  explicit TRoutingOcoStrategies(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingOcoStrategies(const TRoutingOcoStrategies&) = delete;
  TRoutingOcoStrategies& operator=(const TRoutingOcoStrategies&) = delete;

  // The handler of an OCO strategy result, or null.
  using TMessageHandler = void (TRoutingOcoStrategies::*)(TMessage& Message);
  static TMessageHandler FindOcoStrategyHandler(TMessageID id);

  // The account calls this for each order that it adds from the server.
  void AddPendingStrategies(TRoteamentoOrder* Order);
  void CheckPengingOCOs(TRoteamentoAccount* Account, TRoteamentoOrder* Order);
  // Strategy ids removed from control; they never come back under control while the manager lives.
  const std::unordered_map<std::int64_t, std::string>& RemovedOCOs() const { return m_dctRemovedOCOs; }
  const std::unordered_map<std::string, ActiveStrategyRec>& PendingStrategies() const { return m_dctPendingStrategy; }

 private:
  void ProcessOCOStrategyResult(TMessage& Message);
  void ProcessOCOStrategyActive(TMessage& Message);
  void ProcessOCOStrategyUpdate(TMessage& Message);
  void ProcessOCOStrategyPosition(TMessage& Message);
  void ProcessOCOStrategyModification(TMessage& Message);
  void RemoveFromControl(TCorretora& Corretora, const std::string& strAccountID, const std::string& strSubAccountID,
                         const std::string& strClOrdID, std::int64_t nStrategyID, std::int64_t nMessageID);
  void PutUnderControl(TCorretora& Corretora, const std::string& strAccountID, const std::string& strSubAccountID,
                       const std::string& strClOrdID, std::int64_t nStrategyID, const TRoteamentoOrder& Order,
                       std::string_view strError);
  void ActiveStrategiesOfAccount(TActiveStrategiesCell& Cell, std::string& strMissing);

  TRoteamentoManager& m_Manager;
  std::unordered_map<std::int64_t, std::string> m_dctRemovedOCOs;  // strategy id to the entry's client order id
  std::unordered_map<std::string, ActiveStrategyRec> m_dctPendingStrategy;  // by the entry's client order id
  std::unique_ptr<std::vector<PendingOCORec>> m_lstPengingOCO;              // nothing here fills it
};

}  // namespace velmar

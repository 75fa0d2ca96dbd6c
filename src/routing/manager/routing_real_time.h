// The money of the accounts between back-office answers, for the routing manager that owns this concern: the
// real-time balance and margin that the routing server pushes, held until their account exists, and the risk
// settings, asset rules and asset groups of simulator brokers. Connector thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "model/routing/exposure_records.h"
#include "platform/message.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoManager;

class TRoutingRealTime {
 public:
  explicit TRoutingRealTime(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingRealTime(const TRoutingRealTime&) = delete;
  TRoutingRealTime& operator=(const TRoutingRealTime&) = delete;

  // The handler of a real-time balance or margin, or of a simulator broker's rules, or null.
  using TMessageHandler = void (TRoutingRealTime::*)(TMessage& Message);
  static TMessageHandler FindRealTimeHandler(TMessageID id);

  // Real-time balance and margin held for an account that did not exist yet: applied when it is created.
  void CheckPendingExposure(TRoteamentoAccount& Account);
  void DoPendingExposure(TRoteamentoAccount& Account, bool bBalance);
  std::size_t PendingExposureCount(bool bBalance) const {
    return bBalance ? m_lstPendingBalances.size() : m_lstPendingMargins.size();
  }

 private:
  void ProcessRealTimeBalance(TMessage& Message);
  void ProcessRealTimeMargin(TMessage& Message);
  void ProcessRealTimeExposure(bool bBalance);
  void ProcessSimRiskUpdate(TMessage& Message);
  void ProcessSimAssetRuleUpdate(TMessage& Message);
  void ProcessSimAssetGroupsUpdate(TMessage& Message);

  TRoteamentoManager& m_Manager;
  // Real-time balance and margin updates whose account did not exist yet, oldest first.
  std::vector<TKrovanExposureUpdate> m_lstPendingBalances;
  std::vector<TKrovanExposureUpdate> m_lstPendingMargins;
};

}  // namespace velmar

// The recomputation of position assets' financial results and their brokerage changes, for the routing manager that
// owns this concern: queued from any thread and coalesced, then run on the connector thread, where the financial
// listeners hear of them.
#pragma once

#include <cstddef>

#include "core/message_queue.h"
#include "core/messages.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "platform/message.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccountAsset;
class TRoteamentoBasicAccount;
class TRoteamentoManager;

class TRoutingFinancialUpdates {
 public:
  // The queues wake the manager's window, which must exist first.
  explicit TRoutingFinancialUpdates(TRoteamentoManager& Manager);
  TRoutingFinancialUpdates(const TRoutingFinancialUpdates&) = delete;
  TRoutingFinancialUpdates& operator=(const TRoutingFinancialUpdates&) = delete;

  // The handler of a queue's wake-up, or null.
  using TMessageHandler = void (TRoutingFinancialUpdates::*)(TMessage& Message);
  static TMessageHandler FindFinancialUpdateHandler(TMessageID id);

  // From any thread; their wake-ups run 100 ms after the first item. A later brokerage change of the same account and
  // asset replaces a waiting one, whatever its hedge id.
  void SafeAddUpdateFinancialResult(const RotBasicAssetInfo& Info);
  void SafeAddBrokerageChanged(const RotBasicAssetInfo& Info);
  // Tells the financial listeners that the results of an account changed: of one asset, or of all of them when
  // AccountAsset is null.
  void UpdateFinancialResult(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                             TRoteamentoAccountAsset* AccountAsset, TFinancialResultChangeType frcType,
                             bool bUpdateBrokerage);
  std::size_t QueuedAssetUpdates(bool bBrokerage) const {
    return bBrokerage ? m_mhBrokerageChanged.Count() : m_mhUpdateFinancial.Count();
  }

 private:
  void ProcessUpdateFinancialResult(TMessage& Message);
  void ProcessBrokerageChanged(TMessage& Message);

  TRoteamentoManager& m_Manager;
  // Position assets whose financial result or brokerage changed.
  TMessageQueueHandler<RotBasicAssetInfo> m_mhUpdateFinancial;
  TMessageQueueDictionaryHandler<std::string, RotBasicAssetInfo> m_mhBrokerageChanged;
};

}  // namespace velmar

// The routing manager's listener for order events, which would sound and show alarms of purchases, sales, fills and
// cancels. The alarm switch is off in this library, so it hears every notification and produces nothing; accounts
// still ask it for its tracked orders. Lives on the connector thread; the routing manager owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/order_records.h"
#include "routing/common/routing_listeners.h"

namespace velmar {

class TRoteamentoAlarm final : public IRoteamentoNotifiable, public IRoutingAlarmListener {
 public:
  TRoteamentoAlarm();

  void OnConnectionStateChange(TCorretora*, TBrokerConnectionState, TBrokerConnectionService) override {}
  void OnAccountChange(TCorretora*, TRoteamentoAccount*) override {}
  // Stops at once: the alarms are switched off.
  void OnOrderChange(TCorretora* Corretora, TRoteamentoAccount* Account, TOrderUpdateType UpdateType,
                     TRoteamentoOrder* Order) override;
  void OnOrderListChange(TCorretora*, TRoteamentoAccount*) override {}
  void OnOrderEventListChange(TCorretora*, TRoteamentoAccount*, const std::vector<KrovanOrderEventRec>&,
                              TRoteamentoOrder*) override {}
  void OnPasswordChange(TAuthResult, bool, const std::string&) override {}
  void OnGHPInfoChange(TCorretora*) override {}
  // The link-click handler of the manager's notices.
  void URLEventFired(const void* Sender, const std::string& URL) const;

  // The index of the tracked record that matches the order, or -1. A matching record without a client order id takes
  // the order's.
  static std::int32_t FindOrder(const TRoteamentoOrder& Order, std::vector<RecLocalOrder>& lstOrders);

  std::vector<RecLocalOrder>& LocalOrders() { return m_lstLocalOrders; }
  std::vector<RecLocalOrder>& LocalOrdersEx() { return m_lstLocalOrdersEx; }
  const std::string& PathTradeSound() const { return m_strPathTradeSound; }
  const std::string& PathExecSound() const { return m_strPathExecSound; }
  const std::string& PathExecSoundGain() const { return m_strPathExecSoundGain; }
  const std::string& PathExecSoundLoss() const { return m_strPathExecSoundLoss; }
  const std::string& PathRejectSound() const { return m_strPathRejectSound; }

 private:
  // There are no sound files here: the paths stay empty.
  void UpdatePaths();

  std::vector<RecLocalOrder> m_lstLocalOrders;    // awaiting their first report
  std::vector<RecLocalOrder> m_lstLocalOrdersEx;  // whose new-order alarm was given
  std::int32_t m_nErrorCount = 0;
  bool m_bPlayedBoletaOrderAlarm = false;
  std::string m_strPathTradeSound;
  std::string m_strPathExecSound;
  std::string m_strPathExecSoundGain;
  std::string m_strPathExecSoundLoss;
  std::string m_strPathRejectSound;
};

}  // namespace velmar

// The routing server's smaller notices and the chart's requests, as the routing manager's window takes them: the
// brokers of the login, order-status refreshes, the risk control that the server runs for the accounts, text messages,
// the outside back office's wallets, the results of action messages, the operators of a broker's accounts, the
// special-order manager's notices, and the pause of order entry. Connector thread only; the routing manager owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/timer.h"
#include "model/routing/account_enums.h"
#include "platform/message.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingNotices {
 public:
  explicit TRoutingNotices(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingNotices(const TRoutingNotices&) = delete;
  TRoutingNotices& operator=(const TRoutingNotices&) = delete;

  // The handler of a notice that this serves; null for any other message.
  using TMessageHandler = void (TRoutingNotices::*)(TMessage& Message);
  static TMessageHandler FindNoticeHandler(TMessageID id);

  // The outside back office's wallets; null until the server has listed them.
  const std::vector<std::int32_t>* EnabledWallets() const { return m_lstEnabledWallets.get(); }
  TPauseType PauseCtrl() const { return m_ptPauseCtrl; }
  void SetPauseCtrl(TPauseType Value) { m_ptPauseCtrl = Value; }
  TVelmarTimer& PauseTimer() { return m_tmrPause; }

 private:
  void ProcessLoginBrokerList(TMessage& Message);
  void UpdateBrokersList(std::vector<std::int32_t> lstBrokers);
  void RemoveListedOutBroker(std::int32_t nBrokerID);
  void ProcessRefreshOrderStatus(TMessage& Message);
  // The server's risk control of the accounts: its rules and its summary lines, handed to the brokers.
  void ProcessVelmarRiskInnerInfo(TMessage& Message);
  void ProcessVelmarRiskInnerSummary(TMessage& Message);
  void ProcessTextMessage(TMessage& Message);
  void ProcessDisableLanguageRobots(TMessage& Message);
  void ProcessSinacorWalletListResult(TMessage& Message);
  void ProcessActionMessageResult(TMessage& Message);
  void ProcessGHPListFull(TMessage& Message);
  void ProcessGHPUpdate(TMessage& Message);
  void ProcessOperatorList(TMessage& Message, bool bFull);
  void ProcessNotifyRejectNew(TMessage& Message);
  void ProcessNotifyRejectChange(TMessage& Message);
  void ProcessNotifyRemoveControl(TMessage& Message);
  void ProcessGraphicZeroCancel(TMessage& Message);
  void ProcessGraphicChange(TMessage& Message);
  void ProcessGraphicCancel(TMessage& Message);
  // Sends each request until one is refused; none without the password.
  template <class Request, class Send>
  void SendChartRequests(std::vector<Request>& requests, const std::string& strPassword, Send&& send);
  void OnPauseTimer();

  TRoteamentoManager& m_Manager;
  std::int64_t m_nCorretoraSimCount = 0;
  TPauseType m_ptPauseCtrl = TPauseType::ptNone1;
  TVelmarTimer m_tmrPause =  // a timer's usual second
      TVelmarTimer::Disabled("TRoteamentoManager.m_tmrPause", 1'000, [this] { OnPauseTimer(); });
  std::unique_ptr<std::vector<std::int32_t>> m_lstEnabledWallets;
};

}  // namespace velmar

// The listener lists of the routing manager and the notifications that walk them. The manager owns one; everything
// here runs on the connector thread. A listener whose call throws is removed from its list and reported, and the
// walk goes on: the caller of a notification never sees the exception.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriber_collection.h"
#include "model/routing/account_description.h"
#include "routing/accounts/host_order_listener.h"
#include "routing/common/routing_listeners.h"
#include "routing/manager/routing_back_office_subscribers.h"
#include "routing/manager/routing_exchange_limit_subscribers.h"

namespace velmar {

class TRoutingSubscribers final : public IHostOrderListener {
 public:
  // In order of registration. Not owned.
  template <class Listener>
  using TList = std::vector<Listener*>;

  // An entry of the main list, with what it offers of the routing interface and whether it is an order alarm, which
  // every order notification asks: looked up at the entry's first walk, when the listener is whole, rather than by a
  // cast at every walk.
  struct TEntry {
    IRoutingListener* pListener = nullptr;
    IRoteamentoNotifiable* pRouting = nullptr;  // null: not offered
    bool bAlarm = false;
    bool bResolved = false;
  };

  TRoutingSubscribers();
  ~TRoutingSubscribers();
  TRoutingSubscribers(const TRoutingSubscribers&) = delete;
  TRoutingSubscribers& operator=(const TRoutingSubscribers&) = delete;

  // Registration. Adding a listener twice leaves one entry; removing an absent one changes nothing. The main list
  // takes any listener: it is asked for each interface that a notification needs.
  void AddRoteamentoSubscriber(IRoutingListener* a_Notifiable);
  void RemoveRoteamentoSubscriber(IRoutingListener* a_Notifiable);
  void AddAuthSubscriber(IRotAuthNotifiable* a_Notifiable) { Add(m_lstAuthSubscribers, a_Notifiable); }
  void RemoveAuthSubscriber(IRotAuthNotifiable* a_Notifiable) { Remove(m_lstAuthSubscribers, a_Notifiable); }
  void AddSubAccountSubscriber(ISubAccountNotifiable* a_Notifiable) { Add(m_lstSubAccountSubscribers, a_Notifiable); }
  void RemoveSubAccountSubscriber(ISubAccountNotifiable* a_Notifiable) {
    Remove(m_lstSubAccountSubscribers, a_Notifiable);
  }
  void AddFinancialSubscriber(IFinancialNotifiable* a_Notifiable) { Add(m_lstFinancialSubscribers, a_Notifiable); }
  void RemoveFinancialSubscriber(IFinancialNotifiable* a_Notifiable) {
    Remove(m_lstFinancialSubscribers, a_Notifiable);
  }
  void AddGroupSubscriber(IGroupNotifiable* a_Notifiable) { Add(m_lstGroupSubscribers, a_Notifiable); }
  void RemoveGroupSubscriber(IGroupNotifiable* a_Notifiable) { Remove(m_lstGroupSubscribers, a_Notifiable); }
  void AddOptionsPositionSubscriber(IOptionsPositionNotifiable* a_Notifiable) {
    Add(m_lstOptionsPositionSubscribers, a_Notifiable);
  }
  void RemoveOptionsPositionSubscriber(IOptionsPositionNotifiable* a_Notifiable) {
    Remove(m_lstOptionsPositionSubscribers, a_Notifiable);
  }
  void AddRiskSubscriber(IRiskNotifiable* a_Notifiable) { Add(m_lstRiskSubscribers, a_Notifiable); }
  void RemoveRiskSubscriber(IRiskNotifiable* a_Notifiable) { Remove(m_lstRiskSubscribers, a_Notifiable); }
  void AddReportSubscriber(IReportNotifiable* a_Notifiable) { Add(m_lstReportSubscribers, a_Notifiable); }
  void RemoveReportSubscriber(IReportNotifiable* a_Notifiable) { Remove(m_lstReportSubscribers, a_Notifiable); }
  // Every listener hears of every account's limits; the description names the account that it asked about first.
  void AddRiskLimitsSubscriber(const TAccountDescription& Description, IRiskLimitsNotifiable* a_Notifiable);
  void RemoveRiskLimitsSubscriber(const TAccountDescription& Description, IRiskLimitsNotifiable* a_Notifiable);
  void AddVelmarRiskInner(IVelmarRiskInnerNotifiable* a_Notifiable) { Add(m_lstRiskInnerSubscriber, a_Notifiable); }
  void RemoveVelmarRiskInner(IVelmarRiskInnerNotifiable* a_Notifiable) {
    Remove(m_lstRiskInnerSubscriber, a_Notifiable);
  }
  void AddAccountExposureNotifiable(IRoteamentoAccountExposureNotifiable* a_Notifiable);
  void RemoveAccountExposureNotifiable(IRoteamentoAccountExposureNotifiable* a_Notifiable);
  void AddTarnisExposureNotifiable(IRoteamentoTarnisExposureNotifiable* a_Notifiable);
  void RemoveTarnisExposureNotifiable(IRoteamentoTarnisExposureNotifiable* a_Notifiable);
  void AddOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* a_Notifiable);
  void RemoveOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* a_Notifiable);

  // For the password check, which walks the authentication listeners itself.
  TList<IRotAuthNotifiable>& AuthSubscribers() { return m_lstAuthSubscribers; }

  // Service states also reach the host's state callback, with type 1 and the new state, for every service.
  void NotifyBrokerConnectionStateChange(TCorretora* Corretora, TBrokerConnectionService Service,
                                         TBrokerConnectionState State);
  void NotifySarvellConnectionStateChange(TBrokerConnectionState State);

  // Brokers and accounts. These first drop the broker's cached account descriptions.
  void NotifyAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifyBrokerDeleted(TCorretora* Corretora);
  void NotifyBrokerAccountListChanged(TCorretora* Corretora, bool bChanged);
  void NotifyBrokerChanged(TCorretora* Corretora);
  void NotifyAccountTradeHistory(TCorretora* Corretora, TRoteamentoAccount* Account);

  // Orders. Order alarms hear of orders only with bIncludeAlarm.
  void NotifyOrderChange(TCorretora* Corretora, bool bIncludeAlarm, TOrderUpdateType UpdateType,
                         TRoteamentoOrder* Order, TRoteamentoAccount* Account);
  void NotifyOrderListChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  // The host's side of an order's events: the order to the main list, order alarms included, a refused simulator
  // request's text to the host's result popup, and a trading message's result to the host's callback.
  void OrderShown(TCorretora* Corretora, TRoteamentoAccount* Account, TRoteamentoOrder* Order,
                  TOrderUpdateType UpdateType) override {
    NotifyOrderChange(Corretora, true, UpdateType, Order, Account);
  }
  void SimulatorRequestRejected(const KrovanMessageResultRec& Result) override;
  void MessageResult(const KrovanMessageResultRec& Result) override;
  // What the accounts tell of their orders; order alarms hear of these too.
  void RefreshOrderStatus(TCorretora* Corretora, TRoteamentoAccount* Account, TRoteamentoOrder* Order);
  void NotifyAccountOrderChange(TCorretora* a_Corretora, TRoteamentoAccount* a_Account, TRoteamentoOrder* a_Order,
                                TOrderUpdateType a_OutType);
  void NotifyEventList(TCorretora* Corretora, const std::vector<KrovanOrderEventRec>& Events, TRoteamentoOrder* Order,
                       TRoteamentoAccount* Account);
  void NotifyPasswordChange(TAuthResult LoginResult, const std::string& Text, bool bSave);
  // The result of a routing-password validation, to the authentication listeners.
  void NotifyAuthResult(std::uint8_t Result, const std::string& Password);
  void NotifyGHPInfoChange(TCorretora* Corretora);

  void NotifySubAccountList(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifySubAccountPlan(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifySubAccountGroup(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifySubAccountBrokerage(TCorretora* Corretora, TRoteamentoAccount* Account);

  void NotifyRiskInfoMargemChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifyRiskAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifyRiskGroupChange(TCorretora* Corretora);
  void NotifyRiskZeroingMonitorChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifyFinancialResultChange(TCorretora* Corretora, TFinancialResultChangeType frcType, bool bUpdateBrokerage,
                                   const TAssetIdentifier* Asset, TRoteamentoBasicAccount* Account);

  void NotifyGroupChange(TRoteamentoGroupAccount* Group);
  void NotifyGroupListChanged();
  void NotifyGroupRenamed(TRoteamentoGroupAccount* Group, const std::string& OldName);
  void NotifyUpdateFull();

  void NotifyReportUpdate(TRoteamentoBasicAccount* Account, bool bCleared, std::int64_t OperationID);
  void NotifyReportProgressUpdate(std::int32_t Progress, std::int64_t MessageID);
  // The wallet manager keeps a list of report listeners of its own.
  static void NotifyWalletReportUpdate(TList<IReportNotifiable>& Listeners, TWalletPosition* Position,
                                       const KrovanReportPerformance& Report, std::int64_t Value);
  void NotifyVelmarRiskInnerInfoChange(TCorretora* Corretora, const TVelmarRiskInner& Info);
  void NotifyVelmarRiskInnerSummaryChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifyRiskLimitsUpdate(TRoteamentoAccount* Account);

  // The back office's listeners and their notifications.
  TRoutingBackOfficeSubscribers& BackOffice() { return m_BackOffice; }

  // The exchange limits' listeners and their notifications.
  TRoutingExchangeLimitSubscribers& ExchangeLimits() { return m_ExchangeLimits; }

  void NotifyAccountMarginChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifyAccountBalanceChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifyTarnisExposureChange(TCorretora* Corretora, TRoteamentoAccount* Account);
  void NotifyOCOStrategyResult(const StrategyResultRec& Result);

  // Runs after every order notification: the manager checks the order's pending OCO brackets there. What it throws
  // is logged and goes no further.
  void SetOrderChangeWalked(std::function<void(TRoteamentoAccount*, TRoteamentoOrder*)> hook) {
    m_OnOrderChangeWalked = std::move(hook);
  }

 private:
  template <class Listener>
  static void Add(TList<Listener>& list, Listener* a_Notifiable) {
    if (std::ranges::find(list, a_Notifiable) == list.end()) list.push_back(a_Notifiable);
  }
  template <class Listener>
  static void Remove(TList<Listener>& list, const Listener* a_Notifiable) {
    if (const auto found = std::ranges::find(list, a_Notifiable); found != list.end()) list.erase(found);
  }

  void InvokeHostStateCallback(TBrokerConnectionState State) const;

  std::vector<TEntry> m_lstSubscribers;
  TList<IRotAuthNotifiable> m_lstAuthSubscribers;
  TList<ISubAccountNotifiable> m_lstSubAccountSubscribers;
  TRoutingBackOfficeSubscribers m_BackOffice;
  TRoutingExchangeLimitSubscribers m_ExchangeLimits;
  TList<IFinancialNotifiable> m_lstFinancialSubscribers;
  TList<IGroupNotifiable> m_lstGroupSubscribers;
  TList<IOptionsPositionNotifiable> m_lstOptionsPositionSubscribers;
  TList<IRiskNotifiable> m_lstRiskSubscribers;
  TList<IReportNotifiable> m_lstReportSubscribers;
  TList<IRiskLimitsNotifiable> m_lstRiskLimitsSubscribers;
  TList<IVelmarRiskInnerNotifiable> m_lstRiskInnerSubscriber;
  TSubscriberCollection<IRoteamentoAccountExposureNotifiable> m_lstExposureSubscribers;
  TSubscriberCollection<IRoteamentoTarnisExposureNotifiable> m_lstTarnisExposureSubscribers;
  std::unique_ptr<TSubscriberCollection<IRoteamentoStrategyNotibiable>> m_lstOcoStrategySubscribers;  // on first use
  std::function<void(TRoteamentoAccount*, TRoteamentoOrder*)> m_OnOrderChangeWalked;
};

// How many financial-result notifications this run has made.
std::int64_t FinancialResultNotifyCount();
void ResetFinancialResultNotifyCount();

}  // namespace velmar

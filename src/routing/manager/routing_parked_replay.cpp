// Results parked until their account exists are tried again whenever a broker's accounts may have changed.
#include "routing/manager/routing_parked_replay.h"

#include <string>
#include <utility>

#include "core/message_handlers.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/backoffice/tesouro_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {

TRoutingParkedReplay::TMessageHandler TRoutingParkedReplay::FindParkedReplayHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_PENDING_FINANCIAL_BALANCE, &TRoutingParkedReplay::ProcessPendingFinancialBalance},
      {WM_PENDING_POSITION_HISTORY, &TRoutingParkedReplay::ProcessPendingPositionHistory},
      {WM_PENDING_TESOURO, &TRoutingParkedReplay::ProcessPendingTesouro},
      {WM_PENDING_POSITION_LIST, &TRoutingParkedReplay::ProcessPendingPositionList},
  };
  return FindHandler(c_arHandlers, id);
}

void TRoutingParkedReplay::RequeuePendingByBroker(std::int32_t nBrokerID) {
  m_Manager.HandOver().m_mhPendingFinancialBalance.Send(nBrokerID);
  m_Manager.HandOver().m_mhPendingPositionHistory.Send(nBrokerID);
  m_Manager.HandOver().m_mhPendingTesouro.Send(nBrokerID);
  m_Manager.HandOver().m_mhPendingPositionList.Send(nBrokerID);
}

void TRoutingParkedReplay::RequeuePendingByBrokers(const std::unordered_set<std::int32_t>& BrokerIDs) {
  for (const std::int32_t id : BrokerIDs) RequeuePendingByBroker(id);
}

// The replay handlers: one pass each over the entries of the brokers in their queue.

template <class Entry, class Apply>
void TRoutingParkedReplay::ReplayParkedOf(TMessageQueueHandler<std::int32_t>& Queue, TParkedEntries<Entry> Entries,
                                          const TParkedReplayOptions& Options, std::string_view strErrorText,
                                          Apply&& apply) {
  ReplayParked(
      Queue, std::move(Entries), Options, [this](std::int32_t id) { return m_Manager.Brokers().FindBroker(id); },
      [](TCorretora& broker, const std::string& accountID) {
        return broker.Accounts().GetAccountByID(accountID, TAccountLookup::alFind, "TRoteamentoManager.ReplayParked");
      },
      std::forward<Apply>(apply),
      [&](std::int32_t nBrokerID, const std::string& accountID, const std::string& error) {
        TExceptionObject::SilentException(
            &m_Manager, ParkedFailureText(strErrorText, Options.bAccountFirst, nBrokerID, accountID, error));
      });
}

void TRoutingParkedReplay::ProcessPendingFinancialBalance(TMessage&) {
  ReplayParkedOf(m_Manager.HandOver().m_mhPendingFinancialBalance,
                 TParkedEntries<KrovanBalanceReturnMsgRec>(m_Manager.ParkedResults().m_dctPendingFinancialBalance),
                 {.strPerformanceText = "TRoteamentoManager.ProcessPendingFinancialBalance : "},
                 "TRoteamentoManager.ProcessPendingFinancialBalance: BrokerID=",
                 [this](TCorretora& broker, TRoteamentoAccount& account, KrovanBalanceReturnMsgRec&& balance) {
                   TRoteamentoAccountPosition* position = account.Position();
                   if (position && position->UpdateAccountBalance(balance.Balance)) {
                     m_Manager.Subscribers().BackOffice().NotifyFinancialBalance(&broker, balance.Balance, &account);
                   }
                 });
}

void TRoutingParkedReplay::ProcessPendingPositionHistory(TMessage&) {
  ReplayParkedOf(m_Manager.HandOver().m_mhPendingPositionHistory,
                 TParkedEntries<KrovanOrderHistoryListRec>(m_Manager.ParkedResults().m_dctPendingPositionHistory),
                 {.strPerformanceText = "TRoteamentoManager.ProcessPendingPositionHistory : "},
                 "TRoteamentoManager.ProcessPendingPositionHistory: BrokerID=",
                 [this](TCorretora& broker, TRoteamentoAccount& account, KrovanOrderHistoryListRec&& positions) {
                   m_Manager.PositionIntake().AddToUpdateAccountPositionFull(&account, &broker, std::move(positions));
                 });
}

// The treasury listeners hear of the titles where the treasury service lives.
void TRoutingParkedReplay::ProcessPendingTesouro(TMessage&) {
  ReplayParkedOf(m_Manager.HandOver().m_mhPendingTesouro,
                 TParkedEntries<TesouroAccountListRec>(m_Manager.ParkedResults().m_dctPendingTesouro),
                 {.strPerformanceText = "TRoteamentoManager.ProcessPendingTesouro : "},
                 "TRoteamentoManager.ProcessPendingTesouro: BrokerID=",
                 [this](TCorretora& broker, TRoteamentoAccount& account, TesouroAccountListRec&& titles) {
                   account.Treasury().UpdateTesouroTitles(&titles.lstData);
                   NotifyUserTitlesChange(&m_Manager, m_Manager.HistoryResults().TesouroSubscribers(), &broker,
                                          &account);
                 });
}

// A custody list replaces the account's custody, so of the lists parked for one account only the newest counts.
void TRoutingParkedReplay::ProcessPendingPositionList(TMessage&) {
  ReplayParkedOf(m_Manager.HandOver().m_mhPendingPositionList,
                 TParkedEntries<KrovanAccountPositionReturnRec>(m_Manager.ParkedResults().m_lstPendingPositionList),
                 {.strPerformanceText = "TRoteamentoManager.ProcessPendingPositionList : ",
                  .bNewestOnly = true,
                  .bAccountFirst = true},
                 "TRoteamentoManager.ProcessPendingPositionList : Account=",
                 [this](TCorretora& broker, TRoteamentoAccount& account, KrovanAccountPositionReturnRec&& custody) {
                   if (TRoteamentoAccountPosition* position = account.Position()) {
                     position->UpdatePositionList(std::move(custody));
                   }
                   m_Manager.Subscribers().BackOffice().NotifyPositionChange(&broker, nullptr, &account);
                 });
  if (m_Manager.ParkedResults().m_lstPendingPositionList.empty()) m_Manager.PositionIntake().AfterPositionFull();
}

}  // namespace velmar

#include "routing/accounts/roteamento_account.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "routing/brokers/algoritmos/algoritmos_account_manager.h"

#include <algorithm>

#include "core/text_utils.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/agent_records.h"
#include "model/market/currency.h"
#include "model/routing/live_counts.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_texts.h"

namespace velmar {

TRoteamentoAccount::TRoteamentoAccount(TRoteamentoManager* Roteamento, const std::string& Origin,
                                       TAccountOperationType OperationType, TAccountType AccountType,
                                       const std::vector<std::uint8_t>& AllowExchanges, std::uint8_t Currency,
                                       TUserType UserType, const std::string& strTitular,
                                       const std::string& strAccountID, TCorretora* Corretora)
    : TRoteamentoAccount(TStopwatch(), Roteamento, Origin, OperationType, AccountType, AllowExchanges, Currency,
                         UserType, strTitular, strAccountID, Corretora) {}

TRoteamentoAccount::TRoteamentoAccount(const TStopwatch& Creation, TRoteamentoManager* Roteamento,
                                       const std::string& Origin, TAccountOperationType OperationType,
                                       TAccountType AccountType, const std::vector<std::uint8_t>& AllowExchanges,
                                       std::uint8_t Currency, TUserType UserType, const std::string& strTitular,
                                       const std::string& strAccountID, TCorretora* Corretora)
    : TRoteamentoBasicAccount(Roteamento, Corretora, strAccountID, strTitular, UserType, Currency, AllowExchanges,
                              AccountType, OperationType) {
  m_bOrdersConsistent = m_Corretora && m_Corretora->IsMocked();
  m_bFirstNotify = true;
  m_BrokerageRules.LoadFromReg();
  // Brokers with large files build their accounts on several threads at once.
  if (++g_nBrokerAccountCount > c_nMaxDetailedLogAccounts) g_bDetailedAccountLog = false;
  AppendLogRoteamento(
      "TRoteamentoAccount.Create : CorretoraID={} AccountID={} Titular={} Feed={} UserType={} Currency={} Visible={} "
      "Allowed={} Origin={}",
      m_nCorretoraID, m_strAccountID, MaskText(m_strTitular), m_ftFeedID,
      UserTypeToString(static_cast<std::uint8_t>(m_utUserType)), CurrencyToStr(m_pcCurrency),
      BoolToLogText(Display().Visible()), ByteListToStr(m_lstAllowExchanges), Origin);
  if (const auto ns = Creation.ElapsedNanos(); ns > NanosPerSecond) {
    AppendLogPerformance("TRoteamentoAccount.Create : ", PerformanceLogType::pltVelmar, ns);
  }
  // Real-time money that came before the account.
  if (m_Roteamento) m_Roteamento->RealTime().CheckPendingExposure(*this);
}

TRoteamentoAccount::~TRoteamentoAccount() {
  AppendLogRoteamento(
      "TRoteamentoAccount.Destroy : CorretoraID={} AccountID={} Feed={} UserType={} CanSave={} SubAccountCount={} "
      "PendingListPosition={}",
      m_nCorretoraID, m_strAccountID, m_ftFeedID, UserTypeToString(static_cast<std::uint8_t>(m_utUserType)),
      BoolToLogText(m_bCanSave), m_SubAccounts.SubAccountItems() ? m_SubAccounts.SubAccountItems()->Count() : 0,
      m_Positions.PendingList() ? std::to_string(m_Positions.PendingList()->size()) : "nil");
  m_Positions.ClearPendingList();
  FreeOrderList(m_lstOrdersHistory);
  FreeOrderList(m_lstOrdersReplay);
  FreeOrderList(m_lstOrdersToday);
  m_lstTrades.clear();
  m_SubAccounts.FreeSubAccounts();
  if (!m_lstPendingOrderFull.empty()) {
    AppendLogError("TRoteamentoAccount.Destroy : lstPendingOrderFull não vazia - Ordens pendentes={}",
                   m_lstPendingOrderFull.size());
  }
  m_lstPendingOrderFull.clear();
  --g_nBrokerAccountCount;
  if (!m_SubAccounts.WaitingPerformance().empty()) {
    AppendLogRoteamento("RoteamentoAccountU.Destroy : Clear dctSubAccOpPerformance Count={}",
                        m_SubAccounts.WaitingPerformance().size());
  }
  m_SubAccounts.WaitingPerformance().clear();
  GuardedSilent(this, "TRoteamentoAccount.Destroy: Exception=", [this] { m_dctRestoreSnapshots.reset(); });
}

std::int64_t TRoteamentoAccount::LiveCount() { return g_nBrokerAccountCount; }

bool TRoteamentoAccount::DetailedOrderLogging() { return g_bDetailedAccountLog; }

void TRoteamentoAccount::FreeOrderList(TOrderList& List) {
  for (const auto& order : List) ForgetWaitingToCancel(order.get());
  TOrderList().swap(List);
}

void TRoteamentoAccount::AddPendingCancelOrders(const std::vector<TRoteamentoOrder*>* lstOrders, TOrderOrigin Origin,
                                                const std::string& strPassword, const std::string& strSubAccountID) {
  if (!lstOrders) return;
  if (!m_lstWaitingToCancelOrders) m_lstWaitingToCancelOrders = std::make_unique<std::vector<TRoteamentoOrder*>>();
  m_ostOrderSourceToCancel = Origin;
  m_strPasswordToCancel = strPassword;
  m_strSubAccoToCancel = strSubAccountID;
  std::string ids;
  for (TRoteamentoOrder* order : *lstOrders) {
    if (std::find(m_lstWaitingToCancelOrders->begin(), m_lstWaitingToCancelOrders->end(), order) ==
        m_lstWaitingToCancelOrders->end()) {
      m_lstWaitingToCancelOrders->push_back(order);
    }
    ids += " " + (order->VelmarID() == -1 ? order->ClOrdID() : std::to_string(order->VelmarID()));
  }
  AppendLogRoteamento(
      "TRoteamentoAccount.AddPendingCancelOrders : AccountID={} SubAccountID={} Feed={} UserType={} VelmarID={} "
      "QtdPeding={}",
      m_strAccountID, strSubAccountID, m_ftFeedID, UserTypeToString(static_cast<std::uint8_t>(m_utUserType)), ids,
      lstOrders->size());
}

void TRoteamentoAccount::ForgetWaitingToCancel(const TRoteamentoOrder* Order) {
  if (!m_lstWaitingToCancelOrders) return;
  std::erase(*m_lstWaitingToCancelOrders, Order);
  if (m_lstWaitingToCancelOrders->empty()) m_lstWaitingToCancelOrders.reset();
}

void TRoteamentoAccount::ClearAccountReset(const std::string& strSubAccountID) {
  TRoteamentoBasicAccount* cleared = m_SubAccounts.GetSubAccountByID(strSubAccountID);
  if (!cleared) cleared = this;
  // The cancels still waiting must not outlive the orders that the reset frees.
  for (const auto* list : {&cleared->OrdersToday(), &cleared->OrdersHistory(), &cleared->OrdersReplay()}) {
    for (const auto& order : *list) ForgetWaitingToCancel(order.get());
  }
  cleared->ClearAllOrders();
}

void TRoteamentoAccount::SetAlgoritmosAccountManager(std::unique_ptr<IAlgoritmosAccountManager> Manager) {
  m_AlgoritmosAccountManager = std::move(Manager);
}

std::int64_t TRoteamentoAccount::NewMessageID() {
  const auto messageID = GetNextUniqueID();
  // The broker finds the account of an answer by its message id.
  if (m_Corretora) m_Corretora->Accounts().RememberMessageAccount(messageID, m_strAccountID);
  return messageID;
}

}  // namespace velmar

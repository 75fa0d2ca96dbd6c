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
#include "model/ports/routing_feed.h"
#include "model/routing/live_counts.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_texts.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

bool IsOppositeSide(TOrderSide a, TOrderSide b) {
  using enum TOrderSide;
  return (a == bosBuy && b == bosSell) || (a == bosSell && b == bosBuy);
}

}  // namespace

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
  m_History.Invalidate();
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
      BoolToLogText(m_Files.CanSave()), m_SubAccounts.SubAccountItems() ? m_SubAccounts.SubAccountItems()->Count() : 0,
      m_Positions.PendingList() ? std::to_string(m_Positions.PendingList()->size()) : "nil");
  m_Positions.ClearPendingList();
  FreeOrderList(m_lstOrdersHistory);
  FreeOrderList(m_lstOrdersReplay);
  FreeOrderList(m_lstOrdersToday);
  m_lstTrades.clear();
  m_SubAccounts.FreeSubAccounts();
  if (!m_History.PendingOrderFull().empty()) {
    AppendLogError("TRoteamentoAccount.Destroy : lstPendingOrderFull não vazia - Ordens pendentes={}",
                   m_History.PendingOrderFull().size());
  }
  m_History.PendingOrderFull().clear();
  --g_nBrokerAccountCount;
  if (!m_SubAccounts.WaitingPerformance().empty()) {
    AppendLogRoteamento("RoteamentoAccountU.Destroy : Clear dctSubAccOpPerformance Count={}",
                        m_SubAccounts.WaitingPerformance().size());
  }
  m_SubAccounts.WaitingPerformance().clear();
  GuardedSilent(this, "TRoteamentoAccount.Destroy: Exception=", [this] { m_History.RestoreSnapshots().Clear(); });
}

std::int64_t TRoteamentoAccount::LiveCount() { return g_nBrokerAccountCount; }

bool TRoteamentoAccount::DetailedOrderLogging() { return g_bDetailedAccountLog; }

void TRoteamentoAccount::FreeOrderList(TOrderList& List) {
  for (const auto& order : List) ForgetWaitingToCancel(order.get());
  TOrderList().swap(List);
}

void TRoteamentoAccount::FreeTodayOrders() { FreeOrderList(m_lstOrdersToday); }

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

TDateTime TRoteamentoAccount::AccountServerClock() const {
  return m_Roteamento ? m_Roteamento->Clock().ServerClock() : GetServerDateTime();
}

// Small requests.

void TRoteamentoAccount::RequestSubAccounts() {
  if (m_utUserType != TUserType::utPropOffice && m_utUserType != TUserType::utPropManager) return;
  if (IRoutingFeed* feed = g_RoutingFeed)
    feed->RoteamentoRequestSubAccounts(m_nCorretoraID, m_strAccountID, NewMessageID());
}

void TRoteamentoAccount::RequestActiveOCOStrategies() {
  if (!m_Corretora || !m_Corretora->Definition().HasOCOSupport() || !RequestState().CanRequestData()) return;
  AppendLogRoteamento("TRoteamentoAccount.RequestActiveOCOStrategies : Corretora={} BrokerID={} Conta={}",
                      BrokerFacts().GetCorretoraName(), m_nCorretoraID, m_strAccountID);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoRequestActiveOCOStrategies(m_nCorretoraID, m_strAccountID, NewMessageID());
  }
}

void TRoteamentoAccount::ClearRequests() {
  TRoteamentoBasicAccount::ClearRequests();
  // The requests are cleared when the routing connection goes and when it comes back: a cancel or change still out
  // went with the old connection, and the next day's history tells whether the server had it.
  for (const auto& order : m_lstOrdersToday) order->Events().MarkRequestOfLostConnection();
  m_HistoryRequests.ClearRequests();
  m_lstWaitingToCancelOrders.reset();
  m_Leverages.ClearWaitingModeConfig();
  m_RiskState.ClearRequests();
  if (m_AlgoritmosAccountManager) m_AlgoritmosAccountManager->ClearRequests();
  m_Statements.ClearWaitingExtrato();
}

void TRoteamentoAccount::FillRequestStatistics(TAccountRec& Account) const {
  TRoteamentoBasicAccount::FillRequestStatistics(Account);
  Account.OrderRequestCount =
      static_cast<std::int32_t>(m_HistoryRequests.DatesPending().size() + m_HistoryRequests.DatesRequested().size());
  Account.CommissionCount =
      static_cast<std::int32_t>(m_BrokerageRules.BrokerageBovespa().Count() + m_BrokerageRules.BrokerageBMF().Count() +
                                m_BrokerageRules.BrokerageMarlow().Count());
  Account.CriptoCommissionCount = static_cast<std::int32_t>(m_BrokerageRules.BrokerageCripto().Count());
}

// The last trade that closed or turned a position, for the brokerage saving.

void TRoteamentoAccount::UpdateLastClosing() {
  if (!m_Position) return;
  const int month = MonthOf(AccountServerClock());
  // An account position holds account assets only.
  for (const auto& basic : m_Position->AssetValues()) {
    const auto& asset = static_cast<const TRoteamentoAccountAsset&>(*basic);
    std::vector<const PositionTradeRec*> trades(asset.OrderLists().HistoryTrades().begin(),
                                                asset.OrderLists().HistoryTrades().end());
    for (const auto& trade : asset.Trades().TodayTrades()) trades.push_back(trade.get());
    if (trades.size() < 3) continue;
    const PositionTradeRec& last = *trades.back();
    // From the second-last down to the second; the first is never looked at.
    for (std::size_t index = trades.size() - 2; index >= 1 && MonthOf(trades[index]->dtDate) == month; --index) {
      if (IsOppositeSide(trades[index]->Side, last.Side) && CompareDateTime(last.dtDate, m_dtLastClosing) > 0) {
        m_dtLastClosing = last.dtDate;
        break;
      }
    }
  }
}

// The per-asset index around a brokerage recalculation.

std::unique_ptr<TRoteamentoAccount::TOrdersByAsset> TRoteamentoAccount::OrdersByAsset() {
  if (!m_lstCriptoUpdate) {
    m_lstCriptoUpdate = std::make_unique<std::vector<TRoteamentoOrder*>>();
  } else {
    m_lstCriptoUpdate->clear();
  }
  auto index = std::make_unique<TOrdersByAsset>();
  for (const TOrderList* list : {&m_lstOrdersToday, &m_lstOrdersReplay}) {
    for (const auto& order : *list) {
      if (order->AssetID().IsCripto()) {
        m_lstCriptoUpdate->push_back(order.get());
      } else {
        (*index)[order->AssetID()].push_back(order.get());
      }
    }
  }
  return index;
}

bool TRoteamentoAccount::CreateOrderByAsset() {
  if (m_dctAuxOrderByAsset) return false;
  m_dctAuxOrderByAsset = OrdersByAsset();
  return true;
}

void TRoteamentoAccount::FreeOrdersByAsset() {
  m_dctAuxOrderByAsset.reset();
  m_lstCriptoUpdate.reset();
}

}  // namespace velmar

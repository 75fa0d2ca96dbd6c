/*
 * Runs the life of the routing manager and routes its window's messages to the concerns that it
 * owns. The constructor makes the window, the timers and the first helpers; AfterCreate then loads
 * the stored state and subscribes the alarm. From then on ProcessMessage finds one handler per
 * message, contains its exceptions and reports its time. The concerns share the brokers, the
 * subscriber lists and the parked results through the manager, so the destructor takes things down
 * in a fixed order: published pointers, alarm, wallets, brokers.
 */
#include "routing/manager/roteamento_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_operator.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/baskets/order_basket.h"
#include "routing/brokers/broker_file_names.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/algoritmos_manager.h"
#include "routing/manager/roteamento_alarm.h"
#include "routing/manager/routing_message_timing.h"
#include "routing/manager/routing_utils.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

namespace {

// Handling slower than this is logged.
constexpr std::int64_t c_nSlowMessage = NanosPerMilli;
// The financial update runs a batch per message, so only a much longer one is worth a line.
constexpr std::int64_t c_nSlowFinancialUpdate = 50 * NanosPerMilli;
// Hand-over signals taken at one wake-up.
constexpr int c_nSignalsPerWakeUp = 50;

// Releases one member for the destructor, which goes on whatever this one does.
template <class Release>
void ReleaseMember(const TRoteamentoManager* manager, std::string_view member, Release&& release) {
  // The error names the member, so a failed release can be told from the others in the log.
  Guarded(release, [&](const std::string& error) {
    TExceptionObject::SilentException(manager, fmt::format("TRoteamentoManager.Destroy : {}: {}", member, error));
  });
}

}  // namespace

// How the manager is built, loads what it saved, and goes.

TRoteamentoManager::TRoteamentoManager(TRotConfigManager* Settings, const std::atomic<TBaseDataLoader*>& DataLoader)
    : m_Settings(Settings),
      m_DataLoader(DataLoader),
      m_Window(g_RoutingManagerHandle, [this](TMessage& Message) { ProcessMessage(Message); }),
      m_HandOver(m_Window.Handle()),
      m_tmrProgressRefresh(TVelmarTimer::Disabled("TRoteamentoManager.m_tmrProgressRefresh", 300,
                                                  [this] { m_tmrProgressRefresh.SetEnabled(false); })),
      m_tmrProgressRefreshTimeout(TVelmarTimer::Disabled("TRoteamentoManager.m_tmrProgressRefreshTimeout", 30'000,
                                                         [this] { OnRefreshProgressTimeout(); })),
      m_tmrReportTimeout(
          TVelmarTimer::Disabled("TRoteamentoManager.m_tmrReportTimeout", 5'000, [this] { OnReportTimeoutCheck(); })) {
  // The only one of the three timers that starts here; the two progress timers stay stopped until
  // something enables them.
  m_tmrReportTimeout.SetEnabled(true);
  AppendLogMessages("TRoteamentoManager     Handle:{}", static_cast<std::uint32_t>(m_Window.Handle()));
  // No broker is registered yet, so this is false; the stored mode is read by AfterCreate.
  m_SimulationMode.InitFromBrokers();
  AppendLogRoteamento("TRoteamentoManager.Create: SimulationMode={}", BoolToLogText(m_SimulationMode.SimulationMode()));
  m_SpecialOrderManager = std::make_unique<TSpecialOrderManager>();
  m_RoteamentoAlarm = std::make_unique<TRoteamentoAlarm>();
  m_WalletManager = std::make_unique<TWalletManager>(*this);
  // Lets the OCO strategies look at their pending entries on an order change. m_OcoStrategies is
  // declared after m_Subscribers and so is destroyed before it: no order change may be notified
  // once the members start to go.
  m_Subscribers.SetOrderChangeWalked([this](TRoteamentoAccount* Account, TRoteamentoOrder* Order) {
    m_OcoStrategies.CheckPengingOCOs(Account, Order);
  });
  AppendLogMessages("TRoteamentoManager     Creation Completed");
}

// Switches its own timer off, so one enabling logs at most one timeout.
void TRoteamentoManager::OnRefreshProgressTimeout() {
  AppendLogError("TRoteamentoManager.OnRefreshProgressTimeout");
  m_tmrProgressRefreshTimeout.SetEnabled(false);
}

// Calls made while the timer runs leave it as it is, so a burst of them shares one tick. The tick
// switches the timer off, and the next call starts it again.
void TRoteamentoManager::RefreshProgress() {
  if (!m_tmrProgressRefresh.Enabled()) m_tmrProgressRefresh.SetEnabled(true);
}

// Asks every account of every broker at each tick; the account's performance object decides
// whether there is a timeout to tell.
void TRoteamentoManager::OnReportTimeoutCheck() {
  for (const auto& [id, broker] : m_Brokers.CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems())
      account->Performance().NotifyReportTimeoutIfNeeded();
  }
}

// The order matters: the brokers are loaded before the step that walks them, and the alarm
// subscribes after the loads. Each step is logged before it runs, so the last line in the log
// names the step that did not finish.
void TRoteamentoManager::AfterCreate() {
  AppendLogRoteamento("TRoteamentoManager.AfterCreate Start");
  AppendLogRoteamento("TRoteamentoManager.AfterCreate LoadFromReg");
  m_SimulationMode.LoadFromReg();
  AppendLogRoteamento("TRoteamentoManager.AfterCreate LoadFromFile");
  m_Brokers.LoadCorretorasFromFile();
  AppendLogRoteamento("TRoteamentoManager.AfterCreate CreateMockedCorretora");
  m_MockedAccounts.CreateMockedCorretora();
  AppendLogRoteamento("TRoteamentoManager.AfterCreate PopulateDictionaryWithLoadedAccountsFromFile");
  // Goes over the brokers registered by now; run before the brokers file is loaded, it would miss
  // that file's brokers.
  for (const auto& [id, broker] : m_Brokers.CorretoraItems())
    broker->Files().PopulateDictionaryWithLoadedAccountsFromFile();
  AppendLogRoteamento("TRoteamentoManager.AfterCreate LoadGroupAccounts");
  m_AccountGroups.LoadGroupAccounts();
  // Subscribed here and not in the constructor, so notifications raised by the loads above do not
  // reach the alarm. The list holds a plain pointer, which the destructor takes out again.
  m_Subscribers.AddRoteamentoSubscriber(m_RoteamentoAlarm.get());
  AppendLogRoteamento("TRoteamentoManager.AfterCreate CreateAlgoritmosManager");
  CreateAlgoritmosManager();
  if (m_WalletManager) {
    AppendLogRoteamento("TRoteamentoManager.AfterCreate m_WalletManager.AfterCreate");
    m_WalletManager->AfterCreate();
  }
  AppendLogRoteamento("TRoteamentoManager.AfterCreate End");
  // Set last: HasDoneAfterCreate stays false while the steps run, and also if one of them throws.
  m_bHasDoneAfterCreate = true;
}

// Can be called before AfterCreate, since it makes the manager when there is none.
TAlgoritmosManager& TRoteamentoManager::GetAlgoritmosManager() {
  CreateAlgoritmosManager();
  return *m_AlgoritmosManager;
}

// A second call keeps the existing object, so references handed out by GetAlgoritmosManager stay
// valid until this manager goes.
void TRoteamentoManager::CreateAlgoritmosManager() {
  if (!m_AlgoritmosManager) m_AlgoritmosManager = std::make_unique<TAlgoritmosManager>(*this);
}

// The profile code is read at the first call only; a later change of profile does not rebuild the
// baskets.
TOrderBasketManager& TRoteamentoManager::GetOrderBasket() {
  if (!m_OrderBasketManager)
    m_OrderBasketManager = std::make_unique<TOrderBasketManager>(m_BasketServices, GetProfileCode());
  return *m_OrderBasketManager;
}

// Callers that must not bring a wallet manager into being use FindWalletManager instead.
TWalletManager* TRoteamentoManager::GetWalletManager() {
  if (!m_WalletManager) m_WalletManager = std::make_unique<TWalletManager>(*this);
  return m_WalletManager.get();
}

TRoteamentoManager::~TRoteamentoManager() {
  // The published pointers are withdrawn first, so that nobody reaches a half-destroyed manager
  // through them. Each is cleared only if it still points here; one that belongs to another object
  // is left alone.
  if (g_IRoteamento == &m_Intake) g_IRoteamento = nullptr;
  if (g_RoutingAssetRemoval == this) g_RoutingAssetRemoval = nullptr;
  // The alarm is declared after m_Subscribers and so is destroyed before it; left in the list, it
  // would be a dangling pointer. It also hears nothing of what the steps below may notify.
  m_Subscribers.RemoveRoteamentoSubscriber(m_RoteamentoAlarm.get());
  // Wallet assets point to the accounts' orders: the wallets go before the brokers. The accounts tell the wallets of
  // their orders, so they let them go first.
  m_Brokers.DetachWallets();
  // Guarded, because an exception that left the destructor would end the process and the brokers
  // would not be saved.
  ReleaseMember(this, "m_WalletManager", [this] { m_WalletManager.reset(); });
  LogPendingAtDestroy();
  // The basket and algorithmic managers are still alive here: they are members that go after this
  // body, so they must not touch a broker or an order while they are destroyed.
  m_Brokers.SaveAndReleaseBrokers();
  m_Clock.StoreDeltaTimeWithServer();
}

// Tells whether the manager goes with work left. With 3 of 4 account lists processed it writes the
// error line even if nothing is parked; with 4 of 4, nothing parked and no pending strategy, it
// writes the plain one.
void TRoteamentoManager::LogPendingAtDestroy() const {
  const std::size_t nPositionList = m_ParkedResults.m_lstPendingPositionList.size();
  const std::size_t nPositionHistory = m_ParkedResults.m_dctPendingPositionHistory.Count();
  const std::size_t nTesouro = m_ParkedResults.m_dctPendingTesouro.Count();
  const std::size_t nFinancialBalance = m_ParkedResults.m_dctPendingFinancialBalance.Count();
  const std::size_t nStrategy = m_OcoStrategies.PendingStrategies().size();
  if (m_BrokerStates.AccountListProcessed() < m_BrokerStates.AccountListTotal() || !m_ParkedResults.IsEmpty() ||
      nStrategy > 0) {
    AppendLogError(
        "TRoteamentoManager.Destroy : Pending : AccountsProcessed={}/{} PendingPositionList={} "
        "PendingPositionHistory={} PendingTesouro={} PendingFinancialBalance={} PendingStrategy={}",
        m_BrokerStates.AccountListProcessed(), m_BrokerStates.AccountListTotal(), nPositionList, nPositionHistory,
        nTesouro, nFinancialBalance, nStrategy);
  } else {
    AppendLogRoteamento("TRoteamentoManager.Destroy : Processed All Items");
  }
}

// Account descriptions and full positions, from the hand-over.

void TRoteamentoManager::ProcessRoteamentoSignal(TMessage&) {
  // The cap keeps a long queue from holding the connector thread: with 120 signals waiting, this
  // call takes 50 and leaves 70 for later. An empty queue ends the loop early.
  for (int i = 0; i < c_nSignalsPerWakeUp; ++i) {
    std::optional<TRoteamentoSignal> signal = m_HandOver.m_mhSignal.Get();
    if (!signal) break;
    if (auto* description = std::get_if<TAccountDescSignal>(&*signal)) {
      m_BrokerStates.ProcessAccountDescription(std::move(*description));
    } else if (auto* positions = std::get_if<TPositionFullSignal>(&*signal)) {
      // The result type travels beside the positions in the signal, and the intake receives only
      // the positions, so it is copied in before they are moved away.
      positions->Positions.ResultType = positions->ResultType;
      m_PositionIntake.ProcessAccountPositionFull(std::move(positions->Positions));
    }
  }
  // Called after every drain, whether the loop stopped at the cap or at an empty queue, so that
  // signals still queued are not forgotten.
  m_HandOver.m_mhSignal.Resend(0);
}

// An asset that the data loader dropped goes from every account, wallet and algorithmic order.

void TRoteamentoManager::AssetRemoved(const TAssetIdentifier& AssetID) {
  for (const auto& [id, broker] : m_Brokers.CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      // Only accounts that answer true are announced; for the others the listeners are not
      // disturbed.
      if (!account->AssetRemoved(AssetID)) continue;
      m_Subscribers.NotifyOrderListChange(broker.get(), account.get());
      m_Subscribers.BackOffice().NotifyPositionChange(broker.get(), nullptr, account.get());
    }
  }
  // The data loader tells the routing side once; the wallets hear of it from here.
  if (m_WalletManager) m_WalletManager->AssetRemoved(AssetID);
  // Reads the member and not GetAlgoritmosManager, which would create a manager just to tell it of
  // a removal.
  if (TAlgoritmosManager* manager = m_AlgoritmosManager.get()) manager->AssetRemoved(AssetID);
}

// The window procedure, which the manager keeps: its table names the handlers of every concern.

TRoteamentoManager::TMessageHandler TRoteamentoManager::FindHandler(TMessageID id) {
  // Each message that the window serves, with its handler.
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_ROTEAMENTO_SIGNAL, &TRoteamentoManager::ProcessRoteamentoSignal},
  };
  // The qualification is needed: inside the class the plain name finds this member and hides the
  // namespace's function.
  return velmar::FindHandler(c_arHandlers, id);
}

void TRoteamentoManager::ProcessMessage(TMessage& Message) {
  // The confirmation time belongs to one message. Without the reset, the report at the end would
  // count what earlier messages spent.
  m_OrderEntry.ResetTimeInConfirmOrder();
  // Timed from the reading with which the loop took the message, where it took one.
  const std::int64_t nStart = TMessageLoop::CurrentTakeTime();
  // An exception in a handler is logged with the message's name and goes no further, so the time
  // of a failed message is reported too.
  const auto run = [&](auto&& handle) {
    Guarded(handle, [&](const std::string& error) {
      TExceptionObject::SilentException(this, fmt::format("TRoteamentoManager.ProcessMessage : Message={} ERROR={}",
                                                          GetWindowMessageName(Message.ID()), error));
    });
  };
  // The drain of the order results ends with a reading of the clock, which ends the message's time too.
  std::optional<std::int64_t> nEnd;
  // The order results first, then the manager's own handlers, then those of the other concerns that it owns.
  if (TRoutingOrderResults::IsOrderResult(Message.ID())) {
    // The drain starts from the same reading as this message. If it throws, nEnd stays empty and
    // the clock is read below instead.
    run([&] { nEnd = m_OrderResults.ProcessOrderFullFrom(nStart); });
  } else if (const TMessageHandler handler = FindHandler(Message.ID())) {
    // The first table that knows the id wins and the later ones are not asked, so an id listed by
    // two concerns reaches only the earlier one. Each lookup gives a pointer to a member function,
    // called on the concern that this manager owns.
    run([&] { (this->*handler)(Message); });
  } else if (const auto question = TRoutingConfirmations::FindConfirmationHandler(Message.ID())) {
    run([&] { (m_Confirmations.*question)(Message); });
  } else if (const auto oco = TRoutingOcoStrategies::FindOcoStrategyHandler(Message.ID())) {
    run([&] { (m_OcoStrategies.*oco)(Message); });
  } else if (const auto intake = TRoutingPositionIntake::FindPositionIntakeHandler(Message.ID())) {
    run([&] { (m_PositionIntake.*intake)(Message); });
  } else if (const auto subAccount = TRoutingSubAccounts::FindSubAccountHandler(Message.ID())) {
    run([&] { (m_SubAccounts.*subAccount)(Message); });
  } else if (const auto notice = TRoutingNotices::FindNoticeHandler(Message.ID())) {
    run([&] { (m_Notices.*notice)(Message); });
  } else if (const auto state = TRoutingBrokerStates::FindBrokerStateHandler(Message.ID())) {
    run([&] { (m_BrokerStates.*state)(Message); });
  } else if (const auto backOffice = TRoutingBackOffice::FindBackOfficeHandler(Message.ID())) {
    run([&] { (m_BackOffice.*backOffice)(Message); });
  } else if (const auto clock = TRoutingClock::FindClockHandler(Message.ID())) {
    run([&] { (m_Clock.*clock)(Message); });
  } else if (const auto result = TRoutingHistoryResults::FindHistoryResultHandler(Message.ID())) {
    run([&] { (m_HistoryResults.*result)(Message); });
  } else if (const auto report = TRoutingPerformanceResults::FindPerformanceResultHandler(Message.ID())) {
    run([&] { (m_PerformanceResults.*report)(Message); });
  } else if (const auto realTime = TRoutingRealTime::FindRealTimeHandler(Message.ID())) {
    run([&] { (m_RealTime.*realTime)(Message); });
  } else if (const auto replay = TRoutingParkedReplay::FindParkedReplayHandler(Message.ID())) {
    run([&] { (m_ParkedReplay.*replay)(Message); });
  } else if (const auto financial = TRoutingFinancialUpdates::FindFinancialUpdateHandler(Message.ID())) {
    run([&] { (m_FinancialUpdates.*financial)(Message); });
  } else if (const auto password = TRoutingPassword::FindPasswordHandler(Message.ID())) {
    // The last concern asked. An id that no table knows runs nothing, but still passes through the
    // timing below.
    run([&] { (m_Password.*password)(Message); });
  }
  // The limit depends on the message: 20 ms is over the 1 ms limit of an ordinary message, yet
  // under the 50 ms of a financial update.
  const std::int64_t nThreshold = Message.ID() == WM_ROT_UPDATE_FINANCIAL ? c_nSlowFinancialUpdate : c_nSlowMessage;
  const std::int64_t nElapsed = (nEnd ? *nEnd : GetNanoTickCount()) - nStart;
  ReportRoutingMessageTime(Message.ID(), nElapsed, m_OrderEntry.TimeInConfirmOrder(), nThreshold);
}

// Orders of any broker.

TRoteamentoOrder* TRoteamentoManager::GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID) const {
  // VelmarID -1 stands for no id, so with an empty client order id there is nothing to search by.
  // An empty text with 0 is still searched.
  if (strClOrdID.empty() && nVelmarID == -1) return nullptr;
  TRoteamentoOrder* found = nullptr;
  Guarded(
      [&] {
        for (const auto& [id, broker] : m_Brokers.CorretoraItems()) {
          // The brokers are asked in turn and the first that knows the order ends the search; the
          // return leaves only the lambda.
          found = broker->MessageResults().GetOrder(strClOrdID, nVelmarID);
          if (found) return;
        }
      },
      [&](const std::string& error) {
        AppendLogRoteamento("TRoteamentoManager.GetOrder : Exception : {}", error);
        // After an exception the answer is null, the same as for an order not found; only the log
        // tells them apart.
        found = nullptr;
      });
  return found;
}

bool TRoteamentoManager::GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID,
                                  TRoteamentoOrder*& a_Order) const {
  // a_Order is overwritten in every case, with null when nothing is found, so a caller's earlier
  // pointer does not survive a failed search.
  a_Order = GetOrder(strClOrdID, nVelmarID);
  return a_Order != nullptr;
}

}  // namespace velmar

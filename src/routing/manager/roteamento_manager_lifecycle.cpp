// How the routing manager is built, loads what it saved, and goes; and a few questions about the user's brokers.
#include <fmt/format.h>

#include <utility>

#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/baskets/order_basket.h"
#include "routing/brokers/algoritmos/algoritmos_manager.h"
#include "routing/brokers/broker_file_names.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/brokers/roteamento_alarm.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/wallet_manager.h"

namespace velmar {
namespace {

// Releases one member for the destructor, which goes on whatever this one does.
template <class Release>
void ReleaseMember(const TRoteamentoManager* manager, std::string_view member, Release&& release) {
  // An exception that left a destructor would end the process, so the release runs under Guarded
  // and a failure is only reported. The member's name serves that report alone.
  Guarded(release, [&](const std::string& error) {
    TExceptionObject::SilentException(manager, fmt::format("TRoteamentoManager.Destroy : {}: {}", member, error));
  });
}

}  // namespace

// m_HandOver takes the handle of m_Window, so m_Window has to be declared before it in the class:
// members are built in the order of declaration, whatever this list says. The window and the
// timers keep lambdas that capture this, so the manager must stay at one address for its whole
// life.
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
  // Of the three timers only this one starts with the manager. The other two stay disabled until
  // something needs them, as RefreshProgress does for m_tmrProgressRefresh.
  m_tmrReportTimeout.SetEnabled(true);
  AppendLogMessages("TRoteamentoManager     Handle:{}", static_cast<std::uint32_t>(m_Window.Handle()));
  // No broker is registered yet, so this is false; the stored mode is read by AfterCreate.
  m_SimulationMode.InitFromBrokers();
  AppendLogRoteamento("TRoteamentoManager.Create: SimulationMode={}", BoolToLogText(m_SimulationMode.SimulationMode()));
  m_SpecialOrderManager = std::make_unique<TSpecialOrderManager>();
  m_RoteamentoAlarm = std::make_unique<TRoteamentoAlarm>();
  m_WalletManager = std::make_unique<TWalletManager>(*this);
  // Links two members that do not know each other: after an order change has been walked, the
  // pending OCO strategies are checked for that account and order.
  m_Subscribers.SetOrderChangeWalked([this](TRoteamentoAccount* Account, TRoteamentoOrder* Order) {
    m_OcoStrategies.CheckPengingOCOs(Account, Order);
  });
  AppendLogMessages("TRoteamentoManager     Creation Completed");
}

// Fires once per start, because it switches its own timer off. It logs the timeout and does
// nothing else.
void TRoteamentoManager::OnRefreshProgressTimeout() {
  AppendLogError("TRoteamentoManager.OnRefreshProgressTimeout");
  m_tmrProgressRefreshTimeout.SetEnabled(false);
}

void TRoteamentoManager::RefreshProgress() {
  // A call while the timer is running neither restarts nor prolongs it. Example: ten calls within
  // one interval give one run, after which the timer's lambda disables it and the next call can
  // start another.
  if (!m_tmrProgressRefresh.Enabled()) m_tmrProgressRefresh.SetEnabled(true);
}

void TRoteamentoManager::OnReportTimeoutCheck() {
  for (const auto& [id, broker] : m_Brokers.CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems())
      account->Performance().NotifyReportTimeoutIfNeeded();
  }
}

// The order of the steps matters. Brokers must be loaded before the loop that fills in their saved
// accounts, and the account groups come after those accounts. The alarm is subscribed once this is
// done, so it is not yet listening during the load.
void TRoteamentoManager::AfterCreate() {
  AppendLogRoteamento("TRoteamentoManager.AfterCreate Start");
  AppendLogRoteamento("TRoteamentoManager.AfterCreate LoadFromReg");
  m_SimulationMode.LoadFromReg();
  AppendLogRoteamento("TRoteamentoManager.AfterCreate LoadFromFile");
  m_Brokers.LoadCorretorasFromFile();
  AppendLogRoteamento("TRoteamentoManager.AfterCreate CreateMockedCorretora");
  m_MockedAccounts.CreateMockedCorretora();
  AppendLogRoteamento("TRoteamentoManager.AfterCreate PopulateDictionaryWithLoadedAccountsFromFile");
  for (const auto& [id, broker] : m_Brokers.CorretoraItems())
    broker->Files().PopulateDictionaryWithLoadedAccountsFromFile();
  AppendLogRoteamento("TRoteamentoManager.AfterCreate LoadGroupAccounts");
  m_AccountGroups.LoadGroupAccounts();
  m_Subscribers.AddRoteamentoSubscriber(m_RoteamentoAlarm.get());
  AppendLogRoteamento("TRoteamentoManager.AfterCreate CreateAlgoritmosManager");
  CreateAlgoritmosManager();
  if (m_WalletManager) {
    AppendLogRoteamento("TRoteamentoManager.AfterCreate m_WalletManager.AfterCreate");
    m_WalletManager->AfterCreate();
  }
  AppendLogRoteamento("TRoteamentoManager.AfterCreate End");
  // Set last, so it is true only when every step above has run. An exception on the way leaves it
  // unset.
  m_bHasDoneAfterCreate = true;
}

TAlgoritmosManager& TRoteamentoManager::GetAlgoritmosManager() {
  // Does nothing when the manager exists, so the reference returned is always to a live object and
  // repeated calls give the same one.
  CreateAlgoritmosManager();
  return *m_AlgoritmosManager;
}

void TRoteamentoManager::CreateAlgoritmosManager() {
  if (!m_AlgoritmosManager) m_AlgoritmosManager = std::make_unique<TAlgoritmosManager>(*this);
}

TOrderBasketManager& TRoteamentoManager::GetOrderBasket() {
  // The profile code is read only when the basket manager is first built; later calls return the
  // same manager whatever the profile is by then.
  if (!m_OrderBasketManager) m_OrderBasketManager = std::make_unique<TOrderBasketManager>(this, GetProfileCode());
  return *m_OrderBasketManager;
}

TWalletManager* TRoteamentoManager::GetWalletManager() {
  if (!m_WalletManager) m_WalletManager = std::make_unique<TWalletManager>(*this);
  return m_WalletManager.get();
}

TRoteamentoManager::~TRoteamentoManager() {
  // Each global is cleared only if it still points to this manager, so one that has since been set
  // to another object is left alone. This comes first, before anything is torn down.
  if (g_IRoteamento == &m_Intake) g_IRoteamento = nullptr;
  if (g_RoutingAssetRemoval == this) g_RoutingAssetRemoval = nullptr;
  // The subscriber list gets a plain pointer, so the alarm is taken out while m_RoteamentoAlarm
  // still owns it.
  m_Subscribers.RemoveRoteamentoSubscriber(m_RoteamentoAlarm.get());
  // Wallet assets point to the accounts' orders: the wallets go before the brokers.
  ReleaseMember(this, "m_WalletManager", [this] { m_WalletManager.reset(); });
  // Has to run before the brokers are released, while the state it counts is still in place.
  LogPendingAtDestroy();
  m_Brokers.SaveAndReleaseBrokers();
  m_Clock.StoreDeltaTimeWithServer();
}

void TRoteamentoManager::LogPendingAtDestroy() const {
  const std::size_t nPositionList = m_ParkedResults.m_lstPendingPositionList.size();
  const std::size_t nPositionHistory = m_ParkedResults.m_dctPendingPositionHistory.Count();
  const std::size_t nTesouro = m_ParkedResults.m_dctPendingTesouro.Count();
  const std::size_t nFinancialBalance = m_ParkedResults.m_dctPendingFinancialBalance.Count();
  const std::size_t nStrategy = m_OcoStrategies.PendingStrategies().size();
  // Any one kind of leftover is enough for the error line. Example: 3 of 5 account lists processed
  // and nothing parked still logs AccountsProcessed=3/5 with zeros after it. The pending
  // strategies are tested separately, as they belong to m_OcoStrategies and not to the parked
  // results.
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

}  // namespace velmar

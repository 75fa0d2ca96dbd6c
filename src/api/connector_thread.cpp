#include "api/connector_thread.h"

#include <fmt/format.h>

#include "api/connector_callback_manager.h"
#include "api/export_support.h"
#include "api/initialization_manager.h"
#include "api/routing_creation.h"
#include "api/routing_globals.h"
#include "core/globals.h"
#include "core/machine_identifier.h"
#include "core/process_formats.h"
#include "core/user_folder.h"
#include "hub/data_feed_manager.h"
#include "logging/log_hints.h"
#include "logging/log_lifecycle.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "net/login/login_manager.h"
#include "net/login/login_store.h"
#include "periphery/files/files_thread.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {
namespace {

constexpr std::string_view c_strExecuteFailed = "TConnectorThread.Execute EXCEPTION= ";
constexpr std::int64_t c_nSlowMessageTime = 30 * NanosPerMilli;

constinit std::atomic<std::int32_t> g_nConnectorMessageCount = 0;
constinit std::atomic<bool> g_bWaitingForMessage = false;

// Counts the exceptions that follow each other within an hour.
class TExceptionStreak {
 public:
  void Add() {
    const std::int64_t now = GetNanoTickCount();
    if (now - m_nLastTime >= c_nForgetAfter) m_nCount = 0;
    ++m_nCount;
    m_nLastTime = now;
  }

  bool IsTooLong() const { return m_nCount > c_nTolerated; }

 private:
  static constexpr int c_nTolerated = 10;
  static constexpr std::int64_t c_nForgetAfter = 3600 * NanosPerSecond;

  int m_nCount = 0;
  std::int64_t m_nLastTime = 0;
};

std::optional<TMessage> NextMessage(TMessageLoop& loop) {
  g_bWaitingForMessage.store(true, std::memory_order_relaxed);
  auto message = loop.Get();
  g_bWaitingForMessage.store(false, std::memory_order_relaxed);
  if (message) g_nConnectorMessageCount.fetch_add(1, std::memory_order_relaxed);
  return message;
}

void AddExchangeInfo(const ExchangeInfoRec& info) {
  TExchangeManager* exchanges = g_ExchangeManager;
  if (!exchanges) throw Exception("There is no exchange manager");
  exchanges->AddExchangeInfo(info);
}

// What the user should check when the Info server refuses the login; empty when it is not about the credentials.
std::string_view RefusedLoginHint(TLoginResultCode result) {
  switch (result) {
    case TLoginResultCode::actInvalidCode:
    case TLoginResultCode::actWrongPass:
      return "The Info server refused the login: check the user name and the password given to DLLInitializeLogin or "
             "DLLInitializeMarketLogin";
    case TLoginResultCode::actInvalidPass:
      return "The Info server refused the password: check the password given to DLLInitializeLogin or "
             "DLLInitializeMarketLogin";
    default: return {};
  }
}

}  // namespace

std::int32_t GetConnectorMessageCount() { return g_nConnectorMessageCount; }

std::optional<std::int32_t> ConnectorHeartbeat() {
  return g_bWaitingForMessage ? std::nullopt : std::optional(GetConnectorMessageCount());
}

TConnectorThread::TConnectorThread(std::string_view a_strUser, std::string_view a_strPassword)
    : m_User(a_strUser), m_Password(HashTextByType(c_DefaultPasswordHashType, a_strPassword)) {
  SetFixedFormatSettings();
  MakeUserDirPath();
  // Last, so that a failure above leaves no manager behind.
  CreateConnectorCallbackManager();
  m_CallbackManager = GetConnectorCallback();
  if (!m_CallbackManager) throw Exception("The callback manager could not be created");
}

TConnectorThread::~TConnectorThread() {
  Stop();
  // A thread that never ran has not released it.
  DestroyConnectorCallbackManager();
}

void TConnectorThread::Stop() {
  m_Thread.Stop();
  m_Monitor.StopMonitoringThread();
}

void TConnectorThread::Execute() {
  m_Monitor.PrepareMonitoringThread();
  GuardedLog(c_strExecuteFailed, [this] {
    ExecuteCreate();
    RunMessageLoop();
  });
  ExecuteDestroy();
  FinalizeLogs();
}

void TConnectorThread::ExecuteCreate() {
  const TEngineLock lock;
  SetMachineIdentifierText(ComputeMachineIdentifierText());
  m_InitializationManager = std::make_unique<TInitializationManager>(m_Thread);
  m_InitializationManager->InitializeBeforeLogin();
  TFilesThread::SafeRotateLogs();
  if (g_LoginManager) g_LoginManager->AddLoginSubscriber(this);
  m_CallbackManager->ExecuteCreate();
  BeginFirstLogin();

  g_nConnectorThreadID = m_Thread.ThreadID();
  // An order's results and reports end here, in the host's callbacks.
  m_Thread.Loop().SetAwakeForAnswers(true);
  // And trades and books: the loop is woken as their bytes are received, and waits for them awake.
  m_Thread.Loop().SetAwakeForLiveData(true);
  m_bInitialized = true;
  InvokeInitializedCallback();
}

void TConnectorThread::BeginFirstLogin() {
  TLoginRec login{
      .LoginType = TLoginRec::GetLoginType(m_User.GetText()), .strLogin = m_User, .HashedPassword = m_Password};
  LoginStore::SetLoginRec(login);
  LoginStore::SetUser(m_User);
  LoginStore::SetHashedPassword(m_Password);
  if (TDataFeedManager* hub = DataFeedManager()) hub->DoFirstLogin(login, "TConnectorThread.ExecuteCreate");
}

void TConnectorThread::RunMessageLoop() {
  TExceptionStreak exceptions;
  while (!m_Thread.Terminated() && !exceptions.IsTooLong()) {
    auto message = NextMessage(m_Thread.Loop());
    if (!message) return;
    const TEngineLock lock;
    const bool handled = Guarded("TConnectorThread.Execute", [&] {
      message->IsThreadMessage() ? ProcessMessage(*message) : TMessageLoop::Dispatch(*message);
    });
    message.reset();  // its payload may hold on to what the lock guards
    if (!handled) exceptions.Add();
  }
  if (exceptions.IsTooLong()) {
    AppendLogError("TConnectorThread.Execute Too many exceptions in a short period, exiting from connector thread");
  }
}

void TConnectorThread::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  const auto context = [&] { return "TConnectorThread.ProcessMessage: Message=" + GetWindowMessageName(message.ID()); };
  m_Monitor.Begin(message.ID());
  const bool handled = Guarded(
      [&] {
        if (message.ID() == WM_EXCHANGE_INFO) AddExchangeInfo(message.Get<ExchangeInfoRec>());
      },
      [&](const std::string& error) {
        AppendLogError("{} ERROR={}", context(), error);
        TExceptionObject::SilentException(this, error);
      });
  m_Monitor.End();
  if (const auto elapsed = watch.ElapsedNanos(); handled && elapsed >= c_nSlowMessageTime) {
    AppendLogPerformance(context(), PerformanceLogType::pltVelmar, elapsed);
  }
}

// However far the start-up came, and whichever step fails here, the others still run.
void TConnectorThread::ExecuteDestroy() {
  const TEngineLock lock;
  // Before the callbacks stop, the host hears what became of every order that it sent, and may still read it back.
  if (TRoteamentoManager* routing = g_Roteamento) {
    GuardedLog(c_strExecuteFailed, [&] { routing->OrderResults().EndUnansweredRequests(); });
  }
  m_bInitialized = false;
  if (TDataFeedManager* hub = DataFeedManager()) GuardedLog(c_strExecuteFailed, [&] { hub->SendLogout(false); });
  if (g_LoginManager) g_LoginManager->RemoveLoginSubscriber(this);
  GuardedLog(c_strExecuteFailed, [this] { m_CallbackManager->ExecuteDestroy(); });
  m_CallbackManager.reset();
  if (m_InitializationManager) {
    m_InitializationManager.reset();
  } else {
    TInitializationManager::DestroyManagers();
  }
  g_nConnectorThreadID = 0;
}

void TConnectorThread::LoginResult(const TLoginRec& login, const LoginInfoType& info) {
  if (info.LoginResult != TLoginResultCode::actOK) {
    AppendLogError("TConnectorThread.LoginResult: Result={} Message=\"{}\"", LoginResultToString(info.LoginResult),
                   info.strMessage);
    if (const auto hint = RefusedLoginHint(info.LoginResult); !hint.empty()) AppendLogHint(hint);
    return;
  }

  IDataFeedManager* hub = g_DataFeeder;
  if (hub) hub->SetExchanges(info.arExchanges);
  LoginStore::SetExchanges(info.arExchanges);
  LoginStore::SetLoginRec(login);
  if (!m_InitializationManager->HasInitialized()) m_InitializationManager->InitializeAfterLogin();
  if (!g_bMarketDataOnly) CreateRoteamento();
  m_CallbackManager->InitializeAfterLogin();
  if (hub) hub->DoFullLogin(login, "TConnectorThread.LoginResult");
  g_bAfterLogin = true;
  m_CallbackManager->InvokeInitializedAfterLogin();
}

}  // namespace velmar

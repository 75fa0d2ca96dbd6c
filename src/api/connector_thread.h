// The library's main thread: the managers live on it and the host's callbacks run on it. An initialiser creates it and
// DLLFinalize destroys it. Its one thread message, posted to g_nConnectorThreadID:
//
//   WM_EXCHANGE_INFO   ExchangeInfoRec
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/message_monitor.h"
#include "model/session/encrypted_string.h"
#include "net/login/login_listeners.h"
#include "platform/thread.h"

namespace velmar {

class TConnectorCallbackManager;
class TInitializationManager;

struct TServerAddress {
  std::string strServer;
  std::string strPort;

  bool IsComplete() const { return !strServer.empty() && !strPort.empty(); }
};

// What the host sets through the exports. Of these, only the day-trade switch has an effect.
struct TConnectorOptions {
  std::atomic<bool> bEnabledLogs = true;
  std::atomic<bool> bEnabledHistOrder = true;
  std::atomic<bool> bUseDayTrade = false;
  TServerAddress ZephelServer;
  TServerAddress KrovanServer;
};

// The public members are for the host's threads.
class TConnectorThread final : private ILoginNotifiable {
 public:
  // Created suspended, together with the callback manager.
  TConnectorThread(std::string_view a_strUser, std::string_view a_strPassword);
  ~TConnectorThread() override;

  void Start() { m_Thread.Start(); }
  // Returns when the managers are released. The caller must not hold the engine lock.
  void Stop();

  // From the end of the start-up before login until the shutdown begins. It changes only under the engine lock.
  bool Initialized() const { return m_bInitialized; }
  TConnectorOptions& Options() { return m_Options; }

 private:
  void Execute();
  void ExecuteCreate();
  void BeginFirstLogin();
  void RunMessageLoop();
  void ProcessMessage(TMessage& message);
  void ExecuteDestroy();

  void LoginResult(const TLoginRec& login, const LoginInfoType& info) override;

  const TEncryptedString m_User;
  const TEncryptedString m_Password;  // hashed
  TConnectorOptions m_Options;
  std::atomic<bool> m_bInitialized = false;

  std::shared_ptr<TConnectorCallbackManager> m_CallbackManager;
  std::unique_ptr<TInitializationManager> m_InitializationManager;
  TMessageMonitor m_Monitor;
  TThread m_Thread{"Velmar.Connector", [this] { Execute(); }};
};

// Null except between an initialiser and DLLFinalize.
inline constinit std::atomic<TConnectorThread*> g_ConnectorThread = nullptr;

// Held by the order-entry exports around their calls into the routing manager, inside their TExportScope.
inline constinit TCriticalSection g_csOrderEntry;

// How many messages the loop has taken.
std::int32_t GetConnectorMessageCount();
// The same for the health watchdog, but nothing while the loop waits for a message: idle is not frozen.
std::optional<std::int32_t> ConnectorHeartbeat();

}  // namespace velmar

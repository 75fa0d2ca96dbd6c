// The thread of one server connection: it picks a server, drives a socket thread, feeds a protocol processor, logs in
// and reconnects. The hub owns every client. Other threads only post to it or read the values marked as theirs.
//
// A derived constructor sets m_ServerManager and m_Processor; the owner then calls Start. A derived destructor begins
// with StopThread, because the thread calls the derived class.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/safe_post.h"
#include "core/timer.h"
#include "model/session/connection_types.h"
#include "model/session/password_requests.h"
#include "net/connection_log.h"
#include "net/socket_types.h"
#include "platform/thread.h"

namespace velmar {

class IPingManager;
class TCustomClientProcessor;
class TServerListManager;
class TSocketThread;
struct ExchangeInfoRec;

class TCustomClient : public ICustomClient {
 public:
  virtual ~TCustomClient();

  // The thread. Once it runs, it posts WM_SOCKET_CLIENT_READY with its TThreadID to the parent window.

  void Start() { m_Thread.Start(); }
  void Release() { m_Thread.Terminate(); }
  void WaitFor() { m_Thread.WaitFor(); }
  bool Started() const { return m_Thread.Started(); }
  bool IsTerminated() const { return m_Thread.Terminated(); }
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }

  // Requests, from any thread. They take effect on the client thread, in call order.

  // Connects first, if need be.
  void Login(const TLoginRec& login);
  void RequestToReconnect(const TLoginRec& login);
  void DoHardLogin(bool bForceReconnect);
  void SetHardLogin();
  void NewToken(std::string_view token, TLoginTokenType kind);
  void SendLogout(bool bCloseSocket);
  // Forgets the passwords.
  void ClearLogin();
  void ChangePassword(TChangePasswordRequest request);
  void RecoverPassword(TRecoverPasswordRequest request);

  void Connect();
  // Closes an open connection, after which the next follows by itself. Does nothing in hard logout.
  void Reconnect(bool bPingReconnect = false);
  // Enters hard logout and closes.
  void Disconnect();
  void AckRequest();
  void PingDisconnect();
  void SendHeartbeat();

  // An option string (see connection_options.h). A server given in it serves the next connect only.
  void SetServerAddress(std::string params);
  void SetConnectionMode(TConnectionMode mode);
  void ConfigureProxy();
  void UpdateServerFile();
  void AddExchangeInfo(ExchangeInfoRec info);

  // Refreshes the handles that the client posts to. The hub calls it on its own thread.
  virtual void UpdateHandles() {}
  virtual bool HasNoExchangeFilter() const { return true; }

  // State, from any thread.

  BrivantoServiceType GetServiceType() const final { return m_nstService; }
  std::int32_t GetClientIndex() const final { return m_nClientIndex; }
  TBrivantoServiceIdentifier GetServiceID() const { return {m_nstService, m_nClientIndex}; }
  TWindowHandle ParentHandle() const { return m_ParentHandle; }
  IPingManager& PingManager() const { return m_Ping; }
  // Null unless the thread is running. The object stays valid for as long as the client does.
  TSocketThread* SocketThread() const { return m_pRunningSocketThread; }
  bool Ready() const { return SocketThread() != nullptr; }
  bool Logged() const;
  bool HardLogout() const;
  bool HasTokenSupport() const;
  TConnectionMode ConnectionMode() const { return m_ConnectionMode; }
  std::string ParamServer() const;
  // What the chosen server offers; empty means everything.
  TServerExchanges Exchanges() const;
  std::int64_t LastSocketData() const { return m_nLastSocketData; }  // GetNanoTickCount

  // A login waits for this connection.
  bool DoInitialLogin() const { return m_bDoLogIn; }
  void SetDoInitialLogin(bool value) { m_bDoLogIn = value; }
  // While set, the next close starts no reconnection.
  bool InfoFirstConnection() const { return m_bInfoFirstConnection; }
  void SetInfoFirstConnection(bool value) { m_bInfoFirstConnection = value; }
  void StopHangConnectionTimer();

  // On the client thread, for the processor.

  TCustomClientProcessor& Processor() const { return *m_Processor; }
  TServerListManager& ServerManager() const { return *m_ServerManager; }
  int ServerIndex() const { return m_nServerIndex; }
  TProxyConnectionType ProxyConnection() const { return m_Proxy.Type; }
  bool HTTPTunnel() const { return m_bHTTPTunnel; }
  void SetHTTPTunnel(bool value) { m_bHTTPTunnel = value; }
  void TransportReady();
  // " SocketConnected=True SocketState=wsConnected AliveTimer=True SSL=False"
  std::string GetStatusText() const;

 protected:
  // With cmDefault the mode is the one stored for the service. The ping manager must outlive the thread.
  TCustomClient(TWindowHandle parent, IPingManager& ping, BrivantoServiceType service, TConnectionMode mode,
                std::uint8_t clientIndex);

  void StopThread() { m_Thread.Stop(); }

  template <class... Values>
  void PostToClient(TMessageID id, Values&&... payload) const {
    SafePostThreadMessage(ThreadID(), id, std::forward<Values>(payload)...);
  }

  // What a derived client may extend, all on the client thread.

  // The thread-message switch. An override handles its own messages and passes the others on.
  virtual void ProcessMessage(TMessage& message) { ProcessMessageFrom(message, 0); }
  // The same, timed from nStart, a reading of the clock that the caller took at once before (0: read it here). Gives
  // the reading at its end, or 0 where it wrote its performance line after that reading.
  std::int64_t ProcessMessageFrom(TMessage& message, std::int64_t nStart);
  // The thread times each message from one reading of the clock, which an override of ProcessMessage may take once
  // to time it from as well (0 when taken already); an override that took it may give its reading at the end, which
  // then ends the thread's timing too.
  std::int64_t TakeMessageStart() { return std::exchange(m_nMessageStart, 0); }
  void EndMessage(std::int64_t now) { m_nMessageEnd = now; }
  virtual void ExecuteCreate();
  virtual void ExecuteDestroy();
  virtual void HandleLogin(const TLoginRec& login);
  virtual void HandleExchangeInfo(ExchangeInfoRec info);
  virtual void HandleNewToken(const std::string& token, TLoginTokenType kind);
  virtual void AfterCloseSocket(std::uint16_t errorCode);
  // Starts the alive timer with the delay before the next connect.
  virtual void ControlLoopReconnection();
  // Ahead of the reconnection of a forced hard login.
  virtual void AfterSetHardLogin() {}
  // Whether the server at m_nServerIndex will do.
  virtual bool ServerMatchesExchanges() { return true; }
  // No server would do: relax the criteria and answer true, or give up.
  virtual bool ExpandCriteria() { return false; }
  virtual void AfterInitializeServerIndex() {}

  void DoLogin(const TLoginRec& login);
  void BeginLogin();
  void InitializeServerIndex();
  void SetExchanges(TServerExchanges exchanges);
  bool IsSocketConnected() const;
  // Starts it unless it is running.
  void EnsureAliveTimer();

  const BrivantoServiceType m_nstService;
  const std::uint8_t m_nClientIndex;
  const TConnectionLog m_Log;
  const bool m_bForceSpec;

  std::unique_ptr<TServerListManager> m_ServerManager;
  std::unique_ptr<TCustomClientProcessor> m_Processor;
  int m_nServerIndex = -1;
  std::int32_t m_nRcvAliveInterval = 30'000;  // the milliseconds of silence after which the connection is dead
  // Times whatever is awaited now: the TCP connection, the handshake, the next data, or the next connect.
  TVelmarTimer m_AliveTimer;

 private:
  // custom_client.cpp: the thread and its messages.
  void Execute();
  // Timed from nStart, the reading of the clock that starts the message's block of activity.
  void HandleQueuedMessage(TMessage& message, std::int64_t nStart);
  void HandleLoopException(const std::exception& error);
  void DispatchThreadMessage(TMessage& message);
  void RunOnClientThread(std::function<void()> work);
  void GuardAndReport(std::string_view context, const std::function<void()>& body) const;
  // Reports the exception being handled: call it only from a guard's report.
  void ReportFailure(std::string_view context) const;
  void SetPhase(TClientConnectionPhase phase);

  // custom_client_socket.cpp: what the socket thread hands over.
  void HandleSocketRecv();
  // `now` is a reading of the clock taken at once before (0: read it here), and comes back as the end of the item's
  // handling, 0 where that left it to be read again.
  bool ReceiveItem(const TSocketRecvItem& item, std::int64_t& now);
  void NoteDataReceived();
  void HandleSocketEvent();
  bool AcceptEvent(const TSocketEvent& event);
  void DispatchEvent(const TSocketEvent& event);
  void HandleSocketConnecting();
  void HandleSocketConnected(std::uint16_t errorCode);
  void HandleSocketDisconnected(const TSocketEvent& event);
  void HandleSocketSslDone(const TSocketEvent& event);
  void HandleSocketBgException(const TSocketEvent& event);

  // custom_client_login.cpp
  bool VerifyRequestToken();
  void AdoptLogin(const TLoginRec& login);
  void ContinueLogin(bool bLoginChange);
  void HandleSetHardLogin();
  void HandleHardLogin(bool bForceReconnect);
  void HandleReconnect(const TLoginRec& login);
  void HandleLogout(bool bCloseSocket);
  void HandleChangePassword(TChangePasswordRequest request);
  void HandleRecoverPassword(TRecoverPasswordRequest request);

  // custom_client_reconnect.cpp: connects and timers.
  std::optional<std::int32_t> RequestConnect();
  void LogConnectRequest(std::string_view operation, bool bDirect) const;
  void DoReconnect(bool bPingReconnect);
  void CloseAndWait(TSocketCommand command);
  void HandleClientConnect();
  void StartConnectAttempt();
  void WidenServerChoice();
  void AwaitConnection(std::int32_t timeout);
  void HandleConnectFailure(const std::exception& error);
  void NoteUnwantedClose(std::uint16_t errorCode);
  void OnTimerProc();
  void OnLoginTimerProc();
  void OnHangConnectionTimer();
  void HandlePingDisconnect();

  // custom_client_servers.cpp: which server, and how to reach it.
  void UpdateServerIndex();
  void ResizeUsedServers();
  int DrawServerIndex();
  bool DrawSuitableServer();
  bool TryMarkServerUsed();
  void LogChosenServer(std::string_view operation) const;
  void HandleServerFileUpdate();
  TSocketCommand BuildSocketCommand();
  TSocketCommand BuildListedServerCommand() const;
  void ApplyProxy(TSocketCommand& command) const;
  void ApplyServerAddress(const std::string& params);
  void ApplyConnectionMode(TConnectionMode mode);
  void SetParamServer(std::string params);
  void ReadProxySettings();

  const TWindowHandle m_ParentHandle;
  IPingManager& m_Ping;
  const bool m_bHalvardHomolog;

  // Shared with other threads.
  std::atomic<TSocketThread*> m_pRunningSocketThread = nullptr;
  std::atomic<TConnectionMode> m_ConnectionMode;
  std::atomic<std::int64_t> m_nLastSocketData;
  std::atomic<std::int32_t> m_nConnectionTries = 0;  // connect requests in a row
  std::atomic<bool> m_bDoLogIn = false;
  std::atomic<bool> m_bInfoFirstConnection = false;
  mutable std::mutex m_csShared;  // guards the next two
  TServerExchanges m_arExchanges;
  std::string m_strParamServer;

  std::unique_ptr<TSocketThread> m_SocketThread;
  TClientConnectionPhase m_Phase = TClientConnectionPhase::ccpDisconnected;
  bool m_bDoingLogout = false;
  bool m_bAwaitsHandshake = false;  // the last connect command asked for TLS
  bool m_bHTTPTunnel = false;
  std::int32_t m_nCountException = 0;
  std::int64_t m_nMessageStart = 0, m_nMessageEnd = 0;  // GetNanoTickCount, of the message in hand
  // The same for the handling of a thread message in the base's switch, which a handler that reads the clock at its
  // start and end may take and give (0: none).
  std::int64_t m_nDispatchStart = 0, m_nDispatchEnd = 0;
  TDiscardCounter m_DiscardedRecvByEpoch;
  TDiscardCounter m_DiscardedEventByEpoch;
  TOncePerSecond m_RecvQueueDelayLine;
  TOncePerSecond m_EventQueueDelayLine;

  TVelmarTimer m_LoginTimer;
  TVelmarTimer m_HangConnectionTimer;
  std::optional<std::int32_t> m_nManualConnectionTimeout;  // the host's "-to" argument
  std::int32_t m_nConAttempts = 0;
  std::int32_t m_nLoopReconnectCount = 0;
  TStopwatch m_SinceLoopReconnection;
  TCloseReasonType m_crCloseReason = TCloseReasonType::crUnknown;
  std::uint16_t m_nErrorSocket = 0;
  bool m_bErrorResetSocket = false;
  bool m_bWaitingClose = false;

  std::vector<int> m_arUsedServer = {0};  // the server indexes tried in this round; -1 is a free slot
  std::minstd_rand m_Random;
  bool m_bUserParamServer = false;
  TProxy m_Proxy;  // without its password
  TEncryptedString m_ProxyPassword;

  TThread m_Thread;
};

}  // namespace velmar

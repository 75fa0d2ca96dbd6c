// The connector-side end of broker-account linking: it keeps the latest broker list and pending-account list and
// tells its subscribers what the linking clients of the files thread learnt. The start-up sequence creates the one
// instance on the connector thread, whose loop its window uses; the `...Return` operations post to that window from
// any thread. Its window (g_AccountManagerHandle) takes:
//
//   WM_API_ROUTING_BROKER_LIST_RETURN           std::vector<TApiBrokerInfo>, or std::string (the error)
//   WM_API_ROUTING_ACCOUNT_LIST_RETURN          std::vector<TApiAcountInfo>, or std::string
//   WM_API_ROUTING_PENDING_ACCOUNT_LIST_RETURN  std::vector<TApiAcountInfo>, or std::string
//   WM_API_ROUTING_ACCOUNT_ADD_RETURN, WM_API_ROUTING_CANCEL_REQUEST_RETURN, WM_API_ROUTING_DELETE_REQUEST_RETURN,
//   WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT_RETURN, WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN
//                                               std::int32_t (an HTTP-like code), std::string (the error); or the code
//   WM_API_ROUTING_STATUS_PEMRYCRIPTO           TApiAccountResponse
//   WM_API_ROUTING_RSA_REQUEST_RETURN           TApiKeyRSAResult
//   WM_API_VALIDATE_AUTH_RETURN                 TApiAuthResult, std::string
//   WM_API_ROUTING_STATUS_RETURN                TApiAccountRequest
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mailboxes.h"
#include "core/subscriber_list.h"
#include "model/session/account_linking.h"

namespace velmar {

class TRoteamentoManager;

// Lists and records are lent for the duration of the call. Codes: 0 success, 1 authentication problem, 2 other error.
class IApiRoteamentoNotifiable {
 public:
  virtual void OnAccountList(const std::vector<TApiAcountInfo>* list, int code, const std::string& error) = 0;
  virtual void OnBrokerList(const std::vector<TApiBrokerInfo>* list, int code, const std::string& error) = 0;
  virtual void OnAccountRequest(int code, const std::string& message) = 0;
  virtual void OnAuthResult(TApiAuthResult result, const std::string& error) = 0;
  virtual void OnRSAKeyReturn(const TApiKeyRSAResult& result) = 0;

 protected:
  ~IApiRoteamentoNotifiable() = default;
};

class TAccountManager {
 public:
  // Routing is where the start-up publishes the routing manager; it is read when a pending account list arrives, since
  // the manager comes and goes on its own.
  explicit TAccountManager(TRoteamentoManager* const& Routing);

  // From any thread: each only posts.
  static void ApiRoutingBrokerListReturn(std::optional<std::vector<TApiBrokerInfo>> list, std::string error);
  static void ApiRoutingAccountListReturn(std::optional<std::vector<TApiAcountInfo>> list, std::string error);
  static void ApiRoutingPendingAccountListReturn(std::optional<std::vector<TApiAcountInfo>> list, std::string error);
  static void ApiRoutingAccountAddReturn(std::int32_t code, std::string error);
  static void ApiRoutingCancelRequestReturn(std::int32_t code, std::string error);
  static void ApiRoutingDeleteRequestReturn(std::int32_t code, std::string error);
  static void ApiRoutingCancelActiveAccountReturn(std::int32_t code, std::string error);
  static void ApiRoutingUpdateAccountNameReturn(std::int32_t code, std::string error);
  static void StatusPemryCriptoAccount(TApiAccountResponse response);
  static void ApiRoutingGenerateRSAKeyReturn(TApiKeyRSAResult result);
  static void ApiAuthResult(TApiAuthResult result, std::string error);
  static void NotifyAccountStatus(const TApiAccountRequest& request);
  // Asks the files thread for the account list.
  static void RefreshAccountList();

  // On the window's thread.

  TWindowHandle Handle() const { return m_WndHandle.Handle(); }
  // Which linking client was created last.
  bool IsUsingKrovan() const { return m_bUsingKrovan; }
  void SetUsingKrovan(bool value) { m_bUsingKrovan = value; }
  bool IsLoginSet() const { return m_bLoginSet; }
  TApiAuthResult AuthResult() const { return m_Auth; }
  const std::optional<std::vector<TApiAcountInfo>>& PendingAccountsList() const { return m_lstAccountInfo; }
  const std::optional<std::vector<TApiBrokerInfo>>& BrokerInfoList() const { return m_lstBrokerInfo; }
  const std::optional<TApiAccountResponse>& PemryCriptoStatus() const { return m_pPemryCriptoStatus; }
  TListSubscriber<IApiRoteamentoNotifiable>& Subscribers() { return m_lstSubscribers; }

 private:
  void ProcessMessage(TMessage& message);
  void Dispatch(TMessage& message);
  void HandleBrokerList(TMessage& message);
  void HandlePendingAccountList(TMessage& message);
  void HandleRequestOutcome(TMessage& message);
  void HandleAuthResult(TMessage& message);
  // Calls each subscriber; one that throws is removed and reported under `prefix`.
  template <class Call>
  void Notify(std::string_view prefix, Call&& call);

  std::atomic<bool> m_bUsingKrovan = false;  // written by the files thread
  bool m_bLoginSet = false;
  TApiAuthResult m_Auth = TApiAuthResult::aarNeedToken;
  std::optional<std::vector<TApiAcountInfo>> m_lstAccountInfo;
  std::optional<std::vector<TApiBrokerInfo>> m_lstBrokerInfo;
  TListSubscriber<IApiRoteamentoNotifiable> m_lstSubscribers;
  std::optional<TApiAccountResponse> m_pPemryCriptoStatus;
  TRoteamentoManager* const& m_Routing;
  TPublishedWindow m_WndHandle;
};

// Null outside the run. Only the connector thread creates and destroys it.
inline TAccountManager* g_AccountManager = nullptr;

// The start-up and shutdown steps.
void CreateAccountManager(TRoteamentoManager* const& Routing);
void DestroyAccountManager();

}  // namespace velmar

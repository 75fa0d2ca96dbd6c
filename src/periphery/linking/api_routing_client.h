// The two clients that carry broker-account linking requests: TApiRoutingRestClient through the shop services of the
// Info server, TApiRoutingKrovanClient (api_routing_krovan_client.h) through the API keys of the routing server. The
// files thread creates, feeds and frees both and they run on it alone; results go to the account manager.
//
// The requests that the files thread hands on, with their payloads:
//
//   WM_API_ROUTING_GET_BROKER_LIST, WM_API_ROUTING_GET_ACCOUNT_LIST, WM_API_VALIDATE_AUTH   nothing
//   WM_API_ROUTING_ADD_ACCOUNT                TApiAddAcount, bool (true: through the routing server)
//   WM_API_ROUTING_UPDATE_ACCOUNT_NAME        TApiAddAcount
//   WM_API_ROUTING_CANCEL_REQUEST, WM_API_ROUTING_DELETE_REQUEST, WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT
//                                             TApiCancelAccount
//   WM_API_ROUTING_RSA_REQUEST                TApiKeyRSARequest
//   WM_API_ROUTING_GET_ACCOUNT_STATUS         std::int32_t (the request id)
//   WM_API_GET_TOKEN                          TWindowHandle (the window that asks)
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "model/session/account_linking.h"
#include "platform/message.h"

namespace velmar {

class TApiRoutingClient {
 public:
  virtual ~TApiRoutingClient() = default;

  // Requests, and for the REST client also the shop answers.
  virtual void ProcessMessage(TMessage& message) = 0;
  // Answers of the routing server.
  virtual void ProceProcessMessageReturn(TMessage& message) = 0;
  virtual void SaveToReg() = 0;
  virtual void LoadFromReg() = 0;

 protected:
  // Tells the account manager which kind of client was created last.
  explicit TApiRoutingClient(bool bUsingKrovan);

  const bool m_bUsingKrovan;
};

class TApiRoutingRestClient final : public TApiRoutingClient {
 public:
  TApiRoutingRestClient();

  void ProcessMessage(TMessage& message) override;
  void ProceProcessMessageReturn(TMessage&) override {}
  void SaveToReg() override {}
  void LoadFromReg() override {}

  const std::vector<TApiAccountRequest>& AccountRequests() const { return m_lstAccountRequests; }
  const TApiAccountRequest& LastAccountStatus() const { return m_ReqAccount; }

 private:
  void Dispatch(TMessage& message);
  // False, with the request queued, while another is in progress.
  bool CanProcess(TMessage& message);
  void EnqueueRequest(TMessage& message);
  void ProcessQueue();

  void ShopServiceBrokerListResponse(TMessage& message);
  void ShopServiceAccountListResponse(TMessage& message, bool bPending);
  void ShopServiceAddAccountResponse(TMessage& message);
  void ShopServiceAccountStatusResponse(TMessage& message);

  std::deque<PendingRequestRec> m_lstRequests;  // oldest first
  // Nothing here marks a request as in progress, so every request goes at once.
  std::int64_t m_nProcessingMessage = -1;
  std::vector<TApiAccountRequest> m_lstAccountRequests;  // link requests that wait for a decision
  TApiAccountRequest m_ReqAccount;                       // the last status received
};

// Whether a link request has an outcome: anything but Requested, and at BackOffice a check that is done.
bool IsAccountRequestDecided(const TApiAccountRequest& request);

// Whether an account's link request still waits: approving or processing, with a request id.
bool IsAccountAwaitingDecision(const TApiAcountInfo& account);

}  // namespace velmar

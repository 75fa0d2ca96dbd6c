// The account-linking client that goes through the API keys of the routing server (g_RoutingFeed). It keeps the link
// requests that wait for a decision, polls their status on a timer, keeps them in the registry between runs, retries
// the generation of an RSA key and answers questions for the gateway token. The files thread owns it and it runs there.
//
// The routing server's answers (ProceProcessMessageReturn), with their payloads:
//
//   WM_API_ROUTING_ACCOUNT_LIST_RETURN                    std::vector<TApiAcountInfo>
//   WM_API_ROUTING_ACCOUNT_ADD_RETURN, WM_API_ROUTING_CANCEL_REQUEST_RETURN, WM_API_ROUTING_DELETE_REQUEST_RETURN,
//   WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN, WM_API_ROUTING_STATUS_PEMRYCRIPTO   TApiAccountResponse
//   WM_API_ROUTING_RSA_REQUEST_RETURN                     TApiKeyRSAResult
//   WM_API_ROUTING_GET_ACCOUNT_STATUS_RETURN              TApiAccountRequest
#pragma once

#include <cstdint>
#include <vector>

#include "core/timer.h"
#include "periphery/linking/api_auth_manager.h"
#include "periphery/linking/api_routing_client.h"

namespace velmar {

class TApiRoutingKrovanClient final : public TApiRoutingClient, public IApiAuthNotifiable {
 public:
  TApiRoutingKrovanClient();
  ~TApiRoutingKrovanClient() override;

  void ProcessMessage(TMessage& message) override;
  void ProceProcessMessageReturn(TMessage& message) override;
  void SaveToReg() override;
  void LoadFromReg() override;
  void AuthTokenReady(TApiAuthResult result, const std::string& message) override;

  const std::vector<TApiAccountRequest>& AccountRequests() const { return m_lstAccountRequests; }
  const TVelmarTimer& RequestTimer() const { return m_ReqAccountTimer; }

 private:
  void Dispatch(TMessage& message);
  void DispatchReturn(TMessage& message);
  void AccountListReturn(std::vector<TApiAcountInfo> accounts);
  void AddAccountReturn(const TApiAccountResponse& answer);
  void UpdateAccountReturn(const TApiAccountResponse& answer);
  void GenerateRSAKeyReturn(TApiKeyRSAResult result);
  void AccountStatusReturn(TApiAccountRequest answer);
  void AddWaitingRequest(std::int32_t nRequestID);
  void StartTimerIfStopped();
  void ResetTimer();
  void OnRequestTimer();
  void ValidateAuth();
  void GetApiToken(TWindowHandle window);
  void SendTokenResult(TApiAuthResult result, const std::string& header);

  std::vector<TApiAccountRequest> m_lstAccountRequests;  // waiting for a decision
  TApiAccountRequest m_ReqAccount;                       // broker and account of the last add request
  TVelmarTimer m_ReqAccountTimer;
  TWindowHandle m_hApiTokenReturn = NoWindow;  // the window that asked for the token
  std::int64_t m_nProcessingMessage = -1;      // the request that waits for the token step
  std::int32_t m_nAttemptsGenerateRSAKey = 0;  // failed answers in a row
};

}  // namespace velmar

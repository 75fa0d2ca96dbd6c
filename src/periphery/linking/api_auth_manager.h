// The bearer token of the maker's API gateway, with which the account-linking client talks to it. It decides on each
// question whether the token serves as it is, must be refreshed or must be asked for anew; the files thread makes the
// requests. The start-up sequence creates the one instance; it is used on the files thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/subscriber_list.h"
#include "model/session/account_linking.h"
#include "platform/date_time.h"

namespace velmar {

// Told when a token step has finished.
class IApiAuthNotifiable {
 public:
  virtual void AuthTokenReady(TApiAuthResult result, const std::string& message) = 0;

 protected:
  ~IApiAuthNotifiable() = default;
};

// All empty or 0 while no token is held. Times are local.
struct TAuthToken {
  std::string access_token;
  std::string token_type;
  std::int32_t expires_in = 0;  // seconds
  TDateTime dtCreationTime = 0;
  TDateTime dtRefreshTime = 0;
  TDateTime dtValidUntil = 0;
};

// What the files thread is asked to send.
struct TApiTokenRequest {
  std::string strUrl;        // the gateway's authentication address, ending in "/"
  std::string strPrevToken;  // for a refresh: the header line that carries the current token
};

// What the gateway answered. The token fields are filled only for status 200.
struct TApiTokenResponse {
  std::int32_t nHttpStatusCode = 0;
  std::string strAccessToken;
  std::string strTokenType;
  std::string strResponseRaw;
  std::int32_t nExpiresIn = 0;  // seconds
  std::uint32_t nTimeout = 0;   // the client's, in milliseconds
};

// Posted to a window that asked for the token.
struct TGetTokenInfo {
  std::int32_t nAuthResult = 0;  // a TApiAuthResult
  std::string strToken;          // the header line
};

class TApiAuthManager {
 public:
  TApiAuthManager() = default;

  // Fills `header` only when the token serves as it is.
  TApiAuthResult GetToken(std::string& header);
  void ClearToken();
  void GetNewToken();
  void RefreshToken();
  // The gateway's answer to either request, which the files thread hands over on its own thread: a token is kept from
  // a status of 200, the refresh ends either way, and every listener hears the outcome.
  void TakeTokenResponse(const TApiTokenResponse& answer);
  void AddTokenReadySubscriber(IApiAuthNotifiable* listener) { m_lstSubscribers.Add(listener); }
  void RemoveTokenReadySubscriber(IApiAuthNotifiable* listener) { m_lstSubscribers.Remove(listener); }
  TListSubscriber<IApiAuthNotifiable>& Subscribers() { return m_lstSubscribers; }

  bool FromDev() const { return m_bFromDev; }
  void SetFromDev(bool value) { m_bFromDev = value; }
  bool Requesting() const { return m_bRequesting; }
  TApiAuthResult LastAuthResult() const { return m_LastAuthResult; }
  const TAuthToken& Token() const { return m_ApiAuthToken; }

  // "Authorization: Bearer <token>"; a type other than "bearer" stands as it is.
  static std::string AuthorizationHeader(const TAuthToken& token);

 private:
  TApiAuthResult m_LastAuthResult = TApiAuthResult::aarNeedToken;
  TAuthToken m_ApiAuthToken;
  bool m_bRequesting = false;
  bool m_bFromDev = false;
  TListSubscriber<IApiAuthNotifiable> m_lstSubscribers;
  std::int32_t m_nCurrRetry = 0;
};

// Null outside the run.
inline TApiAuthManager* g_ApiAuthManager = nullptr;

// The start-up and shutdown steps.
void CreateApiAuthManager();
void DestroyApiAuthManager();

}  // namespace velmar

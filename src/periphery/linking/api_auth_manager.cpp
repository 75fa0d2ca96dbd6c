#include "periphery/linking/api_auth_manager.h"

#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "periphery/files/files_thread.h"
#include "platform/clock.h"
#include "platform/settings.h"

namespace velmar {
namespace {

// The gateways' authentication addresses, each ending in "/auth/". Without one nothing is asked for.
std::string ProductionAuthUrl() { return SettingText("api_gateway.auth_url"); }
std::string StagingAuthUrl() { return SettingText("api_gateway.staging_auth_url"); }

constexpr std::int32_t c_nStatusOK = 200;

// A refused login says that the user's data is wrong; anything else, that the user should log in again.
TApiAuthResult FailureOf(std::int32_t nStatus) {
  return nStatus >= 400 && nStatus < 500 ? TApiAuthResult::aarAuthFailed : TApiAuthResult::aarAuthError;
}

bool HasCredentials() {
  const TFilesThread* files = g_FilesThread;
  return files && !files->User().empty() && !files->Password().empty();
}

}  // namespace

TApiAuthResult TApiAuthManager::GetToken(std::string& header) {
  header.clear();
  TApiAuthResult result = TApiAuthResult::aarNeedToken;
  if (!m_bRequesting) {
    const TDateTime now = Now();
    if (now >= m_ApiAuthToken.dtValidUntil || m_LastAuthResult != TApiAuthResult::aarAuthOK) {
      GetNewToken();
    }
    if (m_LastAuthResult == TApiAuthResult::aarAuthOK) {
      if (Now() < m_ApiAuthToken.dtRefreshTime) {
        header = AuthorizationHeader(m_ApiAuthToken);
      } else {
        RefreshToken();
      }
    }
    result = m_LastAuthResult;
  }
  AppendLogApi("TApiAuthManager.GetToken Result={}", ApiAuthResultToString(result));
  return result;
}

void TApiAuthManager::ClearToken() {
  m_ApiAuthToken = {};
  AppendLogApi("TApiAuthManager.ClearToken");
}

void TApiAuthManager::GetNewToken() {
  ClearToken();
  // Without a gateway the user's name and password go nowhere.
  std::string url = m_bFromDev ? StagingAuthUrl() : ProductionAuthUrl();
  if (url.empty()) {
    m_LastAuthResult = TApiAuthResult::aarAuthFailed;
    return AppendLogApi("TApiAuthManager.GetNewToken Failed: no gateway address is set");
  }
  if (!HasCredentials()) {
    m_LastAuthResult = TApiAuthResult::aarAuthFailed;
    return AppendLogApi("TApiAuthManager.GetNewToken Failed: User or Password are empty");
  }
  SafePostThreadMessage(g_FilesThreadID, WM_REQUEST_API_AUTH_TOKEN_REQUEST, TApiTokenRequest{.strUrl = std::move(url)});
  AppendLogApi("TApiAuthManager.GetNewToken : WM_REQUEST_API_AUTH_TOKEN_REQUEST");
  m_LastAuthResult = TApiAuthResult::aarNeedToken;
}

// A refresh always goes to the production gateway, whichever gave the token.
void TApiAuthManager::RefreshToken() {
  // A refresh that is never sent would never end: without a gateway nothing is asked for.
  std::string url = ProductionAuthUrl();
  if (url.empty()) {
    m_LastAuthResult = TApiAuthResult::aarAuthFailed;
    return AppendLogApi("TApiAuthManager.RefreshToken Failed: no gateway address is set");
  }
  m_bRequesting = true;
  SafePostThreadMessage(
      g_FilesThreadID, WM_REQUEST_API_AUTH_TOKEN_REFRESH,
      TApiTokenRequest{.strUrl = std::move(url), .strPrevToken = AuthorizationHeader(m_ApiAuthToken)});
  AppendLogApi("TApiAuthManager.RefreshToken, sent to filesthread");
  m_LastAuthResult = TApiAuthResult::aarNeedToken;
}

// The token is refreshed halfway through its life, which leaves the second half for the refresh to come back.
void TApiAuthManager::TakeTokenResponse(const TApiTokenResponse& answer) {
  m_bRequesting = false;
  if (answer.nHttpStatusCode == c_nStatusOK && !answer.strAccessToken.empty() && answer.nExpiresIn > 0) {
    const TDateTime now = Now();
    m_ApiAuthToken = {.access_token = answer.strAccessToken,
                      .token_type = answer.strTokenType,
                      .expires_in = answer.nExpiresIn,
                      .dtCreationTime = now,
                      .dtRefreshTime = IncSecond(now, answer.nExpiresIn / 2),
                      .dtValidUntil = IncSecond(now, answer.nExpiresIn)};
    m_LastAuthResult = TApiAuthResult::aarAuthOK;
  } else {
    ClearToken();
    m_LastAuthResult =
        answer.nHttpStatusCode == c_nStatusOK ? TApiAuthResult::aarAuthError : FailureOf(answer.nHttpStatusCode);
  }
  AppendLogApi("TApiAuthManager.TakeTokenResponse Status={} Result={}", answer.nHttpStatusCode,
               ApiAuthResultToString(m_LastAuthResult));
  const TApiAuthResult result = m_LastAuthResult;
  const std::string message = result == TApiAuthResult::aarAuthOK ? std::string() : answer.strResponseRaw;
  m_lstSubscribers.ForEachSubscriber("TApiAuthManager.TakeTokenResponse", TWalkOrder::Forward,
                                     [&](IApiAuthNotifiable& listener) { listener.AuthTokenReady(result, message); });
}

std::string TApiAuthManager::AuthorizationHeader(const TAuthToken& token) {
  const std::string type = token.token_type == "bearer" ? "Bearer" : token.token_type;
  return "Authorization: " + type + " " + token.access_token;
}

void CreateApiAuthManager() {
  if (g_ApiAuthManager) return;
  GuardedSilent("CreateApiAuthManager Failed | ",
                [] { g_ApiAuthManager = std::make_unique<TApiAuthManager>().release(); });
}

void DestroyApiAuthManager() {
  const std::unique_ptr<TApiAuthManager> manager(std::exchange(g_ApiAuthManager, nullptr));
}

}  // namespace velmar

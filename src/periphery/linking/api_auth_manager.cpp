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
  if (!HasCredentials()) {
    m_LastAuthResult = TApiAuthResult::aarAuthFailed;
    return AppendLogApi("TApiAuthManager.GetNewToken Failed: User or Password are empty");
  }
  SafePostThreadMessage(g_FilesThreadID, WM_REQUEST_API_AUTH_TOKEN_REQUEST,
                        TApiTokenRequest{.strUrl = m_bFromDev ? StagingAuthUrl() : ProductionAuthUrl()});
  AppendLogApi("TApiAuthManager.GetNewToken : WM_REQUEST_API_AUTH_TOKEN_REQUEST");
  m_LastAuthResult = TApiAuthResult::aarNeedToken;
}

// A refresh always goes to the production gateway, whichever gave the token.
void TApiAuthManager::RefreshToken() {
  m_bRequesting = true;
  SafePostThreadMessage(
      g_FilesThreadID, WM_REQUEST_API_AUTH_TOKEN_REFRESH,
      TApiTokenRequest{.strUrl = ProductionAuthUrl(), .strPrevToken = AuthorizationHeader(m_ApiAuthToken)});
  AppendLogApi("TApiAuthManager.RefreshToken, sent to filesthread");
  m_LastAuthResult = TApiAuthResult::aarNeedToken;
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

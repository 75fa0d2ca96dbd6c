// The token requests of the API gateway, which the token manager asks for and this thread sends.

#include <nlohmann/json.hpp>

#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "periphery/files/files_thread.h"
#include "periphery/linking/api_auth_manager.h"
#include "platform/https.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::string_view c_strUserAgent = "Brivanto/2024 (velmar/5)";
constexpr int c_nStatusOK = 200;

bool IsSocialLogin(TLoginType type) { return Ord(type) >= 102 && Ord(type) <= 106; }

std::string ProviderOf(TLoginType type) {
  if (type == TLoginType::nltGoogleEmail || type == TLoginType::nltGoogleToken) return "1";
  if (type == TLoginType::nltAppleToken) return "2";
  return "";
}

THttpRequest JsonPost(std::string url, const nlohmann::json& body) {
  return {.Method = THttpMethod::hmPost,
          .strUrl = std::move(url),
          .Headers = {{"User-Agent", std::string(c_strUserAgent)}, {"Content-Type", "application/json"}},
          .strBody = body.dump()};
}

}  // namespace

void TFilesThread::HandleAPIAuthTokenRequest(const TApiTokenRequest& request) {
  const TLoginType type = LoginType();
  const bool social = IsSocialLogin(type);
  const std::string login = User();
  const std::string password = Password();
  const std::string method = !ContainsStr(login, "@") ? "velmar" : social ? "velmar-social" : "velmar-email";
  nlohmann::json body;
  if (social) {
    body["username"] = type == TLoginType::nltAppleToken ? password : SocialIDToken();
    body["provider"] = ProviderOf(type);
  } else {
    body["username"] = login;
    body["password"] = password;
    body["hashType"] = "1";
    body["method"] = method;
  }
  const std::string path = social ? "v2/login/social" : "login/";
  if (!m_ApiAuthRestClient) throw EInvalidOperation("The token client does not exist");
  m_ApiAuthRestClient->SendAsync(JsonPost(request.strUrl + path, body),
                                 [this](THttpResponse response) { OnTokenAuthRestRequestDone(response); });
  AppendLogApi("TApiAuthManager.GetNewToken URL={}{}login/ Method={} {} {}", request.strUrl, social ? "v2/" : "",
               method, Utf16Length(login), Utf16Length(password));
}

void TFilesThread::HandleAPIAuthTokenRefresh(const TApiTokenRequest& request) {
  if (!m_ApiAuthRestClient) throw EInvalidOperation("The token client does not exist");
  THttpRequest post = JsonPost(request.strUrl + "refresh", nlohmann::json::object());
  // The one extra line is the current token's own header.
  const std::size_t colon = request.strPrevToken.find(':');
  post.Headers.push_back({request.strPrevToken.substr(0, colon),
                          colon == std::string::npos ? std::string() : Trim(request.strPrevToken.substr(colon + 1))});
  m_ApiAuthRestClient->SendAsync(std::move(post),
                                 [this](THttpResponse response) { OnTokenAuthRestRequestDone(response); });
  AppendLogApi("TApiAuthManager.RefreshToken. TFilesThread.HandleAPIAuthTokenRefresh");
}

// The token manager lives on this thread and takes the answer here.
void TFilesThread::OnTokenAuthRestRequestDone(const THttpResponse& response) {
  AppendLogApi("TApiAuthManager.OnTokenAuthRestRequestDone. Status={}", response.nStatus);
  TApiTokenResponse answer{.nHttpStatusCode = response.nStatus, .strResponseRaw = response.strBody};
  if (response.nStatus == c_nStatusOK) {
    const auto json = nlohmann::json::parse(response.strBody, nullptr, false);
    if (json.is_object()) {
      answer.strAccessToken = json.value("access_token", "");
      answer.strTokenType = json.value("token_type", "");
      answer.nExpiresIn = json.value("expires_in", 0);
    }
    answer.nTimeout = static_cast<std::uint32_t>(THttpRequest{}.nTimeoutMs);
  }
  if (TApiAuthManager* auth = g_ApiAuthManager) auth->TakeTokenResponse(answer);
}

}  // namespace velmar

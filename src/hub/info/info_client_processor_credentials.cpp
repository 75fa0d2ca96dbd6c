// Tokens, passwords and single sign-on on the Info connection.

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/json_integer.h"
#include "core/jwt.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "hub/info/info_client_processor.h"
#include "model/ports/data_feed_manager.h"
#include "platform/base64.h"
#include "platform/crypto.h"
#include "platform/encodings.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TLoginTokenType;

constexpr std::int32_t c_nMaxTokenFailures = 50;
constexpr int c_nJWTLifeMinutes = 59;
constexpr int c_nJWTRenewalMinutes = 30;  // before the expiry
constexpr std::uint32_t c_nJWTCheckInterval = 30 * 60'000;
constexpr std::uint32_t c_nJWTRetryInterval = 60'000;

// What both password requests start with.
void WritePasswordRequestHead(TByteWriter& out, const TCustomPasswordRequest& request) {
  out.Byte(c_nProductCode);
  out.Write(BrivantoServiceType::nstInfo);
  out.Write(CurrentLanguage());
  out.Write(request.LoginType);
  request.Login.WriteBuffer2(out);
}

void WriteClientIdentity(TByteWriter& out) {
  WriteReservedText(out);
  WriteReservedText(out);
  out.Write(c_LibraryVersion);
}

TPasswordHashType ReadHashType(TByteReader& in) { return static_cast<TPasswordHashType>(in.Int32() & 0xFF); }

// The request with the hash types and parameters that the server names; what it leaves out stays.
TChangePasswordRequest WithAnnouncedHashes(TChangePasswordRequest request, TByteReader& in) {
  if (!in.Has(2 * sizeof(std::int32_t))) return request;
  request.NewHashType = ReadHashType(in);
  request.OldHashType = ReadHashType(in);
  if (in.AtEnd()) return request;
  request.NewHashParam.ReadBuffer2(in);
  request.OldHashParam.ReadBuffer2(in);
  return request;
}

bool SameHashes(const TChangePasswordRequest& a, const TChangePasswordRequest& b) {
  return a.OldHashType == b.OldHashType && a.NewHashType == b.NewHashType && a.OldHashParam == b.OldHashParam &&
         a.NewHashParam == b.NewHashParam;
}

TEncryptedString HashPassword(TPasswordHashType type, const TEncryptedString& password) {
  auto plain = password.GetText();
  auto digest = HashTextByType(type, plain);
  TEncryptedString hashed(digest);
  SecureWipe(plain);
  SecureWipe(digest);
  return hashed;
}

// Empty when the member is missing.
std::string MemberText(const nlohmann::json& object, const char* name) {
  const auto member = object.find(name);
  if (member == object.end()) return "";
  return member->is_string() ? member->get<std::string>() : member->is_primitive() ? member->dump() : "";
}

std::string LoginPlatformToStr(TClientPlatform platform) {
  switch (platform) {
    case TClientPlatform::cpMobileIOSBig: return "IOS Big";
    case TClientPlatform::cpMobileAndroidBig: return "Android Big";
    default: return ClientPlatformToStr(platform);
  }
}

}  // namespace

void TInfoClientProcessor::SendGenerateToken(TLoginTokenType kind) {
  if (!IsNotSocialToken(kind)) return;
  if (!m_bLogged) return m_Log("TInfoClientProcessor.SendGenerateToken: [NotLogged] | Type={}", TokenTypeToStr(kind));
  if (m_nFailGenerateTokenCount >= c_nMaxTokenFailures) {
    return m_Log("TInfoClientProcessor.SendGenerateToken: Max fail count reached |{}", GetStatusText());
  }

  const bool* entry = m_lstGenerateToken.Find(kind);
  const bool requested = entry && *entry;
  if (!m_lstGenerateToken.IsEmpty() && m_lstGenerateToken.At(0).first != kind) {
    m_lstGenerateToken.AddOrSetValue(kind, requested);
    return m_Log("TInfoClientProcessor.SendGenerateToken: [Queued] | Type={} | Value={}", TokenTypeToStr(kind),
                 BoolToStr(requested));
  }
  if (requested || !CanSendMessage()) {
    return m_Log("TInfoClientProcessor.SendGenerateToken: NotSent |{}", GetStatusText());
  }

  const bool sent = SendFrame(TInfoRequest::GenerateToken, [&](TByteWriter& out) {
    out.Byte(c_nInfoProtocolVersion);
    out.Write(kind);
  });
  m_lstGenerateToken.AddOrSetValue(kind, sent);
  m_Log("TInfoClientProcessor.SendGenerateToken: Sent={} Type={}", BoolToStr(sent), TokenTypeToStr(kind));
}

void TInfoClientProcessor::ProcessGenerateToken(TByteReader& in) {
  int result = -1;
  std::string error;
  TEncryptedString token;
  if (const auto status = in.Byte(); status == 0) {
    result = in.Byte();
    error = in.Text(AnsiStr16);
    token.ReadBuffer2(in);
    m_Log("TInfoClientProcessor.ProcessGenerateToken: [NewToken] | Type={} Len={}", TokenTypeToStr({}),
          token.TextLength());
  }
  if (m_lstGenerateToken.IsEmpty()) {
    return AppendLogError("TInfoClientProcessor.ProcessGenerateToken: Unexpected token | Result={} Error=\"{}\"",
                          result, error);
  }

  const auto kind = m_lstGenerateToken.At(0).first;
  m_lstGenerateToken.RemoveStable(kind);
  if (result != 0) {
    ++m_nFailGenerateTokenCount;
    return AppendLogError("TInfoClientProcessor.ProcessGenerateToken: Failed to create token | Result={} Error=\"{}\"",
                          result, error);
  }
  if (kind == lttJWTToken) AdoptJWTToken(token);
  if (!m_lstGenerateToken.IsEmpty()) SendGenerateToken(m_lstGenerateToken.At(0).first);
  m_nFailGenerateTokenCount = 0;
}

void TInfoClientProcessor::AdoptJWTToken(const TEncryptedString& token) {
  // Before the token is stored: the first token of a session is not renewed, and the server counts on that.
  StartJWTRefreshTimer();
  auto text = token.GetText();
  SafePostMessage(g_LoginManagerHandle, WM_NEW_TOKEN, text, lttJWTToken);
  m_LoginRec.SetToken(lttJWTToken, text);
  if (auto* hub = g_DataFeeder.load()) hub->NewToken(text, lttJWTToken);
  SecureWipe(text);
}

void TInfoClientProcessor::StartJWTRefreshTimer() {
  if (!m_LoginRec.HasToken(lttJWTToken)) return m_tmrJWTRefresh.SetEnabled(false);
  m_dtJWTExpire = IncMinute(GetServerDateTime(), c_nJWTLifeMinutes);
  m_tmrJWTRefresh.Restart(c_nJWTCheckInterval);
}

void TInfoClientProcessor::OnJWTRefreshTimer() {
  const auto now = GetServerDateTime();
  if (now >= m_dtJWTExpire) return m_tmrJWTRefresh.SetEnabled(false);
  if (MinutesBetween(now, m_dtJWTExpire) > c_nJWTRenewalMinutes) return;
  m_tmrJWTRefresh.SetInterval(c_nJWTRetryInterval);
  SendGenerateToken(lttJWTToken);
}

void TInfoClientProcessor::SendChangePassword(TChangePasswordRequest& request) {
  auto frame = BuildInfoFrame(TInfoRequest::ChangePassword, [&](TByteWriter& out) {
    WritePasswordRequestHead(out, request);
    request.OldHashedPassword.WriteBuffer2(out);
    request.NewHashedPassword.WriteBuffer2(out);
    WriteClientIdentity(out);
    out.Byte(c_nInfoProtocolVersion);
    out.Byte(0);
    out.Int32(Ord(request.OldHashType));
    out.Int32(Ord(request.NewHashType));
    request.OldHashParam.WriteBuffer2(out);
    request.NewHashParam.WriteBuffer2(out);
    out.Byte(c_nProductFamily);
  });
  SendMessageToServer(frame);
  SecureWipe(frame);
  m_Log("TInfoClientProcessor.SendChangePassword : Enviou ao servidor pedido de changepassword");
}

void TInfoClientProcessor::SendRecoverPassword(TRecoverPasswordRequest& request) {
  constexpr auto platform = TClientPlatform::cpDesktop;
  SendFrame(TInfoRequest::RecoverPassword, [&](TByteWriter& out) {
    WritePasswordRequestHead(out, request);
    out.Byte(0);
    request.ConfirmationEmail.WriteBuffer2(out);
    WriteClientIdentity(out);
    out.Write(platform);
  });
  m_Log("TInfoClientProcessor.SendRecoverPassword: Product={} AccessType={}", ProductEditionToStr(c_nProductCode),
        ClientPlatformToStr(platform));
}

void TInfoClientProcessor::SendWaitingPasswordRequest() {
  const auto request = std::move(m_WaitingPasswordRequest);
  if (auto* recovery = dynamic_cast<TRecoverPasswordRequest*>(request.get())) SendRecoverPassword(*recovery);
  if (auto* change = dynamic_cast<TChangePasswordRequest*>(request.get())) SendChangePassword(*change);
}

TChangePasswordRequest* TInfoClientProcessor::WaitingPasswordChange() const {
  return dynamic_cast<TChangePasswordRequest*>(m_WaitingPasswordRequest.get());
}

void TInfoClientProcessor::ProcessPasswordChangeResult(TByteReader& in) {
  TPasswordResult result{.LoginResult = in.Read<TLoginResultCode>(), .strMessage = in.Text(AnsiStr16)};

  auto* waiting = WaitingPasswordChange();
  if (waiting && result.LoginResult == TLoginResultCode::actWrongAlgo) {
    if (auto retry = WithAnnouncedHashes(*waiting, in); !SameHashes(retry, *waiting)) {
      retry.OldHashedPassword = HashPassword(retry.OldHashType, retry.OldPlainTextPassword);
      retry.NewHashedPassword = HashPassword(retry.NewHashType, retry.NewPlainTextPassword);
      *waiting = retry;
      return SendChangePassword(*waiting);
    }
  }
  if (const TWindowHandle window = g_LoginManagerHandle; window != NoWindow) {
    SafePostMessage(window, WM_CHANGE_PASS_RESULT, std::move(result));
    m_WaitingPasswordRequest.reset();
  }
}

void TInfoClientProcessor::ProcessPasswordRecoverResult(TByteReader& in) {
  LoginInfoType result{.LoginResult = in.Read<TLoginResultCode>(), .strMessage = in.Text(Str16)};
  if (const TWindowHandle window = g_LoginManagerHandle; window != NoWindow) {
    SafePostMessage(window, WM_RECOVER_PASS_RESULT, std::move(result));
  }
  m_WaitingPasswordRequest.reset();
}

void TInfoClientProcessor::RequestPasswordRules() {
  if (!IsSocketConnected()) return SafePostMessage(g_LoginManagerHandle, WM_PASSWORD_RULES_RESPONSE);
  const bool sent = SendFrame(TInfoRequest::PasswordRules, [](TByteWriter& out) {
    out.Byte(c_nInfoProtocolVersion);
    WriteReservedText(out);
    WriteReservedText(out);
    out.Byte(c_nProductCode);
    out.Byte(c_nProductFamily);
    out.Int32(0);
  });
  m_Log("TInfoClientProcessor.RequestPasswordRules: Sent={}", BoolToStr(sent));
}

void TInfoClientProcessor::ProcessPasswordRules(TByteReader& in) {
  if (const auto status = in.Byte(); status != 0) {
    return SafePostMessage(g_LoginManagerHandle, WM_PASSWORD_RULES_RESPONSE);
  }
  TPasswordRules rules{.MinLength = in.Int32(),
                       .MinDigits = in.Int32(),
                       .MinUpperCase = in.Int32(),
                       .MinLowerCase = in.Int32(),
                       .MinSpecialChar = in.Int32(),
                       .HashType = in.Read<TPasswordHashType>()};
  rules.HashParam.ReadBuffer2(in);
  SafePostMessage(g_LoginManagerHandle, WM_PASSWORD_RULES_RESPONSE, std::move(rules));
}

// The answer is a JSON object in Base64.
void TInfoClientProcessor::ProcessSSOToken(TByteReader& in) {
  in.Skip(2);
  const auto encoded = in.Text(Utf8Str16);
  if (encoded.empty()) return FailSSOToken("NoDATA");

  const auto bytes = TryBase64Decode(encoded).value_or(TBytes());
  const auto value = nlohmann::json::parse(SanitizeUtf8(AsChars(bytes)), nullptr, /*allow_exceptions=*/false);
  const auto* answer = TryGetJSONObject(value);
  if (!answer) return FailSSOToken("NoJSON");

  if (answer->contains("token")) {
    auto token = MemberText(*answer, "token");
    m_Log("TInfoClientProcessor.ProcessSSOToken : Length={}", Utf16Length(token));
    return ParseSSOToken(std::move(token));
  }
  if (!answer->contains("error")) return FailSSOToken("NoToken");
  const auto errorID = TryGetJSONInteger(*answer, "error_id").value_or(-1);
  FailSSOToken(fmt::format("ErrorID={} | Error={} | ErrorDesc={}", errorID, MemberText(*answer, "error"),
                           MemberText(*answer, "error_description")),
               errorID);
}

void TInfoClientProcessor::ParseSSOToken(std::string token) {
  const TWindowHandle window = g_LoginWindowHandle;
  if (window == NoWindow) return AppendLogError("TInfoClientProcessor.ParseSSOToken : NoLoginForm");
  SafePostMessage(window, WM_SSO_PROCESS_TOKEN, std::move(token));
  m_Log("TInfoClientProcessor.ParseSSOToken : SentToMain");
}

void TInfoClientProcessor::FailSSOToken(std::string_view reason, std::int32_t errorID) {
  AppendLogError("TInfoClientProcessor.ProcessSSOToken : {}", reason);
  const TWindowHandle window = g_LoginWindowHandle;
  if (window == NoWindow) return;
  m_bHardLogout = true;
  SafePostMessage(window, WM_SSO_PROCESS_TOKEN_ERROR, errorID);
}

void TInfoClientProcessor::VoskMigrateAccount(std::int32_t nBrokerID, const std::string& strLogin,
                                              const std::string& strPassword, std::int64_t nRequestID) {
  if (CanSendMessage()) return m_ShopDecoder.VoskMigrateAccount(nBrokerID, strLogin, strPassword, nRequestID);
  if (const TWindowHandle window = g_ApiResultsWindowHandle; window != NoWindow) {
    SafePostMessage(window, WM_VOSK_MIGRATE_ACCOUNT_RETURN,
                    TVoskMigrateAccountResult{.nRequestID = nRequestID, .nResult = -1});
  }
  m_Log("TInfoClientProcessor.VoskMigrateAccount: [Failed] | RequestID={}{}", nRequestID, GetStatusText());
}

void TInfoClientProcessor::ProcessLoginCountMessage(TByteReader& in) {
  in.Skip(1);
  TLoginCount count{.nLoginCount = in.Byte()};
  std::string names;
  for (const auto code : in.Bytes(count.nLoginCount)) {
    names += " " + LoginPlatformToStr(count.arPlatforms.emplace_back(TClientPlatform{code}));
  }
  count.strHostNames = in.Text(Str16);
  m_Log("TInfoClientProcessor.ProcessLoginCountMessage:  Count={}{}", count.nLoginCount, names);
  if (const auto window = GetProfileManagerHandle(); window != NoWindow) {
    SafePostMessage(window, WM_LOGIN_COUNT, std::move(count));
  }
}

}  // namespace velmar

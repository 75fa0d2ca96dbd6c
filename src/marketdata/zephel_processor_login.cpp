// The key exchange and the login. The connection itself is plain TCP, so the login is encrypted on its own, under the
// public key that the server sends. Nothing vouches for that key: the protocol has no means to.

#include <fmt/format.h>

#include <array>

#include "core/byte_writer.h"
#include "core/mailboxes.h"
#include "core/translator.h"
#include "logging/silent_error.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_messages.h"
#include "marketdata/zephel_processor.h"
#include "model/ports/calc_daemon.h"
#include "model/ports/data_manager.h"
#include "net/connection_utils.h"
#include "net/login/login_validation.h"
#include "net/openssl_wrapper.h"
#include "platform/crypto.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TKeyExchangeMode;
using enum TLoginResultCode;
using enum TLoginTokenType;
using enum TLoginType;

constexpr int c_nKeyBits = 2048;
constexpr std::int32_t c_nMaxExchangeAttempts = 2;
constexpr std::size_t c_nTagSize = 16;
constexpr std::uint8_t c_nLoginProtocol = 23;
constexpr std::size_t c_nMaxLoginSize = 4001;
constexpr std::size_t c_nLoginSizeWithoutTexts = 27;
constexpr std::size_t c_nMaxComputerName = 254;

// Holds secret bytes, and wipes them however its scope ends.
template <class T>
struct TWiped {
  T Value{};
  ~TWiped() { SecureWipe(Value); }
};

struct TLoginFields {
  const TLoginRec& Login;
  BrivantoServiceType nstService;
  bool bHardLogin;
  std::string_view strSecret;
  std::optional<std::string_view> strToken;
  std::string strComputerName = ShortHostName();
  std::string strMac = MacAddress();

  static std::string ShortHostName() {
    const auto host = HostName();
    return LeftStr(host.substr(0, host.find('.')), c_nMaxComputerName);
  }

  // Never less than what Write produces.
  std::size_t EstimatedSize() const {
    const auto& user = Login.LoginType == nltSSOToken ? Login.strTokenSSO : Login.strLogin;
    return c_nLoginSizeWithoutTexts + strComputerName.size() + user.TextLength() + strSecret.size() + strMac.size() +
           strToken.value_or("").size();
  }

  void WriteCredentials(TByteWriter& out) const {
    if (Login.LoginType == nltSSOToken) {
      out.Write(Login.LoginType);
      Login.strTokenSSO.WriteBuffer2(out);
    } else if (!Login.strLogin.IsEmpty()) {
      out.Write(Login.LoginType);
      Login.strLogin.WriteBuffer2(out);
      out.Text(strSecret, LowByteStr16);
    }
  }

  void Write(TByteWriter& out) const {
    out.Byte(STX);
    out.Write(TZephelRequest::zrLogin);
    out.Word(0);
    out.Write(TCustomClientProcessor::GetClientVersionBytes());
    out.Text(strComputerName, LowByteStr8);
    out.Write(CurrentLanguage());
    out.Byte(c_nLoginProtocol);
    out.Boolean(bHardLogin);
    WriteCredentials(out);
    out.Text(strMac, LowByteStr8);
    out.Write(Login.Platform);
    out.UInt32(CurrentProcessId());
    out.Write(nstService);
    if (strToken) out.Text(*strToken, LowByteStr16);
    out.Byte(ETX);
    out.At(2).Word(out.Position());
  }
};

}  // namespace

void TZephelClientProcessor::StartLogin(std::string_view sender) {
  try {
    RequestServerKey();
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, fmt::format("TZephelClientProcessor.StartLogin: [{}] | Message=\"{}\"",
                                                        ExceptionClassName(error), error.what()));
    HandleErrorRSAExchange();
  }
  if (m_nEncryptExchangeAttempts >= c_nMaxExchangeAttempts) HandleErrorRSAExchange();
  // With both keys in use, the login follows the server's certificate.
  if (m_RSAAlgorithm < ClientRSA2048ServerRSA2048) DoLogIn(sender);
}

void TZephelClientProcessor::RequestServerKey() {
  if (!m_ClientPublicKey.empty()) return SendZephelRSAKeyRequest();

  ClearEncryptionKeys();
  auto keys = TOpenSSLWrapper::GenerateRSAKeyPair(c_nKeyBits);
  if (!keys) {
    ++m_nEncryptExchangeAttempts;
    return m_Log("TZephelClientProcessor.StartLogin: RSA Token creation failed.");
  }
  m_ClientPublicKey = std::move(keys->PublicKey);
  m_ClientPrivateKey = std::move(keys->PrivateKey);
  if (m_nEncryptExchangeAttempts >= c_nMaxExchangeAttempts) {
    HandleErrorRSAExchange();
    return m_Log("TZephelClientProcessor.StartLogin: RSA Token creating limit reached.");
  }
  SendZephelRSAKeyRequest();
  m_Log("TZephelClientProcessor.StartLogin: RSA Token created.");
}

void TZephelClientProcessor::SendZephelRSAKeyRequest() {
  const bool sent = SendRequest(BuildKeyRequest(m_RSAAlgorithm, Ord(CurrentLanguage()), AsChars(m_ClientPublicKey)));
  m_Log("TZephelClientProcessor.SendZephelRSAKeyRequest: {}", sent ? "New RSA Key Sent." : "Error on New RSA Key.");
}

void TZephelClientProcessor::ProcessExchangeCertificate(TByteSpan frame) {
  constexpr std::string_view operation = "TZephelClientProcessor.ProcessExchangeCertificate";
  TByteReader in(Payload(frame));
  const auto version = in.Byte();
  const auto status = in.Read<TUpdateStatus>();
  const auto message = in.Text(AnsiStr16);
  m_strServerPublicKey = in.Text(AnsiStr16);
  m_bEncryptExchangeSuccess = IsUpdateStatusAcceptable(status);
  m_Log("{}: Success={} Version={} Message={}", operation, BoolToStr(m_bEncryptExchangeSuccess), version, message);

  if (m_bEncryptExchangeSuccess) {
    m_bHasNewEncryptedKey = true;
    return DoLogIn(fmt::format("{} [{}]", operation, UpdateStatusToString(status)));
  }
  if (!IsDowngradeRequired(status)) return;
  // In a lower mode the login goes out unencrypted.
  m_Log("{}: [Error] | Algorithm={}", operation, KeyExchangeModeToString(m_RSAAlgorithm));
  if (CanDowngradeKeyExchange(m_RSAAlgorithm)) m_RSAAlgorithm = static_cast<TKeyExchangeMode>(Ord(m_RSAAlgorithm) - 1);
  m_RSAAlgorithm == ClientNoneServerNone ? HandleErrorRSAExchange() : SendZephelRSAKeyRequest();
}

bool TZephelClientProcessor::HasLogin() const {
  if (m_LoginRec.strLogin.IsEmpty()) return !m_LoginRec.strTokenSSO.IsEmpty();
  return !m_LoginRec.HashedPassword.IsEmpty() || m_LoginRec.HasToken(lttJWTToken);
}

void TZephelClientProcessor::DoLogIn(std::string_view sender) {
  const bool expired = m_LoginRec.IsTokenExpired();
  m_Log("TZephelClientProcessor.DoLogIn: Sender={} Expired={} HasLogin={} Logged={} QuasiLogged={} Logging={} {}",
        sender, BoolToStr(expired), BoolToStr(HasLogin()), BoolToStr(m_bLogged), BoolToStr(m_bQuasiLogged),
        BoolToStr(m_bLogging), GetLoginLogText());
  if (HasLogin() && !expired) {
    SendLoginMessage();
    return;
  }
  m_bLogged = false;
  m_bQuasiLogged = false;
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedNotLogged, "TZephelClientProcessor.DoLogIn",
                                        m_Client);
}

// Brings the user name to its normal form. False when there is nothing to log in with.
bool TZephelClientProcessor::PrepareCredentials() {
  if (m_LoginRec.strLogin.IsEmpty() && m_LoginRec.strTokenSSO.IsEmpty()) {
    m_Log("TZephelClientProcessor.SendLoginMessage NoCredentials LoginType={}", LoginTypeToStr(m_LoginRec.LoginType));
    return false;
  }
  if (!IsOneOf(m_LoginRec.LoginType, nltEmail, nltDocument, nltUnknown)) return true;
  const auto validation = SanitizeAndValidateLogin(m_LoginRec.strLogin.GetText());
  if (validation.lveError != TLoginValidationError::lveNone) {
    m_Log("TZephelClientProcessor.SendLoginMessage InvalidLogin Error={}", Ord(validation.lveError));
    return false;
  }
  m_LoginRec.strLogin.SetText(validation.strSanitized);
  m_LoginRec.SetLoginType(validation.LoginType);
  return true;
}

std::string TZephelClientProcessor::LoginSecret() const {
  const auto type = m_LoginRec.LoginType;
  if (m_Client.HasTokenSupport()) return type == nltJWTToken ? m_LoginRec.GetToken() : "";
  if (IsOneOf(type, nltAppleToken, nltFacebookToken, nltGoogleToken)) return m_LoginRec.GetToken(lttSocialToken);
  return m_LoginRec.HashedPassword.GetText();
}

bool TZephelClientProcessor::SendLoginMessage() {
  if (CanSendMessage()) {
    AppendLogError("TZephelClientProcessor.SendLoginMessage : Already Connected and Logged HasNewEncryptedKey={}",
                   BoolToStr(m_bHasNewEncryptedKey));
    return false;
  }
  m_bHasNewEncryptedKey = false;
  if (!PrepareCredentials()) return false;

  const bool sendsToken = m_Client.HasTokenSupport() && m_LoginRec.LoginType != nltJWTToken;
  TWiped<std::string> token{sendsToken ? m_LoginRec.GetToken(lttSocialToken) : ""};
  TWiped<std::string> secret{LoginSecret()};
  TLoginFields fields{m_LoginRec, m_nstService, m_bHardLogin, secret.Value};
  if (sendsToken) fields.strToken = token.Value;
  if (fields.EstimatedSize() > c_nMaxLoginSize) {
    m_Log("TZephelClientProcessor.SendLoginMessage: Length ({}) > Buffer ({}) |{}", fields.EstimatedSize(),
          c_nMaxLoginSize, GetLoginLogText());
    return false;
  }

  m_bLogging = true;
  TWiped<std::array<std::uint8_t, c_nMaxLoginSize>> buffer;
  TByteWriter out(buffer.Value);
  fields.Write(out);
  return SendLoginFrame(out.Written());
}

bool TZephelClientProcessor::SendLoginFrame(TByteSpan plainFrame) {
  constexpr std::string_view operation = "TZephelClientProcessor.SendLoginMessage";
  const bool encrypts = m_RSAAlgorithm >= ClientRSA2048ServerRSA2048;
  if (encrypts && (!m_bEncryptExchangeSuccess || m_strServerPublicKey.empty())) {
    m_Log("{}: Failure on login. Algorithm: {} Encrypt Exchange: {} Key Len: {}", operation,
          KeyExchangeModeToString(m_RSAAlgorithm), BoolToStr(m_bEncryptExchangeSuccess), m_strServerPublicKey.size());
    return false;
  }
  const bool sent = encrypts ? SendRequest(BuildEncryptedLogin(plainFrame)) : SendMessageToServer(plainFrame);
  if (sent) {
    m_Log("{}: UseToken={} |{} AccessType={}", operation, BoolToStr(m_Client.HasTokenSupport()), GetLoginLogText(),
          ClientPlatformToStr(m_LoginRec.Platform));
  } else {
    m_Log("{}: Not Sent | HardLogin={}", operation, BoolToStr(m_bHardLogin));
  }
  return sent;
}

TRequestFrame TZephelClientProcessor::BuildEncryptedLogin(TByteSpan plainFrame) const {
  TWiped<TBytes> key{TOpenSSLWrapper::GenerateRandomKey()};
  const auto iv = TOpenSSLWrapper::GenerateRandomKey();
  return BuildEncryptedLoginFrame(TOpenSSLWrapper::AesEncrypt(Payload(plainFrame), key.Value, iv, c_nTagSize),
                                  TOpenSSLWrapper::EncryptWithRSA(AsBytes(m_strServerPublicKey), key.Value), iv);
}

void TZephelClientProcessor::ProcessLoginResult(TByteSpan frame) {
  const auto result = TByteReader(Payload(frame, 2)).Read<TLoginResultCode>();
  m_bLogging = false;
  LogLoginResult("Start", result);
  if (result == actOK) {
    AcceptLogin();
  } else if (IsOneOf(result, actInvalidToken, actWrongToken)) {
    HandleLoginResultWrongToken();
  } else {
    RefuseLogin(result);
  }
  m_actLastLoginResult = result;
  LogLoginResult("End", result);
}

void TZephelClientProcessor::AcceptLogin() {
  m_bLogged = m_bQuasiLogged = m_bWasLogged = true;
  m_bHardLogout = m_bHardLogin = m_bHasNewToken = false;
  m_nWrongTokenAttempts = 0;
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedLogged,
                                        "TZephelClientProcessor.ProcessLoginResult", m_Client);
  auto* data = g_DataManager.load();
  if (auto* calc = data ? data->GetCalcDaemon() : nullptr) {
    calc->StartDataRequest(m_nstService, m_Client.Exchanges(), false);
  }
  UpdateHandles();
}

void TZephelClientProcessor::RefuseLogin(TLoginResultCode result) {
  m_bLogged = false;
  m_bQuasiLogged = result == actExpiredPass;
  FreeHistoricLists();
  ResetProtocolAssets();
  m_bHardLogout = true;
  SafePostMessage(g_LoginManagerHandle, WM_LOGIN_FAIL, FillLoginResultState(result));
  m_bWasLogged = false;
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedNotLogged,
                                        "TZephelClientProcessor.ProcessLoginResult", m_Client);
}

void TZephelClientProcessor::LogLoginResult(std::string_view stage, TLoginResultCode result) const {
  m_Log(
      "TZephelClientProcessor.ProcessLoginResult: {} | LoginResult={} WrongTokenAtt={} WasLogged={} Logged={} "
      "QuasiLogged={} HardLogout={} HardLogin={} HasTokenSupport={} HasNewToken={}",
      stage, LoginResultToString(result), m_nWrongTokenAttempts, BoolToStr(m_bWasLogged), BoolToStr(m_bLogged),
      BoolToStr(m_bQuasiLogged), BoolToStr(m_bHardLogout), BoolToStr(m_bHardLogin),
      BoolToStr(m_Client.HasTokenSupport()), BoolToStr(m_bHasNewToken));
}

void TZephelClientProcessor::ProcessHardlogout(TByteSpan frame) {
  TByteReader in(Payload(frame));
  in.Skip(1);
  THardLogoutRec logout = ReadHardLogout(in, m_nstService, GetClientIndex());
  m_Log("TZephelClientProcessor.ProcessHardlogout : HardLogoutResult={} Message={}",
        LoginResultToString(logout.actResult), logout.strMessage);
  m_bHardLogout = true;
  SafePostMessage(g_LoginManagerHandle, WM_HARD_LOGOUT, std::move(logout));
}

}  // namespace velmar

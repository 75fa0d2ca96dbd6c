#include "model/session/login_rec.h"

#include <fmt/format.h>

#include "core/log_text.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr TLoginTokenType TokenKindOf(TLoginType type) {
  return type == TLoginType::nltJWTToken ? TLoginTokenType::lttJWTToken : TLoginTokenType::lttSocialToken;
}

bool CanHashWith(TPasswordHashType type) { return IsKnownEnum(type) && type != TPasswordHashType::phtMaster; }

TEncryptedString TLoginRec::*TokenField(TLoginTokenType kind) {
  switch (kind) {
    case TLoginTokenType::lttJWTToken: return &TLoginRec::JWTToken;
    case TLoginTokenType::lttSocialToken: return &TLoginRec::SocialToken;
  }
  throw ERangeError(fmt::format("Unknown token type {}", Ord(kind)));
}

}  // namespace

TLoginType TLoginRec::GetLoginType(std::string_view login) {
  return ContainsStr(login, "@") ? TLoginType::nltEmail : TLoginType::nltDocument;
}

bool TLoginRec::ChangeHashType(TPasswordHashType newType, const TEncryptedString* newParam) {
  bool changed = false;
  if (!PlainTextPassword.IsEmpty() && newType != PasswordHashType && CanHashWith(newType)) {
    auto plain = PlainTextPassword.GetText();
    auto hashed = HashTextByType(newType, plain);
    HashedPassword.SetText(hashed);
    SecureWipe(plain);
    SecureWipe(hashed);
    PasswordHashType = newType;
    changed = true;
  }
  if (newParam && *newParam != PasswordHashParam) {
    PasswordHashParam = *newParam;
    changed = true;
  }
  return changed;
}

void TLoginRec::LoadHashedPassword(TPasswordHashType type, const TEncryptedString& hashed,
                                   const TEncryptedString& param) {
  PasswordHashType = type;
  HashedPassword = hashed;
  PasswordHashParam = param;
}

void TLoginRec::ClearPasswords() {
  HashedPassword.Clear();
  PlainTextPassword.Clear();
}

void TLoginRec::SetToken(TLoginTokenType kind, std::string_view token) {
  GetEncryptedToken(kind).SetText(token);
  if (kind == TLoginTokenType::lttJWTToken) LoginType = TLoginType::nltJWTToken;
}

void TLoginRec::ClearTokens() {
  JWTToken.Clear();
  SocialToken.Clear();
}

TEncryptedString& TLoginRec::GetEncryptedToken(TLoginTokenType kind) { return this->*TokenField(kind); }
const TEncryptedString& TLoginRec::GetEncryptedToken(TLoginTokenType kind) const { return this->*TokenField(kind); }

std::string TLoginRec::GetToken(TLoginType type) const { return GetToken(TokenKindOf(type)); }
bool TLoginRec::HasToken(TLoginType type) const { return HasToken(TokenKindOf(type)); }

bool TLoginRec::TokenEquals(const TLoginRec& other) const {
  return JWTToken == other.JWTToken && SocialToken == other.SocialToken;
}

bool TLoginRec::IsTokenExpired() const {
  return LoginType == TLoginType::nltGoogleToken && CompareDateTime(Now(), dtExpiration) > 0;
}

std::string TLoginRec::ToString() const {
  auto text = fmt::format(
      " LoginType={} UserLen={} SSOTokenLen={} SAMLTokenLen={} Expiration={} Pin2FALen={} Pin2FAResend={}"
      " PasswordLen={} PasswordType={} PasswordParamLen={}",
      LoginTypeToDisplayStr(LoginType), strLogin.TextLength(), strTokenSSO.TextLength(), SAMLToken.TextLength(),
      DateTimeToLogStr(dtExpiration), Utf16Length(str2FAPin), BoolToStr(bReqResendPin), HashedPassword.TextLength(),
      Ord(PasswordHashType), PasswordHashParam.TextLength());
  for (const auto kind : {TLoginTokenType::lttJWTToken, TLoginTokenType::lttSocialToken}) {
    text += fmt::format(" {}Len={}", TokenTypeToStr(kind), GetEncryptedToken(kind).TextLength());
  }
  return text;
}

}  // namespace velmar

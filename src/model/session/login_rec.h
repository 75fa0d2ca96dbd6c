// Everything that a login is made with. A plain value without a lock: the hub and each client keep their own copy.
#pragma once

#include <string>
#include <string_view>

#include "core/password_hash.h"
#include "core/service_codes.h"
#include "model/session/encrypted_string.h"
#include "platform/date_time.h"

namespace velmar {

// How a password is hashed until a server asks for something else.
inline constexpr TPasswordHashType c_DefaultPasswordHashType = TPasswordHashType::phtSHA1Upper;

struct TLoginRec {
  TLoginType LoginType = TLoginType::nltUnknown;
  TEncryptedString strLogin;
  TEncryptedString HashedPassword;  // the form that servers receive
  TPasswordHashType PasswordHashType = c_DefaultPasswordHashType;
  TEncryptedString PasswordHashParam;  // as the server gave it
  TEncryptedString PlainTextPassword;  // kept so that it can be hashed again in another way
  TEncryptedString SAMLToken;
  TEncryptedString strTokenSSO;
  TEncryptedString JWTToken;
  TEncryptedString SocialToken;
  std::string strIDToken;
  TDateTime dtExpiration = 0;  // of the current token, in local time
  std::string str2FAPin;
  bool bReqResendPin = false;
  TClientPlatform Platform = TClientPlatform::cpDesktop;
  std::string strSAMLRequestID;
  std::string strSAMLRedirectURL;

  // An e-mail address when the text holds an "@", else a document number.
  static TLoginType GetLoginType(std::string_view login);

  void SetLoginType(TLoginType type) { LoginType = type; }

  // Hashes the plain password anew, where that is possible, and takes the parameter. True when either changed.
  bool ChangeHashType(TPasswordHashType newType, const TEncryptedString* newParam = nullptr);
  void LoadHashedPassword(TPasswordHashType type, const TEncryptedString& hashed, const TEncryptedString& param);
  void ClearPasswords();

  // A JWT token also makes this a JWT login. A kind that is neither of the two is an ERangeError, here and below.
  void SetToken(TLoginTokenType kind, std::string_view token);
  void ClearToken(TLoginTokenType kind) { GetEncryptedToken(kind).Clear(); }
  void ClearTokens();
  TEncryptedString& GetEncryptedToken(TLoginTokenType kind);
  const TEncryptedString& GetEncryptedToken(TLoginTokenType kind) const;
  std::string GetToken(TLoginTokenType kind) const { return GetEncryptedToken(kind).GetText(); }
  bool HasToken(TLoginTokenType kind) const { return !GetEncryptedToken(kind).IsEmpty(); }

  // A JWT login uses the JWT token, and every other the social one.
  std::string GetToken(TLoginType type) const;
  bool HasToken(TLoginType type) const;
  std::string GetToken() const { return GetToken(LoginType); }

  bool TokenEquals(const TLoginRec& other) const;
  // Only Google tokens expire.
  bool IsTokenExpired() const;

  // For logs: shows the lengths of the secrets, never their texts.
  std::string ToString() const;
};

}  // namespace velmar

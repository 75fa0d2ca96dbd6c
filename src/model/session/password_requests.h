// The server's password policy, and the requests to change or recover a password. Their secrets wipe themselves.
// A request belongs to the Info connection from its hand-over until it is answered or replaced.
#pragma once

#include <cstdint>

#include "core/enum_names.h"
#include "model/session/login_rec.h"

namespace velmar {

struct TPasswordRules {
  std::int32_t MinLength = 8;
  std::int32_t MinDigits = 1;
  std::int32_t MinUpperCase = 1;
  std::int32_t MinLowerCase = 1;
  std::int32_t MinSpecialChar = 1;
  // What a new password is to be sent with.
  TPasswordHashType HashType = c_DefaultPasswordHashType;
  TEncryptedString HashParam;
};

VELMAR_ENUM(TPasswordRequestType, std::uint8_t, prtChangePassword, prtRequestPassword);

struct TCustomPasswordRequest {
  virtual ~TCustomPasswordRequest() = default;
  virtual TPasswordRequestType RequestType() const = 0;

  TLoginType LoginType = TLoginType::nltEmail;
  TEncryptedString Login;
};

struct TChangePasswordRequest final : TCustomPasswordRequest {
  TPasswordRequestType RequestType() const override { return TPasswordRequestType::prtChangePassword; }

  TEncryptedString OldHashedPassword;
  TEncryptedString NewHashedPassword;
  TPasswordHashType OldHashType = c_DefaultPasswordHashType;
  TPasswordHashType NewHashType = c_DefaultPasswordHashType;
  TEncryptedString OldHashParam;
  TEncryptedString NewHashParam;
  // Kept so that both can be hashed again when the server names other hash types.
  TEncryptedString OldPlainTextPassword;
  TEncryptedString NewPlainTextPassword;
};

struct TRecoverPasswordRequest final : TCustomPasswordRequest {
  TPasswordRequestType RequestType() const override { return TPasswordRequestType::prtRequestPassword; }

  TEncryptedString ConfirmationEmail;  // where the new password is sent
};

}  // namespace velmar

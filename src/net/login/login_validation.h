// The check and normal form of a login text. Usable from any thread; nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/enum_names.h"
#include "core/service_codes.h"

namespace velmar {

VELMAR_ENUM(TLoginValidationError, std::uint8_t, lveNone, lveEmpty, lveInvalidDocumento, lveInvalidEmail);

struct TLoginValidationResult {
  std::string strSanitized;  // an e-mail address in lower case, or the digits of a CPF or CNPJ
  TLoginType LoginType = TLoginType::nltUnknown;
  TLoginValidationError lveError = TLoginValidationError::lveNone;
};

TLoginValidationResult SanitizeAndValidateLogin(std::string_view login);
TLoginType LoginTypeOfText(std::string_view login);

}  // namespace velmar

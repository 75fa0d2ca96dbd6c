#include "model/session/login_types.h"

namespace velmar {

std::string LoginResultToString(TLoginResultCode code) {
  const bool named = IsKnownEnum(code) && !IsOneOf(code, TLoginResultCode::actInvalidCode, TLoginResultCode::actNone);
  return named ? *EnumStem(code) : std::to_string(Ord(code));
}

std::string LogoutResultToString(std::uint8_t reason) {
  switch (reason) {
    case 0: return "Success";
    case 4: return "Error";
    default: return "Unknown";
  }
}

std::string LogRequestTypeToString(TLogRequestType type) { return EnumStem(type).value_or(EnumName(type)); }

}  // namespace velmar

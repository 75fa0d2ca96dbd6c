#include "model/session/login_types.h"

#include "core/byte_reader.h"
#include "core/text_form.h"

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

THardLogoutRec ReadHardLogout(TByteReader& in, BrivantoServiceType service, std::int32_t clientIndex) {
  return {.nstService = service,
          .nClientIndex = clientIndex,
          .actResult = in.Read<TLoginResultCode>(),
          .strMessage = in.Text(AnsiStr16),
          .atActionType = in.ReadOr<std::uint8_t>(0),
          .mtMessageType = in.ReadOr<std::uint8_t>(0)};
}

std::string LogRequestTypeToString(TLogRequestType type) { return EnumStem(type).value_or(EnumName(type)); }

}  // namespace velmar

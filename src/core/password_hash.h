// The forms in which a login sends a password. The server names the form, so these are wire values. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/enum_names.h"
#include "platform/exceptions.h"

namespace velmar {

VELMAR_EXCEPTION(ENotSupportedException, Exception);

VELMAR_ENUM(TPasswordHashType, std::uint8_t, phtPlainText, phtSHA1Upper, phtSHA512, phtMaster, phtVosk, phtSHA256,
            phtSHA1);

std::string PasswordHashTypeToStr(TPasswordHashType type);

// Looks only at the type's low seven bits. Throws ENotSupportedException for phtMaster and for unknown types.
std::string HashTextByType(TPasswordHashType type, std::string_view text);

// The hash of phtVosk: eight lower-case hexadecimal digits.
std::string SaltedTextHash(std::string_view text);

}  // namespace velmar

// The kind of proxy that a server connection goes through.
#pragma once

#include <cstdint>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TProxyConnectionType, std::uint8_t, pcNone, pcHTTP, pcSocks);

}  // namespace velmar

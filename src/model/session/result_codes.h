// The BV_... result codes of the public header, for the layers that produce or log them. Usable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "velmar/velmar.h"

namespace velmar {

// The code's name, or its signed decimal value when it has none.
std::string ResultCodeToString(std::int32_t code);

}  // namespace velmar

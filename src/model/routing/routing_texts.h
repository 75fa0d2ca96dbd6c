// The user texts about routing passwords and positions. Usable from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/translator.h"

namespace velmar {

// The keys are those of resources/translations/RoteamentoConstantsU.txt. The text lives as long as the process.
inline const std::string& RoutingConstantText(std::string_view key) { return Translate("RoteamentoConstantsU", key); }

}  // namespace velmar

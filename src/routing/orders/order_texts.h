// The texts of the order module, in the user's language: the order's creation and the messages that its events set.
#pragma once

#include <string>
#include <string_view>

#include "core/translator.h"

namespace velmar {

inline const std::string& OrderText(std::string_view key) { return Translate("RoteamentoOrderU", key); }

}  // namespace velmar

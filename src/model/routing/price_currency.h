// The currency of an account or amount: the byte that CurrencyToStr names.
#pragma once

#include <cstdint>

namespace velmar {

using TPriceCurrency = std::uint8_t;

}  // namespace velmar

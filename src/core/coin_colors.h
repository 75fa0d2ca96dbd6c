// Display colours of crypto and national currencies. Pure.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmar {

// The colour, as 0xBBGGRR, of the first known symbol that occurs anywhere in the name; grey without one.
std::uint32_t GetCriptoCoinColor(std::string_view name);

}  // namespace velmar

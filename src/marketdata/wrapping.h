// Sums and products of values from the wire, which wrap as the server's do.
#pragma once

#include <concepts>
#include <cstdint>

namespace velmar {

template <std::integral T>
constexpr T WrappingAdd(T value, std::int64_t difference) {
  return static_cast<T>(static_cast<std::uint64_t>(value) + static_cast<std::uint64_t>(difference));
}

constexpr std::int64_t WrappingMultiply(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

}  // namespace velmar

#include "platform/hashes.h"

#include <array>
#include <bit>
#include <cstring>

#include "platform/encodings.h"

namespace velmar {
namespace {

using TState = std::array<std::uint32_t, 3>;

void Absorb(TState& state, TByteSpan block) {
  TState words{};
  std::memcpy(words.data(), block.data(), block.size());
  for (std::size_t i = 0; i < state.size(); ++i) state[i] += words[i];
}

void Mix(TState& state) {
  auto& [a, b, c] = state;
  const auto step = [](std::uint32_t& x, std::uint32_t& y, std::uint32_t z, int bits) {
    x = (x - y) ^ std::rotl(y, bits);
    y += z;
  };
  step(a, c, b, 4);
  step(b, a, c, 6);
  step(c, b, a, 8);
  step(a, c, b, 16);
  step(b, a, c, 19);
  step(c, b, a, 4);
}

std::uint32_t Finish(TState state) {
  auto& [a, b, c] = state;
  const auto step = [](std::uint32_t& x, std::uint32_t y, int bits) { x = (x ^ y) - std::rotl(y, bits); };
  step(c, b, 14);
  step(a, c, 11);
  step(b, a, 25);
  step(c, b, 16);
  step(a, c, 4);
  step(b, a, 14);
  step(c, b, 24);
  return c;
}

std::int32_t HashUnits(std::u16string_view units, std::uint32_t seed) {
  return Lookup3({reinterpret_cast<const std::uint8_t*>(units.data()), units.size() * sizeof(char16_t)}, seed);
}

}  // namespace

std::int32_t Lookup3(TByteSpan bytes, std::uint32_t seed) {
  const std::uint32_t initial = 0xDEADBEEF + static_cast<std::uint32_t>(bytes.size()) + seed;
  if (bytes.empty()) return static_cast<std::int32_t>(initial);

  TState state = {initial, initial, initial};
  for (; bytes.size() > sizeof state; bytes = bytes.subspan(sizeof state)) {
    Absorb(state, bytes.first(sizeof state));
    Mix(state);
  }
  Absorb(state, bytes);
  return static_cast<std::int32_t>(Finish(state));
}

std::int32_t Lookup3Text(std::string_view text, std::uint32_t seed) {
  // A text never has more UTF-16 units than UTF-8 bytes.
  char16_t units[128];
  if (text.size() > std::size(units)) return HashUnits(Utf8ToUtf16(text), seed);
  std::size_t count = 0;
  ForEachUtf16Unit(text, [&](char16_t unit) { units[count++] = unit; });
  return HashUnits({units, count}, seed);
}

}  // namespace velmar

// Raw bytes: the owning and the viewing type, and views between bytes, texts and plain records.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmar {

using TBytes = std::vector<std::uint8_t>;
using TByteSpan = std::span<const std::uint8_t>;

inline TByteSpan AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsChars(TByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

inline TBytes ToBytes(TByteSpan bytes) { return {bytes.begin(), bytes.end()}; }
inline TBytes ToBytes(std::string_view text) { return ToBytes(AsBytes(text)); }

// The memory of a number or a pointer-free record, padding included.
template <class T>
requires std::is_trivially_copyable_v<T> TByteSpan RecordBytes(const T& record) {
  return {reinterpret_cast<const std::uint8_t*>(&record), sizeof record};
}

}  // namespace velmar

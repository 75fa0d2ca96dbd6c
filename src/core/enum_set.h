// A set of enumerators kept as the bit mask in which it travels: a member's value is its bit number. A plain value.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace velmar {

// Bits without an enumerator are kept. A value too large for the mask is never a member.
template <class E, std::unsigned_integral Mask = std::uint8_t>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> members) {
    for (const E member : members) Include(member);
  }

  static constexpr TEnumSet FromBits(Mask bits) {
    TEnumSet set;
    set.m_nBits = bits;
    return set;
  }

  constexpr Mask Bits() const { return m_nBits; }
  constexpr bool IsEmpty() const { return m_nBits == 0; }
  constexpr bool Contains(E member) const { return (m_nBits & BitOf(member)) != 0; }

  constexpr void Include(E member) { m_nBits |= BitOf(member); }
  constexpr void Exclude(E member) { m_nBits &= static_cast<Mask>(~BitOf(member)); }

  constexpr bool operator==(const TEnumSet&) const = default;

 private:
  static constexpr Mask BitOf(E member) {
    const auto bit = static_cast<std::uint64_t>(member);
    return bit < std::numeric_limits<Mask>::digits ? static_cast<Mask>(Mask{1} << bit) : Mask{0};
  }

  Mask m_nBits = 0;
};

}  // namespace velmar

// Fixed sets of exchange bytes, which classify an exchange with one bit test and no lookup. Usable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace velmar {

// A set of byte values.
class TByteSet {
 public:
  constexpr TByteSet() = default;
  constexpr TByteSet(std::initializer_list<std::uint8_t> members) {
    for (const std::uint8_t member : members) Include(member);
  }

  constexpr bool Contains(std::uint8_t value) const { return (m_arBits[value / 64] & Bit(value)) != 0; }
  constexpr void Include(std::uint8_t value) { m_arBits[value / 64] |= Bit(value); }
  constexpr void Exclude(std::uint8_t value) { m_arBits[value / 64] &= ~Bit(value); }

  friend constexpr bool operator==(const TByteSet&, const TByteSet&) = default;

 private:
  static constexpr std::uint64_t Bit(std::uint8_t value) { return std::uint64_t{1} << (value % 64); }

  std::array<std::uint64_t, 4> m_arBits{};
};

inline constexpr TByteSet CriptoBolsas{12,  13,  14,  16,  '!', '$', '&', '\'', '+', '-', '1', '3', '4', '5', '6',
                                       '7', '8', '9', ';', '=', 'J', 'K', 'L',  'Q', 'S', 'T', 'U', 'Z', '[', 255};
inline constexpr TByteSet CriptoFutureBolsas{12, 14, '3', ';', 'U'};
inline constexpr TByteSet BinanceBolsas{'1', '3', '5', 'Q', 'U'};
inline constexpr TByteSet HarrowenBolsas{12, '+', '6', '7', '8', '9', 'T'};
// The server sends the extended instrument fields for these, and for the crypto exchanges.
inline constexpr TByteSet NewInfoDataBolsas{'O', 'R', '\\', '`', 'b', 'd', 'e', 'h', 'i', 'j', 'u'};
inline constexpr TByteSet MarlowBolsas{'M', 'N', 'O', 'R', 'X', 'Y', '[', '\\', '`', 'b', 'd', 'e',
                                       'g', 'h', 'i', 'j', 'l', 'm', 'n', 't',  'u', 'v', 'w'};
inline constexpr TByteSet InternationalReplayBolsas{15, 'I', 'P', 'g', 'o', 'p', 'q', 'r'};
// Routed, and charged, as exchange 'R'.
inline constexpr TByteSet RoutingRBolsas{'R', '\\', '`'};
inline constexpr TByteSet CMEGroupBolsas{'M', 'l', 'm', 'n'};
// Their volume is multiplied by the contract multiplier.
inline constexpr TByteSet VolumeMultiplierBolsas{'l', 'm', 'n', 'p', 'q', 'r'};
inline constexpr TByteSet DecimalPriceBolsas{'N', 'Y', 't'};
inline constexpr TByteSet ExchangeLimitsBolsas{'N', 'Y', 't'};
inline constexpr TByteSet TunnelBolsas{'N', 'Y', 'c', 't'};
inline constexpr TByteSet CriptoIconBolsas{'M', 'N', 'R', 'Y', '\\', '`', 'b', 'd', 'e', 'g',
                                           'h', 'i', 'j', 'l', 'm',  'n', 't', 'u', 'v', 'w'};
inline constexpr TByteSet NasdaqIconBolsas{'N', 'Y', 't'};

}  // namespace velmar

// Which exchanges, on which feed, a server offers or a login grants. Plain values, used on every thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmar {

// The values of TServerExchangeRec::nFeedType.
inline constexpr std::uint8_t c_nFeedRealTime = 1;
inline constexpr std::uint8_t c_nFeedDelayed = 2;
inline constexpr std::uint8_t c_nFeedBinaryLevel2 = 3;
inline constexpr std::uint8_t c_nFeedBinaryLevel1 = 4;

struct TServerExchangeRec {
  std::uint8_t nExchange = 0;
  std::uint8_t nFeedType = 0;
  std::uint8_t nAssetType = 0;  // 0 when not given

  // Reads "exchange,feed,asset" in decimal. A missing part leaves its field alone; a bad one is an EConvertError.
  void FromString(std::string_view text);
  // Unlike FromString, shows the exchange as its character: "B,1,0".
  std::string ToString() const;

  bool operator==(const TServerExchangeRec&) const = default;
};
static_assert(sizeof(TServerExchangeRec) == 3);

using TServerExchanges = std::vector<TServerExchangeRec>;
using TServerExchangeSpan = std::span<const TServerExchangeRec>;

struct TServerExchangeListRec {
  TServerExchanges arExchanges;
};

std::string ServerExchangesToString(TServerExchangeSpan exchanges);      // "B,1,0;F,1,0"
std::string ServerExchangeNamesToString(TServerExchangeSpan exchanges);  // "B, F"

bool HasServerExchange(TServerExchangeSpan exchanges, std::uint8_t nExchange);
// The first entry of the exchange; its real-time feed when there is none.
TServerExchangeRec FindServerExchange(TServerExchangeSpan exchanges, std::uint8_t nExchange);

// Whether the first entry of the exchange has that feed type.
bool HasExchangeFeedType2(TServerExchangeSpan exchanges, std::uint8_t nExchange);
bool HasExchangeFeedType3(TServerExchangeSpan exchanges, std::uint8_t nExchange);
bool HasExchangeFeedType4(TServerExchangeSpan exchanges, std::uint8_t nExchange);

// An empty list stands for every exchange: it contains any entry, and merging adds nothing to it.
bool ContainsServerExchange(TServerExchangeSpan exchanges, const TServerExchangeRec& entry);
void MergeServerExchanges(TServerExchanges& exchanges, TServerExchangeSpan additions);

// Whether the two lists share an entry.
bool HasAnyServerExchange(TServerExchangeSpan exchanges, TServerExchangeSpan candidates);

}  // namespace velmar

template <>
struct std::hash<velmar::TServerExchangeRec> {
  std::size_t operator()(const velmar::TServerExchangeRec& entry) const noexcept {
    return entry.nExchange << 16 | entry.nFeedType << 8 | entry.nAssetType;
  }
};

// The two forms in which an asset is embedded in a host-interface record. Plain values with a fixed layout.
#pragma once

#include <cstdint>

namespace velmar {

// Borrows its ticker.
struct TAssetIdentifierRec {
  const char16_t* Ticker = nullptr;
  std::uint8_t Exchange = 0;
  std::uint8_t FeedType = 0;
};
static_assert(sizeof(TAssetIdentifierRec) == 2 * sizeof(const char16_t*));

using TTicker = char16_t[50];
using TTickerLength = std::uint8_t;  // 0 to 49

// Carries its ticker inline.
struct TAssetIdentifierIn {
  TTicker Ticker{};
  TTickerLength TickerLength = 0;
  std::uint8_t Exchange = 0;
  std::uint8_t FeedType = 0;
};
static_assert(sizeof(TAssetIdentifierIn) == 104);

}  // namespace velmar

// An asset's name in a log line that its writer formats, the same text as TAssetIdentifier::ToString: the ticker goes
// as a text, which the line copies once, and what follows it, "_B_1", as the two values that it is written from. Any
// thread.
//
//   std::string cut;
//   AppendLogRoteamento("Ticker={}{}", TickerShown(asset, cut), TAssetNameTail(asset));
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "model/market/asset_identifier.h"

namespace velmar {

// The ticker as ToString shows it: its own text, or, when it is cut, the cut text made in `cut`.
std::string_view TickerShown(const TAssetIdentifier& asset, std::string& cut);

class TAssetNameTail {
 public:
  using TLogByValue = void;
  using TLogPlainText = void;  // its formatter writes its text as a string

  explicit TAssetNameTail(const TAssetIdentifier& asset) : m_nBolsa(asset.nBolsa), m_Feed(asset.ftFeed) {}

  // Empty for an asset whose name is its ticker alone.
  std::string Text() const;

 private:
  std::uint8_t m_nBolsa;
  TFeedType m_Feed;
};

}  // namespace velmar

template <>
struct fmt::formatter<velmar::TAssetNameTail> : fmt::formatter<std::string_view> {
  auto format(const velmar::TAssetNameTail& tail, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(tail.Text(), context);
  }
};

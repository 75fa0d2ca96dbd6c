// An asset's name in the logs, the same text as TAssetIdentifier::ToString, made by their writers. Any thread.
//
// In a log line, the ticker goes as a text, which the line copies once, and what follows it, "_B_1", as the two values
// that it is written from:
//
//   std::string cut;
//   AppendLogRoteamento("Ticker={}{}", TickerShown(asset, cut), TAssetNameTail(asset));
//
// In a structured entry, an asset whose ticker is short, as nearly every one is, is kept as its ticker's bytes, its
// exchange and its feed, and any other is named at once: LogStructured("AssetID=%s", {LogAssetName(asset)}).
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "logging/structured_log.h"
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
  // Appends the same text to `line`, as a line's writer does, with no text of its own between.
  void AppendTo(fmt::memory_buffer& line) const;

 private:
  std::uint8_t m_nBolsa;
  TFeedType m_Feed;
};

// The name of an asset with a short ticker, in plain bytes that copy as they stand.
struct TShortAssetName {
  static constexpr std::size_t c_nMaxTicker = 21;

  // Whether the asset's name can be kept this way.
  static bool Fits(const TAssetIdentifier& asset) { return asset.strTicker.size() <= c_nMaxTicker; }
  // Only for an asset that Fits.
  explicit TShortAssetName(const TAssetIdentifier& asset);
  TShortAssetName() = default;

  // Puts the name at `name`, which holds c_nMaxName bytes, and gives its length.
  static constexpr std::size_t c_nMaxName = c_nMaxTicker + c_nMaxNameTail;
  std::size_t Put(char* name) const;
  // Appends the name to `text`, as an entry's writer asks.
  static void AppendText(const TShortAssetName& name, const TFormatSettings& settings, std::string& text);

  std::array<char, c_nMaxTicker> arTicker{};
  std::uint8_t nTicker = 0;
  std::uint8_t nBolsa = 0;
  TFeedType ftFeed = TFeedType::ftDefault;
};
static_assert(sizeof(TShortAssetName) == 24);

// The asset's name as a structured entry's argument, which the entry's writer makes from its bytes.
TLogMadeArg LogAssetName(const TAssetIdentifier& asset);

}  // namespace velmar

template <>
struct fmt::formatter<velmar::TAssetNameTail> : fmt::formatter<std::string_view> {
  auto format(const velmar::TAssetNameTail& tail, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(tail.Text(), context);
  }
};

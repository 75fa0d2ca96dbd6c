/*
 * Keeps an asset with a short ticker as raw bytes in a log entry, so that its name is put together
 * only when the entry is written.
 */
#include "model/market/asset_log_name.h"

#include <cstring>

#include "platform/short_copy.h"

namespace velmar {

// The caller checks Fits first: the array holds 21 bytes, and the cast would wrap a length above
// 255.
TShortAssetName::TShortAssetName(const TAssetIdentifier& asset)
    : nTicker(static_cast<std::uint8_t>(asset.strTicker.size())), nBolsa(asset.nBolsa), ftFeed(asset.ftFeed) {
  CopyShort(arTicker.data(), asset.strTicker.data(), nTicker);
}

// As ToString: the ticker alone for an asset that does not use its exchange.
std::size_t TShortAssetName::Put(char* name) const {
  std::memcpy(name, arTicker.data(), nTicker);
  const bool usesExchange = nBolsa != 0 && ftFeed != TFeedType::ftUnknown;
  // No terminator is written, so the length returned is the only end mark: "PETR4" with the tail
  // "_B_1" gives 9.
  return nTicker + (usesExchange ? PutNameTail(name + nTicker, nBolsa, ftFeed) : 0);
}

void TShortAssetName::AppendText(const TShortAssetName& name, const TFormatSettings&, std::string& text) {
  std::array<char, c_nMaxName> made;
  text.append(made.data(), name.Put(made.data()));
}

TLogMadeArg LogAssetName(const TAssetIdentifier& asset) {
  if (TShortAssetName::Fits(asset)) return LogValue<&TShortAssetName::AppendText>(TShortAssetName(asset));
  return TLogOwnedText{asset.ToString()};
}

}  // namespace velmar

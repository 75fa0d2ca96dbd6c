/*
 * Turns asset codes, states and positions into text, and chooses the name of an asset's icon.
 * AssetIconName decides between the coin path and the stock path, and the helpers above it build
 * the name for each. With bResource set they return a resource name with its prefix; without it, a
 * bare code or ticker. The code lists come from the header and nothing here keeps state.
 */
#include "model/market/asset_types.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/enum_texts.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// A leveraged token shows the icon of the coin that it follows.
std::string WithoutLeverageSuffix(std::string_view coin) {
  // The length test keeps short coins whole: "JUP" stays as it is, while "BTCUP" becomes "BTC".
  if (Utf16Length(coin) > 4 && ContainsStr(coin, "UP")) return RemoveTickerSuffix(coin, "UP");
  return RemoveTickerSuffix(coin, ContainsStr(coin, "DOWN") ? "DOWN" : "BULL");
}

std::string CoinIconName(std::string coin, bool bResource) {
  if (!bResource) return coin;
  return (IsFiatCode(coin) ? "PngFiduIcon" : "PngCriptoIcon") + coin;
}

std::string StockIconResource(const TAssetIdentifier& asset) {
  // Four characters drop the contract or share-class part, so "PETR4" gives "PngIbovIconPETR" and
  // "WINZ25" matches "WIN".
  const std::string root = LeftStr(asset.strTicker, 4);
  const auto hasAny = [&](auto... parts) { return (ContainsStr(root, parts) || ...); };
  if (NasdaqIconBolsas.Contains(asset.nBolsa)) return "PngNasdaqIcons" + root;
  if (hasAny("WIN", "IND", "IBOV", "BOVA")) return "PngIbovIconBR";
  if (hasAny("WDO", "DOL", "DJI")) return "PngIbovIconUS";
  return "PngIbovIcon" + root;
}

}  // namespace

bool IsFiatCode(std::string_view code) { return std::ranges::find(FiatCodes, code) != FiatCodes.end(); }

bool IsMainCriptoCode(std::string_view code) {
  return std::ranges::find(MainCriptoCodes, code) != MainCriptoCodes.end();
}

std::string DataStatusToStr(TDataStatus status) { return EnumNameOr(status, ""); }

std::string AtivoTypeToStr(TAtivoType type) { return BareEnumName(type); }

std::string RemoveTickerSuffix(std::string_view text, std::string_view suffix) {
  const std::size_t at = text.find(suffix);
  // The npos test must come first: for the text "X" and the suffix "UP", npos + 2 wraps to 1,
  // which equals the text's size.
  const bool endsText = at != std::string_view::npos && at + suffix.size() == text.size();
  return std::string(endsText ? text.substr(0, at) : text);
}

std::string AssetIconName(std::string_view baseText, const TAssetIdentifier& asset, std::string_view underlyingTicker,
                          TAssetIconOptions options) {
  if (options.bCripto) return CoinIconName(WithoutLeverageSuffix(baseText), options.bResource);
  // Coins recognised by exchange keep their full text here; only the bCripto path strips a
  // leverage suffix.
  if (CriptoIconBolsas.Contains(asset.nBolsa) || (asset.nBolsa == 'O' && IsFiatCode(baseText))) {
    return CoinIconName(std::string(baseText), options.bResource);
  }
  if (options.bResource) return StockIconResource(asset);
  return options.bOption && !underlyingTicker.empty() ? std::string(underlyingTicker) : asset.strTicker;
}

std::string TPositionReport::ToString() const {
  return fmt::format(" dCurrAvgPrice: {} nQtd: {}", FloatToStr(dCurrAvgPrice), nQtd);
}

std::string TAssetPositionResume::ToString() const {
  // A missing list gives no text at all, even with an average price set; a list that is present
  // but empty still gives the price line.
  if (!lstPositionReports) return {};
  std::string text = "dTotalAvgPrice=" + FloatToStr(dAvgPrice) + "\r\n";
  for (const TPositionReport& report : *lstPositionReports) text += report.ToString() + "\r\n";
  return text;
}

}  // namespace velmar

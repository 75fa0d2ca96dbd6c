#include "api/host_asset.h"

#include <array>
#include <string_view>

#include "api/kept_wide_texts.h"
#include "api/marshalling.h"
#include "platform/encodings.h"

namespace velmar {
namespace {

// A ticker is a few ASCII letters and digits: widened on the stack and copied into its text at once, where a
// conversion would make the text unit by unit.
std::u16string WideTicker(std::string_view ticker) {
  std::array<char16_t, 32> units;
  if (ticker.size() > units.size() || !WidenAscii(ticker, units.data())) return Utf8ToUtf16(ticker);
  return {units.data(), ticker.size()};
}

struct TExchangeTexts;

// Each exchange's text, kept: every order callback and every registration names its asset's exchange.
const std::u16string& WideExchange(std::uint8_t nBolsa) {
  return KeptWideText<TExchangeTexts>(nBolsa, [nBolsa] { return Utf8ToUtf16(BolsaToStr(nBolsa)); });
}

}  // namespace

THostAsset::THostAsset(const TAssetIdentifier& asset)
    : m_strTicker(WideTicker(asset.strTicker)),
      m_strExchange(WideExchange(asset.nBolsa)),
      m_Identifier{.Version = 0,
                   .Ticker = m_strTicker.c_str(),
                   .Exchange = m_strExchange.c_str(),
                   .FeedType = static_cast<std::uint8_t>(asset.ftFeed)} {}

TConnectorSerieIdentifier ToConnectorSerie(const TDataSerieIdentifier& serie, const THostAsset& asset) {
  constexpr std::uint8_t adjusted = 1;
  return {.Version = 0,
          .AssetID = *asset.Identifier(),
          .IntervalID = {.Version = 0,
                         .IntervalType = static_cast<std::uint8_t>(serie.Level),
                         .Offset = serie.Offset,
                         // Only point and figure has a second size.
                         .Factor = serie.Level == TSerieLevel::lvPointFigure ? serie.Factor : 1},
          .AdjustType = serie.IsIntradayOrDaily() ? std::uint8_t{0} : adjusted};
}

}  // namespace velmar

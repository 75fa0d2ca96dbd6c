#include "api/host_asset.h"

#include <string_view>

#include "api/kept_wide_texts.h"
#include "api/marshalling.h"
#include "platform/encodings.h"

namespace velmar {
namespace {

struct TExchangeTexts;

// Each exchange's text, kept: every order callback and every registration names its asset's exchange.
const std::u16string& WideExchange(std::uint8_t nBolsa) {
  return KeptWideText<TExchangeTexts>(nBolsa, [nBolsa] { return Utf8ToUtf16(BolsaToStr(nBolsa)); });
}

}  // namespace

THostAsset::THostAsset(const TAssetIdentifier& asset)
    : m_Ticker(asset.strTicker),
      m_strExchange(WideExchange(asset.nBolsa)),
      m_Identifier{.Version = 0,
                   .Ticker = m_Ticker.c_str(),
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

// What kind of asset a position asset holds.
#include "routing/positions/asset_kind.h"

#include <cstdint>
#include <exception>

#include <fmt/format.h>

#include "core/globals.h"
#include "loaders/asset.h"
#include "logging/silent_error.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

// Currency 0 supplies the symbol when there is no asset, so a caller gets an answer before the
// asset exists.
std::string TAssetKind::GetCurrencyAssetCode() const {
  const TAsset* asset = m_PositionAsset.Asset();
  if (!asset) return CurrencySymbol(0);
  const std::uint8_t currency = asset->GetPriceCurrency();
  return GetIsCripto() ? CurrencyToStr(currency) : CurrencySymbol(currency);
}

bool TAssetKind::GetIsCripto() const {
  const TAsset* asset = m_PositionAsset.Asset();
  return asset && asset->IsCripto();
}

bool TAssetKind::GetIsCriptoSpot() const {
  const TAsset* asset = m_PositionAsset.Asset();
  return asset && asset->IsCriptoSpot();
}

bool TAssetKind::GetIsCriptoOptions() const {
  const TAsset* asset = m_PositionAsset.Asset();
  return asset && asset->IsCriptoOption();
}

// Unlike the other crypto tests, which answer false without an asset, this one falls back on the
// exchange in the asset's identifier; it is false then only if the exchange manager is missing or
// says no.
bool TAssetKind::GetIsCriptoFuture() const {
  if (const TAsset* asset = m_PositionAsset.Asset()) return asset->IsCriptoFuture();
  const TExchangeManager* exchanges = g_ExchangeManager.load();
  return exchanges && exchanges->IsCriptoFuture(m_PositionAsset.AssetID().nBolsa);
}

bool TAssetKind::GetIsReplay() const {
  try {
    const TAsset* asset = m_PositionAsset.Asset();
    const TExchangeManager* exchanges = g_ExchangeManager.load();
    return asset && exchanges && exchanges->IsReplay(asset->Bolsa());
  } catch (const std::exception& error) {
    ReportSilentError(&m_PositionAsset, fmt::format("TRoteamentoBasicAsset.GetIsReplay Exception={}", error.what()));
    return false;
  }
}

// The harrowen and crypto future test comes first: for those the server's flag decides alone, and
// no open record means false. The fiat test is reached by the remaining assets only.
bool TAssetKind::GetIsCollateral() const {
  const TAsset* asset = m_PositionAsset.Asset();
  if (!asset) return false;
  const AccOpenPositionRec* open = m_PositionAsset.ServerPosition().Record();
  if (asset->IsHarrowen() || GetIsCriptoFuture()) return open && open->bIsCollateral;
  return asset->IsFiat();
}

// Can be true without an asset, because GetIsCriptoFuture can go by the exchange; GetIsCollateral
// answers false in that state.
bool TAssetKind::GetIsFutureCollateral() const {
  const AccOpenPositionRec* open = m_PositionAsset.ServerPosition().Record();
  return GetIsCriptoFuture() && open && open->bIsCollateral;
}

bool TAssetKind::GetIsVisible() const {
  const TAssetIdentifier& assetID = m_PositionAsset.AssetID();
  try {
    // The search starts at the second character, so a leading slash makes no pair: "AB/CD" is one,
    // "/CD" is not.
    const bool bPair = assetID.IsCripto() && assetID.strTicker.find('/', 1) != std::string::npos;
    if (!GetIsCriptoSpot() || !bPair || IsReplayExchange(assetID.nBolsa)) return true;
    // GetIsCriptoSpot was true to get here, which implies an asset, so the pointer is not null.
    return m_PositionAsset.Asset()->CurrencyAsset() == GetCurrencyViewText(m_PositionAsset.ResultDisplay());
  } catch (const std::exception& error) {
    ReportSilentError(&m_PositionAsset, fmt::format("TRoteamentoBasicAsset.GetIsVisible AssetID={} Exception={}",
                                                    assetID.ToString(), error.what()));
    return false;
  }
}

}  // namespace velmar

// What kind of asset a position asset holds, as the results, the collateral rules and the screens ask it: a crypto
// asset and which one, a replayed one, a collateral, whether it is shown, and the code of its price currency.
// Connector thread only; a view that the position asset builds on use, holding nothing but the asset.
#pragma once

#include <string>

namespace velmar {

class TRoteamentoBasicAsset;

class TAssetKind {
 public:
  explicit TAssetKind(const TRoteamentoBasicAsset& Asset) : m_PositionAsset(Asset) {}

  // The symbol of the price currency; a crypto asset's is its code.
  std::string GetCurrencyAssetCode() const;
  bool GetIsCripto() const;
  bool GetIsCriptoSpot() const;
  // Without the asset, the exchange says.
  bool GetIsCriptoFuture() const;
  bool GetIsCriptoOptions() const;
  bool GetIsReplay() const;

  // A fiat coin is collateral; a harrowen asset or a crypto future is when the server's open position says so.
  bool GetIsCollateral() const;
  bool GetIsFutureCollateral() const;
  // A crypto pair is shown only in the view currency; everything else always.
  bool GetIsVisible() const;

 private:
  const TRoteamentoBasicAsset& m_PositionAsset;
};

}  // namespace velmar

// The fractional-market asset that prices a position below a lot.
#include "routing/positions/asset_fracionary.h"

#include <cstdlib>

#include "loaders/asset.h"
#include "logging/log.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

// Takes the caller's pointer by reference so that the unsubscribed asset is also forgotten; a
// later call can then subscribe afresh. The asset itself is not deleted.
void TAssetFracionary::ReleaseReference(TAsset*& Reference) {
  if (Reference) Reference->Quote().RemoveCotationSubscriber(&m_Asset.Listener());
  Reference = nullptr;
}

// While a quantity below the lot trades in the fractional market, that market's quotes price it. A fractional asset
// that cannot be had leaves the integral asset as the price source.
bool TAssetFracionary::UseFracionary(std::int64_t nQtd, std::int64_t nLote, TAsset*& Reference, const char* Requester,
                                     const char* LogName, const char* QtdName, const char* LoteName) {
  nQtd = std::abs(nQtd);
  TAsset* asset = m_Asset.Asset();
  const TAssetIdentifier& assetID = m_Asset.AssetID();
  // With a lot of 100, a position of 30 or -30 goes on to the fractional market, while 100 or 250
  // stays with the integral one. A lot of 0 ends here too, since no quantity is below it.
  if (nQtd == 0 || !asset || nQtd >= nLote || !asset->HasFracionary()) {
    ReleaseReference(Reference);
    return false;
  }
  TAssetIdentifier FracAssetID;
  GetFracionaryAssetID(m_Asset.DataLoader(), assetID, FracAssetID);
  // The position is already in the fractional asset, so its own quotes price it and no second
  // reference is needed.
  if (FracAssetID == assetID) {
    ReleaseReference(Reference);
    return true;
  }
  // A reference already held is kept, so repeated updates do not subscribe the listener again.
  // After a failed lookup it stays null and the next update tries once more.
  if (!Reference) {
    Reference = FindOrCreateAsset(m_Asset.DataLoader(), FracAssetID, Requester);
    if (!Reference) return false;
    AppendLogRotOptional("{} : AssetID={} FracAssetID={} {}={} {}={}", LogName, assetID.ToString(),
                         FracAssetID.ToString(), QtdName, nQtd, LoteName, nLote);
    Reference->Quote().AddCotationSubscriber(&m_Asset.Listener());
  }
  return true;
}

bool TAssetFracionary::UpdateUseFracionary(TPositionType ptPositionType) {
  // Without an asset the lot is 0, which makes UseFracionary drop the reference and answer false.
  const std::int64_t nLote = m_Asset.Asset() ? m_Asset.Asset()->RotLote() : 0;
  return UseFracionary(m_Asset.GetQtdOpenPosition(ptPositionType), nLote, m_AssetReferenceFrac,
                       "TRoteamentoBasicAsset.UpdateUseFracionary", "TRoteamentoBasicAsset.UpdateUseFracionary",
                       "OpenQtd", "RotLote");
}

// Custody is tested with its own quantity, the reference asset's Lote and a separate fractional
// reference, so its answer can differ from the open position's.
bool TAssetFracionary::UpdateUseFracionaryCustody() {
  const std::int64_t nLote = m_Asset.AssetReference() ? m_Asset.AssetReference()->Lote() : 0;
  return UseFracionary(m_Asset.Custody().Qtd(), nLote, m_AssetReferenceFracCustody,
                       "TRoteamentoBasicAsset.UpdateUseFracionaryCustody",
                       "TRoteamentoBasicAsset.UpdateUseFracionaryCustody", "m_nQtd", "Lote");
}

}  // namespace velmar

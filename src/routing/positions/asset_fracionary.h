// A position asset's fractional-market references: while the open quantity or the custody is below a lot, the
// fractional asset's quotes price it, and the position asset hears them. Connector thread only; the position asset
// owns it.
#pragma once

#include <cstdint>

#include "model/routing/position_enums.h"

namespace velmar {

class TAsset;
class TRoteamentoBasicAsset;

class TAssetFracionary {
 public:
  explicit TAssetFracionary(TRoteamentoBasicAsset& Asset) : m_Asset(Asset) {}
  TAssetFracionary(const TAssetFracionary&) = delete;
  TAssetFracionary& operator=(const TAssetFracionary&) = delete;

  // True while the fractional asset prices the position.
  bool UpdateUseFracionary(TPositionType ptPositionType);
  bool UpdateUseFracionaryCustody();

  // Not owned; the fractional asset while the open quantity is below a lot, and likewise for the custody.
  TAsset* Reference() const { return m_AssetReferenceFrac; }
  TAsset* CustodyReference() const { return m_AssetReferenceFracCustody; }
  // A descendant that chooses the fractional asset itself, or forgets it when it creates its assets again.
  void SetReference(TAsset* Reference) { m_AssetReferenceFrac = Reference; }

 private:
  bool UseFracionary(std::int64_t nQtd, std::int64_t nLote, TAsset*& Reference, const char* Requester,
                     const char* LogName, const char* QtdName, const char* LoteName);
  void ReleaseReference(TAsset*& Reference);

  TRoteamentoBasicAsset& m_Asset;
  TAsset* m_AssetReferenceFrac = nullptr;         // not owned; while the open quantity is below a lot
  TAsset* m_AssetReferenceFracCustody = nullptr;  // not owned; likewise for the custody
};

}  // namespace velmar

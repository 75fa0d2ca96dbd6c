// An asset and a series as the host's callbacks name them, with the texts converted once. A registration keeps one for
// as long as it lives; a record that it gives points into it and is valid for as long as it is. Made and used on the
// connector thread, where the callbacks run.
#pragma once

#include <string>

#include "api/marshalling.h"
#include "model/market/serie_identifier.h"
#include "velmar/velmar.h"

namespace velmar {

class THostAsset {
 public:
  explicit THostAsset(const TAssetIdentifier& asset);
  THostAsset(const THostAsset&) = delete;
  THostAsset& operator=(const THostAsset&) = delete;

  TAssetIDRec IDRec() const { return {m_Ticker.c_str(), m_strExchange.c_str(), m_Identifier.FeedType}; }
  const TConnectorAssetIdentifier* Identifier() const { return &m_Identifier; }

 private:
  // A ticker is a few ASCII letters and digits: widened into room of its own, as every order callback names one.
  const TRoomedWideText<33> m_Ticker;
  const std::u16string& m_strExchange;  // kept for the life of the process
  const TConnectorAssetIdentifier m_Identifier;
};

// A series of an asset whose texts live elsewhere.
TConnectorSerieIdentifier ToConnectorSerie(const TDataSerieIdentifier& serie, const THostAsset& asset);

}  // namespace velmar

// A position asset's share of its orders' reports, and the fractional-market asset that prices a position below a lot.
#include <algorithm>
#include <cstdlib>

#include "core/globals.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

void TRoteamentoBasicAsset::UpdateOrder(TRoteamentoOrder& OrderObj, Currency, bool) {
  if (OrderObj.CloseDate() > 0 && !SameDate(OrderObj.CloseDate(), GetServerDateTime())) return;
  m_nLastOrderEventID = std::max(m_nLastOrderEventID, OrderObj.LastEventID());
}

bool TRoteamentoBasicAsset::DeleteOrder(TRoteamentoOrder& OrderObj, bool bRemoveZeroOrder) {
  const bool bRemoved = m_Trades.RemoveOrderTrades(OrderObj);
  if (bRemoveZeroOrder && IsSameOrderID(m_ZeroRequest.ZeroOrderClOrdID(), OrderObj.ClOrdID(),
                                        m_ZeroRequest.ZeroOrderVelmarID(), OrderObj.VelmarID())) {
    m_ZeroRequest.ClearPendingZeroOrder();
  }
  return bRemoved;
}

void TRoteamentoBasicAsset::TakeTradeDay(TDateTime dtDay) {
  if (dtDay > m_dtRefToday) m_dtRefToday = dtDay;
}

// Fractional market.

void TRoteamentoBasicAsset::ReleaseReference(TAsset*& Reference) {
  if (Reference) Reference->Quote().RemoveCotationSubscriber(this);
  Reference = nullptr;
}

// While a quantity below the lot trades in the fractional market, that market's quotes price it. A fractional asset
// that cannot be had leaves the integral asset as the price source.
void TRoteamentoBasicAsset::ReleaseAssetReference() { ReleaseReference(m_AssetReference); }

bool TRoteamentoBasicAsset::UseFracionary(std::int64_t nQtd, std::int64_t nLote, TAsset*& Reference,
                                          const char* Requester, const char* LogName, const char* QtdName,
                                          const char* LoteName) {
  nQtd = std::abs(nQtd);
  if (nQtd == 0 || !m_Asset || nQtd >= nLote || !m_Asset->HasFracionary()) {
    ReleaseReference(Reference);
    return false;
  }
  TAssetIdentifier FracAssetID;
  GetFracionaryAssetID(DataLoader(), m_AssetID, FracAssetID);
  if (FracAssetID == m_AssetID) {
    ReleaseReference(Reference);
    return true;
  }
  if (!Reference) {
    Reference = FindOrCreateAsset(DataLoader(), FracAssetID, Requester);
    if (!Reference) return false;
    AppendLogRotOptional("{} : AssetID={} FracAssetID={} {}={} {}={}", LogName, m_AssetID.ToString(),
                         FracAssetID.ToString(), QtdName, nQtd, LoteName, nLote);
    Reference->Quote().AddCotationSubscriber(this);
  }
  return true;
}

bool TRoteamentoBasicAsset::UpdateUseFracionary(TPositionType ptPositionType) {
  const std::int64_t nLote = m_Asset ? m_Asset->RotLote() : 0;
  return UseFracionary(GetQtdOpenPosition(ptPositionType), nLote, m_AssetReferenceFrac,
                       "TRoteamentoBasicAsset.UpdateUseFracionary", "TRoteamentoBasicAsset.UpdateUseFracionary",
                       "OpenQtd", "RotLote");
}

bool TRoteamentoBasicAsset::UpdateUseFracionaryCustody() {
  const std::int64_t nLote = m_AssetReference ? m_AssetReference->Lote() : 0;
  return UseFracionary(m_nQtd, nLote, m_AssetReferenceFracCustody, "TRoteamentoBasicAsset.UpdateUseFracionaryCustody",
                       "TRoteamentoBasicAsset.UpdateUseFracionaryCustody", "m_nQtd", "Lote");
}

}  // namespace velmar

// The zero or reverse request that a cancel-then-zero left on the position: it goes out once the last awaited cancel
// is answered, and is then forgotten whatever the routing manager made of it.
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {

void TRoteamentoAccountAsset::SendPendingRequest() {
  const TAssetZeroRequest& request = m_ZeroRequest;
  TAccountDescription desc = GetAccountDesc();
  desc.nWalletID = request.PendingWalletID();
  if (m_Roteamento) {
    TRoteamentoOrder* order = nullptr;
    if (request.PendingType() == TPendingOrderType::potZeroPosition) {
      m_Roteamento->PositionActions().ZeroPosition(
          desc, request.PendingPassword(), request.PendingAssetID(), m_nHedgeID, order, request.PendingSource(),
          request.PendingStrategy(), nullptr, request.PendingZeroQtd(), false, -1.0, TOrderValidity::btfUnknown, 0,
          request.PendingPositionType(), {});
    } else if (request.PendingType() == TPendingOrderType::potReversePosition) {
      m_Roteamento->PositionActions().ReversePosition(desc, request.PendingPassword(), request.PendingAssetID(), false,
                                                      order, request.PendingSource(), request.PendingStrategy(),
                                                      nullptr, {}, request.PendingDefinition(),
                                                      request.PendingZeroQtd(), request.PendingPositionType(), {});
    }
  }
  m_ZeroRequest.ResetPendingRequest();
}

}  // namespace velmar

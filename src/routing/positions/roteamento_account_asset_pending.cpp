// The zero or reverse request that a cancel-then-zero left on the position: it goes out once the last awaited cancel
// is answered, and is then forgotten whatever the routing manager made of it.
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {

void TRoteamentoAccountAsset::SendPendingRequest() {
  TAccountDescription desc = GetAccountDesc();
  desc.nWalletID = m_PendingWalletID;
  if (m_Roteamento) {
    TRoteamentoOrder* order = nullptr;
    if (m_potPendingType == TPendingOrderType::potZeroPosition) {
      m_Roteamento->PositionActions().ZeroPosition(desc, m_strPendingPassword, m_PendingAssetID, m_nHedgeID, order,
                                                   m_ostPendingSource, m_bstPendingStrategy, nullptr, m_nPendingZeroQtd,
                                                   false, -1.0, TOrderValidity::btfUnknown, 0, m_ptPositionType, {});
    } else if (m_potPendingType == TPendingOrderType::potReversePosition) {
      m_Roteamento->PositionActions().ReversePosition(
          desc, m_strPendingPassword, m_PendingAssetID, false, order, m_ostPendingSource, m_bstPendingStrategy, nullptr,
          {}, m_PendingDefinition.get(), m_nPendingZeroQtd, m_ptPositionType, {});
    }
  }
  ResetPendingRequest();
}

}  // namespace velmar

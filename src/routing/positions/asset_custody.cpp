// A position asset's custody quantities and portfolio.
#include "routing/positions/asset_custody.h"

#include "core/number_utils.h"

namespace velmar {

void TAssetCustody::AddCustodyQuantities(const KrovanAccountPositionRec& Position) {
  // The server's figures are summed over its lines; one that runs past Int64 stays at its end.
  m_nQtd = SafeAdd(m_nQtd, Position.nQtd);
  m_nQtdDisp = SafeAdd(m_nQtdDisp, Position.nQtdDisp);
  m_nQtdD1 = SafeAdd(m_nQtdD1, Position.nQtdD1);
  m_nQtdD2 = SafeAdd(m_nQtdD2, Position.nQtdD2);
  m_nQtdD3 = SafeAdd(m_nQtdD3, Position.nQtdD3);
  m_nQtdBlocked = SafeAdd(m_nQtdBlocked, Position.nQtdBlocked);
  m_nQtdPending = SafeAdd(m_nQtdPending, Position.nQtdPending);
  m_nQtdAlloc = SafeAdd(m_nQtdAlloc, Position.nQtdAlloc);
  m_nQtdProvision = SafeAdd(m_nQtdProvision, Position.nQtdProvision);
}

void TAssetCustody::SetPortfolio(std::int32_t nCod, const std::string& strDesc) {
  nCodCarteira = nCod;
  strDescCarteira = strDesc;
}

void TAssetCustody::ClearPosition() {
  m_nQtd = m_nQtdDisp = m_nQtdD1 = m_nQtdD2 = m_nQtdD3 = 0;
  m_nQtdBlocked = m_nQtdPending = m_nQtdAlloc = m_nQtdProvision = 0;
  nCodCarteira = 0;
  strDescCarteira.clear();
}

}  // namespace velmar

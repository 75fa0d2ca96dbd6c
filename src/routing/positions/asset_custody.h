// A position asset's custody, from the back office: the quantities of its custody lines summed, one asset may come in
// one record per portfolio, and the portfolio of the last one. Connector thread only; the position asset owns it.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/position_records.h"

namespace velmar {

class TAssetCustody {
 public:
  TAssetCustody() = default;
  TAssetCustody(const TAssetCustody&) = delete;
  TAssetCustody& operator=(const TAssetCustody&) = delete;

  // The quantities of a custody line; the portfolio is left alone.
  void AddCustodyQuantities(const KrovanAccountPositionRec& Position);
  // The portfolio of the last custody line.
  void SetPortfolio(std::int32_t nCod, const std::string& strDesc);
  // Forgets the quantities and the portfolio.
  void ClearPosition();

  std::int64_t Qtd() const { return m_nQtd; }
  // What the back office gives as available.
  std::int64_t QtdDisp() const { return m_nQtdDisp; }
  std::int64_t QtdD1() const { return m_nQtdD1; }
  std::int64_t QtdD2() const { return m_nQtdD2; }
  std::int64_t QtdD3() const { return m_nQtdD3; }
  std::int64_t QtdBlocked() const { return m_nQtdBlocked; }
  std::int64_t QtdPending() const { return m_nQtdPending; }
  std::int64_t QtdAlloc() const { return m_nQtdAlloc; }
  std::int64_t QtdProvision() const { return m_nQtdProvision; }
  std::int32_t CodCarteira() const { return nCodCarteira; }
  const std::string& DescCarteira() const { return strDescCarteira; }

 private:
  std::int64_t m_nQtd = 0;  // negative for a short custody
  std::int64_t m_nQtdDisp = 0;
  std::int64_t m_nQtdD1 = 0;
  std::int64_t m_nQtdD2 = 0;
  std::int64_t m_nQtdD3 = 0;
  std::int64_t m_nQtdBlocked = 0;
  std::int64_t m_nQtdPending = 0;
  std::int64_t m_nQtdAlloc = 0;
  std::int64_t m_nQtdProvision = 0;
  std::int32_t nCodCarteira = 0;
  std::string strDescCarteira;
};

}  // namespace velmar

#include "routing/positions/roteamento_account_oco_preview.h"

#include "model/routing/strategy_records.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

TRoteamentoAccountOCOPreview::~TRoteamentoAccountOCOPreview() {
  ClearPendingOCOList();
  m_Routing.PositionActions().RemoveOCOStrategyNotifiable(this);
}

void TRoteamentoAccountOCOPreview::ClearPendingOCOList() { m_lstOCOPreview.reset(); }

void TRoteamentoAccountOCOPreview::OnOCOStrategyResult(const StrategyResultRec& StrategyResult) {
  if (m_nOCOMessageID == -1 || m_nOCOMessageID != StrategyResult.nMessageID) return;
  m_nOCOMessageID = -1;
  ClearPendingOCOList();
  m_Routing.PositionActions().RemoveOCOStrategyNotifiable(this);
}

}  // namespace velmar

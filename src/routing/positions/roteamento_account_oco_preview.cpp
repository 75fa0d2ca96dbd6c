#include "routing/positions/roteamento_account_oco_preview.h"

#include "model/routing/strategy_records.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

TRoteamentoAccountOCOPreview::~TRoteamentoAccountOCOPreview() {
  ClearPendingOCOList();
  if (TRoteamentoManager* routing = g_Roteamento) routing->RemoveOCOStrategyNotifiable(this);
}

void TRoteamentoAccountOCOPreview::ClearPendingOCOList() { m_lstOCOPreview.reset(); }

void TRoteamentoAccountOCOPreview::OnOCOStrategyResult(const StrategyResultRec& StrategyResult) {
  if (m_nOCOMessageID == -1 || m_nOCOMessageID != StrategyResult.nMessageID) return;
  m_nOCOMessageID = -1;
  ClearPendingOCOList();
  if (TRoteamentoManager* routing = g_Roteamento) routing->RemoveOCOStrategyNotifiable(this);
}

}  // namespace velmar

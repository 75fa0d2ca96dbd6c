/*
 * Ends the wait for an OCO answer by dropping the previews and the subscription, either when the
 * matching answer comes or at destruction.
 */
#include "routing/positions/roteamento_account_oco_preview.h"

#include "model/routing/strategy_records.h"
#include "routing/positions/position_services.h"

namespace velmar {

TRoteamentoAccountOCOPreview::~TRoteamentoAccountOCOPreview() {
  ClearPendingOCOList();
  m_Services.RemoveOCOStrategyNotifiable(this);
}

void TRoteamentoAccountOCOPreview::ClearPendingOCOList() { m_lstOCOPreview.reset(); }

void TRoteamentoAccountOCOPreview::OnOCOStrategyResult(const StrategyResultRec& StrategyResult) {
  // An id of -1 means that nothing is awaited, so even an answer numbered -1 is ignored.
  if (m_nOCOMessageID == -1 || m_nOCOMessageID != StrategyResult.nMessageID) return;
  m_nOCOMessageID = -1;
  ClearPendingOCOList();
  m_Services.RemoveOCOStrategyNotifiable(this);
}

}  // namespace velmar

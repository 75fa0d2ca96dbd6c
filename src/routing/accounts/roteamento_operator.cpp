/*
 * Creates a broker's operator, with a performance entry if that takes over a second, and replaces
 * its accounts on each update.
 */
#include "routing/accounts/roteamento_operator.h"

#include "logging/log.h"
#include "platform/clock.h"

namespace velmar {

TRoteamentoOperator::TRoteamentoOperator(TCorretora& Corretora, const std::string& strOperatorID)
    : m_Corretora(Corretora), m_bValid(true), m_strOperatorID(strOperatorID) {
  const TStopwatch creation;
  AppendLogRoteamento("TRoteamentoOperator.Create : OperatorID={}", m_strOperatorID);
  if (const auto ns = creation.ElapsedNanos(); ns > NanosPerSecond) {
    AppendLogPerformance("TRoteamentoOperator.Create : ", PerformanceLogType::pltVelmar, ns);
  }
}

void TRoteamentoOperator::Update(const OperatorRec& OperRec) {
  m_lstAccount = OperRec.lstAccounts;
  // Overrides what SetValid set before: an operator whose new list is empty becomes invalid.
  m_bValid = !m_lstAccount.empty();
}

}  // namespace velmar

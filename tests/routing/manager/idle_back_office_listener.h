// A back-office listener that hears everything and does nothing; a test's listener overrides what it records.
#pragma once

#include "routing/common/routing_listeners.h"

namespace velmar::test {

// Each notice has an empty body, so a derived listener stays concrete while it overrides just the
// ones that its test records, and the rest pass unseen. The parameters have no names because
// nothing reads them. A pure virtual notice added to the interface needs an empty body here too,
// or the listeners derived from this one become abstract.
class TIdleBackOfficeListener : public IBackOfficeNotifiable {
 public:
  void BackOfficeMsgResult(TCorretora*, TRoteamentoAccount*, const KrovanBackOfficeMsgResultRec&) override {}
  void AccountInfoChange(TCorretora*, TRoteamentoBasicAccount*) override {}
  void PositionChange(TCorretora*, TRoteamentoBasicAccount*, const TAssetIdentifier*) override {}
  void NotaCorretagem(TCorretora*, TRoteamentoAccount*, const KrovanNotasReturnRec&) override {}
  void NotasList(TCorretora*, TRoteamentoAccount*, const KrovanNotasListReturnRec&) override {}
  void ExtratoCC(TCorretora*, TRoteamentoAccount*, const TKrovanExtratoCCReturnRec&) override {}
  void FinancialBalance(TCorretora*, TRoteamentoAccount*, const KrovanBalanceReturnRec&) override {}
  void PrevisaoProventos(TCorretora*, TRoteamentoAccount*, const KrovanProventosReturnRec&) override {}
  void RelatorioCorretagem(TCorretora*, const KrovanCorretagemReturnRec&) override {}
};

}  // namespace velmar::test

/*
 * Turns back office values into text: a statement type into its Portuguese label, and a balance
 * into a format string with its values.
 */
#include "model/routing/back_office_records.h"

#include "logging/structured_log.h"
#include "model/routing/back_office_balance.h"

namespace velmar {

std::string ExtratoTypeToString(TExtratoType type) {
  switch (type) {
    case TExtratoType::etMovimentacao: return "Movimentação";
    case TExtratoType::etLiquidacao: return "Liquidação";
    // Catches a value converted from a raw number that matches neither enumerator.
    default: return "Desconhecido";
  }
}

// The values pair with the placeholders by position, sixteen of each, so add or move both
// together. The client's name, address, telephone and CPF are not included.
TFmtBlock KrovanBalanceReturnRec::ToFmtBlock() const {
  return TFmtBlock(
      "ClientCode=%s CurAvailable=%f CurTotal=%f curProj_D1=%f D2=%f D3=%f Corretora=%s CodCliente=%s Assessor=%s "
      "LastCheck=%f LastChange=%f MessageID=%d RendaFixaTotalBruto=%f RendaFixaTotalLiquido=%f "
      "RendaFixaDiariaBruto=%f RendaFixaDiariaLiquido=%f",
      {strClientCode, curAvailable, curTotal, curProj_D1, curProj_D2, curProj_D3, strCorretoraNome, strCodCliente,
       strAssessor, dtLastCheck, dtLastChange, nMessageID, curRendaFixaTotalBruto, curRendaFixaTotalLiquido,
       curRendaFixaDiariaBruto, curRendaFixaDiariaLiquido});
}

}  // namespace velmar

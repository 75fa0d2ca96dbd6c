// The balance and limits that a broker's back office reports for an account. Plain values. "Vista" is the spot
// market, "BMF" the futures exchange, and "Desc" or "Descoberto" an uncovered sale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/back_office_records.h"
#include "platform/date_time.h"

namespace velmar {

// A declaration is enough while the type is only named as a return type. Code that calls
// ToFmtBlock needs the full definition.
struct TFmtBlock;

struct TDescriptionValue {
  std::string strDesc;
  double dValue = 0;
};

// The numbers start at zero and the flags at false, so a field that the back office did not fill
// cannot be told from one reported as zero.
struct KrovanBalanceReturnRec : TBrokerLetterhead {
  std::string strClientCode;
  double curAvailable = 0;
  double curTotal = 0;
  double curProj_D1 = 0;  // projected for one, two and three days ahead
  double curProj_D2 = 0;
  double curProj_D3 = 0;

  std::string strNomeCliente;
  std::string strEndereco;
  std::string strEnderecoComp;
  std::string strTelefone;
  std::string strCPF;
  std::string strCodCliente;
  std::string strAssessor;
  TDateTime dtLastCheck = 0;
  TDateTime dtLastChange = 0;
  std::int64_t nMessageID = 0;

  // Fixed income, gross and net.
  double curRendaFixaTotalBruto = 0;
  double curRendaFixaTotalLiquido = 0;
  double curRendaFixaDiariaBruto = 0;
  double curRendaFixaDiariaLiquido = 0;
  bool bOverwriteRendaFixa = false;

  bool bFullReport = false;
  bool bEventList = false;

  // The full report.
  double dLimiteCreditoAVista = 0;
  double dLimiteCreditoOpcao = 0;
  double dLimiteContaMargem = 0;
  double dTotalDisponivelVista = 0;
  double dTotalDisponivelOpcoes = 0;
  double dLimiteCreditoBMF = 0;
  double dLimiteVendaDescVista = 0;
  double dRetiradaSolicitadaNoDia = 0;
  double dComprasExecutadasVista = 0;
  double dVendasExecutadasVista = 0;
  double dComprasEmAberto = 0;
  double dVendasEmAberto = 0;
  double dComprasExecutadasOpcoes = 0;
  double dVendasExecutadasOpcoes = 0;
  double dMargemConsumidaBMF = 0;
  double dTotalDisponivelBMF = 0;
  double dSaldoOpcoesBloqueado = 0;
  double dVista = 0;
  double dOpcoes = 0;
  double dTotalVista = 0;
  double dTotalOpcoes = 0;
  double dStopCompras = 0;
  double dTotalEmAberto = 0;
  double dTotalProjetado = 0;
  double dSaldoCC = 0;
  double dSaldoProjetado = 0;
  double dSaldoDisponivelParaRetirada = 0;
  double dValorParaODia = 0;
  double dCompraAbertaVista = 0;
  double dCompraAbertaOpcao = 0;
  double dVendaAbertaVista = 0;
  double dVendaAbertaOpcao = 0;
  double dLimiteVendaDescOpcao = 0;
  double dValorMaximoOrdem = 0;
  double dValorMaximoOrdemOpc = 0;
  double dCorretagemCompraVista = 0;
  double dCorretagemCompraOpcoes = 0;
  double dCorretagemVendaVista = 0;
  double dCorretagemVendaOpcoes = 0;
  double dTaxaCompraVista = 0;
  double dTaxaCompraOpcoes = 0;
  double dTaxaVendaVista = 0;
  double dTaxaVendaOpcoes = 0;
  double dLimiteVendaDescOpcaoPut = 0;
  double dTotalDescobertoVista = 0;
  double dTotalDescobertoOpcoes = 0;
  double dCorretagemVista = 0;
  double dTaxasOperacionaisVista = 0;
  double dTotalDisponivelVistaDespesas = 0;
  double dTotalDisponivelOpcDespesas = 0;
  double dVendasDescOpcaoPut = 0;
  double dTotalDescOpcaoPut = 0;
  double dLimiteCreditoPorVolume = 0;
  double dVolumeNegociado = 0;
  double dLimiteDisponivel = 0;
  double dVendasDescVista = 0;
  double dVendaDescOpcoes = 0;

  // The sections that the broker wants shown.
  bool bExibeLimiteVolume = false;
  bool bExibeTrava = false;
  bool bExibeDespesas = false;
  bool bExibeVendasDescoberto = false;
  bool bExibeDescobertoPut = false;
  bool bExibeMargemBMF = false;
  bool bExibeOutrosLancamentos = false;
  bool bExibeTabelaValorMaximoOrdem = false;

  // Empty until filled; this type does not keep it in step with bEventList.
  std::vector<TDescriptionValue> lstEvents;

  // Assigns a freshly built record, which also resets the inherited letterhead, empties lstEvents
  // and sets nMessageID to 0, so read the id first if it is still needed. A new field is covered
  // as long as it has a default, as a double without "= 0" would still become zero here but start
  // undefined in a plain local variable.
  void Initialize() { *this = {}; }
  // Covers the account summary and fixed income, not the fields of the full report.
  TFmtBlock ToFmtBlock() const;
};

// Adds the broker's number, which the balance itself lacks. Calling Balance.Initialize() leaves
// nBrokerID as it was.
struct KrovanBalanceReturnMsgRec {
  KrovanBalanceReturnRec Balance;
  std::int32_t nBrokerID = 0;
};

}  // namespace velmar

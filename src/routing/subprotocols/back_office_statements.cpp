// Statements, balances, earnings, brokerage volumes and the broker's letterhead.
#include "core/log_text.h"
#include "core/messages.h"
#include "logging/silent_error.h"
#include "routing/protocol/decoder_support.h"
#include "routing/subprotocols/back_office_state.h"

namespace velmar {
namespace {

constexpr std::size_t c_nLeastStatementLine = 10;
constexpr std::size_t c_nLeastBalanceTexts = 26;
constexpr std::size_t c_nLeastFullReport = 480;  // counted from the dates
constexpr std::size_t c_nLeastEvent = 10;
constexpr std::size_t c_nLeastEarningsLine = 10;
constexpr std::size_t c_nLeastBrokerageLine = 20;

KrovanExtratoCCLineRec DecodeExtratoCCLine(TKrovanReader& in) {
  KrovanExtratoCCLineRec line;
  in.Fields(line.dtMov, line.dtLiq, Wide16(line.strHistorico), line.curValue);
  return line;
}

// The leading two bytes say nothing that the line does not.
KrovanExtratoCCLineRec DecodeExtratoCCLineNew(TKrovanReader& in) {
  KrovanExtratoCCLineRec line;
  in.Fields(Reserved{2}, line.dtMov, line.dtLiq, Ansi16(line.strHistorico), line.curValorDebitado,
            line.curValorCreditado, line.curSaldoTotal);
  return line;
}

KrovanProventosLineRecord DecodeProventosLine(TKrovanReader& in) {
  KrovanProventosLineRecord line;
  in.Fields(Wide(line.strTicker), line.nQtd, line.curValueProv, line.curValueIR, line.curValueLiqPrev, line.dtDataLiq,
            Wide(line.strDescription));
  return line;
}

KrovanCorretagemLineRecord DecodeCorretagemLine(TKrovanReader& in) {
  KrovanCorretagemLineRecord line;
  in.Fields(Wide(line.strAccount), Wide(line.strName), line.curValueOp, line.curValueBrokerage);
  return line;
}

void DecodeFullReport(TKrovanReader& in, KrovanBalanceReturnRec& balance) {
  balance.bFullReport = true;
  in.Fields(balance.bEventList, balance.dLimiteCreditoAVista, balance.dLimiteCreditoOpcao, balance.dLimiteContaMargem,
            balance.dTotalDisponivelVista, balance.dTotalDisponivelOpcoes, balance.dLimiteCreditoBMF,
            balance.dLimiteVendaDescVista, balance.dRetiradaSolicitadaNoDia, balance.dComprasExecutadasVista,
            balance.dVendasExecutadasVista, balance.dComprasEmAberto, balance.dVendasEmAberto,
            balance.dComprasExecutadasOpcoes, balance.dVendasExecutadasOpcoes, balance.dMargemConsumidaBMF,
            balance.dTotalDisponivelBMF, balance.dSaldoOpcoesBloqueado, balance.dVista, balance.dOpcoes,
            balance.dTotalVista, balance.dTotalOpcoes, balance.dStopCompras, balance.dTotalEmAberto,
            balance.dTotalProjetado, balance.dSaldoCC, balance.dSaldoProjetado, balance.dSaldoDisponivelParaRetirada,
            balance.dValorParaODia, balance.dCompraAbertaVista, balance.dCompraAbertaOpcao, balance.dVendaAbertaVista,
            balance.dVendaAbertaOpcao, balance.dLimiteVendaDescOpcao, balance.dValorMaximoOrdem,
            balance.dValorMaximoOrdemOpc, balance.dCorretagemCompraVista, balance.dCorretagemCompraOpcoes,
            balance.dCorretagemVendaVista, balance.dCorretagemVendaOpcoes, balance.dTaxaCompraVista,
            balance.dTaxaCompraOpcoes, balance.dTaxaVendaVista, balance.dTaxaVendaOpcoes,
            balance.dLimiteVendaDescOpcaoPut, balance.dTotalDescobertoVista, balance.dTotalDescobertoOpcoes,
            balance.dCorretagemVista, balance.dTaxasOperacionaisVista, balance.dTotalDisponivelVistaDespesas,
            balance.dTotalDisponivelOpcDespesas, balance.dVendasDescOpcaoPut, balance.dTotalDescOpcaoPut,
            balance.dLimiteCreditoPorVolume, balance.dVolumeNegociado, balance.dLimiteDisponivel,
            balance.dVendasDescVista, balance.dVendaDescOpcoes);
  in.Fields(balance.bExibeLimiteVolume, balance.bExibeTrava, balance.bExibeDespesas, balance.bExibeVendasDescoberto,
            balance.bExibeDescobertoPut, balance.bExibeMargemBMF, balance.bExibeOutrosLancamentos,
            balance.bExibeTabelaValorMaximoOrdem);
}

KrovanBalanceReturnRec DecodeBalance(TKrovanReader& in) {
  KrovanBalanceReturnRec balance;
  in.Fields(balance.strClientCode, balance.curTotal, balance.curAvailable, balance.curProj_D1, balance.curProj_D2,
            balance.curProj_D3);
  if (in.Remaining() >= c_nLeastBalanceTexts) {
    in.Fields(Ansi16(balance.strCorretoraNome), Ansi16(balance.strCorretoraEndereco),
              Ansi16(balance.strCorretoraEnderecoComp), Ansi16(balance.strCorretoraTelefone),
              Ansi16(balance.strCorretoraInternet), Ansi16(balance.strCorretoraCNPJ),
              Ansi16(balance.strCorretoraOuvidoria), Ansi16(balance.strCorretoraEmail),
              Ansi16(balance.strCorretoraEmailOuvidoria), Ansi16(balance.strCorretoraNum),
              Ansi16(balance.strCorretoraLogoURL), Ansi16(balance.strNomeCliente), Ansi16(balance.strEndereco),
              Ansi16(balance.strEnderecoComp), Ansi16(balance.strTelefone), Ansi16(balance.strCPF),
              Ansi16(balance.strCodCliente), Ansi16(balance.strAssessor));
  }
  const bool bFullReport = in.Remaining() >= c_nLeastFullReport;
  in.Fields(balance.dtLastCheck, balance.dtLastChange, balance.nMessageID);
  if (bFullReport) DecodeFullReport(in, balance);
  return balance;
}

KrovanBalanceReturnRec ProcessFinancialBalanceHistoryResult(TKrovanReader& in) {
  KrovanBalanceReturnRec balance;
  in.Fields(balance.strClientCode, balance.curTotal, balance.curAvailable, balance.curProj_D1, balance.curProj_D2,
            balance.curProj_D3, balance.dtLastCheck, balance.dtLastChange, balance.nMessageID,
            balance.curRendaFixaTotalBruto, balance.curRendaFixaTotalLiquido, balance.curRendaFixaDiariaBruto,
            balance.curRendaFixaDiariaLiquido);
  LogRecord("TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistoryResult: ",
            "TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistoryResult: ", {}, balance);
  return balance;
}

}  // namespace

void TBackOfficeProtocolDecoder::ProcessBackOfficeExtratoCCResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  TKrovanExtratoCCReturnRec header{.nVersion = 1};
  in.Fields(Wide(strAccount), bLast, header.dtDateStart, header.dtDateEnd, Wide16(header.strCorretoraLogoURL),
            Wide16(header.strNomeCliente), Wide16(header.strEndereco), Wide16(header.strEnderecoComp),
            Wide16(header.strAssessor), header.curInicial, header.curInicialDisponivel);
  std::vector<KrovanExtratoCCLineRec> lines;
  while (in.Remaining() >= c_nLeastStatementLine) lines.push_back(DecodeExtratoCCLine(in));
  header.nMessageID = in.Int64();

  TKrovanExtratoCCReturnRec& statement = ReceivingStatement(nBrokerID, strAccount);
  statement.nVersion = header.nVersion;
  statement.dtDateStart = header.dtDateStart;
  statement.dtDateEnd = header.dtDateEnd;
  statement.strCorretoraLogoURL = std::move(header.strCorretoraLogoURL);
  statement.strNomeCliente = std::move(header.strNomeCliente);
  statement.strEndereco = std::move(header.strEndereco);
  statement.strEnderecoComp = std::move(header.strEnderecoComp);
  statement.strAssessor = std::move(header.strAssessor);
  statement.curInicial = header.curInicial;
  statement.curInicialDisponivel = header.curInicialDisponivel;
  statement.nMessageID = header.nMessageID;
  MoveToEnd(statement.lstItems, lines);
  if (bLast) PostStatement(nBrokerID, strAccount);
}

void TBackOfficeProtocolDecoder::ProcessBackOfficeExtratoCCNewResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  TKrovanExtratoCCReturnRec header{.nVersion = 2};
  in.Fields(strAccount, bLast, header.dtDateStart, header.dtDateEnd, Ansi16(header.strCorretoraNome),
            Ansi16(header.strCorretoraEndereco), Ansi16(header.strCorretoraEnderecoComp),
            Ansi16(header.strCorretoraTelefone), Ansi16(header.strCorretoraInternet), Ansi16(header.strCorretoraCNPJ),
            Ansi16(header.strCorretoraOuvidoria), Ansi16(header.strCorretoraEmail),
            Ansi16(header.strCorretoraEmailOuvidoria), Ansi16(header.strCorretoraNum),
            Ansi16(header.strCorretoraLogoURL), Ansi16(header.strNomeCliente), Ansi16(header.strEndereco),
            Ansi16(header.strCidadeCliente), Ansi16(header.strEstadoCliente), Ansi16(header.strCEPCliente),
            Ansi16(header.strPeriodo), header.curRetiradasNoDia, header.curSaldoAnterior, header.curInicial,
            header.curTotalLctoCliente, header.nExtratoType);
  std::vector<KrovanExtratoCCLineRec> lines;
  for (std::size_t nCount = in.Word(); nCount > 0; --nCount) lines.push_back(DecodeExtratoCCLineNew(in));
  header.nMessageID = in.Int64();

  TKrovanExtratoCCReturnRec& statement = ReceivingStatement(nBrokerID, strAccount);
  std::vector<KrovanExtratoCCLineRec> items = Detach(statement.lstItems);
  MoveToEnd(items, lines);
  // Every field of this layout is in the header, so it replaces what earlier packets said.
  header.nBrokerID = nBrokerID;
  header.strAccountID = strAccount;
  header.strAssessor = std::move(statement.strAssessor);
  header.strEnderecoComp = std::move(statement.strEnderecoComp);
  header.strCorretoraCartaPatente = std::move(statement.strCorretoraCartaPatente);
  header.curInicialDisponivel = statement.curInicialDisponivel;
  header.lstItems = std::move(items);
  statement = std::move(header);
  if (bLast) PostStatement(nBrokerID, strAccount);
}

auto TBackOfficeProtocolDecoder::ReceivingStatement(std::int32_t nBrokerID, const std::string& strAccountID)
    -> TKrovanExtratoCCReturnRec& {
  auto& statement = GetAccountDecoding(nBrokerID, strAccountID).ReceivingExtratoCC;
  if (!statement) {
    statement.emplace();
    statement->nBrokerID = nBrokerID;
    statement->strAccountID = strAccountID;
  }
  return *statement;
}

void TBackOfficeProtocolDecoder::PostStatement(std::int32_t nBrokerID, const std::string& strAccountID) {
  TKrovanExtratoCCReturnRec statement = *Detach(GetAccountDecoding(nBrokerID, strAccountID).ReceivingExtratoCC);
  AppendLogRoteamento(
      "TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCResult :  BrokerID={} Conta={} Data={} "
      "MessageID={}",
      nBrokerID, strAccountID, DateTimeToLogStr(statement.dtDateStart), statement.nMessageID);
  Post(WM_KROVAN_BACKOFFICE_EXTRATO_CC_RETURN, std::move(statement));
}

void TBackOfficeProtocolDecoder::ProcessFinancialBalanceResult(std::int32_t nBrokerID, TKrovanReader& in) {
  KrovanBalanceReturnMsgRec message{.Balance = DecodeBalance(in), .nBrokerID = nBrokerID};
  LogRecord("TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult: ",
            "TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult: ", {}, message.Balance);
  if (!message.Balance.bEventList)
    return HandOver(&IRoteamentoManager::SafeAddFinancialBalanceResult, std::move(message));
  if (m_BalanceMsg) {
    TExceptionObject::SilentException(
        this, "TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult: Balance estava com dados, limpamos");
  }
  m_BalanceMsg = std::make_unique<KrovanBalanceReturnMsgRec>(std::move(message));
}

void TBackOfficeProtocolDecoder::ProcessFinancialBalanceEvents(std::int32_t, TKrovanReader& in) {
  if (!m_BalanceMsg) return;
  bool bLast = false;
  std::int16_t nCount = 0;
  in.Fields(bLast, nCount);
  std::vector<TDescriptionValue> events;
  for (; nCount > 0 && in.Remaining() >= c_nLeastEvent; --nCount) {
    TKrovanReader event(in.Bytes(in.CheckedCount(std::int64_t{in.Word()} - 2)));
    TDescriptionValue& value = events.emplace_back();
    event.Fields(Ansi16(value.strDesc), value.dValue);
  }
  MoveToEnd(m_BalanceMsg->Balance.lstEvents, events);
  if (!bLast) return;
  HandOver(&IRoteamentoManager::SafeAddFinancialBalanceResult, std::move(*m_BalanceMsg));
  m_BalanceMsg.reset();
}

void TBackOfficeProtocolDecoder::ProcessFinancialBalanceHistory(std::int32_t nBrokerID, TKrovanReader& in) {
  const TRecordBatch batch = TRecordBatch::Read(in);
  AppendLogRoteamento("TKrovanClientProcessor.ProcessFinancialBalanceHistory packet :  nBrokerID={} nCount={}",
                      nBrokerID, batch.nCount);
  for (KrovanBalanceReturnRec& balance : batch.Records("TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistory",
                                                       ProcessFinancialBalanceHistoryResult)) {
    balance.bOverwriteRendaFixa = true;
    HandOver(&IRoteamentoManager::SafeAddFinancialBalanceResult,
             KrovanBalanceReturnMsgRec{.Balance = std::move(balance), .nBrokerID = nBrokerID});
  }
  if (batch.bLast)
    AppendLogRoteamento("TKrovanClientProcessor.ProcessFinancialBalanceHistory Last packet : nBrokerID={}", nBrokerID);
}

// One line a packet at most; the broker's address comes with the last.
void TBackOfficeProtocolDecoder::ProcessProventosResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  std::string strBrokerURL;
  in.Fields(Wide(strAccount), bLast);
  if (bLast) in.Fields(Wide(strBrokerURL));
  std::optional<KrovanProventosLineRecord> line;
  if (in.Remaining() >= c_nLeastEarningsLine) line = DecodeProventosLine(in);
  const std::int64_t nMessageID = in.Int64();

  auto& earnings = GetAccountDecoding(nBrokerID, strAccount).ReceivingProventos;
  if (!earnings) earnings = KrovanProventosReturnRec{.nBrokerID = nBrokerID, .strAccountID = strAccount};
  if (line) earnings->lstProventos.push_back(std::move(*line));
  earnings->nMessageID = nMessageID;
  if (!bLast) return;
  earnings->strBrokerURL = std::move(strBrokerURL);
  Post(WM_KROVAN_BACKOFFICE_PROVENTOS_RETURN, *Detach(earnings));
}

void TBackOfficeProtocolDecoder::ProcessCorretagemResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strBrokerURL;
  in.Fields(Wide(strBrokerURL));
  std::vector<KrovanCorretagemLineRecord> lines;
  while (in.Remaining() >= c_nLeastBrokerageLine) lines.push_back(DecodeCorretagemLine(in));
  bool bLast = false;
  std::int64_t nMessageID = 0;
  in.Fields(bLast, nMessageID);

  auto& report = GetBrokerDecoding(nBrokerID).ReceivingCorretagem;
  if (!report) report = KrovanCorretagemReturnRec{.nBrokerID = nBrokerID};
  report->strBrokerURL = std::move(strBrokerURL);
  report->nMessageID = nMessageID;
  MoveToEnd(report->lstCorretagem, lines);
  if (bLast) Post(WM_KROVAN_BACKOFFICE_CORRETAGEM_RETURN, *Detach(report));
}

void TBackOfficeProtocolDecoder::ProcessBrokerInfoResult(std::int32_t nBrokerID, TKrovanReader& in) {
  TKrovanBrokerInfoReturnRec info;
  info.nBrokerID = nBrokerID;
  in.Fields(Ansi16(info.strCorretoraNome), Ansi16(info.strCorretoraEndereco), Ansi16(info.strCorretoraEnderecoComp),
            Ansi16(info.strCorretoraTelefone), Ansi16(info.strCorretoraInternet), Ansi16(info.strCorretoraCNPJ),
            Ansi16(info.strCorretoraOuvidoria), Ansi16(info.strCorretoraEmail), Ansi16(info.strCorretoraEmailOuvidoria),
            Ansi16(info.strCorretoraNum), Ansi16(info.strCorretoraLogoURL), Ansi16(info.strCorretoraCartaPatente),
            info.nMessageID);
  AppendLogRoteamento("TBackOfficeProtocolDecoder.ProcessBrokerInfoResult :  BrokerID={} MessageID={}", nBrokerID,
                      info.nMessageID);
  Post(WM_KROVAN_BACKOFFICE_BROKER_INFO_RETURN, std::move(info));
}

}  // namespace velmar

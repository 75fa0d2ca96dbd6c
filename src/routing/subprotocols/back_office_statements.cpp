// Statements, balances, earnings, brokerage volumes and the broker's letterhead.
// A text is byte text, one character a byte, unless its layout marks it ANSI.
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

// A statement line of the first layout, 26 bytes and its text:
//   movement date      double
//   settlement date    double
//   history            str16
//   value              double
KrovanExtratoCCLineRec DecodeExtratoCCLine(TKrovanReader& in) {
  KrovanExtratoCCLineRec line;
  in.Fields(line.dtMov, line.dtLiq, Wide16(line.strHistorico), line.curValue);
  return line;
}

// A statement line of the second layout, 44 bytes and its text:
//   unused             uint16
//   movement date      double
//   settlement date    double
//   history            str16    ANSI
//   debited, credited, total balance                   double ×3
// The leading two bytes say nothing that the line does not.
KrovanExtratoCCLineRec DecodeExtratoCCLineNew(TKrovanReader& in) {
  KrovanExtratoCCLineRec line;
  in.Fields(Reserved{2}, line.dtMov, line.dtLiq, Ansi16(line.strHistorico), line.curValorDebitado,
            line.curValorCreditado, line.curSaldoTotal);
  return line;
}

// An earnings line, 38 bytes and its texts:
//   ticker             str8
//   quantity           int32
//   gross, income tax, expected net value              double ×3
//   settlement date    double
//   description        str8
KrovanProventosLineRecord DecodeProventosLine(TKrovanReader& in) {
  KrovanProventosLineRecord line;
  in.Fields(Wide(line.strTicker), line.nQtd, line.curValueProv, line.curValueIR, line.curValueLiqPrev, line.dtDataLiq,
            Wide(line.strDescription));
  return line;
}

// A brokerage line, 18 bytes and its texts:
//   account            str8
//   name               str8
//   operated value     double
//   brokerage          double
KrovanCorretagemLineRecord DecodeCorretagemLine(TKrovanReader& in) {
  KrovanCorretagemLineRecord line;
  in.Fields(Wide(line.strAccount), Wide(line.strName), line.curValueOp, line.curValueBrokerage);
  return line;
}

// The full report of a balance, 465 bytes:
//   has events         byte     the events follow in messages of their own
//   credit limits, availabilities, executed and open orders, margins, balances, order limits,
//   brokerage and fees, uncovered sales and volume limits, in the record's order of
//   dLimiteCreditoAVista to dVendaDescOpcoes                      double ×57
//   which sections to show, in the record's order of bExibeLimiteVolume to
//   bExibeTabelaValorMaximoOrdem                                   byte ×8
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

// The balance of an account:
//   client code        str8     ANSI
//   total              double
//   available          double
//   projected for D+1, D+2, D+3                        double ×3
//   when 26 bytes remain:
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail,
//   ombudsman's e-mail, number and logo URL, then the client's name, address, address
//   complement, phone, CPF and code, and the advisor                str16 ×18, ANSI
//   last check         double
//   last change        double
//   message id         int64
//   the full report             as DecodeFullReport reads it, when 480 bytes remained before the last check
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

// A balance of a compressed batch, 97 bytes and its code:
//   client code        str8     ANSI
//   total, available, projected for D+1, D+2, D+3      double ×5
//   last check         double
//   last change        double
//   message id         int64
//   fixed income: gross and net total, gross and net of the day   double ×4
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

// A packet of a first-layout statement:
//   account            str8
//   last               byte
//   start, end date    double ×2
//   the broker's logo URL, the client's name, address, address complement, and the advisor  str16 ×5
//   initial, initial available balance                double ×2
//   lines                       as DecodeExtratoCCLine reads them, while 10 bytes remain
//   message id         int64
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

// A packet of a second-layout statement:
//   account            str8     ANSI
//   last               byte
//   start, end date    double ×2
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail,
//   ombudsman's e-mail, number and logo URL, then the client's name, address, city, state,
//   postal code, and the period                                    str16 ×17, ANSI
//   withdrawals of the day, previous balance, initial balance, client's entries  double ×4
//   statement type     byte     TExtratoType
//   line count         uint16
//   lines                       as DecodeExtratoCCLineNew reads them
//   message id         int64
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

// A balance, as DecodeBalance reads it.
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

// A packet of the events of the pending balance:
//   last               byte
//   event count        int16
//   and that many events, while 10 bytes remain:
//     size             uint16   its own two bytes included
//     description      str16    ANSI
//     value            double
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

// A compressed batch of balances:
//   inflated size      int32    not used
//   count              int32
//   compressed length  uint16
//   compressed data             zlib; each record an int32 length and what ProcessFinancialBalanceHistoryResult reads
//   last               byte     ends only the log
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

// A packet of an account's earnings:
//   account            str8
//   last               byte
//   broker's URL       str8     in the last packet only
//   line                        as DecodeProventosLine reads it, when 10 bytes remain
//   message id         int64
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

// A packet of the brokerage volumes of the broker's accounts:
//   broker's URL       str8
//   lines                       as DecodeCorretagemLine reads them, while 20 bytes remain
//   last               byte
//   message id         int64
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

// The broker's letterhead:
//   name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail, ombudsman's
//   e-mail, number, logo URL and charter                            str16 ×12, ANSI
//   message id         int64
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

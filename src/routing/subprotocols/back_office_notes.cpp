// Brokerage notes. The first layout carries each note whole; the second carries headers and totals, and the detailed
// lines of a note that announces them follow in messages of their own, merged into the note by its number.
// A text is byte text, one character a byte, unless its layout marks it ANSI.
#include <type_traits>

#include "core/messages.h"
#include "logging/log.h"
#include "routing/protocol/decoder_support.h"
#include "routing/subprotocols/back_office_state.h"

namespace velmar {
namespace {

constexpr std::size_t c_nLeastNote = 10;
constexpr std::size_t c_nLeastDate = 8;

// A part that states its size, its own size field included. Its reader holds what follows that field.
TKrovanReader SizedPart(TKrovanReader& in, std::size_t nSize) {
  if (nSize < sizeof(std::uint16_t)) throw EReadError(fmt::format("Part of {} bytes", nSize));
  return TKrovanReader(in.Bytes(in.CheckedCount(nSize - sizeof(std::uint16_t))));
}

TKrovanReader SizedPart(TKrovanReader& in) { return SizedPart(in, in.Word()); }

// The byte is the character of that code.
auto Char(char16_t& ch) { return As<std::uint8_t>(ch); }

// A line of a first-layout BMF note:
//   buy or sell        byte     'C' or 'V'
//   commodity          str16
//   maturity           double
//   quantity           int64
//   adjusted price     double
//   kind of trade      str16
//   operation value    double
//   operating fee      double
KrovanBMFNotaLineRec DecodeBMFNotaLine(TKrovanReader& in) {
  KrovanBMFNotaLineRec line;
  in.Fields(Char(line.chCV), Wide16(line.strMercadoria), line.dtVencimento, line.nQtd, line.curPrecoAjuste,
            Wide16(line.strTipoNegocio), line.curValorOperacao, line.curTaxaOperacional);
  return line;
}

// A first-layout BMF note:
//   number             int32
//   date               double
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail,
//   ombudsman's e-mail, number and logo URL, then the client's name, address, postal code, city,
//   CPF and code                str16 ×17
//   line count         uint16
//   lines                       as DecodeBMFNotaLine reads them
//   available sale, available purchase, options sale, options purchase, value of trades, IRRF,
//   day-trade IRRF, operating fee, BMF registration fee, BMF fees, other costs, ISS, position
//   adjustment, day-trade adjustment, total expenses, others, brokerage IRRF, investment account
//   total, normal account total, net total, note's net total      double ×21
KrovanBMFNotaRec DecodeBMFNota(TKrovanReader& in) {
  KrovanBMFNotaRec nota;
  in.Fields(nota.nNotaNumber, nota.dtDate, Wide16(nota.strCorretoraNome), Wide16(nota.strCorretoraEndereco),
            Wide16(nota.strCorretoraEnderecoComp), Wide16(nota.strCorretoraTelefone), Wide16(nota.strCorretoraInternet),
            Wide16(nota.strCorretoraCNPJ), Wide16(nota.strCorretoraOuvidoria), Wide16(nota.strCorretoraEmail),
            Wide16(nota.strCorretoraEmailOuvidoria), Wide16(nota.strCorretoraNum), Wide16(nota.strCorretoraLogoURL),
            Wide16(nota.strNomeCliente), Wide16(nota.strEndereco), Wide16(nota.strCEP), Wide16(nota.strCidade),
            Wide16(nota.strCPF), Wide16(nota.strCodCliente));
  for (std::size_t nLines = in.Word(); nLines > 0; --nLines) nota.lstLines.push_back(DecodeBMFNotaLine(in));
  in.Fields(nota.curVendaDisponivel, nota.curCompraDisponivel, nota.curVendaOpcoes, nota.curCompraOpcoes,
            nota.curValorNegocios, nota.curIRRF, nota.curIRRFDayTrade, nota.curTaxaOperacional, nota.curTaxaRegistroBMF,
            nota.curTaxaBMFEmol, nota.curOutrosCustos, nota.curISS, nota.curAjustePosicao, nota.curAjusteDayTrade,
            nota.curTotalDespesas, nota.curOutros, nota.curIRRFCorretagem, nota.curTotalContaInvestimento,
            nota.curTotalContaNormal, nota.curTotalLiquido, nota.curTotalLiquidoNota);
  return nota;
}

// A line of a first-layout Bovespa note:
//   size               uint16BE its own two bytes included
//   qualifier          byte     the Q column
//   trading            str16
//   buy or sell        byte     'C' or 'V'
//   market type, term, security, remarks                          str16 ×4
//   quantity           int64
//   price              double
//   operation value    double
// A line of size 0 is an empty entry of two bytes.
std::optional<KrovanBovespaNotaLineRec> DecodeBovespaNotaLine(TKrovanReader& in) {
  const std::uint16_t nSize = in.WordBE();
  if (nSize == 0) return std::nullopt;
  TKrovanReader part = SizedPart(in, nSize);
  KrovanBovespaNotaLineRec line;
  part.Fields(Char(line.chQ), Wide16(line.strNegociacao), Char(line.chCV), Wide16(line.strTipoMercado),
              Wide16(line.strPrazo), Wide16(line.strTitulo), Wide16(line.strObs), line.nQtd, line.curPreco,
              line.curValorOp);
  return line;
}

// A first-layout Bovespa note:
//   size N             uint16BE its own two bytes included
//   number             int32
//   date               double
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, charter,
//   e-mail, ombudsman's e-mail, number and logo URL, then the client's name, address, address
//   complement, phone, CPF and code, and the advisor                str16 ×19
//   investment account byte
//   related person     byte
//   line count         uint16
//   lines                       as DecodeBovespaNotaLine reads them
//   spot sale, spot purchase, options purchases, options sales, futures purchases, futures
//   sales, day adjustment, position adjustment, day-trade adjustment, value of operations,
//   CBLC net value, CBLC settlement fee, CBLC registration fee, CBLC total, options and futures
//   fee, ANA fee, exchange fees, exchange total, brokerage, ISS, brokerage total, net, day-trade
//   IRRF base and projection, asset transfer fee                   double ×25
//   settlement date    double
//   and, when the note holds them:
//   IRRF base, IRRF, others     double ×3
// The note states its size big-endian. One of size 0 cannot be stepped over, so it spoils the message.
KrovanBovespaNotaRec DecodeBovespaNota(TKrovanReader& in) {
  const std::uint16_t nSize = in.WordBE();
  if (nSize == 0) throw EReadError("Bovespa note of size 0");
  TKrovanReader part = SizedPart(in, nSize);
  KrovanBovespaNotaRec nota;
  part.Fields(nota.nNotaNumber, nota.dtDate, Wide16(nota.strCorretoraNome), Wide16(nota.strCorretoraEndereco),
              Wide16(nota.strCorretoraEnderecoComp), Wide16(nota.strCorretoraTelefone),
              Wide16(nota.strCorretoraInternet), Wide16(nota.strCorretoraCNPJ), Wide16(nota.strCorretoraOuvidoria),
              Wide16(nota.strCorretoraCartaPatente), Wide16(nota.strCorretoraEmail),
              Wide16(nota.strCorretoraEmailOuvidoria), Wide16(nota.strCorretoraNum), Wide16(nota.strCorretoraLogoURL),
              Wide16(nota.strNomeCliente), Wide16(nota.strEndereco), Wide16(nota.strEnderecoComp),
              Wide16(nota.strTelefone), Wide16(nota.strCPF), Wide16(nota.strCodCliente), Wide16(nota.strAssessor),
              nota.bContaInvestimento, nota.bPessoaVinculada);
  for (std::size_t nLines = part.Word(); nLines > 0; --nLines) {
    if (auto line = DecodeBovespaNotaLine(part)) nota.lstLines.push_back(std::move(*line));
  }
  part.Fields(nota.curVendaVista, nota.curCompraVista, nota.curOpcoesCompras, nota.curOpcoesVendas,
              nota.curComprasFuturo, nota.curVendasFuturo, nota.curAjusteDia, nota.curAjustePosicao,
              nota.curAjusteDayTrade, nota.curValorOperacoes, nota.curCBLCValorLiqOperacoes, nota.curCBLCTaxaLiq,
              nota.curCBLCTaxaRegistro, nota.curCBLCTotal, nota.curSOMATaxaOpcoesFuturo, nota.curSOMATaxaANA,
              nota.curSOMAEmolumentos, nota.curSOMATotal, nota.curCorretagem, nota.curISS, nota.curTotalCorretagem,
              nota.curLiquido, nota.curIRRFDayTradeBase, nota.curIRRFDayTradeProjecao, nota.curSOMATaxaTransfAtivos,
              nota.dtLiquidacao);
  if (!part.AtEnd()) part.Fields(nota.curValorIRRFBase, nota.curValorIRRF, nota.curOutras);
  return nota;
}

// A second-layout BMF note, after its size:
//   number             int32
//   date               double
//   the client's code, name, CPF, address, address complement, postal code, country, city,
//   district, building and state, then the broker's name, address, address complement, phone,
//   web site, CNPJ, ombudsman, e-mail, ombudsman's e-mail, number and logo URL   str16 ×22, ANSI
//   available sale, available purchase, options sale, options purchase, value of trades  double ×5
//   its sign           byte     'C' or 'D', as each sign below
//   IRRF, ISS          double ×2
//   day-trade IRRF, operating fee, BMF registration fee, BMF fees                     double ×4
//   their sign         byte
//   other costs, MC cost        double ×2
//   position adjustment         double, and its sign byte
//   day-trade adjustment, total expenses                          double ×2
//   its sign           byte
//   brokerage IRRF     double
//   investment account total    double, and its sign byte
//   normal account total        double, and its sign byte
//   net total          double, and its sign byte
//   note's net total   double, and its sign byte
//   lists lines        byte     its lines follow in messages of their own
KrovanBMFNotaRec DecodeBMFNotaNew(TKrovanReader& in) {
  KrovanBMFNotaRec nota;
  nota.bNewVOSKVersion = true;
  in.Fields(nota.nNotaNumber, nota.dtDate, Ansi16(nota.strCodCliente), Ansi16(nota.strNomeCliente), Ansi16(nota.strCPF),
            Ansi16(nota.strEndereco), Ansi16(nota.strEnderecoComp), Ansi16(nota.strCEP), Ansi16(nota.strPais),
            Ansi16(nota.strCidade), Ansi16(nota.strBairro), Ansi16(nota.strPredio), Ansi16(nota.strEstado),
            Ansi16(nota.strCorretoraNome), Ansi16(nota.strCorretoraEndereco), Ansi16(nota.strCorretoraEnderecoComp),
            Ansi16(nota.strCorretoraTelefone), Ansi16(nota.strCorretoraInternet), Ansi16(nota.strCorretoraCNPJ),
            Ansi16(nota.strCorretoraOuvidoria), Ansi16(nota.strCorretoraEmail), Ansi16(nota.strCorretoraEmailOuvidoria),
            Ansi16(nota.strCorretoraNum), Ansi16(nota.strCorretoraLogoURL));
  in.Fields(nota.curVendaDisponivel, nota.curCompraDisponivel, nota.curVendaOpcoes, nota.curCompraOpcoes,
            nota.curValorNegocios, Char(nota.chValorTotalNegociosSinal), nota.curIRRF, nota.curISS,
            nota.curIRRFDayTrade, nota.curTaxaOperacional, nota.curTaxaRegistroBMF, nota.curTaxaBMFEmol,
            Char(nota.chTaxaBMFEmolumentosSinal), nota.curOutrosCustos, nota.curCustoMC, nota.curAjustePosicao,
            Char(nota.chAjustePosicaoSinal), nota.curAjusteDayTrade, nota.curTotalDespesas,
            Char(nota.chTotalDespesasSinal), nota.curIRRFCorretagem, nota.curTotalContaInvestimento,
            Char(nota.chTotalContaInvestimentoSinal), nota.curTotalContaNormal, Char(nota.chTotalContaNormalSinal),
            nota.curTotalLiquido, Char(nota.chTotalLiquidoSinal), nota.curTotalLiquidoNota,
            Char(nota.chTotalLiquidoNotaSinal), nota.bListLines);
  return nota;
}

// A second-layout Bovespa note:
//   number             int32
//   date               double
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, charter,
//   e-mail, ombudsman's e-mail, number and logo URL, then the client's name, address, address
//   complement, postal code, building, city, district, country, state, bank branch, bank,
//   current account, CPF and code                                  str16 ×26, ANSI
//   net, asset transfer fee, CCP settlement fee, CBLC registration fee, total A, term, options
//   and futures fee, exchange fees, total B, brokerage, ISS, IRRF, others, net for the date,
//   spot sale, spot purchase, options purchases, options sales, term operations, futures
//   operations, public bond operations, value of operations, futures adjustment, income tax on
//   brokerage, day-trade IRRF base                                 double ×24
//   settlement date    double
//   lists lines        byte     its lines follow in messages of their own
//   IRRF base          double   when the note holds it
// The reader holds the note's bytes after its size field.
KrovanBovespaNotaRec DecodeBovespaNotaNew(TKrovanReader& in) {
  KrovanBovespaNotaRec nota;
  nota.bNewVOSKVersion = true;
  in.Fields(nota.nNotaNumber, nota.dtDate, Ansi16(nota.strCorretoraNome), Ansi16(nota.strCorretoraEndereco),
            Ansi16(nota.strCorretoraEnderecoComp), Ansi16(nota.strCorretoraTelefone), Ansi16(nota.strCorretoraInternet),
            Ansi16(nota.strCorretoraCNPJ), Ansi16(nota.strCorretoraOuvidoria), Ansi16(nota.strCorretoraCartaPatente),
            Ansi16(nota.strCorretoraEmail), Ansi16(nota.strCorretoraEmailOuvidoria), Ansi16(nota.strCorretoraNum),
            Ansi16(nota.strCorretoraLogoURL), Ansi16(nota.strNomeCliente), Ansi16(nota.strEndereco),
            Ansi16(nota.strEnderecoComp), Ansi16(nota.strCEP), Ansi16(nota.strPredio), Ansi16(nota.strCidade),
            Ansi16(nota.strBairro), Ansi16(nota.strPais), Ansi16(nota.strEstado), Ansi16(nota.strAgencia),
            Ansi16(nota.strBanco), Ansi16(nota.strContaCorrente), Ansi16(nota.strCPF), Ansi16(nota.strCodCliente));
  in.Fields(nota.curLiquido, nota.curSOMATaxaTransfAtivos, nota.curTaxaLiquidacaoCCP, nota.curCBLCTaxaRegistro,
            nota.curTotalA, nota.curTaxaTermoOpcoesFuturo, nota.curSOMAEmolumentos, nota.curTotalB, nota.curCorretagem,
            nota.curISS, nota.curValorIRRF, nota.curOutras, nota.curLiquidoParaData, nota.curVendaVista,
            nota.curCompraVista, nota.curOpcoesCompras, nota.curOpcoesVendas, nota.curOperacoesATermo,
            nota.curOperacoesAFuturo, nota.curValorOperacoesTitPublico, nota.curValorOperacoes,
            nota.curValorAjusteFuturo, nota.curIRSobreCorretagem, nota.curIRRFDayTradeBase, nota.dtLiquidacao,
            nota.bListLines);
  if (!in.AtEnd()) in.Fields(nota.curValorIRRFBase);
  return nota;
}

// The credit or the debit of a Bovespa line:
//   financial, quantity, operation subtotal                       double ×3
//   transaction count  uint16
//   and that many transactions:
//     size             uint16   its own two bytes included
//     operation, market, security, kind, place, remarks          str16 ×6, ANSI
//     quantity         int64
//     price            double
//     value            double
void DecodeBovespaLineDetail(TKrovanReader& in, std::optional<KrovanBovespaLineDetailRec>& detail) {
  if (!detail) detail.emplace();
  in.Fields(detail->curSubTotalFinanceiro, detail->curSubTotalQuantitativo, detail->curSubTotalOperacao);
  for (std::size_t nCount = in.Word(); nCount > 0; --nCount) {
    TKrovanReader part = SizedPart(in);
    TNotasBovespaTransaction& transaction = detail->lstTransactions.emplace_back();
    part.Fields(Ansi16(transaction.strOperacao), Ansi16(transaction.strMercado), Ansi16(transaction.strPapel),
                Ansi16(transaction.strTipo), Ansi16(transaction.strPraca), Ansi16(transaction.strObs),
                transaction.nQuantidade, transaction.curPreco, transaction.curValor);
  }
}

// One transaction of a BMF line:
//   size               uint16   its own two bytes included
//   maturity           double
//   buy or sell        byte     'C' or 'V'
//   quantity           int64
//   commodity, kind of trade    str16 ×2, ANSI
//   adjusted price     double
//   operation value    double
//   operating fee      double
void DecodeBMFLineDetail(TKrovanReader& in, std::optional<TKrovanBMFLineDetailRec>& detail) {
  if (!detail) detail.emplace();
  TKrovanReader part = SizedPart(in);
  TNotasBMFTransaction& transaction = detail->lstTransactions.emplace_back();
  part.Fields(transaction.dtVencimento, Char(transaction.chCV), transaction.nQtd, Ansi16(transaction.strMercadoria),
              Ansi16(transaction.strTipoNegocio), transaction.curPrecoAjuste, transaction.curValorOperacao,
              transaction.curTaxaOperacional);
}

// A detailed line and the number of its note.
template <class TLine>
struct TNumberedLine {
  std::int32_t nNotaNumber = 0;
  TLine Line;
};

// A detailed line of a second-layout Bovespa note:
//   size               uint16   its own two bytes included
//   unused             byte
//   note number        int32
//   security, market type       str16 ×2, ANSI
//   has credit, has debit       byte ×2
//   for each that it has:
//     marker           uint16   0 when no detail follows
//     detail                    as DecodeBovespaLineDetail reads it
TNumberedLine<KrovanBovespaNotaLineRec> DecodeBovespaNoteLine(TKrovanReader& in) {
  TKrovanReader part = SizedPart(in);
  TNumberedLine<KrovanBovespaNotaLineRec> numbered;
  KrovanBovespaNotaLineRec& line = numbered.Line;
  bool bCredit = false;
  bool bDebit = false;
  part.Fields(Reserved{1}, numbered.nNotaNumber, Ansi16(line.strTitulo), Ansi16(line.strTipoMercado), bCredit, bDebit);
  if (bCredit && part.Word() != 0) DecodeBovespaLineDetail(part, line.ldCredit);
  if (bDebit && part.Word() != 0) DecodeBovespaLineDetail(part, line.ldDebit);
  return numbered;
}

// A detailed line of a second-layout BMF note:
//   size               uint16   its own two bytes included
//   unused             byte
//   note number        int32
//   commodity          str16    ANSI
//   credit count       uint16, then the transactions as DecodeBMFLineDetail reads them
//   debit count        uint16, then the same
TNumberedLine<KrovanBMFNotaLineRec> DecodeBMFNoteLine(TKrovanReader& in) {
  TKrovanReader part = SizedPart(in);
  TNumberedLine<KrovanBMFNotaLineRec> numbered;
  KrovanBMFNotaLineRec& line = numbered.Line;
  part.Fields(Reserved{1}, numbered.nNotaNumber, Ansi16(line.strMercadoria));
  for (std::size_t nCount = part.Word(); nCount > 0; --nCount) DecodeBMFLineDetail(part, line.ldCredit);
  for (std::size_t nCount = part.Word(); nCount > 0; --nCount) DecodeBMFLineDetail(part, line.ldDebit);
  return numbered;
}

// A note of a number already in the list only brings its lines.
template <class Nota>
void AddNota(std::vector<Nota>& notas, std::type_identity_t<Nota>&& nota) {
  const auto found = std::ranges::find(notas, nota.nNotaNumber, &Nota::nNotaNumber);
  if (found == notas.end()) return notas.push_back(std::move(nota));
  MoveToEnd(found->lstLines, nota.lstLines);
}

void AddBMFNota(std::vector<KrovanBMFNotaRec>& notas, KrovanBMFNotaRec&& nota) { AddNota(notas, std::move(nota)); }

void AddBovespaNota(std::vector<KrovanBovespaNotaRec>& notas, KrovanBovespaNotaRec&& nota) {
  AddNota(notas, std::move(nota));
}

// A detail that the existing line lacks is taken whole; otherwise only its transactions join.
template <class Detail>
void MergeDetail(std::optional<Detail>& existing, std::optional<Detail>& added) {
  if (!added) return;
  if (!existing) {
    existing = std::move(added);
  } else {
    MoveToEnd(existing->lstTransactions, added->lstTransactions);
  }
}

// False when the list has no note of that number.
template <class Nota, class Line>
bool AddNoteLine(std::vector<Nota>& notas, TNumberedLine<Line>&& numbered, std::string Line::*key) {
  const auto nota = std::ranges::find(notas, numbered.nNotaNumber, &Nota::nNotaNumber);
  if (nota == notas.end()) return false;
  Line& line = numbered.Line;
  const auto existing = std::ranges::find(nota->lstLines, line.*key, key);
  if (existing == nota->lstLines.end()) {
    nota->lstLines.push_back(std::move(line));
  } else {
    MergeDetail(existing->ldCredit, line.ldCredit);
    MergeDetail(existing->ldDebit, line.ldDebit);
  }
  return true;
}

void AddNewBMFNoteLine(std::vector<KrovanBMFNotaRec>& notas, TNumberedLine<KrovanBMFNotaLineRec>&& line) {
  if (!AddNoteLine(notas, std::move(line), &KrovanBMFNotaLineRec::strMercadoria))
    AppendLogError("TBackOfficeProtocolDecoder.AddNewBMFNoteLine bFound=False");
}

void AddNewBovespaNoteLine(std::vector<KrovanBovespaNotaRec>& notas, TNumberedLine<KrovanBovespaNotaLineRec>&& line) {
  if (!AddNoteLine(notas, std::move(line), &KrovanBovespaNotaLineRec::strTitulo)) AppendLogError("error");
}

}  // namespace

auto TBackOfficeProtocolDecoder::GetReceivingNotas(std::int32_t nBrokerID, const std::string& strAccountID)
    -> KrovanNotasReturnRec& {
  auto& notas = GetAccountDecoding(nBrokerID, strAccountID).ReceivingNotas;
  if (!notas) notas = KrovanNotasReturnRec{.nBrokerID = nBrokerID, .strAccountID = strAccountID};
  return *notas;
}

void TBackOfficeProtocolDecoder::PostReceivingNotas(std::int32_t nBrokerID, const std::string& strAccountID) {
  auto& notas = GetAccountDecoding(nBrokerID, strAccountID).ReceivingNotas;
  if (notas) Post(WM_KROVAN_BACKOFFICE_NOTAS_RETURN, *Detach(notas));
}

// Merges a packet's notes into the reply being assembled, and posts it when told.
template <class Nota, class List, class Add>
void TBackOfficeProtocolDecoder::CollectNotas(std::int32_t nBrokerID, const std::string& strAccountID,
                                              std::vector<Nota>& notas, List list, Add add, std::int64_t nMessageID,
                                              bool bPost) {
  KrovanNotasReturnRec& receiving = GetReceivingNotas(nBrokerID, strAccountID);
  for (Nota& nota : notas) add(receiving.*list, std::move(nota));
  receiving.nMessageID = nMessageID;
  if (bPost) PostReceivingNotas(nBrokerID, strAccountID);
}

// A packet of the dates on which an account has notes:
//   account            str8     ANSI
//   last               byte
//   BMF date count     uint16
//   BMF dates          double each, while 8 bytes remain
//   Bovespa date count uint16
//   Bovespa dates      double each, the same
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessNotasListResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  in.Fields(strAccount, bLast);
  const auto ReadDates = [&] {
    std::vector<TDateTime> dates;
    for (std::size_t nCount = in.Word(); nCount > 0 && in.Remaining() >= c_nLeastDate; --nCount) {
      dates.push_back(in.DateTime());
    }
    return dates;
  };
  std::vector<TDateTime> bmf = ReadDates();
  std::vector<TDateTime> bovespa = ReadDates();
  const std::int64_t nMessageID = in.Int64();

  auto& list = GetAccountDecoding(nBrokerID, strAccount).ReceivingNotasList;
  if (!list) list = KrovanNotasListReturnRec{.nBrokerID = nBrokerID, .strAccountID = strAccount};
  MoveToEnd(list->arBMFDates, bmf);
  MoveToEnd(list->arBovespaDates, bovespa);
  list->nMessageID = nMessageID;
  if (bLast) Post(WM_KROVAN_BACKOFFICE_NOTAS_LIST_RETURN, *Detach(list));
}

// A packet of first-layout BMF notes:
//   account            str8
//   last               byte
//   notes                       as DecodeBMFNota reads them, while 10 bytes remain
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessBMFNotas(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  in.Fields(Wide(strAccount), bLast);
  std::vector<KrovanBMFNotaRec> notas;
  while (in.Remaining() >= c_nLeastNote) notas.push_back(DecodeBMFNota(in));
  CollectNotas(nBrokerID, strAccount, notas, &KrovanNotasReturnRec::lstBMFNotas, AddBMFNota, in.Int64(), bLast);
}

// A packet of first-layout Bovespa notes:
//   account            str8
//   last               byte
//   has notes          byte     0 drops the packet
//   unused             byte
//   notes                       as DecodeBovespaNota reads them, while 10 bytes remain
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessBovespaNotas(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  bool bHasNotas = false;
  in.Fields(Wide(strAccount), bLast, bHasNotas, Reserved{1});
  if (!bHasNotas) return;
  std::vector<KrovanBovespaNotaRec> notas;
  while (in.Remaining() >= c_nLeastNote) notas.push_back(DecodeBovespaNota(in));
  CollectNotas(nBrokerID, strAccount, notas, &KrovanNotasReturnRec::lstBovespaNotas, AddBovespaNota, in.Int64(), bLast);
}

// A packet of second-layout notes:
//   account            str8     ANSI
//   last               byte
//   note count         uint16   0 drops the packet
//   and that many notes:
//     size             uint16   its own two bytes included
//     note                      as DecodeBMFNotaNew or DecodeBovespaNotaNew reads it
//   message id         int64
// The notes of the second layout. Those that announce lines keep the reply open until the last line message.
template <class Decode, class List, class Add>
void TBackOfficeProtocolDecoder::ProcessNotasNew(std::int32_t nBrokerID, TKrovanReader& in, Decode decode, List list,
                                                 Add add) {
  using Nota = std::invoke_result_t<Decode, TKrovanReader&>;
  std::string strAccount;
  bool bLast = false;
  in.Fields(strAccount, bLast);
  const std::size_t nCount = in.Word();
  if (nCount == 0) return;
  std::vector<Nota> notas;
  for (std::size_t nNota = 0; nNota < nCount; ++nNota) {
    TKrovanReader part = SizedPart(in);
    notas.push_back(decode(part));
  }
  const bool bListLines = std::ranges::any_of(notas, &Nota::bListLines);
  CollectNotas(nBrokerID, strAccount, notas, list, add, in.Int64(), bLast && !bListLines);
}

void TBackOfficeProtocolDecoder::ProcessBMFNotasNew(std::int32_t nBrokerID, TKrovanReader& in) {
  ProcessNotasNew(nBrokerID, in, DecodeBMFNotaNew, &KrovanNotasReturnRec::lstBMFNotas, AddBMFNota);
}

void TBackOfficeProtocolDecoder::ProcessBovespaNotasNew(std::int32_t nBrokerID, TKrovanReader& in) {
  ProcessNotasNew(nBrokerID, in, DecodeBovespaNotaNew, &KrovanNotasReturnRec::lstBovespaNotas, AddBovespaNota);
}

// A packet of detailed lines of second-layout notes:
//   account            str8     ANSI
//   last               byte
//   line count         uint16
//   lines                       as DecodeBovespaNoteLine or DecodeBMFNoteLine reads them
// Lines for an account without notes in assembly are dropped, and so is their last flag.
template <class Decode, class List, class Add>
void TBackOfficeProtocolDecoder::ProcessNoteLines(std::int32_t nBrokerID, TKrovanReader& in, Decode decode, List list,
                                                  Add add) {
  using TLine = std::invoke_result_t<Decode, TKrovanReader&>;
  std::string strAccount;
  bool bLast = false;
  in.Fields(strAccount, bLast);
  std::vector<TLine> lines;
  for (std::size_t nCount = in.Word(); nCount > 0; --nCount) lines.push_back(decode(in));

  auto& receiving = GetAccountDecoding(nBrokerID, strAccount).ReceivingNotas;
  if (!receiving) return;
  for (TLine& line : lines) add((*receiving).*list, std::move(line));
  if (bLast) PostReceivingNotas(nBrokerID, strAccount);
}

void TBackOfficeProtocolDecoder::ProcessBovespaNoteLines(std::int32_t nBrokerID, TKrovanReader& in) {
  ProcessNoteLines(nBrokerID, in, DecodeBovespaNoteLine, &KrovanNotasReturnRec::lstBovespaNotas, AddNewBovespaNoteLine);
}

void TBackOfficeProtocolDecoder::ProcessBMFNoteLines(std::int32_t nBrokerID, TKrovanReader& in) {
  ProcessNoteLines(nBrokerID, in, DecodeBMFNoteLine, &KrovanNotasReturnRec::lstBMFNotas, AddNewBMFNoteLine);
}

}  // namespace velmar

// Brokerage notes: a broker's confirmation of one day's trades on the stock exchange (Bovespa) or the futures exchange
// (BMF). Plain values. `chCV` is 'C' for a purchase and 'V' for a sale; a `...Sinal` is 'C' for credit, 'D' for debit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/routing/back_office_records.h"
#include "platform/date_time.h"

namespace velmar {

// The client to whom a note is addressed.
struct TNotaClient {
  // Codes such as strCPF are text, so leading zeros survive; converting them to integers would
  // lose them.
  std::string strNomeCliente;
  std::string strEndereco;
  std::string strCEP;
  std::string strCidade;
  std::string strCPF;
  std::string strCodCliente;
  std::string strEnderecoComp;
  std::string strPais;
  std::string strBairro;
  std::string strPredio;
  std::string strEstado;
};

// One trade within the detail of a Bovespa note line. Unlike the BMF transaction it has no chCV;
// the line that owns the detail does.
struct TNotasBovespaTransaction {
  TDateTime dtDate = 0;
  std::string strOperacao;
  std::string strMercado;
  std::string strPapel;
  std::string strTipo;
  std::string strPraca;
  std::string strObs;
  std::int64_t nQuantidade = 0;
  double curVencimentoTermo = 0;
  double curPreco = 0;
  double curValor = 0;
  double curValorTaxaTransferenciaAtivo = 0;

  void Initialize() { *this = {}; }
};

// The subtotals are stored numbers, not computed from lstTransactions: code that adds or removes a
// transaction must bring them up to date itself.
struct KrovanBovespaLineDetailRec {
  double curSubTotalFinanceiro = 0;
  double curSubTotalQuantitativo = 0;
  double curSubTotalOperacao = 0;
  std::vector<TNotasBovespaTransaction> lstTransactions;

  void Initialize() { *this = {}; }
};

struct KrovanBovespaNotaLineRec {
  char16_t chQ = 0;  // the qualifier in the note's Q column
  std::string strNegociacao;
  // 0 means not set: neither 'C' nor 'V', so a test for 'C' alone would take an unset line for a
  // sale.
  char16_t chCV = 0;
  std::string strTipoMercado;
  std::string strPrazo;
  std::string strTitulo;
  std::string strObs;
  std::int64_t nQtd = 0;
  double curPreco = 0;
  double curValorOp = 0;
  // Either side may be absent, which differs from a detail that is present with zero subtotals and
  // no transactions. Test the optional before reading it, since dereferencing an empty one is
  // undefined.
  std::optional<KrovanBovespaLineDetailRec> ldCredit;
  std::optional<KrovanBovespaLineDetailRec> ldDebit;

  void Initialize() { *this = {}; }
};

// The letterhead and the client are bases, so their fields are read directly on the note. A field
// name must not occur in both bases, or its unqualified use becomes ambiguous.
struct KrovanBovespaNotaRec : TBrokerLetterhead, TNotaClient {
  std::int32_t nNotaNumber = -1;
  TDateTime dtDate = 0;
  TDateTime dtLiquidacao = 0;
  std::string strAgencia;
  std::string strBanco;
  std::string strContaCorrente;

  // Amounts are binary floating point: 0.1 + 0.2 does not equal 0.3 exactly, so compare sums
  // within a tolerance.
  double curLiquido = 0;
  double curSOMATaxaTransfAtivos = 0;
  double curTaxaLiquidacaoCCP = 0;
  double curCBLCTaxaRegistro = 0;
  double curTotalA = 0;
  double curTaxaTermoOpcoesFuturo = 0;
  double curSOMAEmolumentos = 0;
  double curTotalB = 0;
  double curCorretagem = 0;
  double curISS = 0;
  double curValorIRRF = 0;
  double curOutras = 0;
  double curLiquidoParaData = 0;
  double curVendaVista = 0;
  double curCompraVista = 0;
  double curOpcoesCompras = 0;
  double curOpcoesVendas = 0;
  double curOperacoesATermo = 0;
  double curOperacoesAFuturo = 0;
  double curValorOperacoesTitPublico = 0;
  double curValorOperacoes = 0;
  double curValorAjusteFuturo = 0;
  double curIRSobreCorretagem = 0;
  double curIRRFDayTradeBase = 0;

  bool bListLines = false;
  std::string strTelefone;
  std::string strAssessor;
  bool bContaInvestimento = false;
  bool bPessoaVinculada = false;
  std::vector<KrovanBovespaNotaLineRec> lstLines;

  double curComprasFuturo = 0;
  double curVendasFuturo = 0;
  double curAjusteDia = 0;
  double curAjustePosicao = 0;
  double curAjusteDayTrade = 0;
  double curCBLCValorLiqOperacoes = 0;
  double curCBLCTaxaLiq = 0;
  double curCBLCTotal = 0;
  double curSOMATaxaOpcoesFuturo = 0;
  double curSOMATaxaANA = 0;
  double curSOMATotal = 0;
  double curTotalCorretagem = 0;
  double curIRRFDayTradeProjecao = 0;
  bool bNewVOSKVersion = false;  // the newer layout of the note
  double curValorIRRFBase = 0;

  // Resets the two bases along with the note's own fields: nNotaNumber goes back to -1, not 0, and
  // lstLines becomes empty together with the details that its lines own.
  void Initialize() { *this = {}; }
};

struct TNotasBMFTransaction {
  TDateTime dtVencimento = 0;
  char16_t chCV = 0;
  std::int64_t nQtd = 0;
  std::string strMercadoria;
  std::string strTipoNegocio;
  double curPrecoAjuste = 0;
  double curValorOperacao = 0;
  double curTaxaOperacional = 0;

  void Initialize() { *this = {}; }
};

struct TKrovanBMFLineDetailRec {
  std::vector<TNotasBMFTransaction> lstTransactions;

  void Initialize() { *this = {}; }
};

// Has the same eight fields as TNotasBMFTransaction but in another order, so copy between the two
// by name; a positional initialiser would mix them up.
struct KrovanBMFNotaLineRec {
  char16_t chCV = 0;
  std::string strMercadoria;
  TDateTime dtVencimento = 0;
  std::int64_t nQtd = 0;
  double curPrecoAjuste = 0;
  std::string strTipoNegocio;
  double curValorOperacao = 0;
  double curTaxaOperacional = 0;
  std::optional<TKrovanBMFLineDetailRec> ldCredit;
  std::optional<TKrovanBMFLineDetailRec> ldDebit;

  void Initialize() { *this = {}; }
};

struct KrovanBMFNotaRec : TBrokerLetterhead, TNotaClient {
  std::int32_t nNotaNumber = -1;
  TDateTime dtDate = 0;
  std::vector<KrovanBMFNotaLineRec> lstLines;

  double curVendaDisponivel = 0;
  double curCompraDisponivel = 0;
  double curVendaOpcoes = 0;
  double curCompraOpcoes = 0;
  double curValorNegocios = 0;
  double curIRRF = 0;
  double curIRRFDayTrade = 0;
  double curTaxaOperacional = 0;
  double curTaxaRegistroBMF = 0;
  double curTaxaBMFEmol = 0;
  double curOutrosCustos = 0;
  double curISS = 0;
  double curAjustePosicao = 0;
  double curAjusteDayTrade = 0;
  double curTotalDespesas = 0;
  double curOutros = 0;
  double curIRRFCorretagem = 0;
  double curTotalContaInvestimento = 0;
  double curTotalContaNormal = 0;
  double curTotalLiquido = 0;
  double curTotalLiquidoNota = 0;

  // Signs are kept apart from the amounts. 0 is neither 'C' nor 'D', so a test for 'D' alone would
  // take an unset sign for a credit.
  char16_t chValorTotalNegociosSinal = 0;
  char16_t chTaxaBMFEmolumentosSinal = 0;
  char16_t chTotalDespesasSinal = 0;
  char16_t chTotalContaInvestimentoSinal = 0;
  char16_t chTotalContaNormalSinal = 0;
  char16_t chTotalLiquidoSinal = 0;
  char16_t chTotalLiquidoNotaSinal = 0;
  char16_t chAjustePosicaoSinal = 0;

  bool bListLines = false;
  double curCustoMC = 0;
  bool bNewVOSKVersion = false;  // the newer layout of the note

  void Initialize() { *this = {}; }
};

// The days for which an account has notes.
struct KrovanNotasListReturnRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  // One list per exchange: a day with trades on both can stand in both lists, so their sizes do
  // not add up to a number of distinct days.
  std::vector<TDateTime> arBovespaDates;
  std::vector<TDateTime> arBMFDates;
  std::int64_t nMessageID = 0;
};

// The notes of one day.
struct KrovanNotasReturnRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  // Futures and stock notes have different record types, hence two lists. Either can be empty or
  // hold several notes, so check before reading the first element.
  std::vector<KrovanBMFNotaRec> lstBMFNotas;
  std::vector<KrovanBovespaNotaRec> lstBovespaNotas;
  std::uint8_t nBolsa = 0;
  TDateTime dtDate = 0;
  std::int64_t nMessageID = 0;
};

}  // namespace velmar

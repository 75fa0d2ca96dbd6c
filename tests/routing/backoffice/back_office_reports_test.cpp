/*
 * Builds back-office reports as HTML text and checks paging, amounts, debit and credit letters,
 * shading and escaping by searching that text for exact markup. The first part fills records by
 * hand and calls the builders directly: equities and derivatives notes in two layouts each,
 * account statements in two versions, then balance, earnings and brokerage reports. The last part
 * sends records through the renderer and collects what reaches a delivery callback, along with the
 * log lines. Because the searches include tags, class names and spacing, a harmless-looking change
 * to the markup in a builder makes them fail.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/constant_texts.h"
#include "core/translator.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/back_office_records.h"
#include "model/routing/brokerage_notes.h"
#include "routing/manager/backoffice/extrato_cc.h"
#include "routing/manager/backoffice/financial_reports.h"
#include "routing/manager/backoffice/nota_bmf.h"
#include "routing/manager/backoffice/nota_bovespa.h"
#include "routing/manager/backoffice/notas_corretagem_dll.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

// Counts occurrences that do not overlap, since each search resumes behind the previous match. The
// part must not be empty: the position would then never advance.
std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The pieces of a document between the starts of its pages.
std::vector<std::string> Pages(const std::string& doc, std::string_view pageStart) {
  std::vector<std::string> pages;
  // Text in front of the first page, such as a document head, ends up in no piece, and a document
  // without a page gives an empty list.
  std::size_t at = doc.find(pageStart);
  while (at != std::string::npos) {
    // Searching from at + 1 keeps the current page from being found again. The last page has no
    // successor and takes the rest of the document, closing tags included.
    const std::size_t next = doc.find(pageStart, at + 1);
    pages.push_back(doc.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return pages;
}

// Short marker texts in place of the translated ones, so that a search hit can come from one place
// only. The leading spaces count: the credit text follows an amount directly, as in "81.00 a
// Credito", and the two disclaimers are joined to "D1. D2." without anything added between them.
TNotasTexts Texts() {
  return {.strDataNotAvailable = "none",
          .strContinue = "more",
          .strYes = "S",
          .strNo = "N",
          .strAtCredit = " a Credito",
          .strAtDebit = " a Debito",
          .strDisclaimer1 = "D1.",
          .strDisclaimer2 = " D2.",
          .strFullDateFormat = "dd/mm/yyyy",
          .strDayMonthFormat = "dd/mm"};
}

// The lines are default records. Tests set just the fields they look for, and the paging tests
// need no more than the number of lines.
KrovanBovespaNotaRec NotaOfLines(std::size_t nLines) {
  KrovanBovespaNotaRec nota;
  nota.lstLines.resize(nLines);
  return nota;
}

// A page holds 74 rows, but the last one holds 38 to leave room for the closing block. Up to 38
// lines fit on one page; beyond that there is 1 page plus one for each started 74 of the
// remainder: 39 gives 1 + 1 = 2, 112 leaves 74 and still gives 2, and 113 leaves 75 and gives 3.
TEST(EquitiesNoteTest, PagesHoldSeventyFourSlotsAndTheLastLeavesRoomForTheClosingBlock) {
  struct TCase {
    std::size_t nLines;
    std::vector<std::size_t> rowsPerPage;
  };
  // With 39 to 74 lines the first page takes them all, and the second has nothing but blank rows
  // and the closing block. With 75 the second page shows one line and 37 blanks. No lines at all
  // still give one page.
  const TCase cases[] = {{0, {38}}, {38, {38}}, {39, {74, 38}}, {74, {74, 38}}, {75, {74, 38}}};
  for (const TCase& c : cases) {
    std::string doc;
    BuildNotaBovespa(doc, NotaOfLines(c.nLines), Texts());
    const std::vector<std::string> pages = Pages(doc, "<table class=\"wrap\"");
    ASSERT_EQ(pages.size(), c.rowsPerPage.size()) << c.nLines;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const bool bLast = k + 1 == pages.size();
      // Lines and blank fillers both start with this cell, so the count gives the slots of the
      // page and not its lines.
      EXPECT_EQ(Count(pages[k], "<td class=\"q\">"), c.rowsPerPage[k]) << c.nLines << " page " << k;
      EXPECT_EQ(Count(pages[k], "page-break-after:always;"), bLast ? 0U : 1U);
      EXPECT_EQ(Count(pages[k], "Resumo dos Negócios"), bLast ? 1U : 0U);
      EXPECT_NE(pages[k].find("<th class=\"folha\">Folha</th>"), std::string::npos);
    }
  }
  EXPECT_EQ(NotaBovespaPageCount(39), 2);
  EXPECT_EQ(NotaBovespaPageCount(112), 2);
  EXPECT_EQ(NotaBovespaPageCount(113), 3);
}

TEST(EquitiesNoteTest, ThirtyNineLinesGiveTwoPagesAndOneClosingBlock) {
  KrovanBovespaNotaRec nota = NotaOfLines(39);
  // A filled cell tells real lines from fillers, which show &nbsp; in the same column.
  for (KrovanBovespaNotaLineRec& line : nota.lstLines) line.strNegociacao = "BOVESPA";
  std::string doc;
  BuildNotaBovespa(doc, nota, Texts());
  const std::vector<std::string> pages = Pages(doc, "<table class=\"wrap\"");
  ASSERT_EQ(pages.size(), 2U);
  // The 39 lines do not split at 38: the first page keeps all of them and fills up with 35 blanks
  // to 74, and the second holds 38 blanks.
  EXPECT_EQ(Count(pages[0], "<td class=\"negociacao\">BOVESPA</td>"), 39U);
  EXPECT_EQ(Count(pages[0], "<td class=\"negociacao\">&nbsp;</td>"), 35U);
  EXPECT_EQ(Count(pages[1], "<td class=\"negociacao\">&nbsp;</td>"), 38U);
  EXPECT_EQ(Count(doc, "OUVIDORIA "), 1U);
  EXPECT_TRUE(doc.ends_with("</td></tr></table>"));
}

// An operation value loses its sign and gets a letter instead: -1234.5 becomes 1,234.50 with D and
// 7 becomes 7.00 with C. Zero counts as a debit.
TEST(EquitiesNoteTest, AmountsShowTheirSideAndOddLinesAreShaded) {
  KrovanBovespaNotaRec nota = NotaOfLines(3);
  nota.lstLines[0].curValorOp = -1234.5;
  nota.lstLines[1].curValorOp = 0;
  nota.lstLines[2].curValorOp = 7;
  nota.lstLines[2].nQtd = 12'345;
  nota.lstLines[2].curPreco = -0.5;
  std::string doc;
  BuildNotaBovespa(doc, nota, Texts());
  // The price keeps its sign; only the operation's value goes with a side.
  EXPECT_NE(doc.find("<td class=\"quantidade\">12,345</td><td class=\"precoAjuste\">-0.50</td>"
                     "<td class=\"valorOperacaoAjuste\">7.00</td>"),
            std::string::npos);
  EXPECT_NE(doc.find("<tr><td class=\"q\"></td>"), std::string::npos);
  EXPECT_NE(doc.find("<td class=\"valorOperacaoAjuste\">1,234.50</td><td class=\"dc\">D</td>"), std::string::npos);
  EXPECT_NE(doc.find("<tr class=\"gray\"><td class=\"q\"></td>"), std::string::npos);
  EXPECT_NE(doc.find("<td class=\"valorOperacaoAjuste\">0.00</td><td class=\"dc\">D</td>"), std::string::npos);
  EXPECT_NE(doc.find("<td class=\"valorOperacaoAjuste\">7.00</td><td class=\"dc\">C</td>"), std::string::npos);
}

// Only the debit detail is set, so the layout must cope with a line that has no credit detail. The
// two transactions give two rows, followed by one subtotal row and one empty separator row.
TEST(EquitiesNoteTest, VoskLineWithOnlyADebitDetailGivesItsTransactionsSubtotalAndSeparator) {
  KrovanBovespaNotaRec nota = NotaOfLines(1);
  nota.bNewVOSKVersion = true;
  nota.lstLines[0].ldDebit.emplace();
  nota.lstLines[0].ldDebit->lstTransactions.resize(2);
  nota.lstLines[0].ldDebit->lstTransactions[0].strPapel = "PETR4";
  nota.lstLines[0].ldDebit->lstTransactions[1].curValor = -3;
  std::string doc;
  BuildNotaBovespaVosk(doc, nota, Texts());
  EXPECT_EQ(Count(doc, "<td class=\"Praça\">"), 2U);
  EXPECT_NE(doc.find("<td class=\"EspecificacaoDoTitulo1\">PETR4</td>"), std::string::npos);
  EXPECT_NE(doc.find("<td class=\"CompraVenda\">3.00</td><td class=\"DC\">D</td>"), std::string::npos);
  EXPECT_EQ(Count(doc, "Subtotal :"), 1U);
  EXPECT_EQ(Count(doc,
                  "<tr><td></td><td></td><td></td><td></td><td></td><td></td><td></td><td></td><td></td><td></td>"
                  "</tr>"),
            1U);
  // The line takes one of the 38 slots however many rows its detail yields, so 37 fillers remain.
  // Fillers carry the class praca, transaction rows Praça, which keeps the two counts apart.
  EXPECT_EQ(Count(doc, "<td class=\"praca\">&nbsp;</td>"), 37U);
}

TEST(EquitiesNoteTest, ClosingBlockTakesTheIssCityAndEscapesRecordTexts) {
  struct TCase {
    std::string strComp;
    std::string strIss;
  };
  // The city is the part of the address supplement in front of the dash. It keeps its trailing
  // space, hence the two spaces before the closing bracket; without a dash it is blank and the
  // brackets stay.
  const TCase cases[] = {{"Sao Paulo - SP", "ISS ( Sao Paulo  )"}, {"Centro", "ISS (  )"}};
  for (const TCase& c : cases) {
    KrovanBovespaNotaRec nota = NotaOfLines(0);
    nota.strCorretoraEnderecoComp = c.strComp;
    nota.strCorretoraNome = "A&B <Corretora>";
    std::string doc;
    BuildNotaBovespa(doc, nota, Texts());
    EXPECT_NE(doc.find(c.strIss), std::string::npos) << c.strComp;
    EXPECT_NE(doc.find("<b>A&amp;B &lt;Corretora&gt;</b>"), std::string::npos);
    // The name must not appear unescaped anywhere in the document, not just in the bold cell
    // checked above.
    EXPECT_EQ(doc.find("<Corretora>"), std::string::npos);
  }
}

// Each row of the financial summary: its label, amount and side, in the order of the page.
struct TSideRow {
  std::string_view strRow;  // the row's opening tag and label cell
  std::string_view strAmount;
  std::string_view strSide;
};

// Each search starts behind the previous hit, so the rows must come in the given order. That also
// tells apart the two rows labelled "Taxa de opções/futuro". A failed ASSERT leaves this helper
// but not the test that called it; layout merely names the document in the message.
void ExpectSideRowsInOrder(const std::string& doc, std::initializer_list<TSideRow> rows, std::string_view layout) {
  std::size_t at = 0;
  for (const TSideRow& row : rows) {
    const std::string cells = std::string(row.strRow) + "<td class=\"right\">" + std::string(row.strAmount) +
                              "</td><td class=\"center\">" + std::string(row.strSide) + "</td></tr>";
    const std::size_t found = doc.find(cells, at);
    ASSERT_NE(found, std::string::npos) << layout << ": " << cells;
    at = found + cells.size();
  }
}

// The closing-block fields get amounts that differ from one another, so a row reading the wrong
// field shows a wrong number. Signs are mixed to exercise both letters, and a field that is left
// out stays at its default.
KrovanBovespaNotaRec NotaWithEveryAmount() {
  KrovanBovespaNotaRec nota = NotaOfLines(0);
  nota.curCBLCValorLiqOperacoes = -101;
  nota.curCBLCTaxaLiq = 102;
  nota.curCBLCTaxaRegistro = -103;
  nota.curCBLCTotal = 104;
  nota.curSOMATaxaOpcoesFuturo = 105;
  nota.curSOMATaxaANA = -106;
  nota.curSOMAEmolumentos = 107;
  nota.curSOMATotal = 108;
  nota.curCorretagem = -109;
  nota.curISS = 110;
  nota.curValorIRRF = 111;
  nota.curOutras = -112;
  nota.curTotalCorretagem = 113;
  nota.curLiquido = -114;
  // The values from 202 to 215 sit in fields that the standard rows do not show, which makes a
  // mix-up of the two layouts visible at once.
  nota.curTaxaLiquidacaoCCP = 202;
  nota.curTotalA = 204;
  nota.curTaxaTermoOpcoesFuturo = 205;
  nota.curTotalB = -207;
  nota.curSOMATaxaTransfAtivos = 208;
  nota.curLiquidoParaData = 215;
  nota.curValorIRRFBase = -50;
  // These small amounts go to the business summary and the day-trade line, where the sign is
  // printed and no letter follows.
  nota.curVendaVista = -1;
  nota.curCompraVista = 2;
  nota.curOpcoesCompras = 3;
  nota.curOpcoesVendas = 4;
  nota.curComprasFuturo = 5;
  nota.curVendasFuturo = 6;
  nota.curAjusteDia = 7;
  nota.curAjustePosicao = -8;
  nota.curAjusteDayTrade = 9;
  nota.curValorOperacoes = 10;
  nota.curIRRFDayTradeBase = -11;
  nota.curIRRFDayTradeProjecao = 12;
  return nota;
}

// The two layouts fill the same closing block from different fields; the standard one as the broker has always shown
// it, fee rows and all.
TEST(EquitiesNoteTest, ClosingBlockRowsTakeTheFieldsOfTheirLayout) {
  const KrovanBovespaNotaRec nota = NotaWithEveryAmount();
  std::string standard;
  BuildNotaBovespa(standard, nota, Texts());
  // In this layout the Emolumentos row shows curSOMATaxaANA (106), the total row under it
  // curSOMAEmolumentos (107) and the asset transfer row curSOMATotal (108). The label alone
  // therefore does not tell which field to change. The IRRF base is printed without its sign, -50
  // as 50.00, and the ISS brackets are blank because no address is set.
  ExpectSideRowsInOrder(standard,
                        {{"<tr><td>Valor líquido das operações</td>", "101.00", "D"},
                         {"<tr><td>Taxa de liquidação/CCP</td>", "102.00", "C"},
                         {"<tr><td>Taxa de Registro</td>", "103.00", "D"},
                         {"<tr class=\"total\"><td>Total</td>", "104.00", "C"},
                         {"<tr><td>Taxa de opções/futuro</td>", "105.00", "C"},
                         {"<tr><td>Emolumentos</td>", "106.00", "D"},
                         {"<tr class=\"total\"><td>Taxa de opções/futuro</td>", "107.00", "C"},
                         {"<tr><td>Taxa de transferência de ativos</td>", "108.00", "C"},
                         {"<tr><td>Corretagem</td>", "109.00", "D"},
                         {"<tr><td>ISS (  )</td>", "110.00", "C"},
                         {"<tr><td>Tx De Cadastro</td>", "0.00", "D"},
                         {"<tr><td>I. R. R. F. s/ operações, base 50.00</td>", "111.00", "C"},
                         {"<tr><td>Outras</td>", "112.00", "D"},
                         {"<tr class=\"gray\"><td><b>Total</b></td>", "113.00", "C"}},
                        "standard");
  // The net amount in the heading comes from curLiquido here, and from curLiquidoParaData (215) in
  // the other layout.
  EXPECT_NE(standard.find("<th class=\"right\">114.00</th><th class=\"center\">D</th>"), std::string::npos);

  KrovanBovespaNotaRec voskNota = nota;
  voskNota.bNewVOSKVersion = true;
  std::string vosk;
  BuildNotaBovespaVosk(vosk, voskNota, Texts());
  // Seven rows change their source against the standard list. The first now shows curLiquido
  // (114), the CCP fee, its total, the option fee and the transfer fee move to the 200s,
  // Emolumentos takes curSOMAEmolumentos (107), and the total under it takes curTotalB, whose -207
  // turns the letter to D.
  ExpectSideRowsInOrder(vosk,
                        {{"<tr><td>Valor líquido das operações</td>", "114.00", "D"},
                         {"<tr><td>Taxa de liquidação/CCP</td>", "202.00", "C"},
                         {"<tr><td>Taxa de Registro</td>", "103.00", "D"},
                         {"<tr class=\"total\"><td>Total</td>", "204.00", "C"},
                         {"<tr><td>Taxa de opções/futuro</td>", "205.00", "C"},
                         {"<tr><td>Emolumentos</td>", "107.00", "C"},
                         {"<tr class=\"total\"><td>Taxa de opções/futuro</td>", "207.00", "D"},
                         {"<tr><td>Taxa de transferência de ativos</td>", "208.00", "C"},
                         {"<tr><td>Corretagem</td>", "109.00", "D"},
                         {"<tr><td>ISS (  )</td>", "110.00", "C"},
                         {"<tr><td>Tx De Cadastro</td>", "0.00", "D"},
                         {"<tr><td>I. R. R. F. s/ operações, base 50.00</td>", "111.00", "C"},
                         {"<tr><td>Outras</td>", "112.00", "D"},
                         {"<tr class=\"gray\"><td><b>Total</b></td>", "113.00", "C"}},
                        "vosk");
  EXPECT_NE(vosk.find("<th class=\"right\">215.00</th><th class=\"center\">C</th>"), std::string::npos);

  // The business summary and the day-trade projection keep their signs.
  for (const std::string* doc : {&standard, &vosk}) {
    // The position starts over for each document and then only moves forward, so the order of the
    // summary rows is checked as well as their text.
    std::size_t at = 0;
    for (const std::string_view row : {"<tr><td>Vendas à Vista</td><td class=\"right\">-1.00</td></tr>",
                                       "<tr><td>Compras à Vista</td><td class=\"right\">2.00</td></tr>",
                                       "<tr><td>Opções - compras</td><td class=\"right\">3.00</td></tr>",
                                       "<tr><td>Opções - vendas</td><td class=\"right\">4.00</td></tr>",
                                       "<tr><td>Compras à futuro</td><td class=\"right\">5.00</td></tr>",
                                       "<tr><td>Vendas à futuro</td><td class=\"right\">6.00</td></tr>",
                                       "<tr><td>Ajuste do dia</td><td class=\"right\">7.00</td></tr>",
                                       "<tr><td>Ajuste da posição</td><td class=\"right\">-8.00</td></tr>",
                                       "<tr><td>Ajuste de day-trade</td><td class=\"right\">9.00</td></tr>",
                                       "<tr><td>Valor das operações</td><td class=\"right\">10.00</td></tr>",
                                       "IRRF Day-Trade: Base R$ -11.00 Projeção R$ 12.00"}) {
      const std::size_t found = doc->find(row, at);
      ASSERT_NE(found, std::string::npos) << row;
      at = found + row.size();
    }
  }

  // Without a base the IRRF row shows a dash.
  KrovanBovespaNotaRec noBase = nota;
  noBase.curValorIRRFBase = 0;
  std::string doc;
  BuildNotaBovespa(doc, noBase, Texts());
  EXPECT_NE(doc.find("<td>I. R. R. F. s/ operações, base -</td>"), std::string::npos);
}

TEST(EquitiesNoteTest, PageHeaderShowsTheNoteTheClientsFlagsAndAZeroValueAsDebit) {
  KrovanBovespaNotaRec nota = NotaOfLines(0);
  nota.nNotaNumber = 4711;
  nota.bContaInvestimento = true;
  nota.bPessoaVinculada = false;
  nota.strCodCliente = "C-1";
  nota.strAssessor = "A-2";
  nota.strCPF = "123";
  std::string doc;
  BuildNotaBovespa(doc, nota, Texts());
  EXPECT_NE(doc.find("<td class=\"nrNota\">4711</td><td class=\"folha\">1</td>"), std::string::npos);
  EXPECT_NE(doc.find("<h4>Valor</h4><p>0.00 | D</p>"), std::string::npos);
  EXPECT_NE(doc.find("<h4>C.I.</h4><p>S</p>"), std::string::npos);
  EXPECT_NE(doc.find("<h4>P. Vinc</h4><p>N</p>"), std::string::npos);
  EXPECT_NE(doc.find("<h4>C.P.F./C.N.P.J./C.V.M./C.O.B.</h4><p>123</p>"), std::string::npos);
  EXPECT_NE(doc.find("<h4>Código cliente</h4><p>C-1</p></div><div class=\"assessorCliente\"><h4>Assessor</h4>"
                     "<p>A-2</p>"),
            std::string::npos);
}

TEST(EquitiesNoteTest, VoskSubtotalsFollowTheirColumnsAndEveryRowOfALineTakesItsShade) {
  KrovanBovespaNotaRec nota = NotaOfLines(2);
  nota.bNewVOSKVersion = true;
  // Only the second line gets a detail. Its index is 1, so its transaction, subtotal and separator
  // rows are all gray.
  KrovanBovespaLineDetailRec& detail = nota.lstLines[1].ldCredit.emplace();
  detail.curSubTotalQuantitativo = 1500;
  detail.curSubTotalOperacao = -2.5;
  detail.curSubTotalFinanceiro = -3000.25;
  detail.lstTransactions.push_back({.strPraca = "SP", .nQuantidade = 1500, .curPreco = -2.5, .curValor = 3750});
  std::string doc;
  BuildNotaBovespaVosk(doc, nota, Texts());
  EXPECT_NE(doc.find("<tr class=\"gray\"><td class=\"Praça\">SP</td>"), std::string::npos);
  // Transaction rows drop the sign of the price, -2.5 becoming 2.50, and express that of the value
  // by the letter. The subtotal row below prints its signs and has no letter.
  EXPECT_NE(doc.find("<td class=\"Quantidade\">1,500</td><td class=\"PrecoLiquidacao\">2.50</td>"
                     "<td class=\"CompraVenda\">3,750.00</td><td class=\"DC\">C</td>"),
            std::string::npos);
  // The class names are not a guide to the fields in this row: curSubTotalQuantitativo (1,500)
  // sits in the cell classed SubTotalFinanceiro, curSubTotalOperacao (-2.50) in
  // SubTotalQuantitativo and curSubTotalFinanceiro (-3,000.25) in curSubTotalOperacao. What counts
  // is that quantity, price and value stand under their own columns.
  EXPECT_NE(doc.find("<tr class=\"gray\"><td></td><td></td><td></td><td></td><td class=\"subTotal\">Subtotal :</td>"
                     "<td></td><td class=\"subTotal SubTotalFinanceiro\">1,500</td>"
                     "<td class=\"subTotal SubTotalQuantitativo\">-2.50</td>"
                     "<td class=\"subTotal curSubTotalOperacao\">-3,000.25</td><td></td></tr>"
                     "<tr class=\"gray\"><td></td>"),
            std::string::npos);
  // The first line has no detail and yields nothing; the 36 slots after the lines are fillers.
  EXPECT_EQ(Count(doc, "<td class=\"praca\">&nbsp;</td>"), 36U);
}

// The counterpart of NotaOfLines for derivatives. Unlike an equities note, a note built here with
// zero lines produces no page.
KrovanBMFNotaRec BMFNotaOfLines(std::size_t nLines) {
  KrovanBMFNotaRec nota;
  nota.lstLines.resize(nLines);
  return nota;
}

// Every page has the same 42 slots because the grid of amounts is repeated on each, so no room has
// to be kept on the last. 42 lines fill one page exactly; the 43rd opens a second page with 1 line
// and 41 blanks.
TEST(DerivativesNoteTest, PagesHoldFortyTwoSlotsAndEveryPageEndsWithTheGrid) {
  struct TCase {
    std::size_t nLines;
    std::size_t nPages;
  };
  for (const TCase c : {TCase{0, 0}, TCase{42, 1}, TCase{43, 2}}) {
    KrovanBMFNotaRec nota = BMFNotaOfLines(c.nLines);
    for (KrovanBMFNotaLineRec& line : nota.lstLines) line.strMercadoria = "WINFUT";
    // Three different amounts, so the number found in a grid cell tells which field it was read
    // from.
    nota.curOutros = 12;
    nota.curOutrosCustos = 34;
    nota.curISS = 56;
    std::string doc;
    BuildNotaBMF(doc, nota, Texts());
    const std::vector<std::string> pages = Pages(doc, "<table class=\"wrap\"");
    ASSERT_EQ(pages.size(), c.nPages) << c.nLines;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const bool bLast = k + 1 == pages.size();
      // The subtraction is unsigned but cannot wrap: the page count was asserted before, and page
      // k exists only if at least one line is left for it. For 43 lines and k = 1 that is 43 - 42
      // = 1.
      const std::size_t nShown = std::min<std::size_t>(42, c.nLines - 42 * k);
      EXPECT_EQ(Count(pages[k], "<td class=\"left\">WINFUT</td>"), nShown);
      EXPECT_EQ(Count(pages[k], "<td class=\"left\">&nbsp;</td>"), 42 - nShown);
      EXPECT_EQ(Count(pages[k], "class=\"dadosDeAnalise\""), 1U);
      EXPECT_EQ(Count(pages[k], "page-break-after:always;"), bLast ? 0U : 1U);
      // The earlier pages show curOutros under "+ Outros Custos", and only the last page the other amounts.
      EXPECT_NE(pages[k].find(bLast ? "+ Outros Custos</h5><p class=\"campo1\">34.00"
                                    : "+ Outros Custos</h5><p class=\"campo1\">12.00"),
                std::string::npos);
      // The comparison works in both directions: the tax must be on the last page and must be
      // missing from the earlier ones.
      EXPECT_EQ(pages[k].find("I.S.S</h5><p class=\"campo1\">56.00") != std::string::npos, bLast);
      // The earlier pages carry the continuation text from Texts(), and the last one a blank in
      // the same cell.
      EXPECT_NE(
          pages[k].find(bLast ? "<td class=\"mensagem right\">&nbsp;</td>" : "<td class=\"mensagem right\">more</td>"),
          std::string::npos);
    }
  }
}

// The layouts swap their treatment of signs. The standard one prints the value -8 as 8.00 with D
// and the fee as -1.50, while the Vosk one prints -8.00 with D and the fee as 1.50. The adjustment
// price keeps its sign in both.
TEST(DerivativesNoteTest, LayoutsShowTheOperationValueAndSideTheirOwnWay) {
  KrovanBMFNotaRec nota = BMFNotaOfLines(1);
  nota.lstLines[0].curValorOperacao = -8;
  nota.lstLines[0].curTaxaOperacional = -1.5;
  nota.lstLines[0].curPrecoAjuste = -2;
  nota.lstLines[0].nQtd = 1'000;
  nota.curValorNegocios = 100;
  // Chosen to contradict the positive amount above: a letter taken from the value is C, one taken
  // from the record is D. The standard layout is expected to show C and the Vosk layout D.
  nota.chValorTotalNegociosSinal = u'D';
  std::string standard;
  BuildNotaBMF(standard, nota, Texts());
  // No due date gives a blank; the fee keeps its sign here.
  EXPECT_NE(standard.find("<td>&nbsp;</td><td>1,000</td><td>-2.00</td><td></td><td>8.00</td><td>D</td><td>-1.50</td>"),
            std::string::npos);
  EXPECT_NE(standard.find("Valor dos negócios</h5><p class=\"campo1\">100.00</p><p class=\"campo2\">C</p>"),
            std::string::npos);

  // The Vosk layout draws its rows from the transactions in the details, not from the line itself,
  // so the amounts are set again on the first transaction.
  nota.lstLines[0].ldCredit.emplace();
  nota.lstLines[0].ldCredit->lstTransactions.resize(2);
  nota.lstLines[0].ldCredit->lstTransactions[0].curValorOperacao = -8;
  nota.lstLines[0].ldCredit->lstTransactions[0].curTaxaOperacional = -1.5;
  nota.lstLines[0].ldCredit->lstTransactions[0].curPrecoAjuste = -2;
  nota.lstLines[0].ldDebit.emplace();
  nota.lstLines[0].ldDebit->lstTransactions.resize(3);
  std::string vosk;
  BuildNotaBMFVosk(vosk, nota, Texts());
  EXPECT_NE(vosk.find("<td class=\"AlignCenter PrecoAjuste\">-2.00</td><td class=\"AlignCenter TipoNegocio\"></td>"
                      "<td class=\"AlignCenter ValorOperacao\">-8.00</td><td class=\"AlignCenter DC\">D</td>"
                      "<td class=\"AlignCenter TaxaOperacional\">1.50</td>"),
            std::string::npos);
  // Two credit and three debit transactions give five rows.
  EXPECT_EQ(Count(vosk, "<td class=\"AlignCenter CV\">"), 5U);
  // Each detail shades by the transaction's own position: white, gray, then white, gray, white.
  EXPECT_EQ(Count(vosk, "<tr class=\"gray\"><td class=\"AlignCenter CV\">"), 2U);
  EXPECT_EQ(Count(vosk, "<tr><td class=\"AlignCenter CV\">"), 3U);
  EXPECT_NE(vosk.find("Valor dos negócios</h5><p class=\"campo1\">100.00</p><p class=\"campo2\">D</p>"),
            std::string::npos);
}

// The grid's cells with a side letter: the standard layout takes the letter from the value, the later one from the
// record's sign characters, except for the IRRF and the day-trade adjustment.
TEST(DerivativesNoteTest, GridSidesComeFromTheValueOrTheRecordsSignCharacter) {
  // The amounts that get a letter are all negative here and the sign characters all say C. A
  // letter from the value is thus D and one from the record C, and the two sources cannot be
  // confused.
  KrovanBMFNotaRec nota = BMFNotaOfLines(1);
  nota.curValorNegocios = -1;
  nota.curIRRF = -2;
  nota.curTaxaBMFEmol = -3;
  nota.curAjustePosicao = -4;
  nota.curAjusteDayTrade = -5;
  nota.curTotalDespesas = -6;
  nota.curTotalContaInvestimento = -7;
  nota.curTotalContaNormal = -8;
  nota.curTotalLiquido = -9;
  nota.curTotalLiquidoNota = -10;
  nota.chValorTotalNegociosSinal = u'C';
  nota.chTaxaBMFEmolumentosSinal = u'C';
  nota.chAjustePosicaoSinal = u'C';
  nota.chTotalDespesasSinal = u'C';
  nota.chTotalContaInvestimentoSinal = u'C';
  nota.chTotalContaNormalSinal = u'C';
  nota.chTotalLiquidoSinal = u'C';
  nota.chTotalLiquidoNotaSinal = u'C';
  // Amounts from here on have no letter in either layout and must appear with their own sign.
  nota.curVendaDisponivel = -11;
  nota.curCompraDisponivel = 12;
  nota.curVendaOpcoes = 13;
  nota.curCompraOpcoes = 14;
  nota.curIRRFDayTrade = -15;
  nota.curTaxaOperacional = 16;
  nota.curTaxaRegistroBMF = 17;
  nota.curOutrosCustos = -18;
  nota.curISS = 19;
  nota.curOutros = 20;
  nota.curIRRFCorretagem = -21;
  struct TCell {
    std::string_view strLabel;
    std::string_view strAmount;
    bool bFromRecord;  // its letter comes from the record in the later layout
  };
  // Amounts are listed without sign because the letter carries it. The two cells marked false stay
  // at D in both layouts, as they take the letter from the value even in the later one.
  const TCell sided[] = {{"Valor dos negócios", "1.00", true},
                         {"IRRF", "2.00", false},
                         {"Taxas BM&amp;F ( emol+f.gar)", "3.00", true},
                         {"Ajuste de posição", "4.00", true},
                         {"Ajuste day trade", "5.00", false},
                         {"Total das despesas", "6.00", true},
                         {"Total Conta Investimento", "7.00", true},
                         {"Total Conta Normal", "8.00", true},
                         {"Total líquido (#)", "9.00", true},
                         {"Total líquido da nota", "10.00", true}};
  // The trailing underscore is needed because signed is a keyword.
  const std::pair<std::string_view, std::string_view> signed_[] = {{"Venda disponível", "-11.00"},
                                                                   {"Compra disponível", "12.00"},
                                                                   {"Venda opções", "13.00"},
                                                                   {"Compra opções", "14.00"},
                                                                   {"IRRF Day Trade ( Projeção )", "-15.00"},
                                                                   {"Taxa operacional", "16.00"},
                                                                   {"Taxa registro BM&amp;F", "17.00"},
                                                                   {"+ Outros Custos", "-18.00"},
                                                                   {"I.S.S", "19.00"},
                                                                   {"Outros", "20.00"},
                                                                   {"IRRF Corretagem", "-21.00"}};
  for (const bool bVosk : {false, true}) {
    std::string doc;
    bVosk ? BuildNotaBMFVosk(doc, nota, Texts()) : BuildNotaBMF(doc, nota, Texts());
    for (const TCell& cell : sided) {
      const std::string_view side = bVosk && cell.bFromRecord ? "C" : "D";
      EXPECT_NE(doc.find(fmt::format("<h5>{}</h5><p class=\"campo1\">{}</p><p class=\"campo2\">{}</p>", cell.strLabel,
                                     cell.strAmount, side)),
                std::string::npos)
          << bVosk << " " << cell.strLabel;
    }
    // The expected text closes the table cell right after the amount, so a side letter added to
    // one of these cells would make the search fail.
    for (const auto& [label, amount] : signed_) {
      EXPECT_NE(
          doc.find(fmt::format("<td class=\"pequena\"><h5>{}</h5><p class=\"campo1\">{}</p></td>", label, amount)),
          std::string::npos)
          << bVosk << " " << label;
    }
  }
}

// Each item moves one day on from the start date and adds 1 to the balance. 71 items end at day
// 45'070, inside the period that runs to 45'100, so none is dropped for its date.
TKrovanExtratoCCReturnRec Statement(int nVersion, std::size_t nItems) {
  TKrovanExtratoCCReturnRec e;
  e.nVersion = nVersion;
  e.dtDateStart = 45'000;
  e.dtDateEnd = 45'100;
  e.curInicial = 10;
  for (std::size_t i = 0; i < nItems; ++i) {
    e.lstItems.push_back({.dtMov = 45'000 + static_cast<double>(i), .dtLiq = 45'001, .curValue = 1});
  }
  return e;
}

// The first page takes 32 items and the next 39. As 32 + 39 = 71, the items end exactly at a page
// break, and a third page is opened that shows only the closing total.
TEST(StatementTest, VersionOneOfSeventyOneItemsPagesAtThirtyTwoAndThirtyNine) {
  const std::string doc = BuildExtratoCC(Statement(1, 71), 0, Texts(), 45'050);
  const std::string_view pageEnd =
      "</table></td></tr><tr><td class=\"pageFooter\"></td></tr><tr><td>&nbsp;</td></tr></table>";
  const std::vector<std::string> pages = Pages(doc, "<table class=\"pageExtract\"");
  ASSERT_EQ(pages.size(), 3U);
  // The class greenBold marks a balance above zero. The balance starts at 10 and only grows, so it
  // appears once for each item and can be used to count them.
  EXPECT_EQ(Count(pages[0], "class=\"greenBold\""), 32U);
  EXPECT_EQ(Count(pages[1], "class=\"greenBold\""), 39U);
  EXPECT_EQ(Count(pages[2], "class=\"greenBold\""), 0U);
  // Two page ends for three pages: the last page finishes with the total instead.
  EXPECT_EQ(Count(doc, pageEnd), 2U);
  EXPECT_NE(pages[1].find("<td>Folha :</td><td>2</td>"), std::string::npos);
  EXPECT_NE(pages[2].find("<td>Folha :</td><td>3</td>"), std::string::npos);
  // 10 + 71 x 1
  EXPECT_NE(pages[2].find("Total Cliente: $ 81.00 a Credito"), std::string::npos);
  EXPECT_EQ(doc.find("<body"), std::string::npos);
}

TEST(StatementTest, VersionOneSkipsItemsOutsideThePeriodAndShadesByDay) {
  TKrovanExtratoCCReturnRec e = Statement(1, 0);
  e.curInicial = 0;
  // The items of days 44'999 and 45'101 lie just outside the period, and their 100s must not reach
  // the balance. The rest runs 0 - 5 + 2 + 1 + 1 = -1, which is the total expected below.
  e.lstItems = {{.dtMov = 44'999, .curValue = 100}, {.dtMov = 45'000, .curValue = -5},
                {.dtMov = 45'000, .curValue = 2},   {.dtMov = 45'000, .curValue = 1},
                {.dtMov = 45'001, .curValue = 1},   {.dtMov = 45'101, .curValue = 100}};
  const std::string doc = BuildExtratoCC(e, 0, Texts(), 45'050);
  // The shade changes with the day, not with the row: the three items of day 45'000 are gray and
  // the one of 45'001 is plain. The two blank cells checked next fit the later items of 45'000,
  // where the day is not repeated.
  EXPECT_EQ(Count(doc, "<tr class=\"gray\"><td style=\"text-align: center; vertical-align: middle;\">"), 3U);
  EXPECT_EQ(Count(doc, "<tr class=\"\"><td style=\"text-align: center; vertical-align: middle;\">"), 1U);
  EXPECT_EQ(Count(doc, "vertical-align: middle;\">&nbsp;</td>"), 2U);
  // A debit appears in its own column without a sign and leaves the credit column empty, while the
  // balance next to it keeps the sign and turns red.
  EXPECT_NE(doc.find("<td>5.00</td><td></td><td class=\"redBold\">-5.00</td>"), std::string::npos);
  EXPECT_NE(doc.find("Total Cliente: -$ 1.00 a Debito"), std::string::npos);
}

// With no items, a placeholder row is written and the total is the opening balance of 10 from
// Statement().
TEST(StatementTest, EmptyVersionOneShowsTheOpeningBalance) {
  const std::string doc = BuildExtratoCC(Statement(1, 0), 0, Texts(), 45'050);
  EXPECT_NE(doc.find("<tr>&nbsp;</tr>"), std::string::npos);
  EXPECT_NE(doc.find("Total Cliente: $ 10.00 a Credito"), std::string::npos);
}

// Version two reads separate amounts and the balance from the item itself instead of summing
// curValue. An amount that was not set is shown as a blank, not as 0.00. A final balance of zero
// gets a C here, whereas the notes mark zero with D.
TEST(StatementTest, VersionTwoBlanksZeroAmountsAndMarksTheFinalBalance) {
  TKrovanExtratoCCReturnRec e = Statement(2, 0);
  e.lstItems = {{.dtMov = 45'000, .curValorCreditado = 4, .curSaldoTotal = 0}};
  const std::string doc = BuildExtratoCC(e, 0, Texts(), 45'050);
  EXPECT_NE(doc.find("<td style=\"text-align: center;\">&nbsp;</td><td style=\"text-align: center;\">4.00</td>"),
            std::string::npos);
  EXPECT_NE(doc.find("Disponível: $ 0.00C"), std::string::npos);
}

// The balance shown at the end is that of the last item, -71 after the loop below, not a sum.
// Paging follows version one, 32 and 39 items, so the third page again has only the totals.
TEST(StatementTest, VersionTwoClosesItsPagesInTwoWaysAndSidesItsTotals) {
  TKrovanExtratoCCReturnRec e = Statement(2, 71);
  for (std::size_t i = 0; i < e.lstItems.size(); ++i) e.lstItems[i].curSaldoTotal = -static_cast<double>(i + 1);
  e.nExtratoType = TExtratoType::etLiquidacao;
  e.curSaldoAnterior = 7;
  e.curTotalLctoCliente = -2.5;
  e.curRetiradasNoDia = 3;
  const std::string doc = BuildExtratoCC(e, 0, Texts(), 45'050);
  EXPECT_NE(doc.find("<tr><td>Tipo: Liquidação</td><td>Saldo Anterior: $ 7.00</td><td>Folha: 1</td></tr>"),
            std::string::npos);
  const std::size_t at2 = doc.find("<table class=\"pageExtractVosk\"><tr><td>Folha :</td><td>2</td></tr>");
  const std::size_t at3 = doc.find("<table class=\"pageExtractVosk\"><tr><td>Folha :</td><td>3</td></tr>");
  const std::size_t total = doc.find("<td class=\"whiteSpace\">");
  ASSERT_NE(at2, std::string::npos);
  ASSERT_NE(at3, std::string::npos);
  ASSERT_NE(total, std::string::npos);
  // The order is asserted first because the pieces below are cut by subtracting these positions; a
  // negative length would wrap around to a huge one.
  ASSERT_LT(at2, at3);
  ASSERT_LT(at3, total);
  const std::string_view view(doc);
  // The first page ends with its table alone, a later one with its cell and row too.
  EXPECT_TRUE(view.substr(0, at2).ends_with("</td></tr></table>"));
  EXPECT_FALSE(view.substr(0, at2).ends_with("</td> </tr> </table>"));
  EXPECT_TRUE(view.substr(0, at3).ends_with("</td></tr></td> </tr> </table>"));
  // An item row is the only kind written with a class attribute on its tr in these pieces, so the
  // count gives the items on the page.
  EXPECT_EQ(Count(view.substr(0, at2), "<tr class=\""), 32U);
  EXPECT_EQ(Count(view.substr(at2, at3 - at2), "<tr class=\""), 39U);
  EXPECT_EQ(Count(view.substr(at3), "<tr class=\""), 0U);
  // Every item is a new day: the shade alternates from gray.
  EXPECT_EQ(Count(doc, "<tr class=\"gray\">"), 36U);
  EXPECT_EQ(Count(doc, "<tr class=\"\">"), 35U);
  EXPECT_TRUE(
      view.substr(total).starts_with("<td class=\"whiteSpace\"></td><td>Disponível: -$ 71.00D</td>"
                                     "<td>Total de Lcto. do Cliente: -$ 2.50D</td></tr></table>"));
  EXPECT_NE(doc.find("<tr><td>Retiradas no Dia: $ 3.00</td></tr></table>"), std::string::npos);
}

// Version 3 has no layout: its five items are ignored and the document stops after the head. The
// disclaimer depends on the second argument alone, so with 39 it is added even then.
TEST(StatementTest, UnknownVersionGivesTheHeadAndOnlyAgentThirtyNineGetsTheDisclaimer) {
  const std::string head = BuildExtratoCC(Statement(3, 5), 0, Texts(), 45'050);
  EXPECT_TRUE(head.ends_with("</style></head>"));
  const std::string withDisclaimer = BuildExtratoCC(Statement(3, 5), 39, Texts(), 45'050);
  EXPECT_EQ(withDisclaimer, head + "<center> <font size=\"-1\"> <p>D1. D2.</p></font></center>");
}

// Each projection adds its own amount to the one before: 100, then 100 - 30 = 70, then 70 + 0,
// then 70 + 5 = 75. The Total row stands apart and shows curTotal in both columns, unrelated to
// that sum.
TEST(FinancialReportsTest, BalanceProjectionsAccumulate) {
  KrovanBalanceReturnRec b;
  b.curAvailable = 100;
  b.curProj_D1 = -30;
  b.curProj_D2 = 0;
  b.curProj_D3 = 5;
  b.curTotal = 1234.5;
  b.strNomeCliente = "Ana";
  b.strEndereco = "Rua A";
  b.strEnderecoComp = "ap 1";
  b.strCPF = "12345678901";
  b.strTelefone = "5555";
  b.strCodCliente = "77";
  const std::string doc = BuildFinancialBalance(b);
  struct TRow {
    std::string_view strLabel;
    std::string_view strValue;
    std::string_view strProjection;
  };
  const TRow rows[] = {{"Disponível", "100.00", "100.00"},
                       {"Projeção 1 Dia", "-30.00", "70.00"},
                       {"Projeção 2 Dias", "0.00", "70.00"},
                       {"Projeção 3 Dias", "5.00", "75.00"},
                       {"Total", "1,234.50", "1,234.50"}};
  // Carrying the position forward makes the row order part of the check.
  std::size_t from = 0;
  for (const TRow& row : rows) {
    const std::size_t at =
        doc.find(fmt::format("<td class=\"principal\">Saldo Financeiro {}</td><td class=\"secundarias right\">"
                             "{}&nbsp&nbsp&nbsp</td><td class=\"secundarias right\">{}&nbsp&nbsp&nbsp</td></tr>",
                             row.strLabel, row.strValue, row.strProjection),
                 from);
    ASSERT_NE(at, std::string::npos) << row.strLabel;
    from = at;
  }
  // The two address fields are joined with a space, and the client number is passed unformatted
  // and comes out with separators.
  EXPECT_NE(doc.find("<td class=\"principal\">Rua A ap 1</td><td class=\"secundarias\">C.N.P.J. / C.P.F. : "
                     "123.456.789-01</td></tr><tr><td class=\"principal\"> Telefone : 5555</td>"
                     "<td class=\"secundarias\">Código do cliente : 77</td>"),
            std::string::npos);
  EXPECT_TRUE(doc.ends_with("</body></html>"));
}

// Eleven digits take the pattern of a person's number and fourteen that of a company's. The third
// case already has its separators and is 14 characters long with them, so length alone would
// mistake it for a company number; it must come back unchanged.
TEST(FinancialReportsTest, ClientNumbersGetTheSeparatorsOfTheirKind) {
  struct TCase {
    std::string strIn;
    std::string strOut;
  };
  const TCase cases[] = {{"12345678901", "123.456.789-01"},
                         {"12345678000195", "12.345.678/0001-95"},
                         {"123.456.789-01", "123.456.789-01"},
                         {"", "..-"}};
  for (const TCase& c : cases) EXPECT_EQ(FormatCPFCNPJ(c.strIn), c.strOut) << c.strIn;
}

TEST(FinancialReportsTest, EarningsShadeTheSecondItemAndShowTheFieldsInTheirOrder) {
  KrovanProventosReturnRec p;
  // Without items the table keeps one row with a dash in each of its seven columns.
  EXPECT_EQ(Count(BuildPrevisaoProventos(p), "<td>-</td>"), 7U);
  p.lstProventos.resize(2);
  p.lstProventos[0] = {.strDescription = "Dividendo <a>",
                       .strTicker = "VALE3",
                       .nQtd = 1500,
                       .curValueProv = 1234.5,
                       .curValueIR = -0.25,
                       .curValueLiqPrev = 1234.25};
  p.lstProventos[1].strTicker = "ITUB4";
  const std::string doc = BuildPrevisaoProventos(p);
  // The withheld tax keeps its sign. The description has markup characters on purpose: it is the
  // last cell of the row and must come out escaped, directly in front of the gray second row.
  const std::size_t at = doc.find("<tr><td>VALE3</td><td>1,500</td><td>1,234.50</td><td>-0.25</td><td>1,234.25</td>");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(doc.find("</td><td>Dividendo &lt;a&gt;</td></tr><tr class=\"gray\"><td>ITUB4</td>", at), std::string::npos);
  EXPECT_EQ(Count(doc, "<tr class=\"gray\">"), 1U);
}

// The title sits in the box that the style floats to the right.
TEST(FinancialReportsTest, ListReportsFloatTheirTitleBoxRight) {
  const std::string earnings = BuildPrevisaoProventos({});
  const std::string volume = BuildRelatorioCorretagem({});
  // The two reports share one title box, so the same style rule and the same id are expected in
  // both, with just the title differing.
  for (const auto& [doc, title] : {std::pair{earnings, "Previsão de Proventos"}, {volume, "Volume de Corretagem"}}) {
    EXPECT_NE(doc.find("#proceeds-expected-consultation-date{float:right;}"), std::string::npos) << title;
    EXPECT_NE(doc.find(fmt::format("<div id=\"proceeds-expected-consultation-date\"><h2>{}</h2></div>", title)),
              std::string::npos)
        << title;
  }
}

// An empty list gives a row of four dashes and still a total row of zeros. The total adds up each
// column: 0.1 + 0.2 = 0.30 and 1 - 2.5 = -1.50, where the sign is printed because this report has
// no side letters.
TEST(FinancialReportsTest, BrokerageVolumeSumsExactlyAndAlwaysHasATotal) {
  KrovanCorretagemReturnRec c;
  const std::string empty = BuildRelatorioCorretagem(c);
  EXPECT_EQ(Count(empty, "<td>-</td>"), 4U);
  EXPECT_NE(empty.find("<tr class=\"lastRow\"><td colspan=\"2\">Total</td><td>0.00</td><td>0.00</td>"),
            std::string::npos);
  c.lstCorretagem = {{.strAccount = "123", .strName = "Ana", .curValueOp = 0.1, .curValueBrokerage = 1},
                     {.strAccount = "456", .strName = "Bia", .curValueOp = 0.2, .curValueBrokerage = -2.5}};
  const std::string doc = BuildRelatorioCorretagem(c);
  EXPECT_NE(doc.find("<tr><td>123</td><td>Ana</td><td>0.10</td><td>1.00</td></tr>"
                     "<tr class=\"gray\"><td>456</td><td>Bia</td><td>0.20</td><td>-2.50</td></tr>"
                     "<tr class=\"lastRow\"><td colspan=\"2\">Total</td><td>0.30</td><td>-1.50</td></tr>"),
            std::string::npos);
}

// Zero is a debit, as in the notes. NaN gives C because every ordered comparison with it is false,
// so it does not pass as zero or less. A date of 0 stands for no date and becomes a blank cell.
TEST(ReportValuesTest, SharedFormats) {
  EXPECT_EQ(ValueSideText(0), "D");
  EXPECT_EQ(ValueSideText(-1), "D");
  EXPECT_EQ(ValueSideText(0.01), "C");
  EXPECT_EQ(ValueSideText(std::numeric_limits<double>::quiet_NaN()), "C");
  EXPECT_EQ(DateOrBlank(0), "&nbsp;");
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_EQ(HtmlText("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

// Collects what the renderer hands on.
class ReportRendererTest : public ::testing::Test {
 protected:
  // The callback is set for the whole process and holds this fixture's pointer, so it has to be
  // removed before the fixture is destroyed; TearDown does that. The text arrives as a view and is
  // copied, since the tests read it after the call has returned.
  void SetUp() override {
    SetBackOfficeReportSink([this](std::string_view text, std::int64_t id) {
      m_Delivered.push_back({std::string(text), id});
    });
  }
  void TearDown() override { SetBackOfficeReportSink({}); }

  struct TDelivery {
    std::string strHTML;
    std::int64_t nMessageID;
  };
  std::vector<TDelivery> m_Delivered;
  TNotasCorretagemDLL m_Renderer;
};

// Five kinds of result are dropped when their id is 0 or negative. Messages and note lists are
// delivered even with id 0, so a caller cannot rely on the id to suppress them.
TEST_F(ReportRendererTest, ResultsWithoutAPositiveIdDeliverNothingButMessagesAndListsAlwaysDo) {
  for (const std::int64_t id : {std::int64_t{0}, std::int64_t{-1}}) {
    m_Renderer.NotaCorretagem(nullptr, nullptr, {.nBolsa = 'B', .nMessageID = id});
    m_Renderer.ExtratoCC(nullptr, nullptr, [&] {
      TKrovanExtratoCCReturnRec e;
      e.nMessageID = id;
      return e;
    }());
    KrovanBalanceReturnRec balance;
    balance.nMessageID = id;
    m_Renderer.FinancialBalance(nullptr, nullptr, balance);
    m_Renderer.PrevisaoProventos(nullptr, nullptr, {.nMessageID = id});
    m_Renderer.RelatorioCorretagem(nullptr, {.nMessageID = id});
  }
  EXPECT_TRUE(m_Delivered.empty());
  m_Renderer.BackOfficeMsgResult(nullptr, nullptr, {.strMessage = "Sem <notas>", .nMessageID = 0});
  m_Renderer.NotasList(nullptr, nullptr, {.nMessageID = 0});
  ASSERT_EQ(m_Delivered.size(), 2U);
  // The message text is escaped before it enters the body. The note list gives the same frame with
  // an empty body.
  EXPECT_EQ(m_Delivered[0].strHTML,
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /></head>"
            "<body style=\"text-align:center;\">Sem &lt;notas&gt;</body></html>");
  EXPECT_EQ(m_Delivered[1].strHTML,
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /></head>"
            "<body style=\"text-align:center;\"></body></html>");
}

// The exchange letter picks the builder: 'B' the equities notes and 'F' the derivatives notes. An
// unknown letter still delivers a short centred page, and 'B' without notes delivers the head with
// an empty body.
TEST_F(ReportRendererTest, BrokerageNotesDispatchByExchange) {
  m_Renderer.NotaCorretagem(nullptr, nullptr, {.nBolsa = 'B', .nMessageID = 7});
  m_Renderer.NotaCorretagem(nullptr, nullptr, {.nBolsa = 'X', .nMessageID = 8});
  KrovanNotasReturnRec notas{.nBolsa = 'B', .nMessageID = 9};
  notas.lstBovespaNotas.resize(2);
  // The layout is chosen note by note, so one result can mix both. The note gets a line because in
  // this layout a note with no line list has no page.
  notas.lstBovespaNotas[1].bNewVOSKVersion = true;
  notas.lstBovespaNotas[1].lstLines.resize(1);
  m_Renderer.NotaCorretagem(nullptr, nullptr, notas);
  KrovanNotasReturnRec bmf{.nBolsa = 'F', .nMessageID = 10};
  bmf.lstBMFNotas.resize(2);
  bmf.lstBMFNotas[1].lstLines.resize(1);
  m_Renderer.NotaCorretagem(nullptr, nullptr, bmf);
  ASSERT_EQ(m_Delivered.size(), 4U);
  // Of the two derivatives notes only the second has a line. The first contributes no page, so the
  // heading appears once.
  EXPECT_EQ(Count(m_Delivered[3].strHTML, "<h1>NOTA DE CORRETAGEM</h1>"), 1U);
  EXPECT_TRUE(m_Delivered[3].strHTML.ends_with("</td></tr></table></body></html>"));
  EXPECT_EQ(m_Delivered[0].nMessageID, 7);
  EXPECT_TRUE(m_Delivered[0].strHTML.ends_with("</style></head><body></body></html>"));
  EXPECT_TRUE(m_Delivered[1].strHTML.starts_with("<html><body style=\"text-align:center;\">"));
  EXPECT_TRUE(m_Delivered[1].strHTML.ends_with("</body></html>"));
  // One page from each of the two notes, the first even without lines. The column title checked
  // next belongs to the later layout and appears once, and both notes share a single document
  // start.
  EXPECT_EQ(Count(m_Delivered[2].strHTML, "<h1>NOTA DE CORRETAGEM</h1>"), 2U);
  EXPECT_EQ(Count(m_Delivered[2].strHTML, "Preço Liquidação(R$)"), 1U);
  EXPECT_EQ(Count(m_Delivered[2].strHTML, "<!DOCTYPE"), 1U);
}

// A brokerage-note result and a statement result write their line whether or not a document was built.
TEST_F(ReportRendererTest, BrokerageNoteAndStatementResultsAlwaysWriteTheirLine) {
  TLogCapture log;
  // With id 0 the line ignores what was passed in: it reports Notas=False, a blank date and
  // exchange, counts of -1 and a message id of -1.
  m_Renderer.NotaCorretagem(nullptr, nullptr, {.nBolsa = 'F', .dtDate = 45'000, .nMessageID = 0});
  KrovanNotasReturnRec bmf{.nBolsa = 'F', .dtDate = 45'000, .nMessageID = 5};
  bmf.lstBMFNotas.resize(2);
  // Lines are summed over the notes of the result, 3 + 1 = 4 here and 2 + 0 + 4 = 6 for the
  // equities notes below. The count for the exchange that does not apply is logged as -1.
  bmf.lstBMFNotas[0].lstLines.resize(3);
  bmf.lstBMFNotas[1].lstLines.resize(1);
  m_Renderer.NotaCorretagem(nullptr, nullptr, bmf);
  KrovanNotasReturnRec bovespa{.nBolsa = 'B', .dtDate = 45'000, .nMessageID = 6};
  bovespa.lstBovespaNotas.resize(3);
  bovespa.lstBovespaNotas[0].lstLines.resize(2);
  // A note of the later layout that no line reached has no line list, and no page.
  bovespa.lstBovespaNotas[1].bNewVOSKVersion = true;
  bovespa.lstBovespaNotas[2].bNewVOSKVersion = true;
  bovespa.lstBovespaNotas[2].lstLines.resize(4);
  m_Renderer.NotaCorretagem(nullptr, nullptr, bovespa);
  m_Renderer.NotaCorretagem(nullptr, nullptr, {.nBolsa = 'X', .dtDate = 45'000, .nMessageID = 7});
  TKrovanExtratoCCReturnRec extrato;
  extrato.dtDateStart = 45'000;
  extrato.nMessageID = 0;
  m_Renderer.ExtratoCC(nullptr, nullptr, extrato);

  // The date format follows the current language, so the expected lines are built with the same
  // formatter, and the check below ties that formatter to day 45'000 in both formats.
  const std::string date = FormatDateTime(GetDateFormatByLanguage(), 45'000);
  EXPECT_EQ(date, CurrentLanguage() == TVelmarLanguage::EN_US ? "03/15/2023" : "15/03/2023");
  // The texts are matched to the letter, including the spelling of MesasgeID in the statement
  // line. That line gives month and year of the start date and logs the id as it was passed, 0,
  // where the note line shows -1.
  for (const std::string& line :
       {std::string("TNotasCorretagemForm.NotaCorretagem: Notas=False NotasDate= Bolsa=  CountBMF=-1 CountBov=-1 "
                    "Lines=0 MessageID=-1"),
        "TNotasCorretagemForm.NotaCorretagem: Notas=True NotasDate=" + date +
            " Bolsa=F CountBMF=2 CountBov=-1 Lines=4 MessageID=5",
        "TNotasCorretagemForm.NotaCorretagem: Notas=True NotasDate=" + date +
            " Bolsa=B CountBMF=-1 CountBov=3 Lines=6 MessageID=6",
        "TNotasCorretagemForm.NotaCorretagem: Notas=True NotasDate=" + date +
            " Bolsa=X CountBMF=-1 CountBov=-1 Lines=0 MessageID=7",
        std::string("TNotasCorretagemForm.ExtratoCC: Extrato=True NotasDate=03/2023 MesasgeID=0")}) {
    EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.Text();
  }
  // The results with ids 5, 6 and 7 were delivered; the two with id 0 only logged. Index 1 is the
  // equities result: three notes but two pages, as the second note has no line list.
  ASSERT_EQ(m_Delivered.size(), 3U);
  EXPECT_EQ(Count(m_Delivered[1].strHTML, "<h1>NOTA DE CORRETAGEM</h1>"), 2U);
  EXPECT_EQ(Count(m_Delivered[1].strHTML, "Preço Liquidação(R$)"), 1U);

  // With no line list among them, the head is followed at once by the end of the document.
  KrovanNotasReturnRec none{.nBolsa = 'B', .nMessageID = 8};
  none.lstBovespaNotas.resize(1);
  none.lstBovespaNotas[0].bNewVOSKVersion = true;
  m_Renderer.NotaCorretagem(nullptr, nullptr, none);
  ASSERT_EQ(m_Delivered.size(), 4U);
  EXPECT_TRUE(m_Delivered[3].strHTML.ends_with("</style></head><body></body></html>"));
}

// The null arguments show that these two notifications are ignored without looking at the objects.
TEST_F(ReportRendererTest, AccountAndPositionChangesDeliverNothing) {
  m_Renderer.AccountInfoChange(nullptr, nullptr);
  m_Renderer.PositionChange(nullptr, nullptr, nullptr);
  EXPECT_TRUE(m_Delivered.empty());
}

// The four kinds are sent with ids 11 to 14 in that order, so position i must carry 11 + i. A
// phrase from each document shows that the id travels with the right report.
TEST_F(ReportRendererTest, StatementAndSingleReportsAreDeliveredWithTheirIds) {
  TKrovanExtratoCCReturnRec e = Statement(1, 2);
  e.nMessageID = 11;
  m_Renderer.ExtratoCC(nullptr, nullptr, e);
  KrovanBalanceReturnRec balance;
  balance.nMessageID = 12;
  m_Renderer.FinancialBalance(nullptr, nullptr, balance);
  m_Renderer.PrevisaoProventos(nullptr, nullptr, {.nMessageID = 13});
  m_Renderer.RelatorioCorretagem(nullptr, {.nMessageID = 14});
  ASSERT_EQ(m_Delivered.size(), 4U);
  EXPECT_NE(m_Delivered[0].strHTML.find("Extrato de Contas Correntes"), std::string::npos);
  EXPECT_NE(m_Delivered[1].strHTML.find("SALDO FINANCEIRO"), std::string::npos);
  EXPECT_NE(m_Delivered[2].strHTML.find("Previsão de Proventos"), std::string::npos);
  EXPECT_NE(m_Delivered[3].strHTML.find("Volume de Corretagem"), std::string::npos);
  for (std::size_t i = 0; i < m_Delivered.size(); ++i) EXPECT_EQ(m_Delivered[i].nMessageID, 11 + std::int64_t(i));
}

}  // namespace
}  // namespace velmar

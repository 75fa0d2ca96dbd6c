#include "model/routing/brokerage_notes.h"
#include "sub_protocol_fixture.h"
#include "support/back_office_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

using namespace krovan;

// Names a note's texts in the order they travel: the first as given, the others "t1", "t2" and on. Byte texts and
// ANSI texts behind two-byte lengths look alike when they are ASCII.
template <class Rec, std::size_t N>
void NumberTexts(Rec& nota, const std::array<std::string Rec::*, N>& members, std::string_view first) {
  for (std::size_t n = 0; n < N; ++n) nota.*members[n] = n == 0 ? std::string(first) : "t" + std::to_string(n);
}

template <class Rec, std::size_t N>
void SetAll(Rec& nota, double Rec::*const (&members)[N], double value) {
  for (const auto member : members) nota.*member = value;
}

KrovanBMFNotaLineRec BMFLine(std::string_view mercadoria, std::int64_t nQtd) {
  KrovanBMFNotaLineRec line;
  line.chCV = u'C';
  line.strMercadoria = mercadoria;
  line.dtVencimento = 1;
  line.nQtd = nQtd;
  line.curPrecoAjuste = 2;
  line.strTipoNegocio = "DT";
  line.curValorOperacao = 3;
  line.curTaxaOperacional = 4;
  return line;
}

// First layout.
KrovanBMFNotaRec BMFNota(std::int32_t nNumber, std::string_view broker, std::vector<KrovanBMFNotaLineRec> lines) {
  KrovanBMFNotaRec nota;
  nota.nNotaNumber = nNumber;
  nota.dtDate = 45'000;
  NumberTexts(nota, c_arBMFNotaTexts, broker);
  nota.lstLines = std::move(lines);
  SetAll(nota, c_arBMFNotaTotals, 1.5);
  return nota;
}

TFields NotesPacket(bool bLast, std::vector<KrovanBMFNotaRec> notas, std::int64_t nMessageID) {
  return BMFNotasPacket{.bLast = bLast, .notas = std::move(notas), .nMessageID = nMessageID}.Body();
}

// Second layout, with its size in front.
TFields BMFNotaNew(std::int32_t nNumber, bool bListLines) {
  KrovanBMFNotaRec nota;
  nota.nNotaNumber = nNumber;
  nota.dtDate = 45'001;
  NumberTexts(nota, c_arBMFNotaNewTexts, "cliente");
  nota.chValorTotalNegociosSinal = u'D';
  nota.chTaxaBMFEmolumentosSinal = u'C';
  nota.chAjustePosicaoSinal = u'C';
  nota.chTotalDespesasSinal = u'D';
  nota.chTotalContaInvestimentoSinal = u'C';
  nota.chTotalContaNormalSinal = u'C';
  nota.chTotalLiquidoSinal = u'C';
  nota.curTotalLiquidoNota = 9;
  nota.chTotalLiquidoNotaSinal = u'D';
  nota.bListLines = bListLines;
  return BMFNotaNewFields(nota);
}

TNotasBMFTransaction BMFTransaction(std::int64_t nQtd) {
  TNotasBMFTransaction transaction;
  transaction.dtVencimento = 45'010;
  transaction.chCV = u'V';
  transaction.nQtd = nQtd;
  transaction.strMercadoria = "WIN";
  transaction.strTipoNegocio = "DT";
  transaction.curPrecoAjuste = 1;
  transaction.curValorOperacao = 2;
  transaction.curTaxaOperacional = 3;
  return transaction;
}

TFields BMFDetailedLine(std::int32_t nNota, std::string_view mercadoria, std::vector<std::int64_t> credits) {
  BMFNoteLine line{.nNotaNumber = nNota};
  line.line.strMercadoria = mercadoria;
  line.line.ldCredit.emplace();
  for (std::int64_t nQtd : credits) line.line.ldCredit->lstTransactions.push_back(BMFTransaction(nQtd));
  return line.Fields();
}

TFields LinesPacket(bool bLast, std::vector<TFields> lines) {
  return NoteLinesPacket{.bLast = bLast, .lines = std::move(lines)}.Body();
}

// First-layout Bovespa: its size big-endian in front, and its lines likewise; an empty entry comes before its line.
BovespaNota BovespaNotaOf(std::int32_t nNumber, bool bWithIRRF) {
  KrovanBovespaNotaLineRec line;
  line.chQ = u'Q';
  line.strNegociacao = "1-BOVESPA";
  line.chCV = u'C';
  line.strTipoMercado = "VISTA";
  line.strTitulo = "PETR4";
  line.nQtd = 100;
  line.curPreco = 10;
  line.curValorOp = 1000;
  KrovanBovespaNotaRec nota;
  nota.nNotaNumber = nNumber;
  nota.dtDate = 45'000;
  NumberTexts(nota, c_arBovespaNotaTexts, "corretora");
  nota.bContaInvestimento = true;
  nota.lstLines = {line};
  SetAll(nota, c_arBovespaNotaTotals, 2);
  nota.dtLiquidacao = 45'002;
  nota.curValorIRRFBase = 7;
  nota.curValorIRRF = 8;
  nota.curOutras = 9;
  return {.nota = nota, .nEmptyLines = 1, .bIRRF = bWithIRRF};
}

// A second-layout Bovespa note that announces lines.
KrovanBovespaNotaRec BovespaNotaNew(double dTotals) {
  KrovanBovespaNotaRec nota;
  nota.nNotaNumber = 5;
  nota.dtDate = 45'000;
  NumberTexts(nota, c_arBovespaNotaNewTexts, "b");
  SetAll(nota, c_arBovespaNotaNewTotals, dTotals);
  nota.dtLiquidacao = 1;
  nota.bListLines = true;
  return nota;
}

class BackOfficeNotes : public TSubProtocolFixture<7> {
 protected:
  std::vector<KrovanNotasReturnRec> Posted() {
    return m_Manager.TakePosted<KrovanNotasReturnRec>(WM_KROVAN_BACKOFFICE_NOTAS_RETURN);
  }
};

TEST_F(BackOfficeNotes, MergesFirstLayoutNotesOfOneNumber) {
  Receive(Code(TBackOffice::NotasBMFResult), NotesPacket(false, {BMFNota(5, "first", {BMFLine("WIN", 1)})}, 8));
  EXPECT_TRUE(Posted().empty());
  Receive(Code(TBackOffice::NotasBMFResult),
          NotesPacket(true, {BMFNota(5, "second", {BMFLine("DOL", 2), BMFLine("IND", 3)}), BMFNota(6, "x", {})}, 9));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  EXPECT_EQ(posted[0].nMessageID, 9);
  ASSERT_EQ(posted[0].lstBMFNotas.size(), 2U);
  const KrovanBMFNotaRec& nota = posted[0].lstBMFNotas[0];
  EXPECT_EQ(nota.strCorretoraNome, "first");
  EXPECT_FALSE(nota.bNewVOSKVersion);
  EXPECT_EQ(nota.curTotalLiquidoNota, 1.5);
  EXPECT_THAT(nota.lstLines, ElementsAre(Field(&KrovanBMFNotaLineRec::nQtd, 1), Field(&KrovanBMFNotaLineRec::nQtd, 2),
                                         Field(&KrovanBMFNotaLineRec::nQtd, 3)));
  EXPECT_EQ(nota.lstLines[0].chCV, u'C');
}

TEST_F(BackOfficeNotes, SecondLayoutNotesWaitForTheirLines) {
  Receive(Code(TBackOffice::BMFNotasNew), NotasNewPacket{.notas = {BMFNotaNew(5, true)}, .nMessageID = 4}.Body());
  EXPECT_TRUE(Posted().empty());

  Receive(Code(TBackOffice::BMFNoteLines),
          LinesPacket(false, {BMFDetailedLine(5, "WIN", {1}), BMFDetailedLine(9, "WIN", {7})}));
  EXPECT_TRUE(m_Log.Contains("TBackOfficeProtocolDecoder.AddNewBMFNoteLine bFound=False"));
  Receive(Code(TBackOffice::BMFNoteLines),
          LinesPacket(true, {BMFDetailedLine(5, "WIN", {2, 3}), BMFDetailedLine(5, "DOL", {4})}));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  ASSERT_EQ(posted[0].lstBMFNotas.size(), 1U);
  const KrovanBMFNotaRec& nota = posted[0].lstBMFNotas[0];
  EXPECT_TRUE(nota.bNewVOSKVersion);
  EXPECT_EQ(nota.strCodCliente, "cliente");
  EXPECT_EQ(nota.curTotalLiquidoNota, 9);
  EXPECT_EQ(nota.chTotalLiquidoNotaSinal, u'D');
  ASSERT_EQ(nota.lstLines.size(), 2U);
  ASSERT_TRUE(nota.lstLines[0].ldCredit);
  EXPECT_THAT(nota.lstLines[0].ldCredit->lstTransactions,
              ElementsAre(Field(&TNotasBMFTransaction::nQtd, 1), Field(&TNotasBMFTransaction::nQtd, 2),
                          Field(&TNotasBMFTransaction::nQtd, 3)));
  EXPECT_FALSE(nota.lstLines[0].ldDebit);
  EXPECT_EQ(nota.lstLines[1].strMercadoria, "DOL");
}

TEST_F(BackOfficeNotes, ANoteWithoutLinesIsPostedOnItsLastPacket) {
  Receive(Code(TBackOffice::BMFNotasNew),
          NotasNewPacket{.notas = {BMFNotaNew(5, false), BMFNotaNew(6, false)}, .nMessageID = 4}.Body());
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  EXPECT_THAT(posted[0].lstBMFNotas,
              ElementsAre(Field(&KrovanBMFNotaRec::nNotaNumber, 5), Field(&KrovanBMFNotaRec::nNotaNumber, 6)));
}

TEST_F(BackOfficeNotes, LinesForAnAccountWithoutNotesAreDropped) {
  Receive(Code(TBackOffice::BMFNoteLines), LinesPacket(true, {BMFDetailedLine(5, "WIN", {1})}));
  EXPECT_TRUE(Posted().empty());
}

TEST_F(BackOfficeNotes, ReadsFirstLayoutBovespaNotesByTheirSize) {
  Receive(Code(TBackOffice::BovespaNotas),
          BovespaNotasPacket{.notas = {BovespaNotaOf(5, false), BovespaNotaOf(6, true)}, .nMessageID = 3}.Body());
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  ASSERT_EQ(posted[0].lstBovespaNotas.size(), 2U);
  const KrovanBovespaNotaRec& plain = posted[0].lstBovespaNotas[0];
  EXPECT_EQ(plain.strCorretoraNome, "corretora");
  EXPECT_TRUE(plain.bContaInvestimento);
  EXPECT_EQ(plain.dtLiquidacao, 45'002);
  EXPECT_EQ(plain.curValorIRRFBase, 0);
  EXPECT_EQ(plain.curOutras, 0);
  ASSERT_EQ(plain.lstLines.size(), 1U);  // the entry of size 0 is no line
  EXPECT_EQ(plain.lstLines[0].strTitulo, "PETR4");
  EXPECT_EQ(plain.lstLines[0].chQ, u'Q');
  const KrovanBovespaNotaRec& full = posted[0].lstBovespaNotas[1];
  EXPECT_EQ(full.curValorIRRFBase, 7);
  EXPECT_EQ(full.curValorIRRF, 8);
  EXPECT_EQ(full.curOutras, 9);
}

TEST_F(BackOfficeNotes, DropsABovespaNoteOfSizeZeroAndAMessageWithoutNotes) {
  // A note that states a size of 0, then bytes that cannot be stepped over.
  Receive(Code(TBackOffice::BovespaNotas), TFields().Text8("A").U8(1).U8(1).U8(0).U16BigEndian(0).Zeros(20).I64(3));
  Receive(Code(TBackOffice::BovespaNotas),
          BovespaNotasPacket{.bHasNotes = false, .notas = {BovespaNotaOf(5, false)}, .nMessageID = 3}.Body());
  Receive(Code(TBackOffice::BMFNotasNew), NotasNewPacket{.nMessageID = 3}.Body());
  EXPECT_TRUE(Posted().empty());
}

TEST_F(BackOfficeNotes, ALineForAnUnknownBovespaNoteIsLogged) {
  Receive(Code(TBackOffice::BovespaNotasNew),
          NotasNewPacket{.notas = {BovespaNotaNewFields(BovespaNotaNew(0))}, .nMessageID = 3}.Body());
  BovespaNoteLine line{.nNotaNumber = 7};
  line.line.strTitulo = "PETR4";
  line.line.strTipoMercado = "VISTA";
  Receive(Code(TBackOffice::BovespaNoteLines), LinesPacket(true, {line.Fields()}));
  EXPECT_THAT(m_Log.Lines(), testing::Contains(testing::EndsWith(" error")));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  ASSERT_EQ(posted[0].lstBovespaNotas.size(), 1U);
  EXPECT_TRUE(posted[0].lstBovespaNotas[0].lstLines.empty());
  EXPECT_EQ(posted[0].lstBovespaNotas[0].dtLiquidacao, 1);
}

TNotasBovespaTransaction BovespaTransaction(std::int64_t nQtd) {
  TNotasBovespaTransaction transaction;
  transaction.strOperacao = "C";
  transaction.strMercado = "VISTA";
  transaction.strPapel = "PETR4";
  transaction.strTipo = "ON";
  transaction.strPraca = "SP";
  transaction.nQuantidade = nQtd;
  transaction.curPreco = 10;
  transaction.curValor = 10.0 * nQtd;
  return transaction;
}

// A detail: its three subtotals, then its transactions.
KrovanBovespaLineDetailRec BovespaDetail(double dSubTotal, const std::vector<std::int64_t>& quantities) {
  KrovanBovespaLineDetailRec detail;
  detail.curSubTotalFinanceiro = dSubTotal;
  detail.curSubTotalQuantitativo = dSubTotal + 1;
  detail.curSubTotalOperacao = dSubTotal + 2;
  for (std::int64_t nQtd : quantities) detail.lstTransactions.push_back(BovespaTransaction(nQtd));
  return detail;
}

TFields BovespaDetailedLine(std::string_view titulo, std::optional<KrovanBovespaLineDetailRec> credit,
                            std::optional<KrovanBovespaLineDetailRec> debit) {
  BovespaNoteLine line{.nNotaNumber = 5};
  line.line.strTitulo = titulo;
  line.line.strTipoMercado = "VISTA";
  line.line.ldCredit = std::move(credit);
  line.line.ldDebit = std::move(debit);
  return line.Fields();
}

// A second-layout Bovespa note that announces lines; the bytes after its flag carry the IRRF base.
TEST_F(BackOfficeNotes, BovespaLinesJoinTheirNoteAndTheirDetailsMerge) {
  KrovanBovespaNotaRec sent = BovespaNotaNew(2);
  sent.curValorIRRFBase = 6.5;
  Receive(Code(TBackOffice::BovespaNotasNew),
          NotasNewPacket{.notas = {BovespaNotaNewFields(sent, true)}, .nMessageID = 3}.Body());
  EXPECT_TRUE(Posted().empty());

  Receive(Code(TBackOffice::BovespaNoteLines),
          LinesPacket(false, {BovespaDetailedLine("PETR4", BovespaDetail(1, {100}), std::nullopt)}));
  Receive(Code(TBackOffice::BovespaNoteLines),
          LinesPacket(true, {BovespaDetailedLine("PETR4", BovespaDetail(9, {200, 300}), BovespaDetail(4, {400})),
                             BovespaDetailedLine("VALE3", std::nullopt, std::nullopt)}));

  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  ASSERT_EQ(posted[0].lstBovespaNotas.size(), 1U);
  const KrovanBovespaNotaRec& nota = posted[0].lstBovespaNotas[0];
  EXPECT_TRUE(nota.bNewVOSKVersion);
  EXPECT_EQ(nota.nNotaNumber, 5);
  EXPECT_EQ(nota.strCodCliente, "t25");
  EXPECT_EQ(nota.curIRRFDayTradeBase, 2);
  EXPECT_EQ(nota.curValorIRRFBase, 6.5);
  ASSERT_EQ(nota.lstLines.size(), 2U);
  const KrovanBovespaNotaLineRec& line = nota.lstLines[0];
  EXPECT_EQ(line.strTitulo, "PETR4");
  EXPECT_EQ(line.strTipoMercado, "VISTA");
  // The first detail keeps its subtotals and gains the later transactions; the debit comes whole.
  ASSERT_TRUE(line.ldCredit);
  EXPECT_EQ(line.ldCredit->curSubTotalFinanceiro, 1);
  EXPECT_EQ(line.ldCredit->curSubTotalQuantitativo, 2);
  EXPECT_EQ(line.ldCredit->curSubTotalOperacao, 3);
  EXPECT_THAT(line.ldCredit->lstTransactions, ElementsAre(Field(&TNotasBovespaTransaction::nQuantidade, 100),
                                                          Field(&TNotasBovespaTransaction::nQuantidade, 200),
                                                          Field(&TNotasBovespaTransaction::nQuantidade, 300)));
  EXPECT_EQ(line.ldCredit->lstTransactions[0].strPapel, "PETR4");
  EXPECT_EQ(line.ldCredit->lstTransactions[0].curValor, 1000);
  ASSERT_TRUE(line.ldDebit);
  EXPECT_EQ(line.ldDebit->curSubTotalFinanceiro, 4);
  EXPECT_THAT(line.ldDebit->lstTransactions, ElementsAre(Field(&TNotasBovespaTransaction::nQuantidade, 400)));
  EXPECT_EQ(nota.lstLines[1].strTitulo, "VALE3");
  EXPECT_FALSE(nota.lstLines[1].ldCredit);
}

TEST_F(BackOfficeNotes, CollectsTheDaysWithNotes) {
  Receive(Code(TBackOffice::NotasListResult),
          NotasListResult{.bLast = false, .arBMFDates = {10}, .nMessageID = 1}.Body());
  Receive(Code(TBackOffice::NotasListResult), NotasListResult{.arBovespaDates = {20, 21}, .nMessageID = 2}.Body());
  const auto lists = m_Manager.TakePosted<KrovanNotasListReturnRec>(WM_KROVAN_BACKOFFICE_NOTAS_LIST_RETURN);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_THAT(lists[0].arBMFDates, ElementsAre(10));
  EXPECT_THAT(lists[0].arBovespaDates, ElementsAre(20, 21));
  EXPECT_EQ(lists[0].nMessageID, 2);
}

TEST_F(BackOfficeNotes, SurvivesEveryMessageCutShort) {
  const std::pair<std::uint8_t, TFields> samples[] = {
      {Code(TBackOffice::NotasListResult),
       NotasListResult{.arBMFDates = {10}, .arBovespaDates = {2}, .nMessageID = 1}.Body()},
      {Code(TBackOffice::NotasBMFResult), NotesPacket(true, {BMFNota(5, "b", {BMFLine("WIN", 1)})}, 8)},
      {Code(TBackOffice::BovespaNotas), BovespaNotasPacket{.notas = {BovespaNotaOf(5, true)}, .nMessageID = 3}.Body()},
      {Code(TBackOffice::BMFNotasNew), NotasNewPacket{.notas = {BMFNotaNew(5, true)}, .nMessageID = 4}.Body()},
      {Code(TBackOffice::BMFNoteLines), LinesPacket(true, {BMFDetailedLine(5, "WIN", {1, 2})})},
  };
  ReceiveEveryPrefix(samples);
}

}  // namespace
}  // namespace velmar::test

#include "model/routing/brokerage_notes.h"
#include "sub_protocol_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

// Byte texts and ANSI texts behind two-byte lengths look alike when they are ASCII.
TFields Texts(int count, std::string_view first) {
  TFields fields;
  for (int n = 0; n < count; ++n) fields.Text16(n == 0 ? std::string(first) : "t" + std::to_string(n));
  return fields;
}

TFields Doubles(int count, double value = 0) {
  TFields fields;
  for (int n = 0; n < count; ++n) fields.Double(value);
  return fields;
}

TFields BMFLine(std::string_view mercadoria, std::int64_t nQtd) {
  return TFields().U8('C').Text16(mercadoria).Double(1).I64(nQtd).Double(2).Text16("DT").Double(3).Double(4);
}

// First layout.
TFields BMFNota(std::int32_t nNumber, std::string_view broker, const std::vector<TFields>& lines) {
  TFields nota = TFields().I32(nNumber).Double(45'000).Append(Texts(17, broker)).U16(lines.size());
  for (const TFields& line : lines) nota.Append(line);
  return nota.Append(Doubles(21, 1.5));
}

TFields NotesPacket(bool bLast, const std::vector<TFields>& notas, std::int64_t nMessageID) {
  TFields packet = TFields().Text8("A").U8(bLast);
  for (const TFields& nota : notas) packet.Append(nota);
  return packet.I64(nMessageID);
}

// Second layout, with its size in front.
TFields BMFNotaNew(std::int32_t nNumber, bool bListLines) {
  const TFields nota = TFields()
                           .I32(nNumber)
                           .Double(45'001)
                           .Append(Texts(22, "cliente"))
                           .Append(Doubles(5))
                           .U8('D')
                           .Append(Doubles(6))
                           .U8('C')
                           .Append(Doubles(3))
                           .U8('C')
                           .Append(Doubles(2))
                           .U8('D')
                           .Double(0)
                           .Double(0)
                           .U8('C')
                           .Double(0)
                           .U8('C')
                           .Double(0)
                           .U8('C')
                           .Double(9)
                           .U8('D')
                           .U8(bListLines);
  return TFields().U16(nota.Size() + 2).Append(nota);
}

TFields BMFTransaction(std::int64_t nQtd) {
  const TFields body =
      TFields().Double(45'010).U8('V').I64(nQtd).Text16("WIN").Text16("DT").Double(1).Double(2).Double(3);
  return TFields().U16(body.Size() + 2).Append(body);
}

TFields BMFDetailedLine(std::int32_t nNota, std::string_view mercadoria, std::vector<std::int64_t> credits) {
  TFields body = TFields().U8(0).I32(nNota).Text16(mercadoria).U16(credits.size());
  for (std::int64_t nQtd : credits) body.Append(BMFTransaction(nQtd));
  body.U16(0);
  return TFields().U16(body.Size() + 2).Append(body);
}

TFields LinesPacket(bool bLast, const std::vector<TFields>& lines) {
  TFields packet = TFields().Text8("A").U8(bLast).U16(lines.size());
  for (const TFields& line : lines) packet.Append(line);
  return packet;
}

// First-layout Bovespa: its size big-endian in front, and its lines likewise.
TFields BovespaNota(std::int32_t nNumber, bool bWithIRRF) {
  const TFields lineBody = TFields()
                               .U8('Q')
                               .Text16("1-BOVESPA")
                               .U8('C')
                               .Text16("VISTA")
                               .Text16("")
                               .Text16("PETR4")
                               .Text16("")
                               .I64(100)
                               .Double(10)
                               .Double(1000);
  TFields body = TFields()
                     .I32(nNumber)
                     .Double(45'000)
                     .Append(Texts(19, "corretora"))
                     .U8(1)
                     .U8(0)
                     .U16(2)
                     .U16BigEndian(0)
                     .U16BigEndian(lineBody.Size() + 2)
                     .Append(lineBody)
                     .Append(Doubles(25, 2))
                     .Double(45'002);
  if (bWithIRRF) body.Double(7).Double(8).Double(9);
  return TFields().U16BigEndian(body.Size() + 2).Append(body);
}

class BackOfficeNotes : public TSubProtocolFixture<7> {
 protected:
  std::vector<KrovanNotasReturnRec> Posted() {
    return m_Manager.TakePosted<KrovanNotasReturnRec>(WM_KROVAN_BACKOFFICE_NOTAS_RETURN);
  }
};

TEST_F(BackOfficeNotes, MergesFirstLayoutNotesOfOneNumber) {
  Receive(103, NotesPacket(false, {BMFNota(5, "first", {BMFLine("WIN", 1)})}, 8));
  EXPECT_TRUE(Posted().empty());
  Receive(103,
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
  const TFields head = TFields().Text8("A").U8(1).U16(1);
  Receive(137, TFields(head).Append(BMFNotaNew(5, true)).I64(4));
  EXPECT_TRUE(Posted().empty());

  Receive(140, LinesPacket(false, {BMFDetailedLine(5, "WIN", {1}), BMFDetailedLine(9, "WIN", {7})}));
  EXPECT_TRUE(m_Log.Contains("TBackOfficeProtocolDecoder.AddNewBMFNoteLine bFound=False"));
  Receive(140, LinesPacket(true, {BMFDetailedLine(5, "WIN", {2, 3}), BMFDetailedLine(5, "DOL", {4})}));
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
  Receive(137, TFields().Text8("A").U8(1).U16(2).Append(BMFNotaNew(5, false)).Append(BMFNotaNew(6, false)).I64(4));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  EXPECT_THAT(posted[0].lstBMFNotas,
              ElementsAre(Field(&KrovanBMFNotaRec::nNotaNumber, 5), Field(&KrovanBMFNotaRec::nNotaNumber, 6)));
}

TEST_F(BackOfficeNotes, LinesForAnAccountWithoutNotesAreDropped) {
  Receive(140, LinesPacket(true, {BMFDetailedLine(5, "WIN", {1})}));
  EXPECT_TRUE(Posted().empty());
}

TEST_F(BackOfficeNotes, ReadsFirstLayoutBovespaNotesByTheirSize) {
  Receive(135,
          TFields().Text8("A").U8(1).U8(1).U8(0).Append(BovespaNota(5, false)).Append(BovespaNota(6, true)).I64(3));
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
  Receive(135, TFields().Text8("A").U8(1).U8(1).U8(0).U16BigEndian(0).Zeros(20).I64(3));
  Receive(135, TFields().Text8("A").U8(1).U8(0).U8(0).Append(BovespaNota(5, false)).I64(3));
  Receive(137, TFields().Text8("A").U8(1).U16(0).I64(3));
  EXPECT_TRUE(Posted().empty());
}

TEST_F(BackOfficeNotes, ALineForAnUnknownBovespaNoteIsLogged) {
  const TFields nota = [] {
    TFields body = TFields().I32(5).Double(45'000).Append(Texts(26, "b")).Append(Doubles(24)).Double(1).U8(1);
    return TFields().U16(body.Size() + 2).Append(body);
  }();
  Receive(138, TFields().Text8("A").U8(1).U16(1).Append(nota).I64(3));
  const TFields line = [] {
    const TFields body = TFields().U8(0).I32(7).Text16("PETR4").Text16("VISTA").U8(0).U8(0);
    return TFields().U16(body.Size() + 2).Append(body);
  }();
  Receive(139, LinesPacket(true, {line}));
  EXPECT_THAT(m_Log.Lines(), testing::Contains(testing::EndsWith(" error")));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1U);
  ASSERT_EQ(posted[0].lstBovespaNotas.size(), 1U);
  EXPECT_TRUE(posted[0].lstBovespaNotas[0].lstLines.empty());
  EXPECT_EQ(posted[0].lstBovespaNotas[0].dtLiquidacao, 1);
}

TFields BovespaTransaction(std::int64_t nQtd) {
  const TFields body = TFields()
                           .Text16("C")
                           .Text16("VISTA")
                           .Text16("PETR4")
                           .Text16("ON")
                           .Text16("SP")
                           .Text16("")
                           .I64(nQtd)
                           .Double(10)
                           .Double(10.0 * nQtd);
  return TFields().U16(body.Size() + 2).Append(body);
}

// A detail: its three subtotals, then its transactions.
TFields BovespaDetail(double dSubTotal, const std::vector<std::int64_t>& quantities) {
  TFields detail =
      TFields().U16(1).Double(dSubTotal).Double(dSubTotal + 1).Double(dSubTotal + 2).U16(quantities.size());
  for (std::int64_t nQtd : quantities) detail.Append(BovespaTransaction(nQtd));
  return detail;
}

TFields BovespaDetailedLine(std::string_view titulo, const TFields* credit, const TFields* debit) {
  TFields body = TFields().U8(0).I32(5).Text16(titulo).Text16("VISTA").U8(credit != nullptr).U8(debit != nullptr);
  if (credit) body.Append(*credit);
  if (debit) body.Append(*debit);
  return TFields().U16(body.Size() + 2).Append(body);
}

// A second-layout Bovespa note that announces lines; the bytes after its flag carry the IRRF base.
TEST_F(BackOfficeNotes, BovespaLinesJoinTheirNoteAndTheirDetailsMerge) {
  TFields body = TFields().I32(5).Double(45'000).Append(Texts(26, "b")).Append(Doubles(24, 2)).Double(1).U8(1);
  body.Double(6.5);
  Receive(138, TFields().Text8("A").U8(1).U16(1).U16(body.Size() + 2).Append(body).I64(3));
  EXPECT_TRUE(Posted().empty());

  const TFields firstCredit = BovespaDetail(1, {100});
  Receive(139, LinesPacket(false, {BovespaDetailedLine("PETR4", &firstCredit, nullptr)}));
  const TFields laterCredit = BovespaDetail(9, {200, 300});
  const TFields debit = BovespaDetail(4, {400});
  Receive(139, LinesPacket(true, {BovespaDetailedLine("PETR4", &laterCredit, &debit),
                                  BovespaDetailedLine("VALE3", nullptr, nullptr)}));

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
  Receive(102, TFields().Text8("A").U8(0).U16(1).Double(10).U16(0).I64(1));
  Receive(102, TFields().Text8("A").U8(1).U16(0).U16(2).Double(20).Double(21).I64(2));
  const auto lists = m_Manager.TakePosted<KrovanNotasListReturnRec>(WM_KROVAN_BACKOFFICE_NOTAS_LIST_RETURN);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_THAT(lists[0].arBMFDates, ElementsAre(10));
  EXPECT_THAT(lists[0].arBovespaDates, ElementsAre(20, 21));
  EXPECT_EQ(lists[0].nMessageID, 2);
}

TEST_F(BackOfficeNotes, SurvivesEveryMessageCutShort) {
  const std::pair<std::uint8_t, TFields> samples[] = {
      {102, TFields().Text8("A").U8(1).U16(1).Double(10).U16(1).Double(2).I64(1)},
      {103, NotesPacket(true, {BMFNota(5, "b", {BMFLine("WIN", 1)})}, 8)},
      {135, TFields().Text8("A").U8(1).U8(1).U8(0).Append(BovespaNota(5, true)).I64(3)},
      {137, TFields().Text8("A").U8(1).U16(1).Append(BMFNotaNew(5, true)).I64(4)},
      {140, LinesPacket(true, {BMFDetailedLine(5, "WIN", {1, 2})})},
  };
  ReceiveEveryPrefix(samples);
}

}  // namespace
}  // namespace velmar::test

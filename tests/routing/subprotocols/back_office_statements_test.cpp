#include "model/routing/back_office_balance.h"
#include "platform/compression.h"
#include "sub_protocol_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

TFields Repeat(int count, const auto& add) {
  TFields fields;
  for (int n = 0; n < count; ++n) add(fields, n);
  return fields;
}

TFields Balance(std::string_view client, bool bTexts, std::optional<bool> fullReportWithEvents) {
  TFields balance = TFields().Text8(client).Double(100).Double(60).Double(1).Double(2).Double(3);
  if (bTexts) balance.Append(Repeat(18, [](TFields& f, int n) { f.Text16(n == 0 ? "XP" : ""); }));
  balance.Double(45'000).Double(45'001).I64(9);
  if (fullReportWithEvents) {
    balance.U8(*fullReportWithEvents).Append(Repeat(57, [](TFields& f, int n) { f.Double(n); })).Zeros(7).U8(1);
  }
  return balance;
}

TFields Events(bool bLast, const std::vector<std::pair<std::string_view, double>>& events) {
  TFields packet = TFields().U8(bLast).U16(events.size());
  for (const auto& [desc, value] : events) packet.U16(desc.size() + 12).Text16(desc).Double(value);
  return packet;
}

class BackOfficeStatements : public TSubProtocolFixture<7> {};

TEST_F(BackOfficeStatements, AShortBalanceGoesAtOnceWithoutTextsOrReport) {
  Receive(106, Balance("C1", false, std::nullopt));
  const auto balances =
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult);
  ASSERT_EQ(balances.size(), 1U);
  EXPECT_EQ(balances[0].nBrokerID, c_nBroker);
  EXPECT_EQ(balances[0].Balance.strClientCode, "C1");
  EXPECT_EQ(balances[0].Balance.curTotal, 100);
  EXPECT_EQ(balances[0].Balance.curAvailable, 60);
  EXPECT_EQ(balances[0].Balance.nMessageID, 9);
  EXPECT_EQ(balances[0].Balance.strCorretoraNome, "");
  EXPECT_FALSE(balances[0].Balance.bFullReport);
  EXPECT_FALSE(balances[0].Balance.bOverwriteRendaFixa);
}

TEST_F(BackOfficeStatements, ABalanceWithEventsWaitsForTheirLastPacket) {
  Receive(136, Events(true, {{"ignored", 1}}));  // nothing is pending
  Receive(106, Balance("C1", true, true));
  EXPECT_TRUE(
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult)
          .empty());
  Receive(136, Events(false, {{"Taxa", 1.5}}));
  Receive(136, Events(true, {{"IR", -2}, {"Juros", 3}}));
  Receive(136, Events(true, {{"late", 4}}));  // nothing is pending any more

  const auto balances =
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult);
  ASSERT_EQ(balances.size(), 1U);
  const KrovanBalanceReturnRec& balance = balances[0].Balance;
  EXPECT_EQ(balance.strCorretoraNome, "XP");
  EXPECT_TRUE(balance.bFullReport);
  EXPECT_TRUE(balance.bEventList);
  EXPECT_EQ(balance.dLimiteCreditoOpcao, 1);
  EXPECT_EQ(balance.dVendaDescOpcoes, 56);
  EXPECT_FALSE(balance.bExibeLimiteVolume);
  EXPECT_TRUE(balance.bExibeTabelaValorMaximoOrdem);
  EXPECT_THAT(balance.lstEvents,
              ElementsAre(Field(&TDescriptionValue::strDesc, "Taxa"), Field(&TDescriptionValue::strDesc, "IR"),
                          Field(&TDescriptionValue::strDesc, "Juros")));
  EXPECT_EQ(balance.lstEvents[1].dValue, -2);
}

TEST_F(BackOfficeStatements, ASecondBalanceWithEventsReplacesThePendingOne) {
  Receive(106, Balance("C1", true, true));
  Receive(106, Balance("C2", true, true));
  EXPECT_TRUE(
      m_Log.Contains("TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult: Balance estava com dados, limpamos"));
  Receive(136, Events(true, {{"Taxa", 1.5}}));
  const auto balances =
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult);
  ASSERT_EQ(balances.size(), 1U);
  EXPECT_EQ(balances[0].Balance.strClientCode, "C2");
  EXPECT_THAT(balances[0].Balance.lstEvents, ElementsAre(Field(&TDescriptionValue::strDesc, "Taxa")));
}

TEST_F(BackOfficeStatements, AZlibBatchOfThreeBalancesGivesThreeResults) {
  TFields records;
  for (std::string_view client : {"C1", "C2", "C3"}) {
    const TFields record = TFields()
                               .Text8(client)
                               .Append(Repeat(5, [](TFields& f, int) { f.Double(1); }))
                               .Double(2)
                               .Double(3)
                               .I64(4)
                               .Double(5)
                               .Double(6)
                               .Double(7)
                               .Double(8);
    records.I32(record.Size()).Append(record);
  }
  const TBytes packed = Deflate(records.Bytes());
  Receive(131, TFields().I32(99'999).I32(3).U16(packed.size()).Raw(packed).U8(1));
  const auto balances =
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult);
  ASSERT_EQ(balances.size(), 3U);
  EXPECT_EQ(balances[2].Balance.strClientCode, "C3");
  EXPECT_EQ(balances[2].Balance.curRendaFixaDiariaLiquido, 8);
  for (const auto& balance : balances) EXPECT_TRUE(balance.Balance.bOverwriteRendaFixa);
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.ProcessFinancialBalanceHistory packet :  nBrokerID=12 nCount=3"));
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.ProcessFinancialBalanceHistory Last packet : nBrokerID=12"));
}

TFields StatementPacket(bool bLast, std::string_view client, int nLines) {
  TFields packet = TFields()
                       .Text8("A")
                       .U8(bLast)
                       .Double(10)
                       .Double(20)
                       .Text16("logo")
                       .Text16(client)
                       .Text16("rua")
                       .Text16("apto")
                       .Text16("adv")
                       .Double(1)
                       .Double(2);
  for (int n = 0; n < nLines; ++n) packet.Double(11).Double(12).Text16("TED").Double(n);
  return packet.I64(5);
}

TEST_F(BackOfficeStatements, JoinsTheLinesOfAStatementAndKeepsTheLastHeader) {
  Receive(105, StatementPacket(false, "first", 2));
  Receive(105, StatementPacket(false, "second", 0));
  Receive(105, StatementPacket(true, "third", 1));
  const auto statements = m_Manager.TakePosted<TKrovanExtratoCCReturnRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC_RETURN);
  ASSERT_EQ(statements.size(), 1U);
  EXPECT_EQ(statements[0].nVersion, 1);
  EXPECT_EQ(statements[0].strNomeCliente, "third");
  EXPECT_TRUE(
      m_Log.Contains("TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCResult :  BrokerID=12 Conta=A Data="));
  EXPECT_EQ(statements[0].curInicialDisponivel, 2);
  EXPECT_THAT(statements[0].lstItems,
              ElementsAre(Field(&KrovanExtratoCCLineRec::curValue, 0), Field(&KrovanExtratoCCLineRec::curValue, 1),
                          Field(&KrovanExtratoCCLineRec::curValue, 0)));
}

TEST_F(BackOfficeStatements, ReadsTheSecondLayoutOfAStatement) {
  TFields packet = TFields().Text8("A").U8(1).Double(10).Double(20);
  packet.Append(Repeat(17, [](TFields& f, int n) { f.Text16(n == 0 ? "XP" : n == 16 ? "mar/2027" : ""); }));
  packet.Double(1).Double(2).Double(3).Double(4).U8(1).U16(2);
  for (double saldo : {100.0, 90.0})
    packet.U16(0).Double(11).Double(12).Text16("Pix").Double(10).Double(0).Double(saldo);
  Receive(141, packet.I64(6));
  const auto statements = m_Manager.TakePosted<TKrovanExtratoCCReturnRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC_RETURN);
  ASSERT_EQ(statements.size(), 1U);
  const TKrovanExtratoCCReturnRec& statement = statements[0];
  EXPECT_EQ(statement.nVersion, 2);
  EXPECT_EQ(statement.strCorretoraNome, "XP");
  EXPECT_EQ(statement.strPeriodo, "mar/2027");
  EXPECT_EQ(statement.curTotalLctoCliente, 4);
  EXPECT_EQ(statement.nExtratoType, TExtratoType::etLiquidacao);
  EXPECT_EQ(statement.strAssessor, "");
  EXPECT_EQ(statement.curInicialDisponivel, 0);
  EXPECT_EQ(statement.nMessageID, 6);
  EXPECT_THAT(statement.lstItems, ElementsAre(Field(&KrovanExtratoCCLineRec::curSaldoTotal, 100),
                                              Field(&KrovanExtratoCCLineRec::curSaldoTotal, 90)));
}

TFields EarningsPacket(bool bLast, std::string_view ticker) {
  TFields packet = TFields().Text8("A").U8(bLast);
  if (bLast) packet.Text8("url");
  return packet.Text8(ticker).I32(100).Double(1).Double(0.15).Double(0.85).Double(45'010).Text8("JCP").I64(7);
}

TEST_F(BackOfficeStatements, EarningsComeOneLineAPacket) {
  Receive(107, EarningsPacket(false, "PETR4"));
  Receive(107, EarningsPacket(false, "VALE3"));
  Receive(107, EarningsPacket(true, "ITUB4"));
  const auto earnings = m_Manager.TakePosted<KrovanProventosReturnRec>(WM_KROVAN_BACKOFFICE_PROVENTOS_RETURN);
  ASSERT_EQ(earnings.size(), 1U);
  EXPECT_EQ(earnings[0].strBrokerURL, "url");
  EXPECT_THAT(earnings[0].lstProventos, ElementsAre(Field(&KrovanProventosLineRecord::strTicker, "PETR4"),
                                                    Field(&KrovanProventosLineRecord::strTicker, "VALE3"),
                                                    Field(&KrovanProventosLineRecord::strTicker, "ITUB4")));
  EXPECT_EQ(earnings[0].lstProventos[0].strDescription, "JCP");
}

TEST_F(BackOfficeStatements, CollectsBrokerageVolumesPerBroker) {
  Receive(108, TFields().Text8("u1").Text8("A").Text8("Ana").Double(1000).Double(5).U8(0).I64(3));
  Receive(108, TFields().Text8("u2").U8(1).I64(4));
  const auto reports = m_Manager.TakePosted<KrovanCorretagemReturnRec>(WM_KROVAN_BACKOFFICE_CORRETAGEM_RETURN);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].strBrokerURL, "u2");
  EXPECT_EQ(reports[0].nMessageID, 4);
  EXPECT_THAT(reports[0].lstCorretagem, ElementsAre(Field(&KrovanCorretagemLineRecord::strName, "Ana")));
}

TEST_F(BackOfficeStatements, PostsTheBrokersLetterhead) {
  Receive(142, Repeat(12, [](TFields& f, int n) { f.Text16(n == 11 ? "carta" : "x"); }).I64(8));
  const auto infos = m_Manager.TakePosted<TKrovanBrokerInfoReturnRec>(WM_KROVAN_BACKOFFICE_BROKER_INFO_RETURN);
  ASSERT_EQ(infos.size(), 1U);
  EXPECT_EQ(infos[0].strCorretoraCartaPatente, "carta");
  EXPECT_EQ(infos[0].nMessageID, 8);
  EXPECT_EQ(infos[0].nBrokerID, c_nBroker);
  EXPECT_TRUE(m_Log.Contains("TBackOfficeProtocolDecoder.ProcessBrokerInfoResult :  BrokerID=12 MessageID=8"));
}

TEST_F(BackOfficeStatements, SurvivesEveryMessageCutShort) {
  const std::pair<std::uint8_t, TFields> samples[] = {
      {105, StatementPacket(true, "c", 1)},
      {106, Balance("C1", true, true)},
      {107, EarningsPacket(true, "PETR4")},
      {108, TFields().Text8("u1").Text8("A").Text8("Ana").Double(1000).Double(5).U8(1).I64(3)},
      {142, Repeat(12, [](TFields& f, int) { f.Text16("x"); }).I64(8)},
  };
  ReceiveEveryPrefix(samples);
  // The events are read only while a balance waits for them.
  Receive(106, Balance("C1", true, true));
  const std::pair<std::uint8_t, TFields> events[] = {{136, Events(true, {{"Taxa", 1}, {"IR", 2}})}};
  ReceiveEveryPrefix(events);
}

}  // namespace
}  // namespace velmar::test

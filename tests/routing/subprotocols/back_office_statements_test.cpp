/*
 * Checks how back office replies about a client's money become results for the routing manager:
 * balances and their events, account statements, earnings, brokerage volumes and the broker's
 * letterhead. Helpers encode a message body, the fixture's Receive feeds it in under its inner
 * type, and the test then reads what m_Manager recorded and, in places, what m_Log captured. A
 * reply split over several packets gives one result once the packet flagged last arrives, so the
 * order of the Receive calls matters. Fields that a test leaves unset keep the defaults of the
 * frame structs, the source of many expected values.
 */
#include "model/routing/back_office_balance.h"
#include "sub_protocol_fixture.h"
#include "support/back_office_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

// The balance of a client, with the broker's name "XP" first of its texts when it has them, and the full report,
// whose figures count up from 0, when it says whether events follow.
TFields Balance(std::string_view client, bool bTexts, std::optional<bool> fullReportWithEvents) {
  BalanceMessage balance{.strClientCode = std::string(client)};
  if (bTexts) balance.Texts = std::array<std::string, 18>{"XP"};
  // The condition asks whether the optional holds a value, not whether that value is true: nullopt
  // leaves the report out, while false still sends one that announces no events.
  if (fullReportWithEvents) {
    BalanceFullReport report{.bHasEvents = *fullReportWithEvents};
    // Each figure equals its position, so an expected value names the slot it came from: 56 can
    // only be arValues[56].
    for (std::size_t n = 0; n < report.arValues.size(); ++n) report.arValues[n] = static_cast<double>(n);
    balance.FullReport = report;
  }
  return balance.Body();
}

// A packet with bLast true releases the pending balance; one with false only adds its name and
// value pairs.
TFields Events(bool bLast, const std::vector<std::pair<std::string, double>>& events) {
  return BalanceEventsPart{.bLast = bLast, .lstEvents = events}.Body();
}

class BackOfficeStatements : public TSubProtocolFixture<c_nBackOfficeMessage> {
 protected:
  using TSubProtocolFixture::Receive;
  // The using declaration above is needed because this overload would otherwise hide the base
  // class's Receive, and the call in the body, which passes the type as a byte, would not find it.
  void Receive(TBackOffice type, const TFields& body) { Receive(Code(type), body); }
};

// With no report there are no events to wait for, so a single packet gives a result. The amounts
// 100 and 60 and the message id 9 are defaults of BalanceMessage, and absent texts arrive as empty
// strings.
TEST_F(BackOfficeStatements, AShortBalanceGoesAtOnceWithoutTextsOrReport) {
  Receive(TBackOffice::BalanceResult, Balance("C1", false, std::nullopt));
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
  // A balance received singly leaves this flag off, while those of a history batch have it on.
  EXPECT_FALSE(balances[0].Balance.bOverwriteRendaFixa);
}

TEST_F(BackOfficeStatements, ABalanceWithEventsWaitsForTheirLastPacket) {
  // Were this packet kept for later, "ignored" would head the event list checked at the end.
  Receive(TBackOffice::FinancialBalanceEvents, Events(true, {{"ignored", 1}}));  // nothing is pending
  Receive(TBackOffice::BalanceResult, Balance("C1", true, true));
  EXPECT_TRUE(
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult)
          .empty());
  Receive(TBackOffice::FinancialBalanceEvents, Events(false, {{"Taxa", 1.5}}));
  Receive(TBackOffice::FinancialBalanceEvents, Events(true, {{"IR", -2}, {"Juros", 3}}));
  Receive(TBackOffice::FinancialBalanceEvents, Events(true, {{"late", 4}}));  // nothing is pending any more

  const auto balances =
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult);
  ASSERT_EQ(balances.size(), 1U);
  const KrovanBalanceReturnRec& balance = balances[0].Balance;
  EXPECT_EQ(balance.strCorretoraNome, "XP");
  EXPECT_TRUE(balance.bFullReport);
  EXPECT_TRUE(balance.bEventList);
  // Slots 1 and 56 lie far apart, so a figure skipped or read twice between them would show in the
  // second check.
  EXPECT_EQ(balance.dLimiteCreditoOpcao, 1);
  EXPECT_EQ(balance.dVendaDescOpcoes, 56);
  // The two flags are expected to differ, so reading one in place of the other would fail.
  EXPECT_FALSE(balance.bExibeLimiteVolume);
  EXPECT_TRUE(balance.bExibeTabelaValorMaximoOrdem);
  EXPECT_THAT(balance.lstEvents,
              ElementsAre(Field(&TDescriptionValue::strDesc, "Taxa"), Field(&TDescriptionValue::strDesc, "IR"),
                          Field(&TDescriptionValue::strDesc, "Juros")));
  EXPECT_EQ(balance.lstEvents[1].dValue, -2);
}

// Only the newest balance waits: C1 is dropped without a result, and the events that follow go to
// C2.
TEST_F(BackOfficeStatements, ASecondBalanceWithEventsReplacesThePendingOne) {
  Receive(TBackOffice::BalanceResult, Balance("C1", true, true));
  Receive(TBackOffice::BalanceResult, Balance("C2", true, true));
  EXPECT_TRUE(
      m_Log.Contains("TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult: Balance estava com dados, limpamos"));
  Receive(TBackOffice::FinancialBalanceEvents, Events(true, {{"Taxa", 1.5}}));
  const auto balances =
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult);
  ASSERT_EQ(balances.size(), 1U);
  EXPECT_EQ(balances[0].Balance.strClientCode, "C2");
  EXPECT_THAT(balances[0].Balance.lstEvents, ElementsAre(Field(&TDescriptionValue::strDesc, "Taxa")));
}

TEST_F(BackOfficeStatements, AZlibBatchOfThreeBalancesGivesThreeResults) {
  Receive(
      TBackOffice::BalanceHistoryResult,
      BalanceBatch{.lstBalances = {{.strClientCode = "C1"}, {.strClientCode = "C2"}, {.strClientCode = "C3"}}}.Body());
  const auto balances =
      m_Manager.Take<KrovanBalanceReturnMsgRec>(TRecordingRoutingManager::TOperation::SafeAddFinancialBalanceResult);
  ASSERT_EQ(balances.size(), 3U);
  // The last balance is the telling one, since a wrong length for either record before it would
  // shift its fields.
  EXPECT_EQ(balances[2].Balance.strClientCode, "C3");
  EXPECT_EQ(balances[2].Balance.curRendaFixaDiariaLiquido, 8);
  for (const auto& balance : balances) EXPECT_TRUE(balance.Balance.bOverwriteRendaFixa);
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.ProcessFinancialBalanceHistory packet :  nBrokerID=12 nCount=3"));
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.ProcessFinancialBalanceHistory Last packet : nBrokerID=12"));
}

// A packet of a statement whose lines are worth 0, 1 and so on.
TFields StatementPacket(bool bLast, std::string_view client, int nLines) {
  // With nLines 0 the packet carries a header and no lines, which must neither end the statement
  // nor disturb the lines gathered so far.
  StatementPart packet{.bLast = bLast, .strClient = std::string(client)};
  for (int n = 0; n < nLines; ++n) packet.lstLines.push_back({.dValue = static_cast<double>(n)});
  return packet.Body();
}

TEST_F(BackOfficeStatements, JoinsTheLinesOfAStatementAndKeepsTheLastHeader) {
  Receive(TBackOffice::ExtratoCCResult, StatementPacket(false, "first", 2));
  Receive(TBackOffice::ExtratoCCResult, StatementPacket(false, "second", 0));
  Receive(TBackOffice::ExtratoCCResult, StatementPacket(true, "third", 1));
  const auto statements = m_Manager.TakePosted<TKrovanExtratoCCReturnRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC_RETURN);
  ASSERT_EQ(statements.size(), 1U);
  EXPECT_EQ(statements[0].nVersion, 1);
  EXPECT_EQ(statements[0].strNomeCliente, "third");
  // The expected text stops at "Data=", which leaves the printed form of the date unchecked.
  EXPECT_TRUE(
      m_Log.Contains("TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCResult :  BrokerID=12 Conta=A Data="));
  // This amount belongs to the header and is no sum of the lines, which add up to 0 + 1 + 0 = 1.
  EXPECT_EQ(statements[0].curInicialDisponivel, 2);
  EXPECT_THAT(statements[0].lstItems,
              ElementsAre(Field(&KrovanExtratoCCLineRec::curValue, 0), Field(&KrovanExtratoCCLineRec::curValue, 1),
                          Field(&KrovanExtratoCCLineRec::curValue, 0)));
}

TEST_F(BackOfficeStatements, ReadsTheSecondLayoutOfAStatement) {
  StatementPartNew packet{.lstLines = {{.dTotalBalance = 100}, {.dTotalBalance = 90}}};
  // Filling just the first and the last text shows that the whole array is read in order; the
  // texts between them, such as strAssessor, stay empty.
  packet.arTexts.front() = "XP";
  packet.arTexts.back() = "mar/2027";
  Receive(TBackOffice::ExtratoCCNewResult, packet.Body());
  const auto statements = m_Manager.TakePosted<TKrovanExtratoCCReturnRec>(WM_KROVAN_BACKOFFICE_EXTRATO_CC_RETURN);
  ASSERT_EQ(statements.size(), 1U);
  const TKrovanExtratoCCReturnRec& statement = statements[0];
  // Both layouts are posted under the same window message, so nVersion, 1 or 2, is how a receiver
  // tells them apart.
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
  return EarningsPart{.bLast = bLast, .Line = EarningsLine{.strTicker = std::string(ticker)}}.Body();
}

// Each packet brings one line, and the posted record lists the three in order of arrival.
TEST_F(BackOfficeStatements, EarningsComeOneLineAPacket) {
  Receive(TBackOffice::ProventosResult, EarningsPacket(false, "PETR4"));
  Receive(TBackOffice::ProventosResult, EarningsPacket(false, "VALE3"));
  Receive(TBackOffice::ProventosResult, EarningsPacket(true, "ITUB4"));
  const auto earnings = m_Manager.TakePosted<KrovanProventosReturnRec>(WM_KROVAN_BACKOFFICE_PROVENTOS_RETURN);
  ASSERT_EQ(earnings.size(), 1U);
  EXPECT_EQ(earnings[0].strBrokerURL, "url");
  EXPECT_THAT(earnings[0].lstProventos, ElementsAre(Field(&KrovanProventosLineRecord::strTicker, "PETR4"),
                                                    Field(&KrovanProventosLineRecord::strTicker, "VALE3"),
                                                    Field(&KrovanProventosLineRecord::strTicker, "ITUB4")));
  EXPECT_EQ(earnings[0].lstProventos[0].strDescription, "JCP");
}

// The first packet supplies the line named "Ana" and the last one has no lines at all, yet the
// single report holds both: lines gathered from every packet, address and message id from the
// last.
TEST_F(BackOfficeStatements, CollectsBrokerageVolumesPerBroker) {
  Receive(TBackOffice::CorretagemResult, BrokerageVolumesPart{.bLast = false}.Body());
  Receive(TBackOffice::CorretagemResult,
          BrokerageVolumesPart{.strBrokerURL = "u2", .lstLines = {}, .nMessageID = 4}.Body());
  const auto reports = m_Manager.TakePosted<KrovanCorretagemReturnRec>(WM_KROVAN_BACKOFFICE_CORRETAGEM_RETURN);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].strBrokerURL, "u2");
  EXPECT_EQ(reports[0].nMessageID, 4);
  EXPECT_THAT(reports[0].lstCorretagem, ElementsAre(Field(&KrovanCorretagemLineRecord::strName, "Ana")));
}

TEST_F(BackOfficeStatements, PostsTheBrokersLetterhead) {
  BrokerLetterhead letterhead;
  // The licence text is the last of the array, so it comes out right only if all the texts before
  // it were read with their correct lengths.
  letterhead.arTexts.back() = "carta";
  Receive(TBackOffice::BrokerInfoResult, letterhead.Body());
  const auto infos = m_Manager.TakePosted<TKrovanBrokerInfoReturnRec>(WM_KROVAN_BACKOFFICE_BROKER_INFO_RETURN);
  ASSERT_EQ(infos.size(), 1U);
  EXPECT_EQ(infos[0].strCorretoraCartaPatente, "carta");
  EXPECT_EQ(infos[0].nMessageID, 8);
  EXPECT_EQ(infos[0].nBrokerID, c_nBroker);
  EXPECT_TRUE(m_Log.Contains("TBackOfficeProtocolDecoder.ProcessBrokerInfoResult :  BrokerID=12 MessageID=8"));
}

TEST_F(BackOfficeStatements, SurvivesEveryMessageCutShort) {
  // Each sample is a complete body with lists and optional parts filled in, so that its prefixes
  // end inside as many different fields as possible.
  const std::pair<std::uint8_t, TFields> samples[] = {
      {Code(TBackOffice::ExtratoCCResult), StatementPacket(true, "c", 1)},
      {Code(TBackOffice::BalanceResult), Balance("C1", true, true)},
      {Code(TBackOffice::ProventosResult), EarningsPacket(true, "PETR4")},
      {Code(TBackOffice::CorretagemResult), BrokerageVolumesPart{}.Body()},
      {Code(TBackOffice::BrokerInfoResult), BrokerLetterhead{}.Body()},
  };
  ReceiveEveryPrefix(samples);
  // The events are read only while a balance waits for them.
  Receive(TBackOffice::BalanceResult, Balance("C1", true, true));
  const std::pair<std::uint8_t, TFields> events[] = {
      {Code(TBackOffice::FinancialBalanceEvents), Events(true, {{"Taxa", 1}, {"IR", 2}})}};
  ReceiveEveryPrefix(events);
}

}  // namespace
}  // namespace velmar::test

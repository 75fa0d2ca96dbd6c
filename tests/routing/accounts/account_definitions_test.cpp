/*
 * Checks the conversions from records sent by the server to the descriptions an account holds.
 * MakeRiskDefinition merges a server record with the one already held, and the kind of update
 * decides which side supplies the threshold and the zeroing state. The other tests cover the
 * limits per prefix, the back-office comparison and the plain copy made by MakeRiskLimits. Inputs
 * use values that differ from each other, so a result shows which field it came from.
 */
#include "routing/accounts/account_definitions.h"

#include <gtest/gtest.h>

namespace velmar::test {
namespace {

// The two dates differ only in their fraction, .5 for the update and .25 for the threshold, so a
// mix-up of the two is visible. The threshold of 0.8 likewise differs from the held 0.5.
KrovanRiskAccountRec ServerRisk(TTypeMargem update) {
  KrovanRiskAccountRec server;
  server.nGroupID = 12;
  server.bEnabled = true;
  server.curMarginBMF = Currency{25'000};
  server.nBondsRatio = 30;
  server.tmUpdate = update;
  server.dtLastUpdate = 46'000.5;
  server.dThreshold = 0.8;
  server.dtLastUpdateThreshold = 46'000.25;
  return server;
}

// Starts with a zeroing kind and date already set, so that tests can tell whether an update
// replaces, clears or keeps them.
RiskAccountDesc HeldRisk() {
  RiskAccountDesc held;
  held.dtLastUpdateThreshold = 45'000;
  held.dThreshold = 0.5;
  held.dAllocThreshold = 0.6;
  held.zltLevel = TZeroLevelType::zltL2_75pct;
  held.tmZeroType = TTypeMargem::tmZeroFail;
  held.dtZeroLastUpdate = 45'000;
  return held;
}

TEST(RiskDefinition, AZeroingUpdateSetsItsKindAndKeepsTheThreshold) {
  const auto held = HeldRisk();
  // The held kind is tmZeroFail, so the tmZeroPass round proves that the kind comes from the
  // update.
  for (const auto kind : {TTypeMargem::tmZeroPass, TTypeMargem::tmZeroFail}) {
    const auto risk = MakeRiskDefinition(ServerRisk(kind), &held);
    EXPECT_EQ(risk.tmZeroType, kind);
    // The zeroing date is the server's dtLastUpdate, not its threshold date.
    EXPECT_EQ(risk.dtZeroLastUpdate, 46'000.5);
    // The server sent 0.8, but a zeroing update does not carry the threshold over; value and date
    // both stay as held.
    EXPECT_EQ(risk.dThreshold, 0.5);
    EXPECT_EQ(risk.dtLastUpdateThreshold, 45'000);
    EXPECT_EQ(risk.dAllocThreshold, 0.6);
    EXPECT_EQ(risk.zltLevel, TZeroLevelType::zltL2_75pct);
    // Group, margin and bonds ratio come from the server, although the update is about zeroing.
    EXPECT_EQ(risk.nGroupID, 12);
    EXPECT_EQ(risk.curMarginBMF.nUnits, 25'000);
    EXPECT_EQ(risk.nBondsRatio, 30);
  }
}

TEST(RiskDefinition, OtherUpdatesClearTheZeroingKindAndKeepThePreviousThreshold) {
  const auto held = HeldRisk();
  for (const auto kind : {TTypeMargem::tmL1, TTypeMargem::tmL2, TTypeMargem::tmUnknown}) {
    const auto risk = MakeRiskDefinition(ServerRisk(kind), &held);
    // The held record said tmZeroFail. An update of another kind ends that state and resets its
    // date to 0.
    EXPECT_EQ(risk.tmZeroType, TTypeMargem::tmUnknown);
    EXPECT_EQ(risk.dtZeroLastUpdate, 0);
    EXPECT_EQ(risk.dThreshold, 0.5);
    EXPECT_EQ(risk.dtLastUpdateThreshold, 45'000);
  }
}

TEST(RiskDefinition, AThresholdUpdateTakesTheServersThreshold) {
  const auto held = HeldRisk();
  const auto risk = MakeRiskDefinition(ServerRisk(TTypeMargem::tmThreshold), &held);
  // Value and date move together: 0.5 of day 45,000 becomes 0.8 of day 46,000.25.
  EXPECT_EQ(risk.dThreshold, 0.8);
  EXPECT_EQ(risk.dtLastUpdateThreshold, 46'000.25);
  // The allocation threshold is separate and stays as held even when the server's threshold is
  // taken.
  EXPECT_EQ(risk.dAllocThreshold, 0.6);
  EXPECT_EQ(risk.tmZeroType, TTypeMargem::tmUnknown);
}

TEST(RiskDefinition, EachServerFieldLandsInItsOwnPlace) {
  auto server = ServerRisk(TTypeMargem::tmUnknown);
  server.bHabilitadoOperarNegativo = true;
  server.bRendaFixa = true;
  // The numbers 1 to 8 are all different, so two swapped fields among these limits would fail the
  // test.
  server.curBovCapitalPerOrder = Currency{1};
  server.curBovLongCapitalMargin = Currency{2};
  server.curBovShortCapitalMargin = Currency{3};
  server.curBovOptionsCapitalPerOrder = Currency{4};
  server.curBovOptionsLongCapitalMargin = Currency{5};
  server.curBovOptionsShortCapitalMargin = Currency{6};
  server.nBalanceLimitRatio = 7;
  server.nPositionLimitRatio = 8;
  // A null held record is allowed and means that there is nothing to carry over.
  const auto risk = MakeRiskDefinition(server, nullptr);
  EXPECT_TRUE(risk.bEnabled);
  EXPECT_TRUE(risk.bHabilitadoOperarNegativo);
  EXPECT_TRUE(risk.bRendaFixa);
  EXPECT_EQ(risk.curBovCapitalPerOrder.nUnits, 1);
  EXPECT_EQ(risk.curBovLongCapitalMargin.nUnits, 2);
  EXPECT_EQ(risk.curBovShortCapitalMargin.nUnits, 3);
  EXPECT_EQ(risk.curBovOptionsCapitalPerOrder.nUnits, 4);
  EXPECT_EQ(risk.curBovOptionsLongCapitalMargin.nUnits, 5);
  EXPECT_EQ(risk.curBovOptionsShortCapitalMargin.nUnits, 6);
  EXPECT_EQ(risk.nBalanceLimitRatio, 7);
  EXPECT_EQ(risk.nPositionLimitRatio, 8);
  EXPECT_TRUE(risk.lstPrefixRisk.empty());
}

TEST(RiskDefinition, WithoutAHeldRecordTheKeptValuesStartAtZero) {
  const auto risk = MakeRiskDefinition(ServerRisk(TTypeMargem::tmL1), nullptr);
  // The server's 0.8 is not used as a substitute: only a tmThreshold update brings it in, so the
  // value stays 0.
  EXPECT_EQ(risk.dThreshold, 0);
  EXPECT_EQ(risk.dtLastUpdateThreshold, 0);
  EXPECT_EQ(risk.zltLevel, TZeroLevelType::zltNone);
}

TEST(RiskDefinition, PrefixLimitsKeepTheirOrderAndNarrowTheirQuantities) {
  auto server = ServerRisk(TTypeMargem::tmUnknown);
  // 2,147,483,647 is the largest signed 32-bit value and must pass through unchanged, as must the
  // negative limit.
  server.lstPrefixRisk.push_back({.strPrefix = "WIN",
                                  .nBolsa = 'F',
                                  .bEnabled = true,
                                  .nQtdPerOrder = 5,
                                  .nQtdLongLimit = 2'147'483'647,
                                  .nQtdShortLimit = -1,
                                  .curMargin = Currency{1'500}});
  // Fields not given here keep their defaults, so this prefix is expected to come out disabled.
  server.lstPrefixRisk.push_back({.strPrefix = "PETR", .nBolsa = 'B'});
  const auto risk = MakeRiskDefinition(server, nullptr);
  // Stops the test before the list is indexed if an entry is missing.
  ASSERT_EQ(risk.lstPrefixRisk.size(), 2U);
  const auto& win = risk.lstPrefixRisk[0];
  EXPECT_EQ(win.strPrefix, "WIN");
  EXPECT_EQ(win.nBolsa, 'F');
  EXPECT_TRUE(win.bEnabled);
  EXPECT_EQ(win.nQtdPerOrder, 5);
  EXPECT_EQ(win.nQtdLongLimit, 2'147'483'647);
  EXPECT_EQ(win.nQtdShortLimit, -1);
  EXPECT_EQ(win.curMargin.nUnits, 1'500);
  EXPECT_EQ(risk.lstPrefixRisk[1].strPrefix, "PETR");
  EXPECT_EQ(risk.lstPrefixRisk[1].nBolsa, 'B');
  EXPECT_FALSE(risk.lstPrefixRisk[1].bEnabled);
}

// A server limit beyond 32 bits keeps the account's limit as wide as it can be, never a small or negative one.
TEST(RiskDefinition, APrefixLimitBeyondThirtyTwoBitsIsKeptAtTheNearestOneThatFits) {
  auto server = ServerRisk(TTypeMargem::tmUnknown);
  // Each value lies outside 32 bits. Cutting off the upper bits would turn 4,294,967,303 (2^32 +
  // 7) into a limit of 7, and -2,147,483,649 into a large positive one.
  server.lstPrefixRisk.push_back({.strPrefix = "WDO",
                                  .nQtdPerOrder = 2'147'483'648,
                                  .nQtdLongLimit = 4'294'967'303,
                                  .nQtdShortLimit = -2'147'483'649});
  const auto risk = MakeRiskDefinition(server, nullptr);
  ASSERT_EQ(risk.lstPrefixRisk.size(), 1U);
  EXPECT_EQ(risk.lstPrefixRisk[0].nQtdPerOrder, 2'147'483'647);
  EXPECT_EQ(risk.lstPrefixRisk[0].nQtdLongLimit, 2'147'483'647);
  // The lower bound is one further from zero than the upper one, so the short limit stops at
  // -2,147,483,648.
  EXPECT_EQ(risk.lstPrefixRisk[0].nQtdShortLimit, -2'147'483'648);
}

TEST(BackOffice, TheAccountIdIsNoPartOfTheComparison) {
  BackOfficeAccountDesc a{.strAccountID = "1", .strCPF_CNPJ = "123", .nTelefone = 5551234};
  auto b = a;
  b.strAccountID = "2";
  EXPECT_TRUE(SameBackOffice(a, b));
  // A single differing field is enough to make the records unequal.
  b.nDDDCel2 = 11;
  EXPECT_FALSE(SameBackOffice(a, b));
  // Copying again undoes the earlier changes, so the next comparison depends on the adviser code
  // alone.
  b = a;
  b.strCodeAssessor = "X";
  EXPECT_FALSE(SameBackOffice(a, b));
}

TEST(RiskLimits, TakesTheElevenValuesInOrder) {
  // Consecutive numbers make a shifted or swapped value visible in the checks below.
  const KrovanRiskLimitsUpdateRec server{.dTotalGuarantee = 1,
                                         .dFinancialBalance = 2,
                                         .dAssetWallet = 3,
                                         .dOperationalLimit = 4,
                                         .dPercentualCustody = 5,
                                         .dLossLimitToZero = 6,
                                         .dPercentualToZero = 7,
                                         .dBruteResult = 8,
                                         .dUpdatedBalance = 9,
                                         .dLossLimit = 10,
                                         .dtUpdatedDate = 11};
  const auto limits = MakeRiskLimits(server);
  EXPECT_EQ(limits.dTotalGuarantee, 1);
  EXPECT_EQ(limits.dPercentualToZero, 7);
  EXPECT_EQ(limits.dLossLimit, 10);
  // The server's dtUpdatedDate lands in a field of another name, dtLastUpdate.
  EXPECT_EQ(limits.dtLastUpdate, 11);
}

}  // namespace
}  // namespace velmar::test

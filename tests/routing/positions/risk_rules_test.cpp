/*
 * Checks a holder's risk rules against two things the fixture controls, the account's registry key
 * and a clock that stands still. The reading tests write texts or bytes to the key first and then
 * call Loaded, while those of the lock, the warnings and the server's rules mostly set the
 * position's own rules in memory and call the update under test. Results are read from the
 * position, from the key, or from an order put through Admits. Positions made one after another in
 * a test share the same key, so what one leaves there the next can load. The clock has to be set
 * before the call that depends on it.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <limits>

#include "risk_position_fixture.h"

namespace velmar::test {
namespace {

using testing::HasSubstr;

// Copies the memory of the double unchanged, so NaN and the infinities can be stored like ordinary
// times, and a comparison of the result is exact to the bit.
TBytes DoubleBytes(double value) {
  TBytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

class RiskRules : public RiskFixture {
 protected:
  // A position that reads what the registry holds now, as one does when its account is created.
  std::unique_ptr<TRiskPosition> Loaded() {
    auto position = std::make_unique<TRiskPosition>(m_Owner.Manager());
    // Loading is a call of its own, so values must be in the key before this line to be seen by
    // the returned position.
    position->RiskRules().LoadControlRisk();
    return position;
  }
};

// Reading.

TEST_F(RiskRules, MoneyIsReadWithADecimalCommaAndThousandDots) {
  AccountKey().WriteString("BlockLossPosition", "1");
  // The dot only groups the thousands and the comma starts the decimals, so "1.500,50" is 1500.5.
  AccountKey().WriteString("LossPosition", "1.500,50");
  AccountKey().WriteString("BlockGainPosition", "1");
  AccountKey().WriteString("GainPosition", "abc");
  const auto position = Loaded();
  EXPECT_TRUE(position->ControlRisk().bBlockLossPosition);
  EXPECT_DOUBLE_EQ(position->ControlRisk().dLossPosition, 1500.5);
  // A text that does not parse reads 0, and the rule then falls back to its default.
  EXPECT_FALSE(position->ControlRisk().bBlockGainPosition);
  EXPECT_DOUBLE_EQ(position->ControlRisk().dGainPosition, 100);
}

TEST_F(RiskRules, TheBatchLimitsReadAnUnreadableTextAsZeroAndValidationRaisesIt) {
  // The text reads as 0, which lies below the smallest quantity allowed and is raised to 0.01.
  // BatchPos is not written at all, so it shows the default of 100,000 for a missing value.
  AccountKey().WriteString("BatchQty", "abc");
  const auto position = Loaded();
  EXPECT_DOUBLE_EQ(position->ControlRisk().dBatchQty, 0.01);
  EXPECT_DOUBLE_EQ(position->ControlRisk().dBatchPos, 100'000);
}

TEST_F(RiskRules, TheLegacyValuesAreTheDefaultsOfAnEmptyAccountKey) {
  // These values go to the key directly under the routing root, and nothing is written under
  // ControlRisk\12\4321, so what the position loads can come only from the fallback.
  LegacyKey().WriteString("BlockLossPosition", "1");
  LegacyKey().WriteString("LossPosition", "250");
  LegacyKey().WriteString("BlockOperationLimit", "1");
  LegacyKey().WriteString("OperationLimit", "7");
  const auto position = Loaded();
  EXPECT_TRUE(position->ControlRisk().bBlockLossPosition);
  EXPECT_DOUBLE_EQ(position->ControlRisk().dLossPosition, 250);
  EXPECT_TRUE(position->ControlRisk().bBlockOperationLimit);
  EXPECT_EQ(position->ControlRisk().nOperationLimit, 7);
}

TEST_F(RiskRules, ARuleWithoutALimitIsOffWithItsDefault) {
  // The switch is stored as on, but a limit of 0 is no limit. Loading turns the rule off and puts
  // the default in place of the 0: 100 for the drawdown, 3 for the consecutive losses.
  AccountKey().WriteString("BlockDrawDown", "1");
  AccountKey().WriteString("DrawDown", "0");
  AccountKey().WriteString("BlockConsecutiveLosses", "1");
  AccountKey().WriteString("ConsecutiveLosses", "0");
  const auto position = Loaded();
  EXPECT_FALSE(position->ControlRisk().bBlockDrawDown);
  EXPECT_DOUBLE_EQ(position->ControlRisk().dDrawDown, 100);
  EXPECT_FALSE(position->ControlRisk().bBlockConsecutiveLosses);
  EXPECT_EQ(position->ControlRisk().nConsecutiveLosses, 3);
}

TEST_F(RiskRules, ATimeLimitStoredAsTextIsRewrittenAsItsEightBytes) {
  // The hour in the text is not taken over: the rule loads as 17:00, not 16:00, and loading writes
  // that 17:00 back to the key in binary form.
  AccountKey().WriteString("TimeLimitV2", "16:00");
  const auto position = Loaded();
  EXPECT_DOUBLE_EQ(position->ControlRisk().dtTimeLimit, EncodeTime(17, 0, 0, 0));
  EXPECT_EQ(AccountKey().ReadBinary("TimeLimitV2"), DoubleBytes(EncodeTime(17, 0, 0, 0)));
}

// Eight bytes that hold no finite number are unreadable, as a value of another size is.
TEST_F(RiskRules, StoredTimesThatAreNoFiniteNumberLoadAsUnreadable) {
  for (const double stored : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()}) {
    // Value 2 is the time lock. The times are written anew in each pass because the load of the
    // pass before has already replaced TimeLimitV2 with a valid one.
    AccountKey().WriteString("TypeEdit", "2");
    for (const char* name : {"TimeLimitV2", "TimeDelayed", "ControlTime", "LastUpdate"}) {
      AccountKey().WriteBinary(name, DoubleBytes(stored));
    }
    const auto position = Loaded();
    const TControlRisk& rules = position->ControlRisk();
    // Each field has its own fallback: 17:00 for the limit, one minute for the delay, and 0 for
    // the end of the lock and the last update.
    EXPECT_DOUBLE_EQ(rules.dtTimeLimit, EncodeTime(17, 0, 0, 0)) << stored;
    EXPECT_EQ(AccountKey().ReadBinary("TimeLimitV2"), DoubleBytes(EncodeTime(17, 0, 0, 0))) << stored;
    EXPECT_DOUBLE_EQ(rules.dtTimeDelayed, EncodeTime(0, 1, 0, 0)) << stored;
    EXPECT_EQ(rules.dtControlTime, 0) << stored;
    EXPECT_EQ(rules.dtLastUpdate, 0) << stored;
    // An infinite end would lie after every clock time and the lock would never run out; with the
    // end at 0 there is no lock.
    EXPECT_FALSE(position->RiskRules().IsBlockedCountdown(false)) << stored;
  }
}

TEST_F(RiskRules, ATimeLockShorterThanAMinuteLoadsAsOneMinute) {
  AccountKey().WriteString("TypeEdit", "2");
  // Thirty seconds is a valid time but below the minimum, so it is raised to one minute rather
  // than refused.
  AccountKey().WriteBinary("TimeDelayed", DoubleBytes(EncodeTime(0, 0, 30, 0)));
  const auto position = Loaded();
  EXPECT_EQ(position->ControlRisk().TypeEdit, TTypeEditRisk::terTimeLock);
  EXPECT_DOUBLE_EQ(position->ControlRisk().dtTimeDelayed, EncodeTime(0, 1, 0, 0));
}

TEST_F(RiskRules, OnlyAnEnabledRuleOrFlagCountsAsRulesInTheRegister) {
  TRiskPosition position(m_Owner.Manager());
  // A value in the key is not enough, since a flag stored as 0 does not count. The second answer
  // changes without a load in between, so the question is put to the registry and not to the rules
  // in memory.
  AccountKey().WriteString("ShowPosition", "0");
  EXPECT_FALSE(position.RiskRules().HasControlRiskInRegister());
  AccountKey().WriteString("NotifyProximity", "1");
  EXPECT_TRUE(position.RiskRules().HasControlRiskInRegister());
}

TEST_F(RiskRules, SavedRulesReadBackTheSame) {
  TRiskPosition saved(m_Owner.Manager());
  // A reference to the position's own rules, so the changes below are what SaveControlRisk writes
  // and what the loaded copy is compared with at the end.
  TControlRisk& rules = saved.Rules();
  rules.bBlockLossPosition = true;
  rules.dLossPosition = 1234.5;
  rules.bBlockTimeLimit = true;
  rules.dtTimeLimit = EncodeTime(16, 30, 0, 0);
  rules.TypeEdit = TTypeEditRisk::terTimeLock;
  rules.dtTimeDelayed = EncodeTime(0, 15, 0, 0);
  rules.bEnableBatchPos = true;
  rules.dBatchPos = 50'000;
  rules.strRiskCurrency = "USD";
  saved.RiskRules().SaveControlRisk();
  // Money is written with a decimal comma and without thousand dots, a form that the reading side
  // accepts too.
  EXPECT_EQ(AccountKey().ReadString("LossPosition"), "1234,5");

  const auto loaded = Loaded();
  EXPECT_EQ(loaded->ControlRisk(), rules);
  // Checked by itself, so that the currency is covered whichever fields the comparison above looks
  // at.
  EXPECT_EQ(loaded->ControlRisk().strRiskCurrency, "USD");
}

// The edit lock.

struct TLockCase {
  // Becomes part of the test's name, so it must be unique in the table and hold no spaces or
  // punctuation.
  const char* strName;
  TTypeEditRisk TypeEdit;
  bool bTimeRule;  // the reason is the time rule rather than the loss
  TDateTime dtClock;
  TDateTime dtExpected;
};

// The same day as the fixture's clock, which tests that do not move the clock rely on. It has to
// stand above the table, because variables of one file are initialised in the order of their
// definition and the rows add to it.
const TDateTime c_dtDay = EncodeDate(2026, 12, 28);
// With a delay of 15 minutes, a loss at 10:00 locks until 10:15, counted from the clock. The time
// rule counts from its limit instead: noticed at 17:05, it ends at 17:15 and not at 17:20. From
// 23:50 the delay would reach 00:05 of the next day, so it is cut to the last millisecond of this
// one. The last kind ignores the delay.
const TLockCase c_arLockCases[] = {
    {"TimeLockAfterALoss", TTypeEditRisk::terTimeLock, false, c_dtDay + EncodeTime(10, 0, 0, 0),
     c_dtDay + EncodeTime(10, 15, 0, 0)},
    {"TimeLockAfterTheTimeLimit", TTypeEditRisk::terTimeLock, true, c_dtDay + EncodeTime(17, 5, 0, 0),
     c_dtDay + EncodeTime(17, 15, 0, 0)},
    {"TimeLockNeverPastTheDay", TTypeEditRisk::terTimeLock, false, c_dtDay + EncodeTime(23, 50, 0, 0),
     c_dtDay + EncodeTime(23, 59, 59, 999)},
    {"UntilTheEndOfTheDay", TTypeEditRisk::terBlockUntilEndDay, false, c_dtDay + EncodeTime(10, 0, 0, 0),
     c_dtDay + EncodeTime(23, 59, 59, 999)},
};

class RiskLockTable : public RiskRules, public testing::WithParamInterface<TLockCase> {};

TEST_P(RiskLockTable, TheLockEndsWhereItsKindSays) {
  SetServerClock(GetParam().dtClock);
  TRiskPosition position(m_Owner.Manager());
  TControlRisk& rules = position.Rules();
  rules.TypeEdit = GetParam().TypeEdit;
  rules.dtTimeDelayed = EncodeTime(0, 15, 0, 0);
  // Each row switches on a single rule, so the stored reason can come from no other one. In the
  // rows of the time rule the day's result stays at 0.
  if (GetParam().bTimeRule) {
    rules.bBlockTimeLimit = true;
    rules.dtTimeLimit = EncodeTime(17, 0, 0, 0);
  } else {
    rules.bBlockLossPosition = true;
    rules.dLossPosition = 500;
    position.Total = -600;
  }
  position.RiskRules().UpdateControlRisk();
  // Times are fractions of a day in a double, so sums may differ in the last digits. Half a
  // millisecond allows for that and still tells neighbouring milliseconds apart.
  EXPECT_NEAR(position.ControlRisk().dtControlTime, GetParam().dtExpected, OneMillisecond / 2);
  // The reason is stored as text, "6" for the time limit and "1" for the loss limit.
  EXPECT_EQ(AccountKey().ReadString("IndexBlockedBy"), GetParam().bTimeRule ? "6" : "1");
}

INSTANTIATE_TEST_SUITE_P(Kinds, RiskLockTable, testing::ValuesIn(c_arLockCases),
                         [](const auto& info) { return std::string(info.param.strName); });

TEST_F(RiskRules, ATimeLockSurvivesARestartWithItsReason) {
  {
    // The inner block ends this position before the next one is made, so the lock and its reason
    // can pass to the second one only through the registry.
    TRiskPosition position(m_Owner.Manager());
    position.Rules().bBlockLossPosition = true;
    position.Rules().dLossPosition = 500;
    position.Rules().TypeEdit = TTypeEditRisk::terTimeLock;
    position.Rules().dtTimeDelayed = EncodeTime(0, 15, 0, 0);
    position.RiskRules().SaveControlRisk();
    // A loss of exactly the limit already blocks: 500 against 500.
    position.Total = -500;
    position.RiskRules().UpdateControlRisk();
    ASSERT_TRUE(position.RiskRules().IsBlockedCountdown(false));
  }
  // Ten minutes into a lock that runs from 10:00 to 10:15.
  SetServerClock(c_dtDay + EncodeTime(10, 10, 0, 0));
  const auto restarted = Loaded();
  EXPECT_TRUE(restarted->RiskRules().IsBlockedCountdown(false));
  // While the lock runs, an order repeats the stored reason, even with the day's result back to 0.
  restarted->Total = 0;
  EXPECT_FALSE(Admits(*restarted, {"PETR4", 'B'}, c_nBuy));
  EXPECT_EQ(m_nReason, 1);
  // The value keeps its sign as stored, while the message shows the amount without it.
  EXPECT_DOUBLE_EQ(m_dValue, -500);
  EXPECT_EQ(m_strMessage, "Blocked by loss limit. Blocking value: BRL 500.00. Market value: BRL 500.00.");

  // One millisecond after the end, the first moment at which the lock is checked as over.
  SetServerClock(c_dtDay + EncodeTime(10, 15, 0, 1));
  EXPECT_FALSE(restarted->RiskRules().IsBlockedCountdown(false));
}

TEST_F(RiskRules, ALockWithoutAStoredValueRefusesWithMinusOne) {
  TRiskPosition position(m_Owner.Manager());
  // The lock is set in memory to end an hour after the fixture's 10:00. Its reason is written
  // straight to the key, without a BlockedValue, and with index -1 the refusal repeats the stored
  // text as it is.
  position.Rules().dtControlTime = c_dtDay + EncodeTime(11, 0, 0, 0);
  AccountKey().WriteString("IndexBlockedBy", "-1");
  AccountKey().WriteString("BlockedBy", "Set by the server");
  EXPECT_FALSE(Admits(position, {"PETR4", 'B'}, c_nBuy));
  EXPECT_DOUBLE_EQ(m_dValue, -1);
  EXPECT_EQ(m_strMessage, "Set by the server");
}

TEST_F(RiskRules, ALockWhoseStoredValueIsNoFiniteNumberRefusesWithMinusOne) {
  TRiskPosition position(m_Owner.Manager());
  position.Rules().dtControlTime = c_dtDay + EncodeTime(11, 0, 0, 0);
  AccountKey().WriteString("IndexBlockedBy", "-1");
  AccountKey().WriteString("BlockedBy", "Set by the server");
  // The size is right for a double but the content is not a number, so the stored value is treated
  // as missing.
  AccountKey().WriteBinary("BlockedValue", DoubleBytes(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(Admits(position, {"PETR4", 'B'}, c_nBuy));
  EXPECT_DOUBLE_EQ(m_dValue, -1);
  EXPECT_EQ(m_strMessage, "Set by the server");
}

TEST_F(RiskRules, ALockWhoseStoredValueCannotBeReadRefusesWithMinusOne) {
  TRiskPosition position(m_Owner.Manager());
  position.Rules().dtControlTime = c_dtDay + EncodeTime(11, 0, 0, 0);
  AccountKey().WriteString("IndexBlockedBy", "-1");
  AccountKey().WriteString("BlockedBy", "Set by the server");
  // Four bytes cannot hold a double, so here the read itself fails, with the same outcome as a
  // missing value.
  AccountKey().WriteBinary("BlockedValue", TBytes{1, 2, 3, 4});
  EXPECT_FALSE(Admits(position, {"PETR4", 'B'}, c_nBuy));
  EXPECT_DOUBLE_EQ(m_dValue, -1);
  EXPECT_EQ(m_strMessage, "Set by the server");
}

TEST_F(RiskRules, APassedLockIsNoticedOnce) {
  TRiskPosition position(m_Owner.Manager());
  position.Rules().dtControlTime = c_dtDay + EncodeTime(10, 15, 0, 0);
  // The key gets the same end as the memory, so that the 0 expected below can only come from the
  // update.
  AccountKey().WriteDouble("ControlTime", position.ControlRisk().dtControlTime);
  SetServerClock(c_dtDay + EncodeTime(10, 16, 0, 0));
  position.RiskRules().UpdateControlRiskUnblock(false);
  EXPECT_TRUE(position.RiskRules().HasWarnRisk());
  EXPECT_EQ(AccountKey().ReadDouble("ControlTime"), 0.0);
  // The flag is now set in memory, yet the key holds "0".
  EXPECT_EQ(AccountKey().ReadString("HasWarnRisk"), "0");

  // A marker value: had the second call handled the passed lock again, it would have put the 0
  // back.
  AccountKey().WriteDouble("ControlTime", 1.0);
  position.RiskRules().UpdateControlRiskUnblock(false);
  EXPECT_EQ(AccountKey().ReadDouble("ControlTime"), 1.0);
}

TEST_F(RiskRules, ALockOfAnEarlierDayIsCleared) {
  TRiskPosition position(m_Owner.Manager());
  // Times count in days, so taking off 1 gives 15:00 of the day before.
  position.Rules().dtControlTime = c_dtDay - 1 + EncodeTime(15, 0, 0, 0);
  // A warning already given is set as well, to show that clearing an old lock also lets the
  // warnings come again.
  position.Rules().wpWarnProximity.bLossPosition = true;
  AccountKey().WriteString("BlockedBy", "text");
  position.RiskRules().UpdateControlRiskUnblock(false);
  EXPECT_EQ(position.ControlRisk().dtControlTime, 0);
  EXPECT_FALSE(position.ControlRisk().wpWarnProximity.bLossPosition);
  EXPECT_FALSE(AccountKey().ValueExists("BlockedBy"));
}

TEST_F(RiskRules, TheDayChangeResetsTheStatisticsAndTheLock) {
  TRiskPosition position(m_Owner.Manager());
  position.SetStatistics(2, 4);
  position.SetMaxTotal(300);
  position.SetHasWarnRisk(true);
  position.Rules().dtControlTime = c_dtDay + EncodeTime(10, 0, 0, 0);
  AccountKey().WriteString("BlockedBy", "text");
  // The clock has not moved, so the reset follows from the call itself and not from a comparison
  // of dates.
  position.DateChanged();
  EXPECT_EQ(position.ConsecutiveLoss(), 0);
  EXPECT_EQ(position.TotalNumberTrades(), 0);
  EXPECT_DOUBLE_EQ(position.MaxTotal(), 0);
  EXPECT_EQ(position.ControlRisk().dtControlTime, 0);
  EXPECT_EQ(AccountKey().ReadDouble("ControlTime"), 0.0);
  EXPECT_EQ(AccountKey().ReadString("HasWarnRisk"), "0");
  EXPECT_FALSE(AccountKey().ValueExists("BlockedBy"));
}

// Proximity warnings.

struct TProximityCase {
  // The day's result with its sign, so a loss is negative.
  double dTotal;
  bool bWarns;
};

class RiskLossProximity : public RiskRules, public testing::WithParamInterface<TProximityCase> {};

TEST_P(RiskLossProximity, WarnsFromEightyFivePercentOfTheLimit) {
  TRiskPosition position(m_Owner.Manager());
  position.Rules().bNotifyProximity = true;
  position.Rules().bBlockLossPosition = true;
  position.Rules().dLossPosition = 1000;
  position.SetHasAnyOpenPosition(true);
  position.Total = GetParam().dTotal;
  std::string message;
  // The limit is 1000, so the warning starts at a loss of 850: -850 warns and -849.99 does not. At
  // -1000 the limit itself is reached, which is no longer proximity, and no warning comes.
  EXPECT_EQ(position.RiskRules().FunctionEvaluateControlRiskProximit(message, position.Rules()), GetParam().bWarns);
  EXPECT_EQ(position.ControlRisk().wpWarnProximity.bLossPosition, GetParam().bWarns);
  if (GetParam().bWarns) {
    EXPECT_EQ(message, "Loss limit proximity. Blocking value: R$ 1,000.00. Market value: R$ 850.00.");
    // The first call has marked the loss warning as given, so the same result does not warn twice.
    EXPECT_FALSE(position.RiskRules().FunctionEvaluateControlRiskProximit(message, position.Rules()));
  }
}

INSTANTIATE_TEST_SUITE_P(Totals, RiskLossProximity,
                         testing::Values(TProximityCase{-850, true}, TProximityCase{-849.99, false},
                                         TProximityCase{-1000, false}));

TEST_F(RiskRules, TheTimeWarningComesInTheLastFiveMinutesOnce) {
  TRiskPosition position(m_Owner.Manager());
  position.Rules().bNotifyProximity = true;
  position.Rules().bBlockTimeLimit = true;
  position.Rules().dtTimeLimit = EncodeTime(17, 0, 0, 0);
  std::string message;
  // Exactly five minutes before the limit is still too early; one millisecond later the warning
  // comes.
  SetServerClock(c_dtDay + EncodeTime(16, 55, 0, 0));
  EXPECT_FALSE(position.RiskRules().FunctionEvaluateControlRiskProximitTime(message, position.ControlRisk()));
  SetServerClock(c_dtDay + EncodeTime(16, 55, 0, 1));
  EXPECT_TRUE(position.RiskRules().FunctionEvaluateControlRiskProximitTime(message, position.ControlRisk()));
  EXPECT_THAT(message, HasSubstr("Proximity to the time limit. Blocking time: "));
  // The full check marks the time warning as given, and after that the same question is answered
  // with no.
  position.RiskRules().EvaluateControlRiskProximit();
  EXPECT_TRUE(position.ControlRisk().wpWarnProximity.bTimeLimit);
  EXPECT_FALSE(position.RiskRules().FunctionEvaluateControlRiskProximitTime(message, position.ControlRisk()));
}

TEST_F(RiskRules, TheProximityCheckLeavesAtOnceWhenItCannotRun) {
  TRiskPosition position(m_Owner.Manager());
  position.Rules().bBlockLossPosition = true;
  position.Rules().dLossPosition = 1000;
  position.SetHasAnyOpenPosition(true);
  // Inside the warning range of 850 to 1000, so the check would warn if it ran. The count of asks
  // shows how far it got.
  position.Total = -900;
  // Warnings off and no lock: nothing is asked.
  position.RiskRules().EvaluateControlRiskProximit();
  EXPECT_EQ(position.nDailyRiskAsks, 0);
  EXPECT_FALSE(position.ControlRisk().wpWarnProximity.bLossPosition);

  // On, but the server keeps the rules.
  position.Rules().bNotifyProximity = true;
  TVelmarRiskInnerSummaryItem summary;
  // Nearing counts as the server being in charge, so the local check stops before it asks for the
  // day's result.
  summary.State = TRiskState::rsNearing;
  summary.dtUntil = -1;
  position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  position.RiskRules().EvaluateControlRiskProximit();
  EXPECT_EQ(position.nDailyRiskAsks, 0);

  // An inoperative server hands the rules back: the same position, unchanged otherwise, now asks
  // once and marks its warning.
  summary.State = TRiskState::rsInoperative;
  position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  position.RiskRules().EvaluateControlRiskProximit();
  EXPECT_EQ(position.nDailyRiskAsks, 1);
  EXPECT_TRUE(position.ControlRisk().wpWarnProximity.bLossPosition);
}

// Server risk control.

TEST_F(RiskRules, ABlockSummaryTakesTheServerLockTime) {
  TRiskPosition position(m_Owner.Manager());
  TVelmarRiskInnerSummaryItem summary;
  summary.State = TRiskState::rsBlock;
  summary.dtUntil = c_dtDay + EncodeTime(14, 30, 0, 0);
  position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  EXPECT_TRUE(position.ServerRisk().ServerRiskActive());
  // Compared exactly, because the server's time is stored as it came and no sum is involved.
  EXPECT_EQ(AccountKey().ReadDouble("ControlTime"), summary.dtUntil);
  EXPECT_TRUE(position.RiskRules().IsBlockedCountdown(false));
  SetServerClock(c_dtDay + EncodeTime(14, 30, 0, 1));
  EXPECT_FALSE(position.RiskRules().IsBlockedCountdown(false));
}

TEST_F(RiskRules, ASummaryLockTimeThatIsNoFiniteNumberIsNotTaken) {
  for (const double until : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    TRiskPosition position(m_Owner.Manager());
    TVelmarRiskInnerSummaryItem summary;
    summary.State = TRiskState::rsBlock;
    summary.dtUntil = until;
    position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
    // State and time are taken separately: the server is in charge even though its time is
    // dropped, and without a time there is no lock.
    EXPECT_TRUE(position.ServerRisk().ServerRiskActive()) << until;
    EXPECT_EQ(position.ControlRisk().dtControlTime, 0) << until;
    EXPECT_FALSE(position.RiskRules().IsBlockedCountdown(false)) << until;
  }
}

TEST_F(RiskRules, AnInoperativeSummaryForgetsTheMergeMarker) {
  TRiskPosition position(m_Owner.Manager());
  AccountKey().WriteString("HasMergedCfg", "1");
  TVelmarRiskInnerSummaryItem summary;
  summary.State = TRiskState::rsInoperative;
  position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  EXPECT_FALSE(position.ServerRisk().ServerRiskActive());
  // Without the marker, server rules that differ from the local ones are not taken, so after this
  // the two sides have to agree again first.
  EXPECT_FALSE(AccountKey().ValueExists("HasMergedCfg"));
}

// Server rules with a loss limit as the single enabled limit. The other values are chosen to agree
// with a new position that has just that rule, so ServerRules(500) matches a local limit of 500
// and ServerRules(800) differs from it in the limit alone. Changing a value here can turn the
// agreeing case into a differing one.
TVelmarRiskInner ServerRules(double dMaxLoss) {
  TVelmarRiskInner server;
  server.bEnableMaxLoss = true;
  server.dMaxLoss = dMaxLoss;
  server.dMaxGain = 100;
  server.dMaxDrawDown = 100;
  server.nMaxConsecutiveLosses = 3;
  server.nMaxClosedOperations = 5;
  server.dtRejectOrders = EncodeTime(17, 0, 0, 0);
  server.dtRejectChanges = EncodeTime(0, 1, 0, 0);
  server.bPlotRisk = true;
  server.dBatchQty = 100'000;
  server.dBatchPos = 100'000;
  return server;
}

TEST_F(RiskRules, AgreeingServerRulesLetLaterOnesIn) {
  TRiskPosition position(m_Owner.Manager());
  position.Rules().bBlockLossPosition = true;
  position.Rules().dLossPosition = 500;
  const TVelmarRiskInner same = ServerRules(500);
  position.ServerRisk().UpdateVelmarRiskInnerInfo(&same);
  // The agreement is remembered in the key, and this marker is what lets the differing rules below
  // replace the local ones.
  EXPECT_EQ(AccountKey().ReadString("HasMergedCfg"), "1");

  const TVelmarRiskInner changed = ServerRules(800);
  position.ServerRisk().UpdateVelmarRiskInnerInfo(&changed);
  EXPECT_DOUBLE_EQ(position.ControlRisk().dLossPosition, 800);
  EXPECT_TRUE(position.ServerRisk().HasRiskInnerInfo());
  // The new limit is saved as well as held in memory, so a position loaded later starts from 800.
  EXPECT_EQ(AccountKey().ReadString("LossPosition"), "800");
}

// A server record with a limit or time that is no finite number is not taken; a sound one later still is.
TEST_F(RiskRules, ServerRulesWithANumberThatIsNotFiniteAreIgnored) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Pointers to the members let one loop spoil one field at a time, with the name for the failure
  // message. The whole-number limits are left out, as an integer cannot hold NaN or infinity.
  const std::pair<const char*, double TVelmarRiskInner::*> fields[] = {
      {"MaxLoss", &TVelmarRiskInner::dMaxLoss},
      {"MaxGain", &TVelmarRiskInner::dMaxGain},
      {"MaxDrawDown", &TVelmarRiskInner::dMaxDrawDown},
      {"RejectOrders", &TVelmarRiskInner::dtRejectOrders},
      {"RejectChanges", &TVelmarRiskInner::dtRejectChanges},
      {"BatchQty", &TVelmarRiskInner::dBatchQty},
      {"BatchPos", &TVelmarRiskInner::dBatchPos}};
  for (const auto& [name, field] : fields) {
    for (const double bad : {nan, inf, -inf}) {
      // A new position for each pass, because the sound record at the end of the pass leaves the
      // limit at 800.
      TRiskPosition position(m_Owner.Manager());
      position.Rules().bBlockLossPosition = true;
      position.Rules().dLossPosition = 500;
      // With the marker present, a limit of 800 would be taken, so the bad number is the one
      // reason left to refuse the record.
      AccountKey().WriteString("HasMergedCfg", "1");
      // The sound record of the pass before has saved its limit here. Without the deletion, the
      // check below could not show that the broken record saves nothing.
      AccountKey().DeleteValue("LossPosition");
      TVelmarRiskInner broken = ServerRules(800);
      broken.*field = bad;
      position.ServerRisk().UpdateVelmarRiskInnerInfo(&broken);
      EXPECT_DOUBLE_EQ(position.ControlRisk().dLossPosition, 500) << name << " " << bad;
      EXPECT_FALSE(position.ServerRisk().HasRiskInnerInfo()) << name << " " << bad;
      EXPECT_FALSE(position.ServerRisk().IsMerging()) << name << " " << bad;
      EXPECT_FALSE(AccountKey().ValueExists("LossPosition")) << name << " " << bad;

      // The broken record must leave no merging state behind, since that would also keep this one
      // out.
      const TVelmarRiskInner sound = ServerRules(800);
      position.ServerRisk().UpdateVelmarRiskInnerInfo(&sound);
      EXPECT_DOUBLE_EQ(position.ControlRisk().dLossPosition, 800) << name << " " << bad;
    }
  }
}

TEST_F(RiskRules, DifferingServerRulesWithoutAMarkerAreIgnoredForGood) {
  TRiskPosition position(m_Owner.Manager());
  position.Rules().bBlockLossPosition = true;
  position.Rules().dLossPosition = 500;
  const TVelmarRiskInner changed = ServerRules(800);
  position.ServerRisk().UpdateVelmarRiskInnerInfo(&changed);
  // The limits differ, 500 against 800, and no earlier agreement is stored, so the position enters
  // the merging state and keeps its own rules.
  EXPECT_TRUE(position.ServerRisk().IsMerging());
  EXPECT_DOUBLE_EQ(position.ControlRisk().dLossPosition, 500);

  // Writing the marker afterwards does not help this position, which stays in the state it has
  // entered.
  AccountKey().WriteString("HasMergedCfg", "1");
  position.ServerRisk().UpdateVelmarRiskInnerInfo(&changed);
  EXPECT_DOUBLE_EQ(position.ControlRisk().dLossPosition, 500);
  // The refused rules are still kept apart as the remote ones, beside the local ones in force.
  EXPECT_DOUBLE_EQ(position.ServerRisk().RemoteRiskConfig().dLossPosition, 800);
}

}  // namespace
}  // namespace velmar::test

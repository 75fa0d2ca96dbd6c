/*
 * Checks the risk records' value rules: repair of limits that are too small, equality, log texts,
 * enum names and the key of a margin update. Each test builds a record with designated
 * initialisers, calls one or two functions on it and compares the result with a literal. The tests
 * share no state and can run in any order. Whole texts are compared, so a changed label, blank or
 * field order in a ToString fails here. Dates are day counts with the time as a fraction: 45000.5
 * is noon on 2023/03/15.
 */
#include "model/routing/risk_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "logging/structured_log.h"
#include "model/routing/exposure_records.h"
#include "model/routing/risk_records.h"
#include "support/name_table.h"

namespace velmar {
namespace {

// Ties two methods together: whatever ResetDefault writes must already satisfy
// CheckAndValidateValues. If a default were moved below a minimum, validation would alter the
// fresh record and the comparison with the copy would fail.
TEST(ControlRisk, DefaultsAreValid) {
  // Starts from 9 so that the later check for 5 proves ResetDefault wrote the field, and not that
  // the member initialiser had left it there.
  TControlRisk risk{.nOperationLimit = 9};
  risk.ResetDefault();
  const TControlRisk before = risk;
  risk.CheckAndValidateValues();
  EXPECT_EQ(risk, before);
  EXPECT_EQ(risk.nOperationLimit, 5);
  // The parentheses keep the commas inside the braces from being read as further macro arguments.
  EXPECT_EQ(DecodeTime(risk.dtTimeLimit), (TTimeParts{17, 0, 0, 0}));
}

// Pins the lower bound of each numeric and time setting. The starting values are below their
// bounds in different ways (zero, negative, or positive but too small, such as a drawdown of
// 0.005), and they all end exactly on the bound rather than on the default.
TEST(ControlRisk, RaisesLimitsThatAreTooSmall) {
  // The time limit starts at 00:30 and is lifted to 01:00, and the edit delay goes from nothing to
  // one minute. The two times have separate minimums, so one shared constant would not do.
  TControlRisk risk{.dGainPosition = 0,
                    .dLossPosition = -5,
                    .dDrawDown = 0.005,
                    .nConsecutiveLosses = 0,
                    .nOperationLimit = -1,
                    .dtTimeLimit = EncodeTime(0, 30, 0, 0),
                    .dtTimeDelayed = 0,
                    .dBatchQty = 0,
                    .dBatchPos = 0};
  risk.CheckAndValidateValues();
  // Compares the whole record, so a setting that validation touched by accident would show as well
  // as one it failed to raise.
  EXPECT_EQ(risk, (TControlRisk{.dGainPosition = 0.01,
                                .dLossPosition = 0.01,
                                .dDrawDown = 0.01,
                                .nConsecutiveLosses = 1,
                                .nOperationLimit = 1,
                                .dtTimeLimit = EncodeTime(1, 0, 0, 0),
                                .dtTimeDelayed = EncodeTime(0, 1, 0, 0),
                                .dBatchQty = 0.01,
                                .dBatchPos = 0.01}));
}

// Equality looks at a time setting as a time of day in whole seconds. The date in front and the
// milliseconds behind are dropped, as are the control time, the last update and the proximity
// warnings.
TEST(ControlRisk, ComparesTimesOfDayAndIgnoresBookkeeping) {
  const TControlRisk defaults;
  // 45000 + 17:00:00.900 still equals the default 17:00:00, because the day count and the 900 ms
  // fall away before the comparison.
  EXPECT_EQ(defaults, (TControlRisk{.dtTimeLimit = 45000 + EncodeTime(17, 0, 0, 900),
                                    .dtControlTime = 45000,
                                    .wpWarnProximity = {.bDrawDown = true},
                                    .dtLastUpdate = 45000}));
  // One second is the smallest difference that counts: 17:00:01 is unequal, where 17:00:00.900
  // above was equal.
  EXPECT_NE(defaults, TControlRisk{.dtTimeLimit = EncodeTime(17, 0, 1, 0)});
  EXPECT_NE(defaults, TControlRisk{.strRiskCurrency = "USD"});
}

// The text is split by CR LF between rules, with a blank at the start of each line and no line
// break after the last one.
TEST(ServerRiskRules, PrintOneLineForEachRule) {
  // Some limits are set while their switch stays off, such as three consecutive losses, and one
  // switch is on without a date. This shows that switch and value are printed independently of
  // each other.
  const TVelmarRiskInner rules{.strAccount = "ACC",
                               .pcCurrency = 1,
                               .bEnableMaxLoss = true,
                               .dMaxLoss = 250.5,
                               .bEnableMaxDrawDown = true,
                               .dMaxDrawDown = 80,
                               .nMaxConsecutiveLosses = 3,
                               .bEnableMaxClosedOperations = true,
                               .nMaxClosedOperations = 7,
                               .dtRejectOrders = 45000.5,
                               .bEnableRejectChanges = true,
                               .bPlotRisk = true,
                               .bEnableBatchQty = true,
                               .dBatchQty = 500,
                               .dBatchPos = 1000,
                               .RiskType = TRiskProfileType::prtSwing};
  // A limit that was never set prints as -1. A date of zero prints as 12/30/1899, day zero of
  // TDateTime, and without a time, while 45000.5 prints with its 12:00:00.
  EXPECT_EQ(rules.ToString(),
            " BrokerID=-1 MessageID=-1 AccountID=ACC SubAccountID= WalletID=-1 Currency=USD\r\n"
            " MarketPriceBaseline=False\r\n"
            " EnableMaxLoss=True MaxLoss=250.5\r\n"
            " EnableMaxGain=False MaxGain=-1\r\n"
            " EnableMaxDrawDown=True MaxDrawDown=80\r\n"
            " EnableMaxConsecutiveLosses=False MaxConsecutiveLosses=3\r\n"
            " EnableMaxClosedOperations=True MaxClosedOperations=7\r\n"
            " EnableRejectOrders=False RejectOrders=03/15/2023 12:00:00\r\n"
            " EnableBatchQty=True BatchQty=500\r\n"
            " EnableBatchPos=False BatchPos=1000\r\n"
            " EnableRejectChanges=True RejectChanges=12/30/1899\r\n"
            " BlockDay=False NotifyNear=False PlotRisk=True RiskType=prtSwing");
}

// Fixes the text of the defaults on a single line. The time limit and the delay print as times
// only, whereas the control time prints as a date, so the unset one reads 12/30/1899. The risk
// currency takes part in equality but has no label here.
TEST(ControlRisk, PrintsEverySettingBehindItsLabel) {
  TControlRisk risk;
  risk.ResetDefault();
  EXPECT_EQ(risk.ToString(),
            " BlockMarketBelow=False BlockLossPosition=False BlockGainPosition=False GainPosition=100 LossPosition=100"
            " BlockDrawDown=False DrawDown=100 BlockConsecutiveLosses=False ConsecutiveLosses=3"
            " BlockOperationLimit=False OperationLimit=5 BlockTimeLimit=False TimeLimit=17:00:00 TypeEdit=CanEdit"
            " TimeDelayed=00:01:00 ControlTime=12/30/1899 NotifyProximity=False ShowPositions=True"
            " EnableBatchQty=False BatchQty=100000 BatchPosEnabled=False BatchPos=100000");
}

// Covers three texts: an item prints its own fields with the message in quotes, a summary prints
// only how many items it holds, and an action prints its kind by name.
TEST(ServerRiskRules, SummaryAndActionTexts) {
  const TVelmarRiskInnerSummaryItem item{.strAccount = "ACC",
                                         .nWalletID = 3,
                                         .State = TRiskState::rsBlock,
                                         .BlockReason = TRiskBlockReason::rbrMaxLoss,
                                         .dtUntil = 45000.5,
                                         .strMessage = "Daily loss"};
  EXPECT_EQ(item.ToString(),
            " AccountID=ACC SubAccountID= WalletID=3 State=Block BlockReason=MaxLoss Until=03/15/2023 12:00:00"
            " Message=\"Daily loss\"");
  // The second item is empty and still counts, so nCount is 2. The items' own texts do not appear
  // in the summary.
  EXPECT_EQ((TVelmarRiskInnerSummary{.nBrokerID = 12, .nMessageID = 7, .lstItems = {item, {}}}.ToString()),
            " nBrokerID=12 nMessageID=7 nCount=2");
  // A summary that was never filled shows -1 for both ids and a count of 0, which keeps it apart
  // from a real answer without items.
  EXPECT_EQ(TVelmarRiskInnerSummary{}.ToString(), " nBrokerID=-1 nMessageID=-1 nCount=0");

  // Kind 9 is not a listed action. It prints as praUndefined, the same text as value 2, so the
  // number itself cannot be recovered from the log.
  const TVelmarRiskInnerAction action{
      .nBrokerID = 12, .nMessageID = 7, .strAccount = "ACC", .nWalletID = -1, .Action = TRiskActionKind{9}};
  EXPECT_EQ(action.ToString(),
            " nBrokerID=12 nMessageID=7 strAccount=ACC strSubAccount= nWalletID=-1 Action=praUndefined");
}

// The fallback differs by type and must not be unified: some show the number, as in tm?(9), some
// give a fixed word, and the edit mode gives an empty text. Values just past the last name are
// used where possible, for example 4 is zltZeroed and 5 is already zlt?(5).
TEST(RiskNames, TreatUnlistedValuesEachInTheirWay) {
  EXPECT_EQ(ToString(TTypeMargem{9}), "tm?(9)");
  EXPECT_EQ(ToString(TZeroLevelType{5}), "zlt?(5)");
  EXPECT_EQ(ToString(TZeroLevelType{4}), "zltZeroed");
  EXPECT_EQ(ToString(TExchangeLimitMarginType{2}), "STechBMF");
  EXPECT_EQ(ToString(TExchangeLimitMarginType{3}), "Unknown");
  EXPECT_EQ(ToString(TOrderCloseMonitoringType{4}), "Unknown(4)");
  EXPECT_EQ(ToString(TTypeEditRisk{3}), "");
  EXPECT_EQ(ToString(TRiskState{255}), "Unknown");
  // 5 and 255 have different texts, so Undefined and Unknown are two separate outcomes for a
  // state.
  EXPECT_EQ(ToString(TRiskState{5}), "Undefined");
  // The currency function draws the same line: 4 is the last named currency, 5 is Undefined and
  // 255 is Unknown.
  EXPECT_EQ(RiskCurrencyToString(4), "USDT");
  EXPECT_EQ(RiskCurrencyToString(5), "Undefined");
  EXPECT_EQ(RiskCurrencyToString(255), "Unknown");
}

// The update kind enters the key as its number, so tmL1 becomes 4, and the date is written down to
// the millisecond. Two updates that differ in kind, date or either threshold therefore get
// different keys.
TEST(RiskMargin, KeyHoldsTheWholeUpdate) {
  const KrovanRiskMargemRec margin{.strAccountID = "ACC",
                                   .tmUpdate = TTypeMargem::tmL1,
                                   .dtLastUpdate = 45000.5,
                                   .dThreshold = 0.75,
                                   .dAllocThreshold = 2};
  EXPECT_EQ(margin.ToKey(), "ACC__4_2023/03/15 12:00:00.000_0.75_2");
}

// The date comes from the server as a bare number; one that is no date still gives the record a key.
TEST(RiskMargin, AnUpdateWhoseDateIsNoDateStillHasAKey) {
  // NaN has no calendar date, and 1e300 days in either direction lies far outside any calendar, so
  // these three cover both a value that fails comparisons and values that overflow a conversion.
  for (const TDateTime date : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
    const KrovanRiskMargemRec margin{
        .strAccountID = "ACC", .tmUpdate = TTypeMargem::tmL2, .dtLastUpdate = date, .dThreshold = 0.5};
    // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its own,
    // where a local would be gone before the checks below.
    std::string key;
    ASSERT_NO_THROW(key = margin.ToKey()) << date;
    // Only the parts around the date are pinned: tmL2 as 5 in front, the threshold 0.5 and the
    // unset allocation threshold 0 behind. What stands in place of the date is left open.
    EXPECT_TRUE(key.starts_with("ACC__5_")) << key;
    EXPECT_TRUE(key.ends_with("_0.5_0")) << key;
  }
}

// Every compared setting, changed alone, makes two rule sets differ; the bookkeeping fields do not.
TEST(ControlRisk, EachSettingTheUserMakesIsCompared) {
  // One row for each setting, changed alone from the defaults. A setting added to the comparison
  // needs a row here, or leaving it out of the equality would go unnoticed.
  const struct {
    const char* szField;
    // A plain function pointer is enough, since the lambdas capture nothing and convert to it.
    void (*Change)(TControlRisk&);
    // True only in the last four rows. There a delay of 45000 + 00:01:00.999 still equals the
    // default minute, and the bookkeeping fields are ignored.
    bool bEqual;
  } cases[] = {
      {"block market below", [](TControlRisk& r) { r.bBlockMarketBelow = true; }, false},
      {"block loss", [](TControlRisk& r) { r.bBlockLossPosition = true; }, false},
      {"block gain", [](TControlRisk& r) { r.bBlockGainPosition = true; }, false},
      {"gain", [](TControlRisk& r) { r.dGainPosition = 101; }, false},
      {"loss", [](TControlRisk& r) { r.dLossPosition = 101; }, false},
      {"block drawdown", [](TControlRisk& r) { r.bBlockDrawDown = true; }, false},
      {"drawdown", [](TControlRisk& r) { r.dDrawDown = 101; }, false},
      {"block consecutive losses", [](TControlRisk& r) { r.bBlockConsecutiveLosses = true; }, false},
      {"consecutive losses", [](TControlRisk& r) { r.nConsecutiveLosses = 4; }, false},
      {"block operations", [](TControlRisk& r) { r.bBlockOperationLimit = true; }, false},
      {"operations", [](TControlRisk& r) { r.nOperationLimit = 6; }, false},
      {"block time", [](TControlRisk& r) { r.bBlockTimeLimit = true; }, false},
      {"time", [](TControlRisk& r) { r.dtTimeLimit = EncodeTime(16, 59, 59, 0); }, false},
      {"edit mode", [](TControlRisk& r) { r.TypeEdit = TTypeEditRisk::terTimeLock; }, false},
      {"edit delay", [](TControlRisk& r) { r.dtTimeDelayed = EncodeTime(0, 1, 1, 0); }, false},
      {"notify", [](TControlRisk& r) { r.bNotifyProximity = true; }, false},
      {"show positions", [](TControlRisk& r) { r.bShowPositions = false; }, false},
      {"currency", [](TControlRisk& r) { r.strRiskCurrency = "USD"; }, false},
      {"batch quantity on", [](TControlRisk& r) { r.bEnableBatchQty = true; }, false},
      {"batch quantity", [](TControlRisk& r) { r.dBatchQty = 99'999; }, false},
      {"batch position on", [](TControlRisk& r) { r.bEnableBatchPos = true; }, false},
      {"batch position", [](TControlRisk& r) { r.dBatchPos = 99'999; }, false},
      {"edit delay on another day, in its last milliseconds",
       [](TControlRisk& r) { r.dtTimeDelayed = 45000 + EncodeTime(0, 1, 0, 999); }, true},
      {"control time", [](TControlRisk& r) { r.dtControlTime = 45000; }, true},
      {"last update", [](TControlRisk& r) { r.dtLastUpdate = 45000; }, true},
      {"warnings", [](TControlRisk& r) { r.wpWarnProximity.bTimeLimit = true; }, true},
  };
  const TControlRisk defaults;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szField);
    // A fresh record for each row, so that changes do not pile up and hide a setting that is not
    // compared.
    TControlRisk changed;
    c.Change(changed);
    EXPECT_EQ(defaults == changed, c.bEqual);
    // Asked in both directions, because an equality that normalises only one side, for instance
    // its times, could answer differently when the operands are swapped.
    EXPECT_EQ(changed == defaults, c.bEqual);
  }
}

// Uses values that differ from the defaults and from one another, so that two swapped arguments,
// or a value read from the defaults, change the text.
TEST(ControlRisk, PrintsEachValueBehindItsOwnLabel) {
  const TControlRisk risk{.bBlockMarketBelow = true,
                          .dGainPosition = 150,
                          .dLossPosition = 75.5,
                          .bBlockDrawDown = true,
                          .dDrawDown = 60,
                          .nConsecutiveLosses = 4,
                          .bBlockOperationLimit = true,
                          .nOperationLimit = 9,
                          .dtTimeLimit = EncodeTime(16, 30, 0, 0),
                          .TypeEdit = TTypeEditRisk::terBlockUntilEndDay,
                          .dtTimeDelayed = EncodeTime(0, 5, 0, 0),
                          .dtControlTime = 45000.5,
                          .bShowPositions = false,
                          .dBatchQty = 2'000,
                          .bEnableBatchPos = true,
                          .dBatchPos = 3'000};
  EXPECT_EQ(risk.ToString(),
            " BlockMarketBelow=True BlockLossPosition=False BlockGainPosition=False GainPosition=150 LossPosition=75.5"
            " BlockDrawDown=True DrawDown=60 BlockConsecutiveLosses=False ConsecutiveLosses=4"
            " BlockOperationLimit=True OperationLimit=9 BlockTimeLimit=False TimeLimit=16:30:00"
            " TypeEdit=BlockUntilEndDay TimeDelayed=00:05:00 ControlTime=03/15/2023 12:00:00 NotifyProximity=False"
            " ShowPositions=False EnableBatchQty=False BatchQty=2000 BatchPosEnabled=True BatchPos=3000");
  // These are the switches left off in the record above. Several switches that are on together
  // could be swapped without a trace, so each of these is turned on by itself.
  const std::pair<bool TControlRisk::*, const char*> flags[] = {
      {&TControlRisk::bBlockLossPosition, " BlockLossPosition=True "},
      {&TControlRisk::bBlockGainPosition, " BlockGainPosition=True "},
      {&TControlRisk::bBlockConsecutiveLosses, " BlockConsecutiveLosses=True "},
      {&TControlRisk::bBlockTimeLimit, " BlockTimeLimit=True "},
      {&TControlRisk::bNotifyProximity, " NotifyProximity=True "},
      {&TControlRisk::bEnableBatchQty, " EnableBatchQty=True "},
  };
  for (const auto& [flag, label] : flags) {
    // Positions are shown by default, so this is turned off to leave the switch under test as the
    // only one that is on.
    TControlRisk flagged{.bShowPositions = false};
    flagged.*flag = true;
    // The blanks around the label make the search match a whole entry, so a longer label that
    // merely ends in the same word does not count.
    EXPECT_TRUE(flagged.ToString().find(label) != std::string::npos) << flagged.ToString();
  }
}

// The currency fields are given as raw integers with four implied decimals: 10'000 prints as 1.00,
// 65'000 as 6.50 and 72'500 as 7.25.
TEST(RiskAccount, LogsEachValueBehindItsLabel) {
  const KrovanRiskAccountRec account{.nBrokerID = 12,
                                     .nMessageID = 7,
                                     .strPassword = "not printed",
                                     .strAccount = "ACC",
                                     .nGroupID = 3,
                                     .bHabilitadoOperarNegativo = true,
                                     .curBovCapitalPerOrder = {10'000},
                                     .curBovLongCapitalMargin = {20'000},
                                     .curBovShortCapitalMargin = {30'000},
                                     .curBovOptionsCapitalPerOrder = {40'000},
                                     .curBovOptionsLongCapitalMargin = {50'000},
                                     .curBovOptionsShortCapitalMargin = {65'000},
                                     .nBalanceLimitRatio = 80,
                                     .nPositionLimitRatio = 90,
                                     .curMarginBMF = {72'500},
                                     .tmUpdate = TTypeMargem::tmL2,
                                     .dtLastUpdate = 45000.5,
                                     .dThreshold = 0.25,
                                     .dtLastUpdateThreshold = 45001,
                                     .nBondsRatio = 40};
  // The comparison covers the full text, so it also proves that the password stays out of the log.
  // The message id is not printed either.
  EXPECT_EQ(account.ToFmtBlock().ToString(),
            "BrokerID=12 Conta=ACC GroupID=3 Habilitado=0 HabilitadoNeg=1 BovOrder=1.00 BovLongMargin=2.00 "
            "BovShortMargin=3.00 BovOpOrder=4.00 BovOpLongMargin=5.00 BovOpShortMargin=6.50 BalanceRatio=80 "
            "PositionRatio=90 BMFMargin=7.25 Update=5 LastUpdate=2023/03/15 12:00:00.000 Threshold=0.25 "
            "UpdateThreshold=2023/03/16 00:00:00.000 BondsRatio=40");
}

// Pins number and name together, because the numbers are what the enums are built from here.
// Reordering an enum's members would keep the code compiling and fail only in a table like this.
TEST(RiskNames, EveryListedValueByNumber) {
  // The cast uses parentheses since the number is known only at run time, and braces would refuse
  // a narrowing conversion from int.
  ExpectNames([](int value) { return ToString(TTypeMargem(value)); },
              {{0, "tmUnknown"}, {1, "tmZeroPass"}, {2, "tmZeroFail"}, {3, "tmThreshold"}, {4, "tmL1"}, {5, "tmL2"}});
  ExpectNames([](int value) { return ToString(TZeroLevelType(value)); },
              {{0, "zltNone"}, {1, "zltL1_50pct"}, {2, "zltL2_75pct"}, {3, "zltZeroing"}, {4, "zltZeroed"}});
  ExpectNames([](int value) { return ToString(TOrderCloseMonitoringType(value)); },
              {{0, "NotMonitored"}, {1, "Monitored"}, {2, "Zeroing"}, {3, "Zeroed"}});
  ExpectNames([](int value) { return ToString(TTypeEditRisk(value)); },
              {{0, "CanEdit"}, {1, "BlockUntilEndDay"}, {2, "TimeLock"}});
  ExpectNames([](int value) { return ToString(TExchangeLimitMarginType(value)); },
              {{0, "None"}, {1, "Global"}, {2, "STechBMF"}});
  ExpectNames([](int value) { return ToString(TRiskActionKind(value)); },
              {{0, "praInfo"}, {1, "praDelete"}, {2, "praUndefined"}, {255, "praUnknown"}});
  ExpectNames([](int value) { return ToString(TRiskProfileType(value)); },
              {{0, "prtSmart"}, {1, "prtDayTrade"}, {2, "prtSwing"}, {3, "prtUndefined"}, {255, "prtUnknown"}});
  // The state 5 and its text Undefined are checked in the test of unlisted values, so the table
  // goes from 4 straight to 255.
  ExpectNames([](int value) { return ToString(TRiskState(value)); },
              {{0, "Unblock"}, {1, "Nearing"}, {2, "Block"}, {3, "Missing"}, {4, "Inoperative"}, {255, "Unknown"}});
  ExpectNames([](int value) { return ToString(TRiskBlockReason(value)); }, {{0, "Unblocked"},
                                                                            {1, "MaxLoss"},
                                                                            {2, "MaxGain"},
                                                                            {3, "MaxDrawDown"},
                                                                            {4, "MaxConsecutiveLosses"},
                                                                            {5, "MaxClosedOperations"},
                                                                            {6, "RejectOrders"},
                                                                            {7, "Undefined"},
                                                                            {255, "Unknown"}});
  // The currency is the one type here that is also built from a plain integer without a cast, and
  // its names come from a function of its own instead of a ToString overload.
  ExpectNames([](int value) { return RiskCurrencyToString(static_cast<TPriceCurrency>(value)); },
              {{0, "BRL"}, {1, "USD"}, {2, "EUR"}, {3, "USDC"}});
}

}  // namespace
}  // namespace velmar

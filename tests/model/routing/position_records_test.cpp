/*
 * Checks that comparing and taking a reported open position agree on which fields matter.
 * ReportedPosition supplies a fully filled report; each case alters one field of it, expects
 * SameOpenPosition to notice, then expects TakeOpenPosition to make both sides equal again. The
 * collateral flag is the exception and has its own test.
 */
#include "model/routing/position_records.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

// The three positions differ in quantity and price, so a field copied from the wrong one shows up
// as a difference.
AccountOpenPositionRec ReportedPosition() {
  return {.apIntraday = {TOrderSide::bosBuy, 100, 30.5},
          .apConsolidated = {TOrderSide::bosBuy, 300, 29.75},
          .bHasYeasterdayCons = true,
          .apYeasterdayCons = {TOrderSide::bosBuy, 200, 29.5},
          .tpPriceStatus = TPriceStatus::psOfficial,
          .sqsQtdStatus = TSwingQtdStatus::sqsOfficial,
          .dtPositionDate = 45000,
          .nSellOpenQtd = 10,
          .nBuyOpenQtd = 20,
          .bIsCollateral = true,
          .nLastEventID = 77,
          .nBorrowQtd = 5};
}

TEST(OpenPosition, EachReportedFieldIsComparedAndTaken) {
  // The lambdas capture nothing and so convert to plain function pointers. A field newly added to
  // the comparison needs a row here, or nothing checks it.
  const struct {
    const char* szField;
    void (*Change)(AccountOpenPositionRec&);
  } cases[] = {
      {"intraday side", [](auto& p) { p.apIntraday.Side = TOrderSide::bosSell; }},
      {"intraday quantity", [](auto& p) { p.apIntraday.nQtd = 101; }},
      {"intraday price", [](auto& p) { p.apIntraday.dAvgPrice = 31; }},
      {"consolidated side", [](auto& p) { p.apConsolidated.Side = TOrderSide::bosSell; }},
      {"consolidated quantity", [](auto& p) { p.apConsolidated.nQtd = 301; }},
      {"consolidated price", [](auto& p) { p.apConsolidated.dAvgPrice = 30; }},
      {"yesterday present", [](auto& p) { p.bHasYeasterdayCons = false; }},
      {"yesterday side", [](auto& p) { p.apYeasterdayCons.Side = TOrderSide::bosSell; }},
      {"yesterday quantity", [](auto& p) { p.apYeasterdayCons.nQtd = 201; }},
      {"yesterday price", [](auto& p) { p.apYeasterdayCons.dAvgPrice = 29; }},
      {"price status", [](auto& p) { p.tpPriceStatus = TPriceStatus::psGuess; }},
      {"swing status", [](auto& p) { p.sqsQtdStatus = TSwingQtdStatus::sqsUser; }},
      {"date", [](auto& p) { p.dtPositionDate = 45001; }},
      {"open sells", [](auto& p) { p.nSellOpenQtd = 11; }},
      {"open buys", [](auto& p) { p.nBuyOpenQtd = 21; }},
      {"last event", [](auto& p) { p.nLastEventID = 78; }},
      {"borrowed", [](auto& p) { p.nBorrowQtd = 6; }},
  };
  // Account, name and broker number are set before taking, to prove later that a report leaves
  // them alone.
  AccOpenPositionRec stored{.strAccount = "ACC", .strName = "Ana", .nCorretora = 12};
  TakeOpenPosition(stored, ReportedPosition());
  // Stops the test if the starting point is unequal, since each "not same" check below would then
  // pass for the wrong reason.
  ASSERT_TRUE(SameOpenPosition(stored, ReportedPosition()));
  EXPECT_TRUE(stored.bIsCollateral);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szField);
    AccountOpenPositionRec changed = ReportedPosition();
    c.Change(changed);
    // A fresh copy for each case keeps changes from piling up: intraday quantity goes from 100 to
    // 101 here and is 100 again in the next round.
    AccOpenPositionRec kept = stored;
    EXPECT_FALSE(SameOpenPosition(kept, changed));
    TakeOpenPosition(kept, changed);
    EXPECT_TRUE(SameOpenPosition(kept, changed));
    EXPECT_EQ(kept.strAccount, "ACC");
    EXPECT_EQ(kept.strName, "Ana");
    EXPECT_EQ(kept.nCorretora, 12);
  }
}

TEST(OpenPosition, ACollateralFlagAloneIsNoChangeButIsTaken) {
  AccOpenPositionRec stored;
  TakeOpenPosition(stored, ReportedPosition());
  AccountOpenPositionRec released = ReportedPosition();
  released.bIsCollateral = false;
  // A caller that skips taking whenever the positions compare as same would therefore keep an
  // outdated collateral flag.
  EXPECT_TRUE(SameOpenPosition(stored, released));
  TakeOpenPosition(stored, released);
  EXPECT_FALSE(stored.bIsCollateral);
}

}  // namespace
}  // namespace velmar

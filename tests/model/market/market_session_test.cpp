/*
 * Checks the windows of one trading day against moments at and around their borders. The expected
 * results differ by version, so the helper fills the start and end fields and the spans of
 * daySession from the same times. The display tests go through global settings, which outlive a
 * test and are therefore reset at its end.
 */
#include "model/market/market_session.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

using enum MkSessionType;

// All times fall on day 45000 unless day moves them, so equal clock times on two days still
// compare in order.
TDateTime At(int hour, int minute, int day = 0) { return 45000 + day + EncodeTime(hour, minute, 0, 0); }

// Pre-market from 9:45, regular 10:00 to 17:00, after-market 17:30 to 18:00.
TMarketSession Session(std::uint8_t version, int day = 0) {
  TMarketSession session{
      version,         'B',           "", At(9, 45, day), At(10, 0, day), At(10, 0, day), At(17, 0, day),
      At(17, 30, day), At(18, 0, day)};
  session.daySession = {3,
                        {{{mksPre, 0, 0, session.dtStartPre, session.dtEndPre},
                          {mksRegular, 0, 0, session.dtStartRegular, session.dtEndRegular},
                          {mksAfterD0, 0, 0, session.dtStartAfter, session.dtEndAfter}}}};
  return session;
}

TEST(MarketSession, TellsWhatAMomentLiesIn) {
  struct TCase {
    std::uint8_t nVersion;
    TDateTime dtMoment;
    bool bInSession;
    bool bInRegular;
  };
  // Version 1 leaves the pre-market out and bridges the pause from 17:00 to 17:30; version 2 does
  // the reverse. At exactly 10:00 version 2 is in session but not yet in regular hours; one
  // millisecond later it is in both.
  const TCase cases[] = {{1, At(9, 50), false, false},  {1, At(10, 0), true, true},
                         {1, At(17, 0), true, true},    {1, At(17, 15), true, false},
                         {1, At(17, 45), true, false},  {1, At(18, 0), false, false},
                         {2, At(9, 50), true, false},   {2, At(10, 0), true, false},
                         {2, At(17, 15), false, false}, {2, At(10, 0) + OneMillisecond, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.nVersion) + " " + TimeToStr(c.dtMoment));
    EXPECT_EQ(Session(c.nVersion).IsInSession(c.dtMoment), c.bInSession);
    EXPECT_EQ(Session(c.nVersion).IsInRegularSession(c.dtMoment), c.bInRegular);
  }

  // A session of regular hours alone holds its hours.
  TMarketSession regularOnly = Session(1);
  // With both after-market times at 0 the session ends with the regular hours, and that end is
  // exclusive: 17:00 is already out.
  regularOnly.dtStartAfter = regularOnly.dtEndAfter = 0;
  EXPECT_TRUE(regularOnly.IsInSession(At(10, 0)));
  EXPECT_TRUE(regularOnly.IsInSession(At(16, 59)));
  EXPECT_FALSE(regularOnly.IsInSession(At(17, 0)));
  EXPECT_FALSE(regularOnly.IsInSession(At(9, 59)));

  // An after-market known only by its start ends the session there, and one known only by its end at that end.
  struct TFixedCase {
    const char* strName;
    TDateTime dtStartAfter;
    TDateTime dtEndAfter;
    TDateTime dtMoment;
    bool bInSession;
  };
  const TFixedCase fixed[] = {
      {"start only, between the regular end and it", At(17, 30), 0, At(17, 15), true},
      {"start only, at it", At(17, 30), 0, At(17, 30), false},
      {"end only, before it", 0, At(18, 0), At(17, 45), true},
      {"end only, at it", 0, At(18, 0), At(18, 0), false},
  };
  for (const TFixedCase& c : fixed) {
    SCOPED_TRACE(c.strName);
    // Versions 0 and 1 must agree, and the checks at 10:00 and 9:59 show that a missing
    // after-market time does not move the opening.
    for (const std::uint8_t version : {0, 1}) {
      TMarketSession session = Session(version);
      session.dtStartAfter = c.dtStartAfter;
      session.dtEndAfter = c.dtEndAfter;
      EXPECT_EQ(session.IsInSession(c.dtMoment), c.bInSession);
      EXPECT_TRUE(session.IsInSession(At(10, 0)));
      EXPECT_FALSE(session.IsInSession(At(9, 59)));
    }
  }

  TMarketSession timeOnly = Session(1);
  // Without its date the start is about 0.73, so by plain comparison 17:45 would lie between it
  // and the end. The window must not count all the same.
  timeOnly.dtStartAfter = TimeOf(timeOnly.dtStartAfter);
  EXPECT_FALSE(timeOnly.IsInAfterMarket(At(17, 45)));
  EXPECT_TRUE(Session(1).IsBeforeOpenPlusTen(At(10, 9)));
  EXPECT_FALSE(Session(1).IsBeforeOpenPlusTen(At(10, 10)));
}

TEST(MarketSession, OpensAndClosesByTheDisplaySettings) {
  using enum TExtendedHoursType;
  const std::tuple<TExtendedHoursType, TDateTime, TDateTime> cases[] = {
      {ehNotShow, At(10, 0), At(17, 0)}, {ehShow, At(9, 45), At(18, 0)}, {ehGrouped, At(9, 45), At(17, 30)}};
  for (const auto& [setting, open, close] : cases) {
    // Grouped hours open with the pre-market but close at 17:30, where the after-market begins.
    // GetCloseTime gives 17:00 under all three settings.
    g_ExtendedHours = setting;
    EXPECT_EQ(Session(2).GetDisplayOpenTime(), open);
    EXPECT_EQ(Session(2).GetDisplayCloseTime(), close);
    EXPECT_EQ(Session(1).GetCloseTime(), At(17, 0));
  }

  TMarketSession electronic = Session(2);
  electronic.dtStartElectronic = At(1, 0);
  electronic.dtEndElectronic = At(23, 0);
  EXPECT_EQ(electronic.GetDisplayOpenTime(), At(1, 0));
  // g_ExtendedHours still holds ehGrouped from the last case of the loop. Hiding the electronic
  // hours moves the display close to 17:00, not 17:30, and leaves GetCloseTime at 23:00.
  g_ElectronicHours = TElectronicHoursType::ehElectronicNotShow;
  EXPECT_EQ(electronic.GetDisplayCloseTime(), At(17, 0));
  EXPECT_EQ(electronic.GetCloseTime(), At(23, 0));
  ResetRuntimeGlobals();
}

TEST(MarketSession, ComparesWindowsAndSpans) {
  TMarketSession other = Session(2);
  // These two fields take no part in the equality of version 2 sessions; the type of a single span
  // does.
  other.dtStartPre = 0;
  other.dtMarket = 1;
  EXPECT_EQ(Session(2), other);
  other.daySession.arSessionSpan[2].mksType = mksAfterD1;
  EXPECT_NE(Session(2), other);

  TMarketSession tomorrow = Session(2, 1);
  EXPECT_TRUE(Session(2).LessThan(tomorrow));
  EXPECT_FALSE(Session(2).LessThan(Session(2)));
  // Between version 2 sessions a different number of spans rules out the order, even with later
  // times. A version 1 session on the left is still less, and differing nBolsa values throw.
  tomorrow.daySession.nSessionCount = 2;
  EXPECT_FALSE(Session(2).LessThan(tomorrow));
  EXPECT_TRUE(Session(1).LessThan(tomorrow));
  tomorrow.nBolsa = 'F';
  EXPECT_THROW(Session(2).LessThan(tomorrow), Exception);
}

}  // namespace
}  // namespace velmar

/*
 * Checks how the time zone manager reads, saves and applies its table of UTC offsets, whose lines
 * hold an exchange, a start date and hours. The tests run on a machine clock fixed at UTC+1, with
 * B at -3, F at -2 and N at -5 unless a test loads another table. Conversions go between three
 * clocks: the machine's, an exchange's and the server's, which agrees with that of B.
 */
#include "model/calendar/time_zone_manager.h"

#include <ctime>
#include <filesystem>

#include "calendar_fixture.h"
#include "model/market/market_session.h"
#include "platform/files.h"

namespace velmar {
namespace {

// One hour ahead of UTC.
struct TMachineZone {
  // The variable member is set before this body runs, so tzset reads the new value. In a TZ string
  // the minus sign means east of UTC.
  TMachineZone() { tzset(); }
  TScopedEnvironment variable{"TZ", "CET-1"};
};

class TimeZoneManager : public TCalendarTest {
 protected:
  TimeZoneManager() { zones.ReloadTimeZones("header\nB:01/01/2000:-3\nF:01/01/2000:-2\nN:01/01/2000:-5", false); }

  // Must stay ahead of the manager, which reads the machine's offset when it is built.
  TMachineZone machineZone;
  TRuvTimeZoneManager zones;
};

TEST_F(TimeZoneManager, ASavedTableServesTheNextManager) {
  // The lines are out of date order, and the entry of 1 January has a leading blank. The one that
  // starts with a slash and the one with offset x have no effect, so -3 still holds on 4 March.
  zones.ReloadTimeZones("header\nB:01/03/2000:-3\n/B:02/03/2000:7\n B:01/01/2000:-2\nB:03/03/2000:x\n13:bad:4", true);
  EXPECT_TRUE(ReadFileText(folder.Path("timezone2.dat")).starts_with("\xEF\xBB\xBFheader\r\nB:01/03/2000:-3\r\n"));

  TRuvTimeZoneManager next;
  EXPECT_EQ(next.FindTimeZoneOffset(EncodeDate(2000, 2, 29) + 0.9, 'B'), -2);
  EXPECT_EQ(next.FindTimeZoneOffset(EncodeDate(2000, 3, 1), 'B'), -3);
  EXPECT_EQ(next.FindTimeZoneOffset(EncodeDate(2000, 3, 4), 'B'), -3);
  EXPECT_EQ(next.FindTimeZoneOffset(EncodeDate(2000, 2, 1), c_nReplayOfB), -2);
  // An exchange may be given by number, and an entry with an unreadable date still serves, even
  // for a date as early as 5.
  EXPECT_EQ(next.FindTimeZoneOffset(5, 13), 4);
  EXPECT_TRUE(log.Contains("TRuvTimeZoneManager.Create : m_TimeZoneOffset=01:00:00 TotalMinutes=60"));
}

TEST_F(TimeZoneManager, AFailedSaveIsReportedAndTheNewTableStillServes) {
  // A folder where the file should go: no rename can replace it.
  std::filesystem::create_directory(folder.Path("timezone2.dat"));
  zones.ReloadTimeZones("header\nB:01/01/2000:-2", true);
  EXPECT_EQ(log.Count("TRuvTimeZoneManager.ReloadTimeZones: ERROR="), 1) << log.Text();
  // The fixture's table has -3 for B, so -2 can only come from the new one.
  EXPECT_EQ(zones.FindTimeZoneOffset(Jan(2), 'B'), -2);
}

// The machine's offset at a local time follows summer time on both sides of each change.
TEST_F(TimeZoneManager, TheMachinesOffsetFollowsSummerTime) {
  {
    // Summer time runs from the last Sunday of March to the last Sunday of October, in 2024 the
    // 31st and the 27th.
    const TScopedEnvironment summer("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const std::pair<TDateTime, int> cases[] = {
        {EncodeDateTime(2024, 3, 31, 1, 30, 0, 0), 1},
        {EncodeDateTime(2024, 3, 31, 3, 30, 0, 0), 2},
        {EncodeDateTime(2024, 10, 27, 1, 30, 0, 0), 2},
        {EncodeDateTime(2024, 10, 27, 3, 30, 0, 0), 1},
    };
    for (const auto& [local, hours] : cases) EXPECT_EQ(TRuvTimeZoneManager::FindTimeZoneOffset(local), hours) << local;
  }
  // The inner variable is gone by now, and the C library has to read the zone again.
  tzset();
}

TEST_F(TimeZoneManager, FallsBackAndLogsAMissOncePerDay) {
  EXPECT_EQ(zones.FindTimeZoneOffset(Jan(2), '#'), -2);
  EXPECT_EQ(zones.FindTimeZoneOffset(1.5, 'B'), 0);
  EXPECT_EQ(zones.FindTimeZoneOffset(TQuoteIdentifier::c_dtInvalid, 'B'), 0);
  EXPECT_FALSE(log.Contains("[NotFound]"));

  EXPECT_EQ(zones.FindTimeZoneOffset(Jan(2), 'Y'), 0);
  // The second miss falls on the same day and adds no line to the log.
  EXPECT_EQ(zones.FindTimeZoneOffset(Jan(2, 12), 'Y'), 0);
  EXPECT_EQ(log.Count("FindTimeZoneOffset: [NotFound] | Exchange=Y"), 1);
  EXPECT_EQ(zones.FindTimeZoneOffset(EncodeDate(1999, 12, 31), 'F'), -3);

  zones.ReloadTimeZones("header\nX:01/01/2000:-6", false);
  // Y has no line of its own and now takes the offset of X.
  EXPECT_EQ(zones.FindTimeZoneOffset(Jan(2), 'Y'), -6);
  EXPECT_FALSE(FileExists(folder.Path("timezone2.dat")));
}

TEST_F(TimeZoneManager, ConvertsBetweenTheThreeClocks) {
  Exchanges().AddExchangeInfo({.nExchange = 'N', .bIsDeferred = true, .nDeferringSeconds = 900});
  const TDateTime noon = Jan(2, 12);
  // Two hours in units of 100 nanoseconds. Passed with the 3 below, they replace both offsets:
  // 12:00 - 2 + 3 is 13:00.
  const std::int64_t twoHoursInTicks = 72'000'000'000;
  // Local noon is 11:00 UTC and so 06:00 for N. On the way to the server, noon in N becomes 12 + 5
  // - 3 = 14:00, and the 900 seconds of delay make it 14:15.
  const std::pair<TDateTime, std::string> cases[] = {
      {zones.ToExchangeTime('N', noon), "02 06:00"},
      {zones.ToExchangeTime('N', noon, twoHoursInTicks, 3), "02 13:00"},
      {zones.ToExchangeTime('N', TQuoteIdentifier{noon, 7}).dtDate, "02 06:00"},
      {zones.ToExchangeTime('N', 116'335.0), "-"},
      {zones.ToLocalTime('N', noon), "02 18:00"},
      {zones.ToLocalTime('N', 1.5), "-"},
      {zones.ExchangeToServerTime('B', noon), "02 12:00"},
      {zones.ExchangeToServerTime('F', noon), "02 11:00"},
      {zones.ToServerTime('N', noon), "02 14:15"},
      {zones.ServerToLocalTime(noon), "02 16:00"},
      {zones.ServerToExchangeTime('N', noon), "02 10:00"},
      {zones.AdjustTimeZone(noon, 'N', 'F'), "02 15:00"},
      {zones.AdjustTimeZone(0.5, 'N', 'F'), "-"},
  };
  for (const auto& entry : cases) EXPECT_EQ(Stamp(entry.first), entry.second) << &entry - cases;
  EXPECT_EQ(zones.FindTimeZoneOffset(noon), 1);

  std::int32_t offset = 9;
  EXPECT_FALSE(zones.TimeZoneOffsetBetweenServerAndExchange(offset, 'N'));
  EXPECT_EQ(offset, 0);
}

TEST_F(TimeZoneManager, MovesOnlyTheSetBoundsOfASession) {
  TMarketSession session{.nVersion = 2, .dtStartPre = Jan(2, 9), .dtStartRegular = Jan(2, 10), .dtMarket = Jan(2)};
  session.daySession = {1, {{{MkSessionType::mksRegular, 0.5, 0.75, Jan(2, 12), Jan(2, 18)}}}};

  // From B at -3 to the machine at +1 is four hours. The bound that was never set stays 0 instead
  // of becoming 04:00, and the market date does not move.
  const TMarketSession local = zones.ToLocalTime('B', session);
  EXPECT_EQ(Stamp(local.dtStartPre) + Stamp(local.dtStartRegular) + Stamp(local.dtEndAfter), "02 13:0002 14:00-");
  EXPECT_EQ(Stamp(local.daySession.arSessionSpan[0].dtEndDateTime), "02 22:00");
  EXPECT_EQ(local.dtMarket, Jan(2));

  session.nVersion = 1;
  // In a version 1 session the pre-market start is left as it is.
  EXPECT_EQ(zones.ToLocalTime('B', session).dtStartPre, Jan(2, 9));
}

struct TListener final : ITimeZoneNotifiable {
  void OnChangeLocalTime() override {
    // Counted before the throw, so that a failing call shows up too.
    ++nCalls;
    if (bThrows) throw Exception("boom");
  }
  bool bThrows = false;
  int nCalls = 0;
};

TEST_F(TimeZoneManager, DropsAListenerThatThrows) {
  TListener bad;
  TListener good;
  bad.bThrows = true;
  // The second subscription of the same listener adds nothing: two notifications give it two
  // calls.
  for (TListener* listener : {&bad, &good, &good}) zones.AddSubscribe(listener);
  zones.NotifyChangeLocalTime();
  zones.NotifyChangeLocalTime();
  EXPECT_EQ(bad.nCalls, 1);
  EXPECT_EQ(good.nCalls, 2);
  EXPECT_TRUE(log.Contains("NotifyChangeLocalTime : nIndex=0 Class=TListener ERROR=boom")) << log.Text();
}

}  // namespace
}  // namespace velmar

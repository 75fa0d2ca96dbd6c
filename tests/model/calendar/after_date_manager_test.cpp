/*
 * Loads small session files into a manager as text and compares the trading windows its lookups
 * return, written as strings such as 02 10:00 to 02 18:00. The lookup helpers add a prefix when no
 * session is found. Each answer stays in the shared session member, so checks on other windows or
 * on the market date read the latest lookup and must come before the next one. Exchanges and
 * holidays come from process-wide tables that the base fixture builds anew for each test.
 */
#include "model/calendar/after_date_manager.h"

#include "calendar_fixture.h"
#include "model/calendar/market_hours.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

class TPlainAfterDateManager final : public TCustomAfterDateManager {
 public:
  using TCustomAfterDateManager::TCustomAfterDateManager;
  TDateTime GetStartDateForTrades(const TAssetIdentifier&, TDateTime a_dtDate, double) override { return a_dtDate; }
};

std::string Window(TDateTime start, TDateTime end) { return Stamp(start) + " to " + Stamp(end); }

class Sessions : public TCalendarTest {
 protected:
  void LoadLegacy(std::uint8_t nBolsa, const std::string& lines) {
    manager.ParseMarketHoursFile(nBolsa, "header\n" + lines);
  }
  void LoadV2(std::uint8_t nBolsa, const std::string& lines) {
    manager.ParseMarketHoursFileV2(nBolsa, "header\n" + lines);
  }
  // The mask 31 is 1+2+4+8+16, Monday to Friday with Monday as bit 0. The exchange is a char so
  // that it joins the record as a letter.
  void LoadWeekdays(char nBolsa) {
    LoadLegacy(nBolsa, std::string("01/01/2000,31,10:00,17:00,0,17:30,30,0,") + nBolsa + ",*");
  }

  // The regular hours of the lookup's answer, marked when they are the default ones.
  std::string Regular(decltype(&TCustomAfterDateManager::GetSession) lookup, std::uint8_t nBolsa,
                      std::string_view ticker, TDateTime date) {
    const bool found = (manager.*lookup)(nBolsa, session, ticker, date);
    return (found ? "" : "default ") + Window(session.dtStartRegular, session.dtEndRegular);
  }
  std::string ForDay(std::uint8_t nBolsa, std::string_view ticker, TDateTime day) {
    return Regular(&TCustomAfterDateManager::GetSessionForDay, nBolsa, ticker, day);
  }
  std::string ForMarketDate(std::uint8_t nBolsa, std::string_view ticker, TDateTime day) {
    return Regular(&TCustomAfterDateManager::GetSessionForDateMarket, nBolsa, ticker, day);
  }
  std::string At(std::uint8_t nBolsa, std::string_view ticker, TDateTime moment) {
    return Regular(&TCustomAfterDateManager::GetSession, nBolsa, ticker, moment);
  }

  // The base fixture's constructor has created both tables before this member is built from them.
  TPlainAfterDateManager manager{Exchanges(), Holidays()};
  TMarketSession session;
};

TEST_F(Sessions, DefaultHoursApplyWithoutAFile) {
  const std::pair<char, std::string> cases[] = {{'F', "02 09:00 to 02 18:00"}, {'B', "02 10:00 to 02 18:00"},
                                                {'Q', "02 00:00 to 02 23:59"}, {'R', "02 00:00 to 02 23:59"},
                                                {'M', "02 17:00 to 03 16:00"}, {'W', "02 21:04 to 03 20:59"}};
  for (const auto& [exchange, hours] : cases) EXPECT_EQ(ForDay(exchange, "ANY", Jan(2, 15)), "default " + hours);
  // The session is still that of W, the last case. It runs overnight, and its market date is the
  // day it ends.
  EXPECT_EQ(session.dtMarket, Jan(3));
  EXPECT_EQ(manager.DateOfMarket('B', "ANY", 0), 0);

  // A date far out of range is answered with the current day's hours, so the clock is held at 9
  // January.
  const test::TTestClock clock(Jan(9, 12));
  EXPECT_EQ(ForDay('B', "ANY", 200'000), "default 09 10:00 to 09 18:00");
  EXPECT_TRUE(log.Contains(" DateInt=200000"));
  for (const bool v2 : {false, true}) {
    if (v2) LoadV2('B', "0,0,*,1,1,2,09:00,18:00");
    EXPECT_FALSE(manager.GetSession('B', session, "ANY", std::nan("")));
    EXPECT_FALSE(manager.GetSessionForDay('B', session, "ANY", std::nan("")));
    EXPECT_FALSE(manager.GetSessionForDateMarket('B', session, "ANY", std::nan("")));
  }
}

TEST_F(Sessions, TheMostSpecificPatternServesATicker) {
  std::string lines = "01/02/2024,,07:00,18:00,0,18:00,0,0,B,DOL*\n";
  int hour = 0;
  // Each pattern opens an hour later than the one before, so the opening hour in an answer tells
  // which pattern served it.
  for (const char* pattern : {"*", "WIN*", "WINZ25", "*F", "A\u0100"}) {
    lines += "01/01/2000,,0" + std::to_string(++hour) + ":00,18:00,0,18:00,0,0,B," + pattern + "\n";
  }
  LoadLegacy('B', lines);

  // WINZ255 gets 2 because a pattern without an asterisk must match the whole ticker. DOLF25 gets
  // 1 because its own record starts only in February. The ticker spelled like the non-ASCII
  // pattern still gets the general one.
  const std::pair<const char*, int> cases[] = {{"PETR4", 1},   {"WINZ24", 2},   {"winz24", 2}, {"WIN", 2},
                                               {"WINZ25", 3},  {"WINZ255", 2},  {"PETR4F", 4}, {"DOLF25", 1},
                                               {"A\u0100", 1}, {"WIN\u0100", 2}};
  for (const auto& [ticker, opens] : cases) {
    EXPECT_EQ(ForDay(c_nReplayOfB, ticker, Jan(2)), Window(Jan(2, opens), Jan(2, 18))) << ticker;
  }
  EXPECT_EQ(ForDay('B', "DOLF25", Jan(32)), "01 07:00 to 01 18:00");
  EXPECT_EQ(ForDay('B', "*", Jan(2)), "default 02 10:00 to 02 18:00");
}

TEST_F(Sessions, LegacyRecordsFollowDateWeekdayAndHolidays) {
  LoadHolidays("66:202401030000000::");
  LoadLegacy('B',
             "08/01/2024,0,11:00,17:59,0,18:30,45,0,B,*\n"
             "bad,0,11:00,17:59,0,18:30,45,0,B,*\n"
             "01/01/2000,0,10:00,24:00,0,24:00,0,0,B,*");
  EXPECT_EQ(log.Count("#Silent#TCustomAfterDateManager.ParseMarketHoursFile : Error= "), 1);

  // A close at 24:00 is midnight of the next day.
  EXPECT_EQ(ForDay('B', "X", Jan(2)), "02 10:00 to 03 00:00");
  EXPECT_EQ(Window(session.dtStartAfter, session.dtEndAfter), "03 00:00 to 03 00:00");
  EXPECT_EQ(ForDay('B', "X", Jan(8)), "08 11:00 to 08 17:59");
  EXPECT_EQ(DecodeTime(session.dtEndRegular), (TTimeParts{17, 59, 59, 999}));
  // The after-market is given as a start and a length in minutes: 18:30 plus 45 is 19:15.
  EXPECT_EQ(Window(session.dtStartAfter, session.dtEndAfter), "08 18:30 to 08 19:15");
  // The 6th is a Saturday, which a mask of 0 leaves closed for B.
  EXPECT_EQ(ForDay('B', "X", Jan(6)), "default 06 10:00 to 06 18:00");

  EXPECT_EQ(ForMarketDate('B', "X", Jan(3)), "default 03 10:00 to 03 18:00");
  EXPECT_TRUE(log.Contains("Session not found (IsHoliday). Ticker=X_B : "));
  for (int week = 0; week < 9; ++week) ForMarketDate('B', "X", Jan(6 + 7 * week));
  EXPECT_EQ(log.Count("AfterArray.ContainsKey: True AfterArray.Count: 2 AfterTree.Count : 1"), 4);
}

TEST_F(Sessions, AnOvernightSessionIsFoundByItsStartItsEndAndItsMoments) {
  LoadLegacy('N', "01/01/2000,,18:00,17:00,1,17:00,0,0,N,*");
  // Each kind of lookup twice, so that neither may take the other's cached answer.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ForDay('N', "X", Jan(3)), "03 18:00 to 04 17:00");
    EXPECT_EQ(ForMarketDate('N', "X", Jan(3)), "02 18:00 to 03 17:00");
  }
  // At 09:00 the session opened the evening before is still running. The next moment, 17:30, lies
  // in the gap before 18:00 and gets the session about to open.
  EXPECT_EQ(At('N', "X", Jan(3, 9)), "02 18:00 to 03 17:00");
  EXPECT_EQ(At('N', "X", Jan(3, 17, 30)), "03 18:00 to 04 17:00");
  EXPECT_EQ(manager.DateOfMarket('N', "X", Jan(3, 19)), Jan(4));
}

// A V2 record holds first and last date (0 for none), pattern, weekday from 1 for Monday, number
// of spans, then type, start and end of each span. Type 2 is the regular one.
TEST_F(Sessions, V2SpansMakeUpTheWindows) {
  LoadV2('F',
         "01/01/2024, 0, WIN*, 1,4, 1,08:55,09:00, 2,13:00,18:25, 2,09:00,12:00, 3,18:30,18:45\n"
         "01/01/2020,01/01/2024,WIN*,1,1,2,10:00,17:00\n"
         "0,0,*,2,1,5,18:00,02:00");

  // The two regular spans are listed out of order. The window runs from the earliest start to the
  // latest end, and so includes the break from 12:00 to 13:00.
  EXPECT_EQ(ForDay('F', "WINZ24", Jan(8)), "08 09:00 to 08 18:25");
  EXPECT_EQ(Window(session.dtStartPre, session.dtEndPre), "08 08:55 to 08 09:00");
  EXPECT_EQ(Window(session.dtStartAfter, session.dtEndAfter), "08 18:30 to 08 18:45");
  EXPECT_EQ(session.nVersion, 2);
  EXPECT_EQ(ForDay('F', "WINZ24", Jan(-6)), "25 10:00 to 25 17:00");
  // The 9th is a Tuesday. The WIN record has none, and the general record that lists Tuesday is
  // not tried in its place.
  EXPECT_EQ(ForDay('F', "WINZ24", Jan(9)), "default 09 09:00 to 09 18:00");

  // The span from 18:00 to 02:00 is listed under Tuesday, the day it ends, so it is already open
  // on Monday at 20:00.
  ASSERT_TRUE(manager.GetSession('F', session, "PETR4", Jan(1, 20)));
  EXPECT_EQ(Window(session.dtStartElectronic, session.dtEndElectronic), "01 18:00 to 02 02:00");
  EXPECT_EQ(Window(session.dtStartPre, session.dtEndAfter), "01 18:00 to 02 02:00");
  EXPECT_EQ(session.dtMarket, Jan(2));

  LoadHolidays("70:202401150000000::");
  EXPECT_EQ(ForDay('F', "WINZ24", Jan(15)), "default 15 09:00 to 15 18:00");
  EXPECT_EQ(manager.GetMarketDays('F', "WINZ24", true, Jan(8)), 0x01);
  // A holiday or a day that the definition does not list has the definition's days all the same, so that a walk over
  // working days passes it.
  EXPECT_EQ(manager.GetMarketDays('F', "WINZ24", true, Jan(15)), 0x01);
  EXPECT_EQ(manager.GetMarketDays('F', "WINZ24", true, Jan(13)), 0x01);
  EXPECT_FALSE(manager.IsWorkingDay('F', "WINZ24", TCustomAfterDateManager::c_nOwnMarketDays, Jan(15)));
  EXPECT_FALSE(manager.IsWorkingDay('F', "WINZ24", TCustomAfterDateManager::c_nOwnMarketDays, Jan(13)));
  EXPECT_TRUE(manager.IsWorkingDay('F', "WINZ24", TCustomAfterDateManager::c_nOwnMarketDays, Jan(22)));
}

TEST_F(Sessions, ANewFileTakesEffectAtOnce) {
  LoadWeekdays('B');
  EXPECT_EQ(ForDay('B', "X", Jan(1)), "01 10:00 to 01 17:00");
  LoadV2('B', "0,0,*,1,1,2,09:00,18:00");
  EXPECT_EQ(ForDay('B', "X", Jan(1)), "01 09:00 to 01 18:00");
  LoadV2('B', "0,0,*,1,1,2,11:00,16:00");
  EXPECT_EQ(ForDay('B', "X", Jan(1)), "01 11:00 to 01 16:00");
  // Loading a legacy file removes the V2 definitions of the exchange, which took precedence until
  // now.
  LoadWeekdays('B');
  EXPECT_EQ(ForDay('B', "X", Jan(1)), "01 10:00 to 01 17:00");
  EXPECT_TRUE(log.Contains("ClearDataExchanges:AfterArray2.Remove : B; AfterArray.Add : B; "));
}

TEST_F(Sessions, ABadV2LineIsDroppedAlone) {
  std::string nineSpans = "0,0,X,1,9";
  for (int i = 0; i < 9; ++i) nineSpans += ",2,09:00,10:00";
  LoadV2('B',
         "never,0,X\n0,0,X,8\n0,0,X,1,one\n0,0,X,1,1,2,09:00\n" + nineSpans + "\n//0,0,X\n0,0,*,1,1,2,11:00,16:00");

  for (const char* error :
       {"66.dat,2: Expected date (dd/mm/yyyy format). Error=", "Day index 8 is invalid",
        "66.dat,4: Expected integer. Error=", "66.dat,5: Expected time (00:00 format). Error=", "66.dat,6: "}) {
    EXPECT_EQ(log.Count(std::string("ParseMarketFile Error:") + error), 1) << error;
  }
  EXPECT_EQ(ForDay('B', "X", Jan(1)), "01 11:00 to 01 16:00");
}

TEST_F(Sessions, LegacyMarketDays) {
  LoadLegacy('N',
             "01/01/2000,3,10:00,17:00,0,17:00,0,0,N,A*\n08/01/2024,4,10:00,17:00,0,17:00,0,0,N,A*\n"
             "08/01/2024,64,10:00,17:00,0,17:00,0,0,N,A*\n01/01/2000,,10:00,17:00,0,17:00,0,0,N,*\n"
             "01/01/2000,,10:00,17:00,0,17:00,0,0,B,*");
  EXPECT_EQ(manager.GetMarketDays('N', "AB", true, Jan(2)), 3);
  // With true, records of earlier dates count too: 3, 4 and 64 give 71. With false only those of
  // the latest date in force do, which gives 68.
  EXPECT_EQ(manager.GetMarketDays('N', "AB", true, Jan(8)), 71);
  EXPECT_EQ(manager.GetMarketDays('N', "ab", false, Jan(8)), 68);
  EXPECT_EQ(manager.GetMarketDays('N', "Z", true, Jan(8)), 0);
  EXPECT_EQ(manager.GetMarketDays('B', "", true, Jan(8)), 31);
  // For N the mask includes Sunday, so the week opens on Sunday the 14th. For B a Sunday still
  // belongs to the week begun on Monday the 8th.
  EXPECT_EQ(Stamp(manager.StartOfTheWeek('N', "AB", Jan(17, 12))), "14 10:00");
  EXPECT_EQ(Stamp(manager.StartOfTheWeek('B', "AB", Jan(14, 12))), "08 10:00");
}

TEST_F(Sessions, StepsOverClosedDays) {
  LoadWeekdays('B');
  LoadHolidays("66:202401150000000::");
  // Start day, steps and expected day. One step from Friday the 12th passes the weekend and the
  // holiday on the 15th. One step back from the 1st also passes Friday 29 December, which is no
  // working day for B, and reaches the 28th.
  const int cases[][3] = {{5, 1, 8}, {12, 1, 16}, {8, -1, 5}, {1, 5, 8}, {8, 12, 25}, {6, 0, 6}, {1, -1, -3}};
  for (const auto& [from, steps, to] : cases) {
    EXPECT_EQ(Stamp(manager.IncWorkingDays('B', steps, "X", Jan(from, 11))), Stamp(Jan(to, 11)))
        << from << ' ' << steps;
  }
  EXPECT_EQ(manager.IncSessions('B', -1, true, "X", Jan(1)), Jan(-2));
  // The result stops ten million days after the start, although twice as many steps are asked for.
  EXPECT_EQ(manager.IncWorkingDays('N', 20'000'000, "X", Jan(1)), Jan(1) + 10'000'000);

  ForDay('B', "X", Jan(12));
  EXPECT_EQ(Stamp(manager.GetNextSession(session).dtStartRegular), "16 10:00");
  EXPECT_TRUE(manager.HasSession(session, Jan(16)));
  for (const int closed : {-2, 13, 15}) EXPECT_FALSE(manager.HasSession(session, Jan(closed))) << closed;

  // The later date comes first and both ends count. The range holds four weekdays: B loses 29
  // December as a working day but not as a session, and N keeps all four.
  EXPECT_EQ(manager.WorkingDaysBetween(c_nReplayOfB, "X", -1, Jan(2), Jan(-3)), 3);
  EXPECT_EQ(manager.SessionsBetween('B', "X", -1, Jan(2), Jan(-3)), 4);
  EXPECT_EQ(manager.WorkingDaysBetween('N', "X", c_nMondayToFriday, Jan(2), Jan(-3)), 4);
}

TEST_F(Sessions, TheClosedFormAgreesWithCountingDayByDay) {
  for (const int mask : {0, 0x01, 0x1F, 0x2A, 0x40, 0x5F}) {
    for (int first = 1; first <= 7; ++first) {
      int expected = 0;
      for (int last = first; last <= 25; ++last) {
        // 1 January 2024 is a Monday, so the remainder is the weekday's bit: day 9 gives 8 % 7 =
        // 1, Tuesday. A mask of 0 counts each day.
        expected += mask == 0 || (mask >> (last - 1) % 7 & 1);
        ASSERT_EQ(manager.WorkingDaysBetween('N', "X", mask, Jan(last), Jan(first)), expected)
            << mask << ' ' << first << ' ' << last;
      }
    }
  }
}

}  // namespace
}  // namespace velmar

/*
 * Feeds holiday lists as text to the process-wide holiday manager and checks its answers by date
 * and exchange code, where 66 is B and 78 is N. A load replaces the whole table, also while
 * another thread is reading it.
 */
#include <thread>

#include "calendar_fixture.h"

namespace velmar {
namespace {

using HolidayManager = TCalendarTest;

TEST_F(HolidayManager, ReadsTheFileAndAnswersPerExchange) {
  // Line ends of all three kinds are mixed here, and the entry for the 25th is accepted despite
  // its leading blank.
  Holidays().ParseHolidayFile(
      "//02/01/2024 10:00:00.000\r\n/66:202401030000000::\r\n\r\n 66:202401250000000:::Anniversary \n"
      "66:202401090000000\r66:20240110000000::\n66:202401111030000::");

  EXPECT_EQ(Stamp(Holidays().Version().dtVersion), "02 10:00");
  EXPECT_TRUE(Holidays().IsHoliday(Jan(25, 10, 30), 'B'));
  EXPECT_FALSE(Holidays().IsHoliday(Jan(25), 'F'));
  EXPECT_TRUE(Holidays().IsHoliday(Jan(25), 'F', true));
  // A comment, too few fields, a date that is too short, and one with a time of day.
  for (const int day : {3, 9, 10, 11}) EXPECT_FALSE(Holidays().IsHoliday(Jan(day), 'B')) << day;
  EXPECT_TRUE(Holidays().IsHoliday(0, 'B'));

  EXPECT_FALSE(Holidays().IsHoliday(std::nan(""), 'B'));
  EXPECT_TRUE(log.Contains("#Silent#THolidayManager.IsHoliday : Bolsa=B Date="));

  Holidays().ParseHolidayFile("no version");
  EXPECT_FALSE(Holidays().IsHoliday(Jan(25), 'B'));
  EXPECT_EQ(Holidays().Version(), TServerVersion::Empty());
}

TEST_F(HolidayManager, CountsOnlyFullDayClosures) {
  LoadHolidays(
      "66:202401200000000::\n66:202401250000000::\n78:202401250000000::\n"
      "66:202401290000000::\n66:202401290000000:202401291300000:202401291800000:The second line wins");

  EXPECT_TRUE(Holidays().IsHoliday(Jan(29), 'B'));
  // The 20th counts although the range starts at 15:00 that day. The 29th does not, because its
  // later line gives it hours.
  EXPECT_EQ(Holidays().CountHolidays('B', Jan(20, 15), Jan(31), false, true), 2);
  EXPECT_EQ(Holidays().CountHolidays('B', Jan(20), Jan(25), true, true), 1);  // the 20th is a Saturday
  EXPECT_EQ(Holidays().CountHolidays('B', Jan(21), Jan(31), false, false), 0);
  EXPECT_EQ(Holidays().CountHolidays('N', Jan(21), Jan(31), false, false), 1);
  EXPECT_EQ(Holidays().CountHolidays('B', Jan(31), Jan(1), false, true), 0);
  EXPECT_EQ(Holidays().CountHolidays('F', Jan(1), Jan(31), false, true), 0);
}

TEST_F(HolidayManager, AReaderNeverSeesHalfAReload) {
  const std::string lines = "66:202401020000000::\n66:202401030000000::\n66:202401040000000::";
  LoadHolidays(lines);
  std::atomic<bool> done = false;
  // The same three holidays are loaded each time, so a count below 3 would mean a table caught
  // half filled. The thread is declared after the flag it writes to, so it is joined before the
  // flag is destroyed.
  const std::jthread reloader([&] {
    for (int i = 0; i < 500; ++i) LoadHolidays(lines);
    done = true;
  });
  while (!done) ASSERT_EQ(Holidays().CountHolidays('B', Jan(1), Jan(31), true, true), 3);
}

}  // namespace
}  // namespace velmar

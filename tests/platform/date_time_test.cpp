#include "platform/date_time.h"
#include "platform/date_time_text.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/numbers.h"
#include "platform/time_zone.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0) {
  return EncodeDateTime(year, month, day, hour, minute, 0, 0);
}

std::string Iso(TDateTime value) { return DateToISO8601(value); }

TEST(DateTime, KnownDays) {
  EXPECT_EQ(At(1899, 12, 30), 0);
  EXPECT_EQ(At(1970, 1, 1, 12), 25'569.5);
  EXPECT_EQ(At(1899, 12, 29, 6), -1.25);
  EXPECT_EQ(At(1, 1, 1), -693'593);
  EXPECT_EQ(DecodeDate(2'958'465), (TDateParts{9999, 12, 31}));
  EXPECT_EQ(DecodeDate(-693'593), (TDateParts{1, 1, 1}));
  EXPECT_EQ(DateTimeToUnix(At(2001, 9, 9, 1, 46)), 999'999'960);
  EXPECT_EQ(UnixToDateTime(-43'200), 25'568.5);
}

TEST(DateTime, MillisecondsSurviveBothWays) {
  for (const std::int64_t day : {-693'593, -1, 0, 46'000, 2'958'465}) {
    for (std::int64_t time = MSecsPerDay - 1; time >= 0; time -= 9'973) {
      const auto milliseconds = day * MSecsPerDay + time;
      ASSERT_EQ(DateTimeToMilliseconds(MillisecondsToDateTime(milliseconds)), milliseconds);
    }
  }
  EXPECT_EQ(Iso(std::nextafter(At(2021, 1, 1), 0)), "2021-01-01T00:00:00.000Z");
  // Half a millisecond rounds up, and the largest value below it down.
  const double half = 0.5 / MSecsPerDay;
  EXPECT_EQ(DateTimeToMilliseconds(half), 1);
  EXPECT_EQ(DateTimeToMilliseconds(std::nextafter(half, 0)), 0);
  EXPECT_EQ(DateTimeToMilliseconds(46'000 + 1.6 / MSecsPerDay), std::int64_t{46'000} * MSecsPerDay + 2);
}

TEST(DateTime, FieldsEncodeToTheirDayAndMillisecond) {
  EXPECT_EQ(DateTimeToMilliseconds(EncodeDateTime(2026, 12, 29, 23, 59, 59, 999)),
            std::int64_t{46'385} * MSecsPerDay + MSecsPerDay - 1);
  EXPECT_EQ(DateTimeToMilliseconds(EncodeDateTime(1601, 1, 1, 0, 0, 0, 1)), std::int64_t{-109'205} * MSecsPerDay + 1);
  EXPECT_EQ(EncodeDateTime(2026, 12, 29, 18, 0, 0, 0), 46'385.75);
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 18, 0, 0, 0), -1.75);
  EXPECT_FALSE(TryEncodeDateTime(2026, 2, 29, 0, 0, 0, 0));
  EXPECT_FALSE(TryEncodeDateTime(2026, 1, 1, 0, 60, 0, 0));
  EXPECT_FALSE(TryEncodeDateTime(2026, 1, 1, 0, 0, 0, 1'000));
  EXPECT_FALSE(TryEncodeDateTime(10'000, 1, 1, 0, 0, 0, 0));
}

TEST(DateTime, SplitGivesTheDayTheTimeAndTheMillisecond) {
  double day = 0;
  double time = 0;
  double ms = 0;
  SplitDateTime(46'385.75 + 250 * OneMillisecond, day, time, ms);
  EXPECT_EQ(day, 46'385);
  EXPECT_NEAR(time, 0.75 + 250 * OneMillisecond, 1e-9);
  EXPECT_EQ(ms, 250);
}

TEST(DateTime, InvalidValuesAreRefused) {
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29));
  EXPECT_FALSE(TryEncodeDate(2020, 13, 1));
  EXPECT_THROW(At(2020, 1, 1, 24), EConvertError);
  EXPECT_THROW(RecodeMilliSecond(1, 1'000), EConvertError);
  EXPECT_THROW(EncodeDateWeek(2021, 53), EConvertError);
  EXPECT_THROW(DecodeDate(NaN), EInvalidOp);
  EXPECT_THROW(IncDay(1, INT64_MAX), EInvalidOp);
}

TEST(DateTime, WeeksAndPeriods) {
  const auto sunday = At(2021, 1, 3, 15);
  EXPECT_EQ(DayOfWeek(sunday), 1);
  EXPECT_EQ(DecodeDateWeek(sunday), (TDateWeek{2020, 53, 7}));
  EXPECT_EQ(DecodeDateWeek(At(2024, 12, 30)), (TDateWeek{2025, 1, 1}));
  EXPECT_EQ(EncodeDateWeek(2020, 53, 7), At(2021, 1, 3));
  EXPECT_EQ(StartOfTheWeek(sunday), At(2020, 12, 28));
  EXPECT_EQ(Iso(EndOfTheWeek(sunday)), "2021-01-03T23:59:59.999Z");
  EXPECT_EQ(Iso(EndOfTheMonth(At(2024, 2, 3))), "2024-02-29T23:59:59.999Z");
}

TEST(DateTime, IncrementsDifferencesAndComparisons) {
  EXPECT_EQ(IncMonth(At(2024, 3, 31, 8), -13), At(2023, 2, 28, 8));
  EXPECT_EQ(IncHour(0.25, -12), -1.75);
  EXPECT_EQ(IncMinute(At(2020, 1, 1, 23, 59)), At(2020, 1, 2));
  EXPECT_EQ(DaysBetween(At(2020, 1, 1, 12), At(2020, 1, 3, 11)), 1);
  EXPECT_EQ(MinutesBetween(At(2020, 1, 1, 10, 7), At(2020, 1, 1, 10)), 7);
  EXPECT_EQ(YearsBetween(At(2021, 1, 1), At(2022, 1, 1)), 0);
  EXPECT_EQ(CompareDateTime(46'000, 46'000 + 0.4 * OneMillisecond), 0);
  EXPECT_EQ(CompareDateTime(46'000, 46'000 + 0.6 * OneMillisecond), -1);
  EXPECT_EQ(CompareDateTime(-1.75, -1.25), 1);
  EXPECT_EQ(CompareDate(46'000, MaxDouble), -1);
}

// Sorted lists and keys need a strict order, also of a date that a wire or a file made no number.
TEST(DateTime, ADateThatIsNoNumberEqualsItselfAndFollowsEveryOther) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto compare : {CompareDateTime, CompareDate, CompareTime}) {
    EXPECT_EQ(compare(nan, nan), 0);
    EXPECT_EQ(compare(nan, 46'000), 1);
    EXPECT_EQ(compare(46'000, nan), -1);
    EXPECT_EQ(compare(inf, nan), -1);
    EXPECT_EQ(compare(nan, -inf), 1);
  }
}

TEST(DateTimeText, Masks) {
  const auto value = EncodeDateTime(2020, 3, 5, 13, 4, 9, 7);
  const std::pair<const char*, const char*> cases[] = {
      {"dd/mm/yyyy hh:mm:ss.zzz", "05/03/2020 13:04:09.007"},
      {"YYYYMMDD_HHMMSS", "20200305_130409"},
      {"hh:nn dd/mm/yy", "13:04 05/03/20"},
      {"d m h n s z", "5 3 13 4 9 7"},
      {"ddd d 'de' mmmm", "Thu 5 de March"},
      {"h:mm am/pm", "1:04 pm"},
      {"", "03/05/2020 13:04:09"},
  };
  for (const auto& [mask, text] : cases) EXPECT_EQ(FormatDateTime(mask, value), text) << mask;
  EXPECT_EQ(FormatDateTime("dd/mm hh:nn", value, {.DateSeparator = '-', .TimeSeparator = '.'}), "05-03 13.04");
  EXPECT_EQ(DateTimeToStr(At(2020, 3, 5)), "03/05/2020");
}

TEST(DateTimeText, AMaskGivesTheSameTextEveryTimeItIsUsed) {
  // More masks than a thread keeps ready, in turn, and one of them under other separators between its uses.
  const auto value = EncodeDateTime(2020, 3, 5, 13, 4, 9, 7);
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy/mm/dd hh:mm:ss.zzz", "2020/03/05 13:04:09.007"},
      {"dd/mm/yyyy hh:nn:ss", "05/03/2020 13:04:09"},
      {"yy/m/d h:n:s.z", "20/3/5 13:4:9.7"},
      {"hh:nn", "13:04"},
      {"yyyymmdd", "20200305"},
      {"'at' hh\"h\"nn", "at 13h04"},
      {"mmm d", "Mar 5"},
      {"h:mm am/pm", "1:04 pm"},
      {"dd/mm", "05/03"},
      {"ss.zz", "09.07"},
      {"", "03/05/2020 13:04:09"},
      // As many fields between separators as a text written in place can take, and one more.
      {"d/d/d/d/d/d/d/d/d/d", "5/5/5/5/5/5/5/5/5/5"},
      {"d/d/d/d/d/d/d/d/d/d/d", "5/5/5/5/5/5/5/5/5/5/5"},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& [mask, text] : cases) EXPECT_EQ(FormatDateTime(mask, value), text) << mask;
    EXPECT_EQ(FormatDateTime("dd/mm", value, {.DateSeparator = '-', .TimeSeparator = '.'}), "05-03");
    EXPECT_EQ(FormatDateTime("dd/mm", value, {.DateSeparator = 0}), "0503");
  }
  // The settings' date and time, from the masks of the settings, which may or may not compile.
  const TFormatSettings brazil = {.ShortDateFormat = "dd/mm/yyyy", .LongTimeFormat = "hh:nn:ss.zzz"};
  const TFormatSettings named = {.ShortDateFormat = "ddd d mmm", .LongTimeFormat = "h:nn am/pm"};
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(DateTimeToStr(value), "03/05/2020 13:04:09");
    EXPECT_EQ(DateTimeToStr(value, brazil), "05/03/2020 13:04:09.007");
    EXPECT_EQ(DateTimeToStr(At(2020, 3, 5), brazil), "05/03/2020");
    EXPECT_EQ(DateTimeToStr(value, named), "Thu 5 Mar 1:04 pm");
    EXPECT_EQ(DateTimeToStr(At(2020, 3, 5), named), "Thu 5 Mar");
  }
  const auto late = EncodeDateTime(1999, 12, 31, 23, 59, 58, 999);
  EXPECT_EQ(FormatDateTime("yy/m/d h:n:s.z", late), "99/12/31 23:59:58.999");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:mm:ss.zzz", late, {.TimeSeparator = '.'}), "1999/12/31 23.59.58.999");
}

// A mask keeps the text of its last day's date: each date is written whole, whatever day came before it, and in the
// widths of its mask, whatever the number.
TEST(DateTimeText, EachDateIsWrittenWholeWhateverDayCameBefore) {
  const TDateTime newYear = EncodeDate(2027, 1, 1);
  const struct {
    TDateTime value;
    const char* full;
    const char* narrow;     // yy/m/d h:n:s.z
    const char* timeFirst;  // hh:nn dd/mm/yy
  } cases[] = {
      {EncodeDateTime(2027, 1, 1, 9, 5, 3, 7), "2027/01/01 09:05:03.007", "27/1/1 9:5:3.7", "09:05 01/01/27"},
      {EncodeDateTime(2027, 1, 1, 23, 59, 59, 999), "2027/01/01 23:59:59.999", "27/1/1 23:59:59.999", "23:59 01/01/27"},
      {EncodeDateTime(2027, 1, 2, 0, 0, 0, 0), "2027/01/02 00:00:00.000", "27/1/2 0:0:0.0", "00:00 02/01/27"},
      {EncodeDateTime(2027, 1, 1, 12, 0, 0, 40), "2027/01/01 12:00:00.040", "27/1/1 12:0:0.40", "12:00 01/01/27"},
      // The last millisecond of a day rounds up into the next.
      {newYear + 1 - 1e-10, "2027/01/02 00:00:00.000", "27/1/2 0:0:0.0", "00:00 02/01/27"},
      {EncodeDateTime(987, 6, 7, 1, 2, 3, 45), "0987/06/07 01:02:03.045", "87/6/7 1:2:3.45", "01:02 07/06/87"},
      {EncodeDateTime(2000, 12, 31, 10, 10, 10, 100), "2000/12/31 10:10:10.100", "00/12/31 10:10:10.100",
       "10:10 31/12/00"},
      // The day after 31 December 9999, and the days before the calendar and its first, which show no date.
      {2'958'466.25, "10000/01/01 06:00:00.000", "00/1/1 6:0:0.0", "06:00 01/01/00"},
      {-1.25, "1899/12/29 06:00:00.000", "99/12/29 6:0:0.0", "06:00 29/12/99"},
      {-0.5, "1899/12/30 12:00:00.000", "99/12/30 12:0:0.0", "12:00 30/12/99"},
      {-700'000.75, "0000/00/00 18:00:00.000", "00/0/0 18:0:0.0", "18:00 00/00/00"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [value, full, narrow, timeFirst] : cases) {
      EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:mm:ss.zzz", value), full) << value;
      EXPECT_EQ(FormatDateTime("yy/m/d h:n:s.z", value), narrow) << value;
      EXPECT_EQ(FormatDateTime("hh:nn dd/mm/yy", value), timeFirst) << value;
    }
  }
}

// Masks of one length that differ in a single character, in each eight characters of it, are each their own; a clock
// of two-digit hours, minutes and seconds and three-digit milliseconds, followed by a literal, and clocks of other
// shapes show each time whole, on two days in turn.
TEST(DateTimeText, MasksThatDifferInOneCharacterAndClocksOfEveryShape) {
  const TDateTime times[] = {EncodeDateTime(2027, 1, 1, 9, 5, 3, 7), EncodeDateTime(2027, 1, 1, 23, 59, 58, 999),
                             EncodeDateTime(2026, 12, 31, 0, 0, 0, 40)};
  // A mask and its text of each of the times.
  struct TCase {
    const char* mask;
    std::array<const char*, 3> texts;
  };
  const TCase cases[] = {
      {"dd/mm/yyyy hh:nn:ss", {"01/01/2027 09:05:03", "01/01/2027 23:59:58", "31/12/2026 00:00:00"}},
      {"dd-mm/yyyy hh:nn:ss", {"01-01/2027 09:05:03", "01-01/2027 23:59:58", "31-12/2026 00:00:00"}},
      {"dd/mm/yyyy-hh:nn:ss", {"01/01/2027-09:05:03", "01/01/2027-23:59:58", "31/12/2026-00:00:00"}},
      {"hh:nn:ss.zzz", {"09:05:03.007", "23:59:58.999", "00:00:00.040"}},
  };
  // Clocks of other shapes, each after the date "dd/mm/yyyy " of the times above.
  const std::array<std::string, 3> days = {"01/01/2027 ", "01/01/2027 ", "31/12/2026 "};
  const TCase clocks[] = {
      {"hh:nn-ss", {"09:05-03", "23:59-58", "00:00-00"}},
      {"hh:nn:ss.zzz 'h'", {"09:05:03.007 h", "23:59:58.999 h", "00:00:00.040 h"}},
      {"hh:nn", {"09:05", "23:59", "00:00"}},
      {"ss:nn:hh", {"03:05:09", "58:59:23", "00:00:00"}},
      {"hh:nn:ss.zz", {"09:05:03.07", "23:59:58.999", "00:00:00.40"}},
      {"h:nn:ss", {"9:05:03", "23:59:58", "0:00:00"}},
      {"hh:nn:ss dd", {"09:05:03 01", "23:59:58 01", "00:00:00 31"}},
      {"hh:nn:ss.zzz hh", {"09:05:03.007 09", "23:59:58.999 23", "00:00:00.040 00"}},
  };
  const auto expect = [&](const std::string& mask, TDateTime time, const std::string& text) {
    EXPECT_EQ(FormatDateTime(mask, time), text) << mask;
    EXPECT_EQ(KeptDateTimeText(mask, time), text) << mask;
  };
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < std::size(times); ++i) {
      for (const auto& [mask, texts] : cases) expect(mask, times[i], texts[i]);
      for (const auto& [clock, texts] : clocks)
        expect("dd/mm/yyyy " + std::string(clock), times[i], days[i] + texts[i]);
    }
  }
  // Names and masks of the settings are not kept.
  EXPECT_EQ(KeptDateTimeText("ddd d mmm", times[0]), std::nullopt);
  EXPECT_EQ(KeptDateTimeText("c", times[0]), std::nullopt);
}

// Dates as a log line shows them, the same one twice in a row and others between, with and without milliseconds in
// turn: each reads as its own, whichever came before it with either mask.
TEST(DateTimeText, ADateShownAgainOrAfterAnotherReadsAsItsOwn) {
  const TDateTime morning = EncodeDateTime(2027, 1, 2, 10, 0, 15, 572),
                  later = EncodeDateTime(2027, 1, 2, 10, 0, 16, 8),
                  nextDay = EncodeDateTime(2027, 1, 3, 10, 0, 15, 572);
  const std::string withMs = "dd/mm/yyyy hh:nn:ss.zzz", plain = "dd/mm/yyyy hh:nn:ss";
  const struct {
    TDateTime value;
    const std::string& mask;
    const char* text;
  } lines[] = {
      {morning, withMs, "02/01/2027 10:00:15.572"}, {morning, withMs, "02/01/2027 10:00:15.572"},
      {morning, plain, "02/01/2027 10:00:15"},      {morning, plain, "02/01/2027 10:00:15"},
      {later, withMs, "02/01/2027 10:00:16.008"},   {morning, withMs, "02/01/2027 10:00:15.572"},
      {later, plain, "02/01/2027 10:00:16"},        {nextDay, withMs, "03/01/2027 10:00:15.572"},
      {nextDay, withMs, "03/01/2027 10:00:15.572"}, {morning, withMs, "02/01/2027 10:00:15.572"},
      {morning, plain, "02/01/2027 10:00:15"},      {later, withMs, "02/01/2027 10:00:16.008"},
      {later, withMs, "02/01/2027 10:00:16.008"},   {nextDay, plain, "03/01/2027 10:00:15"},
  };
  for (const auto& [value, mask, text] : lines) {
    EXPECT_EQ(KeptDateTimeText(mask, value), text) << mask;
    EXPECT_EQ(FormatDateTime(mask, value), text) << mask;
  }
}

// Masks that last, taken in turn with other masks between, more than the thread keeps compiled, read as their own
// with the separators of the moment: what the thread remembered of a mask whose compiled entry went to another, or
// that was compiled with other separators, is not used. More lasting masks in turn than the thread remembers read as
// their own too.
TEST(DateTimeText, LastingMasksReadAsTheirOwnWhateverTheThreadFormattedBetween) {
  const TDateTime value = EncodeDateTime(2027, 1, 2, 10, 0, 15, 572);
  std::vector<std::string> lasting, others;
  for (int k = 0; k < 6; ++k) lasting.push_back(fmt::format("'L{}' dd/mm/yyyy hh:nn:ss", k));
  for (int j = 0; j < 20; ++j) others.push_back(fmt::format("'O{:02}' hh:nn", j));
  const auto expect = [&](std::size_t k, const TFormatSettings& settings) {
    const char date = settings.DateSeparator, time = settings.TimeSeparator;
    EXPECT_EQ(KeptLastingMaskText(lasting[k], value, settings),
              fmt::format("L{} 02{}01{}2027 10{}00{}15", k, date, date, time, time))
        << lasting[k] << " " << date;
  };
  std::size_t other = 0;
  for (const auto& [date, time] : {std::pair{'/', ':'}, std::pair{'-', '.'}, std::pair{'/', ':'}}) {
    const TFormatSettings settings{.DateSeparator = date, .TimeSeparator = time};
    for (int round = 0; round < 8; ++round) {
      for (std::size_t k = 0; k < 3; ++k) {
        expect(k, settings);
        EXPECT_EQ(KeptDateTimeText(others[other], value, settings), fmt::format("O{:02} 10{}00", other, time));
        other = (other + 1) % others.size();
      }
    }
  }
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < lasting.size(); ++k) expect(k, {});
  }
  // A lasting mask that names days, or is longer than those kept, has no kept text.
  const std::string named = "ddd d mmm", longer = std::string(70, 'x') + " hh:nn";
  EXPECT_EQ(KeptLastingMaskText(named, value), std::nullopt);
  EXPECT_EQ(KeptLastingMaskText(longer, value), std::nullopt);
}

TEST(DateTimeText, AppendingPutsTheTextAfterWhatIsThere) {
  const auto value = EncodeDateTime(2020, 3, 5, 13, 4, 9, 7);
  std::string text = "at ";
  AppendDateTime(text, "yyyy/mm/dd hh:mm:ss.zzz", value);
  text += ", ";
  AppendDateTime(text, "ddd d mmm h:nn am/pm", value);  // through the scanner
  text += ", ";
  AppendDateTime(text, "dd/mm", value, {.DateSeparator = '-'});
  EXPECT_EQ(text, "at 2020/03/05 13:04:09.007, Thu 5 Mar 1:04 pm, 05-03");
  // A value that is no date throws and leaves the text as it was.
  for (const char* mask : {"yyyy/mm/dd hh:mm:ss.zzz", "ddd d mmm"}) {
    EXPECT_ANY_THROW(AppendDateTime(text, mask, std::numeric_limits<TDateTime>::quiet_NaN())) << mask;
    EXPECT_ANY_THROW(AppendDateTime(text, mask, 3e9)) << mask;
  }
  EXPECT_EQ(text, "at 2020/03/05 13:04:09.007, Thu 5 Mar 1:04 pm, 05-03");
}

// The settings' date and time take two masks at once; the second must not push out the first, even when the first
// is the oldest that the thread keeps.
TEST(DateTimeText, TheSettingsDateAndTimeWhenTheDateMaskIsTheOldestKept) {
  const TFormatSettings brazil = {.ShortDateFormat = "dd/mm/yyyy", .LongTimeFormat = "hh:nn:ss.zzz"};
  const auto value = EncodeDateTime(2020, 3, 5, 13, 4, 9, 7);
  std::thread([&] {
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", value, brazil), "05/03/2020");
    for (int i = 1; i < 16; ++i) {
      const std::string mask = "hh'h" + std::to_string(i) + "'";
      EXPECT_EQ(FormatDateTime(mask, value, brazil), "13h" + std::to_string(i));
    }
    EXPECT_EQ(DateTimeToStr(value, brazil), "05/03/2020 13:04:09.007");
    EXPECT_EQ(DateTimeToStr(value, brazil), "05/03/2020 13:04:09.007");
  }).join();
}

// A thread's own objects may format dates as they are destroyed at its end, after what the formatting kept for the
// thread is gone: a host's per-thread objects, or exit handlers that call in.
TEST(DateTimeText, FormatsAtTheEndOfAThreadAfterWhatItKeptIsGone) {
  struct TAtThreadEnd {
    std::string* Text = nullptr;
    ~TAtThreadEnd() {
      if (Text) *Text = FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", EncodeDateTime(2020, 3, 5, 13, 4, 9, 7));
    }
  };
  std::string text;
  std::thread([&] {
    // Made before the thread formats a date, so destroyed after what the formatting keeps.
    thread_local TAtThreadEnd atEnd;
    atEnd.Text = &text;
    // As many masks as it keeps, so that the next one takes the place of the first.
    for (int i = 0; i < 16; ++i) {
      const std::string mask = "dd/mm/yyyy hh:nn:ss '" + std::to_string(i) + "'";
      EXPECT_EQ(FormatDateTime(mask, At(2020, 3, 5)), "05/03/2020 00:00:00 " + std::to_string(i));
    }
  }).join();
  EXPECT_EQ(text, "2020/03/05 13:04:09.007");
}

TEST(DateTimeText, Parsing) {
  const TFormatSettings brazil = {.ShortDateFormat = "dd/mm/yyyy"};
  EXPECT_EQ(TryParseDateTime("yyyymmddhhmm", "202003051304"), At(2020, 3, 5, 13, 4));
  EXPECT_EQ(StrToDateTime("5/3/20 13:04", brazil), At(2020, 3, 5, 13, 4));
  EXPECT_EQ(StrToDateTime("05/03/2020"), At(2020, 5, 3));
  EXPECT_EQ(StrToDateTime("06:00:00"), 0.25);
  for (const char* bad : {"", "31/02/2020", "05/03/2020x", "05/03/2020 25:00", "05-03-2020"}) {
    EXPECT_THROW(StrToDateTime(bad, brazil), EConvertError) << bad;
  }
}

// Three hours behind UTC, with daylight saving from 4 November 2018 to 17 February 2019, changing at midnight.
constexpr const char* c_SouthernZone = "BRT3BRST,M11.1.0/0,M2.3.0/0";

TEST(TimeZone, SkippedAndRepeatedHours) {
  const TScopedEnvironment tz("TZ", c_SouthernZone);
  TLocalTimeZone zone;
  const auto repeated = At(2019, 2, 16, 23, 30);
  EXPECT_EQ(zone.GetLocalTimeType(repeated), TLocalTimeType::lttAmbiguous);
  EXPECT_EQ(zone.ToUniversalTime(repeated), At(2019, 2, 17, 2, 30));
  EXPECT_EQ(zone.ToUniversalTime(repeated, true), At(2019, 2, 17, 1, 30));
  EXPECT_EQ(zone.ToLocalTime(At(2019, 2, 17, 1, 30)), repeated);
  EXPECT_EQ(zone.ToLocalTime(At(2019, 2, 17, 2, 30)), repeated);

  EXPECT_EQ(zone.GetUtcOffsetInSeconds(At(2018, 11, 3, 23, 59)), -10'800);
  EXPECT_THROW(zone.GetUtcOffsetInSeconds(At(2018, 11, 4, 0, 30)), ELocalTimeInvalid);
  EXPECT_EQ(zone.GetAbbreviation(At(2018, 11, 4, 1)), "GMT-02");
  EXPECT_EQ(zone.GetDisplayName(At(2019, 1, 1)), "BRST");
  EXPECT_EQ(DateToISO8601(At(2019, 7, 1, 9), false), "2019-07-01T09:00:00.000-03:00");
}

TEST(TimeZone, AChangeAppliesAtOnceAndIsReportedOnce) {
  const TScopedEnvironment first("TZ", c_SouthernZone);
  TLocalTimeZone zone;
  EXPECT_EQ(zone.GetAbbreviation(At(2019, 7, 1)), "GMT-03");
  EXPECT_FALSE(zone.HasPendingChange());

  const TScopedEnvironment second("TZ", "IST-5:30");
  EXPECT_EQ(zone.GetAbbreviation(At(2019, 7, 1)), "GMT+05:30");
  EXPECT_TRUE(zone.HasPendingChange());
  EXPECT_FALSE(zone.HasPendingChange());
}

}  // namespace
}  // namespace velmar

/*
 * Checks the conversions between TDateTime and packed integers: a date is (year - 1900) * 10000 +
 * month * 100 + day, and a time is hour * 100 + minute. 15 March 2024 at 14:35 is thus 1240315 and
 * 1435.
 */
#include "model/calendar/language_dates.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace velmar {
namespace {

TEST(LanguageDates, CombinesDateAndTime) {
  EXPECT_EQ(LanguageDateTimeToDateTime(124 * 10'000 + 3 * 100 + 15, 14 * 100 + 35),
            EncodeDateTime(2024, 3, 15, 14, 35, 0, 0));
}

TEST(LanguageDates, DecodesValidDatesAndRefusesOthers) {
  struct TCase {
    std::int32_t nDate;
    bool bValid;
    TDateTime dtExpected;
  };
  const TCase cases[] = {
      {100 * 10'000 + 1 * 100 + 1, true, EncodeDate(2000, 1, 1)},
      {124 * 10'000 + 3 * 100 + 15, true, EncodeDate(2024, 3, 15)},
      {0, false, 0},                            // 1900-00-00
      {124 * 10'000 + 2 * 100 + 30, false, 0},  // 30 February 2024
      {-1, false, 0},
  };
  for (const auto& test : cases) {
    // A start value other than 0 shows that a refused date sets the result to 0.
    TDateTime dtDate = 12345;
    EXPECT_EQ(LanguageDateToDateTime(test.nDate, dtDate), test.bValid) << test.nDate;
    EXPECT_EQ(dtDate, test.dtExpected) << test.nDate;
  }
}

TEST(LanguageDates, CombinedConversionRaisesOnAnInvalidDateOrTime) {
  // The time 1200 is valid, so the date alone causes the exception.
  EXPECT_THROW(LanguageDateTimeToDateTime(124 * 10'000 + 2 * 100 + 30, 1200), EConvertError);
  EXPECT_THROW(LanguageDateTimeToDateTime(124 * 10'000 + 3 * 100 + 15, 2460), EConvertError);
}

TEST(LanguageDates, EncodesDatesAndTimesDroppingSeconds) {
  EXPECT_EQ(DateTimeToLanguageDate(EncodeDateTime(2024, 3, 15, 23, 59, 59, 0)), 1'240'315);
  EXPECT_EQ(DateTimeToLanguageDate(EncodeDate(1999, 12, 31)), 991'231);
  // Seconds are cut off, not rounded, so the last moment of a day stays 2359.
  EXPECT_EQ(TimeToLanguageTime(EncodeDateTime(2024, 3, 15, 23, 59, 59, 999)), 2359);
  EXPECT_EQ(TimeToLanguageTime(EncodeDateTime(2024, 3, 15, 0, 5, 0, 0)), 5);
}

}  // namespace
}  // namespace velmar

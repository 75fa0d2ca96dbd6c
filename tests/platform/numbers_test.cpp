#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "platform/compression.h"
#include "platform/hashes.h"
#include "platform/number_text.h"
#include "platform/number_text_buffer.h"

namespace velmar {
namespace {

using enum TFloatFormat;

const TFormatSettings c_Brazil = {.DecimalSeparator = ',', .ThousandSeparator = '.', .CurrencyString = "R$"};

TEST(Numbers, RoundingIsHalfToEvenAndRefusesWhatDoesNotFit) {
  for (const auto& [value, rounded] : {std::pair{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.51, 3}}) {
    EXPECT_EQ(Round(value), rounded);
  }
  EXPECT_EQ(Trunc(-0x1p63), INT64_MIN);
  for (const double bad : {NaN, Infinity, 0x1p63, -1e19}) EXPECT_THROW(Round(bad), EInvalidOp);

  EXPECT_EQ(RoundTo(0.125, -2), 0.12);
  EXPECT_EQ(RoundTo(0.375, -2), 0.38);
  EXPECT_EQ(RoundTo(2'500, 3), 2'000);
  EXPECT_EQ(SimpleRoundTo(-0.125), -0.13);
  EXPECT_EQ(RoundTo(NegInfinity, -2), NegInfinity);
  EXPECT_EQ(Currency::FromFloat(-1.03125).nUnits, -10'312);
}

TEST(Numbers, DefaultToleranceScalesWithTheValues) {
  EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
  EXPECT_TRUE(SameValue(1e9, 1e9 + 1e-4));
  EXPECT_FALSE(SameValue(1, 1 + 1e-11));
  EXPECT_FALSE(SameValue(NaN, NaN));
  EXPECT_FALSE(SameValue(Infinity, NegInfinity));
  EXPECT_EQ(CompareValue(1.0, 1.4, 0.5), 0);
  EXPECT_EQ(CompareValue(1.0, 1.6, 0.5), -1);
}

TEST(NumberText, GeneralForm) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {-1234.5, "-1234.5"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {NaN, "NAN"},
      {2.0 / 3, "0.666666666666667"},
      {5e-300, "5E-300"},
      {NegInfinity, "-INF"},
      {0.9999999999999999, "1"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatToStr(value), text);
  EXPECT_EQ(CurrToStr({-12'345'678'901'234'500}, c_Brazil), "-1234567890123,45");
}

// An amount shows its whole units and the decimals of its units without the zeros that end them; one of 19 digits is
// rounded to 18, half up.
TEST(NumberText, AmountsShowTheirUnitsExactly) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {1, "0.0001"},
      {-1, "-0.0001"},
      {10, "0.001"},
      {-50'000, "-5"},
      {12'345, "1.2345"},
      {100'005, "10.0005"},
      {100'050, "10.005"},
      {1'234'500, "123.45"},
      {999'999'999'999'999'999, "99999999999999.9999"},
      {-999'999'999'999'999'999, "-99999999999999.9999"},
      {1'000'000'000'000'000'000, "100000000000000"},
      {1'000'000'000'000'000'001, "100000000000000"},
      {-1'000'000'000'000'005'000, "-100000000000000.5"},
      {std::numeric_limits<std::int64_t>::max(), "922337203685477.581"},
      {std::numeric_limits<std::int64_t>::min(), "-922337203685477.581"},
  };
  for (const auto& [units, text] : cases) EXPECT_EQ(CurrToStr({units}), text) << units;
  EXPECT_EQ(CurrToStr({-1'234'567'890}, c_Brazil), "-123456,789");
}

// Where extended arithmetic runs at double precision (as under some profilers), an infinity compares as no larger
// than the largest extended value; it must still print as an infinity, and values beyond a double's range as numbers.
TEST(NumberText, InfinitiesAndValuesBeyondDoubleRange) {
  const Extended inf = std::numeric_limits<Extended>::infinity();
  for (const auto& [value, text] : {std::pair{inf, "INF"}, {-inf, "-INF"}, {Extended(NaN), "NAN"}}) {
    EXPECT_EQ(FloatToStr(value), text);
    EXPECT_EQ(FloatToStrF(value, ffNumber, 15, 2), text);
    EXPECT_EQ(FormatFloat("#,##0", value), text);
    EXPECT_EQ(FormatFloat("0.00E+00", value), text);
  }
  EXPECT_EQ(FloatToStr(1e400L), "1E400");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<Extended>::max()), "-1.18973149535723E4932");
  EXPECT_EQ(FloatToStrF(2.5e-4000L, ffExponent, 3, 4), "2.50E-4000");
}

TEST(NumberText, FixedForms) {
  EXPECT_EQ(FloatToStrF(0.125, ffFixed, 15, 2), "0.13");
  EXPECT_EQ(FloatToStrF(0.006, ffFixed, 15, 2), "0.01");
  EXPECT_EQ(FloatToStrF(-0.0004, ffFixed, 15, 2), "0.00");
  EXPECT_EQ(FloatToStrF(999'999.996, ffNumber, 15, 2, c_Brazil), "1.000.000,00");
  EXPECT_EQ(FloatToStrF(-123'456, ffNumber, 15, 0), "-123,456");
  EXPECT_EQ(FloatToStrF(123'456, ffFixed, 4, 2), "1.235E5");
  EXPECT_EQ(FloatToStrF(1'500, ffExponent, 3, 2), "1.50E+03");
  EXPECT_EQ(FloatToStrF(0, ffFixed, 18, 2), "0.00");
  EXPECT_EQ(FloatToStrF(-1'234.5, ffCurrency, 15, 2, c_Brazil), "-R$ 1.234,50");
  EXPECT_EQ(FloatToStrF(0.5, ffCurrency, 15, 0, c_Brazil), "R$ 1");
  EXPECT_EQ(FloatToStrF(-0.0, ffCurrency, 18, 2, c_Brazil), "R$ 0,00");
  // The longest: eighteen whole digits in six groups, and eighteen decimals.
  EXPECT_EQ(FloatToStrF(-123'456'789'012'345'678.0L, ffNumber, 18, 18), "-123,456,789,012,345,678.000000000000000000");
  EXPECT_EQ(FloatToStrF(-0x1p-13, ffGeneral, 18, 0), "-0.0001220703125");
  // Whole numbers: one rounded with a carry through all its digits, the largest of eighteen digits, and the first two
  // of nineteen, which round to eighteen.
  EXPECT_EQ(FloatToStrF(99'999, ffGeneral, 2, 0), "1E5");
  EXPECT_EQ(FloatToStrF(999'999'999'999'999'999.0L, ffFixed, 18, 0), "999999999999999999");
  EXPECT_EQ(FloatToStrF(1e18L, ffFixed, 18, 0), "1E18");
  EXPECT_EQ(FloatToStrF(1e18L + 1, ffFixed, 18, 0), "1E18");
  EXPECT_EQ(FloatToStrF(7, ffNumber, 18, 2, c_Brazil), "7,00");
}

// The digits of fractions as exact arithmetic gives them: eighteen significant digits of the exact value rounded to
// the nearest, a tie to an even digit, then to the precision asked for, half away from zero.
TEST(NumberText, FractionsShowTheDigitsOfTheirExactValues) {
  const std::tuple<double, TFloatFormat, int, int, const char*> cases[] = {
      {0.1, ffGeneral, 18, 0, "0.100000000000000006"},
      {-0.1, ffNumber, 18, 18, "-0.100000000000000006"},
      {1.0 / 3, ffGeneral, 18, 0, "0.333333333333333315"},
      {1.0 / 3, ffExponent, 18, 2, "3.33333333333333315E-01"},
      {1.0 / 3, ffGeneral, 15, 0, "0.333333333333333"},
      // 0.01177310943603515625 and 0.01177501678466796875: ties at the nineteenth digit.
      {12'345 * 0x1p-20, ffGeneral, 18, 0, "0.0117731094360351562"},
      {12'347 * 0x1p-20, ffGeneral, 18, 0, "0.0117750167846679688"},
      {12'347 * 0x1p-20, ffGeneral, 17, 0, "0.011775016784667969"},
      // 0.99999999999999988898 shows eighteen nines and an eight, which round up at fifteen.
      {0.9999999999999999, ffGeneral, 15, 0, "1"},
      {0.9999999999999999, ffGeneral, 18, 0, "0.999999999999999889"},
      {1.0000000000000002, ffGeneral, 18, 0, "1.00000000000000022"},
      {1.0000000000000002, ffGeneral, 15, 0, "1"},
      {123'456.78901234567, ffGeneral, 15, 0, "123456.789012346"},
      {123'456.78901234567, ffGeneral, 18, 0, "123456.789012345675"},
      {123'456'789'012.345678, ffFixed, 18, 6, "123456789012.345673"},
      // Just below the last decimal's half: 1.00499999999999989, 2.67499999999999982, 0.284999999999999976.
      {1.005, ffFixed, 18, 2, "1.00"},
      {2.675, ffNumber, 18, 2, "2.67"},
      {-0.285, ffFixed, 18, 2, "-0.28"},
      {-0.285, ffFixed, 18, 3, "-0.285"},
      // The largest fraction, and the whole numbers on either side of it.
      {0x1p52 - 0.5, ffGeneral, 18, 0, "4503599627370495.5"},
      {0x1p52 - 1, ffGeneral, 18, 0, "4503599627370495"},
      {0x1p53 - 1, ffGeneral, 18, 0, "9007199254740991"},
      // The smallest magnitudes, on both sides of 1E-5.
      {1e-5, ffGeneral, 18, 0, "1.00000000000000008E-5"},
      {std::nextafter(1e-5, 0.0), ffGeneral, 18, 0, "9.99999999999999912E-6"},
      {std::nextafter(1e-5, 0.0), ffGeneral, 15, 0, "1E-5"},
      {std::nextafter(1e-4, 0.0), ffGeneral, 15, 0, "0.0001"},
      {std::numeric_limits<double>::denorm_min(), ffGeneral, 18, 0, "4.94065645841246544E-324"},
      {std::numeric_limits<double>::min(), ffGeneral, 15, 0, "2.2250738585072E-308"},
      {std::numeric_limits<double>::max(), ffGeneral, 18, 0, "1.79769313486231571E308"},
      {-0.0, ffFixed, 18, 2, "0.00"},
      {-0.0, ffExponent, 18, 2, "0.00000000000000000E+00"},
  };
  for (const auto& [value, format, precision, digits, text] : cases) {
    EXPECT_EQ(FloatToStrF(value, format, precision, digits), text) << value << ' ' << precision;
  }
}

// Rounding to the digits that a form keeps: half up by the first digit left out, a carry through nines into the next
// place, no digit kept at all, the zeros that end the kept digits, and the zeros before and after them.
TEST(NumberText, RoundedDigitsCarryAndLoseTheirEndingZeros) {
  const std::tuple<const char*, long double, TFloatFormat, int, int> cases[] = {
      {"10.00", 9.9999, ffFixed, 18, 2},
      {"1.000", 0.9996, ffNumber, 18, 3},
      {"123.50", 123.456, ffFixed, 4, 2},
      {"123.46", 123.456, ffNumber, 5, 2},
      // 0.00400000000000000008 keeps no digit and rounds to zero; 0.00500000000000000010 rounds up to a new place.
      {"0.00", 0.004, ffFixed, 18, 2},
      {"0.01", 0.005, ffFixed, 18, 2},
      {"-0.01", -0.005, ffFixed, 18, 2},
      // Seventeen, sixteen and eleven zeros after the kept digits.
      {"0.5", 0.5, ffGeneral, 18, 0},
      {"1.5", 1.5, ffGeneral, 17, 0},
      {"12.34", 12.34, ffGeneral, 15, 0},
      {"0.000123", 0.000123456, ffFixed, 18, 6},
      {"0.000000000000000030", 3e-17, ffFixed, 18, 18},
      // 0.000123456789012345671298: the general form's most decimals.
      {"0.000123456789012345671", 0.000123456789012345678, ffGeneral, 18, 0},
      {"1,234,567.89", 1'234'567.891, ffNumber, 18, 2},
      // Whole numbers of more digits than the precision, below and above 2^52.
      {"1.23456789012346E15", 1'234'567'890'123'456.0, ffGeneral, 15, 0},
      {"9.00719925474099E15", 0x1p53 + 2, ffGeneral, 15, 0},
      // Extended values that no double holds: 0.100000000000000000001355 and 0.333333333333333333342.
      {"0.1", 0.1L, ffGeneral, 18, 0},
      {"0.333333333333333333", 1.0L / 3, ffGeneral, 18, 0},
  };
  for (const auto& [text, value, format, precision, digits] : cases) {
    EXPECT_EQ(FloatToStrF(value, format, precision, digits), text) << static_cast<double>(value) << ' ' << precision;
  }
}

// A whole number of no more digits than the precision shows them all, with its groups and zeros for the decimals; one
// of more is rounded in the general form. The appending forms give the same texts, both where the buffer has room
// and where it must grow.
TEST(NumberText, WholeNumbersUpToThePrecisionShowAllTheirDigits) {
  const std::tuple<long double, TFloatFormat, int, int, const char*> cases[] = {
      {999'999'999'999'999, ffGeneral, 15, 0, "999999999999999"},
      {-999'999'999'999'999, ffGeneral, 15, 3, "-999999999999999"},
      {1e15, ffGeneral, 15, 0, "1E15"},
      {-1'234'567, ffNumber, 18, 1, "-1,234,567.0"},
      {123'456, ffNumber, 18, 0, "123,456"},
      {1'000, ffNumber, 18, 2, "1,000.00"},
      {-999, ffNumber, 18, 2, "-999.00"},
      {12, ffNumber, 18, 2, "12.00"},
      {20, ffFixed, 18, 2, "20.00"},
      {-20, ffFixed, 18, 2, "-20.00"},
      {7, ffFixed, 18, 25, "7.000000000000000000"},
      {7, ffFixed, 18, -1, "7"},
      {99'999'999, ffFixed, 18, 1, "99999999.0"},
      {-100'000'000, ffFixed, 18, 1, "-100000000.0"},
      {12'345'678, ffGeneral, 8, 0, "12345678"},
      {12'345'678, ffGeneral, 7, 0, "1.234568E7"},
      {123, ffFixed, 3, 0, "123"},
      {123, ffFixed, 2, 2, "1.2E2"},
      {100, ffGeneral, 2, 0, "1E2"},
      {99, ffGeneral, 2, 0, "99"},
      {99, ffGeneral, 1, 0, "99"},
      {-0.0, ffNumber, 18, 1, "0.0"},
      {0, ffFixed, 18, 25, "0.000000000000000000"},
      {-0.0, ffGeneral, 18, 4, "0"},
      {0, ffExponent, 3, 0, "0.00E+0"},
      // 2^53 + 1, a whole number that no double holds, and 1 + 2^-52, a double just past a whole number.
      {9'007'199'254'740'993.0L, ffFixed, 18, 2, "9007199254740993.00"},
      {1 + 0x1p-52, ffGeneral, 18, 0, "1.00000000000000022"},
      // 2^63, past the last whole number of eighteen digits, rounded.
      {0x1p63, ffFixed, 18, 0, "9.22337203685477581E18"},
  };
  for (const auto& [value, format, precision, digits, text] : cases) {
    EXPECT_EQ(FloatToStrF(value, format, precision, digits), text) << static_cast<double>(value) << ' ' << precision;
    for (const std::size_t held : {0, 499}) {
      fmt::memory_buffer out;
      out.append(std::string(held, '|'));
      AppendFloatToStrF(out, value, format, precision, digits);
      EXPECT_EQ(std::string_view(out.data(), out.size()).substr(held), text)
          << static_cast<double>(value) << ' ' << held;
    }
  }
  EXPECT_EQ(FloatToStrF(1'234'567, ffNumber, 18, 3, c_Brazil), "1.234.567,000");
  fmt::memory_buffer out;
  AppendFloatToStrF(out, -20, ffFixed, 18, 2, c_Brazil);
  AppendFloatToStrF(out, 999, ffNumber, 18, 2, c_Brazil);
  AppendFloatToStrF(out, -1'000, ffNumber, 18, 0, c_Brazil);
  AppendFloatToStr(out, 999'999'999'999'999, c_Brazil);
  AppendFloatToStr(out, -1e15);
  AppendFloatToStr(out, 20);
  EXPECT_EQ(std::string_view(out.data(), out.size()), "-20,00999,00-1.000999999999999999-1E1520");
}

// The appending forms write the string forms' texts after what the buffer holds, growing it where a text crosses the
// end of its first room: the longest texts, a long currency string, and texts of each of the three forms.
TEST(NumberText, AppendedTextsFollowWhatTheBufferHolds) {
  const TFormatSettings long_currency = {
      .DecimalSeparator = '.', .ThousandSeparator = ',', .CurrencyString = "units of account, counted in full"};
  using TAppend = void (*)(fmt::memory_buffer&);
  const std::pair<TAppend, const char*> cases[] = {
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, 1'234.5, ffNumber, 18, 2, c_Brazil); }, "1.234,50"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, 0, ffFixed, 18, 2, c_Brazil); }, "0,00"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, -123'456'789'012'345'678.0L, ffNumber, 18, 18); },
       "-123,456,789,012,345,678.000000000000000000"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, -1.0 / 3, ffExponent, 18, 4); },
       "-3.33333333333333315E-0001"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, -0x1p-13, ffGeneral, 18, 0); }, "-0.0001220703125"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, -2.0 / 3 / 1'000, ffGeneral, 18, 0); },
       "-0.000666666666666666644"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, 0.006, ffFixed, 15, 2); }, "0.01"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, -1'234.5, ffCurrency, 15, 2, c_Brazil); }, "-R$ 1.234,50"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, 123'456, ffFixed, 4, 2); }, "1.235E5"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, NaN, ffFixed, 18, 2); }, "NAN"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, -0.0, ffNumber, 18, 3); }, "0.000"},
      {[](fmt::memory_buffer& out) { AppendFloatToStrF(out, -0.0, ffGeneral, 15, 4); }, "0"},
      {[](fmt::memory_buffer& out) { AppendFloatToStr(out, 0); }, "0"},
      {[](fmt::memory_buffer& out) { AppendFloatToStr(out, -0.0, c_Brazil); }, "0"},
      {[](fmt::memory_buffer& out) { AppendFloatToStr(out, 0x1p-16'382L); }, "3.36210314311209E-4932"},
      {[](fmt::memory_buffer& out) { AppendFloatToStr(out, -20); }, "-20"},
      {[](fmt::memory_buffer& out) { AppendFloatToStr(out, NaN); }, "NAN"},
      {[](fmt::memory_buffer& out) { AppendFloatToStr(out, 2.0 / 3); }, "0.666666666666667"},
      {[](fmt::memory_buffer& out) { AppendFloatToStr(out, NegInfinity); }, "-INF"},
      {[](fmt::memory_buffer& out) { AppendFloatToStr(out, 5e-300, c_Brazil); }, "5E-300"},
      {[](fmt::memory_buffer& out) { AppendCurrToStr(out, {-12'345'678'901'234'500}, c_Brazil); }, "-1234567890123,45"},
      {[](fmt::memory_buffer& out) { AppendCurrToStr(out, {1}); }, "0.0001"},
      {[](fmt::memory_buffer& out) { AppendCurrToStr(out, {0}, c_Brazil); }, "0"},
      {[](fmt::memory_buffer& out) { AppendCurrToStr(out, {-200'000}, c_Brazil); }, "-20"},
  };
  for (const std::size_t held : {0, 480, 499}) {
    for (const auto& [append, text] : cases) {
      fmt::memory_buffer out;
      out.append(std::string(held, '|'));
      append(out);
      EXPECT_EQ(std::string_view(out.data(), out.size()), std::string(held, '|') + text) << held;
    }
    fmt::memory_buffer out;
    out.append(std::string(held, '|'));
    AppendFloatToStrF(out, -123'456'789'012'345'678.0L, ffCurrency, 18, 18, long_currency);
    EXPECT_EQ(std::string_view(out.data(), out.size()),
              std::string(held, '|') + "-units of account, counted in full 123,456,789,012,345,678.000000000000000000");
  }
  EXPECT_EQ(FloatToStrF(-123'456'789'012'345'678.0L, ffCurrency, 18, 18, long_currency),
            "-units of account, counted in full 123,456,789,012,345,678.000000000000000000");
}

TEST(NumberText, Masks) {
  const std::tuple<const char*, double, const char*> cases[] = {
      {"#,##0.00", -1'234'567.891, "-1.234.567,89"},
      {"#,##0.00", 0, "0,00"},
      {"#,##0.00", -0.001, "0,00"},
      {"#.##", 0.5, ",5"},
      {"0.##", 3, "3"},
      {"0.0#", 0.05, "0,05"},
      {".00", 12.5, "12,50"},
      {"000", 7.5, "008"},
      {"0.00'%;'", 5, "5,00%;"},
      {"00-00", 12'345, "123-45"},
      {"0.0;(0.0);nil", -2, "(2,0)"},
      {"0.0;(0.0);nil", 0.01, "nil"},
      {"0.0;;nil", -2, "-2,0"},
      {"0.00E+00", 12'345, "1,23E+04"},
      {"0.0E-0", 0.00999, "1,0E-2"},
      {"", 1.5, "1,5"},
  };
  for (const auto& [mask, value, text] : cases) EXPECT_EQ(FormatFloat(mask, value, c_Brazil), text) << mask;
}

TEST(NumberText, RunTimeFormats) {
  EXPECT_EQ(Format("%d %.3d %u %x %.8x 100%%", -5, -5, -1, 255, -2), "-5 -005 4294967295 FF FFFFFFFE 100%");
  EXPECT_EQ(Format("%1:s %0:s %s", "a", std::string("b")), "b a b");
  EXPECT_EQ(Format("[%4s][%-4.2s][%*d]", "ç", "ação", 3, 1), "[   ç][aç  ][  1]");
  EXPECT_EQ(Format(c_Brazil, "%f %n %g %m [%-10.0n]", 1.0, 1234.5, 0.25, Currency{12'345'000}, 1234.5),
            "1,00 1.234,50 0,25 R$ 1.234,50 [1.235     ]");
  EXPECT_THROW(Format("%d %d", 1), EConvertError);
  EXPECT_THROW(Format("%d", "text"), EConvertError);
  EXPECT_THROW(Format("%5", 1), EConvertError);
}

TEST(NumberText, ParsingIsStrict) {
  EXPECT_EQ(StrToInt(" -2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("+0x100000000"), 4'294'967'296);
  for (const char* bad : {"", "-", "--1", "1 ", "1.0", "2147483648", "$"}) EXPECT_EQ(StrToIntDef(bad, 9), 9) << bad;

  EXPECT_EQ(StrToFloat(" -1,5e+2 ", c_Brazil), -150);
  EXPECT_EQ(StrToFloat(".5"), 0.5);
  for (const char* bad : {"", ",", "1.5", "1,2,3", "nan", "inf", "1e999"}) {
    EXPECT_THROW(StrToFloat(bad, c_Brazil), EConvertError) << bad;
  }
}

TEST(Hashes, PublishedValues) {
  const auto sentence = AsBytes("Four score and seven years ago");
  EXPECT_EQ(static_cast<std::uint32_t>(Lookup3({})), 0xDEADBEEF);
  EXPECT_EQ(static_cast<std::uint32_t>(Lookup3(sentence)), 0x17770551U);
  EXPECT_EQ(static_cast<std::uint32_t>(Lookup3(sentence, 1)), 0xCD628161);
  EXPECT_EQ(Lookup3Text("A€", 7), Lookup3(TBytes{0x41, 0, 0xAC, 0x20}, 7));
  EXPECT_EQ(Fmix64(1), 0xB456BCFC34C2CB2C);
}

TEST(Compression, InflatesWithinItsLimitOnly) {
  const TBytes plain(100'000, 'x');
  const auto stream = Deflate(plain);
  EXPECT_EQ(Inflate(stream, plain.size()), plain);
  EXPECT_THROW(Inflate(stream, plain.size() - 1), EZDecompressionError);
  EXPECT_THROW(Inflate(TByteSpan(stream).first(stream.size() - 1)), EZDecompressionError);
  EXPECT_THROW(Inflate(AsBytes("not a stream")), EZDecompressionError);
  EXPECT_THROW(Inflate({}), EZDecompressionError);
  EXPECT_TRUE(Inflate(Deflate({})).empty());

  TBytes buffer(3);
  EXPECT_EQ(InflateInto(Deflate(AsBytes("abc")), buffer), 3U);
  EXPECT_EQ(AsChars(buffer), "abc");
  EXPECT_THROW(InflateInto(stream, buffer), EZDecompressionError);
}

TEST(Compression, InflatesWhatFitsAndSaysWhyTheRestDidNot) {
  const auto stream = Deflate(TBytes(100, 'x'));
  TBytes buffer(40);
  const TInflatedPart longer = InflatePartInto(stream, buffer);
  EXPECT_EQ(longer.nSize, 40U);
  EXPECT_FALSE(longer.strError.empty());
  EXPECT_EQ(AsChars(buffer), std::string(40, 'x'));

  TBytes room(200);
  const TInflatedPart whole = InflatePartInto(stream, room);
  EXPECT_EQ(whole.nSize, 100U);
  EXPECT_TRUE(whole.strError.empty());
  EXPECT_FALSE(InflatePartInto(AsBytes("not a stream"), room).strError.empty());
  EXPECT_FALSE(InflatePartInto(TByteSpan(stream).first(stream.size() - 1), room).strError.empty());
}

}  // namespace
}  // namespace velmar

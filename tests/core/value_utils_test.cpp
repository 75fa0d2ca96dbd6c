/*
 * Checks the core helpers for text, numbers, digests, coin colors, inverted files and log texts by
 * comparing their results with literal expected values. Most tests stand alone, while those on the
 * LanguageFormats fixture change the translator and format settings that the formatting functions
 * read, and its TearDown puts both back. In these tests UseLanguage alone already changes the
 * field order of the log dates, but Format and DateTimeToStr follow a new language once
 * SetLanguageFormatSettings has run. The later tests also go through the remembered date texts and
 * through the objects that keep a date or number for later output, so the order of taking,
 * switching language and formatting is what they test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "core/coin_colors.h"
#include "core/inverted_file.h"
#include "core/log_text.h"
#include "core/md5.h"
#include "core/number_utils.h"
#include "core/process_formats.h"
#include "core/text_utils.h"
#include "core/translator.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

TEST(Tokenizer, KeepsEmptyTokensButNotALastOne) {
  // The blank in front and the line end behind do not count, and the last ";" closes "b" instead
  // of opening a fourth token, so the count is 3 with the empty middle token included.
  TTokenizer tokens(" a;;b;\r\n", ";");
  EXPECT_EQ(tokens.GetItemCount(), 3);
  for (const char* token : {"a", "", "b"}) EXPECT_EQ(tokens.GetNextElement(), token);
  EXPECT_FALSE(tokens.HasElement());
  // Reading past the end gives the same empty text as a real empty token, so a loop has to ask
  // HasElement to tell them apart.
  EXPECT_EQ(tokens.GetNextElement(), "");

  // Reload makes an exhausted tokenizer usable again, and a text without the delimiter is one
  // token.
  tokens.Reload("whole", ";");
  EXPECT_EQ(tokens.GetNextElement(), "whole");
  EXPECT_EQ(TTokenizer(" ", ";").GetItemCount(), 0);
}

TEST(TextUtils, Validators) {
  // Each row runs one validator over texts it must accept and refuse. For the CPF 111444777 the
  // weighted sum 162 leaves 8 modulo 11, so the first check digit is 11 - 8 = 3, and the second
  // sum 204 leaves 6, which gives 5. The refused texts ending in 36 and 25 therefore each break a
  // different check digit.
  const struct {
    // A plain function pointer takes the named validators and also a lambda without captures,
    // which is how IsValidAssetID, with its second argument, fits into the table.
    bool (*accepts)(std::string_view);
    std::vector<const char*> good, bad;
  } cases[] = {
      {IsValidCPF,
       {"111.444.777-35", "111444777-35", "12345678909", "11111111111"},
       {"11144477736", "11144477725", "111.444.77735", ""}},
      {IsValidCNPJ, {"11.222.333/0001-81", "11222333/0001-81", "11222333000181"}, {"11222333000180", "11144477735"}},
      {IsNumberText, {"0", "0.5", "-12.50"}, {"", "-", "01", "1.", ".5", "-.5", "1.2.3", "1e3"}},
      {IsValidEmail, {"a@b.c"}, {"a@b", "@b.c"}},
      {[](std::string_view ticker) { return IsValidAssetID(ticker, 'B'); }, {"PETR4", "BTC/USD"}, {"", " ", "A_B"}},
  };
  for (const auto& [accepts, good, bad] : cases) {
    for (const char* text : good) EXPECT_TRUE(accepts(text)) << text;
    for (const char* text : bad) EXPECT_FALSE(accepts(text)) << text;
  }
  // The same ticker passes with 'B' in the table above, so the second argument is validated too.
  EXPECT_FALSE(IsValidAssetID("PETR4", '0'));
}

// Of every byte, a ticker takes the ASCII letters and digits and eleven signs, and no byte of a UTF-8 character.
TEST(TextUtils, ATickerTakesLettersDigitsAndElevenSigns) {
  std::string accepted;
  for (int code = 0; code < 256; ++code) {
    // The byte under test stands between two accepted characters, so it is neither first nor last,
    // and the braced list keeps code 0 as a character of the string instead of ending it.
    const std::string ticker{'A', static_cast<char>(code), '1'};
    if (AllCharsInSet(ticker)) accepted += static_cast<char>(code);
  }
  // Codes are tried in rising order, so the expected text must be in ASCII order as well.
  EXPECT_EQ(accepted, "!#$&*+-./0123456789:@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // An empty text has no character to refuse and passes here, although IsValidAssetID refuses it.
  EXPECT_TRUE(AllCharsInSet(""));
}

TEST(TextUtils, MaskingAndShortening) {
  // The length in characters decides how many stay visible at each end: 1 character comes back
  // whole, 2 and 4 show one, 5 and 8 show two, 9 shows three. "ação" has 4 characters in 6 bytes,
  // so counting bytes would show too many.
  EXPECT_EQ(MaskText("ç"), "ç");
  EXPECT_EQ(MaskText("ab"), "a***b");
  EXPECT_EQ(MaskText("ação"), "a***o");
  EXPECT_EQ(MaskText("12345"), "12***45");
  EXPECT_EQ(MaskText("12345678"), "12***78");
  EXPECT_EQ(MaskText("123456789"), "123***789");
  // The ñ passes unchanged while the other accented letters lose their marks.
  EXPECT_EQ(RemoveAccents("AÇÃO ñ é"), "ACAO ñ e");
  // The folder is dropped and the limit covers the extension: 6 characters of the name plus the 4
  // of ".pdf" make 10, with ó counted as one.
  EXPECT_EQ(ShortenFileName("/tmp/relatório.pdf", 10), "relató.pdf");
  EXPECT_EQ(ShortenFileName("/tmp/a.pdf", 10), "a.pdf");
  EXPECT_EQ(ShortenFileName("/tmp/my report.pdf", 20), "my report.pdf");
  // A limit of 0 turns shortening off, so even the folder stays.
  EXPECT_EQ(ShortenFileName("/tmp/relatório.pdf", 0), "/tmp/relatório.pdf");
  // The text is well within the limit, so it is the "|" that raises the exception.
  EXPECT_THROW(ShortenFileName("a|b", 10), EArgumentException);
}

TEST(TextUtils, JsonEscapeLeavesNothingThatEndsOrBreaksTheText) {
  // Outer blanks go, ç loses its cedilla, and both the CR LF pair and the lone CR become a single
  // \n escape.
  EXPECT_EQ(JsonEscapeText(" a\\\"ç\r\n\r\t\f "), R"(a\\\"c\n\n\t\f)");
  EXPECT_EQ(JsonEscapeText("“x”\x01y"), R"(\"x\"\u0001y)");
}

TEST(TextUtils, ListsAndByteRuns) {
  EXPECT_EQ(StringArrayToStr(std::vector<std::string>{"a", "b"}, true), R"(["a", "b"])");
  EXPECT_EQ(StringArrayToStr({}, true), "[]");
  // The separator follows the last number as well, but its closing blank is missing from the
  // result.
  EXPECT_EQ(IntArrayToStr(std::vector{1, -2}, ", "), "1, -2,");

  // Bytes 1 to 3 are a blank, 0xE7 and a blank: the single byte is read in the ANSI code page as ç
  // and the blanks around it are dropped.
  EXPECT_EQ(AnsiBytesToStr(AsBytes("x \xE7 y"), 1, 3), "ç");
  // The last index is 2, so the run reaches past the end and throws instead of giving a shorter
  // text.
  EXPECT_THROW(AnsiBytesToStr(AsBytes("abc"), 1, 3), EReadError);
  TBytes buffer(4, '.');
  // From offset 1 three bytes are free: ç takes two and "a" one, so "b" is left out. The result
  // counts the bytes written, and the byte before the offset keeps its dot.
  EXPECT_EQ(StrToUTF8Buffer("çab", buffer, 1), 3U);
  EXPECT_EQ(UTF8BufferToStr(buffer, 0, 4), ".ça");
  // Only whole characters go in: ç takes two bytes and does not fit in the one left after "a".
  TBytes small(3, '.');
  EXPECT_EQ(StrToUTF8Buffer("açb", small, 1), 1U);
  EXPECT_EQ(UTF8BufferToStr(small, 0, 3), ".a.");
}

TEST(TextUtils, CutsFallBetweenCharacters) {
  // One limit is given to both functions, so each row also shows where counting bytes and counting
  // units part ways.
  struct TCase {
    std::string_view text;
    std::size_t limit;
    std::size_t byBytes;  // the bytes kept with `limit` bytes
    std::size_t byUnits;  // the bytes kept with `limit` UTF-16 units
  };
  // "€" is 3 bytes and 1 unit; "𝄞" is 4 bytes and a surrogate pair.
  for (const TCase& c : std::initializer_list<TCase>{
           {"abc", 5, 3, 3},
           {"abc", 2, 2, 2},
           {"a€b", 2, 1, 4},
           {"a€b", 3, 1, 5},
           {"a€b", 4, 4, 5},
           {"a𝄞b", 2, 1, 1},
           {"a𝄞b", 3, 1, 5},
           {"a𝄞b", 4, 1, 6},
           {"a𝄞b", 5, 5, 6},
           {"𝄞", 1, 0, 0},
           {"", 3, 0, 0},
       }) {
    EXPECT_EQ(Utf8FitBytes(c.text, c.limit), c.byBytes) << c.text << " " << c.limit;
    // The limit is in UTF-16 units but the result is still in bytes: for "a𝄞b" a limit of 3 covers
    // "a" and the pair, which is 1 + 4 = 5 bytes, while a limit of 2 would split the pair and
    // keeps 1.
    EXPECT_EQ(Utf8FitUnits(c.text, c.limit), c.byUnits) << c.text << " " << c.limit;
  }
}

TEST(NumberUtils, Texts) {
  EXPECT_EQ(FormatAbbreviatedNumber(1, 1'234'567), "1.2M");
  EXPECT_EQ(FormatAbbreviatedNumber(0, 999), "999");
  // Digits beyond the requested decimals are cut toward zero: 2.9 thousand gives 2, not 3.
  EXPECT_EQ(FormatAbbreviatedNumber(0, -2'900), "-2k");
  // Beyond the T suffix the number itself grows and gets thousands separators.
  EXPECT_EQ(FormatAbbreviatedNumber(0, 5e15), "5,000T");
  EXPECT_EQ(FormatAbbreviatedNumber(0, 1'000), "1k");
  EXPECT_EQ(FormatAbbreviatedNumber(2, 2.5e9), "2.50B");
  EXPECT_EQ(CountDecimalDigits(0.125), 3);
  EXPECT_EQ(CountDecimalDigits(100), 0);
}

TEST(NumberUtils, SafeAddStopsAtTheEndsOfInt64) {
  constexpr std::int64_t nMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t nMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(SafeAdd(40, 2), 42);
  EXPECT_EQ(SafeAdd(nMax - 1, 1), nMax);
  // The exact sum would be 4 above the maximum, so the result stops there instead of wrapping to a
  // negative number.
  EXPECT_EQ(SafeAdd(nMax - 1, 5), nMax);
  EXPECT_EQ(SafeAdd(nMax, nMax), nMax);
  EXPECT_EQ(SafeAdd(nMin, -1), nMin);
  // A value already at the end is not stuck there, and adding the opposite sign moves it back.
  EXPECT_EQ(SafeAdd(nMax, -1), nMax - 1);
}

TEST(NumberUtils, Arithmetic) {
  EXPECT_EQ(CompareValueRelative(1, 1 + 1e-13), 0);
  // A NaN gives 0, the answer for equal values, even with no tolerance, so a caller that must
  // notice a NaN has to test for it separately.
  EXPECT_EQ(CompareValueAbsolute(1, NaN, 0), 0);
  // With -2 digits a difference of 0.02 counts, while the 0.005 further down does not.
  EXPECT_FALSE(SameValueDigits(-2, 1, 1.02));
  // There is nothing to divide by when the start is 0, so the result is 100 with the sign of the
  // new value, or 0 if that is 0 too.
  EXPECT_EQ(PercentChange(0, -5), -100);
  EXPECT_EQ(PercentChange(0, 0), 0);
  EXPECT_EQ(PercentChange(0, 3), 100);
  EXPECT_EQ(std::tuple(CompareValueAbsolute(2, 1, 0.5), CompareValueAbsolute(1, 2, 0.5)), std::tuple(1, -1));
  // A difference of exactly the tolerance still counts as equal.
  EXPECT_EQ(CompareValueAbsolute(1.5, 1, 0.5), 0);
  EXPECT_TRUE(SameValueDigits(-2, 1, 1.005));
  EXPECT_EQ(std::tuple(CompareValueRelative(2, 1), CompareValueRelative(1, 2)), std::tuple(1, -1));
  EXPECT_NEAR(NormalCDF(1.96), 0.9750021, 2e-7);
  EXPECT_EQ(NormalCDF(0), 0.5);
  EXPECT_NEAR(NormalCDF(0.5), 0.6914625, 2e-7);
  // The change is measured against the size of the start: from -10 to -5 is +5 over 10, so a rise
  // from a negative value stays positive.
  EXPECT_EQ(PercentChange(-10, -5), 50);
  // Flooring goes toward minus infinity, so -0.75 gives -1 and not -0.5.
  EXPECT_EQ(FloorToMultiple(-0.75, 0.5), -1);
  // 1.25 is 2.5 steps of 0.5, and the tie goes to the even 2, which gives 1.
  EXPECT_EQ(RoundToMultiple(1.25, 0.5), 1);
  EXPECT_NEAR(NormalCDF(-1.96), 0.0249979, 2e-7);

  // Ties round to even, so 2.5 gives 2 and -3.5 gives -4. The third value is the largest double
  // below 2^63, which is 2^63 - 1024 and still fits. A NaN counts as too large, and -2^63 is
  // reported as -1 although the result equals it exactly.
  const std::tuple<double, std::int64_t, int> saturated[] = {{2.5, 2, 0},
                                                             {-3.5, -4, 0},
                                                             {0x1.fffffffffffffp62, 0x7FFFFFFFFFFFFC00, 0},
                                                             {0x1p63, INT64_MAX, 1},
                                                             {NaN, INT64_MAX, 1},
                                                             {-0x1p63, INT64_MIN, -1},
                                                             {-Infinity, INT64_MIN, -1}};
  for (const auto& [value, result, direction] : saturated) {
    // The start value 9 is none of the expected directions, so the check fails if the function
    // leaves the variable untouched when nothing overflows.
    int overflow = 9;
    EXPECT_EQ(DoubleToInt64Saturated(overflow, value), result);
    EXPECT_EQ(overflow, direction);
  }
}

TEST(NumberUtils, ExtremesNameTheFirstRecordThatHoldsThem) {
  const double bars[][2] = {{5, 3}, {9, 4}, {9, 1}, {2, 1}};
  // Records are two doubles, 16 bytes, with fields at offsets 0 and 8. The 9 stands in records 1
  // and 2 and the 1 in records 2 and 3, and the lower index is reported for both.
  const auto found = FindMaxMinInRange(RecordBytes(bars), 16, 8, 0).value();
  EXPECT_EQ(std::tuple(found.dMax, found.nMaxIndex, found.dMin, found.nMinIndex), std::tuple(9, 1, 1, 2));
  // Without records there is no extreme, so the optional comes back empty.
  EXPECT_FALSE(FindMaxMinInRange({}, 16, 8, 0));
  // Both extremes are in record 0, which catches a search that reports an index only after a later
  // record has replaced the first.
  const double falling[][2] = {{9, 1}, {5, 3}};
  const auto first = FindMaxMinInRange(RecordBytes(falling), 16, 8, 0).value();
  EXPECT_EQ(std::tuple(first.dMax, first.nMaxIndex, first.dMin, first.nMinIndex), std::tuple(9, 0, 1, 0));

  // A NaN is an extreme of its own, which no later number replaces.
  const double gap[][2] = {{5, 3}, {NaN, NaN}, {9, 1}, {2, 0}};
  const auto withGap = FindMaxMinInRange(RecordBytes(gap), 16, 8, 0).value();
  // A NaN equals nothing, itself included, so it is checked with isnan and only the indexes are
  // compared as a tuple.
  EXPECT_TRUE(std::isnan(withGap.dMax) && std::isnan(withGap.dMin));
  EXPECT_EQ(std::tuple(withGap.nMaxIndex, withGap.nMinIndex), std::tuple(1, 1));
}

TEST(CoinColors, TheEarliestListedSymbolWins) {
  EXPECT_EQ(GetCriptoCoinColor("USD/WBTC"), 0x0093F9U);
  EXPECT_EQ(GetCriptoCoinColor("INR"), 0x309AFFU);
  EXPECT_EQ(GetCriptoCoinColor("btc"), 0xC4C0BCU);
}

TEST(Md5, TextForms) {
  TMD5 md5;
  md5.Update("dropped");
  // Init discards what Update has taken, so the digest below is that of no input.
  md5.Init();
  EXPECT_EQ(md5.AsString(), "D41D8CD98F00B204E9800998ECF8427E");
  // Taking the text form leaves the object usable: "abc" is added without another Init.
  md5.Update("abc");
  // The groups follow the digest's byte order as it stands, without the swapping of the first
  // three that a little-endian GUID layout would bring.
  EXPECT_EQ(md5.AsGUID(), "{90015098-3CD2-4FB0-D696-3F7D28E17F72}");
  // The text is hashed in its ANSI form, where € is the single byte 0x80, and not as its three
  // UTF-8 bytes.
  EXPECT_EQ(GetMD5Text("€"), HexDigest(THashAlgorithm::haMD5, "\x80"));
  EXPECT_EQ(GetMD5Text("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(GetMD5TextUpper("€"), BytesToHex(Digest(THashAlgorithm::haMD5, "\x80")));
}

TEST(InvertedFile, RoundTripAndFailures) {
  const TTempDataFolder folder;
  const TLogCapture log;
  const auto path = folder.Path("list");
  // A file that does not exist yet gives an empty text and a log line, not an exception, so the
  // result alone does not tell a failed read from an empty text.
  EXPECT_EQ(DecryptStringFromFile(path), "");
  EXPECT_TRUE(log.Contains("DecryptStringFromFile: Error reading bytes from file " + path + ". E="));

  EXPECT_TRUE(EncryptStringToFile(path, "Aç"));
  // Each UTF-8 byte is stored with its bits inverted, as 0x41 for "A" becomes 0xBE, and nothing is
  // added around them: three bytes in, three bytes out.
  EXPECT_EQ(ReadFileBytes(path), (TBytes{0xBE, 0x3C, 0x58}));
  EXPECT_EQ(DecryptStringFromFile(path), "Aç");

  // The path goes through a regular file as if it were a folder, which makes the write fail
  // without depending on permissions.
  EXPECT_FALSE(EncryptStringToFile(path + "/below", "x"));
  EXPECT_TRUE(log.Contains("EncryptStringToFile: Error writing bytes to file + " + path + "/below. E="));
}

class LanguageFormats : public testing::Test {
  // The settings and the translator outlive a test, so they are reset here, which also happens
  // after a failed expectation.
  void TearDown() override {
    SetFormatSettings({});
    ReleaseTranslator();
  }
};

TEST_F(LanguageFormats, TheLanguageReplacesTheFixedSettings) {
  // A lambda, so that each call formats anew under the settings in force at that moment.
  const auto sample = [] { return Format("%n %s", 1'234.5, DateTimeToStr(EncodeDateTime(2020, 3, 5, 13, 4, 9, 0))); };
  UseLanguage(TVelmarLanguage::EN_US);
  SetFixedFormatSettings();
  // The fixed settings write the day first and a decimal comma although the language is English.
  EXPECT_EQ(sample(), "1.234,50 05/03/2020 13:04:09");
  // This function keeps the decimal point and no grouping, whatever the settings in force say.
  EXPECT_EQ(FloatToStrFFixed(15, 2, 1'234.5), "1234.50");
  SetLanguageFormatSettings();
  EXPECT_EQ(sample(), "1,234.50 03/05/2020 13:04:09");
  UseLanguage(TVelmarLanguage::ES_ES);
  SetLanguageFormatSettings();
  EXPECT_EQ(sample(), "1.234,50 05/03/2020 13:04:09");
}

TEST_F(LanguageFormats, LogDates) {
  UseLanguage(TVelmarLanguage::PT_BR);
  // Values count days from 30/12/1899, so 25,570 is 2 January 1970 and .75 is 18:00. The plain
  // form leaves out the clock at midnight, the other one writes it. Zero and the values that read
  // as 01/01/1001 or 01/01/1002 get a fixed date without a clock in both forms: 0.5 is not written
  // as noon of day 0.
  const std::tuple<TDateTime, const char*, const char*> cases[] = {
      {25'570, "02/01/1970", "02/01/1970 00:00:00.000"},
      {25'570.75, "02/01/1970 18:00:00", "02/01/1970 18:00:00.000"},
      {NaN, "NAN", "30/12/1899"},
      {0, "30/12/1899", "30/12/1899"},
      {-35'560, "01/01/1001", "01/01/1001"},
      {0.5, "01/01/1002", "01/01/1002"},
      {116'335, "01/01/1002", "01/01/1002"},
  };
  for (const auto& [value, plain, with_milliseconds] : cases) {
    EXPECT_EQ(DateTimeToLogStr(value), plain);
    EXPECT_EQ(DateTimeMsToLogStr(value), with_milliseconds);
  }
  // Another language, another order of the fields, though the same thread formatted dates before.
  UseLanguage(TVelmarLanguage::EN_US);
  EXPECT_EQ(DateTimeToLogStr(25'570), "01/02/1970");
  EXPECT_EQ(DateTimeToLogStr(25'570.75), "01/02/1970 18:00:00");
  EXPECT_EQ(DateTimeMsToLogStr(25'570), "01/02/1970 00:00:00.000");
}

// A date's clock is written apart from its day: dates of several days in turn, a time that rounds up to the next
// midnight, and the settings' time separator, also none.
TEST_F(LanguageFormats, LogDatesShowEachDayWithItsOwnClock) {
  UseLanguage(TVelmarLanguage::PT_BR);
  constexpr TDateTime c_dtAfternoon = 25'570 + (13 * 3'600'000 + 4 * 60'000 + 9 * 1'000 + 7) / 86'400'000.0;
  // The clock is rounded to the millisecond before the day is settled: 0.999'999'995 is 0.432 ms
  // short of midnight and moves to the next day, while 0.999'999'99 is 0.864 ms short and stays at
  // 23:59:59.999. One millisecond past midnight still shows a clock in the plain form, though it
  // reads 00:00:00.
  const std::tuple<TDateTime, const char*, const char*> cases[] = {
      {c_dtAfternoon, "02/01/1970 13:04:09", "02/01/1970 13:04:09.007"},
      {25'571.25, "03/01/1970 06:00:00", "03/01/1970 06:00:00.000"},
      {25'570.75, "02/01/1970 18:00:00", "02/01/1970 18:00:00.000"},
      {25'570 + 0.999'999'995, "03/01/1970 00:00:00", "03/01/1970 00:00:00.000"},
      {25'570 + 0.999'999'99, "02/01/1970 23:59:59", "02/01/1970 23:59:59.999"},
      {25'570 + 1 / 86'400'000.0, "02/01/1970 00:00:00", "02/01/1970 00:00:00.001"},
      {25'600, "01/02/1970", "01/02/1970 00:00:00.000"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [value, plain, withMs] : cases) {
      EXPECT_EQ(DateTimeToLogStr(value), plain) << round;
      EXPECT_EQ(fmt::format("{}|{}", TLogDate::WithMs(value), TLogDate::Of(value)), fmt::format("{}|{}", withMs, plain))
          << round;
    }
  }
  TFormatSettings dots = FormatSettings();
  dots.TimeSeparator = '.';
  SetFormatSettings(dots);
  EXPECT_EQ(DateTimeMsToLogStr(c_dtAfternoon), "02/01/1970 13.04.09.007");
  TFormatSettings none = FormatSettings();
  // A zero separator means none at all, so the fields run together, while the point before the
  // milliseconds stays.
  none.TimeSeparator = 0;
  SetFormatSettings(none);
  EXPECT_EQ(DateTimeMsToLogStr(c_dtAfternoon), "02/01/1970 130409.007");
  EXPECT_EQ(DateTimeToLogStr(25'571.25), "03/01/1970 060000");
  SetFormatSettings({});
  UseLanguage(TVelmarLanguage::EN_US);
  EXPECT_EQ(DateTimeMsToLogStr(c_dtAfternoon), "01/02/1970 13:04:09.007");
  EXPECT_EQ(DateTimeToLogStr(25'571.25), "01/03/1970 06:00:00");
}

// A thread remembers the texts of its last few dates: more dates than it keeps, in turn and back again, read each as
// its own, also through a line's formatting, and a remembered date under other settings reads as those give it.
TEST_F(LanguageFormats, RememberedDateTextsAreEachTheirOwn) {
  UseLanguage(TVelmarLanguage::PT_BR);
  const std::pair<TDateTime, const char*> dates[] = {
      {25'570, "02/01/1970"},
      {25'571, "03/01/1970"},
      {25'572.5, "04/01/1970 12:00:00"},
      {25'600, "01/02/1970"},
      {25'600.25, "01/02/1970 06:00:00"},
      {25'569, "01/01/1970"},
      {25'601, "02/02/1970"},
      {25'602, "03/02/1970"},
      {25'603.75, "04/02/1970 18:00:00"},
      {25'604, "05/02/1970"},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& [value, text] : dates) {
      EXPECT_EQ(DateTimeToLogStr(value), text) << round;
      // The first date is read again beside each other one, so it keeps returning between dates
      // that may have taken its place.
      EXPECT_EQ(fmt::format("{}|{}", TLogDate::Of(value), TLogDate::Of(dates[0].first)),
                std::string(text) + "|02/01/1970")
          << round;
    }
  }
  // The language stays and just the separator changes, so a text remembered with slashes must not
  // be given back.
  TFormatSettings dashes = FormatSettings();
  dashes.DateSeparator = '-';
  SetFormatSettings(dashes);
  EXPECT_EQ(DateTimeToLogStr(25'570), "02-01-1970");
  EXPECT_EQ(fmt::format("{}", TLogDate::Of(25'600.25)), "01-02-1970 06:00:00");
  SetFormatSettings({});
  EXPECT_EQ(DateTimeToLogStr(25'570), "02/01/1970");
}

// DateTimeToStr's texts are remembered beside the masks' and each date reads in its own way: the same dates kept for
// both, more than a thread remembers, in turn and back again.
TEST_F(LanguageFormats, RememberedDateTimeTextsAreApartFromTheMasks) {
  UseLanguage(TVelmarLanguage::PT_BR);
  SetLanguageFormatSettings();
  const std::tuple<TDateTime, const char*, const char*> dates[] = {
      {25'570, "02/01/1970", "02/01/1970 00:00:00.000"},
      {25'572.5, "04/01/1970 12:00:00", "04/01/1970 12:00:00.000"},
      {25'600.25, "01/02/1970 06:00:00", "01/02/1970 06:00:00.000"},
      {25'601, "02/02/1970", "02/02/1970 00:00:00.000"},
      {25'603.75, "04/02/1970 18:00:00", "04/02/1970 18:00:00.000"},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& [value, text, withMs] : dates) {
      // The same value is asked for in one form, the other and the first again, so a text
      // remembered by value alone would show up in the wrong place.
      EXPECT_EQ(fmt::format("{}|{}|{}", TLogDateTime(value), TLogDate::WithMs(value), TLogDateTime(value)),
                fmt::format("{}|{}|{}", text, withMs, text))
          << round;
      EXPECT_EQ(TLogDateTime(value).Text(), text);
    }
  }
}

// What a log line keeps for its writer reads as the date and number did when the line was written, whatever the
// language and the settings are by the time the writer formats it.
TEST_F(LanguageFormats, KeptDatesAndNumbersReadAsWhenTheyWereTaken) {
  UseLanguage(TVelmarLanguage::EN_US);
  SetLanguageFormatSettings();
  const TLogDate date = TLogDate::Of(25'570.75), zero = TLogDate::WithMs(0), precise = TLogDate::WithMs(25'570);
  // Currency holds ten-thousandths as an integer, so -12,345 stands for -1.2345.
  const TLogNumber number(1'234.5), amount(Currency{-12'345});
  const TLogNumber grouped(1'234.5, TFloatFormat::ffNumber, 18, 2), fixed(-0.5, TFloatFormat::ffFixed, 18, 2);
  UseLanguage(TVelmarLanguage::ES_ES);
  SetLanguageFormatSettings();
  EXPECT_EQ(fmt::format("{} | {} | {} | {} | {}", date, zero, precise, number, amount),
            "01/02/1970 18:00:00 | 30/12/1899 | 01/02/1970 00:00:00.000 | 1234.5 | -1.2345");
  EXPECT_EQ(fmt::format("{} | {}", grouped, fixed), "1,234.50 | -0.50");
  // Objects made after the switch use the Spanish settings, which shows that the texts above came
  // from the moment of taking and not from a setting that never changed.
  EXPECT_EQ(fmt::format("{} {}", TLogNumber(1'234.5), TLogDate::Of(25'570)), "1234,5 02/01/1970");
}

// A kept number appended to a line reads as its text does, in each of its kinds and in the settings of when it was
// taken, behind what the line holds, where the line's room ends and past it.
TEST_F(LanguageFormats, AKeptNumberAppendedToALineReadsAsItsText) {
  UseLanguage(TVelmarLanguage::EN_US);
  SetLanguageFormatSettings();
  const std::pair<TLogNumber, std::string_view> cases[] = {
      {TLogNumber(1'234.5), "1234.5"},
      {TLogNumber(0.0), "0"},
      {TLogNumber(-0.125), "-0.125"},
      {TLogNumber(Currency{-12'345}), "-1.2345"},
      {TLogNumber(Currency{10'000}), "1"},
      {TLogNumber(Currency{123'456'789}), "12345.6789"},
      {TLogNumber(1'234.5, TFloatFormat::ffNumber, 18, 2), "1,234.50"},
      {TLogNumber(-1'234'567.891, TFloatFormat::ffNumber, 18, 2), "-1,234,567.89"},
      {TLogNumber(-0.5, TFloatFormat::ffFixed, 18, 2), "-0.50"},
      {TLogNumber(42.0, TFloatFormat::ffFixed, 18, 0), "42"},
      {TLogNumber(0.5, TFloatFormat::ffFixed, 18, 3), "0.500"},
  };
  UseLanguage(TVelmarLanguage::ES_ES);
  SetLanguageFormatSettings();
  // As long as the room a new buffer has before it must grow, so the offsets below can be set
  // around that border.
  const std::string pad(fmt::memory_buffer().capacity(), '.');
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(number.Text(), text);
    // With 12 bytes left "12345.6789" fits and "-1,234,567.89", at 13, does not. With 3 left just
    // the shortest texts fit, with none left the append itself must grow the buffer, and the last
    // case has grown it already.
    for (const std::size_t before : {std::size_t{0}, pad.size() - 12, pad.size() - 3, pad.size(), pad.size() + 1}) {
      fmt::memory_buffer line;
      line.append(std::string_view(pad.data(), std::min(before, pad.size())));
      // The pad is one short for the last case, so this extra character pushes the line past its
      // first room.
      if (before > pad.size()) line.push_back('|');
      number.AppendTo(line);
      const std::string ahead = before > pad.size() ? pad + "|" : pad.substr(0, before);
      EXPECT_EQ(fmt::to_string(line), ahead + std::string(text)) << text << " " << before;
    }
  }
  // Taken after the switch to Spanish, so this one has the point for thousands and the comma for
  // decimals.
  const TLogNumber grouped(1'234.5, TFloatFormat::ffNumber, 18, 2);
  fmt::memory_buffer line;
  grouped.AppendTo(line);
  EXPECT_EQ(fmt::to_string(line), "1.234,50");
}

TEST_F(LanguageFormats, KeptDateTimesReadAsDateTimeToStrWroteThemWhenTaken) {
  UseLanguage(TVelmarLanguage::EN_US);
  SetLanguageFormatSettings();
  // Both are taken under the English settings, and the one at midnight must read without a clock.
  const TLogDateTime evening(25'570.75), midnight(25'570);
  UseLanguage(TVelmarLanguage::ES_ES);
  SetLanguageFormatSettings();
  EXPECT_EQ(fmt::format("{} | {}", evening, midnight), "01/02/1970 18:00:00 | 01/02/1970");
  EXPECT_EQ(fmt::format("{}", TLogDateTime(25'570.75)), "02/01/1970 18:00:00");
}

}  // namespace
}  // namespace velmar

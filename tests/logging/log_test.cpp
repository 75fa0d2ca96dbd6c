#include "logging/log.h"
#include "logging/performance_log.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/enum_names.h"
#include "core/guarded.h"
#include "core/log_name.h"
#include "logging/log_sink.h"
#include "logging/silent_error.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "support/format_settings_scope.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;
using enum PerformanceLogType;
using testing::ElementsAre;

struct TCounted {
  int& nFormatted;
};

// Shown as its name, which it owns: by the writer itself in a plain field, and by its formatter in any other.
struct TShownName {
  using TLogByValue = void;
  using TLogPlainText = void;
  std::string strName;
  std::string_view View() const { return strName; }
};

// The same as a text that it makes.
struct TMadeName {
  using TLogByValue = void;
  using TLogPlainText = void;
  int nNumber;
  std::string Text() const { return "N" + std::to_string(nNumber); }
};

// The same as what it appends to the line itself.
struct TAppendedName {
  using TLogByValue = void;
  using TLogPlainText = void;
  int nNumber;
  std::string Text() const { return "A" + std::to_string(nNumber); }
  void AppendTo(fmt::memory_buffer& line) const { fmt::format_to(fmt::appender(line), "A{}", nNumber); }
};

enum class TColour : std::uint8_t { Red, Green, Blue };
enum class TShape : std::int64_t { Round = -1, Square = 1 };

std::string ColourName(TColour colour) {
  return colour == TColour::Red ? "Red" : colour == TColour::Green ? "Green" : "Colour" + std::to_string(Ord(colour));
}
// The same names from a function of each test's own, which counts its calls: a name once made is kept for the
// process, so that a function which an earlier test of the same process used would make fewer.
template <int Test>
int g_nColourNamings = 0;
template <int Test>
std::string CountedColourName(TColour colour) {
  ++g_nColourNamings<Test>;
  return ColourName(colour);
}
std::string ColourCode(TColour colour) { return "c" + std::to_string(Ord(colour)); }
std::string ShapeName(TShape shape) { return shape == TShape::Round ? "Round" : "Square"; }

}  // namespace
}  // namespace velmar

template <>
struct fmt::formatter<velmar::TCounted> : fmt::formatter<int> {
  auto format(const velmar::TCounted& value, format_context& context) const {
    return fmt::formatter<int>::format(++value.nFormatted, context);
  }
};

template <>
struct fmt::formatter<velmar::TShownName> : fmt::formatter<std::string_view> {
  auto format(const velmar::TShownName& name, format_context& context) const {
    return fmt::formatter<std::string_view>::format(name.View(), context);
  }
};

template <>
struct fmt::formatter<velmar::TAppendedName> : fmt::formatter<std::string_view> {
  auto format(const velmar::TAppendedName& name, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(name.Text(), context);
  }
};

template <>
struct fmt::formatter<velmar::TMadeName> : fmt::formatter<std::string_view> {
  auto format(const velmar::TMadeName& name, format_context& context) const {
    return fmt::formatter<std::string_view>::format(name.Text(), context);
  }
};

namespace velmar {
namespace {

TEST(Log, TagsTheTextAndTakesALoneArgumentLiterally) {
  TLogCapture log;
  AppendLogError("x");
  AppendLogTest("x");
  AppendLogRoteamento("Id={} Ticker={}", 7, "PETR4");
  AppendLog(std::string("{not a format}"));
  EXPECT_THAT(log.Lines(), ElementsAre("#Log#Error       x", "#Log#Test       x", "#Log#Roteamento  Id=7 Ticker=PETR4",
                                       "{not a format}"));
}

// Every tag is 17 characters but that of the test lines; the untagged front-ends give the text alone.
TEST(Log, EachFrontEndPutsItsTagInFront) {
  const std::pair<const TLogCategory*, std::string_view> cases[] = {{&AppendLogLanguage, "#Log#Language    "},
                                                                    {&AppendLogAnalise, "#Log#Analise     "},
                                                                    {&AppendLogProfile, "#Log#Profile     "},
                                                                    {&AppendLogChat, "#Log#Chat        "},
                                                                    {&AppendLogStgStore, "#Log#StgStore    "},
                                                                    {&AppendLogNotify, "#Log#Notify      "},
                                                                    {&AppendLogRTD, "#Log#RTD         "},
                                                                    {&AppendLogRoteamento, "#Log#Roteamento  "},
                                                                    {&AppendLogRotOptional, "#Log#RotOptional "},
                                                                    {&AppendLogVelmar, "#Log#Velmar      "},
                                                                    {&AppendLogCalc, "#Log#Calc        "},
                                                                    {&AppendLogDLL, "#Log#DLL         "},
                                                                    {&AppendLogUpdater, "#Log#Updater     "},
                                                                    {&AppendLogApi, "#Log#Api         "},
                                                                    {&AppendLogWarning, "#Log#Warning     "},
                                                                    {&AppendLogError, "#Log#Error       "},
                                                                    {&AppendLogAlgoritmos, "#Log#Algoritmos  "},
                                                                    {&AppendLogActivity, "#Log#Activity    "},
                                                                    {&AppendLogTest, "#Log#Test       "},
                                                                    {&AppendLogComponents, "#Log#Components  "},
                                                                    {&AppendLogCompError, "#Log#CompError   "},
                                                                    {&AppendLog, ""},
                                                                    {&AppendLogMessages, ""},
                                                                    {&AppendLogComponentsMessage, ""}};
  for (const auto& [category, tag] : cases) {
    TLogCapture log;
    (*category)("x");
    (*category)("{} {}", "y", 1);
    EXPECT_THAT(log.Lines(), ElementsAre(std::string(tag) + "x", std::string(tag) + "y 1")) << tag;
  }
}

// The area's tag, padded to 17 characters; the market-data and replay areas carry the connection.
TEST(Log, TimingLinesAreTaggedByTheirArea) {
  const struct {
    PerformanceLogType area;
    int nConnection;
    const char* tag;
  } cases[] = {{pltZephel, 4, "#Per#Zephel4     "},
               {pltZephel, c_nAllConnections, "#Per#ZephelAll   "},
               {pltKrovan, 4, "#Per#Krovan      "},
               {pltInfo, 4, "#Per#Info        "},
               {pltCalc, 4, "#Per#Calc        "},
               {pltVelmar, 4, "#Per#Main        "},
               {pltRoteamento, 4, "#Per#Roteamento  "},
               {pltChecksum, 4, "#Per#Checksum    "},
               {pltFiles, 4, "#Per#Files       "},
               {pltChat, 4, "#Per#Chat        "},
               {pltThreads, 4, "#Per#Threads     "},
               {pltNotify, 4, "#Per#Notify      "},
               {pltZephelReplay, 4, "#Per#Replay4     "},
               {pltZephelReplay, c_nAllConnections, "#Per#ReplayAll   "},
               {pltZephelRT, 4, "#Per#Unmapped    "},
               {pltUnknown, 4, "#Per#Unknown     "},
               {pltCount, 4, "#Per#Unmapped    "},
               {pltException, 4, "#Per#Exception   "},
               {PerformanceLogType{40}, 4, "#Per#Unmapped    "}};
  for (const auto& [area, connection, tag] : cases) {
    TLogCapture log;
    AppendLogPerformance("A", area, 0, {.nConnection = connection});
    EXPECT_THAT(log.Lines(), ElementsAre(std::string(tag) + "A")) << tag;
  }
  EXPECT_EQ(PerformanceLogTypeToStr(pltZephelReplay), "ZephelReplay");
  EXPECT_EQ(PerformanceLogTypeToStr(pltException), "Exception");
  EXPECT_EQ(PerformanceLogTypeToStr(PerformanceLogType{40}), "40");
}

TEST(Log, NamesTheKindsOfReport) {
  const std::pair<TExceptionType, const char*> cases[] = {
      {TExceptionType::etException, "Exception"}, {TExceptionType::etCriticalException, "Critical Exception"},
      {TExceptionType::etFeedback, "Feedback"},   {TExceptionType::etBugReport, "Bug report"},
      {TExceptionType::etInfo, "Unknown"},        {TExceptionType{9}, "Unknown"}};
  for (const auto& [kind, name] : cases) EXPECT_EQ(ExceptionReportKindToStr(kind), name);
}

TEST(Log, BuildsNoTextThatWillNotBeWritten) {
  int formatted = 0;
  AppendLogError("{}", TCounted{formatted});

  TLogCapture log;
  g_bOptionalRoutingLog = false;
  AppendLogRotOptional("{}", TCounted{formatted});
  g_bOptionalRoutingLog = true;
  AppendLogRotOptional("{}", TCounted{formatted});
  EXPECT_THAT(log.Lines(), ElementsAre("#Log#RotOptional 1"));
}

TEST(Log, ServerTagsFollowTheKind) {
  TLogCapture log;
  const BrivantoServiceType unlisted{7};
  AppendLogServerError("a", nstZephel, 3);
  AppendLogServerError("b", nstZephelReplay, c_nAllConnections);
  AppendLogServerError("c", nstZephel, 1234567);
  AppendLogServerError("dropped", nstUnknown);
  AppendLogServerError("dropped", unlisted);
  AppendLogConnection("d", nstKrovan, 5);
  AppendLogConnection("e", nstUnknown);
  AppendLogConnection("dropped", unlisted);
  AppendLogServerException("Read", EReadError("short"), nstInfo);
  AppendLogServerException("Read", EReadError("short"), unlisted);
  AppendLogResponseTime("f", nstInfo, 0, 2'500, 3'500);
  EXPECT_THAT(log.Lines(),
              ElementsAre("#Error#Zephel3   a", "#Error#ReplayAll b", "#Error#Zephel1234567c", "#Con#Krovan      d",
                          "#Con#Unknown     e", "#Error#Info      Read: [EReadError] | Message=\"short\"",
                          "Read: [EReadError] | Message=\"short\"",
                          "#Per#Info        f | ResponseTime=2 (us) CreationTime=4 (us)"));
}

TEST(Log, TimingLinesMarkSlowSamples) {
  TLogCapture log;
  AppendLogPerformance("A |", pltCalc, 1'234'567);
  AppendLogPerformance("A", pltVelmar, 500'000'000);
  AppendLogPerformance("A", pltZephel, 600'000'000, {.nConnection = 2});
  AppendLogPerformance("A", pltZephelRT, 600'000'000, {.bAggregated = true, .bExceeded = false});
  AppendLogPerformance("A", pltFiles, 600'000'000, {.bExceeded = false});
  AppendLogPerformance("A\r\nB", pltException, 1'000);
  AppendLogPerformance("A", pltThreads, 0);
  AppendLogComponentsPerformance("A", 600'000'000);
  AppendLogDownload("A", 600'000'000);
  EXPECT_THAT(log.Lines(),
              ElementsAre("#Per#Calc        A | Time=1,235 (us)", "#Per#Main        A | Time=500,000 (us)",
                          "#Per#Zephel2     A | Time=600,000 (us) (EXCEEDED)",
                          "#Per#Unmapped    A | Time=600,000 (us) (AGGREGATED)",
                          "#Per#Files       A | Time=600,000 (us)", "#Per#Exception   A | Time=1 (us)\r\nB",
                          "#Per#Threads     A", "#Per#Components  A Time=600,000 (EXCEEDED)",
                          "#Serv#Download   A Time=600,000 (us) (DOWNLOAD DELAY)"));
  EXPECT_EQ(PerformanceLogTypeToStr(pltVelmar), "Velmar");
}

// The time goes at the end of the text's first line, which only "\r\n" ends: a lone '\r' or '\n' stays in the line.
TEST(Log, TimingLinesPutTheTimeAtTheEndOfTheFirstLine) {
  const std::string longFirst = std::string(40, 'x') + "\r" + std::string(20, 'y');
  const std::pair<std::string, std::string> cases[] = {
      {"A\rB", "A\rB | Time=1 (us)"},
      {"A\r", "A\r | Time=1 (us)"},
      {"A\n", "A\n | Time=1 (us)"},
      {"A\r\r\nB", "A\r | Time=1 (us)\r\nB"},
      {"A\n\r\nB", "A\n | Time=1 (us)\r\nB"},
      {"\r\nB", " | Time=1 (us)\r\nB"},
      {"A\r\n", "A | Time=1 (us)\r\n"},
      {"A\r\nB\r\nC", "A | Time=1 (us)\r\nB\r\nC"},
      {longFirst + "\r\nz", longFirst + " | Time=1 (us)\r\nz"},
      {longFirst + "\r", longFirst + "\r | Time=1 (us)"},
  };
  for (const auto& [text, expected] : cases) {
    TLogCapture log;
    AppendLogPerformance(text, pltCalc, 1'000);
    AppendLogPerformance({pltCalc, 1'000}, "{}", text);
    EXPECT_THAT(log.Lines(), ElementsAre("#Per#Calc        " + expected, "#Per#Calc        " + expected)) << text;
  }
}

// The time is written whole where the line's room ends in it, at any place: texts of every length around the room
// that a line starts with, with the widest time and mark, with and without the bar, and ahead of a second line.
TEST(Log, TimesWhereTheLineRunsOutOfRoomAreWrittenWhole) {
  const test::TScopedFormatSettings settings;
  constexpr std::int64_t c_nMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t c_nLeast = std::numeric_limits<std::int64_t>::min();
  for (std::size_t size = 400; size <= 520; ++size) {
    const std::string text(size, static_cast<char>('a' + size % 26));
    TLogCapture log;
    settings.Restore();
    AppendLogPerformance(text, pltCalc, c_nMost, {.bAggregated = true});
    AppendLogPerformance(text + " |", pltVelmar, c_nLeast, {.bExceeded = true});
    AppendLogPerformance(text + "\r\nB", pltRoteamento, c_nMost);
    AppendLogDownload(text, c_nMost);
    settings.Set([](TFormatSettings& ungrouped) { ungrouped = {.ThousandSeparator = 0}; });
    AppendLogPerformance(text, pltCalc, c_nLeast, {.bAggregated = true});
    AppendLogComponentsPerformance(text, c_nMost);
    EXPECT_THAT(log.Lines(),
                ElementsAre("#Per#Calc        " + text + " | Time=9,223,372,036,854,776 (us) (AGGREGATED)",
                            "#Per#Main        " + text + " | Time=-9,223,372,036,854,776 (us)",
                            "#Per#Roteamento  " + text + " | Time=9,223,372,036,854,776 (us) (EXCEEDED)\r\nB",
                            "#Serv#Download   " + text + " Time=9,223,372,036,854,776 (us) (DOWNLOAD DELAY)",
                            "#Per#Calc        " + text + " | Time=-9223372036854776 (us)",
                            "#Per#Components  " + text + " Time=9223372036854776 (EXCEEDED)"))
        << size;
  }
}

// A timing line and a connection line of a finished text are built from a copy of it, which the call makes: the
// caller may overwrite its text at once.
TEST(Log, TimingAndConnectionLinesOfATextReadAsItWasAtTheCall) {
  TLogCapture log;
  std::vector<std::string> expected;
  for (const std::size_t size : {1, 31, 200}) {
    std::string text(size, static_cast<char>('a' + size % 26));
    const std::string original = text;
    AppendLogPerformance(text, pltCalc, 1'000);
    AppendLogConnection(text, nstKrovan, 5);
    std::fill(text.begin(), text.end(), '#');
    expected.push_back("#Per#Calc        " + original + " | Time=1 (us)");
    expected.push_back("#Con#Krovan      " + original);
  }
  EXPECT_EQ(log.Lines(), expected);
}

// A timing line from a format reads as the same line from its text: the bar, the marks and a text of several lines.
// Its writer builds it from copies of the texts, which the caller may destroy at once; an argument that it cannot
// keep is formatted at the call, and nothing at all while the file is closed.
TEST(Log, TimingLinesOfAFormatReadAsThoseOfTheirTextWhateverTheCallerDestroys) {
  int formatted = 0;
  AppendLogPerformance({pltCalc, 1'000}, "{}", TCounted{formatted});
  EXPECT_EQ(formatted, 0);

  TLogCapture log;
  {
    std::string name = "WM_KROVAN_MSG_RETURN";
    const std::string bar = " |";
    AppendLogPerformance({pltRoteamento, 1'234'567}, "M : Message={}", name);
    AppendLogPerformance({pltCalc, 1'234'567}, "A{}", bar);
    name.assign(40, 'x');
  }
  AppendLogPerformance({pltZephel, 600'000'000, {.nConnection = 2}}, "A {} {} {}", 7, -2.5, BoolToLogText(true));
  AppendLogPerformance({pltZephelRT, 600'000'000, {.bAggregated = true, .bExceeded = false}}, "A{}", "");
  AppendLogPerformance({pltFiles, 600'000'000, {.bExceeded = false}}, "{}", 'A');
  AppendLogPerformance({pltException, 1'000}, "A\r\n{}", std::string("B"));
  AppendLogPerformance({pltThreads, 0}, "A{}", std::string_view("|"));
  AppendLogPerformance({pltCalc, 2'000}, "{}", TCounted{formatted});
  EXPECT_EQ(formatted, 1);
  EXPECT_THAT(
      log.Lines(),
      ElementsAre("#Per#Roteamento  M : Message=WM_KROVAN_MSG_RETURN | Time=1,235 (us)",
                  "#Per#Calc        A | Time=1,235 (us)",
                  "#Per#Zephel2     A 7 -2.5 True | Time=600,000 (us) (EXCEEDED)",
                  "#Per#Unmapped    A | Time=600,000 (us) (AGGREGATED)", "#Per#Files       A | Time=600,000 (us)",
                  "#Per#Exception   A | Time=1 (us)\r\nB", "#Per#Threads     A|", "#Per#Calc        1 | Time=2 (us)"));
}

std::string FormattedLine(std::string_view format, int number, std::string_view text, double real) {
  fmt::memory_buffer line;
  line.append(std::string_view("> "));
  log_detail::FormatLine(line, fmt::string_view(format.data(), format.size()),
                         fmt::make_format_args(number, text, real));
  return fmt::to_string(line);
}

// The fields a format has, written from what each thread keeps of it, the first time and every later one: plain
// fields, doubled braces, format specifiers, given numbers and a field at either end. Formats that fmt reads whole
// (names, nested fields, a brace that may be a fill, faults) give fmt's own text or failure.
TEST(Log, AFormatWrittenAgainGivesTheSameTextAndFailsAlike) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "> "},
      {"plain", "> plain"},
      {"{}", "> 42"},
      {"Id={} Ticker={} Price={}", "> Id=42 Ticker=PETR4 Price=1.5"},
      {"{}{}{}", "> 42PETR41.5"},
      {"{{{}}} }}{{", "> {42} }{"},
      {"[{:>5}|{:<7}|{:.3f}]", "> [   42|PETR4  |1.500]"},
      {"{2} {0:04x} {1} {0}", "> 1.5 002a PETR4 42"},
      {"{:#x} and {:*^9}!", "> 0x2a and **PETR4**!"},
      {"{0:}<5}", "> 42}}}"},
      {"{:>{}}", "> "},  // a width from a text: fmt's own failure
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [format, expected] : cases) {
      if (format == "{:>{}}") {
        EXPECT_THROW(FormattedLine(format, 42, "PETR4", 1.5), fmt::format_error);
        continue;
      }
      EXPECT_EQ(FormattedLine(format, 42, "PETR4", 1.5), expected) << format << " " << round;
    }
  }
  const std::pair<std::string_view, std::string_view> faults[] = {
      {"a { b", "invalid format string"},
      {"a } b", "unmatched '}' in format string"},
      {"{} {0}", "cannot switch from automatic to manual argument indexing"},
      {"{0} {}", "cannot switch from manual to automatic argument indexing"},
      {"{3}", "argument not found"},
      {"{} {} {} {}", "argument not found"},
      {"{name}", "argument not found"},
      {"{01}", "invalid format string"},
      {"{1:d}", "invalid type specifier"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [format, error] : faults) {
      try {
        FormattedLine(format, 42, "PETR4", 1.5);
        ADD_FAILURE() << format;
      } catch (const fmt::format_error& failure) {
        EXPECT_STREQ(failure.what(), std::string(error).c_str()) << format;
      }
    }
  }
}

// Texts of every size up to past what is copied word by word, between pieces of the format of every such size too.
TEST(Log, TextsOfEverySizeAreWrittenWhole) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string text = letters.substr(0, size), piece = letters.substr(52 - size);
    const std::string format = piece + "{}" + piece;
    fmt::memory_buffer line;
    const std::string_view argument = text;
    log_detail::FormatLine(line, fmt::string_view(format.data(), format.size()), fmt::make_format_args(argument));
    EXPECT_EQ(fmt::to_string(line), piece + text + piece) << size;
  }
}

// Whole numbers of every width in plain fields, at their ends, and texts that the line must grow for.
TEST(Log, PlainNumbersAndTextsThatOutgrowTheLineAreWrittenWhole) {
  const auto line = [](const auto&... arguments) {
    fmt::memory_buffer text;
    log_detail::FormatLine(text, "{}|{}|{}|{}|{}", fmt::make_format_args(arguments...));
    return fmt::to_string(text);
  };
  EXPECT_EQ(line(0, -1, 2'147'483'647, std::numeric_limits<int>::min(), 4'294'967'295U),
            "0|-1|2147483647|-2147483648|4294967295");
  EXPECT_EQ(line(std::numeric_limits<long long>::min(), 9'223'372'036'854'775'807LL,
                 std::numeric_limits<unsigned long long>::max(), std::int16_t{-32'768}, std::uint8_t{255}),
            "-9223372036854775808|9223372036854775807|18446744073709551615|-32768|255");
  EXPECT_EQ(line(true, 'x', 10L, -10L, 1'000'000'000'000UL), "true|x|10|-10|1000000000000");
  const std::string longer(700, 'a'), shorter(300, 'b');
  const std::string_view first = longer, second = shorter;
  EXPECT_EQ(line(first, 7, second, first, 8), longer + "|7|" + shorter + "|" + longer + "|8");
}

// Every whole number that a line keeps is written in decimal as fmt writes it, at each end of its type and on each
// side of every power of ten; texts of a line are written as they stand.
TEST(Log, WholeNumbersAndTextsOfALineReadAsFmtWritesThem) {
  TLogCapture log;
  AppendLogTest("{}|{}|{}|{}|{}|{}", std::numeric_limits<signed char>::min(), std::numeric_limits<unsigned char>::max(),
                std::numeric_limits<short>::min(), std::numeric_limits<unsigned short>::max(),
                std::numeric_limits<int>::min(), std::numeric_limits<unsigned>::max());
  AppendLogTest("{}|{}|{}|{}|{}|{}", std::numeric_limits<long>::min(), std::numeric_limits<long>::max(),
                std::numeric_limits<unsigned long>::max(), std::numeric_limits<long long>::min(), 0LL, 0U);
  AppendLogTest("{}|{}|{}|{}", std::string_view(), std::string("text"), "literal", std::string(300, 'x'));
  // Numbers of 64 bits at the ends of 32 bits and of their signed half.
  AppendLogTest("{}|{}|{}|{}|{}|{}", std::int64_t{4'294'967'295}, std::int64_t{4'294'967'296},
                std::int64_t{-4'294'967'295}, std::int64_t{-4'294'967'296}, std::uint64_t{4'294'967'295},
                std::uint64_t{4'294'967'296});
  AppendLogTest("{}|{}|{}|{}", std::int64_t{2'147'483'648}, std::int64_t{-2'147'483'649}, std::int64_t{-1}, -0LL);
  std::vector<std::string> expected{
      "#Log#Test       -128|255|-32768|65535|-2147483648|4294967295",
      "#Log#Test       -9223372036854775808|9223372036854775807|18446744073709551615|-9223372036854775808|0|0",
      "#Log#Test       |text|literal|" + std::string(300, 'x'),
      "#Log#Test       4294967295|4294967296|-4294967295|-4294967296|4294967295|4294967296",
      "#Log#Test       2147483648|-2147483649|-1|0"};
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 20; ++digits, power *= 10) {
    const auto below = static_cast<std::int64_t>(power - 1), at = static_cast<std::int64_t>(power);
    if (digits < 20) {
      AppendLogTest("{} {} {} {}", below, at, -below, -at);
      expected.push_back(fmt::format("#Log#Test       {} {} {} {}", std::to_string(below), std::to_string(at),
                                     std::to_string(-below), std::to_string(-at)));
    }
    AppendLogTest("{} {} {}", power - 1, power, power + 1);
    expected.push_back(fmt::format("#Log#Test       {} {} {}", std::to_string(power - 1), std::to_string(power),
                                   std::to_string(power + 1)));
  }
  EXPECT_EQ(log.Lines(), expected);
}

// Numbers of every count of digits, of each sign, read as fmt writes them: each count of digits is written by steps
// of its own, and a number of more than eight by its last eight and the rest. The digits of each are drawn from a
// fixed sequence, so that every digit stands in every place.
TEST(Log, WholeNumbersOfEveryLengthReadAsFmtWritesThem) {
  TLogCapture log;
  std::vector<std::string> expected;
  std::uint64_t draw = 0x9E37'79B9'7F4A'7C15U;
  const auto next = [&] { return draw = draw * 6'364'136'223'846'793'005U + 1'442'695'040'888'963'407U; };
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 20; ++digits) {
    const std::uint64_t least = power;
    power = digits < 20 ? power * 10 : 0;
    for (int each = 0; each < 40; ++each) {
      // From 10^(digits-1) to 10^digits - 1, or up to the largest for 20 digits.
      const std::uint64_t span = power - (digits == 1 ? 0 : least);
      const std::uint64_t value = (digits == 1 ? 0 : least) + (digits < 20 ? next() % span : next() % (0 - least));
      const auto asSigned = static_cast<std::int64_t>(value);
      const auto low = static_cast<std::uint32_t>(value);
      AppendLogTest("{} {} {} {}", value, asSigned, low, static_cast<std::int32_t>(low));
      expected.push_back(fmt::format("#Log#Test       {} {} {} {}", std::to_string(value), std::to_string(asSigned),
                                     std::to_string(low), std::to_string(static_cast<std::int32_t>(low))));
    }
  }
  EXPECT_EQ(log.Lines(), expected);
}

// A whole number written where the line's room ends, or one byte either side of it, is written whole and the line
// grows to take it: every integer type, both signs, zero and the ends of each type, behind texts of every length
// around the line's first room.
TEST(Log, PlainNumbersWhereTheLineRunsOutOfRoomAreWrittenWhole) {
  const auto line = [](std::string_view text, const auto& number) {
    fmt::memory_buffer written;
    const log_detail::TPlainText plain[] = {log_detail::PlainTextOf(text), log_detail::PlainTextOf(number)};
    log_detail::FormatLine(written, "{}{}|", fmt::make_format_args(text, number), plain);
    return fmt::to_string(written);
  };
  const std::string pad(fmt::memory_buffer().capacity() + 8, '.');
  for (std::size_t length = pad.size() - 30; length <= pad.size(); ++length) {
    const std::string_view text(pad.data(), length);
    const auto expect = [&](const auto& number, std::string_view shown) {
      EXPECT_EQ(line(text, number), std::string(text) + std::string(shown) + "|") << length << " " << shown;
    };
    expect(0, "0");
    expect(-1, "-1");
    expect(std::numeric_limits<int>::min(), "-2147483648");
    expect(std::numeric_limits<unsigned>::max(), "4294967295");
    expect(std::int16_t{-32'768}, "-32768");
    expect(std::uint8_t{255}, "255");
    expect(std::int8_t{-128}, "-128");
    expect(99'999'999L, "99999999");
    expect(-100'000'000L, "-100000000");
    expect(std::numeric_limits<long long>::min(), "-9223372036854775808");
    expect(std::numeric_limits<long>::max(), "9223372036854775807");
    expect(std::numeric_limits<unsigned long long>::max(), "18446744073709551615");
  }
}

// The texts between a format's fields read as they stand at every length, as the first bytes of a line and where the
// line's room ends, with plain fields and fields with specifiers between them.
TEST(Log, TextsBetweenTheFieldsOfAFormatReadAsFmtWritesThem) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  const std::string pad(fmt::memory_buffer().capacity(), '.');
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string text = letters.substr(0, length);
    const std::string format = text + "{}" + text + "{:>3}" + text + "{}{{" + text;
    for (const std::size_t before : {std::size_t{0}, pad.size() - 20, pad.size() - 16, pad.size() - 1}) {
      fmt::memory_buffer written;
      written.append(std::string_view(pad.data(), before));
      const std::string_view name = "name";
      const int number = -42;
      const log_detail::TPlainText plain[] = {log_detail::PlainTextOf(name), log_detail::PlainTextOf(number)};
      log_detail::FormatLine(written, format, fmt::make_format_args(name, number, number), plain);
      EXPECT_EQ(fmt::to_string(written), pad.substr(0, before) + text + "name" + text + "-42" + text + "-42{" + text)
          << length << " " << before;
    }
  }
}

// An enumerator's name reads as its naming function gives it, in a plain field and with specifiers, made once for
// the process however many lines show it; each naming function and each value has a name of its own.
TEST(Log, AnEnumeratorsNameReadsAsItsNamingFunctionGivesIt) {
  TLogCapture log;
  const auto name = CountedColourName<1>;
  for (int round = 0; round < 3; ++round) {
    AppendLogTest("{} {} {} {} {} {}", TLogName(TColour::Red, name), TLogName(TColour::Green, name),
                  TLogName(TColour::Blue, name), TLogName(TColour::Red, ColourCode), TLogName(TShape::Round, ShapeName),
                  TLogName(TShape::Square, ShapeName));
  }
  AppendLogTest("[{:>6}] {}", TLogName(TColour::Red, name), TLogName(TColour{200}, name));
  const std::string lasting = "Lasting";
  AppendLogTest("{}", TLogName<TColour>::Lasting(lasting));
  const std::string each = "#Log#Test       Red Green Colour2 c0 Round Square";
  EXPECT_THAT(log.Lines(),
              ElementsAre(each, each, each, "#Log#Test       [   Red] Colour200", "#Log#Test       Lasting"));
  // Red, Green and Blue once each in plain fields, Red again by the formatter, and the value 200 once.
  EXPECT_EQ(g_nColourNamings<1>, 5);
}

// Every value of an enumeration reads as its own name, made once however many lines show it, where names of other
// values were kept in the slot that its own is first looked for in.
TEST(Log, EachOfManyEnumeratorsReadsAsItsOwnName) {
  TLogCapture log;
  std::vector<std::string> expected;
  for (int round = 0; round < 2; ++round) {
    for (int value = 0; value <= 255; ++value) {
      AppendLogTest("{}", TLogName(static_cast<TColour>(value), CountedColourName<2>));
      expected.push_back(value == 0   ? "#Log#Test       Red"
                         : value == 1 ? "#Log#Test       Green"
                                      : "#Log#Test       Colour" + std::to_string(value));
    }
  }
  EXPECT_EQ(log.Lines(), expected);
  EXPECT_EQ(g_nColourNamings<2>, 256);
}

// Many more names than the process keeps in its slots, made on a thread that then ends: each still reads as its own,
// made once, and asked again elsewhere it is the same text.
TEST(Log, NamesMadeOnAThreadThatEndedLastAsLongAsTheProcess) {
  enum class TCode : int {};
  static int s_nNamings = 0;
  constexpr int c_nNames = 6'000;
  const auto name = [](TCode code) {
    ++s_nNamings;
    return "Code" + std::to_string(static_cast<int>(code));
  };
  const TLogName<TCode>::TNameOf nameOf = name;
  std::vector<std::string_view> made;
  std::thread([&] {
    for (int value = 0; value < c_nNames; ++value) made.push_back(TLogName(static_cast<TCode>(value), nameOf).View());
  }).join();
  ASSERT_EQ(made.size(), std::size_t{c_nNames});
  for (int value = 0; value < c_nNames; ++value) {
    EXPECT_EQ(made[value], "Code" + std::to_string(value));
    EXPECT_EQ(TLogName(static_cast<TCode>(value), nameOf).View().data(), made[value].data()) << value;
  }
  EXPECT_EQ(s_nNamings, c_nNames);
}

// The texts that a line keeps are copied whole at the call, at every length up to past the longest copied in line, next
// to each other behind the line: the caller's texts change right after the call.
TEST(Log, KeptTextsOfEveryLengthReadAsTheCallGaveThem) {
  TLogCapture log;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<std::string> expected;
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string first = letters.substr(0, length), second = letters.substr(length, 40 - length);
    std::string third = letters.substr(10, length % 7);
    AppendLogTest("{}|{}|{}|{}", std::string_view(first), 7, second, third.c_str());
    first.assign(first.size(), '#');
    second.assign(second.size(), '#');
    third.assign(third.size(), '#');
    expected.push_back("#Log#Test       " + letters.substr(0, length) + "|7|" + letters.substr(length, 40 - length) +
                       "|" + letters.substr(10, length % 7));
  }
  EXPECT_EQ(log.Lines(), expected);
}

// A literal format reads as fmt writes it behind a text that takes the line to every byte around its first room's end:
// texts of every length about the 16 and the 32 bytes that may be copied at once, before a field and after the last,
// doubled braces between fields, and one format shown by lines that keep other kinds of arguments, with a field of
// specifiers and an argument that has no writer of its own.
TEST(Log, ALiteralFormatReadsAsFmtWritesItWhereverTheLineRunsOutOfRoom) {
  static constexpr char c_Empty[] = "{}{}{}{}";
  static constexpr char c_Short[] = "{}a{}abcdefghijklmno{}abcdefghijklmnop{}abcdefghijklmnopq";
  static constexpr char c_Middle[] =
      "{}abcdefghijklmnopqrstuvwxyz01234{}abcdefghijklmnopqrstuvwxyz012345{}abcdefghijklmnopqrstuvwxyz0123456{}"
      "abcdefghijklmnopqrstuvwxyz01234";
  static constexpr char c_Long[] =
      "{}abcdefghijklmnopqrstuvwxyz01234{}abcdefghijklmnopqrstuvwxyz012345{{{}}}"
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLM{}abcdefghijklmnopqrstuvwxyz012345";
  static constexpr char c_Braces[] = "{{{}}}{{{}{{}}{}}}{}}}{{";
  static constexpr char c_Shared[] = "{}|{}|{}|{}|";
  static constexpr char c_Specified[] = "{}|{:>4}|{}|{}";
  TLogCapture log;
  std::vector<std::string> expected;
  const std::string letters(fmt::memory_buffer().capacity(), '.');
  const std::string_view text = "sv";
  const long number = -1'234'567'890'123L;
  const std::size_t tag = std::string_view("#Log#Test       ").size();
  for (std::size_t length = letters.size() - tag - 40; length <= letters.size() - tag + 2; ++length) {
    const std::string_view pad(letters.data(), length);
    const auto expect = [&](std::string_view format, const auto&... arguments) {
      expected.push_back("#Log#Test       " + fmt::format(fmt::runtime(format), arguments...));
    };
    AppendLogTest(c_Empty, pad, 7, text, number);
    expect(c_Empty, pad, 7, text, number);
    AppendLogTest(c_Short, pad, 7, text, number);
    expect(c_Short, pad, 7, text, number);
    AppendLogTest(c_Middle, pad, 7, text, number);
    expect(c_Middle, pad, 7, text, number);
    AppendLogTest(c_Long, pad, 7, text, number);
    expect(c_Long, pad, 7, text, number);
    AppendLogTest(c_Braces, pad, 7, text, number);
    expect(c_Braces, pad, 7, text, number);
    AppendLogTest(c_Shared, pad, 7, text, number);
    expect(c_Shared, pad, 7, text, number);
    AppendLogTest(c_Shared, pad, text, 7, number);
    expect(c_Shared, pad, text, 7, number);
    AppendLogTest(c_Shared, pad, 2.5, text, number);
    expect(c_Shared, pad, 2.5, text, number);
    AppendLogTest(c_Specified, pad, 7, text, number);
    expect(c_Specified, pad, 7, text, number);
  }
  EXPECT_EQ(log.Lines(), expected);
}

// A class whose plain field is its text as it stands reads in every field as its formatter writes it, whichever
// argument a field shows, in a copy that outlives the caller's value.
TEST(Log, AClassShownAsItsTextReadsAsItsFormatterWritesIt) {
  TLogCapture log;
  {
    TShownName name{"PETR4"};
    AppendLogTest("{} {:>7}|{:<6}|{} {}", name, name, TMadeName{3}, TMadeName{42}, 7);
    AppendLogTest("{1} {0} {1:^5}", name, TMadeName{5});
    AppendLogTest("{}", name);
    AppendLogTest("{}", TMadeName{9});
    AppendLogTest("{} {:>4} {}", TAppendedName{1}, TAppendedName{2}, TAppendedName{3});
    name.strName.assign(20, '#');
  }
  EXPECT_THAT(log.Lines(), ElementsAre("#Log#Test       PETR4   PETR4|N3    |N42 7", "#Log#Test       N5 PETR4  N5  ",
                                       "#Log#Test       PETR4", "#Log#Test       N9", "#Log#Test       A1   A2 A3"));
}

// Each argument of a kept line reads in its own field, whichever writes it (the line's writer of numbers, texts and
// classes shown as their text, or fmt for the rest), in order, by number in any order, with specifiers, as a lone
// field, and in a format that fmt reads whole; more arguments than fmt packs in one list among them.
TEST(Log, EachArgumentOfAKeptLineReadsInItsOwnField) {
  TLogCapture log;
  {
    const std::int8_t small = -5;
    std::string text = "abc";
    const double real = 1.25;
    const bool yes = true;
    const char letter = 'x';
    TShownName name{"nm"};
    const unsigned long most = std::numeric_limits<unsigned long>::max();
    const TMadeName made{7};
    const std::int16_t shortNumber = -300;
    const TAppendedName appended{4};
    const float single = 2.5F;
    const std::string_view view = "sv";
    const long long negative = -9;
    const TLogName colour(TColour::Green, ColourName);
    const std::uint8_t byte = 200;
    const int number = 42;
    AppendLogTest("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", small, text, real, yes, letter, name, most,
                  made, "lit", shortNumber, appended, single, view, negative, colour, byte, number, nullptr);
    AppendLogTest("{16} {15} {14} {13} {12} {11} {10} {9} {8} {7} {6} {5} {4} {3} {2} {1} {0}", small, text, real, yes,
                  letter, name, most, made, "lit", shortNumber, appended, single, view, negative, colour, byte, number);
    AppendLogTest("{0:>3}|{2:.3f}|{16:04}|{1:<5}|{3:d}|{5:>4}|{14:>6}|{11}|{4}", small, text, real, yes, letter, name,
                  most, made, "lit", shortNumber, appended, single, view, negative, colour, byte, number);
    AppendLogTest("{:>{}}|{}|{}", text, number - 37, real, name);
    AppendLogTest("{}", real);
    AppendLogTest("{}", yes);
    AppendLogTest("{}", letter);
    AppendLogTest("{}", colour);
    text.assign(10, '#');
    name.strName.assign(10, '#');
  }
  EXPECT_THAT(
      log.Lines(),
      ElementsAre(
          "#Log#Test       -5|abc|1.25|true|x|nm|18446744073709551615|N7|lit|-300|A4|2.5|sv|-9|Green|200|42|0x0",
          "#Log#Test       42 200 Green -9 sv 2.5 A4 -300 lit N7 18446744073709551615 nm x true 1.25 abc -5",
          "#Log#Test        -5|1.250|0042|abc  |1|  nm| Green|2.5|x", "#Log#Test         abc|1.25|nm",
          "#Log#Test       1.25", "#Log#Test       true", "#Log#Test       x", "#Log#Test       Green"));
}

// A line as the call has it reads as its copy does, and the copy, made from the caller's arguments in the bytes that
// the line asks for and no more, holds its own texts and values once the caller has changed or destroyed them. A null
// text fails at the call, before anything is queued.
TEST(Log, ALineCopiedFromTheCallersArgumentsReadsAsTheCallGaveThem) {
  using TLine = log_detail::TCallLine<std::string_view, int, TShownName, std::string_view, TLogName<TColour>,
                                      std::string_view, double>;
  std::string text = "abcdefghijklmnopqrstu";
  auto name = std::make_unique<TShownName>(TShownName{"nm"});
  std::string empty;
  int number = 7;
  auto colour = std::make_unique<TLogName<TColour>>(TColour::Green, ColourName);
  constexpr std::string_view c_Expected = "#T abcdefghijklmnopqrstu|7|nm|lit|Green||1.5";
  const TLine line("#T ", "{}|{}|{}|{}|{}|{}|{}", text, number, *name, "lit", *colour, empty, 1.5);
  EXPECT_EQ(line.Text(), c_Expected);

  constexpr std::byte c_Guard{0xA5};
  const std::size_t size = line.CopySize();
  alignas(TCallLogText::c_nCopyAlignment) std::byte memory[512];
  ASSERT_LE(size + 64, sizeof memory);
  std::fill(std::begin(memory), std::end(memory), c_Guard);
  TCallLogText* const copy = line.CopyTo(memory);
  const std::unique_ptr<TLogText> heapCopy = line.Copy();
  text.assign(text.size(), '#');
  name.reset();
  colour.reset();
  number = 8;
  EXPECT_EQ(copy->Text(), c_Expected);
  EXPECT_EQ(heapCopy->Text(), c_Expected);
  EXPECT_TRUE(std::all_of(memory + size, std::end(memory), [&](std::byte value) { return value == c_Guard; }));
  copy->~TCallLogText();

  const char* const none = nullptr;
  EXPECT_THROW(log_detail::TCallLine<std::string_view>("", "{}", none), std::logic_error);
  TLogCapture log;
  AppendLogTest("A{}", none);
  AppendLogTest("B{}", 1);
  EXPECT_THAT(log.Lines(), ElementsAre(testing::StartsWith("#Silent#"), "#Log#Test       B1"));
}

// Lends each line memory of its own, with guard bytes behind what the line asked for, and keeps what was made there.
class TLendingSink final : private ILogSink {
 public:
  static constexpr std::byte c_Guard{0xA5};

  TLendingSink() : m_pPrevious(SetLogSink(TLogFile::lfDesktop, this)) {}
  ~TLendingSink() override {
    SetLogSink(TLogFile::lfDesktop, m_pPrevious);
    if (m_pText) m_pText->~TCallLogText();
  }
  TLendingSink(const TLendingSink&) = delete;
  TLendingSink& operator=(const TLendingSink&) = delete;

  int Lent() const { return m_nLent; }
  // Those that were made, as they read when they were; and the last as it reads now.
  const std::vector<std::string>& Made() const { return m_lstMade; }
  std::string Text() const { return m_pText ? m_pText->Text() : ""; }
  bool GuardsWhole() const {
    return std::all_of(m_Memory + m_nSize, std::end(m_Memory), [](std::byte value) { return value == c_Guard; });
  }

 private:
  void WriteMsg(std::string) override {}
  void WriteMadeText(const TLineMaker& maker) override {
    ++m_nLent;
    ASSERT_LE(maker.nSize + 64, sizeof m_Memory);
    std::fill(std::begin(m_Memory), std::end(m_Memory), c_Guard);
    m_nSize = maker.nSize;
    if (m_pText) std::exchange(m_pText, nullptr)->~TCallLogText();
    m_pText = maker.Make(m_Memory, maker.pCall);
    m_lstMade.push_back(m_pText->Text());
  }

  ILogSink* m_pPrevious;
  alignas(TCallLogText::c_nCopyAlignment) std::byte m_Memory[512];
  std::size_t m_nSize = 0;
  TCallLogText* m_pText = nullptr;
  int m_nLent = 0;
  std::vector<std::string> m_lstMade;
};

// A line is made once, in the memory that its sink lends it, from the caller's arguments where the caller has them:
// within the bytes that it asked for, and reading as the call gave them after the caller changed and destroyed them.
// A null text fails before the sink is asked for its memory.
TEST(Log, ALineMadeInItsSinksMemoryReadsAsTheCallGaveThem) {
  std::string text = "abcdefghijklmnopqrstu";
  auto name = std::make_unique<TShownName>(TShownName{"nm"});
  int number = 7;
  auto colour = std::make_unique<TLogName<TColour>>(TColour::Green, ColourName);
  const char* const literal = "lit";
  {
    const TLendingSink sink;
    AppendLogTest("{}|{}|{}|{}|{}|{}|{}|{:.2f}|{}", text, number, *name, literal, *colour, std::string(),
                  std::string(40, 'x'), 1.5, std::string_view(text).substr(3, 2));
    text.assign(text.size(), '#');
    name.reset();
    colour.reset();
    number = 8;
    EXPECT_EQ(sink.Lent(), 1);
    EXPECT_EQ(sink.Text(),
              "#Log#Test       abcdefghijklmnopqrstu|7|nm|lit|Green||" + std::string(40, 'x') + "|1.50|de");
    EXPECT_TRUE(sink.GuardsWhole());
  }
  {
    const TLendingSink sink;
    const char* const none = nullptr;
    AppendLogTest("A{} {}", 1, none);
    // Only the lines that report the failure are made, each where it was lent.
    EXPECT_EQ(sink.Lent(), std::ssize(sink.Made()));
    EXPECT_THAT(sink.Made(), testing::Each(testing::Not(testing::HasSubstr("A1"))));
  }
  TLogCapture log;
  AppendLogTest("B{} {}", 2, "made on the heap");
  EXPECT_THAT(log.Lines(), ElementsAre("#Log#Test       B2 made on the heap"));
}

// Only a literal makes a format that a line may keep until its writer formats it: none of the texts that are built
// at run time converts to one.
static_assert(std::is_constructible_v<TLiteralText, const char (&)[4]>);
static_assert(!std::is_constructible_v<TLiteralText, const char*>);
static_assert(!std::is_constructible_v<TLiteralText, std::string>);
static_assert(!std::is_constructible_v<TLiteralText, std::string_view>);
static_assert(!std::is_constructible_v<TLiteralText, fmt::string_view>);
static_assert(!std::is_constructible_v<TLiteralText, TRuntimeFormat>);
static_assert(std::is_constructible_v<TLogFormat<const int&>, const char (&)[3]>);
static_assert(!std::is_constructible_v<TLogFormat<const int&>, TRuntimeFormat>);
static_assert(!std::is_constructible_v<TLogFormat<const int&>, fmt::format_string<const int&>>);
static_assert(!std::is_constructible_v<TLogFormat<const int&>, std::string>);

// A format built at run time is formatted at the call, so that what the caller does with it next does not show.
TEST(Log, ALineOfAFormatBuiltAtRunTimeReadsAsTheFormatDidAtTheCall) {
  TLogCapture log;
  std::string format = "Id={} Ticker={}";
  const char* const address = format.data();
  AppendLogRoteamento(fmt::runtime(format), 7, "PETR4");
  AppendLogPerformance({pltCalc, 1'000}, fmt::runtime(format), 8, std::string("VALE3"));
  format.assign(format.size(), '#');
  ASSERT_EQ(format.data(), address);
  AppendLogTest(fmt::runtime(format));
  EXPECT_THAT(log.Lines(),
              ElementsAre("#Log#Roteamento  Id=7 Ticker=PETR4", "#Per#Calc        Id=8 Ticker=VALE3 | Time=1 (us)",
                          "#Log#Test       ###############"));
}

// A format made at run time where another lay before is read for what it says now.
TEST(Log, AFormatAtTheAddressOfAnotherIsReadAfresh) {
  std::string format = "Id={} Ticker={}";
  const char* const address = format.data();
  EXPECT_EQ(FormattedLine(format, 42, "PETR4", 1.5), "> Id=42 Ticker=PETR4");
  format = "{1}/{0}={2:.1f}";
  ASSERT_EQ(format.data(), address);
  EXPECT_EQ(FormattedLine(format, 42, "PETR4", 1.5), "> PETR4/42=1.5");
  format = "{1}/{0}={2:.2f}";
  EXPECT_EQ(FormattedLine(format, 42, "PETR4", 1.5), "> PETR4/42=1.50");
  format = "{1}/{0}";
  EXPECT_EQ(FormattedLine(format, 42, "PETR4", 1.5), "> PETR4/42");
}

// Literal formats that are first looked for where others were kept: "F{}#00" to "F{}#23", in an array constant of
// static storage, each 10,946 bytes after the one before, a Fibonacci number, which the slots' spread of addresses
// puts in one slot or the next for three or four formats in a row.
constexpr std::size_t c_nCrowdedFormats = 24, c_nCrowdedStride = 10'946;
struct TCrowdedFormats {
  char arTexts[c_nCrowdedFormats][c_nCrowdedStride];
};
constexpr TCrowdedFormats c_CrowdedFormats = [] {
  TCrowdedFormats formats{};
  for (std::size_t number = 0; number < c_nCrowdedFormats; ++number) {
    char* const text = formats.arTexts[number];
    text[0] = 'F';
    text[1] = '{';
    text[2] = '}';
    text[3] = '#';
    text[4] = static_cast<char>('0' + number / 10);
    text[5] = static_cast<char>('0' + number % 10);
  }
  return formats;
}();

template <std::size_t... Number>
void WriteCrowdedFormats(std::index_sequence<Number...>) {
  (AppendLogTest(c_CrowdedFormats.arTexts[Number], static_cast<int>(Number) * 7), ...);
}

// Each literal format reads as its own text, the first time and again, when others were kept where it is looked for.
TEST(Log, LiteralFormatsLookedForWhereOthersWereKeptReadAsTheirOwn) {
  TLogCapture log;
  std::vector<std::string> expected;
  for (int round = 0; round < 2; ++round) {
    WriteCrowdedFormats(std::make_index_sequence<c_nCrowdedFormats>());
    for (std::size_t number = 0; number < c_nCrowdedFormats; ++number)
      expected.push_back(fmt::format("#Log#Test       F{}#{:02}", number * 7, number));
  }
  EXPECT_EQ(log.Lines(), expected);
}

// Literal formats, which every thread finds by their address once one has read them: each thread writes each of them
// twice, all at once, and reads its own text every time; fmt's failures stay its own. A literal that is the end of
// another is one with an address of its own, or one inside the other's with a size of its own.
TEST(Log, ALiteralFormatReadsTheSameFromEveryThreadEveryTime) {
  struct TCase {
    TLiteralText Format;
    std::string_view strExpected;  // empty: fmt fails
  };
  static constexpr char c_arOuter[] = "Outer {} Id={} Ticker={}";
  static const TCase cases[] = {
      {"plain", "> plain"},
      {"{}", "> 42"},
      {"Id={} Ticker={} Price={}", "> Id=42 Ticker=PETR4 Price=1.5"},
      {"{{{}}} }}{{", "> {42} }{"},
      {"[{:>5}|{:<7}|{:.3f}]", "> [   42|PETR4  |1.500]"},
      {"{2} {0:04x} {1} {0}", "> 1.5 002a PETR4 42"},
      {"{0:}<5}", "> 42}}}"},
      {c_arOuter, "> Outer 42 Id=PETR4 Ticker=1.5"},
      {"Id={} Ticker={}", "> Id=42 Ticker=PETR4"},
      {"Ticker={}", "> Ticker=42"},
      {"{:>{}}", ""},
      {"a { b", ""},
  };
  const auto write = [](const TCase& each) {
    const int number = 42;
    const std::string_view text = "PETR4";
    const double real = 1.5;
    fmt::memory_buffer line;
    line.append(std::string_view("> "));
    log_detail::FormatLiteralLine(line, each.Format, fmt::make_format_args(number, text, real), {});
    return fmt::to_string(line);
  };
  constexpr int c_nThreads = 4;
  std::vector<std::vector<std::string>> faults(c_nThreads);
  {
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < c_nThreads; ++thread) {
      threads.emplace_back([&, thread] {
        for (int round = 0; round < 2; ++round) {
          for (const TCase& each : cases) {
            const std::string_view format(each.Format.View().data(), each.Format.View().size());
            try {
              const std::string line = write(each);
              if (line != each.strExpected) faults[thread].push_back(std::string(format) + " gave " + line);
            } catch (const fmt::format_error&) {
              if (!each.strExpected.empty()) faults[thread].push_back(std::string(format) + " failed");
            }
          }
        }
      });
    }
  }
  for (const auto& each : faults) EXPECT_THAT(each, testing::IsEmpty());
}

TEST(Log, MicrosecondsAreRoundedHalfToEvenAndGroupedInThrees) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {499, "0"},
      {500, "0"},
      {1'500, "2"},
      {2'500, "2"},
      {-400, "0"},
      {999'499, "999"},
      {999'500, "1,000"},
      {1'234'567'000, "1,234,567"},
      {-1'234'000, "-1,234"},
      {-999'000, "-999"},
      {12'345'000, "12,345"},
      {-98'765'432'000, "-98,765,432"},
      {123'456'789'012'000, "123,456,789,012"},
      {-500, "0"},
      {-501, "-1"},
      {-1'500, "-2"},
      {-2'500, "-2"},
      {501, "1"},
      {3'499, "3"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,776"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,776"},
  };
  for (const auto& [ns, text] : cases) EXPECT_EQ(MicrosecondsToLogText(ns), text) << ns;

  const test::TScopedFormatSettings settings([](TFormatSettings& dots) { dots = {.ThousandSeparator = '.'}; });
  EXPECT_EQ(MicrosecondsToLogText(1'234'567'000), "1.234.567");
  settings.Set([](TFormatSettings& ungrouped) { ungrouped = {.ThousandSeparator = 0}; });
  EXPECT_EQ(MicrosecondsToLogText(1'234'567'000), "1234567");
}

// A class's name taken on a thread that then ended still reads as the name, for as long as the process runs.
TEST(Log, AClassNameTakenOnAThreadThatEndedStillReads) {
  std::string_view error, vector, same;
  std::string copy;
  std::thread([&] {
    error = ClassNameViewOf(typeid(EReadError));
    vector = ClassNameViewOf(typeid(std::vector<int>));
    same = ClassNameViewOf(typeid(EReadError));
    copy = ClassNameOf(typeid(std::vector<int>));
  }).join();
  EXPECT_EQ(error, "EReadError");
  EXPECT_EQ(vector, "vector<int, std::allocator<int> >");
  EXPECT_EQ(copy, vector);
  EXPECT_EQ(same.data(), error.data());
  EXPECT_EQ(ClassNameViewOf(typeid(EReadError)).data(), error.data());
  EXPECT_EQ(ClassNameOf(typeid(std::runtime_error)), "runtime_error");
}

TEST(Log, NamesTheClassBehindAnInterface) {
  const EReadError error("");
  const std::exception* object = &error;
  EXPECT_EQ(GetInterfaceClassName(object), "EReadError");
  EXPECT_EQ(GetInterfaceClassName<std::exception>(nullptr), "nil");
  // Names asked again, of two types in turn, are each type's own.
  const std::runtime_error other("");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(GetInterfaceClassName<std::exception>(&other), "runtime_error");
    EXPECT_EQ(GetInterfaceClassName(object), "EReadError");
  }
}

TEST(Guarded, ReportsAFailureAndGoesOn) {
  TLogCapture log;
  const auto fail = [] { throw Exception("boom"); };
  std::string seen;
  EXPECT_TRUE(Guarded("A.B", [] {}));
  EXPECT_FALSE(Guarded("A.B", fail));
  EXPECT_FALSE(GuardedLog("A.C | ", [] { throw 42; }));
  EXPECT_FALSE(GuardedSilent("A.D Error=", fail));
  EXPECT_FALSE(Guarded(fail, [&](const std::string& error) { seen = CurrentExceptionClassName() + ":" + error; }));
  EXPECT_EQ(seen, "Exception:boom");
  EXPECT_THAT(log.Lines(),
              ElementsAre("#Log#Error       A.B : ERROR=boom", "#Log#Error       A.C | int", "#Silent#A.D Error=boom"));
}

}  // namespace
}  // namespace velmar

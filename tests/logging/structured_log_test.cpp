#include "logging/structured_log.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <tuple>

#include "core/messages.h"
#include "core/time_markers.h"
#include "logging/log_lifecycle.h"
#include "logging/stored_format.h"
#include "logging/structured_log_files.h"
#include "logging/structured_log_writer.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/format_settings_scope.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* c_strOpened = "===================== Initialization =====================";
constexpr const char* c_strClosed = "=====================  Finalization  =====================";

std::size_t ReadCount(const std::string& bytes, std::size_t& position) {
  std::size_t count = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes.at(position++));
    count |= std::size_t{byte & 0x7FU} << shift;
    if (byte < 0x80) return count;
  }
}

std::string ReadString(const std::string& bytes, std::size_t& position) {
  const std::size_t size = ReadCount(bytes, position);
  return bytes.substr(std::exchange(position, position + size), size);
}

template <class T>
T FieldAt(const std::string& bytes, std::size_t position) {
  T value;
  std::memcpy(&value, bytes.substr(position, sizeof value).data(), sizeof value);
  return value;
}

class StructuredLog : public testing::Test {
 protected:
  ~StructuredLog() override { FinalizeLogs(); }

  std::string Path(std::string_view kind, std::string_view date = "2024_03_09") const {
    return m_Folder.Path(fmt::format("Logs/LogStructured{}_{}.{}", kind, date, LowerCase(kind)));
  }

  // Every entry's text, from the three files alone.
  std::vector<std::string> Texts(std::string_view date = "2024_03_09") const {
    const std::string entries = ReadFileText(Path("Ent", date));
    const std::string formats = ReadFileText(Path("Fmt", date));
    const std::string blobs = ReadFileText(Path("Blb", date));
    EXPECT_EQ(entries.size() % 28, 0U);

    std::vector<std::string> texts;
    for (std::size_t entry = 0; entry < entries.size(); entry += 28) {
      std::size_t formatAt = FieldAt<std::uint32_t>(entries, entry + 20);
      std::size_t blobAt = FieldAt<std::uint32_t>(entries, entry + 24);
      const std::string format = ReadString(formats, formatAt);
      std::size_t arguments = ReadCount(blobs, blobAt);
      std::string& text = texts.emplace_back();
      for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && format[++i] == 's') {
          text += ReadString(blobs, blobAt);
          --arguments;
        } else {
          text += format[i];
        }
      }
      EXPECT_EQ(arguments, 0U);
    }
    return texts;
  }

  TTempDataFolder m_Folder;
  test::TTestClock m_Clock{EncodeDateTime(2024, 3, 9, 12, 0, 0, 0)};
};

TEST_F(StructuredLog, TextsCanBeRebuiltAlsoAfterAReopening) {
  InitializeLogs();
  {
    std::string ticker = "a ticker too long for the string's own storage";
    LogStructured("Order %d of %s at %.2f", {7, ticker, 1.5});
    ticker.assign(ticker.size(), '?');
  }
  LogStructured("Order %d of %s at %.2f", {8, "AÇÃO", 2.0});
  LogStructured("Rate: " + TFmtBlock("%5.1f%%", {12.34}) + TFmtBlock(" [%*d]", {4, 9}));
  FinalizeLogs();
  TFile(Path("Ent"), TFileMode::fmAppend).Write("torn record");

  InitializeLogs();
  LogStructured("Order %d of %s at %.2f", {9, "X", 3.0});
  FinalizeLogs();
  LogStructured("dropped");

  EXPECT_THAT(Texts(), ElementsAre(c_strOpened, "Order 7 of a ticker too long for the string's own storage at 1.50",
                                   "Order 8 of AÇÃO at 2.00", "Rate:  12.3% [   9]", c_strClosed, c_strOpened,
                                   "Order 9 of X at 3.00", c_strClosed));
  EXPECT_EQ(Split(ReadFileText(Path("Fmt")), "Order %s of %s at %s").size(), 3U) << "stored once per opening";
}

// A block is copied at the call: what becomes of it afterwards, or of the thread's block that is used again for the
// next entry, changes no entry; and a block larger than the queue's memory comes in a piece of its own.
TEST_F(StructuredLog, AnEntryKeepsItsBlockAsItWasAtTheCall) {
  InitializeLogs();
  TFmtBlock block("Order %s", {std::string(40, 'a')});
  LogStructured(block);
  block.strTexts.assign(block.strTexts.size(), '?');
  block.strFmtText = "Changed %s";
  LogStructured(block, {}, TLogLevel::llWarning);
  {
    const TThreadFmtBlock first;
    first->Append("First %d %s", {1, std::string(30, 'b')});
    {
      const TThreadFmtBlock nested;
      EXPECT_NE(&*nested, &*first);
      nested->Append("Nested %d", {2});
      LogStructured(*nested);
    }
    LogStructured(*first);
  }
  for (const char* text : {"c", "d"}) {
    const TThreadFmtBlock again;
    EXPECT_EQ(again->View().strFmtText.size() + again->arArgs.size() + again->strTexts.size(), 0U);
    again->Append("Again %s", {std::string(20, *text)});
    LogStructured(*again);
  }
  TFmtBlock large;
  for (int i = 0; i < 3'000; ++i) large.Append("%d", {i % 10});
  LogStructured(large);
  FinalizeLogs();

  std::string digits;
  for (int i = 0; i < 3'000; ++i) digits += static_cast<char>('0' + i % 10);
  EXPECT_THAT(Texts(), ElementsAre(c_strOpened, "Order " + std::string(40, 'a'), "Changed " + std::string(40, '?'),
                                   "Nested 2", "First 1 " + std::string(30, 'b'), "Again " + std::string(20, 'c'),
                                   "Again " + std::string(20, 'd'), digits, c_strClosed));
}

// Threads that log at once each find their entries whole and in their order, their texts gone as soon as the call
// returns.
TEST_F(StructuredLog, EntriesOfManyThreadsAreWholeAndInEachThreadsOrder) {
  constexpr int c_nThreads = 8, c_nEntries = 500;
  InitializeLogs();
  {
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < c_nThreads; ++thread) {
      threads.emplace_back([thread] {
        for (int entry = 0; entry < c_nEntries; ++entry) {
          std::string text(static_cast<std::size_t>(10 + entry % 50), static_cast<char>('a' + thread));
          if (entry % 2 == 0) {
            LogStructured("T%d E%d %s", {thread, entry, text});
          } else {
            const TThreadFmtBlock block;
            block->Append("T%d E%d %s", {thread, entry, text});
            LogStructured(*block);
          }
          text.assign(text.size(), '?');
        }
      });
    }
  }
  FinalizeLogs();

  std::vector<int> next(c_nThreads, 0);
  for (const std::string& text : Texts()) {
    if (text == c_strOpened || text == c_strClosed) continue;
    int thread = -1, entry = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "T%d E%d", &thread, &entry), 2) << text;
    ASSERT_TRUE(thread >= 0 && thread < c_nThreads) << text;
    EXPECT_EQ(entry, next[static_cast<std::size_t>(thread)]++) << text;
    EXPECT_EQ(text,
              fmt::format("T{} E{} {}", thread, entry,
                          std::string(static_cast<std::size_t>(10 + entry % 50), static_cast<char>('a' + thread))));
  }
  EXPECT_THAT(next, testing::Each(c_nEntries));
}

TEST(StructuredLogBlock, JoiningTakesOverABlockThatIsNotKeptAndLeavesAKeptOneWhole) {
  const TFmtBlock kept("of %s", {std::string("a ticker too long for the string's own storage")});
  TFmtBlock joined = TFmtBlock("Order %d ", {7}) + kept;
  joined = joined + TFmtBlock(" at %s by %d", {std::string("a price written out at more length than that"), 3});
  EXPECT_EQ(joined.ToString(),
            "Order 7 of a ticker too long for the string's own storage at a price written out at more length than "
            "that by 3");
  EXPECT_EQ(kept.ToString(), "of a ticker too long for the string's own storage");

  // A heading without texts of its own, with and without numbers, before a block that is not kept.
  EXPECT_EQ((TFmtBlock("Full=%d ", {1}) + TFmtBlock("of %s and %s", {std::string(40, 'x'), "y"})).ToString(),
            "Full=1 of " + std::string(40, 'x') + " and y");
  EXPECT_EQ((TFmtBlock("Heading: ") + TFmtBlock("of %s and %d", {"z", 2})).ToString(), "Heading: of z and 2");
}

TEST(StructuredLogBlock, AppendingPutsTheBlockAfterWhatItHolds) {
  // After a heading with a text of its own, whose place the appended texts must not take.
  TFmtBlock block("Order %s Full=%d ", {std::string("a heading text longer than the string's own storage"), 1});
  block.Append("of %s at %f by %s", {std::string(40, 'x'), 2.5, "y"});
  EXPECT_EQ(block.ToString(), "Order a heading text longer than the string's own storage Full=1 of " +
                                  std::string(40, 'x') + " at 2.50 by y");
  EXPECT_EQ(block.strFmtText, "Order %s Full=%d of %s at %f by %s");
  EXPECT_EQ(block.arArgs.size(), 5U);

  TFmtBlock empty;
  empty.Append("of %s and %d", {"z", 2});
  EXPECT_EQ(empty.ToString(), "of z and 2");
  TFmtBlock heading("Heading: ");
  heading.Append("of %s and %d", {"z", 2});
  EXPECT_EQ(heading.ToString(), "Heading: of z and 2");
}

// Each text is copied whole into an entry's memory and into a block, whatever its length against the widths that a
// copy takes at once: empty, one byte, either side of 4, 8, 16 and 32 bytes, viewed or owned, between other texts and
// as the last bytes of the entry's room. Nothing around the entry's room is touched.
TEST(StructuredLogCapture, ATextOfAnyLengthIsCopiedWholeAndAlone) {
  constexpr unsigned char c_nUnwritten = 0xA5;
  for (const std::size_t length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 100}) {
    SCOPED_TRACE(length);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    const std::string texts = "<" + text + text + "|" + text + text;
    const std::string entry = "<" + text + text + " 7 | " + text + text;
    const auto check = [&](const TFmtBlockView& view) {
      EXPECT_EQ(view.strFmtText, "%s%s%s %d %s %s%s");
      EXPECT_EQ(view.strTexts, texts);
      ASSERT_EQ(view.arArgs.size(), 7U);
      std::string made;
      std::string_view viewed;
      ASSERT_TRUE(view.arArgs[6].TextOf(view.strTexts, made, viewed));
      EXPECT_EQ(viewed, text);
      EXPECT_EQ(viewed.data() + viewed.size(), view.strTexts.data() + view.strTexts.size());
    };
    const auto parts = [&](auto&& use) {
      use(std::initializer_list<TLogArg>{"<", std::string_view(text), TLogOwnedText{text}, 7, "|", TLogOwnedText{text},
                                         std::string_view(text)});
    };

    parts([&](std::initializer_list<TLogArg> args) {
      const TFmtCapture capture("%s%s%s %d %s %s%s", args);
      constexpr std::size_t c_nAround = 64;
      std::vector<std::uint64_t> room((2 * c_nAround + capture.CopySize()) / sizeof(std::uint64_t) + 1);
      auto* const bytes = reinterpret_cast<unsigned char*>(room.data());
      const std::size_t roomSize = room.size() * sizeof(std::uint64_t);
      std::memset(bytes, c_nUnwritten, roomSize);
      check(capture.CopyTo(bytes + c_nAround));
      std::vector<std::size_t> touched;
      for (std::size_t i = 0; i < roomSize; ++i) {
        const bool bOutside = i < c_nAround || i >= c_nAround + capture.CopySize();
        if (bOutside && bytes[i] != c_nUnwritten) touched.push_back(i);
      }
      EXPECT_THAT(touched, testing::IsEmpty());
    });
    parts([&](std::initializer_list<TLogArg> args) {
      const TFmtBlock block("%s%s%s %d %s %s%s", args);
      check(block.View());
      EXPECT_EQ(block.ToString(), entry);
    });
  }
}

// A record's entry views its literal formats where they lie and copies only its arguments; its two parts are left
// apart for the sink to join, and one part alone is the whole format.
TEST(StructuredLogCapture, ARecordsLiteralFormatsAreViewedWhereTheyLie) {
  static constexpr char c_Heading[] = "Heading %d ";
  static constexpr char c_Record[] = "record %s";
  alignas(TFmtCapture::c_nAlignment) std::array<unsigned char, 64> room{};
  // A capture views its argument lists, which live as long as the call that it is made for, as here.
  const auto both = [&](const TFmtCapture& capture) {
    EXPECT_EQ(capture.CopySize(), 2 * sizeof(TVarRecByCopy) + 4);
    const TFmtBlockView view = capture.CopyTo(room.data());
    EXPECT_EQ(view.strFmtHeading.data(), c_Heading);
    EXPECT_EQ(view.strFmtHeading, "Heading %d ");
    EXPECT_EQ(view.strFmtText.data(), c_Record);
    EXPECT_EQ(view.strFmtText, "record %s");
    EXPECT_EQ(view.strTexts, "text");
    ASSERT_EQ(view.arArgs.size(), 2U);
    EXPECT_EQ(view.arArgs[0].IntegerValue().nBits, 1U);
  };
  both(TFmtCapture(c_Heading, {1}, c_Record, {"text"}));

  const auto alone = [&](const TFmtCapture& capture) {
    const TFmtBlockView single = capture.CopyTo(room.data());
    EXPECT_THAT(single.strFmtHeading, testing::IsEmpty());
    EXPECT_EQ(single.strFmtText.data(), c_Record);
    EXPECT_EQ(single.strTexts, "text");
  };
  alone(TFmtCapture("", {}, c_Record, {"text"}));
  alone(TFmtCapture(c_Record, {"text"}, "", {}));
}

// Formats are told apart however little they differ: in one byte between the parts of a long text that the writer
// looks at first, or in a short text.
TEST_F(StructuredLog, FormatsThatDifferInOneByteAreStoredApart) {
  const std::string head(12, 'h'), tail(24, 't');
  const std::string first = head + "X=%d" + tail, second = head + "Y=%d" + tail;
  InitializeLogs();
  for (int i = 0; i < 2; ++i) {
    LogStructured(TFmtBlock(first, {1}));
    LogStructured(TFmtBlock(second, {2}));
    LogStructured("a%d", {3});
    LogStructured("b%d", {4});
  }
  FinalizeLogs();

  const std::vector<std::string> round = {head + "X=1" + tail, head + "Y=2" + tail, "a3", "b4"};
  std::vector<std::string> expected = {c_strOpened};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), round.begin(), round.end());
  expected.push_back(c_strClosed);
  EXPECT_EQ(Texts(), expected);
  const std::string formats = ReadFileText(Path("Fmt"));
  for (const std::string& stored : {head + "X=%s" + tail, head + "Y=%s" + tail, std::string("a%s"), std::string("b%s")})
    EXPECT_EQ(Split(formats, stored).size(), 2U) << stored;
}

// A format whose parts are literals is known by where they lie, each heading with its record's format apart, and by
// its text once the writer keeps many; a block's format by its text, though the next block's lie where it lay.
TEST_F(StructuredLog, EachFormatIsStoredOnceWhereverItsEntryLies) {
  static constexpr char c_One[] = "One %d ";
  static constexpr char c_Two[] = "Two %d ";
  static constexpr char c_Record[] = "record %s";
  alignas(TFmtCapture::c_nAlignment) std::array<unsigned char, 128> room{};
  const std::string folder = m_Folder.Path("Logs");
  ForceDirectories(folder);
  {
    TStructuredLogFiles files(folder, "2024_03_09");
    const auto append = [&](const TFmtCapture& capture) {
      files.Append(capture.CopyTo(room.data()), MakeLogEntry(0, {}, TLogLevel::llInfo), 0);
    };
    for (int i = 0; i < 2; ++i) {
      append(TFmtCapture(c_One, {1}, c_Record, {"a"}));
      append(TFmtCapture(c_Two, {2}, c_Record, {"b"}));
      append(TFmtCapture(c_Record, {"c"}));
    }
    // More literal formats than the writer keeps apart, each known by its text where another took its place.
    static const std::vector<std::string> c_Many = [] {
      std::vector<std::string> many;
      for (int i = 0; i < 1100; ++i) many.push_back(fmt::format("literal {}", i));
      return many;
    }();
    for (int round = 0; round < 2; ++round) {
      for (const std::string& literal : c_Many)
        files.Append({.strFmtText = literal, .bLiteralFormat = true}, MakeLogEntry(0, {}, TLogLevel::llInfo), 0);
    }
    std::string format = "first %d";
    append(TFmtCapture(TFmtBlock(format, {3})));
    format = "other %d";
    append(TFmtCapture(TFmtBlock(format, {4})));
    append(TFmtCapture(TFmtBlock(format, {5})));
    files.Flush();
  }
  std::vector<std::string> expected = {"One 1 record a", "Two 2 record b", "record c",
                                       "One 1 record a", "Two 2 record b", "record c"};
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 1100; ++i) expected.push_back(fmt::format("literal {}", i));
  expected.insert(expected.end(), {"first 3", "other 4", "other 5"});
  EXPECT_EQ(Texts(), expected);
  const std::string formats = ReadFileText(Path("Fmt"));
  EXPECT_EQ(Split(formats, "literal ").size(), 1101U);
  for (const char* stored : {"One %s record %s", "Two %s record %s", "first %s", "other %s"})
    EXPECT_EQ(Split(formats, stored).size(), 2U) << stored;
  EXPECT_EQ(Split(formats, "record %s").size(), 4U);
}

TEST_F(StructuredLog, AnEntryRecordsWhoCalledAndWhen) {
  InitializeLogs();
  m_Clock.Advance(6h);
  LogStructured("x", {}, {1, 2}, TLogLevel::llError);
  FinalizeLogs();

  const std::string entry = ReadFileText(Path("Ent")).substr(28, 28);
  EXPECT_THAT(DescribeAddress(LibraryLoadAddress() + FieldAt<std::uint32_t>(entry, 0)), HasSubstr("TestBody"));
  EXPECT_EQ(FieldAt<std::uint32_t>(entry, 4), GetCurrentThreadID());
  EXPECT_EQ(entry.substr(8, 4), std::string("\1\2\0\5", 4));
  EXPECT_EQ(FieldAt<double>(entry, 12), 45360.75);
}

TEST_F(StructuredLog, ManyArgumentsAndEntriesOutgrowOneByteAndOneBuffer) {
  TFmtBlock block;
  for (int i = 0; i < 300; ++i) block = block + TFmtBlock("%d", {i % 10});
  InitializeLogs();
  for (int i = 0; i < 200; ++i) LogStructured(block);
  FinalizeLogs();

  EXPECT_EQ(ReadFileText(Path("Blb")).substr(0, 5), std::string("\0\xAC\x02\1"
                                                                "0",
                                                                5));
  EXPECT_THAT(Texts(), testing::Contains(testing::AllOf(testing::SizeIs(300), testing::EndsWith("6789"))).Times(200));
}

TEST_F(StructuredLog, TheFilesChangeDayWhenAMarkerSaysSo) {
  InitializeLogs();
  SetStructuredLogServerTime(
      TServerTimeMarker::Create(TServerTime::FromDateTime(EncodeDate(2024, 3, 10)), TTimeMarker::Create()));
  LogStructured("new day");
  FinalizeLogs();
  EXPECT_THAT(Texts(), ElementsAre(c_strOpened, c_strClosed));
  EXPECT_THAT(Texts("2024_03_10"), ElementsAre(c_strOpened, "new day", c_strClosed));
}

TEST_F(StructuredLog, FilesThatAnotherWriterHoldsAreLeftAlone) {
  ForceDirectories(m_Folder.Path("Logs"));
  const TFile held(Path("Ent"), TFileMode::fmCreate, TFileShare::fsExclusive);
  InitializeLogs();
  LogStructured("dropped");
  FinalizeLogs();
  EXPECT_EQ(held.Size(), 0);
}

// Files that cannot be opened leave a writer that takes entries and writes none, and a clock that comes meanwhile is
// not read; a clock that fails on open files is reported and the writer goes on.
TEST_F(StructuredLog, FailuresOfTheWriterAreReportedAndItGoesOn) {
  TLogCapture log;
  const std::string folder = m_Folder.Path("Logs");
  ForceDirectories(folder);
  {
    const TFile held(Path("Ent"), TFileMode::fmCreate, TFileShare::fsExclusive);
    TSemiStructuredLogWriter writer(folder);
    Post(writer.ThreadID(), WM_CLOCK);  // without the marker that it must carry
    writer.AppendLog("dropped", MakeLogEntry(0, {}, TLogLevel::llInfo));
  }
  EXPECT_EQ(log.Count("#Silent#TSemiStructuredLogWriter.Execute: File creation Exception="), 1) << log.Text();
  EXPECT_EQ(log.Count("TSemiStructuredLogWriter.Execute: Exception="), 0) << log.Text();
  {
    TSemiStructuredLogWriter writer(folder);
    Post(writer.ThreadID(), WM_CLOCK);
    writer.AppendLog("after the broken clock", MakeLogEntry(0, {}, TLogLevel::llInfo));
  }
  EXPECT_EQ(log.Count("#Silent#TSemiStructuredLogWriter.Execute: Exception="), 1) << log.Text();
  EXPECT_THAT(Texts(), ElementsAre(c_strOpened, "after the broken clock", c_strClosed));
}

void DayText(TDateTime value, const TFormatSettings& settings, std::string& text) {
  if (value > 1e6) {
    text += fmt::format("far{}", settings.DateSeparator);
  } else {
    text += FormatDateTime("dd/mm/yyyy", value, settings);
  }
}

void MonthText(TDateTime value, const TFormatSettings& settings, std::string& text) {
  text += FormatDateTime("mm/yyyy", value, settings);
}

enum class TNumbered : int {};
int g_nNumberedNamings = 0;  // the writer's calls of the two functions below
std::string NumberName(TNumbered value) {
  ++g_nNumberedNamings;
  return "n" + std::to_string(static_cast<int>(value));
}
std::string OtherName(TNumbered value) {
  ++g_nNumberedNamings;
  return "o" + std::to_string(static_cast<int>(value));
}

// A name that the writer made is kept for the process, with the value and the function that made it: each of many
// values named by two functions, in turn, is named once by each.
TEST_F(StructuredLog, TheWriterNamesEachMemberByItsOwnFunction) {
  InitializeLogs();
  constexpr int c_nValues = 150;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < c_nValues; ++i) {
      const auto value = static_cast<TNumbered>(i * 7 % c_nValues);
      LogStructured("%s %s|%s", {LogEnum<NumberName>(value), LogEnum<OtherName>(value),
                                 LogEnum<EnumName<TLogLevel>>(TLogLevel::llError)});
    }
  }
  FinalizeLogs();

  std::vector<std::string> expected = {c_strOpened};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < c_nValues; ++i) {
      const int value = i * 7 % c_nValues;
      expected.push_back(fmt::format("n{} o{}|llError", value, value));
    }
  }
  expected.push_back(c_strClosed);
  EXPECT_EQ(Texts(), expected);
  // Each member once by each function, for the whole process, whatever came between.
  EXPECT_EQ(g_nNumberedNamings, 2 * c_nValues);
}

// Dates and enumerations are kept as values and written by the writer, as the caller's functions would have written
// them at the call, in the settings of the call; a date beyond the calendar is written at the call.
TEST_F(StructuredLog, TheWriterWritesDatesAndEnumerationsAsTheCallWould) {
  InitializeLogs();
  const test::TScopedFormatSettings dashes([](TFormatSettings& settings) { settings.DateSeparator = '-'; });
  const TDateTime day = EncodeDate(2024, 3, 9);
  LogStructured("On %s at [%-12s] %s %s; %s",
                {LogDate(day, DayText), LogDate(day, DayText), LogEnum<EnumName<TLogLevel>>(TLogLevel::llWarning),
                 LogEnum<EnumName<TLogLevel>>(TLogLevel::llError), LogDate(3e6, DayText)});
  dashes.Restore();
  LogStructured("%s %d", {LogDate(day, DayText), LogDate(day, DayText)});
  // The writer remembers its last few date texts, each with the function that made it.
  for (int round = 0; round < 2; ++round) {
    for (int days = 0; days < 5; ++days) {
      LogStructured("%s|%s|%s", {LogDate(day + days, DayText), LogDate(day + days, MonthText), LogDate(day, DayText)});
    }
  }
  FinalizeLogs();

  std::vector<std::string> expected = {c_strOpened, "On 09-03-2024 at [09-03-2024  ] llWarning llError; far-",
                                       "09/03/2024 <formatting error"};
  for (int round = 0; round < 2; ++round) {
    for (int days = 0; days < 5; ++days) expected.push_back(fmt::format("{:02}/03/2024|03/2024|09/03/2024", 9 + days));
  }
  expected.push_back(c_strClosed);
  std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), expected.size());
  EXPECT_THAT(texts[2], testing::StartsWith(expected[2]));
  texts[2] = expected[2];
  EXPECT_EQ(texts, expected);
}

struct TPoint {
  int nX = 0;
  double dY = 0;
};

std::string PointText(const TPoint& point, const TFormatSettings& settings) {
  return fmt::format("{}:{}", point.nX, FloatToStrF(point.dY, TFloatFormat::ffFixed, 18, 1, settings));
}

void AppendPointText(const TPoint& point, const TFormatSettings& settings, std::string& text) {
  text += "(" + PointText(point, settings) + ")";
}

// A record kept by value is written by the writer as its function would have written it at the call, in the settings
// of the call, whatever becomes of the caller's record; a function that appends finds an empty text each time.
TEST_F(StructuredLog, TheWriterWritesARecordKeptByValueAsTheCallWould) {
  InitializeLogs();
  const test::TScopedFormatSettings commas([](TFormatSettings& settings) { settings.DecimalSeparator = ','; });
  TPoint point{3, 2.5};
  LogStructured("at %s and [%-8s] %d", {LogValue<PointText>(point), LogValue<PointText>(point), 7});
  point = {-9, 0.25};
  commas.Restore();
  {
    const TPoint gone{12, 1e9};
    LogStructured(TFmtBlock("%s", {LogValue<PointText>(gone)}) + TFmtBlock(" then %s", {LogValue<PointText>(point)}));
  }
  LogStructured("%s %s", {LogValue<AppendPointText>(TPoint{123'456, 1e12}), LogValue<AppendPointText>(point)});
  LogStructured("%s", {LogValue<AppendPointText>(TPoint{1, 2})});
  FinalizeLogs();

  EXPECT_THAT(Texts(), ElementsAre(c_strOpened, "at 3:2,5 and [3:2,5   ] 7", "12:1000000000.0 then -9:0.3",
                                   "(123456:1000000000000.0) (-9:0.3)", "(1:2.0)", c_strClosed));
}

// A date, an enumeration or a record that the caller holds is copied at the call, as a text is: what becomes of it
// afterwards changes no entry and no block, whichever way the call takes.
TEST_F(StructuredLog, WhatTheCallerHoldsIsCopiedAtTheCall) {
  InitializeLogs();
  TLogDateArg date{EncodeDate(2024, 3, 9), DayText, &FormatSettings()};
  TLogEnumArg level = LogEnum<EnumName<TLogLevel>>(TLogLevel::llPerf);
  TLogValueArg point = LogValue<PointText>(TPoint{4, 0.5});
  std::string text = "kept";
  const TFmtBlock block("%s %s %s %s", {date, level, point, text});
  LogStructured("%s %s %s %s", {date, level, point, text});
  TFmtTarget::Log().Append("%s ", {level}, "%s %s %s", {date, point, text});
  date = {EncodeDate(1999, 12, 31), MonthText, &FormatSettings()};
  level = LogEnum<EnumName<TLogLevel>>(TLogLevel::llError);
  point = LogValue<PointText>(TPoint{-1, 9});
  text = "gone";
  LogStructured(block);
  FinalizeLogs();

  const std::string entry = "09/03/2024 llPerf 4:0.5 kept";
  EXPECT_THAT(Texts(), ElementsAre(c_strOpened, entry, "llPerf 09/03/2024 4:0.5 kept", entry, c_strClosed));
}

// Each kind of argument keeps its value whole in its block, through a join behind a heading with texts of its own and
// through the writer's queue: an extended number that no double holds, the widest whole numbers, a character, a text,
// a date, an enumeration, a record, an amount and a Boolean.
TEST_F(StructuredLog, EveryKindOfArgumentKeepsItsValueThroughAJoinAndTheQueue) {
  InitializeLogs();
  const Extended third = 1.0L / 3.0L;
  static constexpr char format[] = "%.18f %.18f %d %u %d %s %s %s|%s|%s|%s %.4f %d";
  const TFmtBlock tail(format, {third, 1.0 / 3.0, std::numeric_limits<std::int64_t>::min(), -1, std::int8_t{-7}, 'c',
                                std::string(20, 't'), LogDate(EncodeDate(2024, 3, 9), DayText),
                                LogEnum<EnumName<TLogLevel>>(TLogLevel::llPerf), LogValue<PointText>(TPoint{4, 0.5}),
                                "end", Currency{-12'345}, true});
  const TFmtBlock joined = TFmtBlock("%s: ", {std::string(30, 'h')}) + tail;
  LogStructured(joined);
  LogStructured(format, {third, 1.0 / 3.0, std::numeric_limits<std::int64_t>::min(), -1, std::int8_t{-7}, 'c',
                         std::string(20, 't'), LogDate(EncodeDate(2024, 3, 9), DayText),
                         LogEnum<EnumName<TLogLevel>>(TLogLevel::llPerf), LogValue<PointText>(TPoint{4, 0.5}), "end",
                         Currency{-12'345}, true});
  FinalizeLogs();

  const std::string values = "0.333333333333333333 0.333333333333333315 -9223372036854775808 4294967295 -7 c " +
                             std::string(20, 't') + " 09/03/2024|llPerf|4:0.5|end -1.2345 1";
  EXPECT_EQ(joined.ToString(), std::string(30, 'h') + ": " + values);
  EXPECT_THAT(Texts(), ElementsAre(c_strOpened, std::string(30, 'h') + ": " + values, values, c_strClosed));
}

// A record's entry after its heading goes straight into the log's memory, as the block of the same parts would have
// gone: heading and record texts each copied at the call, a heading alone or a record alone, and the call's own place.
TEST_F(StructuredLog, ARecordsEntryGoesStraightIntoTheLogAsItsBlockWould) {
  InitializeLogs();
  const auto parts = [](const TFmtTarget& target) {
    target.Append("Order %s Full=%d ", {std::string(40, 'h'), 1}, "of %s at %.2f on %s by %s",
                  {std::string(30, 'x'), 2.5, LogDate(EncodeDate(2024, 3, 9), DayText), "y"});
  };
  parts(TFmtTarget::Log());
  TFmtBlock block;
  parts(block);
  LogStructured(block);
  TFmtTarget::Log().Append("Alone %d", {3});
  TFmtTarget::Log().Append("", {}, "Record %s", {std::string(20, 'r')});
  FinalizeLogs();
  TFmtTarget::Log().Append("dropped %d", {4});

  const std::string entry =
      "Order " + std::string(40, 'h') + " Full=1 of " + std::string(30, 'x') + " at 2.50 on 09/03/2024 by y";
  EXPECT_EQ(block.ToString(), entry);
  EXPECT_THAT(Texts(),
              ElementsAre(c_strOpened, entry, entry, "Alone 3", "Record " + std::string(20, 'r'), c_strClosed));
  const std::string entries = ReadFileText(Path("Ent"));
  for (const std::size_t at : {1, 3})
    EXPECT_THAT(DescribeAddress(LibraryLoadAddress() + FieldAt<std::uint32_t>(entries, at * 28)),
                HasSubstr("TestBody"));
}

// A text of more than 4 GiB leaves an entry that names its format and the failure, whichever way the call takes: its
// bytes are never read. Texts whose lengths add up to more than the longest one that an argument holds are no
// failure.
TEST_F(StructuredLog, AnEntryWithATextTooLongForAnArgumentSaysSo) {
  InitializeLogs();
  const std::string text = "short";
  const std::string_view tooLong(text.data(), (std::size_t{1} << 32) + 5);
  const std::string_view longest(text.data(), std::numeric_limits<std::uint32_t>::max());
  LogStructured("Long %s", {tooLong});
  LogStructured("Late %s %s %s", {1, "b", tooLong});
  TFmtTarget::Log().Append("Heading %s ", {tooLong}, "record %d", {2});
  TFmtTarget::Log().Append("Heading %d ", {3}, "record %s", {tooLong});
  LogStructured("Sum %s %s", {std::string_view(text).substr(0, 3), std::string_view(text).substr(0, 2)});
  FinalizeLogs();
  EXPECT_EQ(TFmtCapture("%s", {longest}).CopySize(), sizeof(TVarRecByCopy) + longest.size());

  const std::string failure = "TLogArg: an argument of more than 4 GiB";
  EXPECT_THAT(Texts(), ElementsAre(c_strOpened, "Errored with format text 'Long %s' | Exception: " + failure,
                                   "Errored with format text 'Late %s %s %s' | Exception: " + failure,
                                   "TFmtBlock.Create: Errored with format text 'record %d' | Exception: " + failure,
                                   "TFmtBlock.Create: Errored with format text 'record %s' | Exception: " + failure,
                                   "Sum sho sh", c_strClosed));
}

// The writer writes a whole number under a plain specifier in place, with the text that the formatter gives; any other
// argument under such a specifier, or none, takes the way of the other specifiers.
TEST_F(StructuredLog, TheWriterWritesEachWholeNumberAsTheFormatterDoes) {
  InitializeLogs();
  const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  LogStructured("%d %d %d %d %d", {-5, 0, 10, lowest, std::int16_t{-300}});
  LogStructured("%d %d %u %u %u",
                {std::uint32_t{4'294'967'295}, std::uint64_t{18'446'744'073'709'551'615U}, -5, std::int64_t{-5}, 7U});
  LogStructured("%d|%s|%u|%5d|%d", {1, "x", 2, 3, 'c'});
  LogStructured("%d %d", {4});
  FinalizeLogs();

  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 6U);
  EXPECT_EQ(texts[1], "-5 0 10 -9223372036854775808 -300");
  EXPECT_EQ(texts[2], "4294967295 18446744073709551615 4294967291 18446744073709551611 7");
  EXPECT_THAT(texts[3], testing::StartsWith("1|x|2|    3|<formatting error"));
  EXPECT_THAT(texts[4], testing::StartsWith("4 <formatting error"));
}

// The common specifiers are written without the general formatter; each must read as the formatter writes it.
TEST(FmtBlock, PlainSpecifiersReadAsTheFormatterWritesThem) {
  const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* format;
    TFormatArg argument;
    std::string expected;
  } cases[] = {
      {"%d", -5, "-5"},
      {"%d", 0, "0"},
      {"%d", lowest, "-9223372036854775808"},
      {"%d", std::uint32_t{4'294'967'295}, "4294967295"},
      {"%d", std::uint64_t{18'446'744'073'709'551'615U}, "18446744073709551615"},
      {"%u", -5, "4294967291"},
      {"%u", std::int64_t{-5}, "18446744073709551611"},
      {"%d", std::int16_t{-300}, "-300"},
      {"%s", "A\xC3\x87\xC3\x83O", "A\xC3\x87\xC3\x83O"},
      {"%s", "", ""},
      {"%s", 'c', "c"},
      {"%f", 27.5, "27.50"},
      {"%.2f", -0.125, "-0.13"},  // halves away from zero
      {"%m", Currency{-12'345}, "-$ 1.23"},
      {"%m", 1'234'567.875, "$ 1,234,567.88"},
      {"%m", 0.0, "$ 0.00"},
      {"%m", 7, ""},
      {"%f", 7, ""},
      {"%s", 7, ""},
      {"%d", "7", ""},
  };
  for (const auto& [format, argument, expected] : cases) {
    const std::string text = TFmtBlock(format, {argument}).ToString();
    std::string formatted;
    try {
      formatted = FormatArgs(format, {&argument, 1});
    } catch (const EConvertError&) {
      EXPECT_THAT(text, testing::StartsWith("<formatting error")) << format;
      continue;
    }
    EXPECT_EQ(text, expected) << format;
    EXPECT_EQ(text, formatted) << format;
  }
}

// The texts that a writer with `room` makes of a block's two arguments, with a blank between them.
std::string TwoArgumentTexts(const TFormat& format, const TFmtBlock& block, TFormat::TTextRoom& room) {
  TFormat::TArgumentTexts arguments(format, block.View(), room);
  std::string first(arguments.Next());
  return first + " " + std::string(arguments.Next());
}

// A writer keeps the texts of its last few fixed-point numbers from entry to entry: each is the number's own in the
// settings of the moment, whatever the writer made before.
TEST(FmtBlock, AWriterThatKeepsItsTextsWritesEachNumberAsItIs) {
  const TFormat format = TFormat::Parse("%f %.2f");
  TFormat::TTextRoom room;
  const auto texts = [&](const TFmtBlock& block) { return TwoArgumentTexts(format, block, room); };
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(texts(TFmtBlock("%f %.2f", {i + 0.25, 1.5})), fmt::format("{}.25 1.50", i)) << round << " " << i;
    }
  }
  EXPECT_EQ(texts(TFmtBlock("%f %.2f", {1.0L / 3.0L, 1.0 / 3.0})), "0.33 0.33");
  // The same mantissa under another exponent or sign.
  EXPECT_EQ(texts(TFmtBlock("%f %.2f", {2.25, 4.5})), "2.25 4.50");
  EXPECT_EQ(texts(TFmtBlock("%f %.2f", {-2.25, -4.5})), "-2.25 -4.50");
  const test::TScopedFormatSettings commas([](TFormatSettings& settings) { settings.DecimalSeparator = ','; });
  EXPECT_EQ(texts(TFmtBlock("%f %.2f", {2.25, 1.5})), "2,25 1,50");
  commas.Restore();
  EXPECT_EQ(texts(TFmtBlock("%f %.2f", {2.25, 1.5})), "2.25 1.50");
}

// An amount of money is kept apart from the same number's fixed-point text, and follows the settings' currency.
TEST(FmtBlock, AWriterThatKeepsItsTextsWritesEachAmountInItsOwnForm) {
  const TFormat format = TFormat::Parse("%f %m");
  TFormat::TTextRoom room;
  const auto texts = [&](const TFmtBlock& block) { return TwoArgumentTexts(format, block, room); };
  EXPECT_EQ(texts(TFmtBlock("%f %m", {2.25, 2.25})), "2.25 $ 2.25");
  EXPECT_EQ(texts(TFmtBlock("%f %m", {2.5, 2.25})), "2.50 $ 2.25");
  EXPECT_EQ(texts(TFmtBlock("%f %m", {2.25, 2.5})), "2.25 $ 2.50");
  const test::TScopedFormatSettings reais([](TFormatSettings& settings) {
    settings.CurrencyString = "R$";
    settings.CurrencyDecimals = 3;
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = '.';
  });
  EXPECT_EQ(texts(TFmtBlock("%f %m", {2.25, -1'234.5})), "2,25 -R$ 1.234,500");
  reais.Restore();
  EXPECT_EQ(texts(TFmtBlock("%f %m", {2.25, -1'234.5})), "2.25 -$ 1,234.50");
}

std::string LastWordText(const std::array<std::int64_t, 3>& words, const TFormatSettings&) {
  return std::to_string(words[2]);
}

// A writer keeps the texts of its last few records kept by value from entry to entry: each is its own function's text
// of its own bytes, in the settings of its call, whatever the writer made before.
// Recent texts give each key its own text, made once while it is kept: the two made last are always kept, whatever
// their hashes.
TEST(RecentTexts, EachKeyFindsItsOwnTextMadeOnceWhileItIsKept) {
  struct TKey {
    std::uint64_t nValue = 0;
    bool operator==(const TKey&) const = default;
    std::uint64_t Hash() const { return nValue / 2; }  // pairs of keys share a hash
  };
  TRecentTexts<TKey, 4> recent;
  int made = 0;
  const auto find = [&](std::uint64_t value) {
    return std::string(recent.Find({value}, [&](std::string& text) {
      EXPECT_EQ(text, "");
      ++made;
      text = fmt::format("v{}", value);
    }));
  };
  find(0);
  for (std::uint64_t value = 1; value < 500; ++value) {
    ASSERT_EQ(find(value), fmt::format("v{}", value));
    const int before = made;
    EXPECT_EQ(find(value - 1), fmt::format("v{}", value - 1));
    EXPECT_EQ(find(value), fmt::format("v{}", value));
    EXPECT_EQ(made, before) << value;
  }
  // Each again, kept or made anew.
  for (std::uint64_t value = 0; value < 500; ++value) EXPECT_EQ(find(value), fmt::format("v{}", value));
}

TEST(FmtBlock, AWriterThatKeepsItsTextsWritesEachRecordAsItIs) {
  const TFormat format = TFormat::Parse("%s %s");
  TFormat::TTextRoom room;
  const auto texts = [&](const TFmtBlock& block) { return TwoArgumentTexts(format, block, room); };
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 10; ++i) {
      const TPoint point{i, 0.5};
      EXPECT_EQ(texts(TFmtBlock("%s %s", {LogValue<PointText>(point), LogValue<AppendPointText>(point)})),
                fmt::format("{0}:0.5 ({0}:0.5)", i))
          << round << " " << i;
    }
  }
  const auto halves = [&] {
    return texts(TFmtBlock("%s %s", {LogValue<PointText>(TPoint{1, 0.5}), LogValue<PointText>(TPoint{1, 0.25})}));
  };
  EXPECT_EQ(halves(), "1:0.5 1:0.3");
  const test::TScopedFormatSettings commas([](TFormatSettings& settings) { settings.DecimalSeparator = ','; });
  EXPECT_EQ(halves(), "1:0,5 1:0,3");
  commas.Restore();
  EXPECT_EQ(halves(), "1:0.5 1:0.3");
  const std::array<std::int64_t, 3> first{1, 2, 3}, last{1, 2, 4};
  EXPECT_EQ(texts(TFmtBlock("%s %s", {LogValue<LastWordText>(first), LogValue<LastWordText>(last)})), "3 4");
}

TEST(FmtBlock, AnArgumentThatIsMissingOrDoesNotFitIsDescribed) {
  EXPECT_EQ(TFmtBlock("%d %d %d", {1, 2}).ToString(),
            "1 2 <formatting error | TSemiStructuredLogWriter.DoAppendLog: Error while formatting arguments 2 to 3 of "
            "'%d %d %d' | nArgPos=2 nBlockArgPos=0 | Error=Argument out of range>");
  EXPECT_THAT(TFmtBlock("%d %s", {"text", "next", "unused"}).ToString(),
              testing::AllOf(testing::StartsWith("<formatting error"), testing::EndsWith("> next")));
  EXPECT_EQ(TFmtBlock("100%%s *%").ToString(), "100%s *%");

  const TLogEnumArg unnamed{1, [](std::int64_t) -> std::string { throw EConvertError("no name"); }};
  EXPECT_THAT(TFmtBlock("%s", {unnamed}).ToString(),
              testing::AllOf(testing::StartsWith("<formatting error"), HasSubstr("Error=no name>")));
}

// Worked out by hand: seven bits a byte, the lowest first, the high bit set on all bytes but the last.
TEST(EnhancedBinaryWriter, WritesCountsSevenBitsAByte) {
  const TTempDataFolder folder;
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0, "\x00"sv},
      {127, "\x7F"sv},
      {128, "\x80\x01"sv},
      {300, "\xAC\x02"sv},
      {16'383, "\xFF\x7F"sv},
      {16'384, "\x80\x80\x01"sv},
      {4'294'967'295, "\xFF\xFF\xFF\xFF\x0F"sv},
  };
  for (const auto& [count, bytes] : cases) {
    const std::string path = folder.Path(fmt::format("{}.bin", count));
    {
      TEnhancedBinaryWriter writer(path);
      writer.Write7BitEncodedInt(count);
      writer.Flush();
    }
    EXPECT_EQ(ReadFileText(path), bytes) << count;
  }
}

// Each text goes behind its length, seven bits a byte, whole and alone: of one length byte or more, copied in one
// piece or in words that overlap, the texts one after another with nothing between them.
// A number is written as the text of its digits would be, behind its length, with nothing left between it and what
// follows, also where the buffer grows under it.
TEST(EnhancedBinaryWriter, WritesEachNumberAsTheTextOfItsDigits) {
  const TTempDataFolder folder;
  const std::tuple<bool, std::uint64_t, std::string_view> numbers[] = {
      {false, 0, "0"},
      {false, 9, "9"},
      {false, 10, "10"},
      {true, 5, "-5"},
      {false, 4'294'967'295, "4294967295"},
      {false, 18'446'744'073'709'551'615U, "18446744073709551615"},
      {true, 9'223'372'036'854'775'808U, "-9223372036854775808"},
  };
  const std::string path = folder.Path("numbers.bin");
  std::string expected;
  {
    TEnhancedBinaryWriter writer(path);
    for (int round = 0; round < 2'000; ++round) {
      for (const auto& [negative, magnitude, text] : numbers) {
        writer.WriteNumber(negative, magnitude);
        expected += static_cast<char>(text.size());
        expected += text;
      }
      writer.WriteString("t");
      expected += "\x01t";
    }
    writer.Flush();
  }
  EXPECT_EQ(ReadFileText(path), expected);
}

TEST(EnhancedBinaryWriter, WritesEachTextBehindItsLength) {
  const TTempDataFolder folder;
  const std::pair<std::size_t, std::string_view> lengths[] = {
      {0, "\x00"sv},   {1, "\x01"sv},       {2, "\x02"sv},       {3, "\x03"sv},       {4, "\x04"sv},
      {7, "\x07"sv},   {8, "\x08"sv},       {9, "\x09"sv},       {15, "\x0F"sv},      {16, "\x10"sv},
      {17, "\x11"sv},  {31, "\x1F"sv},      {32, "\x20"sv},      {33, "\x21"sv},      {64, "\x40"sv},
      {127, "\x7F"sv}, {128, "\x80\x01"sv}, {129, "\x81\x01"sv}, {300, "\xAC\x02"sv}, {16'384, "\x80\x80\x01"sv},
  };
  const std::string path = folder.Path("texts.bin");
  std::string expected;
  {
    TEnhancedBinaryWriter writer(path);
    for (const auto& [length, prefix] : lengths) {
      std::string text(length, ' ');
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (length + i) % 26);
      writer.WriteString(text);
      expected += std::string(prefix) + text;
    }
    writer.Flush();
  }
  EXPECT_EQ(ReadFileText(path), expected);
}

}  // namespace
}  // namespace velmar

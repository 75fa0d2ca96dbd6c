#include "logging/event_writer.h"

#include <fmt/ranges.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <future>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "core/log_text.h"
#include "core/messages.h"
#include "core/time_markers.h"
#include "logging/log_lifecycle.h"
#include "logging/performance_log.h"
#include "platform/crypto.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::AnyOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// The check as docs/logs.md describes it, written apart from the library's.
class TVerifier {
 public:
  bool Accepts(std::string line) {
    const std::string stored = line.substr(7, 8);
    line.erase(5, 10);
    if (line.find(" : ********** ") != line.npos) m_nState = 0;

    std::uint32_t seed = 0;
    for (const unsigned char byte : line) {
      seed = seed * 31 + byte;
      m_nState = (m_nState ^ byte) * 0x100000001B3U;
    }
    const auto [high, low] = Draw(seed);
    const TBytes digest = Digest(THashAlgorithm::haSHA256, RecordBytes(m_nState ^ (high << 32 | low)));
    return stored == fmt::format("{:02x}{:02x}{:02x}{:02x}", digest[3], digest[2], digest[1], digest[0]);
  }

 private:
  static std::pair<std::uint64_t, std::uint64_t> Draw(std::uint64_t state) {
    constexpr std::uint64_t modulus = 0x7FFFFFFF;
    std::uint64_t table[55];
    for (auto& entry : table) entry = ((state = state * 6364136223846793005U + 1442695040888963407U) >> 33) % modulus;
    for (int i = 1; i <= 112; ++i) table[i % 55] = (table[i % 55] + modulus - table[(i + 31) % 55]) % modulus;
    return {table[1] * 0xFFFFFFFF / modulus, table[2] * 0xFFFFFFFF / modulus};
  }

  std::uint64_t m_nState = 0;
};

bool Verifies(const std::vector<std::string>& lines) {
  TVerifier verifier;
  return std::ranges::all_of(lines, [&](const std::string& line) { return verifier.Accepts(line); });
}

class EventLog : public testing::Test {
 protected:
  ~EventLog() override { FinalizeLogs(); }

  std::string Path(std::string_view name) const { return m_Folder.Path(JoinPath("Logs", name)); }

  std::vector<std::string> Lines(std::string_view name = "LogDesktop_2024_03_09.log") const {
    return SplitLines(ReadFileText(Path(name)));
  }

  // What follows the columns, once the check values have been verified.
  std::vector<std::string> Texts(std::string_view name = "LogDesktop_2024_03_09.log") const {
    std::vector<std::string> lines = Lines(name);
    EXPECT_TRUE(Verifies(lines));
    for (std::string& line : lines) line.erase(0, line.find(" : ") + 3);
    return lines;
  }

  // The lines of the day's file whose text has two characters, as the tick tests' own have, from their local clock on.
  std::vector<std::string> TwoCharacterLines(std::string_view file = "Day_2024_03_09.log") const {
    std::vector<std::string> lines = Lines(file);
    std::erase_if(lines, [](const std::string& line) { return line.size() < 3 || line[line.size() - 3] != ' '; });
    for (std::string& line : lines) line.erase(0, 16);
    return lines;
  }

  // Runs `write` in one message of another thread's loop, so that the writer takes its lines together once it ends.
  static void InOneMessage(const std::function<void()>& write) {
    const test::TLoopThread sender;
    ASSERT_TRUE(PostTask(sender.ThreadID(), write));
    test::Settle(sender.ThreadID());
  }

  static TServerTimeMarker ServerReports(TDateTime time) {
    return TServerTimeMarker::Create(TServerTime::FromDateTime(time), TTimeMarker::Create());
  }

  TTempDataFolder m_Folder;
  test::TTestClock m_Clock{EncodeDateTime(2024, 3, 9, 10, 15, 2, 250)};
};

TEST_F(EventLog, LaysOutLinesAndTheirContinuations) {
  const TLineOrigin origin{0x1A2B3, {2024, 3, 6, 9, 10, 15, 2, 250}, {2024, 3, 6, 9, 11, 0, 0, 7}};
  TEventLogFile file;
  file.Open(Path("a.log"));
  for (const char* text : {"", "\r\n\n", "#Log#Error       a\r\n\r\nb", "#23456789012345\nc", "#ab\ncdefghijklmnopq",
                           "plain text, no tag\nd"}) {
    file.Append(text, origin);
  }
  file.Flush();

  EXPECT_THAT(Lines("a.log")[0], testing::MatchesRegex("#1a2b #[0-9a-f]{8} 09/03 10:15:02.250 \\| 11:00:00.007 : #.*"));
  EXPECT_THAT(ReadFileText(Path("a.log")), EndsWith("d\r\n"));
  // A tag ends at a line break within it, which would otherwise break the continuation lines.
  EXPECT_THAT(Texts("a.log"), ElementsAre("#Log#Error       a", "#Log#Error           b", "#23456789012345", "    c",
                                          "#ab", "#ab    cdefghijklmnopq", "plain text, no tag", "    d"));
}

// A text of 40 characters with a line break of either kind, or a pair, at each place in turn: before, inside and
// after each run of sixteen, at either end, and none.
TEST_F(EventLog, SplitsATextAtEachLineBreakWhereverItStands) {
  const TLineOrigin origin{0x1A2B3, {2024, 3, 6, 9, 10, 15, 2, 250}, {2024, 3, 6, 9, 11, 0, 0, 7}};
  // Long enough for a break in each half of a step of 64, and in what follows the last step.
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string letters = alphabet + alphabet + alphabet.substr(0, 26);
  std::vector<std::string> expected;
  TEventLogFile file;
  file.Open(Path("a.log"));
  for (const std::string_view lineBreak : {"\r", "\n", "\r\n"}) {
    for (std::size_t at = 0; at <= letters.size(); ++at) {
      std::string text = letters;
      text.insert(at, lineBreak);
      file.Append(text, origin);
      if (at > 0) expected.push_back(letters.substr(0, at));
      if (at < letters.size()) expected.push_back((at > 0 ? "    " : "") + letters.substr(at));
    }
  }
  // Bytes that share a line break's low or high half, or are other control characters, in every place of a run.
  std::string lookalikes;
  while (lookalikes.size() < letters.size())
    lookalikes += "\x1a*:JZjz-=M]m}\t\x0b\x0c\x1d\x7f\xc4\x8a\xc4\x8d\xc3\xaa ";
  for (const std::size_t size : {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 150}) {
    file.Append(letters.substr(0, size), origin);
    expected.push_back(letters.substr(0, size));
    for (std::size_t shift = 0; shift < 3; ++shift) {
      file.Append(lookalikes.substr(shift, size), origin);
      expected.push_back(lookalikes.substr(shift, size));
    }
  }
  file.Flush();
  EXPECT_EQ(Texts("a.log"), expected);
}

// A text that its line's writer makes, as it is given; or that fails once it has made a part.
class TMadeText final : public TLogText {
 public:
  explicit TMadeText(std::string text, bool bFails = false) : m_strText(std::move(text)), m_bFails(bFails) {}
  void FormatTo(fmt::memory_buffer& line) const override {
    line.append(m_strText.data(), m_strText.data() + m_strText.size());
    if (m_bFails) throw std::runtime_error("half made");
  }

 private:
  std::string m_strText;
  bool m_bFails;
};

// A text that the file makes in its place is laid out as the same text given whole: split at each line break wherever
// it stands, its continuations behind its tag, no line where it has none, a long line as any other, and nothing of a
// text that fails half made. It goes in by either way, in the last line's second or not, behind narrow columns and
// wide ones, and the check values chain over all.
TEST_F(EventLog, AMadeTextIsLaidOutAsTheSameTextGivenWhole) {
  const TLineOrigin origin{0x1A2B3, {2024, 3, 6, 9, 10, 15, 2, 250}, {2024, 3, 6, 9, 11, 0, 0, 7}};
  TLineOrigin inSecond = origin;
  inSecond.LocalTime.wMilliseconds = 251;
  inSecond.ServerTime.wMilliseconds = 8;
  const TLineOrigin wide{origin.ThreadID,
                         {2024, 65'535, 6, 65'535, 65'535, 65'535, 65'535, 65'535},
                         {2024, 3, 6, 9, 65'535, 65'535, 65'535, 65'535}};
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string letters = alphabet + alphabet + alphabet.substr(0, 26);
  const std::string longLine(31'200, 'L');
  std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"\r\n\n", {}},
      {"#Log#Error       a\r\n\r\nb", {"#Log#Error       a", "#Log#Error           b"}},
      {"plain text, no tag\nd", {"plain text, no tag", "    d"}},
      {"short", {"short"}},
      {"wide \xc4\x8a and \xe2\x82\xac", {"wide \xc4\x8a and \xe2\x82\xac"}},
      {letters, {letters}},
      {longLine, {longLine}},
      {letters + "\r\n", {letters}},
      {"a line break last\r", {"a line break last"}}};
  // Breaks of either kind, or a pair, before, inside and after each run of thirty-two, in texts of one, two and three
  // runs of sixty-four or parts of them.
  for (const std::string_view lineBreak : {"\r", "\n", "\r\n"}) {
    for (const std::size_t size : {40, 100, 150}) {
      for (const std::size_t at : {0, 1, 31, 32, 33, 63, 64, 65, 66, 99, 100, 149}) {
        if (at >= size) continue;
        std::string text = letters.substr(0, size);
        text.insert(at, lineBreak);
        std::vector<std::string> lines;
        if (at > 0) lines.push_back(letters.substr(0, at));
        lines.push_back((at > 0 ? "    " : "") + letters.substr(at, size - at));
        cases.emplace_back(text, lines);
      }
    }
  }
  TEventLogFile file;
  file.Open(Path("a.log"));
  std::vector<std::string> expected;
  std::size_t k = 0;
  for (const auto& [text, lines] : cases) {
    const TMadeText made(text);
    if (k % 3 == 0) file.Append(made, origin);
    if (k % 3 == 1) file.AppendInSecond(made, inSecond);
    if (k % 3 == 2) file.Append(made, wide);
    EXPECT_THROW(file.Append(TMadeText("half made " + text, true), k % 2 == 0 ? origin : wide), std::runtime_error);
    expected.insert(expected.end(), lines.begin(), lines.end());
    ++k;
  }
  file.Flush();

  EXPECT_EQ(Texts("a.log"), expected);
  std::vector<std::string> columns = Lines("a.log");
  for (std::string& line : columns) line.erase(5, 10).resize(std::min<std::size_t>(line.size(), 100));
  EXPECT_THAT(
      std::vector(columns.begin(), columns.begin() + 6),
      ElementsAre("#1a2b 65535/65535 65535:65535:65535.65535 | 65535:65535:65535.65535 : #Log#Error       a",
                  "#1a2b 65535/65535 65535:65535:65535.65535 | 65535:65535:65535.65535 : #Log#Error           b",
                  "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : plain text, no tag",
                  "#1a2b 09/03 10:15:02.250 | 11:00:00.007 :     d", "#1a2b 09/03 10:15:02.251 | 11:00:00.008 : short",
                  "#1a2b 65535/65535 65535:65535:65535.65535 | 65535:65535:65535.65535 : wide \xc4\x8a and "
                  "\xe2\x82\xac"));
}

// Lines in a row that differ in one column only, or in none: each shows its own thread and times.
TEST_F(EventLog, EachLineShowsItsOwnOriginWhenOneColumnChanges) {
  const TLineOrigin base{0x1A2B3, {2024, 3, 6, 9, 10, 15, 2, 250}, {2024, 3, 6, 9, 11, 0, 0, 7}};
  TLineOrigin thread = base;
  thread.ThreadID = 0x42;
  TLineOrigin local = base;
  local.LocalTime.wMilliseconds = 251;
  TLineOrigin server = base;
  server.ServerTime.wMilliseconds = 8;
  TLineOrigin day = base;
  day.LocalTime.wDay = 7;
  TLineOrigin clocks = base;
  clocks.LocalTime = {2024, 3, 6, 9, 23, 59, 58, 999};
  clocks.ServerTime = {2024, 3, 6, 10, 0, 1, 0, 0};
  // One field of a second's, of either clock, with the same milliseconds.
  const TLineOrigin second{base.ThreadID, {2024, 3, 6, 9, 10, 15, 3, 250}, base.ServerTime};
  const TLineOrigin minute{base.ThreadID, base.LocalTime, {2024, 3, 6, 9, 11, 1, 0, 7}};
  const TLineOrigin hour{base.ThreadID, {2024, 3, 6, 9, 11, 15, 2, 250}, base.ServerTime};
  // Threads whose ids take eight, one, five and four hexadecimal digits, one after the other.
  std::vector<TLineOrigin> threads;
  for (const TThreadID id : {0xABCDEF12U, 0U, 0x10000U, 0xFFFFU}) {
    threads.push_back(base);
    threads.back().ThreadID = id;
  }
  // Fields wider than their columns, after and before lines whose fields are not, and two lines of a wide day; then
  // a line whose server clock alone differs from the last line's, and the widest columns, before narrow ones again.
  const TLineOrigin wideMilliseconds{base.ThreadID, {2024, 3, 6, 9, 10, 15, 2, 1'000}, base.ServerTime};
  const TLineOrigin wideHour{base.ThreadID, base.LocalTime, {2024, 3, 6, 9, 100, 0, 0, 7}};
  const TLineOrigin wideDay{base.ThreadID, {2024, 3, 6, 100, 10, 15, 2, 250}, base.ServerTime};
  const TLineOrigin wideDayLater{base.ThreadID, {2024, 3, 6, 100, 10, 15, 2, 251}, base.ServerTime};
  const TLineOrigin widest{base.ThreadID,
                           {2024, 65'535, 6, 65'535, 65'535, 65'535, 65'535, 65'535},
                           {2024, 3, 6, 9, 65'535, 65'535, 65'535, 65'535}};
  TEventLogFile file;
  file.Open(Path("a.log"));
  for (const TLineOrigin& origin :
       {base, base, thread, thread, local, server, day, base, clocks, base, second, minute, hour, base}) {
    file.Append("x", origin);
  }
  for (const TLineOrigin& origin : threads) file.Append("x", origin);
  for (const TLineOrigin& origin :
       {wideMilliseconds, base, wideHour, base, wideDay, wideDayLater, base, server, widest, base}) {
    file.Append("x", origin);
  }
  file.Flush();

  std::vector<std::string> columns = Lines("a.log");
  for (std::string& line : columns) line.erase(5, 10);
  EXPECT_THAT(
      columns,
      ElementsAre("#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x", "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#0042 09/03 10:15:02.250 | 11:00:00.007 : x", "#0042 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#1a2b 09/03 10:15:02.251 | 11:00:00.007 : x", "#1a2b 09/03 10:15:02.250 | 11:00:00.008 : x",
                  "#1a2b 07/03 10:15:02.250 | 11:00:00.007 : x", "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#1a2b 09/03 23:59:58.999 | 00:01:00.000 : x", "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#1a2b 09/03 10:15:03.250 | 11:00:00.007 : x", "#1a2b 09/03 10:15:02.250 | 11:01:00.007 : x",
                  "#1a2b 09/03 11:15:02.250 | 11:00:00.007 : x", "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#abcd 09/03 10:15:02.250 | 11:00:00.007 : x", "#0000 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#1000 09/03 10:15:02.250 | 11:00:00.007 : x", "#ffff 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#1a2b 09/03 10:15:02.1000 | 11:00:00.007 : x", "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#1a2b 09/03 10:15:02.250 | 100:00:00.007 : x", "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x",
                  "#1a2b 100/03 10:15:02.250 | 11:00:00.007 : x", "#1a2b 100/03 10:15:02.251 | 11:00:00.007 : x",
                  "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x", "#1a2b 09/03 10:15:02.250 | 11:00:00.008 : x",
                  "#1a2b 65535/65535 65535:65535:65535.65535 | 65535:65535:65535.65535 : x",
                  "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x"));
  EXPECT_TRUE(Verifies(Lines("a.log")));
}

// Lines that the writer tells are of the last one's second, whose thread and milliseconds alone may differ, after
// lines of any columns: after another file is opened, after a date change, after fields wider than their columns and
// with milliseconds that are wider themselves. Each shows its own origin.
TEST_F(EventLog, LinesOfTheLastSecondShowTheirOwnThreadAndMilliseconds) {
  const TLineOrigin base{0x1A2B3, {2024, 3, 6, 9, 10, 15, 2, 250}, {2024, 3, 6, 9, 11, 0, 0, 7}};
  TLineOrigin last = base;
  // The last origin with another thread and other milliseconds.
  const auto inSecond = [&](TThreadID thread, std::uint16_t local, std::uint16_t server) {
    TLineOrigin next = last;
    next.ThreadID = thread;
    next.LocalTime.wMilliseconds = local;
    next.ServerTime.wMilliseconds = server;
    return next;
  };
  TEventLogFile file;
  file.Open(Path("a.log"));
  const auto append = [&](const TLineOrigin& origin, bool second) {
    second ? file.AppendInSecond("x", origin) : file.Append("x", origin);
    last = origin;
  };
  append(base, false);
  append(inSecond(0x42, 251, 8), true);
  append(inSecond(0x42, 251, 8), true);
  // After each, an origin that the last line's was before its thread or one clock's milliseconds changed.
  append(inSecond(0x42, 251, 7), true);
  append(inSecond(0x42, 250, 7), false);
  append(inSecond(0x42, 250, 8), true);
  append(inSecond(0x42, 250, 7), false);
  append(inSecond(0xABCDEF12, 0, 999), true);
  append(inSecond(0x42, 0, 999), false);
  file.Open(Path("b.log"));
  append(inSecond(0xABCDEF12, 1, 999), true);
  append({0x5, {2024, 3, 6, 10, 10, 15, 2, 1}, base.ServerTime}, false);
  append(inSecond(0x5, 2, 999), true);
  append(inSecond(0x5, 1'000, 999), false);
  append(inSecond(0x10000, 3, 5), true);
  append(inSecond(0x10000, 1'000, 5), true);
  append(inSecond(0x10000, 4, 5), true);
  append({0xFFFF, {2024, 3, 6, 100, 10, 15, 2, 4}, base.ServerTime}, false);
  append(inSecond(0xFFFF, 5, 1'000), true);
  append(inSecond(0xFFFF, 6, 6), true);
  append(base, false);
  append(inSecond(0x0, 999, 0), true);
  file.Flush();

  const auto columns = [&](std::string_view name) {
    std::vector<std::string> lines = Lines(name);
    EXPECT_TRUE(Verifies(lines));
    for (std::string& line : lines) line.erase(5, 10);
    return lines;
  };
  EXPECT_THAT(columns("a.log"),
              ElementsAre("#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x", "#0042 09/03 10:15:02.251 | 11:00:00.008 : x",
                          "#0042 09/03 10:15:02.251 | 11:00:00.008 : x", "#0042 09/03 10:15:02.251 | 11:00:00.007 : x",
                          "#0042 09/03 10:15:02.250 | 11:00:00.007 : x", "#0042 09/03 10:15:02.250 | 11:00:00.008 : x",
                          "#0042 09/03 10:15:02.250 | 11:00:00.007 : x", "#abcd 09/03 10:15:02.000 | 11:00:00.999 : x",
                          "#0042 09/03 10:15:02.000 | 11:00:00.999 : x"));
  EXPECT_THAT(
      columns("b.log"),
      ElementsAre("#abcd 09/03 10:15:02.001 | 11:00:00.999 : x", "#0005 10/03 10:15:02.001 | 11:00:00.007 : x",
                  "#0005 10/03 10:15:02.002 | 11:00:00.999 : x", "#0005 10/03 10:15:02.1000 | 11:00:00.999 : x",
                  "#1000 10/03 10:15:02.003 | 11:00:00.005 : x", "#1000 10/03 10:15:02.1000 | 11:00:00.005 : x",
                  "#1000 10/03 10:15:02.004 | 11:00:00.005 : x", "#ffff 100/03 10:15:02.004 | 11:00:00.007 : x",
                  "#ffff 100/03 10:15:02.005 | 11:00:00.1000 : x", "#ffff 100/03 10:15:02.006 | 11:00:00.006 : x",
                  "#1a2b 09/03 10:15:02.250 | 11:00:00.007 : x", "#0000 09/03 10:15:02.999 | 11:00:00.000 : x"));
}

// The thread column shows an id's first four hexadecimal digits, lowercase, with zeros in front of a shorter one: ids
// of every count of digits, at the edges where a digit begins and ends, each after one of another count.
TEST_F(EventLog, TheThreadColumnShowsTheFirstFourDigitsOfAnId) {
  const std::vector<std::pair<TThreadID, std::string>> ids = {
      {0x0U, "#0000"},       {0xFU, "#000f"},        {0x10U, "#0010"},       {0xA9U, "#00a9"},
      {0x100U, "#0100"},     {0xFFFU, "#0fff"},      {0x1000U, "#1000"},     {0xBEEFU, "#beef"},
      {0x1FFFFU, "#1fff"},   {0xFFFFFU, "#ffff"},    {0x100000U, "#1000"},   {0x123456U, "#1234"},
      {0xFEDCBA9U, "#fedc"}, {0x10000000U, "#1000"}, {0x7FFFFFFFU, "#7fff"}, {0xFFFFFFFFU, "#ffff"},
      {0x3U, "#0003"},       {0x89ABCDEFU, "#89ab"}, {0x5U, "#0005"}};
  TEventLogFile file;
  file.Open(Path("a.log"));
  for (const auto& [id, column] : ids) file.Append("x", {id, {2024, 3, 6, 9, 10, 15, 2, 250}, {}});
  file.Flush();

  std::vector<std::string> columns = Lines("a.log");
  for (std::string& line : columns) line.resize(5);
  std::vector<std::string> expected;
  for (const auto& [id, column] : ids) expected.push_back(column);
  EXPECT_EQ(columns, expected);
  EXPECT_TRUE(Verifies(Lines("a.log")));
}

// Lines of one message that the writer takes together, a few of them at each of three ticks: each shows its own.
TEST_F(EventLog, LinesTakenTogetherShowTheirOwnTicks) {
  TEventWriter writer("Day", Path(""));
  writer.Start();
  test::Settle(writer.ThreadID());
  InOneMessage([&] {
    for (const char* text : {"a1", "a2", "b1", "b2", "c1"}) {
      if (text[1] == '1' && text[0] != 'a') m_Clock.Advance(1ms);
      writer.WriteMsg(text);
    }
  });
  writer.Stop();

  EXPECT_THAT(TwoCharacterLines(),
              ElementsAre("09/03 10:15:02.250 | 10:15:02.250 : a1", "09/03 10:15:02.250 | 10:15:02.250 : a2",
                          "09/03 10:15:02.251 | 10:15:02.251 : b1", "09/03 10:15:02.251 | 10:15:02.251 : b2",
                          "09/03 10:15:02.252 | 10:15:02.252 : c1"));
}

// Lines of one pass whose ticks cross the seconds of the two clocks at different lines, a minute of the server's and a
// day of the local clock's: each shows both clocks at its own tick.
TEST_F(EventLog, LinesTakenTogetherShowBothClocksAcrossTheirSeconds) {
  TEventWriter writer("Day", Path(""));
  writer.Start();
  Post(writer.ThreadID(), WM_CLOCK, ServerReports(EncodeDateTime(2024, 3, 9, 7, 1, 59, 900)));
  test::Settle(writer.ThreadID());
  InOneMessage([&] {
    const std::pair<std::chrono::milliseconds, const char*> steps[] = {
        {0ms, "t0"}, {1ms, "t1"}, {98ms, "t2"}, {1ms, "t3"}, {649ms, "t4"}, {1ms, "t5"},
        {0ms, "t6"}, {1ms, "t7"}, {14h, "t8"},  {1ms, "t9"}, {0ms, "tA"}};
    for (const auto& [step, text] : steps) {
      m_Clock.Advance(step);
      writer.WriteMsg(text);
    }
  });
  writer.Stop();

  EXPECT_THAT(TwoCharacterLines(),
              ElementsAre("09/03 10:15:02.250 | 07:01:59.900 : t0", "09/03 10:15:02.251 | 07:01:59.901 : t1",
                          "09/03 10:15:02.349 | 07:01:59.999 : t2", "09/03 10:15:02.350 | 07:02:00.000 : t3",
                          "09/03 10:15:02.999 | 07:02:00.649 : t4", "09/03 10:15:03.000 | 07:02:00.650 : t5",
                          "09/03 10:15:03.000 | 07:02:00.650 : t6", "09/03 10:15:03.001 | 07:02:00.651 : t7",
                          "10/03 00:15:03.001 | 21:02:00.651 : t8", "10/03 00:15:03.002 | 21:02:00.652 : t9",
                          "10/03 00:15:03.002 | 21:02:00.652 : tA"));
  EXPECT_TRUE(Verifies(Lines("Day_2024_03_09.log")));
}

// Each pass reads the clocks: its lines show the local clock as it then stands, wherever it was set meanwhile, a few
// milliseconds, a second or a zone away, while the server's clock follows the ticks alone.
TEST_F(EventLog, EachPassShowsTheLocalClockAsItThenStands) {
  const TScopedEnvironment utc("TZ", "UTC0");
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 9, 10, 15, 2, 250));
  TEventWriter writer("Day", Path(""));
  writer.Start();
  test::Settle(writer.ThreadID());
  const auto pass = [&](const char* text) {
    writer.WriteMsg(text);
    test::Settle(writer.ThreadID());
  };
  pass("p1");
  m_Clock.Advance(3ms);
  pass("p2");
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 9, 10, 15, 2, 255));
  pass("p3");
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 9, 10, 15, 1, 255));
  pass("p4");
  {
    const TScopedEnvironment zone("TZ", "CET-1");
    pass("p5");
  }
  m_Clock.Advance(1ms);
  pass("p6");
  // Within the second, then a millisecond on into the next, and back.
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 9, 10, 15, 1, 999));
  pass("p7");
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 9, 10, 15, 2, 0));
  pass("p8");
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 9, 10, 15, 1, 999));
  pass("p9");
  writer.Stop();

  EXPECT_THAT(TwoCharacterLines(),
              ElementsAre("09/03 10:15:02.250 | 10:15:02.250 : p1", "09/03 10:15:02.253 | 10:15:02.253 : p2",
                          "09/03 10:15:02.255 | 10:15:02.253 : p3", "09/03 10:15:01.255 | 10:15:02.253 : p4",
                          "09/03 11:15:01.255 | 10:15:02.253 : p5", "09/03 10:15:01.256 | 10:15:02.254 : p6",
                          "09/03 10:15:01.999 | 10:15:02.254 : p7", "09/03 10:15:02.000 | 10:15:02.254 : p8",
                          "09/03 10:15:01.999 | 10:15:02.254 : p9"));
  EXPECT_TRUE(Verifies(Lines("Day_2024_03_09.log")));
}

// A server clock that runs past the calendar's last millisecond shows empty fields from then on, at each tick, while
// the local clock's milliseconds go on. The pass reads the clocks after the last step, past the calendar, and so
// names the file with empty fields too.
TEST_F(EventLog, LinesPastTheServersCalendarShowItsTimeEmpty) {
  TEventWriter writer("Day", Path(""));
  writer.Start();
  Post(writer.ThreadID(), WM_CLOCK, ServerReports(EncodeDateTime(9999, 12, 31, 23, 59, 59, 998)));
  test::Settle(writer.ThreadID());
  InOneMessage([&] {
    for (const auto& [step, text] : {std::pair{0ms, "u0"}, {1ms, "u1"}, {1ms, "u2"}, {5ms, "u3"}, {1ms, "u4"}}) {
      m_Clock.Advance(step);
      writer.WriteMsg(text);
    }
  });
  writer.Stop();

  EXPECT_THAT(TwoCharacterLines("Day_0000_00_00.log"),
              ElementsAre("09/03 10:15:02.250 | 23:59:59.998 : u0", "09/03 10:15:02.251 | 23:59:59.999 : u1",
                          "09/03 10:15:02.252 | 00:00:00.000 : u2", "09/03 10:15:02.257 | 00:00:00.000 : u3",
                          "09/03 10:15:02.258 | 00:00:00.000 : u4"));
  EXPECT_TRUE(Verifies(Lines("Day_0000_00_00.log")));
}

// A writer's first lines in a file: the chain's start, the uptimes in milliseconds, and its thread id in decimal and
// in eight hexadecimal digits.
TEST_F(EventLog, AWritersFirstLinesNameTheUptimesAndItsThread) {
  // Past the 32-bit count's first wrap, on the same day.
  m_Clock.Advance(std::chrono::milliseconds(0x1'0000'0000LL + 1'234));
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 9, 10, 15, 2, 250));
  TEventWriter writer("Day", Path(""));
  writer.Start();
  writer.Stop();

  const TWindowsTick now = GetTickCount64();
  EXPECT_THAT(Texts("Day_2024_03_09.log"),
              ElementsAre("********** FirstEntry **********",
                          fmt::format("Session Uptime (64-bit)={} | System Uptime (32-bit)={} | System Uptime "
                                      "(64-bit)={}",
                                      TicksSinceStart(now), now & 0xFFFF'FFFFU, now),
                          fmt::format("TEventWriter.Execute Started | ThreadID={} (#{:08x})", writer.ThreadID(),
                                      writer.ThreadID())));
  EXPECT_GT(now, 0xFFFF'FFFFU);
  // All three are the writer's own: "#" and the first four of at least four hexadecimal digits of its id.
  const std::string column = "#" + fmt::format("{:04x}", writer.ThreadID()).substr(0, 4) + " #";
  EXPECT_THAT(Lines("Day_2024_03_09.log"), testing::Each(StartsWith(column)));
}

class TBrokenText final : public TLogText {
 public:
  void FormatTo(fmt::memory_buffer&) const override { throw std::runtime_error("no text"); }
};

class TFailingSink final : public ILogSink {
 public:
  void WriteMsg(std::string) override { throw std::runtime_error("queue full"); }
};

// What fails inside a writer, or on the way to it, goes to the silent reports and never into the file; the caller
// notices nothing and the writer goes on.
TEST_F(EventLog, FailuresOfTheWriterAreReportedAndItGoesOn) {
  TLogCapture log;
  TEventWriter writer("Day", Path(""));
  writer.Start();
  writer.WriteText(std::make_unique<TBrokenText>());
  writer.WriteMsg("after the broken text");
  test::Settle(writer.ThreadID());
  Post(writer.ThreadID(), WM_CLOCK);  // without the marker that it must carry
  test::Settle(writer.ThreadID());
  writer.WriteMsg("after the broken clock");
  writer.Stop();

  // The failing sink takes the activity lines, so that the reports, which are desktop lines, still reach the capture.
  TFailingSink failing;
  ILogSink* const previous = SetLogSink(TLogFile::lfMessages, &failing);
  AppendLogMessages("a text");
  AppendLogMessages("a format {}", 1);
  const std::vector<int> list{1, 2};
  AppendLogMessages("a format of a list, formatted at the call {}", list);
  SetLogSink(TLogFile::lfMessages, previous);

  EXPECT_EQ(log.Count("#Silent#TEventWriter.HandleEventMessage : ERROR=no text"), 1) << log.Text();
  EXPECT_EQ(log.Count("#Silent#TEventWriter.Execute: Exception="), 1) << log.Text();
  EXPECT_EQ(log.Count("#Silent#TEventWriter.WriteMsg : ERROR=queue full"), 3) << log.Text();
  const std::vector<std::string> texts = Texts("Day_2024_03_09.log");
  EXPECT_THAT(texts, testing::IsSupersetOf({"after the broken text", "after the broken clock"}));
  EXPECT_THAT(texts, Not(Contains(AnyOf(HasSubstr("no text"), HasSubstr("Exception")))));
}

// Lines queued at one tick, before and after the server's clock arrives, show the server's time as it was then.
TEST_F(EventLog, LinesOfOneTickFollowTheServerClockThatArrivesBetweenThem) {
  TEventWriter writer("Day", Path(""));
  writer.Start();
  writer.WriteMsg("before");
  test::Settle(writer.ThreadID());
  Post(writer.ThreadID(), WM_CLOCK, ServerReports(EncodeDateTime(2024, 3, 9, 7, 1, 2, 300)));
  test::Settle(writer.ThreadID());
  writer.WriteMsg("after");
  writer.Stop();

  EXPECT_THAT(Lines("Day_2024_03_09.log"), AllOf(Contains(EndsWith("09/03 10:15:02.250 | 10:15:02.250 : before")),
                                                 Contains(EndsWith("09/03 10:15:02.250 | 07:01:02.300 : after"))));
}

// Worked out apart from the library, from the steps in docs/logs.md: one chain of five lines.
TEST(LineCheckChain, FollowsTheDocumentedSteps) {
  const std::pair<std::string, std::uint32_t> lines[] = {
      {"#03ee 29/12 13:18:17.099 | 10:18:17.089 : ********** FirstEntry **********", 0x5e081730},
      {"#03ee 29/12 13:18:17.099 | 10:18:17.089 : #Log#Velmar      TDataFeedManager.Release m_Ping", 0x9a3b778e},
      {"", 0x66e60f09},
      {"#1a2b 09/03 10:15:02.250 | 11:00:00.007 : #Log#Error       Pre\xC3\xA7o=27,50 \xE2\x82\xAC \xF0\x9F\x98\x80",
       0xb0eec955},
      {"#0000 00/00 00:00:00.000 | 00:00:00.000 : " + std::string(300, 'x'), 0x1a4bb5b1}};
  TLineCheckChain chain;
  for (const auto& [line, check] : lines) EXPECT_EQ(chain.Next(line), check) << line;

  TLineCheckChain split;
  for (const auto& [line, check] : lines) {
    const std::size_t cut = line.size() / 3;
    EXPECT_EQ(split.Next(std::string_view(line).substr(0, cut), std::string_view(line).substr(cut)), check);
  }
}

// Lines of every length up to a few runs of thirty-two, of bytes of any value, against the check written apart above:
// whole runs, and last runs of fewer and of more than sixteen bytes.
TEST(LineCheckChain, FollowsTheDocumentedStepsForLinesOfEveryLength) {
  std::mt19937 random(11);
  TLineCheckChain chain;
  TVerifier verifier;
  for (std::size_t length = 0; length <= 140; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(random() % 256);
    const std::string head = "#0001";
    const std::uint32_t check = chain.Next(head + text);
    EXPECT_TRUE(verifier.Accepts(head + fmt::format(" #{:08x}", check) + text)) << length;
  }
}

// Whether a line is ASCII, which decides how its characters are counted, wherever its one other byte stands: in the
// first or the second half of a run of sixteen or thirty-two, in a run of eight, or in the bytes after them.
TEST(LineCheckChain, TellsWhetherALineIsAsciiWhereverItsOtherByteStands) {
  for (const std::string& ascii : {std::string(45, 'a'), std::string(61, 'a')}) {
    for (const std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{20}}) {
      bool bAscii = false;
      TLineCheckChain().Advance(std::string_view(ascii).substr(0, cut), std::string_view(ascii).substr(cut), bAscii);
      EXPECT_TRUE(bAscii) << cut;
      for (std::size_t at = 0; at < ascii.size(); ++at) {
        std::string line = ascii;
        line[at] = '\xC3';
        bAscii = true;
        TLineCheckChain().Advance(std::string_view(line).substr(0, cut), std::string_view(line).substr(cut), bAscii);
        EXPECT_FALSE(bAscii) << "cut " << cut << ", byte " << at;
      }
    }
  }
}

// The writers' way to a line's times against the way of the date: both columns, and the calendar's edges.
TEST(CalendarTimeAt, GivesTheFieldsOfTheDate) {
  const std::int64_t first = DateTimeToMilliseconds(EncodeDate(1601, 1, 1));
  const std::int64_t end = DateTimeToMilliseconds(EncodeDate(9999, 12, 31)) + MSecsPerDay;
  std::vector<std::int64_t> times = {first - 1,
                                     first,
                                     end - 1,
                                     end,
                                     0,
                                     -1,
                                     -MSecsPerDay,
                                     -MSecsPerDay - 1,
                                     DateTimeToMilliseconds(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999))};
  std::mt19937_64 random(3);
  for (int i = 0; i < 100'000; ++i)
    times.push_back(first - MSecsPerDay + static_cast<std::int64_t>(random() % (end - first + 2 * MSecsPerDay)));
  for (const std::int64_t time : times) {
    ASSERT_EQ(CalendarTimeAt<TServerTime>(time), TServerTime::FromDateTime(MillisecondsToDateTime(time))) << time;
    ASSERT_EQ(IsInCalendar(time), time >= first && time < end) << time;
  }
  // Kept days give the same, each time at either side of the last one, by a day, a millisecond or some minutes, and
  // at both ends of its second and just outside them.
  // A new one, at first, for times in the epoch's first second and around it.
  for (const std::int64_t time : {0, 1, 999, 1'000, -1, -1'000}) {
    TCalendarDays<TServerTime> fresh;
    ASSERT_EQ(fresh.At(time), TServerTime::FromDateTime(MillisecondsToDateTime(time))) << time;
  }
  TCalendarDays<TServerTime> days;
  for (const std::int64_t time : times) {
    const std::int64_t second = time - ((time % 1'000) + 1'000) % 1'000;
    for (const std::int64_t near : {time, time + 1, time - 1, time + 500'000, time - MSecsPerDay, time + MSecsPerDay,
                                    time, second + 999, second, second - 1, second + 1'000, time}) {
      ASSERT_EQ(days.At(near), TServerTime::FromDateTime(MillisecondsToDateTime(near))) << near;
    }
  }
  // The local column: the clock's reading, moved by the ticks since the text was queued.
  for (int i = 0; i < 100'000; ++i) {
    const TDateTime now = 40'000 + static_cast<double>(random() % 20'000'000'000) / 1e6;
    const auto moved = static_cast<std::int64_t>(random() % 200'000) - 100'000;
    ASSERT_EQ(CalendarTimeAt<TLocalTime>(DateTimeToMilliseconds(now) + moved), TLocalTime::FromDateTime(now) + moved)
        << now << " " << moved;
  }
  EXPECT_EQ(CalendarTimeAt<TLocalTime>(end), TLocalTime{});
}

// Texts of every kind of byte, line breaks and characters of one to four bytes among them, against the check
// written apart above.
TEST_F(EventLog, TheCheckValuesOfManyTextsVerify) {
  const std::string_view pieces[] = {"a",
                                     "Z",
                                     " ",
                                     "#",
                                     ":",
                                     "\r",
                                     "\n",
                                     "\r\n",
                                     "\xC3\xA7",
                                     "\xE2\x82\xAC",
                                     "\xF0\x9F\x98\x80",
                                     "\xFF",
                                     "\x80",
                                     "\x01",
                                     "#Log#Roteamento  "};
  std::mt19937 random(7);
  TEventLogFile file;
  file.Open(Path("a.log"));
  std::size_t expected = 0;
  for (int text = 0; text < 2'000; ++text) {
    std::string value;
    for (std::size_t i = random() % 80; i > 0; --i) value += pieces[random() % std::size(pieces)];
    const TLineOrigin origin{static_cast<TThreadID>(random()), TLocalTime::FromDateTime(45'000 + random() % 9'999),
                             TServerTime::FromDateTime(45'000 + random() % 9'999)};
    file.Append(value, origin);
    for (std::size_t i = 0; i < value.size(); ++i) {
      const bool breaks = value[i] == '\r' || value[i] == '\n';
      expected += !breaks && (i + 1 == value.size() || value[i + 1] == '\r' || value[i + 1] == '\n') ? 1 : 0;
    }
  }
  file.Flush();
  const std::vector<std::string> lines = Lines("a.log");
  EXPECT_EQ(lines.size(), expected);
  EXPECT_TRUE(Verifies(lines));
}

// The buffer counts characters, not bytes: 32 lines of 1,000 characters wait, and the 33rd sends them out.
TEST_F(EventLog, TheBufferHoldsUpTo32768Characters) {
  // One, one and two UTF-16 units; each text is 946 units long, and its columns and line break take 54 more.
  const std::pair<std::string_view, std::size_t> characters[] = {
      {"x", 946}, {"\xC3\xA7", 946}, {"\xF0\x9F\x98\x80", 473}};
  for (const auto& [character, count] : characters) {
    const std::string name = fmt::format("{}.log", character.size());
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += character;
    TEventLogFile file;
    file.Open(Path(name));
    for (int line = 0; line < 32; ++line) file.Append(text, {});
    EXPECT_EQ(ReadFileText(Path(name)), "") << character;
    file.Append(text, {});
    EXPECT_EQ(Lines(name).size(), 32U) << character;
    file.Flush();
    EXPECT_EQ(Texts(name), std::vector<std::string>(33, text)) << character;
  }
}

// Each line takes 54 characters besides its text. A buffer that reaches 32,768 characters with the next line goes
// out before it; a line of 31,130 characters, 95 % of the buffer, goes out at once, and one character less waits.
TEST_F(EventLog, TheBufferAndALongLineGoOutWhenTheyReachTheirLimits) {
  TEventLogFile file;
  file.Open(Path("reached.log"));
  for (int line = 0; line < 32; ++line) file.Append(std::string(946, 'x'), {});
  file.Append(std::string(768 - 54, 'y'), {});
  EXPECT_EQ(Lines("reached.log").size(), 32U);

  const struct {
    std::size_t nLength;
    std::size_t nWritten;
  } lines[] = {{31'129, 0}, {31'130, 1}};
  for (const auto& [length, written] : lines) {
    const std::string name = fmt::format("{}.log", length);
    TEventLogFile single;
    single.Open(Path(name));
    single.Append(std::string(length - 54, 'z'), {});
    EXPECT_EQ(Lines(name).size(), written) << length;
  }
}

// A character of two bytes and one unit at the start or the very end of each line's text: 32 lines of 1,023
// characters fit, though they hold 32,768 bytes.
TEST_F(EventLog, TheBufferCountsOneWideCharacterAnywhereInALine) {
  const std::string texts[] = {"\xC3\xA7" + std::string(968, 'x'), std::string(968, 'x') + "\xC3\xA7"};
  for (const std::string& text : texts) {
    const std::string name = fmt::format("{}.log", text.front() == 'x' ? "end" : "start");
    TEventLogFile file;
    file.Open(Path(name));
    for (int line = 0; line < 32; ++line) file.Append(text, {});
    EXPECT_EQ(ReadFileText(Path(name)), "") << name;
    file.Append(text, {});
    EXPECT_EQ(Lines(name).size(), 32U) << name;
  }
}

TEST_F(EventLog, ALongLineGoesOutAtOnceBehindTheBuffer) {
  TEventLogFile file;
  file.Open(Path("a.log"));
  file.Append("short", {});
  EXPECT_THAT(Lines("a.log"), IsEmpty());
  file.Append(std::string(31'130, 'x'), {});
  EXPECT_THAT(Texts("a.log"), ElementsAre("short", testing::SizeIs(31'130)));
}

TEST_F(EventLog, EveryLineOfManyThreadsIsOnDiskAfterFinalize) {
  // The session is the process's: it began at the first start of the logs, this one or an earlier test's. Time
  // stands still, so the first line gives the uptime of now: zero, unless an earlier test started the logs.
  const TMillisecond uptime = TicksSinceStart(GetTickCount64());
  AppendLogError("too early");
  InitializeLogs();
  InitializeLogs();
  {
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
      threads.emplace_back([thread] {
        for (int i = 0; i < 500; ++i) AppendLog("T{} {} ação", thread, i);
      });
    }
  }
  AppendLogMessages("activity");
  FinalizeLogs();
  AppendLogError("too late");

  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 2003U);
  EXPECT_EQ(texts[0], "********** FirstEntry **********");
  EXPECT_THAT(texts[1], StartsWith(fmt::format("Session Uptime (64-bit)={} | System Uptime (32-bit)=", uptime)));
  EXPECT_THAT(texts, Contains(StartsWith("TEventWriter.Execute Started | ThreadID=")));
  int next[4] = {};
  for (const std::string& text : texts) {
    if (!text.ends_with("ação")) continue;
    const int thread = text[1] - '0';
    ASSERT_EQ(text, fmt::format("T{} {} ação", thread, next[thread]++));
  }
  EXPECT_THAT(Texts("LogMessages_2024_03_09.log"), Contains("activity"));

  std::vector<std::string> lines = Lines();
  lines.erase(lines.begin() + 100);
  EXPECT_FALSE(Verifies(lines));
}

// The writer builds the lines long after the calls, whose texts are gone by then. Eight threads write to one file:
// four write causes, and each of the other four writes an effect of its partner's cause once that cause was logged.
TEST_F(EventLog, LinesBuiltByTheWriterAreWholeInOrderAndAfterTheirCauses) {
  constexpr int c_nLines = 400;
  InitializeLogs();
  {
    std::atomic<int> logged[4] = {};
    std::vector<std::jthread> threads;
    for (int cause = 0; cause < 4; ++cause) {
      threads.emplace_back([cause, &logged] {
        char buffer[32];
        for (int i = 0; i < c_nLines; ++i) {
          *fmt::format_to_n(buffer, sizeof buffer - 1, "view{}", i).out = '\0';
          AppendLog("cause {} {} {} {} {:.2f} {} {}", cause, i, std::string(20, static_cast<char>('a' + cause)),
                    std::string_view(buffer), i / 4.0, TLogNumber(i / 8.0), TLogDate::WithMs(45'000 + i / 86'400.0));
          std::fill(std::begin(buffer), std::end(buffer), '#');
          logged[cause].store(i + 1, std::memory_order_release);
        }
      });
      threads.emplace_back([cause, &logged] {
        for (int i = 0; i < c_nLines; ++i) {
          while (logged[cause].load(std::memory_order_acquire) <= i) std::this_thread::yield();
          const std::string why = fmt::format("of cause {} {}", cause, i);
          AppendLog("effect {}", why);
        }
      });
    }
  }
  FinalizeLogs();

  const std::vector<std::string> texts = Texts();
  std::map<std::pair<int, int>, std::size_t> causeAt;
  int nextCause[4] = {}, nextEffect[4] = {};
  for (std::size_t at = 0; at < texts.size(); ++at) {
    const std::string& text = texts[at];
    if (text.starts_with("cause ")) {
      const int cause = text[6] - '0', i = nextCause[cause]++;
      ASSERT_EQ(text, fmt::format("cause {} {} {} view{} {:.2f} {} {}", cause, i, std::string(20, 'a' + cause), i,
                                  i / 4.0, FloatToStr(i / 8.0), DateTimeMsToLogStr(45'000 + i / 86'400.0)));
      causeAt[{cause, i}] = at;
    } else if (text.starts_with("effect ")) {
      const int cause = text[16] - '0', i = nextEffect[cause]++;
      ASSERT_EQ(text, fmt::format("effect of cause {} {}", cause, i));
      ASSERT_TRUE(causeAt.contains({cause, i})) << text << " before its cause";
    }
  }
  for (int cause = 0; cause < 4; ++cause) {
    EXPECT_EQ(nextCause[cause], c_nLines);
    EXPECT_EQ(nextEffect[cause], c_nLines);
  }
}

// Hands the lines on to a writer, and counts those that are still on their way when it has been let go.
class TRetiredSinkWatch final : public ILogSink {
 public:
  explicit TRetiredSinkWatch(ILogSink& writer) : m_Writer(writer) {}

  void WriteMsg(std::string strMessage) override { m_Writer.WriteMsg(std::move(strMessage)); }
  void WriteCallText(const TCallLogText& text) override {
    m_Writer.WriteCallText(text);
    if (m_bRetired.load()) ++m_nLate;
  }
  void WriteMadeText(const TLineMaker& maker) override {
    m_Writer.WriteMadeText(maker);
    if (m_bRetired.load()) ++m_nLate;
  }

  void Retire() { m_bRetired = true; }
  int Late() const { return m_nLate.load(); }

 private:
  ILogSink& m_Writer;
  std::atomic<bool> m_bRetired = false;
  std::atomic<int> m_nLate = 0;
};

// The desktop lines go to another writer while eight threads log, four of them causes and four an effect of their
// partner's cause once it was logged. The first writer stops as soon as it was replaced: every line reaches one file
// or the other, each thread's in its order, the first file's before the second's, and an effect reaches the writer
// that was let go only behind its cause.
TEST_F(EventLog, LinesLoggedWhileTheWriterChangesAllReachOneFileInOrderAndAfterTheirCauses) {
  constexpr int c_nLines = 400;
  TEventWriter first("First", Path("")), second("Second", Path(""));
  TRetiredSinkWatch watch(first);
  first.Start();
  second.Start();
  ILogSink* const previous = SetLogSink(TLogFile::lfDesktop, &watch);
  {
    std::atomic<int> logged[4] = {};
    std::vector<std::jthread> threads;
    for (int cause = 0; cause < 4; ++cause) {
      threads.emplace_back([cause, &logged] {
        for (int i = 0; i < c_nLines; ++i) {
          AppendLog("cause {} {}", cause, i);
          logged[cause].store(i + 1, std::memory_order_release);
        }
      });
      threads.emplace_back([cause, &logged] {
        for (int i = 0; i < c_nLines; ++i) {
          while (logged[cause].load(std::memory_order_acquire) <= i) std::this_thread::yield();
          AppendLog("effect {} {}", cause, i);
        }
      });
    }
    for (const std::atomic<int>& count : logged) {
      while (count.load() < c_nLines / 2) std::this_thread::yield();
    }
    // Let go at once, while the threads go on logging.
    EXPECT_EQ(SetLogSink(TLogFile::lfDesktop, &second), &watch);
    watch.Retire();
    first.Stop();
  }
  SetLogSink(TLogFile::lfDesktop, previous);
  second.Stop();
  EXPECT_EQ(watch.Late(), 0);

  int next[2][4] = {};
  std::set<std::pair<int, int>> causesInFirst;
  for (const char* file : {"First_2024_03_09.log", "Second_2024_03_09.log"}) {
    const bool bFirst = file[0] == 'F';
    for (const std::string& text : Texts(file)) {
      int kind = 0, cause = -1, i = -1;
      if (std::sscanf(text.c_str(), "cause %d %d", &cause, &i) == 2) {
        kind = 0;
        if (bFirst) causesInFirst.insert({cause, i});
      } else if (std::sscanf(text.c_str(), "effect %d %d", &cause, &i) == 2) {
        kind = 1;
        ASSERT_TRUE(!bFirst || causesInFirst.contains({cause, i})) << text << " without its cause before it";
      } else {
        continue;
      }
      ASSERT_TRUE(cause >= 0 && cause < 4) << text;
      ASSERT_EQ(i, next[kind][cause]++) << file << ": " << text;
    }
  }
  for (const auto& counts : next) EXPECT_THAT(counts, testing::Each(c_nLines));
}

// The writer keeps a line's texts in blocks of memory of its own: texts of every size, from none to more than a block,
// two to a line, each read as it was, in the order of the calls, also when a block is full and after a block was
// made for one large text.
TEST_F(EventLog, KeptTextsOfEverySizeReadAsTheyWere) {
  const std::size_t sizes[] = {0, 1, 15, 16, 17, 1'000, 40'000, 40'000, 65'536, 100'000, 3, 200'000, 7};
  InitializeLogs();
  InOneMessage([&] {
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
      AppendLog("size {} [{}] {}", sizes[k], std::string(sizes[k], static_cast<char>('a' + k)),
                std::string_view("end"));
    }
  });
  FinalizeLogs();

  std::vector<std::string> texts = Texts();
  std::erase_if(texts, [](const std::string& text) { return !text.starts_with("size "); });
  ASSERT_EQ(texts.size(), std::size(sizes));
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    EXPECT_EQ(texts[k], fmt::format("size {} [{}] end", sizes[k], std::string(sizes[k], static_cast<char>('a' + k))))
        << k;
  }
}

// Timing and connection lines whose texts the writer builds are kept, with those texts, in the writer's own memory:
// each reads as it was when the caller has overwritten what it gave, also when its copy does not fit the block that
// has room for the lines before it.
TEST_F(EventLog, TimingAndConnectionLinesKeptByTheWriterReadAsTheyWere) {
  InitializeLogs();
  InOneMessage([&] {
    for (int i = 0; i < 3; ++i) {
      std::string name = fmt::format("MSG_{}", i);
      std::string big(i == 1 ? 70'000 : 5, static_cast<char>('a' + i));
      AppendLogPerformance({PerformanceLogType::pltRoteamento, 1'500'000}, "P {} {}", name, std::string_view(big));
      AppendLogConnection(log_detail::TDeferredText<int, std::string_view>("", "C {} {}", i, name),
                          BrivantoServiceType::nstKrovan);
      AppendLogPerformance({PerformanceLogType::pltZephel, 0, {.nConnection = 3}}, "Z {}", name);
      name.assign(20, '#');
      big.assign(big.size(), '#');
    }
  });
  FinalizeLogs();

  std::vector<std::string> texts = Texts();
  std::erase_if(texts,
                [](const std::string& text) { return !text.starts_with("#Per#") && !text.starts_with("#Con#"); });
  ASSERT_EQ(texts.size(), 9U);
  for (int i = 0; i < 3; ++i) {
    const std::string big(i == 1 ? 70'000 : 5, static_cast<char>('a' + i));
    EXPECT_EQ(texts[3 * i], fmt::format("#Per#Roteamento  P MSG_{} {} | Time=1,500 (us)", i, big)) << i;
    EXPECT_EQ(texts[3 * i + 1], fmt::format("#Con#Krovan      C {} MSG_{}", i, i));
    EXPECT_EQ(texts[3 * i + 2], fmt::format("#Per#Zephel3     Z MSG_{}", i));
  }
}

// A thread's lines wait for the end of its message, and those of a message that outlasts a batch go out in batches;
// each file keeps the order of the calls and its chain.
TEST_F(EventLog, LinesWrittenInMessagesKeepTheirOrderAndTheirChain) {
  InitializeLogs();
  {
    const test::TLoopThread sender;
    for (int message = 0; message < 5; ++message) {
      ASSERT_TRUE(PostTask(sender.ThreadID(), [message] {
        for (int i = 0; i < 150; ++i) AppendLog("M{} {}", message, i);
      }));
    }
    for (int i = 0; i < 200; ++i) AppendLog("H {}", i);
    test::Settle(sender.ThreadID());
  }
  FinalizeLogs();

  std::vector<std::string> fromMessages, fromHost;
  for (const std::string& text : Texts()) {
    if (text.starts_with('M')) fromMessages.push_back(text);
    if (text.starts_with("H ")) fromHost.push_back(text);
  }
  ASSERT_EQ(fromMessages.size(), 750U);
  ASSERT_EQ(fromHost.size(), 200U);
  for (std::size_t i = 0; i < fromMessages.size(); ++i)
    EXPECT_EQ(fromMessages[i], fmt::format("M{} {}", i / 150, i % 150));
  for (std::size_t i = 0; i < fromHost.size(); ++i) EXPECT_EQ(fromHost[i], fmt::format("H {}", i));
}

// A thread that does not come back to its loop leaves its lines waiting; the writer's tick takes them.
TEST_F(EventLog, LinesOfAThreadThatStaysInItsMessageAreWrittenAtATick) {
  TEventWriter writer("Stuck", Path(""));
  writer.Start();
  test::Settle(writer.ThreadID());
  const test::TLoopThread sender;
  std::promise<void> done;
  std::shared_future<void> release = done.get_future().share();
  std::atomic<bool> written = false;
  // The task holds its own copy of the future: the test may be gone before the sender returns from its wait.
  ASSERT_TRUE(PostTask(sender.ThreadID(), [&writer, &written, release] {
    writer.WriteMsg("first");
    writer.WriteMsg("second");
    written = true;
    release.wait();
  }));
  ASSERT_TRUE(test::WaitUntil([&] { return written.load(); }));
  // One tick finds them waiting, and the one after writes out what has been in the buffer for so long.
  for (int tick = 0; tick < 2; ++tick) {
    m_Clock.Advance(5s);
    test::Settle(writer.ThreadID());
    test::Settle(writer.ThreadID());
  }
  const std::vector<std::string> texts = Texts("Stuck_2024_03_09.log");
  done.set_value();
  writer.Stop();
  ASSERT_GE(texts.size(), 2U);
  EXPECT_THAT(std::vector(texts.end() - 2, texts.end()), ElementsAre("first", "second"));
}

// A thread that writes many lines in one message wakes the writer as soon as 64 wait, before it comes back to its
// loop.
TEST_F(EventLog, SixtyFourWaitingLinesWakeTheWriterBeforeTheirMessageEnds) {
  TEventWriter writer("Busy", Path(""));
  writer.Start();
  test::Settle(writer.ThreadID());
  const test::TLoopThread sender;
  std::promise<void> done;
  std::shared_future<void> release = done.get_future().share();
  ASSERT_TRUE(PostTask(sender.ThreadID(), [&writer, release] {
    for (int line = 1; line < 64; ++line) writer.WriteMsg(fmt::format("line {}", line));
    writer.WriteMsg(std::string(31'130, 'x'));  // written out at once, with all before it
    release.wait();
  }));
  const bool bWritten = test::WaitUntil([&] { return ReadFileText(Path("Busy_2024_03_09.log")).size() > 31'130; });
  done.set_value();
  writer.Stop();
  ASSERT_TRUE(bWritten);
  EXPECT_THAT(Texts("Busy_2024_03_09.log"), AllOf(Contains("line 63"), Contains(testing::SizeIs(31'130))));
}

TEST_F(EventLog, ASecondRunAppendsANewChain) {
  for (const char* text : {"first run", "second run"}) {
    InitializeLogs();
    AppendLog(text);
    FinalizeLogs();
  }
  EXPECT_THAT(Texts(), Contains("********** FirstEntry **********").Times(2));
  EXPECT_THAT(Texts(), testing::IsSupersetOf({"first run", "second run"}));
}

TEST_F(EventLog, ThreadsMayLogWhileTheLogsComeAndGo) {
  std::jthread producer([](std::stop_token stop) {
    while (!stop.stop_requested()) {
      AppendLog("line");
      LogStructured("entry");
      std::this_thread::yield();
    }
  });
  for (int run = 0; run < 5; ++run) {
    InitializeLogs();
    FinalizeLogs();
  }
  EXPECT_TRUE(Verifies(Lines()));
}

TEST_F(EventLog, MidnightOfTheServerClockStartsANewFile) {
  TEventWriter writer("Day", Path(""));
  writer.Start();
  Post(writer.ThreadID(), WM_CLOCK, ServerReports(EncodeDateTime(2024, 3, 9, 23, 59, 59, 900)));
  test::Settle(writer.ThreadID());
  writer.WriteMsg("before");
  test::Settle(writer.ThreadID());
  m_Clock.Advance(200ms);
  writer.WriteMsg("after");
  writer.Stop();

  EXPECT_THAT(Lines("Day_2024_03_09.log").back(), EndsWith("09/03 10:15:02.250 | 23:59:59.900 : before"));
  EXPECT_THAT(Lines("Day_2024_03_10.log").back(), EndsWith("09/03 10:15:02.450 | 00:00:00.100 : after"));
  EXPECT_THAT(Texts("Day_2024_03_10.log"), ElementsAre(StartsWith("********** VelmarVersion 1."), "after"));
}

// Until a server reports its time, the machine's date names the file; here the server is still on the day before.
// Then what was written goes to the file of the server's day, and the machine's keeps only what it held, if anything.
TEST_F(EventLog, LinesWrittenBeforeTheServerClockGoToTheFileOfTheServersDay) {
  const auto earlier = [&](std::string_view name, std::string_view text) {
    TEventLogFile file;
    file.Open(Path(name));
    file.Append(text, {});
    file.Flush();
  };
  earlier("Day_2024_03_09.log", "an earlier run");
  earlier("Day_2024_03_08.log", "earlier that day");
  TEventWriter day("Day", Path(""));
  TEventWriter other("Other", Path(""));
  for (TEventWriter* writer : {&day, &other}) {
    writer->Start();
    test::Settle(writer->ThreadID());
    writer->WriteMsg("before the clock");
    test::Settle(writer->ThreadID());
  }
  m_Clock.Advance(5s);
  test::Settle(day.ThreadID());
  ASSERT_THAT(Texts("Day_2024_03_09.log"), Contains("before the clock"));

  for (TEventWriter* writer : {&day, &other}) {
    Post(writer->ThreadID(), WM_CLOCK, ServerReports(EncodeDateTime(2024, 3, 8, 23, 0, 0, 0)));
    writer->WriteMsg("after the clock");
    writer->Stop();
  }
  EXPECT_THAT(Texts("Day_2024_03_09.log"), ElementsAre("an earlier run"));
  EXPECT_THAT(Texts("Day_2024_03_08.log"),
              ElementsAre("earlier that day", "********** FirstEntry **********", StartsWith("Session Uptime"),
                          StartsWith("TEventWriter.Execute Started"), "before the clock", "after the clock"));
  EXPECT_FALSE(FileExists(Path("Other_2024_03_09.log")));
  EXPECT_THAT(Texts("Other_2024_03_08.log"), Contains("before the clock"));
  EXPECT_THAT(Lines("Other_2024_03_08.log").back(), EndsWith("09/03 10:15:07.250 | 23:00:00.000 : after the clock"));
}

TEST_F(EventLog, TheTickFlushesAndFollowsTheDate) {
  TEventWriter writer("Day", Path(""), true);
  writer.Start();
  writer.WriteMsg("buffered");
  test::Settle(writer.ThreadID());
  EXPECT_THAT(Lines("Logs_2024_03_09/Day_2024_03_09.log"), IsEmpty());

  m_Clock.Advance(5s);
  test::Settle(writer.ThreadID());
  EXPECT_THAT(Texts("Logs_2024_03_09/Day_2024_03_09.log"), Contains("buffered"));

  m_Clock.Advance(24h);
  test::Settle(writer.ThreadID());
  writer.Stop();
  EXPECT_THAT(Texts("Logs_2024_03_10/Day_2024_03_10.log"), ElementsAre(HasSubstr("VelmarVersion")));
}

// The tick writes the buffer once four whole seconds have passed since the last write, and not before.
TEST_F(EventLog, TheTickWritesTheBufferFourSecondsAfterTheLastWrite) {
  TEventWriter writer("Day", Path(""));
  writer.Start();
  test::Settle(writer.ThreadID());
  const auto writeBehindALongLine = [&](std::string_view text) {
    writer.WriteMsg(std::string(31'130, 'x'));
    writer.WriteMsg(std::string(text));
    test::Settle(writer.ThreadID());
  };
  const auto onDisk = [&] { return Texts("Day_2024_03_09.log"); };

  m_Clock.Advance(1s);
  writeBehindALongLine("four seconds before the tick");
  ASSERT_THAT(onDisk(), Not(Contains("four seconds before the tick")));
  m_Clock.Advance(4s);
  test::Settle(writer.ThreadID());
  EXPECT_THAT(onDisk(), Contains("four seconds before the tick"));

  m_Clock.Advance(3s);
  writeBehindALongLine("two seconds before the tick");
  m_Clock.Advance(2s);
  test::Settle(writer.ThreadID());
  EXPECT_THAT(onDisk(), Not(Contains("two seconds before the tick")));
  m_Clock.Advance(5s);
  test::Settle(writer.ThreadID());
  EXPECT_THAT(onDisk(), Contains("two seconds before the tick"));
  writer.Stop();
}

// A file that could not be opened by the machine's date has nothing to move when the server's clock arrives: what
// waits goes to the file of the server's day, which is opened for the next line.
TEST_F(EventLog, LinesThatWaitForAFileReachTheServersDayOnceItsClockArrives) {
  ReplaceFile(Path("Logs_2024_03_09"), "a file where the folder should be");
  TEventWriter writer("Day", Path(""), true);
  writer.Start();
  test::Settle(writer.ThreadID());
  writer.WriteMsg("before the clock");
  test::Settle(writer.ThreadID());
  Post(writer.ThreadID(), WM_CLOCK, ServerReports(EncodeDateTime(2024, 3, 8, 23, 0, 0, 0)));
  test::Settle(writer.ThreadID());
  writer.WriteMsg("after the clock");
  writer.Stop();

  EXPECT_THAT(Texts("Logs_2024_03_08/Day_2024_03_08.log"),
              ElementsAre("********** FirstEntry **********", StartsWith("Session Uptime"),
                          StartsWith("TEventWriter.Execute Started"), "before the clock",
                          StartsWith("********** VelmarVersion"), "after the clock"));
}

// Only the first clock moves what was written by the machine's date; a later one that names another day starts a new
// file, and the old day keeps its lines.
TEST_F(EventLog, ALaterClockThatNamesAnotherDayStartsANewFile) {
  TEventWriter writer("Day", Path(""));
  writer.Start();
  Post(writer.ThreadID(), WM_CLOCK, ServerReports(EncodeDateTime(2024, 3, 9, 10, 0, 0, 0)));
  writer.WriteMsg("on the ninth");
  test::Settle(writer.ThreadID());
  Post(writer.ThreadID(), WM_CLOCK, ServerReports(EncodeDateTime(2024, 3, 10, 0, 0, 1, 0)));
  test::Settle(writer.ThreadID());
  writer.WriteMsg("on the tenth");
  writer.Stop();

  EXPECT_THAT(Texts("Day_2024_03_09.log"), AllOf(Contains("on the ninth"), Not(Contains("on the tenth"))));
  EXPECT_THAT(Texts("Day_2024_03_10.log"), ElementsAre(StartsWith("********** VelmarVersion"), "on the tenth"));
}

TEST_F(EventLog, TheServerClockReachesBothTextLogs) {
  InitializeLogs();
  SetLogServerTime(ServerReports(EncodeDate(2025, 1, 2)));
  EXPECT_TRUE(test::WaitUntil([&] {
    AppendLog("a");
    AppendLogMessages("b");
    return FileExists(Path("LogDesktop_2025_01_02.log")) && FileExists(Path("LogMessages_2025_01_02.log"));
  }));
}

TEST_F(EventLog, AFileThatAnotherWriterHoldsIsAvoided) {
  TEventLogFile first;
  TEventLogFile second;
  first.Open(Path("a.log"));
  second.Open(Path("a.log"));
  second.Append("text", {});
  second.Flush();
  EXPECT_THAT(Lines("a.log"), IsEmpty());
  EXPECT_THAT(Texts("a_B.log"), ElementsAre("text"));
}

TEST_F(EventLog, LinesWaitForAFileThatCanBeOpened) {
  ReplaceFile(Path("blocked"), "a file where the folder should be");
  TEventLogFile file;
  file.Open(Path("blocked/a.log"));
  file.Append("kept", {});
  file.Flush();
  file.Open(Path("b.log"));
  file.Flush();
  EXPECT_THAT(Texts("b.log"), ElementsAre("kept"));
}

// Without a file, lines wait up to 4 MiB (4,194,304 bytes); those that would start beyond it are dropped, and what
// was kept goes to the next file with its check values.
TEST_F(EventLog, LinesThatWaitForAFileStopAtFourMebibytes) {
  ReplaceFile(Path("blocked"), "a file where the folder should be");
  TEventLogFile file;
  file.Open(Path("blocked/a.log"));
  // Each line takes 15 bytes of thread and check columns, 37 of the empty origin's times, 946 of text and 2 of its
  // break: 1,000.
  const std::string text(946, 'x');
  for (int i = 0; i < 4'300; ++i) file.Append(fmt::format("{:04}", i) + text.substr(4), {});
  file.Flush();
  file.Open(Path("b.log"));
  file.Flush();

  const std::vector<std::string> texts = Texts("b.log");
  // The line at 4,194,000 starts within the limit; the next, at 4,195,000, does not.
  ASSERT_EQ(texts.size(), 4'195U);
  EXPECT_THAT(texts.back(), StartsWith("4194x"));
}

TEST_F(EventLog, DescribesTheMachine) {
  InitializeLogs();
  AppendLogMachineDiag();
  FinalizeLogs();
  EXPECT_THAT(Texts(), testing::IsSupersetOf({StartsWith("System          : Linux"), StartsWith("Cores           : "),
                                              StartsWith("Memory          : "), StartsWith("Version arch    : ")}));
  EXPECT_THAT(Texts(), Not(Contains("Memory          : 0 MB")));
  EXPECT_THAT(Texts("LogMessages_2024_03_09.log"), Contains(StartsWith("AppendLogMachineDiag ThreadID=")));
}

}  // namespace
}  // namespace velmar

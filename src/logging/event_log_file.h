// One day's text log: the line format, the chain of check values and the write buffer (see docs/logs.md).
// An event writer owns it and uses it on its own thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/time_markers.h"
#include "platform/files.h"
#include "platform/message.h"

namespace velmar {

class TLogText;

// Ties each line to all those before it, so that a changed, removed or moved line shows.
class TLineCheckChain {
 public:
  // What a line leaves for its check value: the chain after it, and the seed of the draws that are mixed into it.
  struct TLineSeed {
    std::uint64_t nChain;
    std::uint32_t nSeed;
  };

  // The check value of the next line, which is given without that value and without its line break.
  std::uint32_t Next(std::string_view line) { return Next(line, {}); }
  // The same for the line that is `head` followed by `tail`.
  std::uint32_t Next(std::string_view head, std::string_view tail) { return CheckOf(WordOf(Advance(head, tail))); }

  // Next in steps: the chain moves over the line and gives what the word whose digest makes its check value is made
  // of, which no later line depends on, so that the draws and the digests of several lines may be made together.
  TLineSeed Advance(std::string_view head, std::string_view tail);
  // The same, and whether the line is ASCII, which the sums see on their way over its bytes.
  TLineSeed Advance(std::string_view head, std::string_view tail, bool& ascii);
  // Advance over a line of one piece, as a log file's own lines are, in line in the log file's code, its only user.
  TLineSeed AdvanceLine(std::string_view line, bool& ascii);
  static std::uint64_t WordOf(TLineSeed line);
  // The words of eight lines, each of a chain and a seed.
  static std::array<std::uint64_t, 8> WordsOf(const std::array<std::uint64_t, 8>& chains,
                                              const std::array<std::uint32_t, 8>& seeds);
  static std::uint32_t CheckOf(std::uint64_t word);

  void Restart() { m_nPrevChecksum = 0; }
  bool IsAtStart() const { return m_nPrevChecksum == 0; }

 private:
  std::uint64_t m_nPrevChecksum = 0;
};

struct TLineOrigin {
  TThreadID ThreadID = 0;
  TLocalTime LocalTime;
  TServerTime ServerTime;

  bool operator==(const TLineOrigin&) const = default;
};

// The first millisecond of the calendar's years, 1601 to 9999, and the end of their last, since the date epoch.
inline constexpr std::int64_t c_nCalendarStart = -9'435'312'000'000;
inline constexpr std::int64_t c_nCalendarEnd = 255'611'462'400'000;

// Whether a time in milliseconds since the date epoch lies within the calendar's years.
constexpr bool IsInCalendar(std::int64_t milliseconds) {
  return milliseconds >= c_nCalendarStart && milliseconds < c_nCalendarEnd;
}
// The fields of such a time, as Time::FromDateTime gives them for the same time (all zeros outside the calendar),
// without the detour through a floating-point date: a writer asks for two a text.
template <class Time>
Time CalendarTimeAt(std::int64_t milliseconds);

// CalendarTimeAt, keeping the date of the last day that it gave: a writer's lines mostly fall on one day, and the date
// is most of the conversion.
template <class Time>
class TCalendarDays {
 public:
  TCalendarDays() : m_Second(CalendarTimeAt<Time>(0)) {}

  // In line: most texts fall in the second of the one before, whose fields then stand but for the milliseconds.
  Time At(std::int64_t milliseconds) {
    const std::uint64_t inSecond =
        static_cast<std::uint64_t>(milliseconds) - static_cast<std::uint64_t>(m_nSecondStart);
    if (inSecond < 1'000) [[likely]] {
      m_Second.wMilliseconds = static_cast<std::uint16_t>(inSecond);
      return m_Second;
    }
    return AtOtherSecond(milliseconds);
  }

 private:
  Time AtOtherSecond(std::int64_t milliseconds);

  std::int64_t m_nDayStart = 0;
  std::int64_t m_nDayEnd = 0;  // none while equal to the start
  Time m_Date;
  // The last second of the calendar that it gave, at first the epoch's; only its milliseconds change within it.
  std::int64_t m_nSecondStart = 0;
  Time m_Second;
};

// The bytes of the lines that wait for their file. A line is written straight into the room behind them, which it may
// overrun by a few bytes that it then leaves out: a string would have set each byte of the room before the line's own.
// A text that a log call left to its writer is made there too, behind its line's columns, as any text is made.
class TLineBuffer {
 public:
  std::size_t Size() const { return m_nSize; }
  char* Data() { return m_Bytes.data(); }
  std::string_view View() const { return {m_Bytes.data(), m_nSize}; }

  // Room for `size` bytes behind the text, which are not part of it until Resize takes them in.
  char* Room(std::size_t size) {
    if (size > m_Bytes.capacity() - m_nSize) [[unlikely]]
      Grow(size);
    return m_Bytes.data() + m_nSize;
  }
  // A smaller size, or one within the room that Room gave.
  void Resize(std::size_t size) { m_nSize = size; }
  // Removes the first `size` bytes, which it holds.
  void Erase(std::size_t size);

  // Has `make` append a text at the end of the bytes, which it is given as a buffer of the formatting library.
  template <class Make>
  void MakeText(const Make& make) {
    m_Bytes.resize(m_nSize);
    make(m_Bytes);
    m_nSize = m_Bytes.size();
  }

 private:
  void Grow(std::size_t size);

  // Its own size is the bytes' only while a text is made there: each of its changes costs a few instructions more.
  fmt::memory_buffer m_Bytes;
  std::size_t m_nSize = 0;
};

class TEventLogFile {
 public:
  // Writes what is buffered to the file that was open, then opens `path` for appending, or its "_B" twin when another
  // writer holds it. When that fails too, lines collect in the buffer until a later Open succeeds.
  void Open(const std::string& path);

  // Moves the lines written since Open to the end of `path` (or its "_B" twin), which takes the place of the open
  // file, and cuts the old file back to what it held before; a file that Open created goes. The chain goes on, since
  // its lines go along. False, with everything left where it was, when that cannot be done.
  bool MoveTo(const std::string& path);

  // One line for each non-empty line of the text.
  void Append(std::string_view text, const TLineOrigin& origin);
  // Append for an origin that differs from the last one's at most in its thread and in the milliseconds of its
  // clocks, as the lines of one second do: only their columns are written, over the last ones' that fit them. The
  // writer knows when it is so, where the file would compare the origins in full.
  void AppendInSecond(std::string_view text, const TLineOrigin& origin);
  // Both for the text that `text` makes, which is made behind the line's columns: only what follows the first line of
  // a text of several is laid out from a copy. What the text throws leaves the file as it was, but for the columns.
  void Append(const TLogText& text, const TLineOrigin& origin);
  void AppendInSecond(const TLogText& text, const TLineOrigin& origin);
  void Flush();

  // Nothing was appended since Open.
  bool IsUntouched() const { return m_Chain.IsAtStart(); }
  TDateTime LastWrite() const { return m_dtLastWrite; }

 private:
  // The columns of the origin, which the last one's were not.
  void TakeOrigin(const TLineOrigin& origin);
  // The columns of an origin that AppendInSecond may write over the last one's; false, with nothing written, where it
  // may not.
  bool TakeOriginInSecond(const TLineOrigin& origin);
  // The lines of the text, behind the columns of the last origin.
  void AppendText(std::string_view text);
  // The same for a text that is made in place.
  void AppendMadeText(const TLogText& text);
  // Where the first line break of the text that the buffer holds from `textStart` on, behind its columns, stands from
  // there, or the text's size.
  std::size_t FindLineBreak(std::size_t textStart);
  // The made text that lies in the buffer from `textStart` on, behind its columns from `start` on, with a line break
  // at `firstBreak` from there, laid out as AppendText lays it out.
  void AppendBrokenText(std::size_t start, std::size_t textStart, std::size_t firstBreak);
  // Puts the text's piece that starts at `from` at the buffer's end, behind the last origin's columns and
  // `continuation`, with its line break; returns where the piece ends, at the text's next line break or its end.
  std::size_t PutLine(std::string_view text, std::size_t from, std::string_view continuation);
  // The lines of the text's pieces from `from` on, each behind the first line's tag. Away from the text of one line.
  void AppendContinuations(std::string_view text, std::size_t from);
  // Completes the line that the buffer holds from `start` on, with room for its check value: the value, then what
  // the buffer's limits ask.
  void EndLine(std::size_t start);
  // Writes the first `size` bytes of the buffer and keeps the rest.
  void WriteOut(std::size_t size);
  // Puts in the check values that wait, all of whose digests are made together.
  void WriteChecks();

  // The columns before the text of the last line, with room for its check value, and whose they were: the lines of
  // one message mostly share their thread and their millisecond.
  std::optional<TLineOrigin> m_LastOrigin;
  // Copied whole, or its first part for the columns that fit it, then followed by the line's text.
  std::array<char, 96> m_arLastPrefix{};
  std::size_t m_nLastPrefixSize = 0;
  // The last origin's date and clocks fit the columns of their narrowest widths: the next one's may be written over
  // them. Never while there is no last origin.
  bool m_bLastFits = false;

  std::optional<TFile> m_File;
  std::int64_t m_nOwnStart = 0;  // where the lines of this object begin in the open file
  TLineCheckChain m_Chain;
  // Lines are built in place at its end, with room for their check values.
  TLineBuffer m_strBuffer;
  // The lines of the buffer whose check values are still to be written: where each starts, and the chain and the seed
  // whose word gives its value. They are written eight at a time, and all before any byte of the buffer leaves it.
  // The chains and the seeds are kept as the draws and the digests of all eight take them, whose entries past the
  // lines' are left over from earlier lines.
  std::array<std::size_t, 8> m_arPendingStarts{};
  std::array<std::uint64_t, 8> m_arPendingChains{};
  std::array<std::uint32_t, 8> m_arPendingSeeds{};
  std::size_t m_nPendingChecks = 0;
  std::size_t m_nBufferedChars = 0;
  TDateTime m_dtLastWrite = 0;
  // A made text with a line break, while its lines are laid out.
  std::string m_strBrokenText;
};

}  // namespace velmar

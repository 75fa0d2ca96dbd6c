#include "logging/log.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/guarded.h"
#include "core/log_name.h"
#include "core/process_wide.h"
#include "logging/log_sink.h"
#include "logging/performance_log.h"
#include "logging/silent_error.h"
#include "logging/sink_slot.h"
#include "platform/decimal_digits.h"
#include "platform/digit_pairs.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"
#include "platform/short_copy.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;
using enum PerformanceLogType;

constexpr std::size_t c_nTagWidth = 17;
constexpr std::int64_t c_nSlowSampleNs = 500'000'000;

constinit TSinkSlot<ILogSink> g_arSinks[2];

TSinkSlot<ILogSink>& SlotOf(TLogFile file) { return g_arSinks[Ord(file)]; }

// A line that its writer builds by calling what the call left, which holds copies of all that the line shows: into
// the writer's line, or as a text of its own.
template <class BuildLine>
class TBuiltText final : public TLogText {
 public:
  explicit TBuiltText(BuildLine buildLine) : m_BuildLine(std::move(buildLine)) {}
  void FormatTo(fmt::memory_buffer& line) const override {
    if constexpr (std::is_invocable_v<const BuildLine&, fmt::memory_buffer&>) {
      m_BuildLine(line);
    } else {
      const std::string text = m_BuildLine();
      line.append(text);
    }
  }

 private:
  BuildLine m_BuildLine;
};

// Most texts of a line are a few bytes, for which a loop around a call to copy them costs more than the copy itself.
[[gnu::always_inline]] inline void CopyText(char* out, std::string_view text) {
  CopyShort(out, text.data(), text.size());
}

// A text appended through a call, where a line's rarer texts are; the others are appended in line.
void Append(fmt::memory_buffer& line, std::string_view text) { log_detail::AppendPlainText(line, text); }

constexpr std::size_t c_nMostDecimalSize = 21;  // the sign and 20 digits

template <class Unsigned>
[[gnu::always_inline]] inline void AppendDecimal(fmt::memory_buffer& line, Unsigned magnitude, bool negative);

// The buffer's growth, away from the writing: in line, it made every number save and restore the registers that the
// writing needs.
template <class Unsigned>
[[gnu::noinline, gnu::cold]] void GrowAndAppendDecimal(fmt::memory_buffer& line, Unsigned magnitude, bool negative) {
  line.reserve(line.size() + c_nMostDecimalSize);
  AppendDecimal(line, magnitude, negative);
}

// A whole number in decimal, as fmt writes it: a minus sign for a negative one, and no other mark. While the line has
// room, this calls nothing.
template <class Unsigned>
[[gnu::always_inline]] inline void AppendDecimal(fmt::memory_buffer& line, Unsigned magnitude, bool negative) {
  const std::size_t at = line.size();
  const int digits = DecimalDigits(magnitude);
  const std::size_t size = static_cast<std::size_t>(digits) + (negative ? 1 : 0);
  if (at + size > line.capacity()) [[unlikely]]
    return GrowAndAppendDecimal(line, magnitude, negative);
  line.resize(at + size);
  PutDecimal(line.data() + at, magnitude, negative, digits);
}

// What fmt does for a field without format specifiers, with a text's copy made as Append makes it.
struct TPlainField {
  fmt::memory_buffer& Line;
  fmt::format_args Args;

  template <class T>
  void operator()(T value) const {
    if constexpr (std::is_same_v<T, fmt::string_view>) {
      Append(Line, {value.data(), value.size()});
    } else {
      fmt::detail::default_arg_formatter<char>{fmt::appender(Line), Args, {}}(value);
    }
  }
};

// The arguments of a line that the call gave: fmt's list of them, with the writers of the first ones' plain fields.
struct TCallArguments {
  fmt::format_args Args;
  std::span<const log_detail::TPlainText> Plain;

  bool HasWriter(std::size_t number) const { return number < Plain.size() && Plain[number].Write; }
  void WritePlain(fmt::memory_buffer& line, std::size_t number) const {
    Plain[number].Write(line, Plain[number].pValue);
  }
  template <class Use>
  void WithFormatArgs(const Use& use) const {
    use(Args);
  }
};

// The arguments that a line keeps at `pValues`, and how its writer reaches them.
struct TKeptArguments {
  const log_detail::TLineArguments& Arguments;
  const void* pValues;

  bool HasWriter(std::size_t number) const { return number < Arguments.Writers.size() && Arguments.Writers[number]; }
  void WritePlain(fmt::memory_buffer& line, std::size_t number) const { Arguments.Writers[number](line, pValues); }
  // fmt's list of the arguments, made for this call of `use` alone.
  template <class Use>
  void WithFormatArgs(const Use& use) const {
    Arguments.WithFormatArgs(
        pValues, [](fmt::format_args args, const void* context) { (*static_cast<const Use*>(context))(args); }, &use);
  }
};

// The fields of a format as fmt finds them, so that writing it again need not look for them: the pieces of text
// between them, taken from the format itself, and the argument that each shows.
class TParsedFormat {
 public:
  // False for a format that fmt should read whole: one with a named or a nested field, with automatic and given
  // numbers both, or with a fault that fmt reports in its own words.
  bool Parse(std::string_view format);
  // `format` must be the text that was parsed; `Arguments` is TCallArguments or TKeptArguments.
  template <class Arguments>
  void Write(fmt::memory_buffer& line, std::string_view format, const Arguments& args) const;

 private:
  static constexpr int c_nMaxArgument = 9'999;
  // Most pieces of text between fields are this long or shorter: a piece keeps a copy of such a text, which is
  // copied whole into the line's room, with no test of its length.
  static constexpr std::size_t c_nShortText = 16;
  static constexpr int c_nNoArgument = -1;

  struct TPiece {
    std::array<char, c_nShortText> arShortText{};  // a short text, then zeros
    std::uint32_t nTextStart = 0;
    std::uint32_t nTextSize = 0;
    // The argument that the field after the text shows plainly, c_nNoArgument for none; below that, the field with
    // format specifiers at m_lstFields[c_nNoArgument - 1 - nArgument].
    int nArgument = c_nNoArgument;
  };

  friend class TLineSteps;

  void AddPiece(std::string_view format, std::size_t start, std::size_t end, int argument = c_nNoArgument);
  // Away from the pieces' loop, which then keeps what it needs in registers: a longer text, or one where the line's
  // room ends, and a field that fmt writes.
  [[gnu::noinline]] static void AppendText(fmt::memory_buffer& line, std::string_view text);
  template <class Arguments>
  [[gnu::noinline]] void WriteField(fmt::memory_buffer& line, int argument, const Arguments& args) const;

  std::vector<TPiece> m_lstPieces;
  std::vector<std::string> m_lstFields;  // "{N:...}", with the argument's number
};

void TParsedFormat::AddPiece(std::string_view format, std::size_t start, std::size_t end, int argument) {
  TPiece& piece = m_lstPieces.emplace_back();
  piece.nTextStart = static_cast<std::uint32_t>(start);
  piece.nTextSize = static_cast<std::uint32_t>(end - start);
  piece.nArgument = argument;
  if (piece.nTextSize <= c_nShortText) format.copy(piece.arShortText.data(), piece.nTextSize, start);
}

bool TParsedFormat::Parse(std::string_view format) {
  m_lstPieces.clear();
  m_lstFields.clear();
  const std::size_t size = format.size();
  const auto text = [&](std::size_t start, std::size_t end) { AddPiece(format, start, end); };
  bool automatic = false, numbered = false;
  int nextArgument = 0;
  std::size_t textStart = 0;
  for (std::size_t at = 0; at < size;) {
    const char c = format[at];
    if (c != '{' && c != '}') {
      ++at;
      continue;
    }
    // A doubled brace is the brace itself, which ends its piece of text.
    if (at + 1 < size && format[at + 1] == c) {
      text(textStart, at + 1);
      textStart = at += 2;
      continue;
    }
    if (c == '}' || at + 1 == size) return false;
    std::size_t next = at + 1;
    int argument = 0;
    if (format[next] == '}' || format[next] == ':') {
      argument = nextArgument++;
      automatic = true;
    } else if (format[next] == '0') {
      ++next;
      numbered = true;
    } else if (format[next] >= '1' && format[next] <= '9') {
      for (; next < size && format[next] >= '0' && format[next] <= '9'; ++next) {
        argument = argument * 10 + (format[next] - '0');
        if (argument > c_nMaxArgument) return false;
      }
      numbered = true;
    } else {
      return false;
    }
    if (next == size) return false;
    int shown = argument;
    if (format[next] == ':') {
      const std::size_t specStart = next + 1;
      // A closing brace may be the fill of an alignment, which only fmt tells apart.
      if (specStart + 1 < size && format[specStart] == '}' &&
          std::string_view("<>^").find(format[specStart + 1]) != std::string_view::npos) {
        return false;
      }
      next = format.find_first_of("{}", specStart);
      if (next == std::string_view::npos || format[next] != '}') return false;
      m_lstFields.push_back(fmt::format("{{{}:{}}}", argument, format.substr(specStart, next - specStart)));
      shown = c_nNoArgument - static_cast<int>(m_lstFields.size());
    } else if (format[next] != '}') {
      return false;
    }
    AddPiece(format, textStart, at, shown);
    textStart = at = next + 1;
  }
  if (automatic && numbered) return false;
  if (textStart < size) text(textStart, size);
  return true;
}

template <class Arguments>
void TParsedFormat::Write(fmt::memory_buffer& line, std::string_view format, const Arguments& args) const {
  for (const TPiece& piece : m_lstPieces) {
    const std::size_t at = line.size(), size = piece.nTextSize, room = line.capacity();
    // The last test only tells the compiler what the first two mean: the line needs no growth.
    if (size <= c_nShortText && at + c_nShortText <= room && at + size <= room) [[likely]] {
      line.resize(at + size);
      std::memcpy(line.data() + at, piece.arShortText.data(), c_nShortText);
    } else {
      AppendText(line, {format.data() + piece.nTextStart, size});
    }
    // What fmt would do by way of the argument's formatter, done at once.
    const int argument = piece.nArgument;
    const auto number = static_cast<std::size_t>(argument);
    if (argument >= 0 && args.HasWriter(number)) [[likely]] {
      args.WritePlain(line, number);
    } else if (argument != c_nNoArgument) {
      WriteField(line, argument, args);
    }
  }
}

void TParsedFormat::AppendText(fmt::memory_buffer& line, std::string_view text) {
  log_detail::AppendPlainText(line, text);
}

template <class Arguments>
void TParsedFormat::WriteField(fmt::memory_buffer& line, int argument, const Arguments& arguments) const {
  arguments.WithFormatArgs([&](fmt::format_args args) {
    if (argument < c_nNoArgument) {
      fmt::vformat_to(fmt::appender(line), m_lstFields[static_cast<std::size_t>(c_nNoArgument - 1 - argument)], args);
      return;
    }
    const auto shown = args.get(argument);
    if (!shown) throw fmt::format_error("argument not found");
    fmt::visit_format_arg(TPlainField{line, args}, shown);
  });
}

// A parsed format made ready for the one kind of kept line whose every field it shows plainly: a list of steps, each
// a text of at most c_nStepText bytes, copied whole into the line's room, and the writer of the field after it. A
// longer text takes steps of its own that write nothing. Writing a line by its steps looks at neither a field's
// number nor whether the field has a writer, which every piece of the parsed format does.
class TLineSteps {
 public:
  // Where fmt writes a field of the format, or `arguments` has no writer for it, steps that serve no kind of line:
  // its lines are written by the parsed format's pieces.
  static std::unique_ptr<TLineSteps> Make(const TParsedFormat& parsed, std::string_view format,
                                          const log_detail::TLineArguments& arguments);

  bool IsFor(const log_detail::TLineArguments& arguments) const { return m_pArguments == &arguments; }
  void Write(fmt::memory_buffer& line, const void* values) const;

 private:
  static constexpr std::size_t c_nStepText = 32;

  struct TStep {
    std::array<char, c_nStepText> arText{};  // the text, then zeros
    std::uint32_t nTextSize = 0;             // at most c_nStepText
    log_detail::TArgumentWriter Write = nullptr;
  };

  static void WriteNothing(fmt::memory_buffer& /*line*/, const void* /*values*/) {}
  static TStep StepOf(std::string_view text, log_detail::TArgumentWriter write);
  // `text` in steps of c_nStepText bytes that write nothing, but for its last one: the step that is returned.
  TStep AddText(std::string_view text, log_detail::TArgumentWriter write);
  [[gnu::always_inline]] static void PutText(fmt::memory_buffer& line, const TStep& step) {
    const std::size_t at = line.size(), size = step.nTextSize;
    if (at + c_nStepText <= line.capacity()) [[likely]] {
      // A step's text is never longer than c_nStepText, so that it has room too: told to the compiler, for which the
      // resize then stores the size alone.
      if (at + size > line.capacity()) __builtin_unreachable();
      line.resize(at + size);
      std::memcpy(line.data() + at, step.arText.data(), c_nStepText);
    } else {
      TParsedFormat::AppendText(line, {step.arText.data(), size});
    }
  }

  const log_detail::TLineArguments* m_pArguments = nullptr;
  std::vector<TStep> m_lstSteps;
  TStep m_Tail;  // the text after the last field, written by no step
};

TLineSteps::TStep TLineSteps::StepOf(std::string_view text, log_detail::TArgumentWriter write) {
  TStep step;
  text.copy(step.arText.data(), text.size());
  step.nTextSize = static_cast<std::uint32_t>(text.size());
  step.Write = write;
  return step;
}

TLineSteps::TStep TLineSteps::AddText(std::string_view text, log_detail::TArgumentWriter write) {
  for (; text.size() > c_nStepText; text.remove_prefix(c_nStepText))
    m_lstSteps.push_back(StepOf(text.substr(0, c_nStepText), &WriteNothing));
  return StepOf(text, write);
}

std::unique_ptr<TLineSteps> TLineSteps::Make(const TParsedFormat& parsed, std::string_view format,
                                             const log_detail::TLineArguments& arguments) {
  auto steps = std::make_unique<TLineSteps>();
  // The text since the last field: a doubled brace ends a piece that shows no argument.
  std::string text;
  for (const TParsedFormat::TPiece& piece : parsed.m_lstPieces) {
    text.append(format.substr(piece.nTextStart, piece.nTextSize));
    const int argument = piece.nArgument;
    if (argument == TParsedFormat::c_nNoArgument) continue;
    const auto number = static_cast<std::size_t>(argument);
    if (argument < 0 || number >= arguments.Writers.size() || !arguments.Writers[number]) return steps;
    steps->m_lstSteps.push_back(steps->AddText(text, arguments.Writers[number]));
    text.clear();
  }
  steps->m_Tail = steps->AddText(text, nullptr);
  steps->m_pArguments = &arguments;
  return steps;
}

void TLineSteps::Write(fmt::memory_buffer& line, const void* values) const {
  for (const TStep& step : m_lstSteps) {
    PutText(line, step);
    step.Write(line, values);
  }
  if (m_Tail.nTextSize != 0) PutText(line, m_Tail);
}

void ReportWriteError(const std::string& error) {
  ReportSilentError(nullptr, "TEventWriter.WriteMsg : ERROR=" + error);
}

// Queues the line only when there is a sink; `buildLine` must own what it reads, as its writer calls it later.
template <class BuildLine>
void Deliver(TLogFile file, BuildLine buildLine) noexcept {
  if (!log_detail::g_arFileOpen[Ord(file)].load(std::memory_order_relaxed)) return;
  Guarded(
      [&] {
        std::unique_ptr<TLogText> line = std::make_unique<TBuiltText<BuildLine>>(std::move(buildLine));
        SlotOf(file).With([&](ILogSink& sink) { sink.WriteText(std::move(line)); });
      },
      ReportWriteError);
}

void AppendSpaces(fmt::memory_buffer& line, std::size_t count) {
  constexpr std::string_view c_strSpaces = "                 ";
  static_assert(c_strSpaces.size() == c_nTagWidth);
  for (; count > c_strSpaces.size(); count -= c_strSpaces.size()) Append(line, c_strSpaces);
  Append(line, c_strSpaces.substr(0, count));
}

// "#Family#Category", padded with spaces to the tag's width. Names are ASCII, where a character is a column; anything
// else is measured by the formatter.
void AppendPaddedTag(fmt::memory_buffer& line, std::string_view family, std::string_view category) {
  // Nearly every tag: made in place with its padding, looked at whole for other bytes than ASCII, and appended at once.
  if (family.size() + category.size() + 2 <= c_nTagWidth) {
    std::array<char, c_nTagWidth> tag;
    tag.fill(' ');
    tag[0] = '#';
    CopyText(tag.data() + 1, family);
    tag[1 + family.size()] = '#';
    CopyText(tag.data() + 2 + family.size(), category);
    static_assert(c_nTagWidth == 17);
    std::uint64_t first, second;
    std::memcpy(&first, tag.data(), sizeof first);
    std::memcpy(&second, tag.data() + 8, sizeof second);
    if (((first | second | static_cast<unsigned char>(tag[16])) & 0x8080'8080'8080'8080U) == 0) {
      Append(line, {tag.data(), tag.size()});
      return;
    }
  }
  const std::size_t start = line.size();
  line.push_back('#');
  Append(line, family);
  line.push_back('#');
  Append(line, category);
  const std::string_view tag(line.data() + start, line.size() - start);
  if (!std::ranges::all_of(tag, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const std::string copy(tag);
    line.resize(start);
    fmt::format_to(fmt::appender(line), "{:<{}}", copy, c_nTagWidth);
  } else if (tag.size() < c_nTagWidth) {
    AppendSpaces(line, c_nTagWidth - tag.size());
  }
}

std::string ConnectionText(int connection) {
  return connection == c_nAllConnections ? "All" : std::to_string(connection);
}

bool HasServerTag(BrivantoServiceType kind) { return ServerTypeToPerfLogType(kind) != pltUnknown; }

// The name of every area, by its number. Process-wide, so never destroyed: a host may end the process while the log
// writer still writes.
struct TAreaNames {
  TAreaNames() {
    for (int number = 0; number <= std::numeric_limits<std::uint8_t>::max(); ++number) {
      const auto each = static_cast<PerformanceLogType>(number);
      lstNames.push_back(IsKnownEnum(each) ? PerformanceLogTypeToStr(each) : "Unmapped");
    }
  }
  std::vector<std::string> lstNames;
};

// The category of an area's tags: a name kept for the process, or one made in `made` with the connection's number.
std::string_view CategoryOf(PerformanceLogType area, int connection, std::string& made) {
  switch (area) {
    case pltZephel: return made = "Zephel" + ConnectionText(connection);
    case pltZephelReplay: return made = "Replay" + ConnectionText(connection);
    case pltVelmar: return "Main";
    case pltZephelRT:
    case pltCount: return "Unmapped";
    default: {
      // Named once: most lines of the log are timing and connection lines.
      return ProcessWide<TAreaNames>().lstNames[Ord(area)];
    }
  }
}

// The padded tags of the two families of nearly every tag, for each area whose category names no connection: made
// once, and copied whole. Process-wide, so never destroyed, as the areas' names.
struct TAreaTags {
  struct TTag {
    std::array<char, c_nTagWidth> arText;
    bool bKept = false;  // whether the tag has just the width, as any of ASCII does
  };
  using TFamily = std::array<TTag, std::numeric_limits<std::uint8_t>::max() + 1>;

  TAreaTags() {
    Fill(arPer, "Per");
    Fill(arCon, "Con");
  }
  static void Fill(TFamily& tags, std::string_view family) {
    for (std::size_t number = 0; number < tags.size(); ++number) {
      const auto area = static_cast<PerformanceLogType>(number);
      if (HasConnectionCategory(area)) continue;
      std::string made;
      fmt::memory_buffer tag;
      AppendPaddedTag(tag, family, CategoryOf(area, c_nAllConnections, made));
      if (tag.size() != c_nTagWidth) continue;
      std::copy_n(tag.data(), c_nTagWidth, tags[number].arText.data());
      tags[number].bKept = true;
    }
  }
  static bool HasConnectionCategory(PerformanceLogType area) { return area == pltZephel || area == pltZephelReplay; }

  TFamily arPer, arCon;
};

// A tag that no table keeps, made for the line. Away from the kept tags' copy, which then saves no registers.
[[gnu::noinline]] void AppendMadeTag(fmt::memory_buffer& line, std::string_view family, PerformanceLogType area,
                                     int connection) {
  std::string made;
  AppendPaddedTag(line, family, CategoryOf(area, connection, made));
}

// The kept tags once they are made, none before. Read on every tag, where the first use's guard of the table itself
// made every call save six registers.
constinit std::atomic<const TAreaTags*> g_pAreaTags = nullptr;

void AppendAreaTag(fmt::memory_buffer& line, std::string_view family, PerformanceLogType area, int connection);

// The first tag of the process, or of a thread that has not seen the table yet: the table, made or found, then the tag.
[[gnu::noinline, gnu::cold]] void AppendFirstAreaTag(fmt::memory_buffer& line, std::string_view family,
                                                     PerformanceLogType area, int connection) {
  g_pAreaTags.store(&ProcessWide<TAreaTags>(), std::memory_order_release);
  AppendAreaTag(line, family, area, connection);
}

// While the line has room, a kept tag's copy calls nothing.
void AppendAreaTag(fmt::memory_buffer& line, std::string_view family, PerformanceLogType area, int connection) {
  const TAreaTags* const tags = g_pAreaTags.load(std::memory_order_acquire);
  if (!tags) [[unlikely]]
    return AppendFirstAreaTag(line, family, area, connection);
  if (!TAreaTags::HasConnectionCategory(area)) {
    const TAreaTags::TFamily* const kept = family == "Per" ? &tags->arPer : family == "Con" ? &tags->arCon : nullptr;
    if (kept) {
      const TAreaTags::TTag& tag = (*kept)[Ord(area)];
      if (tag.bKept) return log_detail::AppendPlainText(line, {tag.arText.data(), c_nTagWidth});
    }
  }
  AppendMadeTag(line, family, area, connection);
}

std::string ServerTag(std::string_view family, BrivantoServiceType kind, int connection) {
  fmt::memory_buffer tag;
  AppendAreaTag(tag, family, ServerTypeToPerfLogType(kind), connection);
  return fmt::to_string(tag);
}

// The most that a number of microseconds takes: "-", 20 digits and 6 separators.
constexpr std::size_t c_nMostMicrosecondsSize = 27;

// MicrosecondsToLogText with the thousands separator of the call, or none for '\0', written from `out` on, which has
// room for c_nMostMicrosecondsSize bytes; returns the end of the text.
// Rounded half to even in whole numbers: the quotient in a long double, which the rounding read before, holds every
// half exactly and lies nearer to its own thousandth than to any half.
char* PutMicroseconds(char* out, std::int64_t ns, char separator) {
  std::int64_t micros = ns / 1'000;
  const std::int64_t rest = ns % 1'000;  // of the sign of ns
  const bool odd = (micros & 1) != 0;
  if (rest > 500 || (rest == 500 && odd)) ++micros;
  if (rest < -500 || (rest == -500 && odd)) --micros;
  const bool negative = micros < 0;
  std::uint64_t magnitude = static_cast<std::uint64_t>(micros);
  if (negative) magnitude = 0 - magnitude;
  const int count = DecimalDigits(magnitude);
  const auto digits = static_cast<std::size_t>(count);
  const std::size_t sign = negative ? 1 : 0;
  if (!separator) {
    PutDecimal(out, magnitude, negative, count);
    return out + sign + digits;
  }
  // Put in from the last group of three on, back to the first group and the sign.
  char* const end = out + sign + digits + (digits - 1) / 3;
  char* group = end;
  for (; magnitude >= 1'000; magnitude /= 1'000) {
    const auto three = static_cast<std::uint32_t>(magnitude % 1'000);
    group -= 4;
    group[0] = separator;
    group[1] = static_cast<char>('0' + three / 100);
    PutTwoDigits(group + 2, three % 100);
  }
  // The first group, of one to three digits, behind the sign.
  if (negative) *out++ = '-';
  const auto first = static_cast<std::uint32_t>(magnitude);
  if (first >= 100) {
    *out = static_cast<char>('0' + first / 100);
    PutTwoDigits(out + 1, first % 100);
  } else if (first >= 10) {
    PutTwoDigits(out, first);
  } else {
    *out = static_cast<char>('0' + first);
  }
  return end;
}

// Room for `size` more bytes behind the line's text, which may then be written up to that many bytes past its end.
[[gnu::always_inline]] inline char* RoomBehind(fmt::memory_buffer& line, std::size_t size) {
  if (line.size() + size > line.capacity()) [[unlikely]]
    line.reserve(line.size() + size);
  return line.data() + line.size();
}

// The line's text made to end at `end`, in the room that RoomBehind gave.
[[gnu::always_inline]] inline void EndAt(fmt::memory_buffer& line, const char* end) {
  line.resize(static_cast<std::size_t>(end - line.data()));
}

void AppendMicroseconds(fmt::memory_buffer& line, std::int64_t ns, const TFormatSettings& settings) {
  EndAt(line, PutMicroseconds(RoomBehind(line, c_nMostMicrosecondsSize), ns, settings.ThousandSeparator));
}

std::string MicrosecondsText(std::int64_t ns, const TFormatSettings& settings) {
  fmt::memory_buffer text;
  AppendMicroseconds(text, ns, settings);
  return fmt::to_string(text);
}

// The time of a line, when there is one: " |" when `bar` is asked, " Time=", the microseconds, `unit`, and above the
// limit the text that `slowMark` gives, of at most `slowRoom` bytes, asked for only then. Written in the line's room
// at once.
template <class SlowMark>
[[gnu::always_inline]] inline void PutTimeSuffix(fmt::memory_buffer& line, std::int64_t ns, bool bar,
                                                 std::string_view unit, std::size_t slowRoom, const SlowMark& slowMark,
                                                 const TFormatSettings& settings) {
  if (ns == 0) return;
  constexpr std::string_view c_strBarAndTime = " | Time=";
  char* out = RoomBehind(line, c_strBarAndTime.size() + c_nMostMicrosecondsSize + unit.size() + slowRoom);
  if (bar) {
    std::memcpy(out, c_strBarAndTime.data(), c_strBarAndTime.size());
    out += c_strBarAndTime.size();
  } else {
    std::memcpy(out, c_strBarAndTime.data() + 2, c_strBarAndTime.size() - 2);
    out += c_strBarAndTime.size() - 2;
  }
  out = PutMicroseconds(out, ns, settings.ThousandSeparator);
  CopyText(out, unit);
  out += unit.size();
  if (ns > c_nSlowSampleNs) {
    const std::string_view mark = slowMark();
    CopyText(out, mark);
    out += mark.size();
  }
  EndAt(line, out);
}

void AppendTimeSuffix(fmt::memory_buffer& line, std::int64_t ns, bool bar, std::string_view unit,
                      std::string_view slowMark, const TFormatSettings& settings) {
  PutTimeSuffix(
      line, ns, bar, unit, slowMark.size(), [&] { return slowMark; }, settings);
}

// A timing line's time in front of its text's first line break at `at`, ahead of the rest. Away from the text of one
// line, which then saves no registers.
[[gnu::noinline]] void InsertTimeSuffix(fmt::memory_buffer& line, std::size_t at, std::int64_t ns, bool bar,
                                        std::string_view slowMark, const TFormatSettings& settings) {
  const std::string rest(line.data() + at, line.size() - at);
  line.resize(at);
  AppendTimeSuffix(line, ns, bar, " (us)", slowMark, settings);
  Append(line, rest);
}

// The mark of a timing line above the limit; the first is the longer.
constexpr std::string_view c_strAggregated = " (AGGREGATED)", c_strExceeded = " (EXCEEDED)";
static_assert(c_strAggregated.size() >= c_strExceeded.size());
std::string_view SlowMarkOf(const TPerformanceOptions& options) {
  return options.bAggregated ? c_strAggregated : options.bExceeded ? c_strExceeded : std::string_view();
}

// What follows a timing line's text, which the line holds from `start` on: the bar before the time unless the text
// brings one, and the time, both after the text's first line, ahead of the rest. Flattened, so that the microseconds
// and the line's new size are written here rather than through two more calls.
[[gnu::flatten]] void AppendPerformanceTime(fmt::memory_buffer& line, std::size_t start, const TPerformanceLine& timing,
                                            const TFormatSettings& settings) {
  const std::string_view text(line.data() + start, line.size() - start);
  const bool bar = !text.ends_with(" |");
  const std::size_t firstLine = text.find("\r\n");
  // In line here, with its unit known: nearly every timing line is of one line. Its mark is looked at only for a
  // time above the limit.
  if (firstLine == std::string_view::npos) {
    const auto slowMark = [&] { return SlowMarkOf(timing.Options); };
    return PutTimeSuffix(line, timing.nNanoseconds, bar, " (us)", c_strAggregated.size(), slowMark, settings);
  }
  InsertTimeSuffix(line, start + firstLine, timing.nNanoseconds, bar, SlowMarkOf(timing.Options), settings);
}

// A timing line: its first line, the bar before the time unless the text brings one, the time, and the rest.
void AppendPerformanceLine(fmt::memory_buffer& line, std::string_view text, const TPerformanceLine& timing,
                           const TFormatSettings& settings) {
  AppendAreaTag(line, "Per", timing.Area, timing.Options.nConnection);
  Append(line, text);
  AppendPerformanceTime(line, line.size() - text.size(), timing, settings);
}

// A line made of a text that the call owns and what `Frame` puts around it: on the caller's stack it borrows the
// text, and its copies hold a copy of the text right behind them, in the same memory, which they end with themselves.
template <class Frame>
class TFramedText final : public TCallLogText {
 public:
  TFramedText(const TCallLogText& text, const Frame& frame) : m_pText(&text), m_Frame(frame) {}
  TFramedText(const TFramedText&) = delete;
  TFramedText& operator=(const TFramedText&) = delete;
  ~TFramedText() override {
    if (m_bOwnsText) m_pText->~TCallLogText();
  }

  static void* operator new(std::size_t) = delete;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  // The heap's copies were allocated with the size of their text, behind them, by ::operator new: no `new` of the
  // class alone matches this, on purpose.
  static void operator delete(void* place) noexcept { ::operator delete(place); }  // NOLINT(cert-dcl54-cpp)

  void FormatTo(fmt::memory_buffer& line) const override { m_Frame.Build(line, *m_pText); }

  std::size_t CopySize() const override { return OwnSize() + m_pText->CopySize(); }

  TCallLogText* CopyTo(void* place) const override {
    static_assert(alignof(TFramedText) <= c_nCopyAlignment);
    const TCallLogText* const text = m_pText->CopyTo(static_cast<std::byte*>(place) + OwnSize());
    auto* const copy = new (place) TFramedText(*text, m_Frame);
    copy->m_bOwnsText = true;
    return copy;
  }

 private:
  // Rounded up, so that the text's copy behind it is aligned as the place was.
  static constexpr std::size_t OwnSize() {
    return (sizeof(TFramedText) + c_nCopyAlignment - 1) / c_nCopyAlignment * c_nCopyAlignment;
  }

  const TCallLogText* m_pText;
  Frame m_Frame;
  bool m_bOwnsText = false;
};

// A timing line around its text.
struct TTimingFrame {
  TPerformanceLine Timing;
  const TFormatSettings* pSettings;

  // The text is built in the line itself; only a text of several lines has its rest moved behind the time.
  void Build(fmt::memory_buffer& line, const TLogText& text) const {
    AppendAreaTag(line, "Per", Timing.Area, Timing.Options.nConnection);
    const std::size_t start = line.size();
    text.FormatTo(line);
    AppendPerformanceTime(line, start, Timing, *pSettings);
  }
  void BuildPlain(fmt::memory_buffer& line, std::string_view text) const {
    AppendPerformanceLine(line, text, Timing, *pSettings);
  }
};

// A connection's tag in front of its text.
struct TConnectionFrame {
  BrivantoServiceType Kind;
  int nConnection;

  void Build(fmt::memory_buffer& line, const TLogText& text) const {
    AppendAreaTag(line, "Con", ServerTypeToPerfLogType(Kind), nConnection);
    text.FormatTo(line);
  }
  void BuildPlain(fmt::memory_buffer& line, std::string_view text) const {
    AppendAreaTag(line, "Con", ServerTypeToPerfLogType(Kind), nConnection);
    Append(line, text);
  }
};

// A finished text that the call owns and what `Frame` puts around it: on the caller's stack it borrows the text, and
// its copies hold a copy of the text right behind them, in the same memory.
template <class Frame>
class TFramedPlainText final : public TCallLogText {
 public:
  TFramedPlainText(std::string_view text, const Frame& frame) : m_strText(text), m_Frame(frame) {}

  static void* operator new(std::size_t) = delete;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  // The heap's copies were allocated with the size of their text, behind them, by ::operator new: no `new` of the
  // class alone matches this, on purpose.
  static void operator delete(void* place) noexcept { ::operator delete(place); }  // NOLINT(cert-dcl54-cpp)

  void FormatTo(fmt::memory_buffer& line) const override { m_Frame.BuildPlain(line, m_strText); }

  std::size_t CopySize() const override { return sizeof(TFramedPlainText) + m_strText.size(); }

  TCallLogText* CopyTo(void* place) const override {
    static_assert(alignof(TFramedPlainText) <= c_nCopyAlignment);
    char* const text = static_cast<char*>(place) + sizeof(TFramedPlainText);
    if (!m_strText.empty()) std::memcpy(text, m_strText.data(), m_strText.size());
    return new (place) TFramedPlainText({text, m_strText.size()}, m_Frame);
  }

 private:
  std::string_view m_strText;
  Frame m_Frame;
};

// Hands the line to the sink, which keeps a copy of it, only when there is one.
void DeliverCallText(const TCallLogText& text) noexcept {
  if (!log_detail::g_arFileOpen[Ord(TLogFile::lfDesktop)].load(std::memory_order_relaxed)) return;
  Guarded([&] { SlotOf(TLogFile::lfDesktop).With([&](ILogSink& sink) { sink.WriteCallText(text); }); },
          ReportWriteError);
}

template <class Frame>
void DeliverFramed(const TCallLogText& text, const Frame& frame) noexcept {
  DeliverCallText(TFramedText(text, frame));
}

}  // namespace

ILogSink* SetLogSink(TLogFile file, ILogSink* sink) {
  ILogSink* previous = SlotOf(file).Exchange(sink);
  log_detail::g_arFileOpen[Ord(file)] = sink != nullptr;
  return previous;
}

std::string TLogText::Text() const {
  fmt::memory_buffer line;
  FormatTo(line);
  return fmt::to_string(line);
}

// The memory of a heap copy is freed by the copy's own deallocation, which takes no size.
void ILogSink::WriteMadeText(const TLineMaker& maker) {
  void* const place = ::operator new(maker.nSize);
  TCallLogText* text = nullptr;
  try {
    text = maker.Make(place, maker.pCall);
  } catch (...) {
    ::operator delete(place);
    throw;
  }
  WriteText(std::unique_ptr<TLogText>(text));
}

std::unique_ptr<TLogText> TCallLogText::Copy() const {
  void* const place = ::operator new(CopySize());
  try {
    return std::unique_ptr<TLogText>(CopyTo(place));
  } catch (...) {
    ::operator delete(place);
    throw;
  }
}

void log_detail::GrowAndAppendPlainText(fmt::memory_buffer& line, std::string_view text) {
  line.reserve(line.size() + text.size());
  AppendPlainText(line, text);
}

void log_detail::FormatLine(fmt::memory_buffer& line, fmt::string_view format, fmt::format_args args) {
  FormatLine(line, format, args, {});
}

namespace log_detail {

template <class T>
requires c_bDecimal<T>
void WriteDecimal(fmt::memory_buffer& line, const void* value) {
  // A number of 32 bits or fewer is worked in 32 bits.
  using TMagnitude = std::conditional_t<sizeof(T) <= sizeof(std::uint32_t), std::uint32_t, std::uint64_t>;
  const T number = *static_cast<const T*>(value);
  if constexpr (std::is_signed_v<T>) {
    // A signed char here is a number of eight bits, whose sign is meant, and no character.
    const auto magnitude = static_cast<TMagnitude>(number);  // NOLINT(bugprone-signed-char-misuse)
    AppendDecimal<TMagnitude>(line, number < 0 ? 0 - magnitude : magnitude, number < 0);
  } else {
    AppendDecimal<TMagnitude>(line, number, false);
  }
}

template void WriteDecimal<signed char>(fmt::memory_buffer&, const void*);
template void WriteDecimal<unsigned char>(fmt::memory_buffer&, const void*);
template void WriteDecimal<short>(fmt::memory_buffer&, const void*);
template void WriteDecimal<unsigned short>(fmt::memory_buffer&, const void*);
template void WriteDecimal<int>(fmt::memory_buffer&, const void*);
template void WriteDecimal<unsigned>(fmt::memory_buffer&, const void*);
template void WriteDecimal<long>(fmt::memory_buffer&, const void*);
template void WriteDecimal<unsigned long>(fmt::memory_buffer&, const void*);
template void WriteDecimal<long long>(fmt::memory_buffer&, const void*);
template void WriteDecimal<unsigned long long>(fmt::memory_buffer&, const void*);

}  // namespace log_detail

void log_detail::WriteText(fmt::memory_buffer& line, const void* value) {
  log_detail::AppendPlainText(line, *static_cast<const std::string_view*>(value));
}

namespace {

// fmt has a short way of its own for the commonest format, "{}".
bool IsLoneField(std::string_view format) { return format == "{}"; }

// The whole of `format`, which has no fields that TParsedFormat writes, as fmt writes it.
template <class Arguments>
void WriteByFmt(fmt::memory_buffer& line, std::string_view format, const Arguments& arguments) {
  arguments.WithFormatArgs([&](fmt::format_args args) {
    fmt::vformat_to(fmt::appender(line), fmt::string_view(format.data(), format.size()), args);
  });
}

template <class Arguments>
void WriteLoneField(fmt::memory_buffer& line, std::string_view format, const Arguments& arguments) {
  if (arguments.HasWriter(0)) {
    arguments.WritePlain(line, 0);
  } else {
    WriteByFmt(line, format, arguments);
  }
}

// The fields of the literal formats that lines were written with, found once for the process: a literal's text
// cannot change at its address, so that what was found of it holds for every thread until the program ends. An entry
// once in its slot is never changed nor removed, so that finding one takes no lock; two threads that add the same
// format at once both parse it, and the first to fill the slot keeps it.
class TLiteralFormats {
 public:
  struct TEntry {
    std::string_view strText;
    bool bParsed = false;
    TParsedFormat Fields;
    // The steps for the first kind of kept line written with the format, none before.
    mutable std::atomic<const TLineSteps*> pSteps = nullptr;
  };

  // The steps of `entry`, made for `arguments` unless another thread made them first.
  [[gnu::noinline]] static const TLineSteps* AddSteps(const TEntry& entry,
                                                      const log_detail::TLineArguments& arguments) {
    std::unique_ptr<TLineSteps> steps = TLineSteps::Make(entry.Fields, entry.strText, arguments);
    const TLineSteps* found = nullptr;
    if (!entry.pSteps.compare_exchange_strong(found, steps.get(), std::memory_order_acq_rel)) return found;
    return steps.release();
  }

  // Null once the slots near the format's own are all taken by others, which the library's few thousand formats do
  // not come near. Nearly every format is in its own slot, which is looked at in line.
  [[gnu::always_inline]] const TEntry* Find(std::string_view text) {
    const std::size_t slot =
        (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data())) * c_nSpread) >> (64 - c_nSlotBits);
    const TEntry* const entry = m_arSlots[slot].load(std::memory_order_acquire);
    if (entry && IsOf(*entry, text)) [[likely]]
      return entry;
    return Search(slot, text);
  }

 private:
  static constexpr int c_nSlotBits = 13;
  static constexpr std::uint64_t c_nSpread = 0x9E37'79B9'7F4A'7C15U;  // 2^64 over the golden ratio
  static constexpr std::size_t c_nMaxProbes = 32;

  // The same address and size hold the same text: both are a literal's.
  static bool IsOf(const TEntry& entry, std::string_view text) {
    return entry.strText.data() == text.data() && entry.strText.size() == text.size();
  }

  // The slots from the format's own on, adding it to the first free one.
  [[gnu::noinline]] const TEntry* Search(std::size_t slot, std::string_view text) {
    for (std::size_t probe = 0; probe < c_nMaxProbes; ++probe, slot = (slot + 1) % m_arSlots.size()) {
      const TEntry* entry = m_arSlots[slot].load(std::memory_order_acquire);
      if (!entry) entry = Add(m_arSlots[slot], text);
      if (IsOf(*entry, text)) return entry;
    }
    return nullptr;
  }

  // The slot's entry: this one, or the one that another thread put there first.
  static const TEntry* Add(std::atomic<const TEntry*>& slot, std::string_view text) {
    auto entry = std::make_unique<TEntry>();
    entry->strText = text;
    entry->bParsed = entry->Fields.Parse(text);
    const TEntry* found = nullptr;
    if (!slot.compare_exchange_strong(found, entry.get(), std::memory_order_acq_rel)) return found;
    return entry.release();
  }

  std::array<std::atomic<const TEntry*>, std::size_t{1} << c_nSlotBits> m_arSlots{};
};

// Made before the program starts, with no first use's guard, and never destroyed: its slots are all that it holds.
constinit TLiteralFormats g_LiteralFormats;

// FormatLine's way, for either kind of arguments.
template <class Arguments>
void WriteLine(fmt::memory_buffer& line, std::string_view text, const Arguments& arguments) {
  if (IsLoneField(text)) return WriteLoneField(line, text, arguments);
  struct TKnownFormat {
    std::optional<std::string> strText;  // none until it is parsed
    bool bParsed = false;
    TParsedFormat Fields;
  };
  // The library's formats are a few thousand at most; texts made at run time could be more.
  constexpr std::size_t c_nMaxKnownFormats = 8'192;
  thread_local std::unordered_map<const char*, TKnownFormat> t_Known;
  auto found = t_Known.find(text.data());
  if (found == t_Known.end()) {
    if (t_Known.size() >= c_nMaxKnownFormats) t_Known.clear();
    found = t_Known.try_emplace(text.data()).first;
  }
  TKnownFormat& known = found->second;
  if (known.strText != text) {
    known.strText.reset();
    known.bParsed = known.Fields.Parse(text);
    known.strText = text;
  }
  if (!known.bParsed) return WriteByFmt(line, text, arguments);
  known.Fields.Write(line, text, arguments);
}

// FormatLiteralLine's way, for either kind of arguments.
template <class Arguments>
void WriteLiteralLine(fmt::memory_buffer& line, TLiteralText format, const Arguments& arguments) {
  const std::string_view text(format.View().data(), format.View().size());
  if (IsLoneField(text)) return WriteLoneField(line, text, arguments);
  const TLiteralFormats::TEntry* const known = g_LiteralFormats.Find(text);
  if (!known) return WriteLine(line, text, arguments);
  if (!known->bParsed) return WriteByFmt(line, text, arguments);
  if constexpr (std::is_same_v<Arguments, TKeptArguments>) {
    const TLineSteps* steps = known->pSteps.load(std::memory_order_acquire);
    if (!steps) [[unlikely]]
      steps = TLiteralFormats::AddSteps(*known, arguments.Arguments);
    if (steps->IsFor(arguments.Arguments)) [[likely]]
      return steps->Write(line, arguments.pValues);
  }
  known->Fields.Write(line, text, arguments);
}

}  // namespace

void log_detail::FormatLiteralLine(fmt::memory_buffer& line, TLiteralText format, fmt::format_args args,
                                   std::span<const TPlainText> plain) {
  WriteLiteralLine(line, format, TCallArguments{args, plain});
}

void log_detail::FormatLiteralLine(fmt::memory_buffer& line, const TLineHeading& heading,
                                   const TLineArguments& arguments, const void* values) {
  log_detail::AppendPlainText(line, heading.strTag);
  WriteLiteralLine(line, heading.Format, TKeptArguments{arguments, values});
}

void log_detail::FormatLine(fmt::memory_buffer& line, fmt::string_view format, fmt::format_args args,
                            std::span<const TPlainText> plain) {
  WriteLine(line, std::string_view(format.data(), format.size()), TCallArguments{args, plain});
}

void TLogCategory::DeferText(std::string_view text) const noexcept {
  const log_detail::TMadeLine<std::string_view> line{{m_strTag, "{}"}, {text}};
  Make(line.Maker());
}

void TLogCategory::Make(const TLineMaker& maker) const noexcept {
  Guarded([&] { SlotOf(m_File).With([&](ILogSink& sink) { sink.WriteMadeText(maker); }); }, ReportWriteError);
}

void TLogCategory::Fail(const std::exception& error) noexcept { log_detail::ReportUnbuiltText(error); }

void TLogCategory::Write(fmt::string_view format, fmt::format_args args) const noexcept {
  if (!Enabled()) return;
  Guarded(
      [&] {
        fmt::memory_buffer line;
        line.append(m_strTag);
        fmt::vformat_to(fmt::appender(line), format, args);
        std::string text = fmt::to_string(line);
        SlotOf(m_File).With([&](ILogSink& sink) { sink.WriteMsg(std::move(text)); });
      },
      ReportWriteError);
}

void AppendLogServerError(std::string_view text, BrivantoServiceType kind, int connection) noexcept {
  if (!HasServerTag(kind)) return;
  Deliver(TLogFile::lfDesktop,
          [text = std::string(text), kind, connection] { return ServerTag("Error", kind, connection).append(text); });
}

void AppendLogServerException(std::string_view context, const std::exception& error, BrivantoServiceType kind,
                              int connection) noexcept {
  // The exception is gone by the time the line is built.
  Deliver(TLogFile::lfDesktop, [context = std::string(context), className = std::string(ExceptionClassName(error)),
                                what = std::string(error.what()), kind, connection] {
    return fmt::format("{}{}: [{}] | Message=\"{}\"", HasServerTag(kind) ? ServerTag("Error", kind, connection) : "",
                       context, className, what);
  });
}

void AppendLogConnection(std::string_view text, BrivantoServiceType kind, int connection) noexcept {
  if (!IsKnownEnum(kind)) return;
  DeliverCallText(TFramedPlainText(text, TConnectionFrame{kind, connection}));
}

void AppendLogConnection(std::unique_ptr<TLogText> text, BrivantoServiceType kind, int connection) noexcept {
  if (!text || !IsKnownEnum(kind)) return;
  Deliver(TLogFile::lfDesktop, [text = std::move(text), kind, connection](fmt::memory_buffer& line) {
    AppendAreaTag(line, "Con", ServerTypeToPerfLogType(kind), connection);
    text->FormatTo(line);
  });
}

void AppendLogConnection(const TCallLogText& text, BrivantoServiceType kind, int connection) noexcept {
  if (!IsKnownEnum(kind)) return;
  DeliverFramed(text, TConnectionFrame{kind, connection});
}

void AppendLogResponseTime(std::string_view text, BrivantoServiceType kind, int connection, std::int64_t responseNs,
                           std::int64_t creationNs) noexcept {
  if (!HasServerTag(kind)) return;
  Deliver(TLogFile::lfDesktop, [text = std::string(text), kind, connection, responseNs, creationNs,
                                settings = &FormatSettings()](fmt::memory_buffer& line) {
    AppendAreaTag(line, "Per", ServerTypeToPerfLogType(kind), connection);
    Append(line, text);
    Append(line, " | ResponseTime=");
    AppendMicroseconds(line, responseNs, *settings);
    Append(line, " (us) CreationTime=");
    AppendMicroseconds(line, creationNs, *settings);
    Append(line, " (us)");
  });
}

void AppendLogPerformance(std::string_view text, PerformanceLogType area, std::int64_t ns,
                          TPerformanceOptions options) noexcept {
  DeliverCallText(TFramedPlainText(text, TTimingFrame{{area, ns, options}, &FormatSettings()}));
}

void AppendLogPerformance(const TCallLogText& text, const TPerformanceLine& timing) noexcept {
  DeliverFramed(text, TTimingFrame{timing, &FormatSettings()});
}

void log_detail::ReportUnbuiltText(const std::exception& error) noexcept {
  Guarded([&] { ReportSilentError(nullptr, std::string("TEventWriter.WriteMsg : ERROR=") + error.what()); },
          [](const std::string&) {});
}

void AppendLogComponentsPerformance(std::string_view text, std::int64_t ns) noexcept {
  Deliver(TLogFile::lfDesktop, [text = std::string(text), ns, settings = &FormatSettings()](fmt::memory_buffer& line) {
    Append(line, "#Per#Components  ");
    Append(line, text);
    AppendTimeSuffix(line, ns, false, "", " (EXCEEDED)", *settings);
  });
}

void AppendLogDownload(std::string_view text, std::int64_t ns) noexcept {
  Deliver(TLogFile::lfDesktop, [text = std::string(text), ns, settings = &FormatSettings()](fmt::memory_buffer& line) {
    Append(line, "#Serv#Download   ");
    Append(line, text);
    AppendTimeSuffix(line, ns, false, " (us)", " (DOWNLOAD DELAY)", *settings);
  });
}

PerformanceLogType ServerTypeToPerfLogType(BrivantoServiceType kind) {
  switch (kind) {
    case nstZephel: return pltZephel;
    case nstZephelReplay: return pltZephelReplay;
    case nstKrovan: return pltKrovan;
    case nstInfo: return pltInfo;
    default: return pltUnknown;
  }
}

std::string PerformanceLogTypeToStr(PerformanceLogType area) {
  return EnumName(area).substr(IsKnownEnum(area) ? 3 : 0);
}

std::string ComponentMessageIdToName(std::uint32_t number) { return std::to_string(number); }

// The mask "#,##0" on the whole microseconds, written out: many performance lines carry one or two of these.
std::string MicrosecondsToLogText(std::int64_t ns) { return MicrosecondsText(ns, FormatSettings()); }

namespace {

// The name of the type whose mangled name is at `mangled`, without its namespaces.
std::string DemangledClassName(const char* mangled) {
  const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, nullptr),
                                                              &std::free);
  const std::string_view name = demangled ? demangled.get() : mangled;
  const std::size_t scope = name.rfind("::", name.find('<'));
  return std::string(scope == name.npos ? name : name.substr(scope + 2));
}

}  // namespace

// Demangling takes nearly two thousand instructions, and a listener's name is asked each time one subscribes (each
// new order subscribes to its asset): the process keeps the names it made, by the address of the mangled name, which
// is the same for every object of a type in one module, among the names that log lines show.
std::string_view ClassNameViewOf(const std::type_info& type) {
  return log_name_detail::RememberedName(
      reinterpret_cast<log_name_detail::TAnyNameOf>(&DemangledClassName),
      static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(type.name())),
      [](log_name_detail::TAnyNameOf, std::int64_t mangled) {
        return DemangledClassName(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(mangled)));
      });
}

std::string ClassNameOf(const std::type_info& type) { return std::string(ClassNameViewOf(type)); }

}  // namespace velmar

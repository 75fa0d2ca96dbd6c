// The text log's front-ends. Any thread may call them; they only queue the line, never throw, and do nothing while
// the logs are closed.
//
//   AppendLogRoteamento("TCorretora.Connect : BrokerID={}", id);   // a fmt format, built only if it will be written
//   AppendLogError(text);                                          // a lone argument is the text itself, no format
//
// The binary log of protocol traffic is in logging/structured_log.h.
#pragma once

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/enum_names.h"
#include "core/service_codes.h"
#include "platform/short_copy.h"

namespace velmar {

// The area of a timing line.
VELMAR_ENUM(PerformanceLogType, std::uint8_t, pltZephel, pltKrovan, pltInfo, pltCalc, pltVelmar, pltRoteamento,
            pltChecksum, pltFiles, pltChat, pltThreads, pltNotify, pltZephelReplay, pltZephelRT, pltUnknown, pltCount,
            pltException);

// The connection number that prints as "All".
inline constexpr int c_nAllConnections = std::numeric_limits<std::int32_t>::min();

// Switches AppendLogRotOptional. The routing side turns it off once there are too many accounts to log in detail.
inline std::atomic<bool> g_bOptionalRoutingLog = true;

enum class TLogFile : std::uint8_t { lfDesktop, lfMessages };

// A line whose text its writer builds: what the call gave, held by value until then.
class TLogText {
 public:
  virtual ~TLogText() = default;
  virtual void FormatTo(fmt::memory_buffer& line) const = 0;
  std::string Text() const;
};

// A line's text as the call has it, which may borrow the caller's texts while the call lasts. What keeps it keeps a
// copy, with copies of those texts behind it in one block: in memory of its own, or on the heap.
class TCallLogText : public TLogText {
 public:
  static constexpr std::size_t c_nCopyAlignment = alignof(std::max_align_t);

  // The bytes that a copy takes.
  virtual std::size_t CopySize() const = 0;
  // Makes a copy at `place`, which holds CopySize() bytes aligned to c_nCopyAlignment. The copy is ended by its
  // destructor alone; the memory stays its provider's.
  virtual TCallLogText* CopyTo(void* place) const = 0;
  // A copy on the heap, which deleting frees.
  std::unique_ptr<TLogText> Copy() const;
};

// A line that its call makes straight in memory that the sink lends it, under the sink's lock, with no copy of its own
// before: `Make` builds the line at `place`, which holds `nSize` bytes aligned to TCallLogText::c_nCopyAlignment, from
// what the call hands it at `call`. It may throw, and then nothing is queued.
struct TLineMaker {
  std::size_t nSize = 0;
  TCallLogText* (*Make)(void* place, const void* call) = nullptr;
  const void* pCall = nullptr;
};

// A format text that lives as long as the program: the only kind that a line may keep until its writer formats it.
// Only a literal, or an array constant of static storage, makes one, at compile time; a text built at run time, a
// `std::string`'s or `fmt::runtime`'s, does not compile into one.
class TLiteralText {
 public:
  template <std::size_t N>
  consteval TLiteralText(const char (&text)[N]) : m_Text(text) {}

  constexpr fmt::string_view View() const { return m_Text; }

 private:
  template <class... Args>
  friend class TLiteralFormat;
  constexpr explicit TLiteralText(fmt::string_view text) : m_Text(text) {}

  fmt::string_view m_Text;
};

// A literal fmt format, checked against its arguments at compile time as fmt checks its own formats.
template <class... Args>
class TLiteralFormat {
 public:
  template <std::size_t N>
  consteval TLiteralFormat(const char (&text)[N]) : m_Format(text) {}

  constexpr TLiteralText Text() const { return TLiteralText(m_Format); }
  constexpr fmt::string_view View() const { return m_Format; }
  constexpr operator fmt::format_string<Args...>() const { return m_Format; }

 private:
  fmt::format_string<Args...> m_Format;
};

// The format of a call with `Args`, which its arguments decide.
template <class... Args>
using TLogFormat = TLiteralFormat<std::type_identity_t<Args>...>;

// What `fmt::runtime` makes of a format built at run time, which a line formats at the call.
using TRuntimeFormat = decltype(fmt::runtime(""));

// A class whose value a line may keep until its writer formats it: a copy of it must hold all that its text depends
// on, and it has a fmt formatter. Such a class says `using TLogByValue = void;`, or specialises this for itself.
template <class T>
inline constexpr bool c_bLogByValue = requires {
  typename T::TLogByValue;
};

// A class that a plain field "{}" shows as its `View()`, or else its `Text()`, as it stands, which its formatter
// writes as a string: it says `using TLogPlainText = void;`, and the writer appends that text itself. One whose
// `AppendTo(fmt::memory_buffer& line)` appends what its formatter writes is written by that instead.
template <class T>
inline constexpr bool c_bLogPlainText = requires {
  typename T::TLogPlainText;
};

namespace log_detail {

// Whether each file has a sink now. Set by SetLogSink alone.
inline std::atomic<bool> g_arFileOpen[2] = {};

// An argument that a line may keep and format later: its text depends on its value alone. Texts are kept as copies
// (see TCallLogText); any other class may be a view of what the caller destroys next, and is formatted at the call.
template <class T>
inline constexpr bool c_bKeepable =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
    std::is_same_v<T, const void*> || std::is_same_v<T, void*> || std::is_same_v<T, std::nullptr_t> || c_bLogByValue<T>;

template <class T>
using TKept = std::conditional_t<std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                                     std::is_same_v<T, const char*> || std::is_same_v<T, char*>,
                                 std::string_view, T>;

// Writes `format` with `args` to the end of `line`, as fmt::vformat_to does, and fails as it does. The fields of a
// format are found once: each thread keeps those of the formats it wrote, by the format's address, and takes them
// only for a format whose text is the same, so that a text built at run time at an address used before is parsed
// afresh.
void FormatLine(fmt::memory_buffer& line, fmt::string_view format, fmt::format_args args);

// How a plain field of an argument is written without the formatter, where one knows: `Write` appends the text of the
// argument at `pValue`. None for every other argument.
struct TPlainText {
  void (*Write)(fmt::memory_buffer& line, const void* value) = nullptr;
  const void* pValue = nullptr;
};

// The buffer's growth for AppendPlainText, out of line: in line, it made every copy save and restore the registers
// that it needs.
[[gnu::noinline, gnu::cold]] void GrowAndAppendPlainText(fmt::memory_buffer& line, std::string_view text);

// Appends `text` to `line`. In line, with no call: most texts of a line are a few bytes, for which the buffer's own
// append, or a call, costs more than the copy, and a label's copy of a known size is a move or two.
[[gnu::always_inline]] inline void AppendPlainText(fmt::memory_buffer& line, std::string_view text) {
  const std::size_t at = line.size(), size = text.size();
  if (at + size > line.capacity()) [[unlikely]]
    return GrowAndAppendPlainText(line, text);
  line.resize(at + size);
  CopyShort(line.data() + at, text.data(), size);
}

// The writers of the arguments that fmt shows as a whole number in decimal, and of a text, as fmt shows them.
template <class T>
inline constexpr bool c_bDecimal =
    std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> || std::is_same_v<T, short> ||
    std::is_same_v<T, unsigned short> || std::is_same_v<T, int> || std::is_same_v<T, unsigned> ||
    std::is_same_v<T, long> || std::is_same_v<T, unsigned long> || std::is_same_v<T, long long> ||
    std::is_same_v<T, unsigned long long>;
template <class T>
requires c_bDecimal<T>
void WriteDecimal(fmt::memory_buffer& line, const void* value);
void WriteText(fmt::memory_buffer& line, const void* value);

// Whether a plain field of a `T` has a writer of its own, and that writer, which appends the text of the `T` at
// `value`.
template <class T>
inline constexpr bool c_bPlainWritten = c_bDecimal<T> || std::is_same_v<T, std::string_view> || c_bLogPlainText<T>;

template <class T>
requires c_bPlainWritten<T>
void WritePlainValue(fmt::memory_buffer& line, const void* shown) {
  if constexpr (c_bDecimal<T>) {
    WriteDecimal<T>(line, shown);
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    WriteText(line, shown);
  } else {
    const T& value = *static_cast<const T*>(shown);
    if constexpr (requires { value.AppendTo(line); }) {
      value.AppendTo(line);
    } else if constexpr (requires { value.View(); }) {
      AppendPlainText(line, value.View());
    } else {
      AppendPlainText(line, value.Text());
    }
  }
}

template <class T>
TPlainText PlainTextOf(const T& value) {
  if constexpr (c_bPlainWritten<T>) {
    return {&WritePlainValue<T>, &value};
  } else {
    return {};
  }
}

// A line's arguments as its writer reaches them, all by the address of the values that the line keeps: the writer
// of each one's plain field, null where fmt writes it, and the list of them that fmt reads, made only for a field
// that fmt writes and handed to `use` with its `context`. One for each kind of line, made at compile time.
using TArgumentWriter = void (*)(fmt::memory_buffer& line, const void* values);
using TUseFormatArgs = void (*)(fmt::format_args args, const void* context);
struct TLineArguments {
  std::span<const TArgumentWriter> Writers;
  void (*WithFormatArgs)(const void* values, TUseFormatArgs use, const void* context);
};

template <class Values, std::size_t Index>
void WriteArgument(fmt::memory_buffer& line, const void* values) {
  WritePlainValue<std::tuple_element_t<Index, Values>>(line, &std::get<Index>(*static_cast<const Values*>(values)));
}

template <class Values, std::size_t Index>
constexpr TArgumentWriter ArgumentWriterOf() {
  if constexpr (c_bPlainWritten<std::tuple_element_t<Index, Values>>) {
    return &WriteArgument<Values, Index>;
  } else {
    return nullptr;
  }
}

template <class Values, std::size_t... Index>
constexpr std::array<TArgumentWriter, sizeof...(Index)> ArgumentWritersOf(std::index_sequence<Index...>) {
  return {ArgumentWriterOf<Values, Index>()...};
}

template <class... Kept>
inline constexpr std::array<TArgumentWriter, sizeof...(Kept)> c_arArgumentWriters =
    ArgumentWritersOf<std::tuple<Kept...>>(std::index_sequence_for<Kept...>{});

template <class... Kept>
void WithFormatArgsOf(const void* values, TUseFormatArgs use, const void* context) {
  std::apply([&](const Kept&... args) { use(fmt::make_format_args(args...), context); },
             *static_cast<const std::tuple<Kept...>*>(values));
}

template <class... Kept>
inline constexpr TLineArguments c_LineArguments{c_arArgumentWriters<Kept...>, &WithFormatArgsOf<Kept...>};

// What a line shows ahead of its arguments: its tag, then its format.
struct TLineHeading {
  std::string_view strTag;
  TLiteralText Format;  // outlives every copy
};

// FormatLine, with a plain field of an argument whose `plain` entry has a way written that way: the same text. The
// entries, where there are any, are those of the first arguments.
void FormatLine(fmt::memory_buffer& line, fmt::string_view format, fmt::format_args args,
                std::span<const TPlainText> plain);

// The same for a literal's format, whose text cannot change at its address: its fields, once found, serve every
// thread for as long as the program runs, and are found again by the address alone.
void FormatLiteralLine(fmt::memory_buffer& line, TLiteralText format, fmt::format_args args,
                       std::span<const TPlainText> plain);
// The same for a line's tag and its literal format, with `values`, which `arguments` tells how to reach.
void FormatLiteralLine(fmt::memory_buffer& line, const TLineHeading& heading, const TLineArguments& arguments,
                       const void* values);

// What a line keeps of an argument `arg` as `K`. A null text fails as a copy of it into a string would.
template <class K, class T>
K Keep(const T& arg) {
  if constexpr (std::is_pointer_v<T> && std::is_same_v<K, std::string_view>) {
    if (arg == nullptr) throw std::logic_error("basic_string: construction from null is not valid");
  }
  return K(arg);
}

// The bytes that a copy of a kept argument takes behind its line.
template <class T>
std::size_t TextSize(const T& arg) {
  if constexpr (std::is_same_v<T, std::string_view>) {
    return arg.size();
  } else {
    return 0;
  }
}

// Copies a kept text to `texts`, which it then points at, and moves `texts` past it. In line, with no call for a
// text of up to 32 bytes: most of a line's texts are a few bytes, for which a call to memcpy cost more than the copy.
template <class T>
[[gnu::always_inline]] inline void MoveText(T& arg, char*& texts) {
  if constexpr (std::is_same_v<T, std::string_view>) {
    CopyShort(texts, arg.data(), arg.size());
    arg = std::string_view(texts, arg.size());
    texts += arg.size();
  }
}

// How the call hands a kept argument to the line's copy: a class that copies as more than its bytes (one that owns a
// text) by its address, so that the copy is the only one made; anything else by value, a text as its view.
template <class K>
inline constexpr bool c_bHandedByAddress = std::is_class_v<K> && !std::is_trivially_copyable_v<K>;
template <class K>
using TCallArg = std::conditional_t<c_bHandedByAddress<K>, const K*, K>;

template <class K, class T>
TCallArg<K> CallArg(const T& arg) {
  if constexpr (c_bHandedByAddress<K>) {
    static_assert(std::is_same_v<K, T>);
    return &arg;
  } else {
    return Keep<K>(arg);
  }
}

// The kept argument that the call handed as `arg`, where the caller has it.
template <class K>
const K& HandedArg(const TCallArg<K>& arg) {
  if constexpr (c_bHandedByAddress<K>) {
    return *arg;
  } else {
    return arg;
  }
}

template <class... Kept>
class TCallLine;

// A line from a format and its arguments. Made on the caller's stack, its texts are the caller's; its copies hold
// their own, behind them. Only copies leave the call: `TDeferredText<...>(...).Copy()`, or a line made at once where
// its sink lends it memory (TMadeLine).
template <class... Kept>
class TDeferredText final : public TCallLogText {
 public:
  template <class... Args>
  TDeferredText(std::string_view tag, TLiteralText format, const Args&... args)
      : m_Heading{tag, format}, m_Args(Keep<Kept>(args)...) {}

  static void* operator new(std::size_t) = delete;
  // Never null, so that a copy is made with no test of its place.
  [[gnu::returns_nonnull]] static void* operator new(std::size_t, void* place) noexcept { return place; }
  // The heap's copies were allocated with the size of their texts, behind them, by ::operator new: no `new` of the
  // class alone matches this, on purpose.
  static void operator delete(void* place) noexcept { ::operator delete(place); }  // NOLINT(cert-dcl54-cpp)

  void FormatTo(fmt::memory_buffer& line) const override {
    FormatLiteralLine(line, m_Heading, c_LineArguments<Kept...>, &m_Args);
  }

  std::size_t CopySize() const override { return SizeFor(m_Args); }
  TCallLogText* CopyTo(void* place) const override { return MakeAt(place, m_Heading, m_Args); }

  // The bytes of a line of the arguments as a call hands them (a tuple), its texts behind it.
  template <class Handed>
  static std::size_t SizeFor(const Handed& args) {
    return std::apply([](const auto&... each) { return (sizeof(TDeferredText) + ... + TextSize(each)); }, args);
  }
  // Makes a line at `place`, which holds SizeFor(args) bytes aligned to c_nCopyAlignment, from the arguments as a call
  // hands them, each copied once, its texts moved behind it.
  template <class Handed>
  [[gnu::always_inline]] static TDeferredText* MakeAt(void* place, const TLineHeading& heading, const Handed& args) {
    static_assert(alignof(TDeferredText) <= c_nCopyAlignment);
    auto* const line = new (place) TDeferredText(heading, args, std::index_sequence_for<Kept...>{});
    line->MoveTexts(static_cast<char*>(place) + sizeof(TDeferredText));
    return line;
  }

 private:
  friend class TCallLine<Kept...>;

  // From what the call handed, each argument copied once from where the caller has it, its texts still the caller's.
  template <std::size_t... Index>
  [[gnu::always_inline]] TDeferredText(const TLineHeading& heading, const std::tuple<TCallArg<Kept>...>& args,
                                       std::index_sequence<Index...>)
      : m_Heading(heading), m_Args{HandedArg<Kept>(std::get<Index>(args))...} {}
  // The same from the arguments of another line, for the copy of a line that holds a class by value.
  template <class... Handed, std::size_t... Index>
  [[gnu::always_inline]] TDeferredText(const TLineHeading& heading, const std::tuple<Handed...>& args,
                                       std::index_sequence<Index...>)
      : m_Heading(heading), m_Args{Kept(std::get<Index>(args))...} {}
  // Moves the texts to `texts`, which the copy's place holds right behind it. In line, with no call between.
  [[gnu::always_inline]] void MoveTexts(char* texts) { MoveTexts(texts, std::index_sequence_for<Kept...>{}); }
  template <std::size_t... Index>
  [[gnu::always_inline]] void MoveTexts(char* texts, std::index_sequence<Index...>) {
    (MoveText(std::get<Index>(m_Args), texts), ...);
  }

  TLineHeading m_Heading;
  std::tuple<Kept...> m_Args;
};

// The same for a line with an argument that copies as more than its bytes, such as a date that owns a text: it holds
// that argument by its address while the call lasts, and its copy, a TDeferredText with its texts behind it, copies it
// from the caller's, once.
template <class... Kept>
class TCallLine final : public TCallLogText {
 public:
  template <class... Args>
  TCallLine(std::string_view tag, TLiteralText format, const Args&... args)
      : m_Heading{tag, format}, m_Args(CallArg<Kept>(args)...) {}

  void FormatTo(fmt::memory_buffer& line) const override {
    TDeferredText<Kept...>(m_Heading, m_Args, std::index_sequence_for<Kept...>{}).FormatTo(line);
  }

  std::size_t CopySize() const override { return TDeferredText<Kept...>::SizeFor(m_Args); }
  TCallLogText* CopyTo(void* place) const override { return TDeferredText<Kept...>::MakeAt(place, m_Heading, m_Args); }

 private:
  TLineHeading m_Heading;
  std::tuple<TCallArg<Kept>...> m_Args;
};

// What a call makes of its line: a TCallLine where an argument is handed by its address, else a TDeferredText, whose
// copy is a copy of its bytes.
template <class... Kept>
using TCallText = std::conditional_t<(c_bHandedByAddress<Kept> || ...), TCallLine<Kept...>, TDeferredText<Kept...>>;

// What a call hands its sink for a line of `Kept` arguments, made at the sink's place as a TDeferredText with its
// texts behind it. It lives on the caller's stack while the call lasts: only what it makes outlives the call.
template <class... Kept>
struct TMadeLine {
  TLineHeading Heading;
  std::tuple<TCallArg<Kept>...> Args;

  TLineMaker Maker() const { return {TDeferredText<Kept...>::SizeFor(Args), &MakeAt, this}; }

  static TCallLogText* MakeAt(void* place, const void* call) {
    const TMadeLine& line = *static_cast<const TMadeLine*>(call);
    return TDeferredText<Kept...>::MakeAt(place, line.Heading, line.Args);
  }
};

}  // namespace log_detail

// One category of lines: the tag in front of them and the file that they go to.
class TLogCategory {
 public:
  constexpr explicit TLogCategory(std::string_view tag, TLogFile file = TLogFile::lfDesktop,
                                  const std::atomic<bool>* enabled = nullptr)
      : m_strTag(tag), m_File(file), m_pEnabled(enabled) {}

  // Whether a line would be written now: one flag, for most categories. Ask before computing costly arguments.
  bool Enabled() const noexcept {
    return log_detail::g_arFileOpen[static_cast<std::size_t>(m_File)].load(std::memory_order_relaxed) &&
           (!m_pEnabled || m_pEnabled->load(std::memory_order_relaxed));
  }

  void operator()(std::string_view text) const noexcept {
    if (Enabled()) DeferText(text);
  }

  // The writer formats the line, in its place in the file as of this call, when every argument may be kept until
  // then (numbers, enumerations, dates and texts, which are copied); otherwise it is formatted here.
  template <class First, class... Rest>
  void operator()(TLogFormat<const First&, const Rest&...> format, const First& first,
                  const Rest&... rest) const noexcept {
    if (!Enabled()) return;
    using namespace log_detail;
    if constexpr ((c_bKeepable<std::decay_t<First>> && ... && c_bKeepable<std::decay_t<Rest>>)) {
      using TLine = TMadeLine<TKept<std::decay_t<First>>, TKept<std::decay_t<Rest>>...>;
      try {
        const TLine line{{m_strTag, format.Text()},
                         {CallArg<TKept<std::decay_t<First>>>(first), CallArg<TKept<std::decay_t<Rest>>>(rest)...}};
        Make(line.Maker());
      } catch (const std::exception& error) {
        Fail(error);
      }
    } else {
      Write(format.View(), fmt::make_format_args(first, rest...));
    }
  }

  // A format built at run time may be gone by the time the writer would format the line: it is formatted here.
  template <class... Args>
  void operator()(TRuntimeFormat format, const Args&... args) const noexcept {
    if (Enabled()) Write(format.str, fmt::make_format_args(args...));
  }

 private:
  void Write(fmt::string_view format, fmt::format_args args) const noexcept;
  void Make(const TLineMaker& maker) const noexcept;
  void DeferText(std::string_view text) const noexcept;
  static void Fail(const std::exception& error) noexcept;

  std::string_view m_strTag;
  TLogFile m_File;
  const std::atomic<bool>* m_pEnabled;
};

inline constexpr TLogCategory AppendLogLanguage("#Log#Language    ");
inline constexpr TLogCategory AppendLogAnalise("#Log#Analise     ");
inline constexpr TLogCategory AppendLogProfile("#Log#Profile     ");
inline constexpr TLogCategory AppendLogChat("#Log#Chat        ");
inline constexpr TLogCategory AppendLogStgStore("#Log#StgStore    ");
inline constexpr TLogCategory AppendLogNotify("#Log#Notify      ");
inline constexpr TLogCategory AppendLogRTD("#Log#RTD         ");
inline constexpr TLogCategory AppendLogRoteamento("#Log#Roteamento  ");
inline constexpr TLogCategory AppendLogRotOptional("#Log#RotOptional ", TLogFile::lfDesktop, &g_bOptionalRoutingLog);
inline constexpr TLogCategory AppendLogVelmar("#Log#Velmar      ");
inline constexpr TLogCategory AppendLogCalc("#Log#Calc        ");
inline constexpr TLogCategory AppendLogDLL("#Log#DLL         ");
inline constexpr TLogCategory AppendLogUpdater("#Log#Updater     ");
inline constexpr TLogCategory AppendLogApi("#Log#Api         ");
inline constexpr TLogCategory AppendLogWarning("#Log#Warning     ");
inline constexpr TLogCategory AppendLogError("#Log#Error       ");
inline constexpr TLogCategory AppendLogAlgoritmos("#Log#Algoritmos  ");
inline constexpr TLogCategory AppendLogActivity("#Log#Activity    ");
inline constexpr TLogCategory AppendLogTest("#Log#Test       ");  // one character short, as stored logs have it
inline constexpr TLogCategory AppendLogComponents("#Log#Components  ");
inline constexpr TLogCategory AppendLogCompError("#Log#CompError   ");
inline constexpr TLogCategory AppendLog("");
inline constexpr TLogCategory AppendLogMessages("", TLogFile::lfMessages);
inline constexpr TLogCategory AppendLogComponentsMessage("", TLogFile::lfMessages);

// Lines about one server connection. Only the market-data and replay tags show the connection number.
void AppendLogServerError(std::string_view text, BrivantoServiceType kind, int connection = 0) noexcept;
void AppendLogServerException(std::string_view context, const std::exception& error, BrivantoServiceType kind,
                              int connection = 0) noexcept;
void AppendLogConnection(std::string_view text, BrivantoServiceType kind, int connection = 0) noexcept;
// The same for a text that the writer builds, behind the connection's tag, in its place in the file as of this call.
void AppendLogConnection(std::unique_ptr<TLogText> text, BrivantoServiceType kind, int connection = 0) noexcept;
// The same for a text that the call still owns, of which the writer keeps a copy with its own.
void AppendLogConnection(const TCallLogText& text, BrivantoServiceType kind, int connection = 0) noexcept;
void AppendLogResponseTime(std::string_view text, BrivantoServiceType kind, int connection, std::int64_t responseNs,
                           std::int64_t creationNs) noexcept;

struct TPerformanceOptions {
  bool bAggregated = false;  // the duration is a sum: above half a second it is marked " (AGGREGATED)"
  int nConnection = -1;      // shown by the market-data and replay tags
  bool bExceeded = true;     // a single sample above half a second is marked " (EXCEEDED)"
};

// Timing lines. A duration of 0 writes the text alone.
void AppendLogPerformance(std::string_view text, PerformanceLogType area, std::int64_t ns,
                          TPerformanceOptions options = {}) noexcept;
void AppendLogComponentsPerformance(std::string_view text, std::int64_t ns) noexcept;
void AppendLogDownload(std::string_view text, std::int64_t ns) noexcept;

PerformanceLogType ServerTypeToPerfLogType(BrivantoServiceType kind);
std::string PerformanceLogTypeToStr(PerformanceLogType area);
// "True" or "False", its length known to the line that captures it.
constexpr std::string_view BoolToLogText(bool value) {
  return value ? std::string_view("True") : std::string_view("False");
}
std::string ComponentMessageIdToName(std::uint32_t number);

// A duration as log lines show it: whole microseconds with thousands separators, without the unit.
std::string MicrosecondsToLogText(std::int64_t ns);

// A type's name without its namespaces; the view lives as long as the process.
std::string_view ClassNameViewOf(const std::type_info& type);
std::string ClassNameOf(const std::type_info& type);

// The class name of the object behind an interface, or "nil".
template <class Interface>
std::string GetInterfaceClassName(const Interface* object) {
  return object ? ClassNameOf(typeid(*object)) : "nil";
}

}  // namespace velmar

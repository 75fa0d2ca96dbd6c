// The compact binary log of protocol traffic. Any thread may call it: the caller only copies the arguments, and the
// writer thread formats them. Formats are those of Format (platform/number_text.h).
//
//   LogStructured("Order %d of %s at %.2f", {id, ticker, price});
//   LogStructured("TDecoder.ProcessOrder: " + order.ToFmtBlock());
//   TFmtBlock block;  // a record's block after a heading of its own
//   order.AppendTo(block, "TDecoder.ProcessOrder: Full=%d ", {full});
//   order.AppendTo(TFmtTarget::Log(), "TDecoder.ProcessOrder: Full=%d ", {full});  // the same, as an entry
//   LogStructured("[AccountNotFound] | BrokerID=%d", {brokerID}, {}, TLogLevel::llError);
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/enum_names.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"

namespace velmar {

VELMAR_ENUM(TLogLevel, std::uint8_t, llTracing, llDebug, llPerf, llInfo, llWarning, llError);

using TLogTags = std::array<std::uint8_t, 3>;

// A date that an entry keeps as a number, for its writer to make the text that `Text` gives with the settings of the
// call. Made only for a date that `Text` can write; any other is written at the call, as it would have been.
struct TLogDateArg {
  using TText = void (*)(TDateTime value, const TFormatSettings& settings, std::string& text);  // appends to `text`

  TDateTime dtValue = 0;
  TText Text = nullptr;
  const TFormatSettings* pSettings = nullptr;
};

// A member of an enumeration that an entry keeps as a number, for its writer to name; see LogEnum.
struct TLogEnumArg {
  std::int64_t nValue = 0;
  std::string (*Text)(std::int64_t value) = nullptr;
};

// The name that ToString gives the value, or `Name`, made by the writer.
template <class E>
TLogEnumArg LogEnum(E value) {
  return {static_cast<std::int64_t>(value), [](std::int64_t number) { return ToString(static_cast<E>(number)); }};
}
template <auto Name, class E>
TLogEnumArg LogEnum(E value) {
  return {static_cast<std::int64_t>(value),
          [](std::int64_t number) { return std::string(Name(static_cast<E>(number))); }};
}

// A small record that an entry keeps by value, for its writer to make the text that `Text` gives with the settings of
// the call; see LogValue. `Text` puts it in `text`, whose room it may use.
struct TLogValueArg {
  static constexpr std::size_t c_nBytes = 24;
  alignas(8) std::array<unsigned char, c_nBytes> arBytes{};
  void (*Text)(const unsigned char* bytes, const TFormatSettings& settings, std::string& text) = nullptr;
  const TFormatSettings* pSettings = nullptr;
};

// The text that `Text`(value, settings) gives, made by the writer: for a record that copies as plain bytes, whose text
// would otherwise be made at the call. A `Text`(value, settings, text) that appends to `text` is given an empty text
// that keeps the room of the writer's earlier ones.
template <auto Text, class T>
requires std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T> &&
    (sizeof(T) <= TLogValueArg::c_nBytes) TLogValueArg LogValue(const T& value) {
  TLogValueArg arg{
      .Text =
          [](const unsigned char* bytes, const TFormatSettings& settings, std::string& text) {
            T kept;
            std::memcpy(&kept, bytes, sizeof(T));
            if constexpr (std::is_invocable_v<decltype(Text), const T&, const TFormatSettings&, std::string&>) {
              text.clear();
              std::invoke(Text, kept, settings, text);
            } else {
              text = std::invoke(Text, kept, settings);
            }
          },
      .pSettings = &FormatSettings()};
  std::memcpy(arg.arBytes.data(), &value, sizeof(T));
  return arg;
}

// A text made for an argument that must hold it, since the view that a plain text argument is would outlive it.
struct TLogOwnedText {
  std::string strText;
};

// What an argument holds in place, the same in a caller's argument as in a block: a number or a character, or the
// place and length of the bytes that it keeps apart.
struct TLogArgHead {
  // Those from kText on keep bytes apart; a block holds no kTooLong.
  enum class TKind : std::uint8_t { kInteger, kExtended, kChar, kText, kDate, kEnum, kValue, kTooLong };
  static constexpr std::uint8_t c_nSigned = 1, c_nWide = 2;

  // Unset until made: an argument starts from a zeroed head, a block's argument from its caller's.
  std::uint64_t nWord;    // the number's bits, or where the argument's bytes lie
  std::uint32_t nLength;  // of those bytes, and 0 for an argument that keeps none apart
  std::uint16_t nHigh;    // an Extended's sign and exponent, its mantissa being the word
  TKind Kind;
  std::uint8_t nFlags;  // of an integer
};
static_assert(sizeof(TLogArgHead) == 16);

class TLogMadeArg;

// An argument as a caller gives it: what Format takes, or a date, an enumeration or a record for the writer to write.
// It is its head alone, so that an entry's arguments lie as the heads that its block keeps, and copy as one. It lives
// no longer than the call that it is given to: a text, a date, an enumeration or a record is viewed where the caller
// has it, which for a temporary of the call is until the entry is made.
class TLogArg {
 public:
  template <class T>
  requires std::is_constructible_v<TFormatArg, const T&> TLogArg(const T& value) {
    if constexpr (std::is_same_v<T, char>) {
      m_Head.Kind = TLogArgHead::TKind::kChar;
      m_Head.nWord = static_cast<unsigned char>(value);
    } else if constexpr (std::is_integral_v<T>) {
      m_Head.nWord = static_cast<std::uint64_t>(value);
      m_Head.nFlags = (std::is_signed_v<T> ? TLogArgHead::c_nSigned : 0) | (sizeof(T) == 8 ? TLogArgHead::c_nWide : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
      SetExtended(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      SetText(std::string_view(value));
    } else {
      SetPlain(TFormatArg(value));
    }
  }
  TLogArg(const TLogDateArg& date) { SetKept(TLogArgHead::TKind::kDate, &date, sizeof(date)); }
  TLogArg(const TLogEnumArg& name) { SetKept(TLogArgHead::TKind::kEnum, &name, sizeof(name)); }
  TLogArg(const TLogValueArg& record) { SetKept(TLogArgHead::TKind::kValue, &record, sizeof(record)); }
  TLogArg(const TLogOwnedText& text) { SetText(text.strText); }
  TLogArg(const TLogMadeArg& made);

  const TLogArgHead& Head() const { return m_Head; }

 private:
  // The 80 bits of an x87 extended number: a 64-bit mantissa, then the sign and the exponent.
  void SetExtended(Extended value) {
    static_assert(std::numeric_limits<Extended>::digits == 64 && sizeof(Extended) >= 10);
    std::array<unsigned char, sizeof(Extended)> bytes;
    std::memcpy(bytes.data(), &value, sizeof(Extended));
    std::memcpy(&m_Head.nWord, bytes.data(), sizeof(m_Head.nWord));
    std::memcpy(&m_Head.nHigh, bytes.data() + sizeof(m_Head.nWord), sizeof(m_Head.nHigh));
    m_Head.Kind = TLogArgHead::TKind::kExtended;
  }
  // A text too long for its length counts as the longest one that fits it: only a sum of the lengths of an entry's
  // arguments of that much or more need look for one.
  void SetText(std::string_view text) {
    constexpr std::size_t c_nMost = std::numeric_limits<std::uint32_t>::max();
    m_Head.Kind = text.size() > c_nMost ? TLogArgHead::TKind::kTooLong : TLogArgHead::TKind::kText;
    m_Head.nWord = reinterpret_cast<std::uintptr_t>(text.data());
    m_Head.nLength = static_cast<std::uint32_t>(std::min(text.size(), c_nMost));
  }
  void SetPlain(const TFormatArg& plain);
  void SetKept(TLogArgHead::TKind kind, const void* bytes, std::size_t length) {
    m_Head.Kind = kind;
    m_Head.nWord = reinterpret_cast<std::uintptr_t>(bytes);
    m_Head.nLength = static_cast<std::uint32_t>(length);
  }

  TLogArgHead m_Head{};  // a whole number of 0
};
static_assert(sizeof(TLogArg) == sizeof(TLogArgHead) && std::is_trivially_copyable_v<TLogArg>);

// An argument that a function makes and gives back, holding what it keeps apart: a date, a record, or a text made for
// it. As a temporary of the call that it is given to, it lives until the entry is made:
//
//   TLogMadeArg ReportDate(TDateTime value) { return LogDate(value, ...); }
//   LogStructured("Date=%s", {ReportDate(date)});
class TLogMadeArg {
 public:
  TLogMadeArg(const TLogDateArg& date) : m_Kind(TLogArgHead::TKind::kDate), m_Date(date) {}
  TLogMadeArg(const TLogValueArg& record) : m_Kind(TLogArgHead::TKind::kValue), m_Record(record) {}
  TLogMadeArg(TLogOwnedText text) : m_Kind(TLogArgHead::TKind::kText) {
    std::construct_at(&m_strOwned, std::move(text.strText));
  }
  ~TLogMadeArg() {
    if (m_Kind == TLogArgHead::TKind::kText) std::destroy_at(&m_strOwned);
  }
  TLogMadeArg(const TLogMadeArg&) = delete;
  TLogMadeArg& operator=(const TLogMadeArg&) = delete;

 private:
  friend class TLogArg;

  TLogArgHead::TKind m_Kind;
  union {
    TLogDateArg m_Date;
    TLogValueArg m_Record;
    std::string m_strOwned;
  };
};

inline TLogArg::TLogArg(const TLogMadeArg& made) {
  switch (made.m_Kind) {
    case TLogArgHead::TKind::kDate: SetKept(made.m_Kind, &made.m_Date, sizeof(made.m_Date)); break;
    case TLogArgHead::TKind::kValue: SetKept(made.m_Kind, &made.m_Record, sizeof(made.m_Record)); break;
    default: SetText(made.m_strOwned);
  }
}

// A format argument of a block, 16 bytes that copy as plain bytes when blocks are joined: a number or a character
// in place, and a text, or a date, an enumeration or a record kept by value, in the block's `strTexts`. A kind that
// Format does not take is refused by the compiler.
class TVarRecByCopy {
 public:
  // Unmade, for a block that makes its arguments in the room that it took for them.
  TVarRecByCopy() = default;
  // Makes `args` at `out`: their heads copied as one block, then what each keeps apart copied to `texts` at
  // `position`, which moves past it. There must be room for all of it, and every length must have been taken with
  // TextLength or counted with KeptLength.
  static void CopyAll(std::initializer_list<TLogArg> args, TVarRecByCopy* out, char* texts, std::size_t& position);
  // The bytes that the argument keeps in its block's texts. Throws for a text of more than 4 GiB.
  static std::size_t TextLength(const TLogArg& arg) {
    const TLogArgHead& head = arg.Head();
    if (head.Kind == TKind::kTooLong) RefuseLength();
    return head.nLength;
  }
  // Refers to this argument's text in `texts`, or for a date, an enumeration or a record to its text made into `text`,
  // which must outlive the view.
  TFormatArg View(std::string_view texts, std::string& text) const {
    switch (m_Head.Kind) {
      case TKind::kInteger: {
        TFormatArg integer = 0;
        integer.value = IntegerValue();
        return integer;
      }
      case TKind::kExtended: return TFormatArg(ExtendedValue());
      case TKind::kChar: return TFormatArg(static_cast<char>(m_Head.nWord));
      case TKind::kText: return TFormatArg(texts.substr(m_Head.nWord, m_Head.nLength));
      default: return MadeText(texts, text);
    }
  }

  // The common kinds as they are, for a writer that takes them without a TFormatArg.
  bool IsInteger() const { return m_Head.Kind == TKind::kInteger; }
  TFormatArg::Integer IntegerValue() const {
    return {m_Head.nWord, (m_Head.nFlags & TLogArgHead::c_nSigned) != 0, (m_Head.nFlags & TLogArgHead::c_nWide) != 0};
  }
  bool IsExtended() const { return m_Head.Kind == TKind::kExtended; }
  // A text argument's text in `texts`, for one that IsText.
  bool IsText() const { return m_Head.Kind == TKind::kText; }
  std::string_view Text(std::string_view texts) const { return texts.substr(m_Head.nWord, m_Head.nLength); }
  Extended ExtendedValue() const;
  // An Extended's 80 bits as it keeps them: the mantissa, then the sign and the exponent.
  std::pair<std::uint64_t, std::uint16_t> ExtendedBits() const { return {m_Head.nWord, m_Head.nHigh}; }
  // The date or the member of an enumeration that the argument keeps in `texts`. False for any other kind.
  bool DateOf(std::string_view texts, TLogDateArg& date) const { return KeptOf(TKind::kDate, texts, date); }
  bool EnumOf(std::string_view texts, TLogEnumArg& name) const { return KeptOf(TKind::kEnum, texts, name); }
  // The same for a record kept by value.
  bool ValueOf(std::string_view texts, TLogValueArg& record) const { return KeptOf(TKind::kValue, texts, record); }
  // The text of an argument that Format takes as a text: a text, or a date, an enumeration or a record made into
  // `text`. False for a number or a character.
  bool TextOf(std::string_view texts, std::string& text, std::string_view& result) const {
    if (m_Head.Kind < TKind::kText) return false;
    result = m_Head.Kind == TKind::kText ? texts.substr(m_Head.nWord, m_Head.nLength)
                                         : std::get<std::string_view>(MadeText(texts, text).value);
    return true;
  }

  // For a block that puts `offset` bytes of texts before this argument's.
  void MoveText(std::size_t offset) {
    if (m_Head.Kind >= TKind::kText) m_Head.nWord += offset;
  }

 private:
  using TKind = TLogArgHead::TKind;

  [[noreturn]] static void RefuseLength();
  template <class T>
  bool KeptOf(TKind kind, std::string_view texts, T& kept) const {
    if (m_Head.Kind != kind) return false;
    std::memcpy(&kept, texts.data() + m_Head.nWord, sizeof(kept));
    return true;
  }
  TFormatArg MadeText(std::string_view texts, std::string& text) const;

  TLogArgHead m_Head;  // where the bytes kept apart lie in the block's texts
};
static_assert(sizeof(TVarRecByCopy) == 16);
static_assert(std::is_trivially_copyable_v<TVarRecByCopy> && std::is_trivially_default_constructible_v<TVarRecByCopy>);

// The memory of a block's arguments, which leaves the room that a block grows by unmade: the block makes each argument
// there at once, where a vector would first zero it.
template <class T>
struct TUnmadeArgsAllocator {
  using value_type = T;

  TUnmadeArgsAllocator() = default;
  template <class U>
  constexpr TUnmadeArgsAllocator(const TUnmadeArgsAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* place, std::size_t count) noexcept { std::allocator<T>().deallocate(place, count); }
  template <class U>
  void construct(U* place) noexcept {
    static_assert(std::is_trivially_default_constructible_v<U>);
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(TUnmadeArgsAllocator, TUnmadeArgsAllocator) noexcept { return true; }
};

// A date within the calendar for the writer to write as `Text` does; any other written here, as `Text` would have
// done before (and may throw).
TLogMadeArg LogDate(TDateTime value, TLogDateArg::TText Text);

// What an entry's block holds, wherever it lies: in a block, or in the memory of the log's queue.
struct TFmtBlockView {
  std::string_view strFmtText;
  std::span<const TVarRecByCopy> arArgs;
  std::string_view strTexts;  // where the arguments' texts lie
  // The format's first part, where the entry's two parts are literals that it views apart: the format is this part
  // and then strFmtText. Empty in a block's view.
  std::string_view strFmtHeading = {};
  // Whether the format's parts are literals, which lie where they are as long as the program runs: a writer may know
  // such a format by where it lies. A block's format lies in memory that other formats take later.
  bool bLiteralFormat = false;
};

// A format text with its arguments, not yet formatted. Blocks are joined with +.
struct TFmtBlock {
  TFmtBlock() = default;
  TFmtBlock(const char* text) : strFmtText(text) {}
  TFmtBlock(std::string text) : strFmtText(std::move(text)) {}
  // A failure is reported and leaves a block that describes it.
  TFmtBlock(std::string_view format, std::initializer_list<TLogArg> args) noexcept;

  // The same as joining this block with the block of `format` and `args`, with no second block to copy: a heading
  // is put first and a record's block follows it. A failure is reported and appends a block that describes it.
  void Append(std::string_view format, std::initializer_list<TLogArg> args) noexcept;
  // The same as appending the block of `heading` and `headingArgs` and then that of `format` and `args`, with room for
  // both taken at once: a record's block after its heading. A failure appends a block that describes it.
  void Append(std::string_view heading, std::initializer_list<TLogArg> headingArgs, std::string_view format,
              std::initializer_list<TLogArg> args) noexcept;

  // The text that the entry stands for.
  std::string ToString() const;
  // Valid while the block is not changed.
  TFmtBlockView View() const { return {strFmtText, arArgs, strTexts}; }

  std::string strFmtText;
  std::vector<TVarRecByCopy, TUnmadeArgsAllocator<TVarRecByCopy>> arArgs;
  std::string strTexts;  // the texts of the arguments, and the bytes of those kept by value, one after another
};

TFmtBlock operator+(TFmtBlock a, const TFmtBlock& b);
// The same, taking over the buffers of a block that is not kept where `a` has nothing in them.
TFmtBlock operator+(TFmtBlock a, TFmtBlock&& b);

// The text of a literal, for what takes a text.
inline std::string_view LiteralView(TLiteralText text) { return {text.View().data(), text.View().size()}; }

// Where a record puts its format and arguments after a heading of the entry's own: into a block, after what it holds;
// or straight into the log's memory as an entry, the same that LogStructured would make of that block, with no block
// between. It lives no longer than the call that it is given to.
class TFmtTarget {
 public:
  TFmtTarget(TFmtBlock& block) : m_pBlock(&block) {}
  // The log, for an entry of the function that asks for it.
  static TFmtTarget Log() noexcept;

  // What the block's Append does; or an entry of the block that it would make, dropped while the log is closed. The
  // formats are literals, which an entry views where they lie.
  void Append(TLiteralText heading, std::initializer_list<TLogArg> headingArgs, TLiteralText format,
              std::initializer_list<TLogArg> args) const noexcept;
  void Append(TLiteralText format, std::initializer_list<TLogArg> args) const noexcept { Append(format, args, "", {}); }

 private:
  explicit TFmtTarget(std::uintptr_t caller) : m_nCaller(caller) {}

  TFmtBlock* m_pBlock = nullptr;
  std::uintptr_t m_nCaller = 0;  // of the log's entry
};

// The calling thread's block for one entry at a time, empty, with the room that its earlier entries took, so that
// making a record's entry takes nothing from the heap once the thread has made a few:
//
//   TThreadFmtBlock block;
//   record.AppendTo(*block, "TDecoder.ProcessRecord: Full=%d ", {full});
//   LogStructured(*block);
//
// One made while another lives on the thread, as a record's text may make, is a block of its own.
class TThreadFmtBlock {
 public:
  TThreadFmtBlock();
  ~TThreadFmtBlock();
  TThreadFmtBlock(const TThreadFmtBlock&) = delete;
  TThreadFmtBlock& operator=(const TThreadFmtBlock&) = delete;

  TFmtBlock& operator*() const { return *m_pBlock; }
  TFmtBlock* operator->() const { return m_pBlock; }

  // The thread's block, and whether one has it.
  struct TKept {
    TFmtBlock Block;
    bool bLent = false;
  };

 private:
  TKept* m_pKept;  // null when the thread's block was lent already
  TFmtBlock* m_pBlock;
  std::optional<TFmtBlock> m_Own;
};

// An entry's block as its caller gives it, a block or a format with its arguments, for the log to copy once into
// memory of its own. It refers to what it was made of, and lives no longer than the call that it is given to.
class TFmtCapture {
 public:
  static constexpr std::size_t c_nAlignment = alignof(TVarRecByCopy);

  // A block's format is copied with its arguments. A literal format lives as long as the program, so the copy views
  // it where it lies.
  explicit TFmtCapture(const TFmtBlock& block);
  TFmtCapture(TLiteralText format, std::initializer_list<TLogArg> args);
  // A heading with its arguments, then a record's format with its own, as one entry.
  TFmtCapture(TLiteralText heading, std::initializer_list<TLogArg> headingArgs, TLiteralText format,
              std::initializer_list<TLogArg> args);

  // The bytes of the copy.
  std::size_t CopySize() const { return m_nArgs * sizeof(TVarRecByCopy) + (m_pBlock ? m_Format.size() : 0) + m_nTexts; }
  // Makes the copy at `place`, which holds CopySize() bytes aligned to c_nAlignment; the view refers to it, and to
  // literal formats where they lie. The copy needs no end of its own: the memory is its provider's.
  TFmtBlockView CopyTo(void* place) const;
  // The copy as a block of its own, for a sink that keeps blocks.
  TFmtBlock Block() const;

 private:
  const TFmtBlock* m_pBlock = nullptr;
  std::string_view m_Heading, m_Format;
  std::initializer_list<TLogArg> m_HeadingArgs, m_Args;
  std::size_t m_nArgs = 0;
  std::size_t m_nTexts = 0;
};

// Ask before building a costly block.
bool IsStructuredLogOpen() noexcept;

// The entry is dropped while the log is closed. The block is copied: the caller keeps it. A literal format is viewed
// where it lies; one built at run time goes in a block.
void LogStructured(TLiteralText format, std::initializer_list<TLogArg> args, TLogTags tags = {},
                   TLogLevel level = TLogLevel::llInfo) noexcept;
void LogStructured(const TFmtBlock& block) noexcept;
void LogStructured(const TFmtBlock& block, TLogTags tags, TLogLevel level) noexcept;

}  // namespace velmar

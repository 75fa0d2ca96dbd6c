#include "logging/structured_log.h"

#include <fmt/core.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/guarded.h"
#include "logging/log_sink.h"
#include "logging/silent_error.h"
#include "logging/sink_slot.h"
#include "logging/stored_format.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/short_copy.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constinit TSinkSlot<IStructuredLogSink> g_Sink;

// A format and its arguments, as a part of a block.
struct TFmtPart {
  std::string_view format;
  std::initializer_list<TLogArg> args;
};

// Puts the formats and the arguments of the parts after what `block` holds, with room for all of them taken at once.
// Unlike Append, this lets a failure through, and may leave part of them behind.
void CopyInto(TFmtBlock& block, std::initializer_list<TFmtPart> parts) {
  std::size_t formatLength = 0, argCount = 0, textsLength = 0;
  for (const TFmtPart& part : parts) {
    formatLength += part.format.size();
    argCount += part.args.size();
    for (const TLogArg& arg : part.args) textsLength += TVarRecByCopy::TextLength(arg);
  }
  block.strFmtText.reserve(block.strFmtText.size() + formatLength);
  std::size_t position = block.strTexts.size();
  block.strTexts.resize(position + textsLength);
  // Unmade room, which nothing below can fail to fill.
  const std::size_t firstArg = block.arArgs.size();
  block.arArgs.resize(firstArg + argCount);
  TVarRecByCopy* next = block.arArgs.data() + firstArg;
  char* const texts = block.strTexts.data();
  for (const TFmtPart& part : parts) {
    block.strFmtText.append(part.format);
    TVarRecByCopy::CopyAll(part.args, next, texts, position);
    next += part.args.size();
  }
}

// Unlike the constructor, this lets a failure through.
TFmtBlock CopyBlock(std::string_view format, std::initializer_list<TLogArg> args) {
  TFmtBlock block;
  CopyInto(block, {{format, args}});
  return block;
}

[[noreturn]] void RaiseLength() { throw std::length_error("TLogArg: an argument of more than 4 GiB"); }

// The bytes that the arguments keep apart. A text too long for a length counts as the longest that fits one, so that
// the arguments are looked at one by one only where their lengths add up to that much or more. Throws for such a text.
std::size_t KeptLength(std::initializer_list<TLogArg> args) {
  std::size_t length = 0;
#pragma GCC unroll 4
  for (const TLogArg& arg : args) length += arg.Head().nLength;
  if (length >= std::numeric_limits<std::uint32_t>::max()) [[unlikely]] {
    for (const TLogArg& arg : args) TVarRecByCopy::TextLength(arg);
  }
  return length;
}

TFmtBlock CreateErrorBlock(std::string_view format, const std::string& error) {
  try {
    TFmtBlock block = CopyBlock("TFmtBlock.Create: Errored with format text '%s' | Exception: %s", {format, error});
    TExceptionObject::SilentException(nullptr, "TFmtBlock.Create: Exception=" + error);
    return block;
  } catch (const std::exception& inner) {
    GuardedSilent("TFmtBlock.CreateErrorBlock: InnerException=", [&] {
      RaiseUnexpected(fmt::format("TFmtBlock.CreateErrorBlock: FmtText={} OutterException={} InnerException={}", format,
                                  error, inner.what()));
    });
    return "TFmtBlock.CreateErrorBlock: Errored";
  }
}

void Deliver(const TFmtCapture& capture, const TBaseLogEntry& entry) {
  g_Sink.With([&](IStructuredLogSink& sink) { sink.AppendLog(capture, entry); });
}

// Copies the block only when there is a sink.
void Enqueue(std::uintptr_t caller, TLogTags tags, TLogLevel level, const TFmtBlock& block) noexcept {
  if (!g_Sink.IsSet()) return;
  GuardedSilent("SemiStructuredLogU.LogStructured: Outter Exception=",
                [&] { Deliver(TFmtCapture(block), MakeLogEntry(caller, tags, level)); });
}

// Room beyond this goes when the thread's block is given back.
constexpr std::size_t c_nKeptThreadBlockBytes = 16 * 1024;
thread_local TThreadFmtBlock::TKept t_ThreadBlock;

}  // namespace

// The thread's block is found once, since each look at it costs a call.
TThreadFmtBlock::TThreadFmtBlock() : m_pKept(&t_ThreadBlock) {
  if (std::exchange(m_pKept->bLent, true)) {
    m_pKept = nullptr;
    m_pBlock = &m_Own.emplace();
  } else {
    m_pBlock = &m_pKept->Block;
  }
}

TThreadFmtBlock::~TThreadFmtBlock() {
  if (!m_pKept) return;
  TFmtBlock& block = m_pKept->Block;
  if (block.strFmtText.capacity() + block.strTexts.capacity() + block.arArgs.capacity() * sizeof(TVarRecByCopy) >
      c_nKeptThreadBlockBytes) {
    block = TFmtBlock();
  } else {
    block.strFmtText.clear();
    block.arArgs.clear();
    block.strTexts.clear();
  }
  m_pKept->bLent = false;
}

TFmtCapture::TFmtCapture(const TFmtBlock& block)
    : m_pBlock(&block), m_Format(block.strFmtText), m_nArgs(block.arArgs.size()), m_nTexts(block.strTexts.size()) {}

TFmtCapture::TFmtCapture(TLiteralText format, std::initializer_list<TLogArg> args)
    : m_Format(LiteralView(format)), m_Args(args), m_nArgs(args.size()), m_nTexts(KeptLength(args)) {}

TFmtCapture::TFmtCapture(TLiteralText heading, std::initializer_list<TLogArg> headingArgs, TLiteralText format,
                         std::initializer_list<TLogArg> args)
    : m_Heading(LiteralView(heading)),
      m_Format(LiteralView(format)),
      m_HeadingArgs(headingArgs),
      m_Args(args),
      m_nArgs(headingArgs.size() + args.size()),
      m_nTexts(KeptLength(headingArgs) + KeptLength(args)) {}

// The arguments first, for their alignment, then a block's format and the texts.
TFmtBlockView TFmtCapture::CopyTo(void* place) const {
  auto* const args = static_cast<TVarRecByCopy*>(place);
  char* texts = reinterpret_cast<char*>(args + m_nArgs);
  TFmtBlockView view{.arArgs = {args, m_nArgs}};
  if (m_pBlock) {
    // An empty view may hold no address, which memcpy must not be given even for no bytes.
    if (!m_Format.empty()) std::memcpy(texts, m_Format.data(), m_Format.size());
    view.strFmtText = {texts, m_Format.size()};
    texts += m_Format.size();
    if (m_nArgs > 0) std::memcpy(static_cast<void*>(args), m_pBlock->arArgs.data(), m_nArgs * sizeof(TVarRecByCopy));
    std::memcpy(texts, m_pBlock->strTexts.data(), m_nTexts);
  } else {
    view.bLiteralFormat = true;
    // Two parts are joined by the sink, and one needs no joining.
    if (m_Heading.empty() || m_Format.empty()) {
      view.strFmtText = m_Heading.empty() ? m_Format : m_Heading;
    } else {
      view.strFmtHeading = m_Heading;
      view.strFmtText = m_Format;
    }
    std::size_t position = 0;
    TVarRecByCopy::CopyAll(m_HeadingArgs, args, texts, position);
    TVarRecByCopy::CopyAll(m_Args, args + m_HeadingArgs.size(), texts, position);
  }
  view.strTexts = {texts, m_nTexts};
  return view;
}

TFmtBlock TFmtCapture::Block() const {
  if (m_pBlock) return *m_pBlock;
  TFmtBlock block;
  CopyInto(block, {{m_Heading, m_HeadingArgs}, {m_Format, m_Args}});
  return block;
}

void TLogArg::SetPlain(const TFormatArg& plain) {
  std::visit(
      [&]<class V>(const V& value) {
        if constexpr (std::is_same_v<V, TFormatArg::Integer>) {
          m_Head.nWord = value.nBits;
          m_Head.nFlags = static_cast<std::uint8_t>((value.bSigned ? TLogArgHead::c_nSigned : 0) |
                                                    (value.bWide ? TLogArgHead::c_nWide : 0));
        } else if constexpr (std::is_same_v<V, Extended>) {
          SetExtended(value);
        } else if constexpr (std::is_same_v<V, char>) {
          m_Head.Kind = TLogArgHead::TKind::kChar;
          m_Head.nWord = static_cast<unsigned char>(value);
        } else {
          SetText(value);
        }
      },
      plain.value);
}

void TVarRecByCopy::RefuseLength() { RaiseLength(); }

// An argument's head is the head that the block keeps, so each is copied as it stands; only those that keep bytes
// apart are looked at again, to copy their bytes and say where they now lie. Most are a few bytes: a date, an
// enumeration or a record is 16 to 40, and a text is short. Copied head by head, a list of a few takes no call.
void TVarRecByCopy::CopyAll(std::initializer_list<TLogArg> args, TVarRecByCopy* out, char* texts,
                            std::size_t& position) {
  static_assert(sizeof(TLogArg) == sizeof(TVarRecByCopy) && std::is_trivially_copyable_v<TLogArg>);
  const TLogArg* const in = args.begin();
  const std::size_t count = args.size();
  std::size_t at = position;
#pragma GCC unroll 2
  for (std::size_t i = 0; i < count; ++i) {
    const TLogArgHead& head = in[i].Head();
    out[i].m_Head = head;
    if (head.Kind < TKind::kText) continue;
    const std::size_t length = head.nLength;
    const char* const bytes = reinterpret_cast<const char*>(head.nWord);
    char* const place = texts + at;
    out[i].m_Head.nWord = at;
    at += length;
    constexpr std::size_t c_nShort = 32;
    if (length <= c_nShort) {
      CopyShort(place, bytes, length);
    } else if (length <= 2 * c_nShort) {
      CopyShort(place, bytes, c_nShort);
      CopyShort(place + length - c_nShort, bytes + length - c_nShort, c_nShort);
    } else {
      std::memcpy(place, bytes, length);
    }
  }
  position = at;
}

Extended TVarRecByCopy::ExtendedValue() const {
  std::array<unsigned char, sizeof(Extended)> bytes{};
  std::memcpy(bytes.data(), &m_Head.nWord, sizeof(m_Head.nWord));
  std::memcpy(bytes.data() + sizeof(m_Head.nWord), &m_Head.nHigh, sizeof(m_Head.nHigh));
  Extended value;
  std::memcpy(&value, bytes.data(), sizeof(Extended));
  return value;
}

TLogMadeArg LogDate(TDateTime value, TLogDateArg::TText Text) {
  constexpr TDateTime c_dtLastCalendarDay = 2'958'465;  // 31 December 9999
  const TFormatSettings& settings = FormatSettings();
  if (std::fabs(value) <= c_dtLastCalendarDay) return TLogDateArg{value, Text, &settings};
  TLogOwnedText text;
  Text(value, settings, text.strText);
  return text;
}

// The bytes kept in the texts need not be aligned, so they are copied out.
TFormatArg TVarRecByCopy::MadeText(std::string_view texts, std::string& text) const {
  const char* const bytes = texts.data() + m_Head.nWord;
  if (m_Head.Kind == TKind::kDate) {
    TLogDateArg date;
    std::memcpy(&date, bytes, sizeof(date));
    text.clear();
    date.Text(date.dtValue, *date.pSettings, text);
  } else if (m_Head.Kind == TKind::kEnum) {
    TLogEnumArg name;
    std::memcpy(&name, bytes, sizeof(name));
    text = name.Text(name.nValue);
  } else {
    TLogValueArg record;
    std::memcpy(&record, bytes, sizeof(record));
    record.Text(record.arBytes.data(), *record.pSettings, text);
  }
  return TFormatArg(text);
}

TFmtBlock::TFmtBlock(std::string_view format, std::initializer_list<TLogArg> args) noexcept {
  Guarded([&] { *this = CopyBlock(format, args); },
          [&](const std::string& error) { *this = CreateErrorBlock(format, error); });
}

void TFmtBlock::Append(std::string_view format, std::initializer_list<TLogArg> args) noexcept {
  Append({}, {}, format, args);
}

void TFmtBlock::Append(std::string_view heading, std::initializer_list<TLogArg> headingArgs, std::string_view format,
                       std::initializer_list<TLogArg> args) noexcept {
  const std::size_t fmtLength = strFmtText.size(), argCount = arArgs.size(), textsLength = strTexts.size();
  Guarded(
      [&] {
        CopyInto(*this, {{heading, headingArgs}, {format, args}});
      },
      [&](const std::string& error) {
        strFmtText.resize(fmtLength);
        arArgs.erase(arArgs.begin() + static_cast<std::ptrdiff_t>(argCount), arArgs.end());
        strTexts.resize(textsLength);
        *this = std::move(*this) + CreateErrorBlock(format, error);
      });
}

std::string TFmtBlock::ToString() const {
  const TFormat format = TFormat::Parse(strFmtText);
  const std::vector<std::string> texts = format.FormatArguments(View());
  auto nextText = texts.begin();
  std::string result;
  for (auto c = format.strFmtText.begin(); c != format.strFmtText.end(); ++c) {
    const bool bEscape = *c == '%' && c + 1 != format.strFmtText.end();
    if (bEscape && *++c == 's') {
      result += *nextText++;
    } else {
      result += *c;
    }
  }
  return result;
}

TFmtBlock operator+(TFmtBlock a, const TFmtBlock& b) {
  a.strFmtText += b.strFmtText;
  const std::size_t first = a.arArgs.size();
  a.arArgs.insert(a.arArgs.end(), b.arArgs.begin(), b.arArgs.end());
  for (auto arg = a.arArgs.begin() + static_cast<std::ptrdiff_t>(first); arg != a.arArgs.end(); ++arg)
    arg->MoveText(a.strTexts.size());
  a.strTexts += b.strTexts;
  return a;
}

TFmtBlock operator+(TFmtBlock a, TFmtBlock&& b) {
  if (!a.strTexts.empty()) return std::move(a) + std::as_const(b);
  // b's texts keep their places.
  a.strTexts = std::move(b.strTexts);
  a.strFmtText += b.strFmtText;
  if (a.arArgs.empty()) {
    a.arArgs = std::move(b.arArgs);
  } else {
    a.arArgs.insert(a.arArgs.end(), b.arArgs.begin(), b.arArgs.end());
  }
  return a;
}

IStructuredLogSink* SetStructuredLogSink(IStructuredLogSink* sink) { return g_Sink.Exchange(sink); }

TBaseLogEntry MakeLogEntry(std::uintptr_t caller, TLogTags tags, TLogLevel level) {
  static const std::uintptr_t loadAddress = LibraryLoadAddress();
  return {static_cast<std::uint32_t>(caller - loadAddress), GetCurrentThreadID(), tags, level, GetNanoTickCount()};
}

bool IsStructuredLogOpen() noexcept { return g_Sink.IsSet(); }

// The arguments go straight into the log's memory, with no block between.
[[gnu::noinline]] void LogStructured(TLiteralText format, std::initializer_list<TLogArg> args, TLogTags tags,
                                     TLogLevel level) noexcept {
  if (!g_Sink.IsSet()) return;
  const std::uintptr_t caller = VELMAR_RETURN_ADDRESS();
  GuardedSilent("SemiStructuredLogU.LogStructured: Outter Exception=", [&] {
    TBaseLogEntry entry = MakeLogEntry(caller, tags, level);
    try {
      return Deliver(TFmtCapture(format, args), entry);
    } catch (const std::exception& error) {
      entry.llLevel = TLogLevel::llError;
      entry.arTags = {};
      RaiseUnexpected(std::string("SemiStructuredLogU.LogStructured: Inner Exception=") + error.what());
      Deliver(TFmtCapture("Errored with format text '%s' | Exception: %s", {LiteralView(format), error.what()}), entry);
    }
  });
}

[[gnu::noinline]] TFmtTarget TFmtTarget::Log() noexcept { return TFmtTarget(VELMAR_RETURN_ADDRESS()); }

// The parts go straight into the log's memory. Only a text too long for an entry fails before that: such parts are
// put in a block, which describes the failure as it does for any caller.
void TFmtTarget::Append(TLiteralText heading, std::initializer_list<TLogArg> headingArgs, TLiteralText format,
                        std::initializer_list<TLogArg> args) const noexcept {
  if (m_pBlock) return m_pBlock->Append(LiteralView(heading), headingArgs, LiteralView(format), args);
  if (!g_Sink.IsSet()) return;
  GuardedSilent("SemiStructuredLogU.LogStructured: Outter Exception=", [&] {
    std::optional<TFmtCapture> capture;
    try {
      capture.emplace(heading, headingArgs, format, args);
    } catch (const std::length_error&) {
      const TThreadFmtBlock block;
      block->Append(LiteralView(heading), headingArgs, LiteralView(format), args);
      return Deliver(TFmtCapture(*block), MakeLogEntry(m_nCaller, {}, TLogLevel::llInfo));
    }
    Deliver(*capture, MakeLogEntry(m_nCaller, {}, TLogLevel::llInfo));
  });
}

[[gnu::noinline]] void LogStructured(const TFmtBlock& block) noexcept {
  Enqueue(VELMAR_RETURN_ADDRESS(), {}, TLogLevel::llInfo, block);
}

[[gnu::noinline]] void LogStructured(const TFmtBlock& block, TLogTags tags, TLogLevel level) noexcept {
  Enqueue(VELMAR_RETURN_ADDRESS(), tags, level, block);
}

}  // namespace velmar

#include "logging/structured_log.h"

#include <fmt/core.h>

#include <cmath>
#include <cstddef>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log_sink.h"
#include "logging/silent_error.h"
#include "logging/sink_slot.h"
#include "logging/stored_format.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constinit TSinkSlot<IStructuredLogSink> g_Sink;

// A format and its arguments, as a part of a block.
struct TFmtPart {
  std::string_view format;
  std::initializer_list<TLogArg> args;
};

std::size_t TextLength(const TLogArg& arg) {
  if (const auto* plain = std::get_if<TFormatArg>(&arg.Value())) {
    if (const auto* text = std::get_if<std::string_view>(&plain->value)) return text->size();
  } else if (const auto* own = std::get_if<std::string>(&arg.Value())) {
    return own->size();
  }
  return 0;
}

// Puts the formats and the arguments of the parts after what `block` holds, with room for all of them taken at once.
// Unlike Append, this lets a failure through, and may leave part of them behind.
void CopyInto(TFmtBlock& block, std::initializer_list<TFmtPart> parts) {
  std::size_t formatLength = 0, argCount = 0, textsLength = 0;
  for (const TFmtPart& part : parts) {
    formatLength += part.format.size();
    argCount += part.args.size();
    for (const TLogArg& arg : part.args) textsLength += TextLength(arg);
  }
  block.strFmtText.reserve(block.strFmtText.size() + formatLength);
  block.strTexts.reserve(block.strTexts.size() + textsLength);
  block.arArgs.reserve(block.arArgs.size() + argCount);
  for (const TFmtPart& part : parts) {
    block.strFmtText.append(part.format);
    for (const TLogArg& arg : part.args) block.arArgs.emplace_back(arg, block.strTexts);
  }
}

// Unlike the constructor, this lets a failure through.
TFmtBlock CopyBlock(std::string_view format, std::initializer_list<TLogArg> args) {
  TFmtBlock block;
  CopyInto(block, {{format, args}});
  return block;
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

// Builds the block only when there is a sink.
template <class BuildBlock>
void Enqueue(std::uintptr_t caller, TLogTags tags, TLogLevel level, const BuildBlock& buildBlock) noexcept {
  if (!g_Sink.IsSet()) return;
  GuardedSilent("SemiStructuredLogU.LogStructured: Outter Exception=", [&] {
    TBaseLogEntry entry = MakeLogEntry(caller, tags, level);
    TFmtBlock block = buildBlock(entry);
    g_Sink.With([&](IStructuredLogSink& sink) { sink.AppendLog(std::move(block), entry); });
  });
}

}  // namespace

TVarRecByCopy::TVarRecByCopy(const TLogArg& arg, std::string& texts)
    : m_Value(std::visit(
          [&]<class T>(const T& value) -> decltype(m_Value) {
            const auto keep = [&](std::string_view text) {
              const TText kept{texts.size(), text.size()};
              texts += text;
              return kept;
            };
            if constexpr (std::is_same_v<T, TFormatArg>) {
              if (const auto* text = std::get_if<std::string_view>(&value.value)) return keep(*text);
            } else if constexpr (std::is_same_v<T, std::string>) {
              return keep(value);
            }
            if constexpr (!std::is_same_v<T, std::string>) return value;
          },
          arg.Value())) {}

TLogArg LogDate(TDateTime value, std::string (*Text)(TDateTime value, const TFormatSettings& settings)) {
  constexpr TDateTime c_dtLastCalendarDay = 2'958'465;  // 31 December 9999
  const TFormatSettings& settings = FormatSettings();
  if (std::fabs(value) <= c_dtLastCalendarDay) return TLogDateArg{value, Text, &settings};
  return TLogOwnedText{Text(value, settings)};
}

TFormatArg TVarRecByCopy::View(std::string_view texts, std::string& text) const {
  if (const auto* date = std::get_if<TLogDateArg>(&m_Value)) {
    // Through the thread's last few date texts, the function standing for its way of writing a date.
    using TText = decltype(date->Text);
    text = RememberedDateText(date->dtValue, reinterpret_cast<const void*>(date->Text), *date->pSettings,
                              [](TDateTime value, const void* way, const TFormatSettings& settings) {
                                return reinterpret_cast<TText>(const_cast<void*>(way))(value, settings);
                              });
    return TFormatArg(text);
  }
  if (const auto* name = std::get_if<TLogEnumArg>(&m_Value)) {
    text = name->Text(name->nValue);
    return TFormatArg(text);
  }
  if (const auto* record = std::get_if<TLogValueArg>(&m_Value)) {
    text = record->Text(record->arBytes.data(), *record->pSettings);
    return TFormatArg(text);
  }
  if (const auto* own = std::get_if<TText>(&m_Value)) return TFormatArg(texts.substr(own->nStart, own->nLength));
  return std::get<TFormatArg>(m_Value);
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
  const std::vector<std::string> texts = format.FormatArguments(*this);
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
  return {static_cast<std::uint32_t>(caller - loadAddress), GetCurrentThreadID(), tags, level, GetTickCount64()};
}

bool IsStructuredLogOpen() noexcept { return g_Sink.IsSet(); }

[[gnu::noinline]] void LogStructured(std::string_view format, std::initializer_list<TLogArg> args, TLogTags tags,
                                     TLogLevel level) noexcept {
  Enqueue(VELMAR_RETURN_ADDRESS(), tags, level, [&](TBaseLogEntry& entry) {
    try {
      return CopyBlock(format, args);
    } catch (const std::exception& error) {
      entry.llLevel = TLogLevel::llError;
      entry.arTags = {};
      RaiseUnexpected(std::string("SemiStructuredLogU.LogStructured: Inner Exception=") + error.what());
      return CopyBlock("Errored with format text '%s' | Exception: %s", {format, error.what()});
    }
  });
}

[[gnu::noinline]] void LogStructured(TFmtBlock block) noexcept {
  Enqueue(VELMAR_RETURN_ADDRESS(), {}, TLogLevel::llInfo, [&](TBaseLogEntry&) { return std::move(block); });
}

[[gnu::noinline]] void LogStructured(TFmtBlock block, TLogTags tags, TLogLevel level) noexcept {
  Enqueue(VELMAR_RETURN_ADDRESS(), tags, level, [&](TBaseLogEntry&) { return std::move(block); });
}

}  // namespace velmar

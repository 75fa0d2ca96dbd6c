#include "logging/structured_log.h"

#include <fmt/core.h>

#include <cmath>
#include <iterator>

#include "core/guarded.h"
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

// Unlike the constructor, this lets a failure through.
TFmtBlock CopyBlock(std::string_view format, std::initializer_list<TLogArg> args) {
  TFmtBlock block{std::string(format)};
  block.arArgs = std::vector<TVarRecByCopy>(args.begin(), args.end());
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

TVarRecByCopy::TVarRecByCopy(const TLogArg& arg)
    : m_Value(std::visit([](const auto& value) { return decltype(m_Value)(value); }, arg.Value())) {
  if (const auto* plain = std::get_if<TFormatArg>(&m_Value)) {
    if (const auto* text = std::get_if<std::string_view>(&plain->value)) m_Value.emplace<std::string>(*text);
  }
}

TLogArg LogDate(TDateTime value, std::string (*Text)(TDateTime value, const TFormatSettings& settings)) {
  constexpr TDateTime c_dtLastCalendarDay = 2'958'465;  // 31 December 9999
  const TFormatSettings& settings = FormatSettings();
  if (std::fabs(value) <= c_dtLastCalendarDay) return TLogDateArg{value, Text, &settings};
  return TLogOwnedText{Text(value, settings)};
}

TFormatArg TVarRecByCopy::View(std::string& text) const {
  if (const auto* date = std::get_if<TLogDateArg>(&m_Value)) {
    text = date->Text(date->dtValue, *date->pSettings);
    return TFormatArg(text);
  }
  if (const auto* name = std::get_if<TLogEnumArg>(&m_Value)) {
    text = name->Text(name->nValue);
    return TFormatArg(text);
  }
  if (const auto* own = std::get_if<std::string>(&m_Value)) return TFormatArg(*own);
  return std::get<TFormatArg>(m_Value);
}

TFmtBlock::TFmtBlock(std::string_view format, std::initializer_list<TLogArg> args) noexcept {
  Guarded([&] { *this = CopyBlock(format, args); },
          [&](const std::string& error) { *this = CreateErrorBlock(format, error); });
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
  a.arArgs.insert(a.arArgs.end(), b.arArgs.begin(), b.arArgs.end());
  return a;
}

TFmtBlock operator+(TFmtBlock a, TFmtBlock&& b) {
  a.strFmtText += b.strFmtText;
  a.arArgs.insert(a.arArgs.end(), std::make_move_iterator(b.arArgs.begin()), std::make_move_iterator(b.arArgs.end()));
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

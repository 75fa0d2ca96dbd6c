// The log lines of one server connection, tagged with its service and client index. Usable from any thread.
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "core/service_codes.h"
#include "logging/log.h"
#include "logging/performance_log.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"

namespace velmar {

namespace connection_log_detail {

// What a line in the format of Format keeps of an argument until its writer builds it: texts as copies behind the
// line, a class with a text of its own (ToString, or Text for one made to be kept by a log line) as a copy of the
// class, and numbers as they are.
template <class T>
using TKept = std::conditional_t<std::is_convertible_v<const T&, std::string_view>, std::string_view, T>;

template <class T>
inline constexpr bool c_bKeptText = c_bLogByValue<T>&& requires(const T& value) {
  value.Text();
};

template <class T>
inline constexpr bool c_bKeepable = std::is_convertible_v<const T&, std::string_view> ||
                                    (std::is_copy_constructible_v<T> && !std::is_pointer_v<T> &&
                                     (std::is_constructible_v<TFormatArg, const T&> ||
                                      requires(const T& value) { value.ToString(); } || c_bKeptText<T>));

template <class T>
decltype(auto) FormatValue(const T& value) {
  if constexpr (std::is_constructible_v<TFormatArg, const T&>) {
    return (value);
  } else if constexpr (c_bKeptText<T>) {
    return value.Text();
  } else {
    return value.ToString();
  }
}

// A line in the format of Format. Made on the caller's stack, its texts are the caller's; the copy that the log
// writer keeps holds its own, behind it, in the writer's queue.
template <class... Kept>
class TFormattedText final : public TCallLogText {
 public:
  template <class... Args>
  TFormattedText(TLiteralText format, const Args&... args)
      : m_strFormat(format.View().data(), format.View().size()),
        m_pSettings(&FormatSettings()),
        m_Args(log_detail::Keep<Kept>(args)...) {}

  static void* operator new(std::size_t) = delete;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  // The heap's copies were allocated with the size of their texts, behind them, by ::operator new: no `new` of the
  // class alone matches this, on purpose.
  static void operator delete(void* place) noexcept { ::operator delete(place); }  // NOLINT(cert-dcl54-cpp)

  void FormatTo(fmt::memory_buffer& line) const override {
    const std::string text = std::apply(
        [&](const Kept&... args) { return Format(*m_pSettings, m_strFormat, FormatValue(args)...); }, m_Args);
    line.append(text);
  }

  std::size_t CopySize() const override {
    return std::apply([](const Kept&... args) { return (sizeof(TFormattedText) + ... + log_detail::TextSize(args)); },
                      m_Args);
  }

  TCallLogText* CopyTo(void* place) const override {
    static_assert(alignof(TFormattedText) <= c_nCopyAlignment);
    auto* const copy = new (place) TFormattedText(*this);
    char* texts = static_cast<char*>(place) + sizeof(TFormattedText);
    std::apply([&](Kept&... args) { (log_detail::MoveText(args, texts), ...); }, copy->m_Args);
    return copy;
  }

 private:
  TFormattedText(const TFormattedText&) = default;

  std::string_view m_strFormat;  // a literal's, which outlives every copy
  const TFormatSettings* m_pSettings;
  std::tuple<Kept...> m_Args;
};

}  // namespace connection_log_detail

class TConnectionLog {
 public:
  TConnectionLog(BrivantoServiceType service, int clientIndex) : m_nstService(service), m_nClientIndex(clientIndex) {}

  // A connection line, from a fmt format that is filled only if the line will be written.
  // Numbers, enumerations and texts (copied) are kept for the log writer, which formats the line; any other argument
  // is formatted here.
  template <class... Args>
  void operator()(TLogFormat<const Args&...> format, const Args&... args) const {
    if (!AppendLog.Enabled()) return;
    using namespace log_detail;
    if constexpr (sizeof...(Args) > 0 && (c_bKeepable<std::decay_t<Args>> && ...)) {
      WriteCallText(TCallText<TKept<std::decay_t<Args>>...>("", format.Text(), args...));
    } else {
      Write(fmt::vformat(format.View(), fmt::make_format_args(args...)));
    }
  }

  // A format built at run time may be gone by the time the writer would format the line: it is formatted here.
  template <class... Args>
  void operator()(TRuntimeFormat format, const Args&... args) const {
    if (!AppendLog.Enabled()) return;
    Write(fmt::vformat(format.str, fmt::make_format_args(args...)));
  }

  // A line in the format of Format (platform/number_text.h), a literal, built by the log writer with the process's
  // settings: what the arguments are is kept until then (see connection_log_detail::TKept), in the writer's queue.
  template <class... Args>
  void WriteFormat(TLiteralText format, const Args&... args) const {
    static_assert((connection_log_detail::c_bKeepable<Args> && ...), "an argument that the line cannot keep");
    if (!AppendLog.Enabled()) return;
    WriteCallText(connection_log_detail::TFormattedText<connection_log_detail::TKept<Args>...>(format, args...));
  }

  BrivantoServiceType Service() const { return m_nstService; }

  void Write(std::string_view text) const;
  void WriteText(std::unique_ptr<TLogText> text) const;
  void WriteCallText(const TCallLogText& text) const;
  void ServerError(std::string_view text) const;
  void Performance(std::string_view text, std::int64_t nanoseconds) const;
  // The same from a fmt format, which the log writer fills (see logging/performance_log.h).
  template <class... Args>
  void Performance(std::int64_t nanoseconds, TLogFormat<const Args&...> format, const Args&... args) const {
    AppendLogPerformance({ServerTypeToPerfLogType(m_nstService), nanoseconds, {.nConnection = m_nClientIndex}}, format,
                         args...);
  }

  // Runs `body`, and logs a failure as a server exception under `context`.
  template <class Body>
  void Guard(std::string_view context, Body&& body) const {
    try {
      body();
    } catch (const std::exception& error) {
      AppendLogServerException(context, error, m_nstService, m_nClientIndex);
    }
  }

 private:
  BrivantoServiceType m_nstService;
  int m_nClientIndex;
};

// "Class : message", as failures of the connection layer are logged.
std::string DescribeException(const std::exception& error);
// The same for the exception being handled, for a guard's report. Call it only inside a catch block.
std::string DescribeCurrentException() noexcept;

// Lets a line that could flood the log through once a second. For one thread.
class TOncePerSecond {
 public:
  bool Allow();

 private:
  std::optional<std::int64_t> m_nLastAllowed;
};

// Counts what is dropped, for a line that is written once a second. For one thread.
class TDiscardCounter {
 public:
  // Counts one. When a line is due, gives the count since the last line.
  std::optional<std::int64_t> Add();

 private:
  TOncePerSecond m_Line;
  std::int64_t m_nCount = 0;
};

}  // namespace velmar

// Timing lines whose text the log writer builds from a format and its arguments, as the categories of logging/log.h
// build theirs: the call keeps the format and the arguments (numbers, enumerations and dates by value, texts copied),
// the line takes its place in the file there, and nothing is formatted on the caller's way.
//
//   AppendLogPerformance({pltRoteamento, ns}, "TRoteamentoManager.ProcessMessage : Message={}", name);
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>

#include "logging/log.h"

namespace velmar {

// What a timing line shows besides its text.
struct TPerformanceLine {
  PerformanceLogType Area;
  std::int64_t nNanoseconds;
  TPerformanceOptions Options = {};
};

// AppendLogPerformance for a text that the writer builds, in its place in the file as of this call. The call still
// owns the text, and the writer keeps a copy of it with its own.
void AppendLogPerformance(const TCallLogText& text, const TPerformanceLine& line) noexcept;

namespace log_detail {
void ReportUnbuiltText(const std::exception& error) noexcept;
}  // namespace log_detail

// A timing line from a fmt format, filled by the writer when every argument may be kept until then (see
// TLogCategory), and here otherwise. A closed file costs one flag.
template <class... Args>
void AppendLogPerformance(const TPerformanceLine& line, TLogFormat<const Args&...> format,
                          const Args&... args) noexcept {
  if (!AppendLog.Enabled()) return;
  using namespace log_detail;
  try {
    if constexpr ((c_bKeepable<std::decay_t<Args>> && ...)) {
      AppendLogPerformance(TCallText<TKept<std::decay_t<Args>>...>("", format.Text(), args...), line);
    } else {
      const std::string built = fmt::vformat(format.View(), fmt::make_format_args(args...));
      AppendLogPerformance(TDeferredText<std::string_view>("", "{}", built), line);
    }
  } catch (const std::exception& error) {
    ReportUnbuiltText(error);
  }
}

// The same for a format built at run time, which may be gone by the time the writer would format the line: it is
// formatted here.
template <class... Args>
void AppendLogPerformance(const TPerformanceLine& line, TRuntimeFormat format, const Args&... args) noexcept {
  if (!AppendLog.Enabled()) return;
  try {
    const std::string built = fmt::vformat(format.str, fmt::make_format_args(args...));
    AppendLogPerformance(log_detail::TDeferredText<std::string_view>("", "{}", built), line);
  } catch (const std::exception& error) {
    log_detail::ReportUnbuiltText(error);
  }
}

}  // namespace velmar

// How code reports an error that it caught and handled. Usable from any thread; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TExceptionType, std::uint8_t, etException, etCriticalException, etFeedback, etBugReport, etInfo);

std::string ExceptionReportKindToStr(TExceptionType kind);

namespace detail {
// Out of line on purpose: a null test that the static analyzer can see makes it take `this` for possibly null in
// every caller that reports with it.
bool IsErrorSender(const void* sender) noexcept;
}  // namespace detail

// The reporting object: `this` or `nullptr`. A report outlives its sender, so it keeps only whether there was one.
struct TErrorSender {
  constexpr TErrorSender(std::nullptr_t = nullptr) {}
  template <class T>
  TErrorSender(const T* sender) : bPresent(detail::IsErrorSender(sender)) {}

  bool bPresent = false;
};

class TExceptionObject {
 public:
  TExceptionObject() = delete;

  // Hands the text to the exception-report thread, which logs it. Bursts are thinned out, and call stacks are
  // captured for one report in ten minutes.
  static void SilentException(TErrorSender sender, std::string_view strMsg,
                              TExceptionType etType = TExceptionType::etException) noexcept;
};

// Reports a state that must not occur.
void RaiseUnexpected(std::string_view text) noexcept;

// The route for the lowest layers. It leads to TExceptionObject::SilentException until another callback is set; a
// null callback drops the reports. SetSilentErrorCallback returns the callback that it replaced.
using TSilentErrorCallback = void (*)(TErrorSender sender, std::string_view text, TExceptionType kind) noexcept;
TSilentErrorCallback SetSilentErrorCallback(TSilentErrorCallback callback);
void ReportSilentError(TErrorSender sender, std::string_view text,
                       TExceptionType kind = TExceptionType::etException) noexcept;

}  // namespace velmar

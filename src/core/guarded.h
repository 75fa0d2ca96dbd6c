// The one way to run code whose failure is logged and goes no further. Usable from any thread. Each guard returns
// whether the body ran to its end.
//
//   Guarded("TSocketThread.ExecuteAbort", [&] { ... });         // error log: "TSocketThread.ExecuteAbort : ERROR=..."
//   GuardedLog("TCorretora.Save : Error=", [&] { ... });        // error log: exactly this prefix, then the message
//   GuardedSilent("TCorretora.Load : Error=", [&] { ... });     // the same through TExceptionObject::SilentException
//   GuardedSilent(this, "TCorretora.Load : Error=", [&] { ... });  // ... naming the reporting object
//   Guarded([&] { ... }, [&](const std::string& error) { ... });  // any other report
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "logging/silent_error.h"

namespace velmar {

// The message and the class name of the exception being handled. Call them only inside a catch block.
std::string CurrentExceptionMessage() noexcept;
std::string CurrentExceptionClassName() noexcept;

namespace detail {
void LogCurrentException(std::string_view prefix, std::string_view separator) noexcept;
void ReportCurrentException(TErrorSender sender, std::string_view prefix) noexcept;
}  // namespace detail

// The guards differ only in their report. Each writes its try block out through this macro rather than calling a
// common function: the static analyzer follows calls only so deep, and one more frame would hide the guarded code.
#define VELMAR_GUARD_BODY(report) \
  try {                           \
    body();                       \
    return true;                  \
  } catch (...) {                 \
    report;                       \
    return false;                 \
  }

template <std::invocable Body>
bool Guarded(std::string_view where, Body&& body) {
  VELMAR_GUARD_BODY(detail::LogCurrentException(where, " : ERROR="))
}

template <std::invocable Body>
bool GuardedLog(std::string_view prefix, Body&& body) {
  VELMAR_GUARD_BODY(detail::LogCurrentException(prefix, ""))
}

template <std::invocable Body>
bool GuardedSilent(TErrorSender sender, std::string_view prefix, Body&& body) {
  VELMAR_GUARD_BODY(detail::ReportCurrentException(sender, prefix))
}

template <std::invocable Body>
bool GuardedSilent(std::string_view prefix, Body&& body) {
  VELMAR_GUARD_BODY(detail::ReportCurrentException(nullptr, prefix))
}

// `onError` runs inside the catch block and receives the exception's message.
template <std::invocable Body, std::invocable<const std::string&> OnError>
bool Guarded(Body&& body, OnError&& onError) {
  VELMAR_GUARD_BODY(onError(CurrentExceptionMessage()))
}

#undef VELMAR_GUARD_BODY

}  // namespace velmar

// What all the exported functions share: the readiness check, result lines and error reports. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string_view>

#include "core/guarded.h"
#include "logging/log.h"
#include "velmar/velmar.h"

namespace velmar {

// The two callbacks that belong to the process, not to a run.
inline constinit std::atomic<TCallback> g_InitializedCallback = nullptr;
inline constinit std::atomic<TErrorCallback> g_ErrorCallback = nullptr;

void InvokeInitializedCallback();
void InvokeErrorCallback(std::string_view text);

// Both log the failure with its context and give its text to the host's error callback.
void ReportConnectorError(std::string_view context, const std::exception& error);
void ReportConnectorErrorMessage(std::string_view context, std::string_view message);

// Whether the start-up before login is over. Asked inside a TExportScope, the answer holds until that scope ends.
bool IsConnectorReady();

// Writes the result line, and returns the result.
std::int32_t LogResult(std::string_view context, std::int32_t result);

// Runs the body of a first-generation export. An exception is logged and gives `failure`.
template <class Body, class Result = std::invoke_result_t<Body>>
Result GuardedExport(std::string_view name, Body&& body, std::type_identity_t<Result> failure = BV_INTERNAL_ERROR) {
  Result result = failure;
  Guarded([&] { result = body(); },
          [name](const std::string& error) { AppendLogError("ConnectorLibrary.{} : ERROR={}", name, error); });
  return result;
}

// Runs the body of a second-generation export. An exception is reported under `context` and gives `failure`.
template <class Body, class Result = std::invoke_result_t<Body>>
Result ReportedExport(std::string_view context, Body&& body, std::type_identity_t<Result> failure = BV_INTERNAL_ERROR) {
  try {
    return body();
  } catch (const std::exception& error) {
    ReportConnectorError(context, error);
  }
  return failure;
}

}  // namespace velmar

#include "api/export_support.h"

#include <fmt/format.h>

#include "api/connector_thread.h"
#include "api/host_callbacks.h"
#include "logging/silent_error.h"
#include "model/session/result_codes.h"
#include "platform/encodings.h"

namespace velmar {
namespace {

void Report(std::string_view context, std::string_view label, std::string_view message) {
  TExceptionObject::SilentException(nullptr, fmt::format("{} | {}=\"{}\"", context, label, message));
  InvokeErrorCallback(message);
}

}  // namespace

void InvokeInitializedCallback() { CallHostIfSet("InvokeInitializedCallback", g_InitializedCallback.load()); }

void InvokeErrorCallback(std::string_view text) {
  const auto callback = g_ErrorCallback.load();
  if (callback) CallHost("InvokeErrorCallback", [&] { callback(Utf8ToUtf16(text).c_str()); });
}

void ReportConnectorError(std::string_view context, const std::exception& error) {
  Report(context, "Error", error.what());
}

void ReportConnectorErrorMessage(std::string_view context, std::string_view message) {
  Report(context, "ErrorMessage", message);
}

bool IsConnectorReady() {
  const TConnectorThread* connector = g_ConnectorThread;
  return connector && connector->Initialized();
}

std::int32_t LogResult(std::string_view context, std::int32_t result) {
  AppendLogDLL("{}: Result={}", context, ResultCodeToString(result));
  return result;
}

}  // namespace velmar

// The exports for the clock, health and diagnostics. None takes the engine lock: they answer while the engine is stuck.
#include <fmt/format.h>

#include <cstdlib>

#include "api/connector_callback_manager.h"
#include "api/connector_thread.h"
#include "api/export_support.h"
#include "core/globals.h"
#include "model/session/result_codes.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "platform/process.h"

using namespace velmar;

namespace {

template <class... Values>
bool AnyNull(const Values*... outputs) {
  return (!outputs || ...);
}

int32_t SetSwitch(std::string_view name, std::atomic<bool> TConnectorOptions::*option, int32_t enabled) {
  TConnectorThread* connector = g_ConnectorThread;
  if (connector) connector->Options().*option = enabled != 0;
  const int32_t result = connector ? BV_OK : BV_NOT_INITIALIZED;
  AppendLogDLL("ConnectorLibrary.{} : {}", name, ResultCodeToString(result));
  return result;
}

std::string LocationText(std::uintptr_t address) {
  const auto location = LocateAddress(address);
  if (!location) return fmt::format("[{:016X}]", address);
  std::string details = fmt::format(" + ${:X}", location->nOffset);
  if (location->nLine > 0)
    details += fmt::format(" (Line {}, \"{}\")", location->nLine, ExtractFileName(location->strFile));
  return fmt::format("[{:016X}] {}.{}{}", address, ExtractFileName(location->strModule), location->strFunction,
                     details);
}

}  // namespace

int32_t GetServerClock(double* date, int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
                       int32_t* second, int32_t* millisecond) {
  return GuardedExport(__func__, [&] {
    if (!g_ConnectorThread.load()) return BV_NOT_INITIALIZED;
    if (AnyNull(date, year, month, day, hour, minute, second, millisecond)) return BV_INVALID_ARGS;
    *date = GetServerDateTime();
    const TDateParts dateParts = DecodeDate(*date);
    const TTimeParts timeParts = DecodeTime(*date);
    *year = dateParts.nYear;
    *month = dateParts.nMonth;
    *day = dateParts.nDay;
    *hour = timeParts.nHour;
    *minute = timeParts.nMinute;
    *second = timeParts.nSecond;
    *millisecond = timeParts.nMilliSecond;
    return BV_OK;
  });
}

int32_t GetHealthStatus(int32_t* state) {
  return GuardedExport(__func__, [&] {
    if (!state) return BV_INVALID_ARGS;
    const auto manager = GetConnectorCallback();
    *state = manager ? manager->GetHealthState() : 0;
    return manager ? BV_OK : BV_NOT_INITIALIZED;
  });
}

int32_t SetEnabledHistOrder(int32_t enabled) {
  return SetSwitch(__func__, &TConnectorOptions::bEnabledHistOrder, enabled);
}

int32_t SetEnabledLogToDebug(int32_t enabled) { return SetSwitch(__func__, &TConnectorOptions::bEnabledLogs, enabled); }

// Whatever becomes the host's must therefore come from std::malloc.
int32_t FreePointer(void* pointer, int32_t /*size*/) {
  std::free(pointer);
  return BV_OK;
}

const char16_t* GetLocationInfo(const void* address) {
  thread_local std::u16string text;
  const auto describe = [&] {
    text = Utf8ToUtf16(LocationText(reinterpret_cast<std::uintptr_t>(address)));
    return text.c_str();
  };
  return GuardedExport(__func__, describe, nullptr);
}

// The frame around a window procedure of the connector thread: a failure is reported, and slow handling logged.
#pragma once

#include <fmt/format.h>

#include <string_view>

#include "core/guarded.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"

namespace velmar {

// `slowPrefix` stands before the message's name in the line about handling that took a millisecond or more.
template <class Handle>
void HandleTimedMessage(std::string_view className, std::string_view slowPrefix, TMessageID id, Handle&& handle) {
  const TStopwatch watch;
  Guarded(handle, [&](const std::string& error) {
    TExceptionObject::SilentException(
        &handle, fmt::format("{}.ProcessMessage : Message={} ERROR={}", className, GetWindowMessageName(id), error));
  });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed >= NanosPerMilli) {
    AppendLogPerformance(fmt::format("{}.ProcessMessage : {}{}", className, slowPrefix, GetWindowMessageName(id)),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

}  // namespace velmar

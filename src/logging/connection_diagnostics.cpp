/*
 * Keeps one set of login records behind one mutex, which the setters and the snapshot all go
 * through, so that a reader never sees a half-written record.
 */
#include "logging/connection_diagnostics.h"

#include <mutex>

#include "core/process_wide.h"

namespace velmar {
namespace {

constinit std::mutex g_csConnectionTimes;

// The plain auto return type drops references, so what `use` returns is copied out before the lock
// is released.
auto WithTimes(const auto& use) {
  const std::scoped_lock lock(g_csConnectionTimes);
  return use(ProcessWide<TConnectionTimes>());
}

}  // namespace

void TConnectionDiagnostics::SetZephel(int clientIndex, TConnectionTime connection) {
  WithTimes([&](TConnectionTimes& times) { times.Zephel[clientIndex] = std::move(connection); });
}

void TConnectionDiagnostics::SetKrovan(TConnectionTime connection) {
  WithTimes([&](TConnectionTimes& times) { times.Krovan = std::move(connection); });
}

void TConnectionDiagnostics::SetInfo(TConnectionTime connection) {
  WithTimes([&](TConnectionTimes& times) { times.Info = std::move(connection); });
}

void TConnectionDiagnostics::Clear() {
  WithTimes([](TConnectionTimes& times) { times = {}; });
}

TConnectionTimes TConnectionDiagnostics::Snapshot() {
  return WithTimes([](const TConnectionTimes& times) { return times; });
}

}  // namespace velmar

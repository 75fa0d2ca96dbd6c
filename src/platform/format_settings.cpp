#include "platform/format_settings.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace velmar {
namespace {

constinit std::atomic<const TFormatSettings*> g_pCurrent = nullptr;

// Every distinct set is kept, since another thread may still be formatting with an earlier one.
struct TKnownSettings {
  const TFormatSettings invariant;
  std::mutex lock;
  std::deque<TFormatSettings> others;
};

// Never destroyed: our threads may still be formatting while the host exits.
TKnownSettings& Known() {
  static auto* known = new TKnownSettings{};
  return *known;
}

}  // namespace

const TFormatSettings& InvariantFormatSettings() { return Known().invariant; }

const TFormatSettings& FormatSettings() {
  const auto* current = g_pCurrent.load(std::memory_order_acquire);
  return current ? *current : InvariantFormatSettings();
}

void SetFormatSettings(const TFormatSettings& settings) {
  auto& known = Known();
  const std::lock_guard guard(known.lock);
  const auto found = std::ranges::find(known.others, settings);
  g_pCurrent.store(found != known.others.end() ? &*found : &known.others.emplace_back(settings),
                   std::memory_order_release);
}

}  // namespace velmar

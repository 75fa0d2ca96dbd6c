// How the loaders' message handlers work through a store: a bounded batch per message, with slow items logged. Each
// loader runs them on its own thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/pending_store.h"
#include "logging/log.h"
#include "model/market/asset_identifier.h"
#include "platform/clock.h"

namespace velmar {

struct TBatchLimits {
  std::size_t nItems = std::numeric_limits<std::size_t>::max();
  std::int64_t nNanos = std::numeric_limits<std::int64_t>::max();
  std::uint32_t nPause = 0;  // milliseconds before the next batch
  // Senders leave the receiver alone until it finds the store empty or the batch ends
  // (TPendingStore::GetWhileDraining).
  bool bWhileDraining = false;
};

// Gives the oldest items to `handle(Item&)` and returns how many. However it ends, what is left gets another message.
template <class Store, class Handle>
std::size_t DrainBatch(Store& store, TBatchLimits limits, Handle&& handle) {
  const TResendOnExit resend(store, limits.nPause);
  const TStopwatch run;
  std::size_t handled = 0;
  while (handled < limits.nItems && run.ElapsedNanos() < limits.nNanos) {
    auto item = [&] {
      if constexpr (requires { store.GetWhileDraining(); }) {
        if (limits.bWhileDraining) return store.GetWhileDraining();
      }
      return store.Get();
    }();
    if (!item) break;
    ++handled;
    handle(*item);
  }
  return handled;
}

// What is waiting now, and a few more that may arrive meanwhile, but no more than `most`.
constexpr std::size_t BatchSizeFor(std::size_t pending, std::size_t most) {
  return std::clamp<std::size_t>(pending, 5, most);
}

inline constexpr std::int64_t c_nSlowItem = 30 * NanosPerMilli;

// `text()` is built only for a step that took longer than the limit.
template <class Text>
void LogIfSlow(const TStopwatch& step, std::int64_t limit, Text&& text,
               PerformanceLogType area = PerformanceLogType::pltVelmar) {
  if (const std::int64_t elapsed = step.ElapsedNanos(); elapsed > limit) AppendLogPerformance(text(), area, elapsed);
}

// How the handlers' log lines name an asset.
inline std::string TickerAndExchange(const TAssetIdentifier& AssetID) {
  return AssetID.strTicker + ":" + BolsaToStr(AssetID.nBolsa);
}

}  // namespace velmar

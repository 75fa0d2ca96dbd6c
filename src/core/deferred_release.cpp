#include "core/deferred_release.h"

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/process_wide.h"
#include "platform/thread.h"

namespace velmar {
namespace {

using THeldList = std::vector<std::unique_ptr<deferred_release_detail::THeldBase>>;

struct TReleaseState {
  std::mutex Lock;
  bool bCollecting = false;
  THeldList lstHeld;
  std::thread Freeing;
};

TReleaseState& State() { return ProcessWide<TReleaseState>(); }

void FreeAll(THeldList held) {
  SetCurrentThreadName("Velmar.Release");
  // Most recent first, as the teardown would have freed them had it not handed them over.
  while (!held.empty()) held.pop_back();
}

// A library that is unloaded, or a process that exits, with the thread still freeing waits for it: its code goes with
// the library.
struct TJoinAtUnload {
  constexpr TJoinAtUnload() = default;
  TJoinAtUnload(const TJoinAtUnload&) = delete;
  ~TJoinAtUnload() { JoinDeferredRelease(); }
};
constinit TJoinAtUnload s_JoinAtUnload;

}  // namespace

namespace deferred_release_detail {

bool IsCollecting() {
  TReleaseState& state = State();
  const std::lock_guard lock(state.Lock);
  return state.bCollecting;
}

void Keep(std::unique_ptr<THeldBase> held) {
  TReleaseState& state = State();
  {
    const std::lock_guard lock(state.Lock);
    if (state.bCollecting) {
      state.lstHeld.push_back(std::move(held));
      return;
    }
  }
  held.reset();  // the teardown ended between the question and the hand-over
}

}  // namespace deferred_release_detail

TDeferredRelease::TDeferredRelease() {
  JoinDeferredRelease();
  TReleaseState& state = State();
  const std::lock_guard lock(state.Lock);
  state.bCollecting = true;
}

TDeferredRelease::~TDeferredRelease() {
  TReleaseState& state = State();
  const std::lock_guard lock(state.Lock);
  state.bCollecting = false;
  if (state.lstHeld.empty()) return;
  THeldList held = std::move(state.lstHeld);
  state.lstHeld.clear();
  try {
    state.Freeing = std::thread(FreeAll, std::move(held));
  } catch (const std::system_error&) {
    // No thread could be had: what was handed over went with the attempt, here, as it would have without a hand-over.
  }
}

void JoinDeferredRelease() {
  TReleaseState& state = State();
  std::thread freeing;
  {
    const std::lock_guard lock(state.Lock);
    freeing = std::move(state.Freeing);
  }
  if (freeing.joinable()) freeing.join();
}

}  // namespace velmar

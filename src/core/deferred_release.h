// Memory that the library's teardown only has to give back, freed on a thread of ours once DLLFinalize has returned,
// so that the host does not wait for it. DLLFinalize opens a TDeferredRelease around the teardown; the connector
// thread hands over what it no longer needs, each piece having first let go of everything outside it, so that
// freeing it later reaches nothing else. Without a teardown open a hand-over frees at once, on the caller's thread.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace velmar {

namespace deferred_release_detail {

class THeldBase {
 public:
  virtual ~THeldBase() = default;
};

template <class T>
class THeld final : public THeldBase {
 public:
  explicit THeld(T&& value) : m_Value(std::move(value)) {}

 private:
  T m_Value;
};

bool IsCollecting();
void Keep(std::unique_ptr<THeldBase> held);

}  // namespace deferred_release_detail

// Takes `value` over: freed after the open teardown, or here when none is open. What it holds must own nothing that
// points outside it, and must touch no shared state as it goes, other than memory pools and counters that are safe
// from any thread.
template <class T>
requires(!std::is_reference_v<T>) void ReleaseLater(T value) {
  if (!deferred_release_detail::IsCollecting()) return;  // `value` goes here
  deferred_release_detail::Keep(std::make_unique<deferred_release_detail::THeld<T>>(std::move(value)));
}

// The teardown of one DLLFinalize, on the finalising thread. Opening waits for the thread of the last one; the end
// starts a thread that frees what was handed over meanwhile, unless nothing was.
class TDeferredRelease {
 public:
  TDeferredRelease();
  ~TDeferredRelease();
  TDeferredRelease(const TDeferredRelease&) = delete;
  TDeferredRelease& operator=(const TDeferredRelease&) = delete;
};

// Waits until the memory of the last teardown is freed: a new run starts only then, and the library's unload waits
// here too, so that no code of ours runs once it is gone.
void JoinDeferredRelease();

}  // namespace velmar

// A replay manager that says a replay runs for every asset while it lives.
#pragma once

#include "model/ports/replay_manager.h"

namespace velmar::test {

class TRunningReplay final : public IReplayManager {
 public:
  TRunningReplay() { g_ReplayManager = this; }
  ~TRunningReplay() { g_ReplayManager = nullptr; }
  TRunningReplay(const TRunningReplay&) = delete;
  TRunningReplay& operator=(const TRunningReplay&) = delete;
  bool HasActiveReplay() override { return true; }
  bool HasActiveReplay(const TAssetIdentifier&, bool) override { return true; }
  bool GetReplayDate(const TAssetIdentifier&, TDateTime&) override { return false; }
  void NewReplaySignal(TDateTime, bool) override {}
  void UpdateCurrentClock(TDateTime) override {}
};

}  // namespace velmar::test

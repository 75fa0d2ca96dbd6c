// Two process-wide switches that silence verbose lines (the errors that a data service reports, the icons that never
// came) while either is set. Nothing in the library sets them; any thread may read them.
#pragma once

#include <atomic>

namespace velmar {

struct TQuietLogSwitches {
  std::atomic<bool> bQuiet = false;
  std::atomic<bool> bQuietVerbose = false;

  bool AnySet() const { return bQuiet || bQuietVerbose; }
};

inline TQuietLogSwitches QuietLogSwitches;

}  // namespace velmar

// State that the whole process shares. Any thread may ask for it; guarding its use is up to the type.
#pragma once

#include <memory>

namespace velmar {

// The one T, built on first use. It is never destroyed, because our threads may still be using it while a host that
// did not finalise is exiting.
template <class T>
T& ProcessWide() {
  static T& instance = *std::make_unique<T>().release();
  return instance;
}

}  // namespace velmar

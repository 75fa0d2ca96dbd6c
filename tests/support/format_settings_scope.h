// Changes the process's format settings for a test, and puts back those it found however the test ends.
#pragma once

#include <concepts>

#include "platform/format_settings.h"

namespace velmar::test {

// While it lives, the process's settings are those it found with the last change made to them; when it goes, those it
// found come back, even when a failed check ends the test early.
class TScopedFormatSettings {
 public:
  TScopedFormatSettings() = default;
  template <std::invocable<TFormatSettings&> Change>
  explicit TScopedFormatSettings(Change change) {
    Set(change);
  }
  ~TScopedFormatSettings() { Restore(); }
  TScopedFormatSettings(const TScopedFormatSettings&) = delete;
  TScopedFormatSettings& operator=(const TScopedFormatSettings&) = delete;

  // Sets the settings it found with `change` made to them, in place of any change made before.
  template <std::invocable<TFormatSettings&> Change>
  void Set(Change change) const {
    TFormatSettings settings = m_Found;
    change(settings);
    SetFormatSettings(settings);
  }

  // Puts back the settings it found, before it goes.
  void Restore() const { SetFormatSettings(m_Found); }

 private:
  const TFormatSettings m_Found = FormatSettings();
};

}  // namespace velmar::test
